// The allocator of dbStore: space inside the file is handed out by a
// first-fit scan of the bitmap pages, from one of two cursors, and the file
// grows by whole bitmap pages of one MiB.
//
// Requests whose rounded size is a multiple of 4096 (whole pages) use the
// page cursor and only consider runs that start on a file page; all others
// use the record cursor. A cursor never passes free space that a later
// request of its kind could use: a scan leaves it at the first free run it
// passed over (too short for the request at hand), or else after the run it
// took, and a release before it takes it back, in whichever page. Without
// that, a record that grows a little at every commit would never fit in the
// space its earlier copies left, the small records written beside it would
// not fill that space either, and the file would grow by a copy at every
// commit. The price is that a batch of rewrites fills the holes the last
// commit left all over the file rather than a stretch of fresh space.
//
// Two bounds per bitmap page keep the scans short: a hint, an upper bound
// on the free run a scan of the page can still find, lets the scan skip
// pages without reading them, and the page's first free byte (nothing
// before it is free; releases lower it, record searches raise it) is where
// the scan of a page starts, so space in use at the front of a page is not
// read again and again.
//
// Space of the committed state is never released inside a transaction:
// deferRelease only copies the covering bitmap pages into the transaction,
// and commit releases the space itself, so what a commit frees is handed
// out again only in a later transaction, which the committed state no
// longer needs it for. While an allocation is being placed its run is
// reserved, so the allocations that copying a bitmap page causes cannot
// hand it out again.
#include <cstring>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/tool/tl_assert.h"

namespace {

// The scan tables: for a bitmap byte v (bit set = quantum in use), the free
// bits below its lowest set bit, above its highest set bit, the longest run
// of free bits and where the first such run starts.
struct scanTables {
  uint8_t lowFree[256], highFree[256], longestRun[256], runOffset[256];
  constexpr scanTables() : lowFree(), highFree(), longestRun(), runOffset() {
    for (int v = 0; v < 256; ++v) {
      int low = 0, high = 0, best = 0, bestAt = 0, run = 0;
      while (low < 8 && !(v & (1 << low))) ++low;
      while (high < 8 && !(v & (0x80 >> high))) ++high;
      for (int b = 0; b < 8; ++b) {
        if (v & (1 << b)) {
          run = 0;
        } else if (++run > best) {
          best = run;
          bestAt = b - run + 1;
        }
      }
      lowFree[v] = uint8_t(low);
      highFree[v] = uint8_t(high);
      longestRun[v] = uint8_t(best);
      runOffset[v] = uint8_t(bestAt);
    }
  }
};
constexpr scanTables tables;
static_assert(tables.lowFree[0] == 8 && tables.highFree[0] == 8 && tables.longestRun[0] == 8);
static_assert(tables.lowFree[0x10] == 4 && tables.highFree[0x10] == 3 && tables.longestRun[0x81] == 6 &&
              tables.runOffset[0x81] == 1);

constexpr uint32_t bitmapPagePayload = dbBitmapPageCoverage - dbPageSize;
constexpr uint32_t quantaPerPage = dbPageSize / dbAllocationQuantum;  // 128
constexpr int32_t noHint = INT32_MAX;

uint32_t roundUp16(uint32_t o) { return (o + 15) & ~15u; }
uint32_t ceilDiv(uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); }

}  // namespace

struct dbStore::scanResult {
  uint32_t page = 0;    // bitmap page the cursor continues from
  uint32_t offset = 0;  // byte offset the cursor continues from
  offs_t pos = 0;       // the run's position
  uint32_t holes = 0;   // free quanta at the end of the last page scanned
  // The first free quantum the scans passed over, too short for the
  // request but maybe not for the next one (a free page for the page
  // search); the cursor stays there. noQuantum when none.
  uint64_t firstFree = noQuantum;
  static constexpr uint64_t noQuantum = UINT64_MAX;

  // Where the cursor goes when the run at quantum q is taken: to the first
  // space passed over before it, or else where the scan stopped.
  static cursor resume(uint64_t firstFree, cursor stop, uint64_t q) {
    return firstFree < q ? cursor::at(firstFree) : stop;
  }
  void passed(uint64_t q) {
    if (q < firstFree) firstFree = q;
  }
};

