// tool::vok: the engine's read-only archive of application files, used in
// place over bytes that stay where they are, and its packer.
//
// Archive layout (all integers unsigned little-endian):
//   0          "Vok" and a zero byte
//   4          N, the number of name-index nodes
//   8          N nodes of 8 bytes: split, lo, eq, hi (16 bits each), node 0
//              first - the node array of a tool::ternary_tree over the
//              lower-cased item names
//   8 + 8N     M, the number of items
//   12 + 8N    M item records of 12 bytes: offset (from the archive's first
//              byte), size (stored bytes), unpacked_size (0 for bytes stored
//              as they are, else the length of the LZF block's content)
//   then       the data area
// Names are relative paths with '/' separators; only the index holds them.
//
// Archives come from outside: opening checks every count and link against
// the bytes present, so a damaged archive is refused instead of driving
// allocations or looping.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ternary_tree.h"

namespace tool {

class vok : public resource {
 public:
  struct item_record {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t unpacked_size = 0;
  };
  using index_type = ternary_tree<char16_t, item_record>;

  // The writer of the packer takes one piece of the archive and returns the
  // number of bytes it wrote; the source of pack_items fills a name and the
  // item's bytes and answers true, or false when there are no more items.
  using writer_fn = std::function<uint32_t(slice<uint8_t>)>;
  using source_fn = std::function<bool(ustring& name, array<uint8_t>& bytes)>;

  // Over bytes that must stay valid for the archive's life. Succeeds
  // whatever the bytes hold; is_valid tells whether they were an archive.
  explicit vok(slice<uint8_t> bytes);

  // Reads the header and the index. False, with an empty index, when the
  // magic does not match, when a count claims more than the bytes hold, or
  // when a node links back to itself or to an earlier node.
  bool open(slice<uint8_t> bytes);
  // True when the index holds at least one item.
  bool is_valid() const { return index.items.size() > 0; }

  // The bytes of the item with this path (compared case-insensitively), or
  // of item n for the path "#n" (optional white space, then decimal
  // digits). Empty for a missing item, an empty item and a null path.
  // Compressed items are decompressed once, on first request; the slices
  // stay valid until the archive is destroyed.
  slice<uint8_t> get(const char16_t* path);
  // The bytes of the item with this 0-based index; empty out of range.
  slice<uint8_t> get_item(int index);
  // Whether the archive is valid and every item is whole: its stored bytes
  // all lie within the archive's bytes and a compressed one decodes to
  // exactly its declared length. get() answers what it can of a damaged
  // item (a cut one clamped, a broken block decoded partly); a program
  // about to run an archive asks this first. Walks each compressed block's
  // tokens without decoding it (lzf_decoded_length): linear in the
  // archive's bytes, no memory, no reports.
  bool is_intact() const;

  // Packs every file below the folder (no trailing separator) whose path
  // below it contains an entry of the include list (when it has entries)
  // and no entry of the exclude list (';'-separated, case-sensitive
  // substrings). Files are read through a read-only mapping; one that
  // cannot be mapped (an empty file among them) is left out. Prints one
  // report line per packed file and a total line to standard output. The
  // archive goes to the writer piece by piece.
  void pack_folder(slice<char16_t> folder, slice<char16_t> include, slice<char16_t> exclude, const writer_fn& writer);
  // Packs the items the source gives until it answers false or gives an
  // empty name. Prints nothing.
  void pack_items(const source_fn& source, const writer_fn& writer);

  index_type index;             // name index: nodes, then items with their records
  array<array<uint8_t>> cache;  // decompressed bytes, one entry per item
  slice<uint8_t> data;          // the archive's bytes; not owned

 private:
  class packer;
};

// One item while an archive is built.
class item_def : public resource {
 public:
  ustring name;                // relative path with '/' separators
  array<uint8_t> data;         // the bytes to store: the file's, or their LZF block
  uint32_t unpacked_size = 0;  // 0 for stored bytes, else the file's length
};

// Calls `fn` with the full path of every file below the folder (entries
// whose names begin with '.' are left out, directories are walked, links
// to directories are not followed); returns the number of files passed on.
// Entries are visited in byte order of their names.
uint32_t scan_folder(slice<char16_t> folder, const std::function<void(slice<char16_t>)>& fn);

}  // namespace tool
