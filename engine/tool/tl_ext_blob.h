// tool::ext_blob: a blob over memory that belongs to someone else (a frame
// a host application hands over), with the function that gives it back.
//
// The bytes are read in place and never written: the blob offers no
// writable view and answers that it is external and not writable, so a
// bitmap that must write into them takes a copy first (gool::bitmap). The
// release function runs once, with the range's start and the user pointer,
// when the blob goes; the memory must stay valid and unchanged until then.
#pragma once

#include <cstdint>

#include "engine/tool/tl_memory_blob.h"

namespace tool {

class ext_blob : public memory_blob {
 public:
  using release_func = void (*)(const uint8_t* data, void* user);

  ext_blob(const uint8_t* data, uint32_t length, release_func release, void* user)
      : memory_blob(foreign_bytes{data, length}), _start(data), _release(release), _user(user) {}
  ~ext_blob() override {
    if (_release) _release(_start, _user);
  }

  writable_slice<uint8_t> writable_bytes() override { return writable_slice<uint8_t>(); }
  bool is_memory() const override { return false; }
  bool is_external() const override { return true; }
  bool is_writable() const override { return false; }

 private:
  const uint8_t* _start;
  release_func _release;
  void* _user;
};

}  // namespace tool
