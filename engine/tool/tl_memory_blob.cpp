#include "engine/tool/tl_memory_blob.h"

#include <cstdlib>
#include <cstring>

namespace tool {

memory_blob::memory_blob(uint32_t pixel_count, uint32_t fill) {
  const uint64_t n = uint64_t(pixel_count) * 4;
  if (n == 0 || n > 0xFFFFFFFFu) return;
  void* p = fill == 0 ? std::calloc(size_t(n), 1) : std::malloc(size_t(n));
  if (!p) return;
  _data = static_cast<uint8_t*>(p);
  _length = uint32_t(n);
  if (fill != 0) {
    uint32_t* w = static_cast<uint32_t*>(p);
    for (uint32_t i = 0; i < pixel_count; ++i) w[i] = fill;
  }
}

memory_blob::memory_blob(slice<uint8_t> bytes) {
  if (!bytes.length) return;
  void* p = std::malloc(bytes.length);
  if (!p) return;
  std::memcpy(p, bytes.start, bytes.length);
  _data = static_cast<uint8_t*>(p);
  _length = bytes.length;
}

memory_blob::~memory_blob() {
  if (_owned) std::free(_data);
}

}  // namespace tool
