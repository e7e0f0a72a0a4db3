// tool::blob: the abstract, reference-counted container of a run of bytes.
//
// A blob answers its bytes for reading; whether they may be written, whether
// the blob keeps them in memory of its own (tool::memory_blob) and whether
// they belong to memory that the blob does not own (a frame buffer of a
// video source, say) are questions every holder can ask before it writes.
// Holders that must write into bytes of another kind first take a memory
// copy of them.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace tool {

class blob : public resource {
 public:
  blob() = default;
  ~blob() override = default;
  blob(const blob&) = delete;
  blob& operator=(const blob&) = delete;

  // The bytes, read only.
  virtual slice<uint8_t> bytes() const = 0;
  // The bytes for writing in place; empty for a blob that cannot be
  // written.
  virtual writable_slice<uint8_t> writable_bytes() { return writable_slice<uint8_t>(); }
  // The bytes are held by a tool::memory_blob.
  virtual bool is_memory() const { return false; }
  // The bytes belong to memory that the blob does not own.
  virtual bool is_external() const { return false; }
};

}  // namespace tool
