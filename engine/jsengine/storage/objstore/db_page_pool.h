// The page pool: every read and write of a database file goes through a fixed
// number of cached 4096-byte pages.
//
// Pages are found by address through a hash table, pinned while in use, and
// recycled in the order they were last released (the page released longest
// ago first). A changed page enters the dirty list once; it is written when
// it is recycled, and all dirty pages are written by flush (sorted by
// address, gathered into runs of consecutive pages and handed to the file
// together), which then flushes the file. A page stays dirty until a flush
// has both written it and made the file durable: a failed write or a failed
// flush leaves every page dirty, to be written again by the next flush. A
// dirty page whose write fails when it is recycled stays in the pool, and a
// clean page is recycled in its place; only when every unpinned page is
// dirty does the failure reach the caller. Pages at or beyond the pool's
// file size are not read but start as zeros; writing one raises the file size
// past it. Whole records are pinned through dbGetTie (reading) and dbPutTie
// (changing): a record inside one page is used in place, one that crosses a
// page boundary through a copy.
//
// Failures of the file raise code 3 through the store ("Failed to read page",
// "Failed to write page", "Failed to flush pages pool"); a page the end of the
// file cuts holds the bytes before the end and zeros after it. Between
// refuseWrites and allowWrites the pool writes nothing (recycling takes clean
// pages only, flush raises writesRefusedMessage). Getting a page while every
// page is pinned is a broken invariant: it is reported and raises code 3
// "Page pool is exhausted". The pool is single-threaded: the store's lock
// covers every call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/jsengine/storage/objstore/db_file.h"

class dbStore;

struct dbPageHeader {
  enum : uint32_t {
    psDirty = 1,  // changed since last written
    psRaw = 2,    // being read from the file
  };
  uint32_t next, prev;      // recycling list, while accessCount is 0
  uint32_t collisionChain;  // next header in the same hash chain
  int accessCount;          // pins
  offs_t address;           // file position of the page
  uint32_t dirtyIndex;      // position in the dirty list while dirty
  uint32_t state;
};

class dbPagePool {
 public:
  // A pool of nPages pages reporting its errors through `store` (which may
  // be null: errors are then only thrown).
  dbPagePool(dbStore* store, uint32_t nPages);
  ~dbPagePool();
  dbPagePool(const dbPagePool&) = delete;
  dbPagePool& operator=(const dbPagePool&) = delete;

  // False when the page memory cannot be had.
  bool open(dbFile* file, uint64_t fileSize);
  void close();
  bool destructed() const { return buffer == nullptr; }
  uint32_t pageCount() const { return nPages; }

  // A pinned page for reading / for changing (the page becomes dirty).
  uint8_t* get(offs_t addr);
  uint8_t* getForUpdate(offs_t addr);
  // How many times getForUpdate has been called (whether or not it
  // succeeded): whether an operation has begun to change pages.
  uint64_t updateCount() const { return updates; }
  // Removes one pin of the page that starts at `page`.
  void release(const uint8_t* page);
  // Writes bytes at any position, page by page.
  void put(offs_t addr, const uint8_t* data, size_t size);
  // Copies size bytes (rounded up to whole 4-byte words) between positions,
  // one page on each side at a time.
  void copy(offs_t dst, offs_t src, size_t size);
  // Writes every dirty page, then flushes the file; the pages are clean
  // once both succeeded. Pages at consecutive addresses go out as one run,
  // and all runs are handed to the file together.
  void flush();
  // From now on nothing is written to the file, until allowWrites.
  void refuseWrites() { writesRefused = true; }
  void allowWrites() { writesRefused = false; }

  uint64_t fileSize() const { return size; }
  // The file was cut at newSize: the clean unpinned pages past it leave
  // the pool, and pages from there on start as zeros again.
  void truncate(uint64_t newSize);
  uint32_t dirtyCount() const { return nDirty; }
  // The position of dirty page j (j below dirtyCount(); in no order).
  offs_t dirtyAddress(uint32_t j) const { return hdr[dirtyPages[j]].address; }
  // Dirty pages written to the file to recycle their memory since the last
  // completed flush (or open).
  uint32_t recycledWrites() const { return nRecycled; }
  // A flush of the file failed while recycled pages waited for it: what
  // they held may not be in the file, and the pool has no copy. Cleared by
  // forgetRecycledLoss, once what they held is no longer needed.
  bool recycledLost() const { return recycledPagesLost; }
  void forgetRecycledLoss() { recycledPagesLost = false; }
  // How many pages are pinned now (for checks of callers' balance).
  uint32_t pinnedCount() const;

