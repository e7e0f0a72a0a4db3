// Commit and rollback of dbStore.
//
// Commit makes the working state durable: the space of everything the
// transaction replaced is released in the (already copied) working bitmap,
// the uncommitted flags leave the working index, and the changed pages and a
// header that switches rootIndex to the working root reach the disk. No byte
// the committed state uses is written before the switch is durable, so the
// state before stays whole on the disk throughout.
//
// A commit whose changed pages all sit in the pool (none was written early
// to recycle memory) and fit the header's list writes them and the header in
// one batch and flushes once. The header lists those pages with a checksum
// over them (dbPageChecksum, through the new state's bitmap), so an open
// that finds them other than written knows the commit did not reach the disk
// whole and goes back to the state before, which the header still holds as
// its other root. That is as safe as two flushes: the state before was made
// durable by the commit that wrote it, before this one wrote anything; the
// only write whose order matters, the header's, sits in one sector; and the
// transaction after a commit writes only quanta that commit left free, which
// its checksum does not cover, so a durable commit is never taken for a
// broken one. Any other commit flushes its pages first and then the switch,
// listing nothing.
//
// The new working root then starts as a copy of the new committed one, its
// index brought up to date page by page through the dirty index page map.
//
// Rollback copies the committed index back over the working one (only the
// pages the transaction changed, unless the index moved) and drops the
// class descriptors created since the last commit.
#include <algorithm>
#include <cstring>

#include "engine/jsengine/storage/objstore/db_checksum.h"
#include "engine/jsengine/storage/objstore/db_store.h"

namespace {
uint32_t ceilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }
}  // namespace

void dbStore::clearDirtyIndexMap(uint32_t fromWord, uint32_t handles) {
  for (uint32_t word = fromWord; word < ceilDiv(handles, 32 * dbIndexEntriesPerPage); ++word) dirtyIndexMap[word] = 0;
}

bool dbStore::commitInOneFlush(uint32_t w) {
  // Pages that left the pool before the commit cannot be listed.
  if (pool.recycledWrites() != 0) return false;
  const dbRootRecord& wr = header.root[w];
  dbFileHeader next = header;
  next.rootIndex = w;
  next.commitPages = 0;
  for (uint32_t j = 0; j < pool.dirtyCount(); ++j) {
    const offs_t pos = pool.dirtyAddress(j);
    // A page past the used part of the file holds nothing of the state.
    if (pos == 0 || pos >= wr.fileSize) continue;
    if (next.commitPages == dbMaxCommitPages) return false;
    next.commitPage[next.commitPages++] = pos;
  }
  std::sort(next.commitPage, next.commitPage + next.commitPages);
  uint64_t hash = dbChecksumSeed;
  for (uint32_t i = 0; i < next.commitPages; ++i) {
    if (!commitPageHash(wr, next.commitPage[i], hash)) return false;
  }
  // Reading the bitmap may have recycled a dirty page.
  if (pool.recycledWrites() != 0) return false;
  next.commitChecksum = dbChecksumFinish(hash);
  std::memset(headerPage, 0, dbPageSize);
  next.write(headerPage);
  pool.flush(0, headerPage, "Failed to write header");
  header = next;
  return true;
}

void dbStore::commit() {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  if (!modified) return;
  if (damaged && !repairing) raiseError(dbBadObject, damagedCommitRefused);
  const uint32_t w = curr ^ 1;
  dbRootRecord &kr = committedRoot(), &wr = workingRoot();
  const uint32_t U = usedHandles, H = committedHandles;
  const uint32_t fullPages = H / dbIndexEntriesPerPage, tail = H % dbIndexEntriesPerPage;

  // 1. A grown index needs a second block of its size; the committed block
  //    is free once this commit is durable.
  const bool grew = wr.indexCapacity > kr.indexCapacity;
  if (grew) {
    wr.shadowIndexPos = allocate(4 * wr.indexCapacity);
    wr.shadowIndexCapacity = wr.indexCapacity;
    deferRelease(kr.indexPos, 4 * kr.indexCapacity);
    release(kr.indexPos, 4 * kr.indexCapacity);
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
        if (pos != 0 && uint64_t(pos) + dbPageSize <= kr.fileSize) release(pos, dbPageSize);
        continue;
      }
      uint32_t classWord, size;
      offs_t pos;
      try {
        pos = recordPosition(before, kr.fileSize, classWord, size);
      } catch (const dbException&) {
        continue;  // reported; a damaged record's space is left in use
      }
      release(pos, size);
    }
  }

  // 3. No entry of the new committed index carries the uncommitted flag.
  auto clearFlags = [this, &wr](uint32_t p) {
    dbPageRef pg(pool, pool.getForUpdate(wr.indexPos + p * dbPageSize));
    for (uint32_t i = 0; i < dbIndexEntriesPerPage; ++i) {
      uint8_t* e = pg.get() + 4 * i;
      const uint32_t v = tool::get_le32(e);
      if (v & dbUncommittedFlag) tool::put_le32(e, v & ~dbUncommittedFlag);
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

  // 4-6. Make the working state durable and switch to it.
  if (!commitInOneFlush(w)) {
    // Too much to list: the pages reach the disk before the switch does.
    // The committed state is durable, so the header needs no list of it.
    header.commitPages = 0;
    std::memset(headerPage, 0, dbPageSize);
    header.write(headerPage);
    pool.flush(0, headerPage, "Failed to write header");
    header.rootIndex = w;
    writeHeader("Failed to flush changes to the disk");
    if (file->flush() != 0) raiseError(dbFileError, "Failed to flush changes to the disk");
  }

  // 7. The old committed root becomes the new working root.
  kr.fileSize = wr.fileSize;
  kr.freeHandleList = wr.freeHandleList;
  kr.bitmapPageEnd = wr.bitmapPageEnd;
  kr.rootOid = wr.rootOid;
  kr.classChain = wr.classChain;
  kr.handlesUsed = U;

  // 8. Bring the new working index up to date.
  if (!grew) {
    for (uint32_t p = 0; p < fullPages; ++p) {
      if (!isDirtyIndexPage(p)) continue;
      dirtyIndexMap[p >> 5] &= ~(1u << (p & 31));
      pool.copy(kr.indexPos + p * dbPageSize, wr.indexPos + p * dbPageSize, dbPageSize);
    }
    if (fullPages * dbIndexEntriesPerPage < U && (isDirtyIndexPage(fullPages) || U != H)) {
      pool.copy(kr.indexPos + fullPages * dbPageSize, wr.indexPos + fullPages * dbPageSize,
                4 * (U - fullPages * dbIndexEntriesPerPage));
    }
    clearDirtyIndexMap(fullPages / 32, U);
  } else {
    kr.indexPos = wr.shadowIndexPos;
    kr.indexCapacity = wr.shadowIndexCapacity;
    kr.shadowIndexPos = wr.indexPos;
    kr.shadowIndexCapacity = wr.indexCapacity;
    pool.copy(kr.indexPos, wr.indexPos, 4 * size_t(U));
    clearDirtyIndexMap(0, U);
  }

  // 9.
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
  const bool moved = wr.indexPos != kr.shadowIndexPos;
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
}
