#include "engine/jsengine/storage/objstore/db_tree_pages.h"

#include "engine/jsengine/storage/objstore/db_store.h"

void dbStore::walkTree(oid_t root, uint32_t kind, uint32_t height, bool committed, tool::array<oid_t>& pages,
                       tool::array<oid_t>* items) {
  if (!dbIsIndexKind(kind) || height == 0 || height > dbMaxTreeHeight) raiseDamage("Bad object record");
  const uint64_t limit = committed ? committedRoot().fileSize : workingRoot().fileSize;
  const uint32_t handles = committed ? committedHandles : usedHandles;
  const uint32_t maxEntries = dbMaxPageEntries(kind);
  tool::array<oid_t> level, next;
  level.push(root);
  // Each level is one step closer to the leaves, so the walk ends; a page
  // listed twice (a damaged tree) is caught by the count.
  uint32_t visits = 0;
  for (uint32_t depth = height; depth > 0; --depth) {
    next.clear();
    for (oid_t page : level) {
      if (++visits > handles) raiseDamage("Bad object record");
      const offs_t e = committed ? getCommittedPos(page) : getPos(page);
      const offs_t pos = e & ~(dbPageSize - 1);
      if (!(e & dbPageObjectFlag) || (e & dbFreeHandleFlag) || pos == 0 || (e & (dbPageSize - 1) & ~dbFlagsMask) != 0 ||
          uint64_t(pos) + dbPageSize > limit) {
        raiseDamage("Bad object record");
      }
      dbPageRef pg(pool, pool.get(pos));
      const uint32_t n = tool::get_le32(pg.get());
      const uint64_t entries = depth == 1 ? uint64_t(n) : uint64_t(n) + 1;
      if (entries > maxEntries) raiseDamage("Bad object record");
      for (uint32_t i = 0; i < entries; ++i) {
        const oid_t h = dbTreePageHandle(pg.get(), kind, i);
        if (depth > 1) {
          next.push(h);
        } else if (items) {
          items->push(h);
        }
      }
      pages.push(page);
    }
    level.swap(next);
  }
}

oid_t dbStore::newTreePage() {
  const oid_t oid = allocateHandle();
  const offs_t pos = allocate(dbPageSize);
  storePos(oid, pos | dbPageObjectFlag | dbUncommittedFlag);
  return oid;
}

void dbStore::clearTree(oid_t index) {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  dbPutTie tie;
  objectForUpdate(index, tie);
  uint8_t* rec = tie.get();
  if (tool::get_le32(rec) != dbIndexClass || tool::get_le32(rec + 4) != dbIndexRecordSize) {
    raiseDamage("Bad object record");
  }
  const oid_t root = tool::get_le32(rec + dbIndexRootOffset);
  if (root != 0) {
    tool::array<oid_t> pages;
    walkTree(root, tool::get_le32(rec + dbIndexKindOffset), tool::get_le32(rec + dbIndexHeightOffset), false, pages,
             nullptr);
    // Deeper levels come later in the list: children go before their parents.
    for (int i = pages.size() - 1; i >= 0; --i) freePage(pages[i]);
  }
  tool::put_le32(rec + dbIndexRootOffset, 0);
  tool::put_le32(rec + dbIndexHeightOffset, 0);
  tie.reset();
  touchTree(index);
}

void dbStore::dropTree(oid_t index) {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  clearTree(index);
  // clearTree moved the record into the transaction: its space goes at once.
  const offs_t e = getPos(index);
  release(e & ~dbFlagsMask, dbIndexRecordSize);
  freeHandle(index);
}
