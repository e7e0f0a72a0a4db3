// dbStore: construction, opening (creating a file and bringing a dirty one
// back to its committed state), closing, errors, the object index and the
// object operations. The allocator, the collector, commit and rollback and
// the index-tree pages live in files of their own.
#include "engine/jsengine/storage/objstore/db_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/jsengine/storage/objstore/db_checksum.h"
#include "engine/jsengine/storage/objstore/db_multi_file.h"
#include "engine/jsengine/storage/objstore/db_segment_config.h"
#include "engine/tool/tl_assert.h"

namespace {

// The largest object index a new file gets: 16M entries, 64 MiB per copy.
constexpr uint32_t maxInitialCapacity = 1u << 24;
// freeHandle keeps (next free handle * 8) + 4 in a 32-bit entry.
constexpr uint32_t maxHandles = 1u << 29;
// Bytes of the index image written when a file is created: five pages,
// enough for every reserved handle.
constexpr uint32_t initialIndexImage = 20480;
// Each new bitmap page covers one MiB and takes 4096 bytes of it.
constexpr uint32_t bitmapPagePayload = dbBitmapPageCoverage - dbPageSize;

uint32_t ceilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

}  // namespace

dbClassDescriptor::~dbClassDescriptor() { std::free(record); }

dbStore::dbStore(int accessMode, dbErrorHandler handler, uint32_t poolPages, uint32_t quantum, uint32_t capacity)
    : writable(accessMode != 0),
      errorHandler(handler),
      extensionQuantum(quantum),
      initIndexCapacity(capacity > maxInitialCapacity ? maxInitialCapacity : capacity),
      pool(this, poolPages) {
  headerPage = static_cast<uint8_t*>(allocateBuffer(dbPageSize));
  dirtyIndexMap = static_cast<uint32_t*>(allocateBuffer(dbDirtyIndexMapWords * 4));
  resetAllocator();
}

dbStore::~dbStore() {
  clearDescriptors();
  pool.close();
  closeFile();
  freeBuffer(headerPage, dbPageSize);
  freeBuffer(dirtyIndexMap, dbDirtyIndexMapWords * 4);
}

void dbStore::reportError(int code, const char* message) {
  if (code == dbFileError) ++fileErrors;
  if (errorHandler) {
    errorHandler(code, message);
  } else {
    std::fprintf(stderr, "Error %d: %s\n", code, message);
  }
}

void dbStore::raiseError(int code, const char* message) {
  reportError(code, message);
  throw dbException(code, message);
}

void dbStore::reportDamage(const char* message) {
  damaged = true;
  reportError(dbBadObject, message);
}

void dbStore::raiseDamage(const char* message) {
  damaged = true;
  raiseError(dbBadObject, message);
}

bool dbStore::checkOpened() {
  if (opened) return true;
  reportError(dbNotOpened, "Database not opened");
  return false;
}

void dbStore::criticalSection::done() {
  if (store.lockDepth != 1 || !store.collectionWanted) return;
  store.collectionWanted = false;
  if (!store.opened || store.collectionDone) return;
  const uint64_t updates = store.pool.updateCount(), errors = store.fileErrors;
  try {
    store.runCollector();
  } catch (const dbException&) {
    // Reported; the operation itself has completed, the collection may not
    // have.
    store.collectionDone = true;
    if (store.fileErrors != errors && store.pool.updateCount() != updates) store.unfinished = true;
  }
}

void dbStore::forgetPageBounds() {
  for (int32_t& h : holeHints) h = INT32_MAX;
  for (uint16_t& f : firstFreeBytes) f = 0;
}

void dbStore::resetAllocator() {
  recordCursor = {dbFirstBitmapHandle, 0};
  pageCursor = {dbFirstBitmapHandle, 0};
  forgetPageBounds();
  reservations.clear();
  collectThreshold = 0;
  allocatedSinceCollection = 0;
  autoCollect = measureLiveAtCommit = committedSinceCollection = false;
  liveBytes = 0;
  collectionDone = false;
  collectionWanted = false;
}

void dbStore::resetState() {
  ++epoch;
  opened = false;
  modified = false;
  unfinished = headerInDoubt = indexCopyInDoubt = false;
  // Bits are only ever set below the handle count of the last session (the
  // map starts zeroed): clearing that part spares touching half a MiB.
  if (dirtyIndexMap) clearDirtyIndexMap(0, usedHandles);
  resetAllocator();
  clearDescriptors();
}

void dbStore::closeFile() {
  if (!file) return;
  file->close();
  delete file;
  file = nullptr;
}

