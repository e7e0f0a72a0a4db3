// What the whole-run benchmarks measure by hand: the milliseconds since a
// moment, and the heap in use (the allocator's count of bytes held).
#pragma once

#include <malloc.h>

#include <chrono>
#include <cstddef>

namespace dravin_bench {

inline double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace dravin_bench
