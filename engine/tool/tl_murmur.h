// MurmurHash3 (the x86 32-bit variant) and the slice hash built on it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/tool/tl_slice.h"

namespace tool {

// The MurmurHash3 x86 32-bit hash of `length` bytes; blocks are read as
// little-endian words.
uint32_t murmur3_32(const void* bytes, uint32_t length, uint32_t seed);

// The hash of a slice's elements (all their bytes) with seed 37.
template <class T> uint32_t slice_hash(slice<T> s) {
  static_assert(std::is_trivially_copyable_v<T>, "slice_hash hashes the bytes of plain elements");
  const uint64_t bytes = uint64_t(s.length) * sizeof(T);
  return murmur3_32(s.start, bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(bytes), 37);
}

}  // namespace tool
