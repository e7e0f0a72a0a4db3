// The resources an executable file of this platform carries, and their
// update.
//
// The executable format has no resource table of its own, so the resources
// are a block appended to the program's bytes, which the loader ignores:
//
//   block:   "DVRB", format 1 (u32), count (u32), then count entries of 16
//            bytes: type (u16), id (u16), language (u16), 0 (u16), offset
//            from the block's start (u32), size (u32); then the data, each
//            item starting on a 4-byte boundary
//   trailer: the block's size (u32), then the 8 bytes "DvRsEnd1"
//
// all integers little-endian. The block and its trailer end the program's
// part of the file: a packed archive and its trailer (the archive's size
// and the marker ED AF 00 00) may follow, and a program packed more than
// once holds its earlier archives inside its program part, which the
// reader walks back through to the block. Resources are named by numbers
// (types and ids), as the program's own are; a block that does not lie
// wholly inside the file, or an entry that does not lie inside the block,
// counts as no block at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/pl_types.h"

namespace platform {

struct exe_resource {
  uint16_t type = 0, id = 0, language = 0;
  std::vector<uint8_t> data;
};

// Where the block lies in a file's bytes and what it holds: `block_at` is
// the block's first byte and `program_end` the end of the program's part
// (the trailer's end); without a block both are that end and `items` is
// empty. False when the bytes carry no valid block.
struct exe_resource_layout {
  size_t block_at = 0, program_end = 0;
  std::vector<exe_resource> items;
};
bool read_exe_resources(const uint8_t* file, size_t size, exe_resource_layout& out);

// The block and its trailer for the items, in their order.
std::vector<uint8_t> write_exe_resources(const std::vector<exe_resource>& items);

// A resource of the running program's own file, read once (its mapping is
// kept for the process's life): its bytes and size, or null. Language is
// not looked at: the first of the type and id answers.
const uint8_t* program_resource(uint16_t type, uint16_t id, size_t* size);
// The same as a record of the resource table (pl_resource.h), which the
// resource functions hand out as the resource's handle; null when absent.
struct resource_entry;
const resource_entry* program_resource_entry(uint16_t type, uint16_t id);

}  // namespace platform

// The update of a file's resources. BeginUpdateResourceW reads the file's
// block (none is an empty one; `delete_existing` starts from none) and
// answers null for a file that cannot be read or is not an executable of
// this platform (an ELF file). UpdateResourceW adds or replaces the
// resource of a numeric type, id and language; null data of size 0 removes
// it; string names are not served (FALSE). EndUpdateResourceW writes the
// file anew with the program's bytes, the new block and whatever followed
// the old one, through a file beside it renamed over it (the file keeps its
// mode), and frees the update; with `discard` it only frees it.
HANDLE BeginUpdateResourceW(LPCWSTR path, BOOL delete_existing);
BOOL UpdateResourceW(HANDLE update, LPCWSTR type, LPCWSTR name, WORD language, void* data, DWORD size);
BOOL EndUpdateResourceW(HANDLE update, BOOL discard);

// The file's version-information block (type 16, id 1): its size, 0 when
// it has none (and `handle`, when given, is set to 0); a copy of at most
// `size` bytes of it, FALSE when it has none or the file cannot be read.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, DWORD* handle);
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, void* data);
