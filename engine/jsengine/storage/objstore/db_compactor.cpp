// The compaction of dbStore: what lies near the end of the file moves into
// the free space before it, and the end goes back to the system.
//
// A compaction is transactions of the ordinary kind, each committed as
// any other, so a crash or a failure at any write leaves the state before
// it or after it, never a mix:
// 1. Moving down, in passes (at most dbCompactionPasses), each committed.
//    The target is the space in use, rounded up to a page: everything that
//    ends past it (the working copy of the object index, records, page
//    objects, bitmap pages) moves to the first free run before its place
//    that takes it, taken from the front of the file, the longest first.
//    Moves are the copies every change makes (the handle keeps its object,
//    the old place is freed by the commit), so handles, references and
//    index entries stay as they are. What finds no such run waits for the
//    next pass, which also has the space this one freed; the committed
//    index copy is the working one in the next pass. The passes end when
//    nothing lies past the target, or when nothing moved and the committed
//    index copy lies before the target too; a pass that moved nothing while
//    that copy lies past it commits nothing but the switch, so that the
//    next pass moves it (a grown index's copy written near the end of the
//    file may find no free run of its length before it until the objects
//    around it have moved).
// 2. Cutting the end. The bitmap pages that cover only space past the last
//    quantum in use are dropped and the used size comes down to that
//    quantum's page, unless the copies of the bitmap pages this change
//    makes land past it (then nothing is cut).
// 3. Once that is durable the file is cut to the used size: what lies past
//    it belongs to no state.
//
// A compaction reaches nothing the application holds apart from space:
// records that no root reaches stay (a collection frees them, compaction
// only moves). Close compacts by itself when more than half of the used
// size, and at least dbLeastCompaction bytes, is free.
#include <algorithm>

#include "engine/jsengine/storage/objstore/db_store.h"

namespace {

uint64_t roundToPage(uint64_t n) { return (n + dbPageSize - 1) & ~uint64_t(dbPageSize - 1); }

// An object of the working state and where it lies.
struct placed {
  offs_t pos;
  uint32_t size;
  oid_t oid;
};

}  // namespace

bool dbStore::moveDown(uint64_t target) {
  bool moved = false;
  dbRootRecord& w = workingRoot();
  // First fit from the front: nothing free lies before the start.
  recordCursor = pageCursor = {dbFirstBitmapHandle, 0};
  // The working index copy was never part of the committed state: it moves
  // at once, as when it grows, and first, being the longest run wanted.
  // The committed copy is the working one after the commit, and moves in
  // the next pass.
  const uint32_t bytes = 4 * w.indexCapacity;
  if (uint64_t(w.indexPos) + bytes > target) {
    if (const offs_t to = allocate(bytes, 0, w.indexPos)) {
      pool.copy(to, w.indexPos, 4 * size_t(usedHandles));
      const offs_t from = w.indexPos;
      w.indexPos = to;
      release(from, bytes);
      moved = true;
    }
  }
  tool::array<placed> above;
  for (oid_t oid = dbFirstBitmapHandle; oid < usedHandles; ++oid) {
    if (oid >= w.bitmapPageEnd && oid < dbFirstUserHandle) continue;  // unused bitmap handles
    const offs_t e = getPos(oid);
    if (e == 0 || (e & (dbFreeHandleFlag | dbUncommittedFlag))) continue;
    placed p{0, dbPageSize, oid};
    if (e & dbPageObjectFlag) {
      offs_t entry;
      p.pos = pagePosition(oid, entry);
    } else {
      uint32_t classWord;
      p.pos = recordPosition(e, w.fileSize, classWord, p.size);
    }
    if (uint64_t(p.pos) + p.size > target) above.push(p);
  }
  // The longest first, while long free runs are left; then the highest.
  std::sort(above.head(), above.head() + above.size(),
            [](const placed& a, const placed& b) { return a.size != b.size ? a.size > b.size : a.pos > b.pos; });
  for (const placed& p : above) {
    // A bitmap page the moves before it changed has a new place already.
    if (getPos(p.oid) & dbUncommittedFlag) continue;
    if (!allocate(p.size, p.oid, p.pos)) continue;
    setDirtyIndexBit(p.oid);
    deferRelease(p.pos, p.size);
    moved = true;
  }
  return moved;
}

bool dbStore::cutEnd() {
  dbRootRecord& w = workingRoot();
  const uint64_t end = roundToPage(usedEnd());
  if (end >= w.fileSize) return false;
  const uint32_t keep = dbFirstBitmapHandle + uint32_t((end + dbBitmapPageCoverage - 1) / dbBitmapPageCoverage);
  markFileDirty();
  // The dropped pages' places are freed by the commit; the bitmap pages
  // that cover them become copies of this transaction first.
  for (uint32_t q = keep; q < w.bitmapPageEnd; ++q) {
    offs_t e;
    deferRelease(pagePosition(q, e), dbPageSize);
  }
  const uint64_t newEnd = roundToPage(usedEnd());
  if (newEnd > uint64_t(keep - dbFirstBitmapHandle) * dbBitmapPageCoverage || newEnd >= w.fileSize) {
    rollback();
    return false;
  }
  for (uint32_t q = keep; q < w.bitmapPageEnd; ++q) {
    setDirtyIndexBit(q);
    storePos(q, dbFreeHandleFlag);
  }
  w.bitmapPageEnd = keep;
  w.fileSize = uint32_t(newEnd);
  return true;
}

uint64_t dbStore::compact() {
  criticalSection cs(*this);
  if (!checkOpened()) return 0;
  if (!writable) raiseError(dbFileError, readOnlyMessage);
  if (modified) commit();
  try {
    // A pass moves into space free before it; the space it frees, and the
    // index copy it could not move (the committed one), are the next one's.
    // Two passes in a row that bring the end no lower end them: the first
    // may only move the index copy that is not the highest.
    uint64_t end = usedEnd();
    for (int pass = 0, idle = 0; pass < dbCompactionPasses && idle < 2; ++pass) {
      const uint64_t target = roundToPage(usedBytes());
      if (end <= target) break;
      if (!moveDown(target)) {
        // Nothing of the working state moved, but the committed index copy
        // may lie past the target (the copy the pass before could not move,
        // for want of a run of its length before it, until that pass's
        // moves freed one): it moves once it is the working copy, which a
        // commit of nothing makes it, for the next pass.
        const dbRootRecord& k = committedRoot();
        if (pass + 1 == dbCompactionPasses || uint64_t(k.indexPos) + 4 * uint64_t(k.indexCapacity) <= target) break;
        markFileDirty();
      }
      commit();
      const uint64_t now = usedEnd();
      idle = now < end ? 0 : idle + 1;
      end = now < end ? now : end;
    }
    if (cutEnd()) commit();
  } catch (const dbException&) {
    // The compaction's own transaction goes; the last commit stands, and
    // nothing is left unfinished.
    if (modified) rollback();
    cs.settle();
    throw;
  }
  // Nothing of any state lies past the used size now. The file keeps
  // whole pages: the used size ends inside a page when a record written
  // after an earlier cut went past it, and that page is read and written
  // whole.
  const uint64_t size = roundToPage(committedRoot().fileSize);
  pool.truncate(size);
  if (file->setSize(offs_t(size)) != 0) reportError(dbFileError, "Failed to give the end of the file back");
  return size;
}

void dbStore::compactIfMostlyFree() {
  const uint64_t size = workingRoot().fileSize, used = usedBytes();
  if (size - used < dbLeastCompaction || 2 * used >= size) return;
  try {
    compact();
  } catch (const dbException&) {
    // Reported; the file keeps its last commit and its size.
  }
}