void dbFileHeader::write(uint8_t* p) const {
  tool::put_le32(p, rootIndex);
  tool::put_le32(p + 4, dirty);
  tool::put_le32(p + 8, initialized);
  root[0].write(p + 12);
  root[1].write(p + 12 + dbRootRecord::size);
  if (version == 0) return;
  tool::put_le32(p + 92, version);
  const uint32_t n = commitPages < dbMaxCommitPages ? commitPages : dbMaxCommitPages;
  tool::put_le32(p + 104, n);
  tool::put_le32(p + 112, uint32_t(commitChecksum));
  tool::put_le32(p + 116, uint32_t(commitChecksum >> 32));
  for (uint32_t i = 0; i < n; ++i) tool::put_le32(p + 120 + 4 * i, commitPage[i]);
  const uint64_t sum = dbHeaderChecksum(p);
  tool::put_le32(p + dbHeaderChecksumOffset, uint32_t(sum));
  tool::put_le32(p + dbHeaderChecksumOffset + 4, uint32_t(sum >> 32));
}

void dbStore::writeHeader(const char* failure) {
  std::memset(headerPage, 0, dbPageSize);
  header.write(headerPage);
  if (file->write(0, headerPage, dbPageSize) != 0) raiseError(dbFileError, failure);
}

void dbStore::writeDirtyWord(uint32_t word, const char* failure) {
  const uint32_t was = header.dirty;
  header.dirty = word;
  std::memset(headerPage, 0, dbPageSize);
  header.write(headerPage);
  if (file->write(0, headerPage, dbPageSize) == 0) return;
  // The header as it was goes back: a write that failed part way may have
  // left a torn one.
  header.dirty = was;
  if (!writeHeaderDurably()) headerFailed();
  raiseError(dbFileError, failure);
}

// --- opening ---------------------------------------------------------------

void dbStore::reportOpenFailure(int status) {
  // A file that another program holds under its lock is no damaged or
  // missing file: the user is told so, under a code of its own.
  if (status == EWOULDBLOCK || status == EAGAIN)
    reportError(dbFileInUse, fileInUseMessage);
  else
    reportError(dbOpenError, "Failed to create database file");
}

bool dbStore::open(const char* path, int flags) {
  criticalSection cs(*this);
  if (!TOOL_ASSERT(!opened)) return false;
  resetState();
  if (!writable) flags |= dbFile::read_only;
  if (path[0] == '@') {
    dbSegmentConfig* config = new dbSegmentConfig;
    if (const char* error = dbReadSegmentConfig(path, *config)) {
      delete config;
      reportError(dbOpenError, error);
      return false;
    }
    dbMultiFile* set = config->raid ? new dbRaidFile(config->raidBlockSize) : new dbMultiFile;
    const int status = set->open(config->nSegments, config->segments, flags);
    delete config;
    if (status != 0) {
      delete set;
      reportOpenFailure(status);
      return false;
    }
    file = set;
  } else {
    dbFile* one = new dbFile;
    if (const int status = one->open(path, flags); status != 0) {
      delete one;
      reportOpenFailure(status);
      return false;
    }
    file = one;
  }
  return openFile();
}

bool dbStore::open(dbFile* f, int flags) {
  criticalSection cs(*this);
  if (!TOOL_ASSERT(!opened)) {
    delete f;
    return false;
  }
  resetState();
  file = f;
  return openFile();
}

