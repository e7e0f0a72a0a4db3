// dbBtree: the B-tree indexes of a dbStore, from typed keys to object
// handles, unique (one object per key) or not.
//
// An index is a record of class word 2 (db_tree_pages.h) naming the root
// page; tree pages are page objects. Every change goes through the store's
// copy-on-write page operations, so indexes take part in transactions like
// any other object. Keys are compared by kind: handles unsigned, booleans as
// signed bytes, integers, dates and longs signed, floats by value (NaN after
// every number and equal to itself, so that the order stays total), strings
// and byte strings bytewise unsigned with the shorter first. Equal keys of a
// non-unique tree are adjacent, a newer one standing before the older ones.
//
// Pages split when an entry does not fit; fixed-size pages hand the smaller
// half of their entries to a new left page, string pages balance their
// bytes (and, when keys near the 2040-byte limit leave no two-way split that
// fits, fill three pages). A page that falls below half full after a
// removal takes entries from a sibling, or merges with it when both fit in
// one page.
//
// Failures: a key of the wrong kind, a string key above 2040 bytes and a
// removal from a non-unique tree without an object are reported with code 4
// and the operation answers false (openIterator raises instead). A tree
// that does not have the layout of db_tree_pages.h (a damaged or hostile
// file) raises code 4; no operation reads outside a page or loops for ever.
//
// Every operation takes the store's lock. An iterator keeps page handles
// and positions between calls and holds no pins; it stops (and says so)
// when its tree changed, the transaction was rolled back or the store
// closed since it was opened.
#pragma once

#include <cstdint>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/jsengine/storage/objstore/db_tree_pages.h"
#include "engine/tool/tl_array.h"

enum : uint32_t {
  dbMaxStringKeySize = 2040,
  // Bytes a page must keep in use after a removal.
  dbTreeHalfPage = 2044,
};

// One bound of a search or an iteration: the key's packed payload (for
// fixed-size kinds the key bytes, little-endian) and its size.
struct dbKeyBound {
  const void* key = nullptr;  // null: no bound
  uint32_t size = 0;
  bool inclusive = true;
};

class dbTreeIterator {
 public:
  // The next object handle, 0 at the end.
  oid_t next();
  // True when the iterator stopped because its tree changed, the
  // transaction was rolled back or the store closed after it was opened.
  bool invalidated() const { return stale; }

 private:
  friend class dbBtree;
  struct frame {
    oid_t page;
    int32_t pos;  // interior: the child descended; leaf: the current item
  };
  void start();
  bool advance();
  void descend(oid_t page, uint32_t level, bool leftmost);
  bool beyondEnd();
  uint32_t count(oid_t page, uint32_t level);

  dbStore* store = nullptr;
  oid_t index = 0;
  uint32_t version = 0, epoch = 0;
  uint32_t kind = 0, height = 0;
  bool ascending = true;
  bool stale = false;
  // Bounds, copied.
  tool::array<uint8_t> low, high;
  bool hasLow = false, hasHigh = false, lowInclusive = true, highInclusive = true;
  // stack[0] is the root; depth 0: exhausted.
  tool::array<frame> stack;
  uint32_t depth = 0;
  // Pages pinned so far: a tree whose pages are shared (a damaged file)
  // cannot make an iteration visit more pages than the store has handles.
  uint64_t visits = 0;
};

class dbBtree {
 public:
  // Writes a new index record for an empty tree; 0 when the store is not
  // opened or the kind is not an index kind.
  static oid_t create(dbStore& store, uint32_t kind, bool unique);
  static uint32_t kind(dbStore& store, oid_t index);
  static bool isUnique(dbStore& store, oid_t index);
  // False when a unique tree holds the key (and replace is false) or on a
  // key error; with replace, an equal key gets the new object.
  static bool insert(dbStore& store, oid_t index, const void* key, uint32_t kind, uint32_t keySize, oid_t object,
                     bool replace);
  // Removes the first entry of the key whose object is `object` (any object
  // when 0; a non-unique tree needs one). False when none was removed.
  static bool remove(dbStore& store, oid_t index, const void* key, uint32_t kind, uint32_t keySize, oid_t object);
  // Appends the objects of the keys between the bounds, in key order. A
  // bound of another kind than the tree's reports code 4 and adds nothing.
  static void search(dbStore& store, oid_t index, uint32_t kind, const dbKeyBound& low, const dbKeyBound& high,
                     tool::array<oid_t>& result);
  // An iterator between the bounds, ascending or descending; null when the
  // store is not opened. Raises code 4 for a bound of another kind.
  static dbTreeIterator* openIterator(dbStore& store, oid_t index, uint32_t kind, const dbKeyBound& low,
                                      const dbKeyBound& high, bool ascending);
  // Three-way comparison of two keys of a kind.
  static int compare(uint32_t kind, const uint8_t* a, uint32_t aSize, const uint8_t* b, uint32_t bSize);
};
