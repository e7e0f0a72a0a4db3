// dbStore: the object database of one open file.
//
// Objects are records (a class word, a size and a body) and page objects
// (whole 4096-byte pages), named by 32-bit handles through the object index.
// Handles below 4099 are reserved: 0 is never handed out, 1 and 2 are the
// class words of descriptor and index records, 3 to 4098 name the bitmap
// pages.
//
// Transactions are shadow copies. The header holds two root records; the
// committed one (rootIndex) describes the last committed state, the other,
// the working root, the open transaction, with its own copy of the object
// index. Nothing the committed state uses is written before commit: a record
// or page that changes moves to new space (marked dbUncommittedFlag in the
// working index), and so does every bitmap page that changes. Commit writes
// and flushes all changed pages, then switches rootIndex with one header
// write and flush (db_commit.cpp); a commit that fails leaves the last
// committed state whole, on the disk and in memory, and its transaction
// open. Rollback copies the committed index over the working one. The
// header's dirty word is 1 from the first change after opening until a
// clean close; opening a dirty file brings the working state back to the
// committed one (a read-only open reads the committed state and writes
// nothing). Files written before may list the pages of their last commit
// in the header; an open that finds those pages other than written goes
// back to the header's other root, the same way whether it reads or
// writes. Files of the first format (no format word) open as they stand
// and get the current header at their first change; a newer format is
// refused ("Database file has a newer format").
//
// Space is handed out by a first-fit scan over the bitmap (one bit per
// 32-byte quantum, one bitmap page per MiB), the collector frees records
// that neither the root object nor a handle the application holds reaches
// (by itself as the store allocates, with setAutoCollect), and compaction
// moves what lies near the end of the file into free space before it and
// cuts the file. They live in their own files (db_allocator.cpp,
// db_collector.cpp, db_compactor.cpp), as do commit and rollback
// (db_commit.cpp) and the index-tree pages (db_tree_pages.cpp).
//
// Errors are reported through the error handler (db_error.h): code 1 when
// the store is not opened, 2 when opening fails, 3 for file failures, 4 for a
// bad descriptor, handle or record, 5 when the file cannot grow. Codes 3, 4
// (for handles and records) and 5 are then thrown as dbException; a thrown
// operation leaves the transaction part way, and the file keeps its last
// committed state. A failure of the file (code 3) that cuts short an
// operation that had begun to change the transaction leaves it unfinished:
// commit then raises code 3 unfinishedCommitRefused, close rolls it back
// (reporting the same) and a rollback ends it. A header write that failed,
// and whose undoing failed too, leaves the header on the disk in doubt (it
// may name either state, or be torn): the store writes nothing until it has
// written and flushed its header again, which commit, close and the first
// change try first (code 3, writesRefusedMessage, while that fails).
// Everything a file holds is checked before it is used: a damaged or
// hostile file gives a failed open or code 4, never a read outside the file.
//
// Every public operation but getRootObject takes the store's lock, a
// recursive mutex, for its whole run.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>

#include "engine/jsengine/storage/objstore/db_error.h"
#include "engine/jsengine/storage/objstore/db_file.h"
#include "engine/jsengine/storage/objstore/db_format.h"
#include "engine/jsengine/storage/objstore/db_hashtab.h"
#include "engine/jsengine/storage/objstore/db_page_pool.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_hash.h"

// A class descriptor in memory: a copy of its record (class word 1, size,
// the handle of the descriptor before it, then the body: the class name and
// the field names, each ending in a zero byte).
struct dbClassDescriptor {
  dbClassDescriptor* next = nullptr;  // the descriptor created before it
  oid_t oid = 0;
  uint8_t* record = nullptr;
  uint32_t recordSize = 0;
  const uint8_t* body = nullptr;
  uint32_t bodySize = 0;
  const char* name = nullptr;
  tool::array<const char*> fields;

  ~dbClassDescriptor();
};

// A record pinned by loadObject: its body runs from cursor to end;
// desc is null when the record's class word names no known descriptor.
struct dbLoadHandle {
  oid_t oid = 0;
  dbGetTie tie;
  const uint8_t* cursor = nullptr;
  const uint8_t* end = nullptr;
  dbClassDescriptor* desc = nullptr;
};