namespace {

// The test a header must pass to be opened as a database: the fields of the
// committed root describe an index and a bitmap that lie inside the file.
// Every header this store writes passes it; a foreign or damaged file fails.
// Root k is checked: the committed one, or the one an open goes back to.
bool headerIsValid(const dbFileHeader& h, uint32_t k) {
  if (h.initialized != 1 || h.dirty > 1 || h.rootIndex > 1) return false;
  const dbRootRecord& r = h.root[k];
  const uint64_t size = r.fileSize;
  if (!(size > r.indexPos && size > r.shadowIndexPos &&
        size > 4 * (uint64_t(r.indexCapacity) + r.shadowIndexCapacity) && r.indexCapacity >= r.handlesUsed &&
        r.handlesUsed >= dbFirstUserHandle && r.bitmapPageEnd > dbFirstBitmapHandle)) {
    return false;
  }
  // Beyond what the format promises: the shape every written file has, so
  // that nothing later reads outside the file or the bitmap.
  const uint64_t indexBytes = 4 * uint64_t(r.indexCapacity), shadowBytes = 4 * uint64_t(r.shadowIndexCapacity);
  const bool apart = r.indexPos + indexBytes <= r.shadowIndexPos || r.shadowIndexPos + shadowBytes <= r.indexPos;
  return r.indexCapacity % dbIndexEntriesPerPage == 0 && r.shadowIndexCapacity % dbIndexEntriesPerPage == 0 &&
         r.indexCapacity <= maxHandles && r.indexPos % dbPageSize == 0 && r.shadowIndexPos % dbPageSize == 0 &&
         r.indexPos >= dbPageSize && r.shadowIndexPos >= dbPageSize && r.indexPos + indexBytes <= size &&
         r.shadowIndexPos + shadowBytes <= size && apart && r.bitmapPageEnd <= dbFirstUserHandle &&
         size <= uint64_t(r.bitmapPageEnd - dbFirstBitmapHandle) * dbBitmapPageCoverage &&
         r.freeHandleList < r.handlesUsed && r.rootOid < r.handlesUsed && r.classChain < r.handlesUsed;
}

// What the format word and the checksum say of a header just read: null
// when it may be opened, else the failure. A header of the first format has
// nothing but zeros after its fields (so a damaged current header whose
// format word reads 0 is not taken for one).
const char* formatFault(const dbFileHeader& h, const uint8_t* page) {
  if (h.version == 0) {
    for (uint32_t i = dbFileHeaderSize; i < dbHeaderSectorSize; ++i) {
      if (page[i]) return "Header of database file is corrupted";
    }
    return nullptr;
  }
  // Later formats keep the format word and the checksum where they are, so
  // a foreign or damaged file is not taken for a newer one.
  if (tool::get_le64(page + dbHeaderChecksumOffset) != dbHeaderChecksum(page)) {
    return "Header of database file is corrupted";
  }
  if (h.version > dbFormatVersion) return "Database file has a newer format";
  if (h.version < dbFirstSealedFormat || h.commitPages > dbMaxCommitPages || tool::get_le32(page + 108) != 0) {
    return "Header of database file is corrupted";
  }
  return nullptr;
}

bool isPageEntry(offs_t entry) {
  return (entry & dbPageObjectFlag) && !(entry & dbFreeHandleFlag) && (entry & (dbPageSize - 1) & ~dbFlagsMask) == 0 &&
         (entry & ~(dbPageSize - 1)) != 0;
}

// The root records a new file of N index entries starts with.
void initialHeader(dbFileHeader& h, uint32_t N) {
  const uint64_t u = dbPageSize + 8 * uint64_t(N);
  const uint32_t m = ceilDiv(u, bitmapPagePayload);
  h = dbFileHeader{};
  h.version = dbFormatVersion;
  h.dirty = 1;
  for (dbRootRecord& r : h.root) {
    r.fileSize = uint32_t(u + uint64_t(dbPageSize) * m);
    r.indexCapacity = r.shadowIndexCapacity = N;
    r.handlesUsed = dbFirstUserHandle;
    r.freeHandleList = 0;
    r.bitmapPageEnd = m + dbFirstBitmapHandle;
    r.rootOid = 0;
    r.classChain = 0;
  }
  h.root[0].indexPos = h.root[1].shadowIndexPos = dbPageSize;
  h.root[1].indexPos = h.root[0].shadowIndexPos = dbPageSize + 4 * N;
}

}  // namespace

// A file that creating never completed is begun again; nothing was ever
// committed to it. That is a file holding nothing but zero bytes and shorter
// than two pages, or one whose header is exactly the first header written
// when creating (before anything else), with initialized still 0.
bool dbStore::recognizesInterruptedCreation(bool fullRead) const {
  for (uint32_t i = dbHeaderSectorSize; i < dbPageSize; ++i) {
    if (headerPage[i]) return false;
  }
  bool blank = true;
  for (uint32_t i = 0; i < dbHeaderSectorSize; ++i) blank = blank && headerPage[i] == 0;
  if (blank) {
    if (!fullRead) return true;
    uint8_t* next = static_cast<uint8_t*>(allocateBuffer(dbPageSize));
    if (!next) return false;
    const int status = file->read(dbPageSize, next, dbPageSize);
    bool zero = status == dbFile::eof;
    for (uint32_t i = 0; zero && i < dbPageSize; ++i) zero = next[i] == 0;
    freeBuffer(next, dbPageSize);
    return zero;
  }
  const uint32_t N = header.root[0].indexCapacity;
  if (N < dbFirstUserHandle || N > maxInitialCapacity || N % dbIndexEntriesPerPage != 0) return false;
  // The first header of either format (an earlier engine's creation cut short
  // is begun again the same way).
  dbFileHeader expected;
  initialHeader(expected, N);
  expected.version = header.version;
  return header == expected;
}

bool dbStore::failOpen(const char* message) {
  reportError(dbOpenError, message);
  pool.close();
  closeFile();
  return false;
}