// Keeps a run from being handed out twice while it is being placed.
class dbStore::reservationScope {
 public:
  reservationScope(dbStore& s, offs_t pos, uint32_t size) : store(s) { store.reservations.push({pos, size}); }
  ~reservationScope() { store.reservations.remove(store.reservations.size() - 1); }

 private:
  dbStore& store;
};

bool dbStore::reserved(offs_t pos, uint32_t S) const {
  for (const reservation& r : reservations) {
    if (uint32_t(pos - r.pos) < r.size || uint32_t(r.pos - pos) < S) return true;
  }
  return false;
}

void dbStore::extendUsedSize(uint64_t end) {
  if (end > UINT32_MAX) raiseError(dbOutOfMemory, "Out of memory");
  dbRootRecord& w = workingRoot();
  if (end > w.fileSize) w.fileSize = uint32_t(end);
}

bool dbStore::scan(uint32_t fromPage, uint32_t fromOffset, uint32_t endPage, uint32_t n, uint32_t S, bool pageSearch,
                   scanResult& r) {
  uint32_t holes = 0;
  uint32_t o = fromOffset;
  for (uint32_t p = fromPage; p < endPage; ++p, o = 0) {
    const uint64_t pageQuantum = uint64_t(p - dbFirstBitmapHandle) * dbQuantaPerBitmapPage;
    // Nothing before the page's first free byte is free: the scan starts
    // there, and a run from the page before cannot reach past it. A scan
    // that starts at or before it sees all the page holds.
    const uint32_t first = pageSearch ? roundUp16(firstFreeBytes[p]) : firstFreeBytes[p];
    bool whole = o <= first;
    if (o < first) {
      o = first;
      holes = 0;
    }
    const uint32_t need = n - holes < dbQuantaPerBitmapPage ? n - holes : dbQuantaPerBitmapPage;
    if (int64_t(need) >= holeHints[p]) {
      // The page may still hold shorter runs than this request needs.
      if (holeHints[p] > int32_t(pageSearch ? quantaPerPage : 1)) r.passed(pageQuantum + 8 * uint64_t(o));
      holes = 0;
      continue;
    }
    dbPageRef pg(pool, pageForRead(p));
    const uint8_t* bm = pg.get();
    // The first byte with a free bit that the record search sees.
    uint32_t seen = dbPageSize;
    auto learnFirstFree = [&] {
      if (whole && !pageSearch) firstFreeBytes[p] = uint16_t(seen);
    };
    // A run found: taken unless it is reserved, in which case the scan goes
    // on from `skip`.
    auto take = [&](offs_t pos, uint32_t skip) {
      if (reserved(pos, S)) {
        learnFirstFree();
        o = skip;
        holes = 0;
        whole = false;
        return false;
      }
      learnFirstFree();
      const cursor c = scanResult::resume(r.firstFree, {p, o}, pos / dbAllocationQuantum);
      r.page = c.page;
      r.offset = c.offset;
      r.pos = pos;
      return true;
    };
    if (!pageSearch) {
      while (o < dbPageSize) {
        // Eight bytes in use go at once: each would only end the run.
        if ((o & 7) == 0 && tool::get_le64(bm + o) == UINT64_MAX) {
          o += 8;
          holes = 0;
          continue;
        }
        const uint8_t v = bm[o];
        if (v != 0xFF && seen == dbPageSize) seen = o;
        uint64_t q;
        if (tables.lowFree[v] + holes >= n) {
          q = pageQuantum + 8 * o - holes;  // a run ending in this byte
        } else if (tables.longestRun[v] >= n) {
          q = pageQuantum + 8 * o + tables.runOffset[v];  // a run inside it
        } else {
          // The lowest free bit of v is the lowest set bit of ~v.
          if (v != 0xFF) r.passed(pageQuantum + 8 * o + tables.lowFree[uint8_t(~v)]);
          ++o;
          holes = v == 0 ? holes + 8 : tables.highFree[v];
          continue;
        }
        if (take(offs_t(q * dbAllocationQuantum), o + (n + 7) / 8)) return true;
      }
      learnFirstFree();
    } else {
      while (o < dbPageSize) {
        const uint8_t v = bm[o++];
        if (v != 0) {
          holes = 0;
          o = roundUp16(o);
          continue;
        }
        holes += 8;
        if (holes == quantaPerPage) r.passed(pageQuantum + 8 * o - holes);
        if (holes != n) continue;
        if (take(offs_t((pageQuantum + 8 * o - holes) * dbAllocationQuantum), roundUp16(o + n / 8))) return true;
      }
    }
    if (whole && holes == 0 && int64_t(need) < holeHints[p]) holeHints[p] = int32_t(need);
  }
  r.holes = holes;
  return false;
}

