// Commit and rollback of dbStore.
//
// Commit makes the working state durable in two steps: the space of
// everything the transaction replaced is released in the (already copied)
// working bitmap, the uncommitted flags leave the working index, and every
// changed page is written and flushed; only then is the header that
// switches rootIndex to the working root written and flushed. No byte the
// committed state uses is written before the switch is durable, and the
// switch names nothing that is not on the disk already, so the disk holds
// one whole state or the other at every moment.
//
// A commit that fails leaves the last committed state whole on the disk
// and in memory. When the pages could not be written or flushed, the
// header was not touched: the commit takes back what it changed in the
// working state (the released space is marked in use again, the entries
// get their uncommitted flags back, a new index block goes back) and the
// transaction stays open as it was before the call, so a later commit,
// once there is room again, writes it whole. When the switch itself could
// not be written or flushed, the header that names the last commit is
// written and flushed again, and the commit is taken back the same way. If
// that fails too, the disk may hold either header (or a torn one): the
// store writes nothing (writesRefusedMessage) until it has written its
// header again, which the next commit, change or close tries first. Either
// header names a whole state meanwhile, for an open after a crash.
//
// The new working root then starts as a copy of the new committed one, its
// index brought up to date page by page through the dirty index page map.
//
// Rollback copies the committed index back over the working one (only the
// pages the transaction changed, unless the index moved or its copy is in
// doubt) and drops the class descriptors created since the last commit.
#include <algorithm>
#include <cstring>

#include "engine/jsengine/storage/objstore/db_store.h"

namespace {
uint32_t ceilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }
}  // namespace

// What a commit changed in the working state before writing anything.
struct dbStore::commitChanges {
  // The index block allocated for the next working copy of a grown index,
  // and the working root's shadow fields it replaced.
  offs_t newShadowPos = 0;
  offs_t oldShadowPos = 0;
  uint32_t oldShadowCapacity = 0;
  // The space released, and the handles whose uncommitted flag was cleared.
  tool::array<reservation> released;
  tool::array<oid_t> unflagged;
};

void dbStore::clearDirtyIndexMap(uint32_t fromWord, uint32_t handles) {
  for (uint32_t word = fromWord; word < ceilDiv(handles, 32 * dbIndexEntriesPerPage); ++word) dirtyIndexMap[word] = 0;
}

bool dbStore::writeHeaderDurably() {
  std::memset(headerPage, 0, dbPageSize);
  header.write(headerPage);
  return file->write(0, headerPage, dbPageSize) == 0 && file->flush() == 0;
}

void dbStore::headerFailed() {
  headerInDoubt = true;
  pool.refuseWrites();
}

bool dbStore::rewriteHeader() {
  if (!headerInDoubt) return true;
  if (!writeHeaderDurably()) return false;
  headerInDoubt = false;
  pool.allowWrites();
  return true;
}