bool dbStore::openFile() {
  try {
    if (!headerPage || !dirtyIndexMap) return failOpen("Failed to allocate page pool");
    uint64_t capacity = initIndexCapacity < dbFirstUserHandle ? dbFirstUserHandle : initIndexCapacity;
    capacity = (capacity + dbIndexEntriesPerPage - 1) / dbIndexEntriesPerPage * dbIndexEntriesPerPage;

    std::memset(headerPage, 0, dbPageSize);
    const int status = file->read(0, headerPage, dbPageSize);
    if (status != 0 && status != dbFile::eof) return failOpen("Failed to read file header");
    header.read(headerPage);
    if (header.rootIndex > 1) return failOpen("Database file was corrupted: invalid root index");
    if (const char* fault = formatFault(header, headerPage)) return failOpen(fault);

    if (headerIsValid(header, header.rootIndex)) {
      curr = header.rootIndex;
      if (committedRoot().indexCapacity != committedRoot().shadowIndexCapacity) {
        return failOpen("Header of database file is corrupted");
      }
      if (status == dbFile::eof) return failOpen("Failed to read object index");
      if (!pool.open(file, committedRoot().fileSize)) return failOpen("Failed to allocate page pool");
      if (header.commitPages > 0) {
        const listCheck pages = checkCommitPages();
        if (pages == dbListBad) return failOpen("Header of database file is corrupted");
        if (pages == dbListBroken) {
          // The last commit did not reach the disk whole: the state before
          // it, the header's other root, is the committed one, for a
          // reading open as for a writing one. A writing open says so on
          // the disk at once (its other root left as it was), so that no
          // later crash takes the broken commit's pages for whole; a reading
          // one writes nothing and decides the same again next time.
          const dbRootRecord& before = header.root[curr ^ 1];
          if (!headerIsValid(header, curr ^ 1) || before.indexCapacity != before.shadowIndexCapacity) {
            return failOpen("Header of database file is corrupted");
          }
          curr ^= 1;
          header.rootIndex = curr;
          header.commitPages = 0;
          header.dirty = 1;
          if (writable) {
            writeHeader("Failed to write header to the file");
            if (file->flush() != 0) return failOpen("Failed to write header to the file");
          }
          pool.close();
          if (!pool.open(file, committedRoot().fileSize)) return failOpen("Failed to allocate page pool");
        }
      }
      dbRootRecord& k = committedRoot();
      // The working root always starts as the committed state with the
      // index copies exchanged; after a crash the working index copy may
      // hold an unfinished transaction and is overwritten with the
      // committed one. The header itself stays dirty until a clean close.
      // A reading open of a dirty file reads through the committed copy
      // itself and so writes nothing.
      dbRootRecord& w = workingRoot();
      w = k;
      if (writable || !header.dirty) {
        w.indexPos = k.shadowIndexPos;
        w.indexCapacity = k.shadowIndexCapacity;
        w.shadowIndexPos = k.indexPos;
        w.shadowIndexCapacity = k.indexCapacity;
      }
      if (header.dirty && writable) {
        const uint64_t bytes = (4 * uint64_t(k.handlesUsed) + dbPageSize - 1) & ~uint64_t(dbPageSize - 1);
        pool.copy(w.indexPos, k.indexPos, size_t(bytes));
      }
      usedHandles = w.handlesUsed;
    } else if (recognizesInterruptedCreation(status == 0)) {
      if (!writable) return failOpen("Can not open uninitialized file in read only mode");
      if (!initializeFile(uint32_t(capacity))) return false;
    } else {
      return failOpen("Header of database file is corrupted");
    }
    committedHandles = usedHandles;
    if (!loadDescriptors()) return failOpen("Class descriptors of database file are corrupted");
    // A file of the first format takes the current header with its first
    // header write (its first change, or the close of a dirty file); until
    // then, and in a read-only open, it stays as it stands.
    if (writable) header.version = dbFormatVersion;
    opened = true;
    return true;
  } catch (const dbException&) {
    clearDescriptors();
    pool.close();
    closeFile();
    return false;
  }
}

bool dbStore::initializeFile(uint32_t N) {
  initialHeader(header, N);
  curr = 0;
  const dbRootRecord& r0 = header.root[0];
  const uint32_t u = dbPageSize + 8 * N;
  const uint32_t m = r0.bitmapPageEnd - dbFirstBitmapHandle;

  // The header goes first and is made durable before anything else, so a
  // creation cut short leaves either a blank file or that exact header.
  std::memset(headerPage, 0, dbPageSize);
  header.write(headerPage);
  if (file->write(0, headerPage, dbPageSize) != 0 || file->flush() != 0) return failOpen("Failed to write to the file");

  // The bitmap: every quantum up to the end of the bitmap pages is in use.
  const size_t bitmapBytes = size_t(m) * dbPageSize;
  uint8_t* bitmap = static_cast<uint8_t*>(allocateBuffer(bitmapBytes));
  if (!bitmap) return failOpen("Failed to write to the file");
  std::memset(bitmap, 0xFF, (u + bitmapBytes) / 256);
  const int bitmapStatus = file->write(u, bitmap, bitmapBytes);
  freeBuffer(bitmap, bitmapBytes);
  if (bitmapStatus != 0) return failOpen("Failed to write to the file");

  // The index image: handle 0 is never handed out, the bitmap pages are page
  // objects, the other bitmap handles free, everything else empty.
  uint8_t* image = static_cast<uint8_t*>(allocateBuffer(initialIndexImage));
  if (!image) return failOpen("Failed to write index to the file");
  tool::put_le32(image, dbFreeHandleFlag);
  for (uint32_t i = 0; i < m; ++i) {
    tool::put_le32(image + 4 * (dbFirstBitmapHandle + i), (u + dbPageSize * i) | dbPageObjectFlag | dbUncommittedFlag);
  }
  for (uint32_t h = dbFirstBitmapHandle + m; h < dbFirstUserHandle; ++h)
    tool::put_le32(image + 4 * h, dbFreeHandleFlag);
  const int indexStatus = file->write(header.root[1].indexPos, image, initialIndexImage);
  freeBuffer(image, initialIndexImage);
  if (indexStatus != 0) return failOpen("Failed to write index to the file");

  usedHandles = dbFirstUserHandle;
  if (!pool.open(file, r0.fileSize)) return failOpen("Failed to allocate page pool");
  const offs_t index1 = header.root[1].indexPos;
  for (uint32_t p = 0; p * dbIndexEntriesPerPage < r0.bitmapPageEnd; ++p) {
    dbPageRef pg(pool, pool.getForUpdate(index1 + p * dbPageSize));
    for (uint32_t i = 0; i < dbIndexEntriesPerPage; ++i) {
      uint8_t* e = pg.get() + 4 * i;
      tool::put_le32(e, tool::get_le32(e) & ~dbUncommittedFlag);
    }
  }
  pool.copy(header.root[0].indexPos, index1, 4 * usedHandles);

  header.dirty = 1;
  std::memset(headerPage, 0, dbPageSize);
  header.write(headerPage);
  if (file->write(0, headerPage, dbPageSize) != 0) return failOpen("Failed to write to the file");
  pool.flush();
  header.initialized = 1;
  header.write(headerPage);
  if (file->write(0, headerPage, dbPageSize) != 0 || file->flush() != 0) {
    return failOpen("Failed to complete file initialization");
  }
  return true;
}

