// packed_exe: the reader of an archive appended to an executable.
//
// A packed executable is the executable's bytes, the archive (N bytes),
// N as a 32-bit little-endian integer and the marker bytes ED AF 00 00.
// Only the file's last 8 bytes count, so a packed file packed again shows
// its newest archive. A trailer is valid only when the file holds at least
// 8 bytes and N <= size - 8; any other file has no archive (exe is then
// the whole file).
//
// The reader maps the file read-only and copies nothing: exe and archive
// point into the mapping and are valid while the reader lives.
//
// A file without a valid trailer is damaged when its size is not its
// program's own: an ELF program ends at the last byte its headers, sections
// and segments claim, or after the resource block that follows it
// (platform/kernel/pl_exe_resources.h). Bytes beyond that end are what is
// left of an archive whose end was cut off or had bytes appended, and a
// shorter file has lost part of itself; either way it must not start as if
// it carried nothing. A file that is not an ELF program is never called
// damaged.
#pragma once

#include <cstdint>

#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_slice.h"

namespace dravin {

// The marker word 0xAFED as it lies in the file.
constexpr uint8_t PACKED_MARKER[4] = {0xED, 0xAF, 0x00, 0x00};

struct packed_view {
  tool::slice<uint8_t> exe;
  tool::slice<uint8_t> archive;
  bool damaged = false;  // no valid trailer, and the size is not the program's
};

// Splits a whole file's bytes into executable and archive.
packed_view split_packed(tool::slice<uint8_t> file);

// The end of an ELF program's own bytes (its resource block included), or
// 0 for bytes that are no ELF program. May exceed the bytes' length when
// the file was cut short.
uint64_t program_extent(tool::slice<uint8_t> file);

// Whether the bytes are a whole archive: valid, every item's bytes there
// and every compressed item decoding to its length (tool::vok::is_intact).
// Decodes the compressed items once; keeps nothing.
bool archive_is_intact(tool::slice<uint8_t> archive);

struct packed_exe {
  // Maps the running executable.
  packed_exe();
  // Maps the file at the path (used by the packer and by tests).
  explicit packed_exe(tool::slice<char16_t> path);

  tool::mm_file file;
  tool::slice<uint8_t> exe;
  tool::slice<uint8_t> archive;
  bool damaged = false;

 private:
  void read(tool::slice<char16_t> path);
};

}  // namespace dravin