void dbStore::prepareCommit(commitChanges& c) {
  dbRootRecord &kr = committedRoot(), &wr = workingRoot();
  const uint32_t U = usedHandles, H = committedHandles;
  const uint32_t fullPages = H / dbIndexEntriesPerPage, tail = H % dbIndexEntriesPerPage;
  auto releaseNow = [&](offs_t pos, uint32_t size) {
    c.released.push({pos, size});
    release(pos, size);
  };

  // 1. A grown index needs a second block of its size; the committed block
  //    is free once this commit is durable.
  if (wr.indexCapacity > kr.indexCapacity) {
    const offs_t shadow = allocate(4 * wr.indexCapacity);
    c.newShadowPos = shadow;
    c.oldShadowPos = wr.shadowIndexPos;
    c.oldShadowCapacity = wr.shadowIndexCapacity;
    wr.shadowIndexPos = shadow;
    wr.shadowIndexCapacity = wr.indexCapacity;
    deferRelease(kr.indexPos, 4 * kr.indexCapacity);
    releaseNow(kr.indexPos, 4 * kr.indexCapacity);
  }

  // 2. Release what the transaction replaced or freed. The bitmap pages
  //    concerned were copied into the transaction when that happened, so
  //    nothing is allocated here.
  for (uint32_t p = 0; p <= fullPages; ++p) {
    if (!isDirtyIndexPage(p)) continue;
    const uint32_t count = p < fullPages ? dbIndexEntriesPerPage : tail;
    if (count == 0) continue;
    dbPageRef was(pool, pool.get(kr.indexPos + p * dbPageSize)), now(pool, pool.get(wr.indexPos + p * dbPageSize));
    for (uint32_t i = 0; i < count; ++i) {
      const offs_t before = tool::get_le32(was.get() + 4 * i);
      if (before == tool::get_le32(now.get() + 4 * i) || before == 0 || (before & dbFreeHandleFlag)) continue;
      if (before & dbPageObjectFlag) {
        const offs_t pos = before & ~(dbPageSize - 1);
        if (pos != 0 && uint64_t(pos) + dbPageSize <= kr.fileSize) releaseNow(pos, dbPageSize);
        continue;
      }
      uint32_t classWord, size;
      offs_t pos;
      try {
        pos = recordPosition(before, kr.fileSize, classWord, size);
      } catch (const dbException&) {
        continue;  // reported; a damaged record's space is left in use
      }
      releaseNow(pos, size);
    }
  }

  // 3. No entry of the new committed index carries the uncommitted flag.
  auto clearFlags = [this, &wr, &c](uint32_t p) {
    dbPageRef pg(pool, pool.getForUpdate(wr.indexPos + p * dbPageSize));
    for (uint32_t i = 0; i < dbIndexEntriesPerPage; ++i) {
      uint8_t* e = pg.get() + 4 * i;
      const uint32_t v = tool::get_le32(e);
      if (!(v & dbUncommittedFlag)) continue;
      c.unflagged.push(p * dbIndexEntriesPerPage + i);
      tool::put_le32(e, v & ~dbUncommittedFlag);
    }
  };
  for (uint32_t p = 0; p <= fullPages; ++p) {
    if (isDirtyIndexPage(p)) clearFlags(p);
  }
  if (U > H) {
    for (uint32_t p = fullPages; p <= (U - 1) / dbIndexEntriesPerPage; ++p) {
      if (p != fullPages || !isDirtyIndexPage(p)) clearFlags(p);
    }
  }
}

void dbStore::takeBackCommit(const commitChanges& c) {
  dbRootRecord& wr = workingRoot();
  for (oid_t oid : c.unflagged) storePos(oid, getPos(oid) | dbUncommittedFlag);
  // The released space is in use again; every bitmap page it lies on is a
  // copy of this transaction already, so nothing is allocated.
  for (const reservation& r : c.released) {
    const uint32_t n = ceilDiv(r.size, dbAllocationQuantum);
    markBits(r.pos / dbAllocationQuantum, n, true);
    allocatedSinceCollection += int64_t(n) * dbAllocationQuantum;
  }
  if (c.newShadowPos) {
    release(c.newShadowPos, 4 * wr.shadowIndexCapacity);
    wr.shadowIndexPos = c.oldShadowPos;
    wr.shadowIndexCapacity = c.oldShadowCapacity;
  }
  // The commit's own allocations start no collection.
  collectionWanted = false;
}