bool dbStore::commitPageHash(const dbRootRecord& r, offs_t pos, uint64_t& hash) {
  const uint32_t bitmap = dbFirstBitmapHandle + pos / dbBitmapPageCoverage;
  if (bitmap >= r.bitmapPageEnd) return false;
  const offs_t entry = readEntry(r.indexPos, bitmap);
  const offs_t at = entry & ~(dbPageSize - 1);
  if (!isPageEntry(entry) || uint64_t(at) + dbPageSize > r.fileSize) return false;
  uint8_t used[dbPageSize / dbAllocationQuantum / 8];
  {
    dbPageRef bm(pool, pool.get(at));
    std::memcpy(used, bm.get() + (pos % dbBitmapPageCoverage) / dbAllocationQuantum / 8, sizeof used);
  }
  dbPageRef pg(pool, pool.get(pos));
  hash = dbPageChecksum(hash, pos, pg.get(), used);
  return true;
}

dbStore::listCheck dbStore::checkCommitPages() {
  const dbRootRecord& k = committedRoot();
  uint64_t hash = dbChecksumSeed;
  for (uint32_t i = 0; i < header.commitPages; ++i) {
    const offs_t pos = header.commitPage[i];
    if (pos % dbPageSize != 0 || pos < dbPageSize || pos >= k.fileSize || (i > 0 && pos <= header.commitPage[i - 1])) {
      return dbListBad;
    }
    if (!commitPageHash(k, pos, hash)) return dbListBroken;
  }
  return dbChecksumFinish(hash) == header.commitChecksum ? dbListWhole : dbListBroken;
}

// --- class descriptors -----------------------------------------------------

dbClassDescriptor* dbStore::addDescriptor(oid_t oid, const uint8_t* rec, uint32_t size) {
  dbClassDescriptor* d = new dbClassDescriptor;
  d->oid = oid;
  d->record = static_cast<uint8_t*>(std::malloc(size));
  if (!d->record) {
    delete d;
    raiseError(dbOutOfMemory, "Out of memory");
  }
  std::memcpy(d->record, rec, size);
  d->recordSize = size;
  d->body = d->record + 12;
  d->bodySize = size - 12;
  // Class name, then the field names, each ending in a zero byte.
  const char* p = reinterpret_cast<const char*>(d->body);
  const char* end = p + d->bodySize;
  d->name = p;
  p += std::strlen(p) + 1;
  while (p < end) {
    d->fields.push(p);
    p += std::strlen(p) + 1;
  }
  descriptorsByHandle.put(&d->oid, 4, d);
  descriptorsByBody.put(d->body, d->bodySize, d);
  return d;
}

void dbStore::clearDescriptors() {
  descriptorsByHandle.clear();
  descriptorsByBody.clear();
  while (dbClassDescriptor* d = classList) {
    classList = d->next;
    delete d;
  }
}

void dbStore::dropDescriptorsAfter(oid_t oid) {
  while (classList && classList->oid != oid) {
    dbClassDescriptor* d = classList;
    classList = d->next;
    descriptorsByHandle.remove(&d->oid, 4);
    descriptorsByBody.remove(d->body, d->bodySize);
    delete d;
  }
}

// Walks the chain from the working classChain; each link must be a
// descriptor record inside the file whose body ends in a zero byte, and the
// chain must end within as many steps as there are handles.
bool dbStore::loadDescriptors() {
  dbClassDescriptor** tail = &classList;
  uint32_t steps = 0;
  try {
    for (oid_t oid = workingRoot().classChain; oid != 0;) {
      if (oid < dbFirstUserHandle || ++steps > usedHandles) return false;
      uint32_t cw, size;
      const offs_t pos = recordPosition(getPos(oid), workingRoot().fileSize, cw, size);
      if (cw != dbDescriptorClass || size < 13) return false;
      dbGetTie tie;
      tie.set(pool, pos, size);
      if (tie.get()[size - 1] != 0) return false;
      dbClassDescriptor* d = addDescriptor(oid, tie.get(), size);
      *tail = d;
      tail = &d->next;
      oid = tool::get_le32(tie.get() + 8);
    }
  } catch (const dbException& e) {
    if (e.getErrCode() != dbBadObject) throw;
    return false;
  }
  return true;
}