// Sets or clears `count` bits from bitmap bit `quantum` on, page by page,
// each page taken for update; a page set entirely is known to be full, and a
// page with bits cleared may hold any run again.
namespace {
void markRange(uint8_t* bm, uint32_t from, uint32_t count, bool set) {
  uint32_t b = from;
  const uint32_t end = from + count;
  while (b < end && (b & 7)) {
    set ? (bm[b >> 3] |= uint8_t(1u << (b & 7))) : (bm[b >> 3] &= uint8_t(~(1u << (b & 7))));
    ++b;
  }
  const uint32_t whole = (end - b) / 8;
  std::memset(bm + (b >> 3), set ? 0xFF : 0, whole);
  b += whole * 8;
  while (b < end) {
    set ? (bm[b >> 3] |= uint8_t(1u << (b & 7))) : (bm[b >> 3] &= uint8_t(~(1u << (b & 7))));
    ++b;
  }
}
}  // namespace

void dbStore::markBits(uint64_t quantum, uint64_t count, bool set) {
  while (count > 0) {
    const uint32_t p = uint32_t(quantum / dbQuantaPerBitmapPage) + dbFirstBitmapHandle;
    const uint32_t from = uint32_t(quantum % dbQuantaPerBitmapPage);
    const uint32_t part = uint32_t(count < dbQuantaPerBitmapPage - from ? count : dbQuantaPerBitmapPage - from);
    if (p >= workingRoot().bitmapPageEnd) raiseDamage("Bad object record");
    dbPageRef pg(pool, pageForUpdate(p));
    markRange(pg.get(), from, part, set);
    if (!set) {
      holeHints[p] = noHint;
      if (from / 8 < firstFreeBytes[p]) firstFreeBytes[p] = uint16_t(from / 8);
    } else if (part == dbQuantaPerBitmapPage) {
      holeHints[p] = 0;
    }
    quantum += part;
    count -= part;
  }
}

// Copies an object's S bytes to its new place; its entry keeps its flags and
// gains dbUncommittedFlag.
void dbStore::moveObject(oid_t oid, offs_t to, uint32_t S) {
  const offs_t e = getPos(oid);
  pool.copy(to, e & ~dbFlagsMask, S);
  storePos(oid, to | (e & dbFlagsMask) | dbUncommittedFlag);
}

offs_t dbStore::place(const scanResult& r, uint32_t S, oid_t oid, bool pageSearch) {
  reservationScope keep(*this, r.pos, S);
  (pageSearch ? pageCursor : recordCursor) = {r.page, r.offset};
  extendUsedSize(uint64_t(r.pos) + S);
  if (oid) moveObject(oid, r.pos, S);
  markBits(r.pos / dbAllocationQuantum, S / dbAllocationQuantum, true);
  return r.pos;
}

