#include "engine/jsengine/storage/objstore/db_page_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/tool/tl_assert.h"

dbPagePool::dbPagePool(dbStore* s, uint32_t n) : store(s), nPages(n < 1 ? 1 : n) {}

dbPagePool::~dbPagePool() { close(); }

bool dbPagePool::open(dbFile* f, uint64_t fileSize) {
  close();
  // Two chains a page keep chains short without a table that dwarfs a
  // small pool.
  uint32_t m = 64;
  while (m < 2 * uint64_t(nPages) && m < (1u << 30)) m <<= 1;
  buffer = static_cast<uint8_t*>(allocateBuffer(size_t(nPages) * dbPageSize));
  if (!buffer) return false;
  hdr = new dbPageHeader[nPages + 1]();
  hashTable = new uint32_t[m]();
  dirtyPages = new uint32_t[nPages];
  hashMask = m - 1;
  // Every header starts on the free chain; the recycling list is empty.
  for (uint32_t i = 1; i <= nPages; ++i) hdr[i].next = i < nPages ? i + 1 : 0;
  freeHeaders = 1;
  hdr[0].next = hdr[0].prev = 0;
  nDirty = 0;
  nRecycled = 0;
  recycledPagesLost = false;
  writesRefused = false;
  flushing = false;
  file = f;
  size = fileSize;
  return true;
}

void dbPagePool::close() {
  if (!buffer) return;
  freeBuffer(buffer, size_t(nPages) * dbPageSize);
  buffer = nullptr;
  delete[] hdr;
  delete[] hashTable;
  delete[] dirtyPages;
  hdr = nullptr;
  hashTable = nullptr;
  dirtyPages = nullptr;
  file = nullptr;
  nDirty = 0;
}

void dbPagePool::raise(int code, const char* message) {
  if (store) store->raiseError(code, message);
  throw dbException(code, message);
}

uint32_t dbPagePool::pinnedCount() const {
  uint32_t n = 0;
  for (uint32_t i = 1; i <= nPages && hdr; ++i) n += hdr[i].accessCount > 0;
  return n;
}

void dbPagePool::unlink(uint32_t i) {
  hdr[hdr[i].prev].next = hdr[i].next;
  hdr[hdr[i].next].prev = hdr[i].prev;
  hdr[i].next = hdr[i].prev = 0;
}

void dbPagePool::linkAtHead(uint32_t i) {
  hdr[i].next = hdr[0].next;
  hdr[i].prev = 0;
  hdr[hdr[0].next].prev = i;
  hdr[0].next = i;
}

void dbPagePool::addDirty(uint32_t i) {
  hdr[i].dirtyIndex = nDirty;
  dirtyPages[nDirty++] = i;
  hdr[i].state |= dbPageHeader::psDirty;
}

void dbPagePool::removeDirty(uint32_t i) {
  const uint32_t at = hdr[i].dirtyIndex;
  const uint32_t last = dirtyPages[--nDirty];
  dirtyPages[at] = last;
  hdr[last].dirtyIndex = at;
  hdr[i].state &= ~uint32_t(dbPageHeader::psDirty);
}

void dbPagePool::unchain(uint32_t i) {
  for (uint32_t* link = &hashTable[(hdr[i].address >> dbPageBits) & hashMask]; *link;
       link = &hdr[*link].collisionChain) {
    if (*link == i) {
      *link = hdr[i].collisionChain;
      break;
    }
  }
  hdr[i].collisionChain = 0;
}

uint8_t* dbPagePool::find(offs_t addr, uint32_t state) {
  TOOL_ASSERT(((int)addr & (dbPageSize - 1)) == 0);
  addr &= ~(dbPageSize - 1);
  uint32_t* chain = &hashTable[(addr >> dbPageBits) & hashMask];
  for (uint32_t i = *chain; i; i = hdr[i].collisionChain) {
    dbPageHeader* ph = &hdr[i];
    if (ph->address != addr) continue;
    if (ph->accessCount == 0) {
      unlink(i);
    } else {
      TOOL_ASSERT((ph->state & dbPageHeader::psRaw) == 0);
    }
    ph->accessCount += 1;
    if ((state & dbPageHeader::psDirty) && !(ph->state & dbPageHeader::psDirty)) addDirty(i);
    return pageOf(i);
  }

  uint32_t i = freeHeaders;
  if (i) {
    freeHeaders = hdr[i].next;
  } else {
    i = hdr[0].prev;
    if (!TOOL_ASSERT(((void)"unfixed page availabe", i != 0))) raise(dbFileError, "Page pool is exhausted");
    if (hdr[i].state & dbPageHeader::psDirty) i = recycleDirty(i);
    unchain(i);
    unlink(i);
  }

  dbPageHeader& ph = hdr[i];
  ph.accessCount = 1;
  ph.state = 0;
  ph.address = addr;
  ph.collisionChain = *chain;
  *chain = i;
  uint8_t* page = pageOf(i);
  if (addr < size) {
    // A page the end of the file cuts (a file an earlier engine cut inside
    // a page, or one whose growth a crash cut short) keeps what lies before
    // the end, and reads as zeros past it: the read leaves the bytes it got
    // in place.
    std::memset(page, 0, dbPageSize);
    ph.state = dbPageHeader::psRaw;
    const int status = file->read(addr, page, dbPageSize);
    ph.state = 0;
    if (status != 0 && status != dbFile::eof) {
      // The header goes back unused, so the page is never seen half read.
      unchain(i);
      ph.accessCount = 0;
      hdr[i].next = freeHeaders;
      freeHeaders = i;
      raise(dbFileError, "Failed to read page");
    }
  } else {
    std::memset(page, 0, dbPageSize);
  }
  if (state & dbPageHeader::psDirty) addDirty(i);
  return page;
}