// --- closing ---------------------------------------------------------------

void dbStore::close() {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  closeRefused = false;
  const char* refused = nullptr;
  if (writable && rewriteHeader()) {
    if (modified && unfinished) {
      // not written: the file keeps its last commit
      rollback();
      refused = unfinishedCommitRefused;
    } else if (modified && damaged && !repairing) {
      // not written over what was found damaged: the file keeps its last
      // commit, and the caller hears of the refusal after the close
      rollback();
      refused = damagedCommitRefused;
    } else if (modified) {
      commit();
    }
    if (!refused) compactIfMostlyFree();
  }
  if (writable && !rewriteHeader()) {
    // Whichever header the disk holds names a whole state; nothing is
    // written over it.
    clearDescriptors();
    opened = false;
    ++epoch;
    pool.close();
    closeFile();
    closeRefused = true;
    reportError(dbFileError, writesRefusedMessage);
    return;
  }
  if (writable && header.dirty == 1) {
    // The working index copy is written whole before the header says the
    // file is clean: a clean open takes the two copies for equal.
    pool.flush();
    header.commitPages = 0;
    writeDirtyWord(0, "Failed to write header to the disk");
    // Either word is sound on the disk once the copies are equal.
    if (file->flush() != 0) raiseError(dbFileError, "Failed to write header to the disk");
  }
  clearDescriptors();
  opened = false;
  ++epoch;
  pool.close();
  closeFile();
  if (refused) {
    closeRefused = true;
    reportError(refused == damagedCommitRefused ? dbBadObject : dbFileError, refused);
  }
}

// --- the object index ------------------------------------------------------

uint32_t dbStore::readEntry(offs_t indexPos, oid_t oid) {
  const offs_t at = indexPos + 4 * oid;
  dbPageRef pg(pool, pool.get(at & ~(dbPageSize - 1)));
  return tool::get_le32(pg.get() + (at & (dbPageSize - 1)));
}

void dbStore::writeEntry(offs_t indexPos, oid_t oid, uint32_t entry) {
  const offs_t at = indexPos + 4 * oid;
  dbPageRef pg(pool, pool.getForUpdate(at & ~(dbPageSize - 1)));
  tool::put_le32(pg.get() + (at & (dbPageSize - 1)), entry);
}

offs_t dbStore::getPos(oid_t oid) {
  if (oid >= usedHandles) raiseDamage("Bad object handle");
  return readEntry(workingRoot().indexPos, oid);
}

offs_t dbStore::getCommittedPos(oid_t oid) {
  if (oid >= committedHandles) raiseDamage("Bad object handle");
  return readEntry(committedRoot().indexPos, oid);
}

void dbStore::storePos(oid_t oid, offs_t entry) {
  TOOL_ASSERT(oid < usedHandles && oid < workingRoot().indexCapacity);
  writeEntry(workingRoot().indexPos, oid, entry);
}

void dbStore::markFileDirty() {
  if (!writable) raiseError(dbFileError, readOnlyMessage);
  modified = true;
  if (header.dirty != 0) return;
  if (!rewriteHeader()) raiseError(dbFileError, writesRefusedMessage);
  // The dirty word must be on disk before anything of the transaction is:
  // an open after a crash recovers only a file marked dirty.
  writeDirtyWord(1, "Failed to write header to the file");
  try {
    pool.flush();
  } catch (const dbException&) {
    // Either word on the disk is sound; the next change writes it again.
    header.dirty = 0;
    throw;
  }
}

offs_t dbStore::recordPosition(offs_t entry, uint64_t limit, uint32_t& classWord, uint32_t& size) {
  if (entry == 0 || (entry & (dbFreeHandleFlag | dbPageObjectFlag)) != 0 ||
      (entry & (dbAllocationQuantum - 1) & ~dbFlagsMask) != 0) {
    raiseDamage("Bad object handle");
  }
  const offs_t pos = entry & ~(dbAllocationQuantum - 1);
  if (pos < dbPageSize || uint64_t(pos) + dbRecordHeaderSize > limit) raiseDamage("Bad object record");
  {
    dbPageRef pg(pool, pool.get(pos & ~(dbPageSize - 1)));
    const uint8_t* rec = pg.get() + (pos & (dbPageSize - 1));
    classWord = tool::get_le32(rec);
    size = tool::get_le32(rec + 4);
  }
  if (size < dbHeaderSizeOf(classWord) || uint64_t(pos) + size > limit) raiseDamage("Bad object record");
  return pos;
}

void dbStore::objectHeader(oid_t oid, uint32_t& classWord, uint32_t& size) {
  recordPosition(getPos(oid), workingRoot().fileSize, classWord, size);
}