// Grows the file past the last bitmap page: the request takes the start of
// the new area (after the free quanta at the end of the bitmap, `holes`),
// and the new bitmap pages follow it on the next page boundary. The cursor
// stays at the first free space the scans passed over (`firstFree`), if
// any.
offs_t dbStore::extend(uint32_t n, uint32_t S, uint32_t holes, uint64_t firstFree, oid_t oid, bool pageSearch) {
  dbRootRecord& w = workingRoot();
  const uint32_t p = w.bitmapPageEnd;
  if (p >= dbFirstUserHandle) raiseError(dbOutOfMemory, "Out of memory");
  uint32_t m = ceilDiv(S > extensionQuantum ? S : extensionQuantum, bitmapPagePayload);
  if (p + m > dbFirstUserHandle) {
    m = ceilDiv(S, bitmapPagePayload);
    if (p + m > dbFirstUserHandle) raiseError(dbOutOfMemory, "Out of memory");
  }
  const uint32_t r = n - holes;
  const uint32_t R = (r + quantaPerPage - 1) / quantaPerPage * quantaPerPage;
  const uint64_t area = uint64_t(p - dbFirstBitmapHandle) * dbBitmapPageCoverage;
  const uint64_t B = area + uint64_t(dbAllocationQuantum) * R;
  extendUsedSize(B + uint64_t(dbPageSize) * m);

  // The new bitmap pages: the request's part and the pages themselves in use.
  for (uint32_t i = 0; i < m; ++i) {
    dbPageRef pg(pool, pool.getForUpdate(offs_t(B + uint64_t(dbPageSize) * i)));
    std::memset(pg.get(), 0, dbPageSize);
    const uint64_t lo = uint64_t(i) * dbQuantaPerBitmapPage, hi = lo + dbQuantaPerBitmapPage;
    auto mark = [&](uint64_t from, uint64_t to) {
      if (from < lo) from = lo;
      if (to > hi) to = hi;
      if (from < to) markRange(pg.get(), uint32_t(from - lo), uint32_t(to - from), true);
    };
    mark(0, r);
    mark(R, R + uint64_t(quantaPerPage) * m);
  }
  for (uint32_t i = 0; i < m; ++i) {
    setDirtyIndexBit(p + i);
    storePos(p + i, offs_t(B + uint64_t(dbPageSize) * i) | dbPageObjectFlag | dbUncommittedFlag);
  }
  for (uint32_t i = 0; i < m; ++i) firstFreeBytes[p + i] = 0;
  w.bitmapPageEnd = p + m;
  const uint32_t fullPages = r / dbQuantaPerBitmapPage;
  for (uint32_t i = 0; i < fullPages; ++i) holeHints[p + i] = 0;
  const offs_t pos = offs_t((area / dbAllocationQuantum - holes) * dbAllocationQuantum);
  (pageSearch ? pageCursor : recordCursor) =
      scanResult::resume(firstFree, {p + fullPages, 0}, pos / dbAllocationQuantum);

  if (oid) moveObject(oid, pos, S);
  if (holes > 0) {
    reservationScope keep(*this, pos, S);
    markBits(pos / dbAllocationQuantum, holes, true);
  }
  return pos;
}

int64_t dbStore::collectionThreshold() const {
  if (collectThreshold != 0 || !autoCollect) return collectThreshold;
  const int64_t share = int64_t(liveBytes / 4);
  return share > dbLeastAutoCollect ? share : dbLeastAutoCollect;
}

