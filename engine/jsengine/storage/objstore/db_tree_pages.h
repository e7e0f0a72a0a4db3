// The layout of index trees in the database file, as far as the store
// itself needs it: to mark the objects a tree holds, and to free a tree's
// pages.
//
// An index record (class word 2, 28 bytes) holds the root page handle (0 for
// an empty tree), the height (1 when the root is a leaf), the key kind, a
// reserved word and the unique flag. Tree pages are page objects whose first
// word is nItems. A leaf holds nItems objects, an interior page nItems + 1
// children. Pages of fixed-size keys keep handle i at 4092 - 4i (keys grow
// from offset 8, handles from the back); pages of string keys (kinds 7 and
// 11) keep 8-byte entries from offset 8, handle i at 8 + 8i.
#pragma once

#include <cstdint>

#include "engine/jsengine/storage/objstore/db_format.h"

enum : uint32_t {
  dbIndexRecordSize = 28,
  dbIndexRootOffset = 8,
  dbIndexHeightOffset = 12,
  dbIndexKindOffset = 16,
  dbIndexUniqueOffset = 24,
  // Bytes of a tree page after its 8-byte head.
  dbTreePageArea = dbPageSize - 8,
  // No tree is deeper than this: every interior page has two children or
  // more, and there are fewer than 2^32 pages.
  dbMaxTreeHeight = 64,
};

// The key kinds an index can have: the packed value tags 0 to 7, 10 and 11.
inline bool dbIsIndexKind(uint32_t kind) { return kind <= 7 || kind == 10 || kind == 11; }
inline bool dbIsStringKind(uint32_t kind) { return kind == 7 || kind == 11; }
// Key bytes of a fixed-size kind: 1 for booleans, 8 for dates, floats and
// longs, 4 for the others.
inline uint32_t dbKeySize(uint32_t kind) { return kind == 3 ? 1 : (kind == 5 || kind == 6 || kind == 10) ? 8 : 4; }
// Entries a page holds at most (an interior page counts nItems + 1).
inline uint32_t dbMaxPageEntries(uint32_t kind) {
  return dbIsStringKind(kind) ? dbTreePageArea / 8 : dbTreePageArea / (dbKeySize(kind) + 4);
}
// Handle i of a page: the object of key i in a leaf, child i in an interior page.
inline uint32_t dbTreePageHandle(const uint8_t* page, uint32_t kind, uint32_t i) {
  return tool::get_le32(page + (dbIsStringKind(kind) ? 8 + 8 * i : dbPageSize - 4 - 4 * i));
}