uint32_t dbPagePool::recycleDirty(uint32_t i) {
  dbPageHeader& victim = hdr[i];
  if (!writesRefused && file->write(victim.address, pageOf(i), dbPageSize) == 0) {
    if (!flushing) removeDirty(i);
    ++nRecycled;
    victim.state &= ~uint32_t(dbPageHeader::psDirty);
    if (uint64_t(victim.address) + dbPageSize > size) size = uint64_t(victim.address) + dbPageSize;
    return i;
  }
  // The page stays dirty in the pool, its bytes in memory, for the flush to
  // write again: an operation is not cut short for want of a write while a
  // clean page can make room instead.
  for (uint32_t j = hdr[i].prev; j != 0; j = hdr[j].prev) {
    if (!(hdr[j].state & dbPageHeader::psDirty)) return j;
  }
  raise(dbFileError, writesRefused ? writesRefusedMessage : "Failed to write page");
}

void dbPagePool::truncate(uint64_t newSize) {
  for (uint32_t i = hdr[0].next; i != 0;) {
    const uint32_t next = hdr[i].next;
    if (hdr[i].address >= newSize && !(hdr[i].state & dbPageHeader::psDirty)) {
      unchain(i);
      unlink(i);
      hdr[i].next = freeHeaders;
      freeHeaders = i;
    }
    i = next;
  }
  if (newSize < size) size = newSize;
}

uint8_t* dbPagePool::get(offs_t addr) { return find(addr, 0); }

uint8_t* dbPagePool::getForUpdate(offs_t addr) {
  ++updates;
  return find(addr, dbPageHeader::psDirty);
}

void dbPagePool::release(const uint8_t* page) {
  const uint32_t i = uint32_t((page - buffer) / dbPageSize) + 1;
  if (!TOOL_ASSERT(i >= 1 && i <= nPages)) return;
  dbPageHeader* ph = &hdr[i];
  if (!TOOL_ASSERT(ph->accessCount > 0)) return;
  if (--ph->accessCount == 0) linkAtHead(i);
}

void dbPagePool::put(offs_t addr, const uint8_t* data, size_t n) {
  while (n > 0) {
    const uint32_t offs = addr & (dbPageSize - 1);
    const size_t part = std::min<size_t>(n, dbPageSize - offs);
    dbPageRef pg(*this, getForUpdate(addr - offs));
    std::memcpy(pg.get() + offs, data, part);
    data += part;
    addr += offs_t(part);
    n -= part;
  }
}

void dbPagePool::copy(offs_t dst, offs_t src, size_t n) {
  n = (n + 3) & ~size_t(3);
  while (n > 0) {
    const uint32_t so = src & (dbPageSize - 1), doffs = dst & (dbPageSize - 1);
    const size_t part = std::min<size_t>(n, std::min(dbPageSize - so, dbPageSize - doffs));
    dbPageRef from(*this, get(src - so));
    dbPageRef to(*this, getForUpdate(dst - doffs));
    std::memmove(to.get() + doffs, from.get() + so, part);
    src += offs_t(part);
    dst += offs_t(part);
    n -= part;
  }
}