class dbStore {
 public:
  // accessMode 0 opens read-only, anything else read-write. The pool holds
  // poolPages pages; the file grows by at least extensionQuantum bytes at a
  // time; a new file gets an object index of initIndexCapacity entries (at
  // least 4099, rounded up to a multiple of 1024).
  dbStore(int accessMode, dbErrorHandler errorHandler, uint32_t poolPages, uint32_t extensionQuantum,
          uint32_t initIndexCapacity);
  // Frees the store; a file still open is closed without writing anything.
  ~dbStore();
  dbStore(const dbStore&) = delete;
  dbStore& operator=(const dbStore&) = delete;

  // Opens a path ("@name" names a segment configuration) with the file
  // flags of dbFile (no_buffering is what the database interface uses).
  bool open(const char* path, int flags);
  // Reports why a file would not open (its errno): dbFileInUse for a file
  // locked elsewhere, dbOpenError otherwise.
  void reportOpenFailure(int status);
  // Opens over a file object already opened by the caller (the flags are
  // then the caller's business); the store owns it from here on, also when
  // opening fails.
  bool open(dbFile* file, int flags);
  // Commits a pending transaction (rolls it back, reported, when damage
  // was met: see reportDamage), writes the clean header and closes.
  void close();
  void commit();
  void rollback();

  oid_t allocateHandle();
  // Writes a record of the body under a handle, with the header of format
  // 3 (its checksum); classBody names the class and its fields.
  void storeObject(oid_t oid, const uint8_t* classBody, uint32_t classBodySize, const uint8_t* body, uint32_t bodySize);
  // Pins a record; false when the store is not opened. A record with a
  // checksum that does not match its bytes is damage ("Bad object record").
  bool loadObject(oid_t oid, dbLoadHandle& handle);
  // Whether the record's checksum, if it has one, matches its bytes.
  static bool recordIsWhole(const uint8_t* record, uint32_t size);
  void freeObject(oid_t oid);
  oid_t getRootObject() const;
  void setRootObject(oid_t oid);
  // Frees the records that neither the committed nor the working state
  // reaches from its root, nor a handle the application holds; effective
  // with the next commit. Does nothing when a collection already ran in the
  // open transaction. Answers the records (indexes included) it freed.
  uint32_t collectGarbage();
  // Bytes allocated after which a collection runs by itself (0: never, or
  // as setAutoCollect says).
  void setCollectThreshold(int64_t bytes);
  // With no threshold set, a collection runs by itself once the bytes
  // allocated since the last one pass a quarter of the bytes in use after
  // it (at least dbLeastAutoCollect), and before the file grows: garbage
  // stays a fraction of the live size. Meant with setHeldHandles.
  void setAutoCollect(bool on);
  // The handles the application holds, which every collection keeps with
  // what they reach: fn(arg, hold, sink) calls hold(sink, handle) for each.
  typedef void (*heldHandlesFn)(void* arg, void (*hold)(void* sink, oid_t handle), void* sink);
  void setHeldHandles(heldHandlesFn fn, void* arg);
  // With automatic collections, the last one, for an application about to
  // close that holds nothing any more: when a commit came after the last
  // collection, a collection and its commit (a failure rolls it back,
  // reported). Answers the records freed.
  uint32_t collectAtClose();
  // Commits what is pending, then moves what lies past the space in use
  // into free space before it and cuts the file to the new used size
  // (db_compactor.cpp); answers that size. Each step is a commit: a failure
  // raises (code 3) and leaves the last commit.
  uint64_t compact();
  // Bytes in use (bitmap bits set) in the working state, and the end of
  // the last quantum in use.
  uint64_t usedBytes();
  uint64_t usedEnd();

  bool isOpened() const { return opened; }
  bool isModified() const { return modified; }
  // A failure of the file left the transaction unfinished (see above).
  bool isUnfinished() const { return unfinished; }
  // The header on the disk is in doubt; nothing is written (see above).
  bool refusesWrites() const { return headerInDoubt; }
  const dbFileHeader& getHeader() const { return header; }
  uint32_t getUsedHandles() const { return usedHandles; }
  uint32_t getCommittedHandles() const { return committedHandles; }
  dbClassDescriptor* firstDescriptor() const { return classList; }

