// tool::mm_file: a whole file mapped into memory, for reading, or created
// and mapped for writing.
//
// Reading maps the file as it is; `length` is its size. Writing creates the
// file empty and maps room that grows on request (`reserve`); the caller
// fills `data`, sets `length` to the number of bytes written, and closing
// cuts the file to exactly that length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

class mm_file {
 public:
  mm_file() : file(-1), mapping(0), data(nullptr), length(0), read_only(true) {}
  virtual ~mm_file() { close(); }
  mm_file(const mm_file&) = delete;
  mm_file& operator=(const mm_file&) = delete;

  // Opens the file named by a path or a "file://" or "home://" URL and maps
  // it; returns the mapped bytes, or null. A file that cannot be opened is
  // reported on the debug channel ("ERROR: mm file open <path> failed
  // errno-in-hex"); an empty file cannot be mapped for reading and gives
  // null without a message. For writing the file is created (or emptied)
  // and an initial room is mapped.
  void* open(slice<char16_t> path_or_url, bool for_write = false);
  // Unmaps and closes; a written file is flushed and cut to `length`. Safe
  // to call repeatedly.
  void close();
  // Write mode: makes the mapping hold at least `bytes` bytes, growing the
  // file and the mapping, and returns `data` (which may have moved), or null
  // when the file is not open for writing or cannot grow (the mapping then
  // stays as it was).
  void* reserve(uint64_t bytes);

  bool is_open() const { return data != nullptr; }

  int file;          // the file descriptor, -1 when none
  uint64_t mapping;  // bytes mapped, 0 when none
  void* data;        // the mapped bytes, null when none
  uint64_t length;   // reading: the file's size; writing: the bytes the caller wrote
  bool read_only;
  ustring path;  // the file's final path (links resolved)
};

}  // namespace tool