offs_t dbStore::allocate(uint32_t size, oid_t oid, offs_t below) {
  markFileDirty();
  const uint64_t rounded = dbRoundToQuantum(size ? size : 1);
  if (rounded > UINT32_MAX - dbPageSize) raiseError(dbOutOfMemory, "Out of memory");
  const uint32_t S = uint32_t(rounded), n = S / dbAllocationQuantum;
  // A move to lower space is no growth: it counts for no collection.
  const int64_t threshold = below ? 0 : collectionThreshold();
  if (!below) allocatedSinceCollection += S;
  // A collection never runs in the middle of an operation, where a handle
  // may be half written; it runs when the outermost operation ends.
  if (threshold != 0 && allocatedSinceCollection > threshold && !collectionDone) collectionWanted = true;
  const bool pageSearch = S % dbPageSize == 0;
  const cursor c = pageSearch ? pageCursor : recordCursor;
  uint32_t end = workingRoot().bitmapPageEnd;
  if (below) {
    // No bitmap page past the one of the limit's last quantum.
    const uint32_t limitEnd = (below - 1) / dbBitmapPageCoverage + dbFirstBitmapHandle + 1;
    if (limitEnd < end) end = limitEnd;
  }
  uint32_t startPage = c.page, startOffset = pageSearch ? roundUp16(c.offset) : c.offset;
  if (startPage < dbFirstBitmapHandle || startPage >= end) {
    startPage = dbFirstBitmapHandle;
    startOffset = 0;
  }
  auto fits = [&](const scanResult& r) { return !below || uint64_t(r.pos) + S <= below; };
  scanResult r;
  if (scan(startPage, startOffset, end, n, S, pageSearch, r) && fits(r)) return place(r, S, oid, pageSearch);
  const uint32_t endHoles = r.holes;
  if (threshold != 0 && !collectionDone) collectionWanted = true;
  // Wrap around: from the first page through the cursor's page.
  if (startPage != dbFirstBitmapHandle || startOffset != 0) {
    const uint32_t wrapEnd = startPage + 1 < end ? startPage + 1 : end;
    if (scan(dbFirstBitmapHandle, 0, wrapEnd, n, S, pageSearch, r) && fits(r)) return place(r, S, oid, pageSearch);
  }
  if (below) return 0;
  return extend(n, S, endHoles, r.firstFree, oid, pageSearch);
}

uint64_t dbStore::usedBytes() {
  uint64_t quanta = 0;
  for (uint32_t p = dbFirstBitmapHandle; p < workingRoot().bitmapPageEnd; ++p) {
    dbPageRef pg(pool, pageForRead(p));
    for (uint32_t i = 0; i < dbPageSize; i += 8) quanta += uint64_t(__builtin_popcountll(tool::get_le64(pg.get() + i)));
  }
  return quanta * dbAllocationQuantum;
}

uint64_t dbStore::usedEnd() {
  for (uint32_t p = workingRoot().bitmapPageEnd; p-- > dbFirstBitmapHandle;) {
    dbPageRef pg(pool, pageForRead(p));
    for (uint32_t i = dbPageSize; i-- > 0;) {
      const uint8_t v = pg.get()[i];
      if (!v) continue;
      const uint64_t quantum =
          uint64_t(p - dbFirstBitmapHandle) * dbQuantaPerBitmapPage + 8 * uint64_t(i) + 8 - tables.highFree[v];
      return quantum * dbAllocationQuantum;
    }
  }
  return 0;
}

void dbStore::release(offs_t pos, uint32_t size) {
  if (!TOOL_ASSERT(pos != 0 && pos % dbAllocationQuantum == 0)) return;
  const uint32_t n = ceilDiv(size, dbAllocationQuantum);
  allocatedSinceCollection -= int64_t(n) * dbAllocationQuantum;
  markBits(pos / dbAllocationQuantum, n, false);
  // A cursor after the space goes back to the first byte of its page that
  // may be free, which is at or before the start of the free run the space
  // joins: no free space is left behind the cursors.
  const uint32_t page = pos / dbBitmapPageCoverage + dbFirstBitmapHandle;
  const cursor back{page, firstFreeBytes[page]};
  for (cursor* c : {&pageCursor, &recordCursor}) {
    if (back.quantum() < c->quantum()) *c = back;
  }
}

void dbStore::deferRelease(offs_t pos, uint32_t size) {
  if (size == 0) return;
  const uint32_t first = pos / dbBitmapPageCoverage + dbFirstBitmapHandle;
  const uint32_t last = uint32_t((uint64_t(pos) + size - 1) / dbBitmapPageCoverage) + dbFirstBitmapHandle;
  for (uint32_t q = first; q <= last; ++q) {
    if (q >= workingRoot().bitmapPageEnd) raiseDamage("Bad object record");
    const offs_t e = getPos(q);
    if (e & dbUncommittedFlag) continue;
    setDirtyIndexBit(q);
    allocate(dbPageSize, q);
    deferRelease(e & ~dbFlagsMask, dbPageSize);
  }
}