 private:
  uint8_t* find(offs_t addr, uint32_t state);
  // Frees the memory of the dirty page i, the page released longest ago:
  // writes it, or else answers a clean page to recycle instead.
  uint32_t recycleDirty(uint32_t i);
  void unlink(uint32_t i);
  void linkAtHead(uint32_t i);
  void addDirty(uint32_t i);
  void removeDirty(uint32_t i);
  void unchain(uint32_t i);
  [[noreturn]] void raise(int code, const char* message);
  uint8_t* pageOf(uint32_t i) const { return buffer + size_t(i - 1) * dbPageSize; }

  dbStore* store;
  dbFile* file = nullptr;
  uint32_t nPages;
  dbPageHeader* hdr = nullptr;  // nPages + 1; entry 0 heads the recycling list
  uint8_t* buffer = nullptr;
  uint32_t* hashTable = nullptr;
  uint32_t hashMask = 0;
  uint32_t freeHeaders = 0;  // chained through next
  uint32_t* dirtyPages = nullptr;
  uint32_t nDirty = 0;
  uint32_t nRecycled = 0;
  uint64_t updates = 0;
  bool recycledPagesLost = false;
  bool writesRefused = false;
  bool flushing = false;
  uint64_t size = 0;
};

// A pin of one page for the length of a scope.
class dbPageRef {
 public:
  dbPageRef() = default;
  dbPageRef(dbPagePool& pool, uint8_t* page) : pool(&pool), page(page) {}
  ~dbPageRef() { reset(); }
  dbPageRef(const dbPageRef&) = delete;
  dbPageRef& operator=(const dbPageRef&) = delete;
  void set(dbPagePool& p, uint8_t* pg) {
    reset();
    pool = &p;
    page = pg;
  }
  void reset() {
    if (page) pool->release(page);
    page = nullptr;
  }
  uint8_t* get() const { return page; }
  // Hands the pin over to the caller.
  uint8_t* detach() {
    uint8_t* pg = page;
    page = nullptr;
    return pg;
  }

 private:
  dbPagePool* pool = nullptr;
  uint8_t* page = nullptr;
};

// Read access to a whole record (its size is the record header's second
// word, or given by the caller who has checked it).
class dbGetTie {
 public:
  dbGetTie() = default;
  ~dbGetTie() { reset(); }
  dbGetTie(const dbGetTie&) = delete;
  dbGetTie& operator=(const dbGetTie&) = delete;

  void set(dbPagePool& pool, offs_t pos);
  void set(dbPagePool& pool, offs_t pos, uint32_t size);
  void reset();
  const uint8_t* get() const { return record; }
  uint32_t size() const { return recordSize; }

 private:
  dbPagePool* pool = nullptr;
  const uint8_t* record = nullptr;
  uint8_t* page = nullptr;  // the pinned page, or null for a copy
  uint32_t recordSize = 0;
};

// Change access to a byte range (a record being rewritten). A range inside
// one page is changed in place; a longer one through a copy that reset
// writes back. reset should be called on the way out of a successful
// operation, so that a failure writing the copy back reaches the caller; the
// destructor resets too, swallowing such a failure (already reported).
class dbPutTie {
 public:
  dbPutTie() = default;
  ~dbPutTie();
  dbPutTie(const dbPutTie&) = delete;
  dbPutTie& operator=(const dbPutTie&) = delete;

  void set(dbPagePool& pool, oid_t oid, offs_t pos, uint32_t size);
  void reset();
  uint8_t* get() const { return record; }
  oid_t getOid() const { return oid; }

 private:
  dbPagePool* pool = nullptr;
  uint8_t* record = nullptr;
  uint8_t* page = nullptr;
  uint32_t size = 0;
  offs_t pos = 0;
  oid_t oid = 0;
};
