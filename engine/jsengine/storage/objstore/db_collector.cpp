// The collector of dbStore: frees the records that no root reaches.
//
// Marking starts at the committed root object, at the handles the
// application holds (setHeldHandles: objects it may still link in again)
// and, inside a transaction with changes, at the working root too, and
// follows the references of both states: the committed version of every handle, and its working version
// where the transaction changed it (a record linked into the graph in the
// open transaction must not be freed for being unreachable in the committed
// one). The references of a record are the handles in its packed values
// (tags 0, 1 and 2) and, for an index record, the objects its tree holds in
// either state. Reached handles are kept in a set by handle.
//
// Sweeping frees every committed record the marking did not reach and that
// the open transaction has not changed: its handle is freed and its space
// handed to the deferred release, so both take effect at the next commit.
// Class descriptors are never collected, and neither are page objects.
//
// Everything read is checked against the file, and a record with a checksum
// against it. A reference to a handle that holds no record is skipped; a
// record or tree that does not fit its file, or whose checksum fails, stops
// the collection with code 4 (damage) before anything is freed.
#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/jsengine/storage/objstore/db_tree_pages.h"

struct dbStore::collector {
  explicit collector(dbStore& s) : store(s), limit(s.usedHandles) { reached.size(int((limit + 31) / 32), 0u); }

  void mark(oid_t oid) {
    if (oid == 0 || oid >= limit) return;
    uint32_t& word = reached[int(oid / 32)];
    const uint32_t bit = 1u << (oid % 32);
    if (word & bit) return;
    word |= bit;
    pending.push(oid);
  }
  bool isReached(oid_t oid) const { return (reached[int(oid / 32)] >> (oid % 32)) & 1; }

  // One version of a handle: the entry of the committed or working index.
  // workingTreeToo walks the working state of an index record's tree as
  // well, for a record that is the same in both states but whose pages may
  // have changed.
  void visit(offs_t entry, bool committed, bool workingTreeToo) {
    if (entry == 0 || (entry & (dbFreeHandleFlag | dbPageObjectFlag))) return;
    const uint64_t fileSize = committed ? store.committedRoot().fileSize : store.workingRoot().fileSize;
    uint32_t classWord, size;
    const offs_t pos = store.recordPosition(entry, fileSize, classWord, size);
    if (classWord == dbDescriptorClass) return;
    if (classWord == dbIndexClass) {
      if (size != dbIndexRecordSize) store.raiseDamage("Bad object record");
      dbGetTie tie;
      tie.set(store.pool, pos, size);
      const oid_t root = tool::get_le32(tie.get() + dbIndexRootOffset);
      const uint32_t height = tool::get_le32(tie.get() + dbIndexHeightOffset);
      const uint32_t kind = tool::get_le32(tie.get() + dbIndexKindOffset);
      tie.reset();
      if (root == 0) return;
      walkTree(root, kind, height, committed);
      if (workingTreeToo) walkTree(root, kind, height, false);
      return;
    }
    if (dbRecordClass(classWord) < dbFirstUserHandle) store.raiseDamage("Bad object record");
    mark(dbRecordClass(classWord));
    dbGetTie tie;
    tie.set(store.pool, pos, size);
    if (!recordIsWhole(tie.get(), size)) store.raiseDamage("Bad object record");
    walkValues(tie.get() + dbHeaderSizeOf(classWord), tie.get() + size);
  }

  void walkTree(oid_t root, uint32_t kind, uint32_t height, bool committed) {
    pages.clear();
    items.clear();
    store.walkTree(root, kind, height, committed, pages, &items);
    for (oid_t oid : items) mark(oid);
  }

  // The packed values of a record body, one after the other: nested array
  // and map items follow their count inline, so a flat walk sees them all.
  void walkValues(const uint8_t* p, const uint8_t* end) {
    while (p < end) {
      const uint8_t tag = *p & 15, count = *p >> 4;
      ++p;
      uint64_t skip = 0;
      switch (tag) {
        case 0:
        case 1:
        case 2:
          if (end - p < 4) bad();
          mark(tool::get_le32(p));
          skip = 4;
          break;
        case 3: skip = 1; break;
        case 4: skip = 4; break;
        case 5:
        case 6:
        case 10: skip = 8; break;
        case 7:
        case 11:
          if (count) {
            skip = count;
          } else {
            if (end - p < 4) bad();
            skip = 4 + uint64_t(tool::get_le32(p));
          }
          break;
        case 8:
        case 9: skip = count ? 0 : 4; break;
        default: break;
      }
      if (uint64_t(end - p) < skip) bad();
      p += skip;
    }
  }
  [[noreturn]] void bad() { store.raiseDamage("Bad object record"); }

  dbStore& store;
  uint32_t limit;
  tool::array<uint32_t> reached;
  tool::array<oid_t> pending;
  tool::array<oid_t> pages, items;
};

uint32_t dbStore::runCollector() {
  const uint32_t H = committedHandles;
  collector c(*this);
  c.mark(committedRoot().rootOid);
  if (modified) c.mark(workingRoot().rootOid);
  if (heldHandles)
    heldHandles(
        heldArg, [](void* sink, oid_t h) { static_cast<collector*>(sink)->mark(h); }, &c);
  while (c.pending.size() > 0) {
    const oid_t oid = c.pending.remove(c.pending.size() - 1);
    const offs_t committed = oid < H ? getCommittedPos(oid) : 0;
    const offs_t working = modified ? getPos(oid) : committed;
    if (oid < H) c.visit(committed, true, modified && working == committed);
    if (modified && (oid >= H || working != committed)) c.visit(working, false, false);
  }
  collectionDone = true;

  uint32_t freed = 0;
  for (oid_t oid = dbFirstUserHandle; oid < H; ++oid) {
    const offs_t e = getCommittedPos(oid);
    if (e == 0 || (e & (dbFreeHandleFlag | dbPageObjectFlag)) || c.isReached(oid)) continue;
    // Changed in the open transaction: left for a later collection.
    if (getPos(oid) != e) continue;
    uint32_t classWord, size;
    offs_t pos;
    try {
      pos = recordPosition(e, committedRoot().fileSize, classWord, size);
    } catch (const dbException&) {
      continue;  // reported; a damaged record is left where it is
    }
    if (classWord == dbIndexClass) {
      dropTree(oid);
      ++freed;
    } else if (classWord >= dbFirstUserHandle) {
      freeHandle(oid);
      deferRelease(pos, size);
      ++freed;
    }
  }
  allocatedSinceCollection = 0;
  // What is live shows once the commit has released what this freed.
  measureLiveAtCommit = true;
  committedSinceCollection = false;
  return freed;
}