  void reportError(int code, const char* message);
  [[noreturn]] void raiseError(int code, const char* message);
  // Damage: a record, handle, descriptor or tree that the file holds other
  // than the format writes it (code 4, reported or thrown as the errors
  // above). A store that met damage refuses to commit over it: commit
  // raises code 4 "Damaged records found: commit refused" and close rolls
  // the open transaction back, until setRepair(true) says the application
  // has dealt with what it lost (written the state it wants kept); a
  // repairing commit, or a rollback, ends the refusal.
  void reportDamage(const char* message);
  [[noreturn]] void raiseDamage(const char* message);
  bool isDamaged() const { return damaged; }
  void setRepair(bool on) { repairing = on; }
  // The last close rolled back a transaction instead of writing it over
  // damage (and reported so).
  bool closeRolledBack() const { return closeRefused; }
  // Reports code 1 "Database not opened" and answers false when closed.
  bool checkOpened();

  // Change counts for the iterators of index trees: a tree's version moves
  // with every change to it, the epoch whenever any tree may have changed
  // behind the versions' back (open, close, rollback).
  uint32_t treeVersion(oid_t index) const {
    uint32_t v = 0;
    treeVersions.find(index, v);
    return v;
  }
  void touchTree(oid_t index) { ++treeVersions[index]; }
  uint32_t treeEpoch() const { return epoch; }

  // The lock of one operation. done() at the end of an operation that may
  // have asked for an automatic collection runs it when the operation is
  // the outermost one. An outermost operation that a failure of the file
  // unwinds after it changed pages leaves the transaction unfinished, unless
  // it put the transaction back itself and said so with settle().
  class criticalSection {
   public:
    explicit criticalSection(dbStore& s) : store(s), unwinding(std::uncaught_exceptions()) {
      store.mutex.lock();
      if (store.lockDepth++ == 0) store.settleOperation();
    }
    ~criticalSection() {
      if (store.lockDepth == 1 && std::uncaught_exceptions() > unwinding) store.operationCutShort();
      --store.lockDepth;
      store.mutex.unlock();
    }
    void done();
    void settle() { store.settleOperation(); }

   private:
    dbStore& store;
    int unwinding;
  };

  // --- Internal operations of the core, the collector and the index trees;
  // they expect the lock to be held. ---

  // Entry of a handle in the working / committed index; code 4 for a handle
  // the index does not hold.
  offs_t getPos(oid_t oid);
  offs_t getCommittedPos(oid_t oid);
  void storePos(oid_t oid, offs_t entry);
  void markFileDirty();
  // Class word and size of a record, checked against the file (code 4).
  void objectHeader(oid_t oid, uint32_t& classWord, uint32_t& size);
  // Pinned page of a page object; release it through the pool (dbPageRef).
  uint8_t* pageForRead(oid_t oid);
  uint8_t* pageForUpdate(oid_t oid);
  uint8_t* pageForUpdateInPlace(oid_t oid);
  void objectForRead(oid_t oid, dbGetTie& tie);
  void objectForUpdate(oid_t oid, dbPutTie& tie);
  oid_t writeNewRecord(const uint8_t* record, uint32_t size);
  void freePage(oid_t oid);
  void freeHandle(oid_t oid);
  void setDirtyIndexBit(oid_t oid) { dirtyIndexMap[oid >> 15] |= 1u << ((oid >> 10) & 31); }
  bool isDirtyIndexPage(uint32_t page) const { return (dirtyIndexMap[page >> 5] >> (page & 31)) & 1; }
  // Clears the map words of the index pages that hold handles below `handles`.
  void clearDirtyIndexMap(uint32_t fromWord, uint32_t handles);
  dbPagePool& getPool() { return pool; }