offs_t dbStore::pagePosition(oid_t oid, offs_t& e) {
  e = getPos(oid);
  const offs_t pos = e & ~(dbPageSize - 1);
  if (!isPageEntry(e) || uint64_t(pos) + dbPageSize > workingRoot().fileSize) {
    raiseDamage("Bad object handle");
  }
  return pos;
}

uint8_t* dbStore::pageForRead(oid_t oid) {
  offs_t e;
  return pool.get(pagePosition(oid, e));
}

uint8_t* dbStore::pageForUpdate(oid_t oid) {
  offs_t e;
  offs_t pos = pagePosition(oid, e);
  if (!(e & dbUncommittedFlag)) {
    setDirtyIndexBit(oid);
    const offs_t old = pos;
    pos = allocate(dbPageSize, oid);
    deferRelease(old, dbPageSize);
  }
  return pool.getForUpdate(pos);
}

uint8_t* dbStore::pageForUpdateInPlace(oid_t oid) {
  offs_t e;
  return pool.getForUpdate(pagePosition(oid, e));
}

void dbStore::objectForRead(oid_t oid, dbGetTie& tie) {
  uint32_t cw, size;
  const offs_t pos = recordPosition(getPos(oid), workingRoot().fileSize, cw, size);
  tie.set(pool, pos, size);
}

void dbStore::objectForUpdate(oid_t oid, dbPutTie& tie) {
  uint32_t cw, size;
  const offs_t e = getPos(oid);
  offs_t pos = recordPosition(e, workingRoot().fileSize, cw, size);
  if (!(e & dbUncommittedFlag)) {
    setDirtyIndexBit(oid);
    deferRelease(pos, size);
    pos = allocate(size, oid);
  }
  tie.set(pool, oid, pos, size);
}

// --- handles -----------------------------------------------------------------

oid_t dbStore::allocateHandle() {
  criticalSection cs(*this);
  if (!checkOpened()) return 0;
  markFileDirty();
  dbRootRecord& w = workingRoot();
  oid_t oid;
  if (w.freeHandleList != 0) {
    oid = w.freeHandleList;
    const offs_t e = getPos(oid);
    const uint32_t next = e >> 3;
    if (oid < dbFirstUserHandle || (e & dbFlagsMask) != dbFreeHandleFlag || next >= usedHandles) {
      raiseDamage("Bad object handle");
    }
    w.freeHandleList = next;
    setDirtyIndexBit(oid);
  } else {
    if (w.indexCapacity <= usedHandles) {
      // The working index moves to a block twice the size. The old block
      // was never part of the committed state: it goes back at once, after
      // the switch, so entries its release changes land in the new block.
      const uint32_t oldCapacity = w.indexCapacity;
      if (oldCapacity >= maxHandles) raiseError(dbOutOfMemory, "Out of memory");
      const uint32_t capacity = oldCapacity * 2;
      const offs_t oldPos = w.indexPos;
      const offs_t pos = allocate(4 * capacity);
      pool.copy(pos, oldPos, 4 * size_t(usedHandles));
      w.indexPos = pos;
      w.indexCapacity = capacity;
      release(oldPos, 4 * oldCapacity);
    }
    oid = usedHandles++;
    w.handlesUsed = usedHandles;
  }
  storePos(oid, 0);
  cs.done();
  return oid;
}

void dbStore::freeHandle(oid_t oid) {
  markFileDirty();
  dbRootRecord& w = workingRoot();
  setDirtyIndexBit(oid);
  storePos(oid, w.freeHandleList * 8 + dbFreeHandleFlag);
  w.freeHandleList = oid;
}

void dbStore::freePage(oid_t oid) {
  offs_t e;
  const offs_t pos = pagePosition(oid, e);
  if (e & dbUncommittedFlag) {
    release(pos, dbPageSize);
  } else {
    deferRelease(pos, dbPageSize);
  }
  freeHandle(oid);
}

oid_t dbStore::writeNewRecord(const uint8_t* record, uint32_t size) {
  if (!checkOpened()) return 0;
  const oid_t oid = allocateHandle();
  const offs_t pos = allocate(size);
  storePos(oid, pos | dbUncommittedFlag);
  pool.put(pos, record, size);
  return oid;
}

// --- objects -----------------------------------------------------------------