void dbStore::commit() {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  if (!rewriteHeader()) raiseError(dbFileError, writesRefusedMessage);
  if (!modified) return;
  if (pool.recycledLost()) unfinished = true;
  if (unfinished) raiseError(dbFileError, unfinishedCommitRefused);
  if (damaged && !repairing) raiseError(dbBadObject, damagedCommitRefused);
  const uint32_t w = curr ^ 1;
  dbRootRecord &kr = committedRoot(), &wr = workingRoot();
  const uint32_t U = usedHandles, H = committedHandles;
  const uint32_t fullPages = H / dbIndexEntriesPerPage;
  const bool grew = wr.indexCapacity > kr.indexCapacity;

  // 1-3. The working state as the new committed one; a failure here cuts
  //      the transaction short (criticalSection).
  commitChanges changes;
  prepareCommit(changes);

  // 4. Every page of the new state reaches the disk.
  try {
    pool.flush();
  } catch (const dbException&) {
    // The header still names the last commit, which nothing written here
    // belongs to: the transaction goes back to where it was.
    if (pool.recycledLost()) unfinished = true;
    takeBackCommit(changes);
    cs.settle();
    throw;
  }

  // 5. The switch, and nothing but the switch, in one header write.
  header.rootIndex = w;
  header.commitPages = 0;
  if (!writeHeaderDurably()) {
    header.rootIndex = curr;
    // The disk may hold either header until this one is written: nothing is
    // written over what either names meanwhile.
    if (!writeHeaderDurably()) headerFailed();
    takeBackCommit(changes);
    cs.settle();
    raiseError(dbFileError, "Failed to flush changes to the disk");
  }

  // 6. The old committed root becomes the new working root.
  kr.fileSize = wr.fileSize;
  kr.freeHandleList = wr.freeHandleList;
  kr.bitmapPageEnd = wr.bitmapPageEnd;
  kr.rootOid = wr.rootOid;
  kr.classChain = wr.classChain;
  kr.handlesUsed = U;
  // The new working copy's other copy is the new committed one, also when
  // the working copy moved in the transaction.
  kr.shadowIndexPos = wr.indexPos;
  kr.shadowIndexCapacity = wr.indexCapacity;
  curr = w;
  committedHandles = U;
  modified = false;
  collectionDone = false;
  // a repairing commit wrote what the application kept: damage met from
  // here on is refused again
  if (repairing) damaged = repairing = false;
  // Allocations of the commit itself start no collection; the count carries
  // over and asks again at the next allocation.
  collectionWanted = false;
  committedSinceCollection = true;

  // 7. Bring the new working index up to date. The commit is durable
  //    whatever happens here; a copy cut short leaves the working index in
  //    doubt, which the next commit refuses and a rollback copies whole.
  indexCopyInDoubt = true;
  try {
    if (!grew) {
      for (uint32_t p = 0; p < fullPages; ++p) {
        if (!isDirtyIndexPage(p)) continue;
        pool.copy(kr.indexPos + p * dbPageSize, wr.indexPos + p * dbPageSize, dbPageSize);
      }
      if (fullPages * dbIndexEntriesPerPage < U && (isDirtyIndexPage(fullPages) || U != H)) {
        pool.copy(kr.indexPos + fullPages * dbPageSize, wr.indexPos + fullPages * dbPageSize,
                  4 * (U - fullPages * dbIndexEntriesPerPage));
      }
    } else {
      kr.indexPos = wr.shadowIndexPos;
      kr.indexCapacity = wr.shadowIndexCapacity;
      kr.shadowIndexPos = wr.indexPos;
      kr.shadowIndexCapacity = wr.indexCapacity;
      pool.copy(kr.indexPos, wr.indexPos, 4 * size_t(U));
    }
    clearDirtyIndexMap(0, U);
    indexCopyInDoubt = false;
  } catch (const dbException&) {
    // Reported. Not thrown: the caller's commit has reached the disk.
    unfinished = modified = true;
    cs.settle();
  }
  // The live size after a collection, for the next one's threshold (a
  // failure to read it keeps the one before). The count of bytes allocated
  // starts again from here: what this commit released was the garbage the
  // collection found, and counting it off would put off the next one.
  if (measureLiveAtCommit) {
    measureLiveAtCommit = false;
    allocatedSinceCollection = 0;
    try {
      liveBytes = usedBytes();
    } catch (const dbException&) {
    }
  }
}

void dbStore::rollback() {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  // the transaction that met the damage ends here; damage met again after
  // is refused again
  damaged = repairing = false;
  if (!modified) return;
  ++epoch;
  dbRootRecord &kr = committedRoot(), &wr = workingRoot();
  const uint32_t P = ceilDiv(committedHandles, dbIndexEntriesPerPage);
  const bool moved = wr.indexPos != kr.shadowIndexPos || indexCopyInDoubt;
  for (uint32_t p = 0; p < P; ++p) {
    if (moved || isDirtyIndexPage(p)) {
      pool.copy(kr.shadowIndexPos + p * dbPageSize, kr.indexPos + p * dbPageSize, dbPageSize);
    }
  }
  clearDirtyIndexMap(0, usedHandles);
  wr.indexCapacity = kr.shadowIndexCapacity;
  wr.indexPos = kr.shadowIndexPos;
  wr.handlesUsed = kr.handlesUsed;
  wr.freeHandleList = kr.freeHandleList;
  wr.bitmapPageEnd = kr.bitmapPageEnd;
  wr.fileSize = kr.fileSize;
  wr.rootOid = kr.rootOid;
  wr.classChain = kr.classChain;
  recordCursor = {dbFirstBitmapHandle, 0};
  pageCursor = {dbFirstBitmapHandle, 0};
  // The hints and first free bytes described the working bitmap, which is
  // gone; the committed one may have room where the transaction had filled
  // pages.
  forgetPageBounds();
  reservations.clear();
  collectionWanted = false;
  usedHandles = committedHandles;
  modified = false;
  dropDescriptorsAfter(kr.classChain);
  // Whatever the transaction lost with it is gone; the working state is the
  // committed one again.
  indexCopyInDoubt = unfinished = false;
  pool.forgetRecycledLoss();
}
