// assemble_exe: writes a packed executable (see dvapp_packed_exe.h) from a
// source executable and an archive file, optionally giving the copy a new
// icon and new version strings first.
//
// Results: 1 written completely (and the resources rewritten when asked);
// 0 written completely but the resource update could not be begun (the copy
// keeps the source's resources); -1 the archive or the source cannot be
// opened, the archive is 4 GiB or more (its length has 32 bits), nothing is
// created; -2 the destination cannot be created, or it is one of the two
// sources (same device and inode; creating it would empty the source),
// nothing is created; -3 a write failed, the destination is left as far as
// it was written. The destination gets the source's mode bits.
//
// Resource rewriting is asked for by options of kind object or an object
// proxy of a script object; the options' "icofile" names an ICO file
// (without it nothing is rewritten) and "productName", "productVersion",
// "productCopyright", "productDescription", "productCompany" replace the
// version strings of table "040004b0" in place (a longer text is cut).
// The rewriting works on the closed destination while it holds exactly the
// source's bytes; the archive and the trailer are appended after it.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"

namespace dravin {

// Resource types and the ids the host's own executable uses.
constexpr uint16_t RES_ICON = 3;
constexpr uint16_t RES_GROUP_ICON = 14;
constexpr uint16_t RES_VERSION = 16;
constexpr uint16_t DVAPP_ICON_GROUP_ID = 107;

// The writer of an executable's resources. begin() starts an update that
// keeps every existing resource and answers false when none can be begun;
// put() adds or replaces one resource in language 0; commit() writes the
// update into the file. version_block() copies the file's version block
// (empty when it has none).
class resource_writer {
 public:
  virtual ~resource_writer() = default;
  virtual tool::array<uint8_t> version_block(const tool::ustring& path) = 0;
  virtual bool begin(const tool::ustring& path) = 0;
  virtual void put(uint16_t type, uint16_t id, tool::slice<uint8_t> data) = 0;
  virtual void commit() = 0;
};

// The writer for this platform's executables: the resource block appended
// to the program's bytes (platform/kernel/pl_exe_resources.h). No update
// can be begun for a file that is not such an executable.
resource_writer& platform_resource_writer();

// The icon group resource for an ICO file's bytes (n x 14 + 6 bytes); the
// image of entry i is put as icon i + 1, its bounds clamped into the file.
tool::array<uint8_t> icon_group_of(tool::slice<uint8_t> ico, resource_writer& writer);

// Edits the string values of a version-information block in place.
struct version_info_editor {
  tool::array<uint8_t>* block;
  // Sets the value at a sub-block path such as
  // "\StringFileInfo\040004b0\ProductName": zero-fills it and copies at
  // most its length - 1 units of the text; a path not in the block changes
  // nothing.
  void set(const char16_t* path, tool::slice<char16_t> text);
};

// The value at a sub-block path of a version block: where its UTF-16 units
// start and how many there are (terminating zero included); false when the
// path is not in the block or the block is malformed.
bool version_query(tool::slice<uint8_t> block, tool::slice<char16_t> path, uint32_t& at, uint32_t& units);

// The text of a string value; the empty string for a value of any other kind.
tool::ustring text_or_empty(const tool::value& v);

// Rewrites the icon and the version strings of the closed destination;
// false only when the update cannot be begun.
bool update_exe_resources(const tool::ustring& dest, const tool::value& options, resource_writer& writer);

int assemble_exe(const tool::ustring& source, const tool::ustring& archive, const tool::ustring& dest,
                 const tool::value& options, resource_writer& writer = platform_resource_writer());

}  // namespace dravin
