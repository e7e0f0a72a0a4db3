// tool::memory_blob: a reference-counted block of bytes owned by the blob
// (the tool::blob whose bytes live in memory of its own).
//
// Bitmaps keep their pixels in one, so that copies of a bitmap share one
// pixel store and a write through any of them is seen by all. A blob is
// made once at its final size and never grows; when its memory cannot be
// had it is empty (length 0), which its users treat as "no pixels". Sizes
// are counted in 64 bits before anything is allocated, so a count whose
// bytes do not fit 32 bits gives an empty blob rather than a short one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_blob.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace tool {

class memory_blob : public blob {
 public:
  // count * 4 bytes, each 4-byte group holding `fill` (in memory order).
  // Empty when the size does not fit 32 bits or cannot be allocated.
  memory_blob(uint32_t pixel_count, uint32_t fill);
  // An owned copy of the bytes.
  explicit memory_blob(slice<uint8_t> bytes);
  // An owned copy of another blob's bytes.
  explicit memory_blob(const blob& other) : memory_blob(other.bytes()) {}
  ~memory_blob() override;
  memory_blob(const memory_blob&) = delete;
  memory_blob& operator=(const memory_blob&) = delete;

  slice<uint8_t> bytes() const override { return slice<uint8_t>(_data, _length); }
  writable_slice<uint8_t> writable_bytes() override { return writable_slice<uint8_t>(_data, _length); }
  bool is_memory() const override { return true; }
  bool is_external() const override { return false; }
  uint32_t length() const { return _length; }
  bool is_empty() const { return _length == 0; }

  // The bytes viewed as elements of T (pixels); the length must be a
  // multiple of T's size.
  template <class T> slice<T> view() const {
    TOOL_ASSERT(_length % sizeof(T) == 0);
    return slice<T>(reinterpret_cast<const T*>(_data), uint32_t(_length / sizeof(T)));
  }
  template <class T> writable_slice<T> writable_view() {
    TOOL_ASSERT(_length % sizeof(T) == 0);
    return writable_slice<T>(reinterpret_cast<T*>(_data), uint32_t(_length / sizeof(T)));
  }

  // The bytes as 32-bit words (pixels): a slice over the same storage,
  // empty for an empty blob. The length must be a multiple of 4; when it is
  // not, the check reports and the slice holds the whole words.
  slice<uint32_t> words() const {
    const slice<uint8_t> d = bytes();
    check_words(d.length);
    if (!d.start) return slice<uint32_t>();
    return slice<uint32_t>(reinterpret_cast<const uint32_t*>(d.start), d.length / 4);
  }
  writable_slice<uint32_t> writable_words() {
    const writable_slice<uint8_t> d = writable_bytes();
    check_words(d.length);
    if (!d.start) return writable_slice<uint32_t>();
    return writable_slice<uint32_t>(reinterpret_cast<uint32_t*>(d.start), d.length / 4);
  }

  // True while the blob has more than one holder.
  bool is_shared() const { return int32_t(_ref_cntr) > 1; }
  // Whether the bytes may be written in place. A memory blob owns its bytes,
  // so it always may; blobs over memory of others answer false.
  virtual bool is_writable() const { return true; }
  // A new blob holding a copy of the bytes.
  handle<memory_blob> copy() const { return new memory_blob(bytes()); }

 protected:
  // Over bytes the blob does not own (tool::ext_blob): never freed here.
  struct foreign_bytes {
    const uint8_t* start;
    uint32_t length;
  };
  explicit memory_blob(foreign_bytes b)
      : _data(const_cast<uint8_t*>(b.start)), _length(b.start ? b.length : 0), _owned(false) {}

 private:
  static void check_words(uint32_t length) {
    if (length % sizeof(uint32_t) != 0) TOOL_REPORT("d.length % sizeof(T) == 0");
  }
  uint8_t* _data = nullptr;
  uint32_t _length = 0;
  bool _owned = true;
};

}  // namespace tool