void dbStore::storeObject(oid_t oid, const uint8_t* classBody, uint32_t classBodySize, const uint8_t* body,
                          uint32_t bodySize) {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  if (!TOOL_ASSERT(classBodySize > 0)) return;
  if (uint64_t(bodySize) + dbCheckedHeaderSize > UINT32_MAX - dbAllocationQuantum)
    raiseError(dbOutOfMemory, "Out of memory");
  const uint32_t recordSize = bodySize + dbCheckedHeaderSize;
  dbClassDescriptor* d = static_cast<dbClassDescriptor*>(descriptorsByBody.get(classBody, classBodySize));
  if (!d) {
    const uint32_t size = 12 + classBodySize;
    uint8_t* desc = static_cast<uint8_t*>(std::malloc(size));
    if (!desc) raiseError(dbOutOfMemory, "Out of memory");
    struct guard {
      uint8_t* p;
      ~guard() { std::free(p); }
    } g{desc};
    tool::put_le32(desc, dbDescriptorClass);
    tool::put_le32(desc + 4, size);
    tool::put_le32(desc + 8, workingRoot().classChain);
    std::memcpy(desc + 12, classBody, classBodySize);
    const oid_t descOid = writeNewRecord(desc, size);
    d = addDescriptor(descOid, desc, size);
    d->next = classList;
    classList = d;
    workingRoot().classChain = descOid;
  }
  uint8_t head[dbCheckedHeaderSize];
  tool::put_le32(head, d->oid | dbCheckedRecordFlag);
  tool::put_le32(head + 4, recordSize);
  tool::put_le64(head + 8, dbRecordChecksum(head, body, bodySize));

  const offs_t e = getPos(oid);
  offs_t pos;
  if (e == 0) {
    pos = allocate(recordSize);
    storePos(oid, pos | dbUncommittedFlag);
  } else {
    uint32_t cw, oldSize;
    const offs_t old = recordPosition(e, workingRoot().fileSize, cw, oldSize);
    if (e & dbUncommittedFlag) {
      pos = old;
      if (dbRoundToQuantum(oldSize) != dbRoundToQuantum(recordSize)) {
        pos = allocate(recordSize);
        deferRelease(old, oldSize);
        release(old, oldSize);
        storePos(oid, pos | dbUncommittedFlag);
      }
    } else {
      setDirtyIndexBit(oid);
      deferRelease(old, oldSize);
      pos = allocate(recordSize);
      storePos(oid, pos | dbUncommittedFlag);
    }
  }
  pool.put(pos, head, dbCheckedHeaderSize);
  if (bodySize) pool.put(pos + dbCheckedHeaderSize, body, bodySize);
  cs.done();
}

bool dbStore::recordIsWhole(const uint8_t* record, uint32_t size) {
  const uint32_t classWord = tool::get_le32(record);
  if (!(classWord & dbCheckedRecordFlag)) return true;
  return size >= dbCheckedHeaderSize &&
         tool::get_le64(record + 8) ==
             dbRecordChecksum(record, record + dbCheckedHeaderSize, size - dbCheckedHeaderSize);
}

bool dbStore::loadObject(oid_t oid, dbLoadHandle& h) {
  criticalSection cs(*this);
  if (!checkOpened()) return false;
  objectForRead(oid, h.tie);
  h.oid = oid;
  const uint32_t word = tool::get_le32(h.tie.get());
  if (!recordIsWhole(h.tie.get(), h.tie.size())) {
    h.tie.reset();
    raiseDamage("Bad object record");
  }
  h.cursor = h.tie.get() + dbHeaderSizeOf(word);
  h.end = h.tie.get() + h.tie.size();
  const uint32_t classWord = dbRecordClass(word);
  h.desc = static_cast<dbClassDescriptor*>(descriptorsByHandle.get(&classWord, 4));
  if (!h.desc) reportDamage("Bad object descriptor");
  return true;
}

void dbStore::freeObject(oid_t oid) {
  criticalSection cs(*this);
  if (!checkOpened()) return;
  const offs_t e = getPos(oid);
  if (e != 0) {
    uint32_t cw, size;
    const offs_t pos = recordPosition(e, workingRoot().fileSize, cw, size);
    if (e & dbUncommittedFlag) {
      release(pos, size);
    } else {
      deferRelease(pos, size);
    }
  } else if (oid < dbFirstUserHandle) {
    raiseDamage("Bad object handle");
  }
  freeHandle(oid);
  cs.done();
}

oid_t dbStore::getRootObject() const { return opened ? header.root[curr ^ 1].rootOid : 0; }

void dbStore::setRootObject(oid_t oid) {
  // Setting the root is a change like any other: it goes through
  // markFileDirty, so a crash inside the commit that follows is recovered.
  criticalSection cs(*this);
  if (!checkOpened()) return;
  markFileDirty();
  workingRoot().rootOid = oid;
}

uint32_t dbStore::collectGarbage() {
  criticalSection cs(*this);
  if (!checkOpened()) return 0;
  return collectionDone ? 0 : runCollector();
}

void dbStore::setCollectThreshold(int64_t bytes) {
  criticalSection cs(*this);
  collectThreshold = bytes;
}

uint32_t dbStore::collectAtClose() {
  criticalSection cs(*this);
  if (!checkOpened() || !autoCollect || damaged || !committedSinceCollection) return 0;
  uint32_t freed = 0;
  try {
    if (!collectionDone) freed = runCollector();
    if (modified) commit();
  } catch (const dbException&) {
    // Reported; the last commit stands.
    if (modified) rollback();
    return 0;
  }
  return freed;
}

void dbStore::setAutoCollect(bool on) {
  criticalSection cs(*this);
  autoCollect = on;
  if (on && opened) liveBytes = usedBytes();
}

void dbStore::setHeldHandles(heldHandlesFn fn, void* arg) {
  criticalSection cs(*this);
  heldHandles = fn;
  heldArg = arg;
}