  // Allocator (db_allocator.cpp). With `below` set, only a run that ends at
  // or before it is taken, and 0 answered when there is none (the file
  // does not grow); oid, when given, is the object moved there.
  offs_t allocate(uint32_t size, oid_t oid = 0, offs_t below = 0);
  void release(offs_t pos, uint32_t size);
  void deferRelease(offs_t pos, uint32_t size);
  void extendUsedSize(uint64_t end);

  // Index-tree pages (db_tree_pages.cpp). walkTree lists every page of a
  // tree, level by level from its root, read through the committed or the
  // working index, and the handles its leaves hold; code 4 for a tree that
  // does not have the layout of db_tree_pages.h. clearTree frees every page
  // of a tree and leaves it empty; dropTree also frees its record and
  // handle. Both take the lock and report code 1 when closed.
  void walkTree(oid_t root, uint32_t kind, uint32_t height, bool committed, tool::array<oid_t>& pages,
                tool::array<oid_t>* items);
  oid_t newTreePage();
  void clearTree(oid_t index);
  void dropTree(oid_t index);

 private:
  friend class criticalSection;
  // Where a search starts: a bitmap page handle and a byte in it.
  struct cursor {
    uint32_t page;
    uint32_t offset;
    // The first quantum of the cursor's byte, and the cursor at the byte
    // of a quantum.
    uint64_t quantum() const {
      return uint64_t(page - dbFirstBitmapHandle) * dbQuantaPerBitmapPage + 8 * uint64_t(offset);
    }
    static cursor at(uint64_t quantum) {
      return {uint32_t(quantum / dbQuantaPerBitmapPage) + dbFirstBitmapHandle,
              uint32_t(quantum % dbQuantaPerBitmapPage / 8)};
    }
  };
  struct reservation {
    offs_t pos;
    uint32_t size;
  };
  class reservationScope;
  struct scanResult;
  struct collector;

  dbRootRecord& committedRoot() { return header.root[curr]; }
  dbRootRecord& workingRoot() { return header.root[curr ^ 1]; }
  // The entry and position of a page object, checked against the file.
  offs_t pagePosition(oid_t oid, offs_t& entry);
  void resetAllocator();
  // Forgets what the hints and first free bytes knew of the pages.
  void forgetPageBounds();
  void resetState();
  bool openFile();
  // Reports an opening failure (code 2) and lets the file go.
  bool failOpen(const char* message);
  bool initializeFile(uint32_t capacity);
  bool recognizesInterruptedCreation(bool fullRead) const;
  bool loadDescriptors();
  void clearDescriptors();
  dbClassDescriptor* addDescriptor(oid_t oid, const uint8_t* record, uint32_t size);
  void dropDescriptorsAfter(oid_t oid);
  void writeHeader(const char* failure);
  // Writes the header and flushes the file; false when either failed.
  bool writeHeaderDurably();
  // Writes the header with the dirty word `word` (no flush). A failed write
  // puts the header as it was back, flushed (the header is in doubt when
  // that fails too), and raises code 3 with the failure's text.
  void writeDirtyWord(uint32_t word, const char* failure);
  // After a header write failed: the header is in doubt, nothing else is
  // written. rewriteHeader writes it again when it is in doubt; false
  // while that fails.
  void headerFailed();
  bool rewriteHeader();
  // db_commit.cpp: the changes a commit makes to the working state before
  // it writes, and their undoing when it could not write.
  struct commitChanges;
  void prepareCommit(commitChanges& changes);
  void takeBackCommit(const commitChanges& changes);
  // The outermost operation starts, or has put the transaction back after a
  // failure: what it changes from here on is counted.
  void settleOperation() {
    operationUpdates = pool.updateCount();
    operationFileErrors = fileErrors;
  }
  void operationCutShort() {
    if (fileErrors != operationFileErrors && pool.updateCount() != operationUpdates) unfinished = true;
  }
  // Adds the page at pos to a commit checksum, through the bitmap of root r;
  // false when that bitmap page is not a page of the file.
  bool commitPageHash(const dbRootRecord& r, offs_t pos, uint64_t& hash);
  // At open: whether the pages the header lists for the committed root hold
  // what its commit wrote; dbListBad for a list no commit writes.
  enum listCheck { dbListWhole, dbListBroken, dbListBad };
  listCheck checkCommitPages();
  void closeFile();
  uint32_t readEntry(offs_t indexPos, oid_t oid);
  void writeEntry(offs_t indexPos, oid_t oid, uint32_t entry);
  offs_t recordPosition(offs_t entry, uint64_t limit, uint32_t& classWord, uint32_t& size);

