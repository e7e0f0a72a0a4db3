// Test support: the bytes the C heap has handed out and not had back, for
// tests of what a piece of work keeps: the sanitizer's allocator count
// under AddressSanitizer (whose allocator takes the place of the C one),
// else the C library's count of bytes in use.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header is not installed with every
// compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace dravin_test {

inline size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace dravin_test