void dbPagePool::flush() {
  if (writesRefused) raise(dbFileError, writesRefusedMessage);
  if (nDirty > 0) {
    flushing = true;
    std::sort(dirtyPages, dirtyPages + nDirty,
              [this](uint32_t a, uint32_t b) { return hdr[a].address < hdr[b].address; });
    // Runs of pages at consecutive addresses.
    tool::array<uint8_t*> pages;
    tool::array<dbFile::pageRun> runs;
    pages.size(int(nDirty));
    offs_t runEnd = 0;
    for (uint32_t n = 0; n < nDirty; ++n) {
      const offs_t addr = hdr[dirtyPages[n]].address;
      pages[int(n)] = pageOf(dirtyPages[n]);
      if (runs.size() > 0 && addr == runEnd && runs.last().count < 64) {
        runs.last().count += 1;
      } else {
        runs.push({addr, &pages[int(n)], 1});
      }
      runEnd = addr + dbPageSize;
    }
    for (int r = 0; r < runs.size();) {
      const int n = tool::min(runs.size() - r, 64);
      if (file->writeRuns(&runs[r], n) != 0) {
        // Nothing is known to be written: every page stays dirty.
        flushing = false;
        raise(dbFileError, "Failed to write page");
      }
      r += n;
    }
    flushing = false;
  }
  if (file->flush() != 0) {
    // What the system could not make durable may be lost even where the
    // pages read back as written: the pages stay dirty, to be written
    // again, and the pages recycled since the last flush are gone for good.
    if (nRecycled > 0) recycledPagesLost = true;
    raise(dbFileError, "Failed to flush pages pool");
  }
  for (uint32_t j = 0; j < nDirty; ++j) {
    dbPageHeader& ph = hdr[dirtyPages[j]];
    ph.state &= ~uint32_t(dbPageHeader::psDirty);
    if (uint64_t(ph.address) + dbPageSize > size) size = uint64_t(ph.address) + dbPageSize;
  }
  nDirty = 0;
  nRecycled = 0;
}

namespace {

// A heap copy of n bytes at pos, for a range that crosses pages: the first
// page comes pinned by the caller and is released here, the others are read
// one at a time.
uint8_t* copyRange(dbPagePool& p, dbPageRef& first, offs_t pos, uint32_t n) {
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(n));
  if (!copy) throw dbException(dbOutOfMemory, "Out of memory");
  struct guard {
    uint8_t* mem;
    ~guard() { std::free(mem); }
  } g{copy};
  const uint32_t offs = pos & (dbPageSize - 1);
  std::memcpy(copy, first.get() + offs, dbPageSize - offs);
  first.reset();
  uint32_t done = dbPageSize - offs;
  offs_t at = pos - offs + dbPageSize;
  while (done < n) {
    const uint32_t part = std::min<uint32_t>(n - done, dbPageSize);
    dbPageRef next(p, p.get(at));
    std::memcpy(copy + done, next.get(), part);
    done += part;
    at += dbPageSize;
  }
  g.mem = nullptr;
  return copy;
}

}  // namespace

void dbGetTie::set(dbPagePool& p, offs_t pos, uint32_t n) {
  reset();
  pool = &p;
  recordSize = n;
  const uint32_t offs = pos & (dbPageSize - 1);
  dbPageRef first(p, p.get(pos - offs));
  if (uint64_t(offs) + n <= dbPageSize) {
    page = first.detach();
    record = page + offs;
    return;
  }
  record = copyRange(p, first, pos, n);
}

void dbGetTie::reset() {
  if (record) {
    if (page) {
      if (TOOL_ASSERT(!pool->destructed())) pool->release(page);
    } else {
      std::free(const_cast<uint8_t*>(record));
    }
  }
  record = nullptr;
  page = nullptr;
  recordSize = 0;
}

void dbPutTie::set(dbPagePool& p, oid_t id, offs_t at, uint32_t n) {
  reset();
  pool = &p;
  oid = id;
  const uint32_t offs = at & (dbPageSize - 1);
  dbPageRef first(p, p.getForUpdate(at - offs));
  if (uint64_t(offs) + n <= dbPageSize) {
    page = first.detach();
    record = page + offs;
    return;
  }
  record = copyRange(p, first, at, n);
  pos = at;
  size = n;
}

void dbPutTie::reset() {
  if (!record) return;
  uint8_t* rec = record;
  record = nullptr;
  if (page) {
    uint8_t* pg = page;
    page = nullptr;
    if (TOOL_ASSERT(!pool->destructed())) pool->release(pg);
  } else {
    struct guard {
      uint8_t* mem;
      ~guard() { std::free(mem); }
    } g{rec};
    const uint32_t offs = pos & (dbPageSize - 1);
    TOOL_ASSERT(offs + size > dbPageSize);
    pool->put(pos, rec, size);
  }
  oid = 0;
}

dbPutTie::~dbPutTie() {
  try {
    reset();
  } catch (const dbException&) {
    // Reported by the store when it was raised.
  }
}