  // db_allocator.cpp
  bool scan(uint32_t fromPage, uint32_t fromOffset, uint32_t endPage, uint32_t n, uint32_t S, bool pageSearch,
            scanResult& r);
  void markBits(uint64_t quantum, uint64_t count, bool set);
  bool reserved(offs_t pos, uint32_t S) const;
  offs_t place(const scanResult& r, uint32_t S, oid_t oid, bool pageSearch);
  offs_t extend(uint32_t n, uint32_t S, uint32_t holes, uint64_t firstFree, oid_t oid, bool pageSearch);
  void moveObject(oid_t oid, offs_t to, uint32_t S);

  // db_collector.cpp; answers the records freed.
  uint32_t runCollector();
  // The threshold now in force (0: none).
  int64_t collectionThreshold() const;

  // db_compactor.cpp: the moves, the cut, and the compaction close makes.
  // Moves what lies past target down; false when nothing moved.
  bool moveDown(uint64_t target);
  bool cutEnd();
  void compactIfMostlyFree();

  // Configuration.
  bool writable;
  dbErrorHandler errorHandler;
  uint32_t extensionQuantum;
  uint32_t initIndexCapacity;

  dbFile* file = nullptr;
  dbPagePool pool;
  uint8_t* headerPage = nullptr;
  dbFileHeader header{};
  bool opened = false;
  bool modified = false;
  bool damaged = false;
  bool repairing = false;
  bool closeRefused = false;
  bool unfinished = false;
  bool headerInDoubt = false;
  // The working index copy may differ from the committed one anywhere: a
  // commit's copy of it was cut short.
  bool indexCopyInDoubt = false;
  // Failures of the file reported (code 3), and the counts of the running
  // outermost operation when it began.
  uint64_t fileErrors = 0;
  uint64_t operationUpdates = 0, operationFileErrors = 0;
  uint32_t curr = 0;
  uint32_t usedHandles = 0;
  uint32_t committedHandles = 0;
  uint32_t* dirtyIndexMap = nullptr;

  dbClassDescriptor* classList = nullptr;
  dbHashTable descriptorsByHandle;
  dbHashTable descriptorsByBody;

  // Allocator and collector state.
  cursor recordCursor{dbFirstBitmapHandle, 0};
  cursor pageCursor{dbFirstBitmapHandle, 0};
  int32_t holeHints[dbFirstUserHandle];
  // Per bitmap page, a byte before which the page has no free bit: the
  // scans start there. Lowered by releases, raised by record searches.
  uint16_t firstFreeBytes[dbFirstUserHandle];
  tool::array<reservation> reservations;
  int64_t collectThreshold = 0;
  int64_t allocatedSinceCollection = 0;
  bool autoCollect = false;
  // Bytes in use after the last collection's frees (usedBytes), and whether
  // the next commit is to measure them.
  uint64_t liveBytes = 0;
  bool measureLiveAtCommit = false;
  // A commit came after the last collection: there may be garbage it saw
  // still reachable.
  bool committedSinceCollection = false;
  heldHandlesFn heldHandles = nullptr;
  void* heldArg = nullptr;
  bool collectionDone = false;
  bool collectionWanted = false;

  tool::hash_table<uint32_t, uint32_t> treeVersions{61};
  uint32_t epoch = 0;

  std::recursive_mutex mutex;
  int lockDepth = 0;
};

// The least threshold of an automatic collection, and the least free space
// a close compacts.
constexpr int64_t dbLeastAutoCollect = 32 << 10;
constexpr uint64_t dbLeastCompaction = 64 << 10;
// The most passes (commits) a compaction moves objects in.
constexpr int dbCompactionPasses = 4;

// Size in words of the dirty index page map: one bit per index page of a
// 32-bit handle space.
constexpr uint32_t dbDirtyIndexMapWords = 131073;
