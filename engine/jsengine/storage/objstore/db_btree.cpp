// dbBtree: insertion, removal, search and iteration of index trees.
//
// Simple changes (an entry added to a page that has room, an entry taken
// from a leaf) are made in place. Splits, merges and redistributions read
// the pages concerned into an entry list, rearrange the list and write the
// pages back whole; string pages are packed again when they are written.
// Recursion follows one path from the root, at most 64 levels; pins are
// never held across it, so a small page pool suffices however deep a tree
// of long string keys grows.
#include "engine/jsengine/storage/objstore/db_btree.h"

#include <cmath>
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_endian.h"

using tool::get_le16;
using tool::get_le32;
using tool::put_le16;
using tool::put_le32;

namespace {

enum treeResult { ok, page_split, page_underflow, key_exists, not_found };

// Offsets inside a string page entry (8 bytes from offset 8 + 8i).
constexpr uint32_t entryHandle = 0, entryLength = 4, entryOffset = 6;
// The offset given to a keyless entry (the last one of an interior page):
// the end of the key area, with length 0.
constexpr uint32_t keylessOffset = dbTreePageArea;

[[noreturn]] void badTree(dbStore& s) { s.raiseDamage("Bad object record"); }

int64_t le64s(const uint8_t* p) { return int64_t(tool::get_le64(p)); }

double leDouble(const uint8_t* p) {
  const uint64_t bits = tool::get_le64(p);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

template <class T> int threeWay(T a, T b) { return a < b ? -1 : a > b ? 1 : 0; }

// --- the index record ----------------------------------------------------------

struct indexRecord {
  oid_t root;
  uint32_t height;
  uint32_t kind;
  bool unique;
};

void readIndex(dbStore& s, oid_t index, indexRecord& r) {
  dbGetTie tie;
  s.objectForRead(index, tie);
  const uint8_t* rec = tie.get();
  if (tie.size() != dbIndexRecordSize || get_le32(rec) != dbIndexClass) badTree(s);
  r.root = get_le32(rec + dbIndexRootOffset);
  r.height = get_le32(rec + dbIndexHeightOffset);
  r.kind = get_le32(rec + dbIndexKindOffset);
  r.unique = get_le32(rec + dbIndexUniqueOffset) != 0;
  if (!dbIsIndexKind(r.kind) || r.height > dbMaxTreeHeight || (r.root == 0) != (r.height == 0)) badTree(s);
}

void writeIndexRoot(dbStore& s, oid_t index, oid_t root, uint32_t height) {
  dbPutTie tie;
  s.objectForUpdate(index, tie);
  put_le32(tie.get() + dbIndexRootOffset, root);
  put_le32(tie.get() + dbIndexHeightOffset, height);
  tie.reset();
}

// --- a page ----------------------------------------------------------------------

// A view of a pinned tree page whose head has been checked: nItems fits the
// page, and a string page's key bytes fit beside its entries. Each string
// key is checked as it is read.
struct treePage {
  treePage(dbStore& s, uint32_t kind, uint8_t* page, bool isLeaf)
      : store(s), p(page), str(dbIsStringKind(kind)), ks(str ? 0 : dbKeySize(kind)), leaf(isLeaf) {
    const uint32_t maxEntries = dbMaxPageEntries(kind);
    n = get_le32(p);
    if (n > maxEntries || (!leaf && n + 1 > maxEntries)) badTree(s);
    entries = leaf ? n : n + 1;
    if (str) {
      size = get_le32(p + 4);
      if (size > dbTreePageArea || size + 8 * entries > dbTreePageArea) badTree(s);
    }
  }

  oid_t handle(uint32_t i) const { return get_le32(str ? p + 8 + 8 * i + entryHandle : p + dbPageSize - 4 - 4 * i); }
  void setHandle(uint32_t i, oid_t h) { put_le32(str ? p + 8 + 8 * i + entryHandle : p + dbPageSize - 4 - 4 * i, h); }

  const uint8_t* key(uint32_t i, uint32_t& len) const {
    if (!str) {
      len = ks;
      return p + 8 + ks * i;
    }
    len = get_le16(p + 8 + 8 * i + entryLength);
    const uint32_t off = get_le16(p + 8 + 8 * i + entryOffset);
    if (len > dbMaxStringKeySize || off + len > dbTreePageArea) badTree(store);
    return p + 8 + off;
  }

  int compareAt(uint32_t kind, uint32_t i, const uint8_t* k, uint32_t kSize) const {
    uint32_t len;
    const uint8_t* a = key(i, len);
    return dbBtree::compare(kind, a, len, k, kSize);
  }

  // The first key at or above k (above it when strict), among the n keys.
  uint32_t bound(uint32_t kind, const uint8_t* k, uint32_t kSize, bool strict) const {
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      const int c = compareAt(kind, mid, k, kSize);
      if (c < 0 || (strict && c == 0)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // Key bytes of every keyed entry: the whole run must lie in the key area
  // before a page is changed in place.
  void checkKeys() const {
    if (!str) return;
    uint64_t total = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t len;
      const uint8_t* k = key(i, len);
      if (k < p + 8 + dbTreePageArea - size) badTree(store);
      total += len;
    }
    if (total != size) badTree(store);
  }

  bool fitsOneMore(uint32_t keySize) const {
    return str ? size + keySize + 8 * (entries + 1) <= dbTreePageArea : (entries + 1) * (ks + 4) <= dbTreePageArea;
  }

  bool isShort() const { return str ? size + 8 * (n + 1) < dbTreeHalfPage : entries * (ks + 4) < dbTreeHalfPage; }

  // Adds an entry at i (before entry i), the key bytes of a string page at
  // the low end of its key area.
  void insertAt(uint32_t i, oid_t h, const uint8_t* k, uint32_t len) {
    if (str) {
      std::memmove(p + 8 + 8 * (i + 1), p + 8 + 8 * i, 8 * (entries - i));
      size += len;
      const uint32_t off = dbTreePageArea - size;
      if (len) std::memcpy(p + 8 + off, k, len);
      put_le32(p + 8 + 8 * i + entryHandle, h);
      put_le16(p + 8 + 8 * i + entryLength, uint16_t(len));
      put_le16(p + 8 + 8 * i + entryOffset, uint16_t(off));
      put_le32(p + 4, size);
    } else {
      std::memmove(p + 8 + ks * (i + 1), p + 8 + ks * i, ks * (n - i));
      std::memcpy(p + 8 + ks * i, k, ks);
      std::memmove(p + dbPageSize - 4 * (entries + 1), p + dbPageSize - 4 * entries, 4 * (entries - i));
      put_le32(p + dbPageSize - 4 - 4 * i, h);
    }
    ++n;
    ++entries;
    put_le32(p, n);
  }

  // Removes entry i and its key; the key bytes below a removed string key
  // move up to close the gap.
  void removeAt(uint32_t i) {
    if (str) {
      uint32_t len;
      const uint8_t* k = key(i, len);
      const uint32_t off = uint32_t(k - (p + 8));
      const uint32_t low = dbTreePageArea - size;
      std::memmove(p + 8 + low + len, p + 8 + low, off - low);
      // An empty key may stand at the removed key's offset: it moves too.
      for (uint32_t j = 0; j < entries; ++j) {
        uint8_t* e = p + 8 + 8 * j + entryOffset;
        if (j != i && get_le16(e) <= off && len) put_le16(e, uint16_t(get_le16(e) + len));
      }
      std::memmove(p + 8 + 8 * i, p + 8 + 8 * (i + 1), 8 * (entries - i - 1));
      size -= len;
      put_le32(p + 4, size);
    } else {
      std::memmove(p + 8 + ks * i, p + 8 + ks * (i + 1), ks * (n - i - 1));
      std::memmove(p + dbPageSize - 4 * (entries - 1), p + dbPageSize - 4 * entries, 4 * (entries - 1 - i));
    }
    --n;
    --entries;
    put_le32(p, n);
  }

  dbStore& store;
  uint8_t* p;
  bool str;
  uint32_t ks;
  bool leaf;
  uint32_t n = 0, entries = 0, size = 0;
};

// --- entry lists -----------------------------------------------------------------

// The entries of one or more pages in order: a handle and a key each (the
// last entry of an interior sequence has no key).
struct entryList {
  tool::array<oid_t> handles;
  tool::array<uint32_t> starts, sizes;
  tool::array<uint8_t> bytes;

  int count() const { return handles.size(); }
  const uint8_t* key(int i) const { return bytes.head() + starts[i]; }
  uint32_t keySize(int i) const { return sizes[i]; }

  void insert(int at, oid_t h, const uint8_t* k, uint32_t len) {
    handles.insert(at, h);
    starts.insert(at, uint32_t(bytes.size()));
    sizes.insert(at, len);
    if (len) bytes.push(k, len);
  }
  void push(oid_t h, const uint8_t* k, uint32_t len) {
    handles.push(h);
    starts.push(uint32_t(bytes.size()));
    sizes.push(len);
    if (len) bytes.push(k, len);
  }
  void erase(int at) {
    handles.remove(at);
    starts.remove(at);
    sizes.remove(at);
  }
  void setKey(int i, const uint8_t* k, uint32_t len) {
    // The bytes may come from this very list.
    const uint32_t start = uint32_t(bytes.size());
    tool::array<uint8_t> copy;
    copy.push(k, len);
    bytes.push(copy.head(), len);
    starts[i] = start;
    sizes[i] = len;
  }
  // Appends the entries of a page; an interior page's last entry is keyless.
  void append(const treePage& pg) {
    for (uint32_t i = 0; i < pg.entries; ++i) {
      uint32_t len = 0;
      const uint8_t* k = i < pg.n ? pg.key(i, len) : nullptr;
      push(pg.handle(i), k, i < pg.n ? len : 0);
    }
  }
};

// One operation on one tree: the store, the tree's kind and uniqueness, and
// a count of the pages visited, which no sound tree lets exceed the handles.
struct treeContext {
  dbStore& store;
  uint32_t kind;
  bool unique;
  bool replace = false;
  bool str;
  uint32_t ks;
  uint64_t visits = 0;

  treeContext(dbStore& s, const indexRecord& r)
      : store(s), kind(r.kind), unique(r.unique), str(dbIsStringKind(r.kind)), ks(str ? 0 : dbKeySize(r.kind)) {}

  void visit() {
    if (++visits > uint64_t(store.getUsedHandles()) + dbMaxTreeHeight) badTree(store);
  }

  // Bytes a part [from, to) of a list takes as one page (interior parts
  // leave their last key to the parent, or have none).
  uint64_t used(const entryList& l, int from, int to, bool leaf) const {
    const uint64_t entries = uint64_t(to - from);
    if (!str) return entries * (ks + 4);
    uint64_t bytes = 8 * entries;
    for (int i = from; i < (leaf ? to : to - 1); ++i) bytes += l.keySize(i);
    return bytes;
  }
  bool fits(const entryList& l, int from, int to, bool leaf) const { return used(l, from, to, leaf) <= dbTreePageArea; }
  bool shortPart(const entryList& l, int from, int to, bool leaf) const {
    if (!str) return uint64_t(to - from) * (ks + 4) < dbTreeHalfPage;
    const uint64_t items = leaf ? uint64_t(to - from) : uint64_t(to - from - 1);
    return used(l, from, to, leaf) - 8 * uint64_t(to - from) + 8 * (items + 1) < dbTreeHalfPage;
  }

  // Where a list is cut into pages: the end of each part. One part when it
  // fits; two when they do (fixed-size pages cut after `firstPart`
  // entries, string pages where the bytes balance best, ties going to the
  // cut nearest `firstPart`); otherwise pages filled in turn.
  void distribute(const entryList& l, bool leaf, int firstPart, tool::array<int>& ends) const {
    const int total = l.count();
    ends.clear();
    if (fits(l, 0, total, leaf)) {
      ends.push(total);
      return;
    }
    int best = -1;
    if (!str) {
      if (firstPart >= 1 && firstPart < total && fits(l, 0, firstPart, leaf) && fits(l, firstPart, total, leaf)) {
        best = firstPart;
      }
    } else {
      uint64_t bestDiff = UINT64_MAX;
      for (int cut = 1; cut < total; ++cut) {
        const uint64_t a = used(l, 0, cut, leaf), b = used(l, cut, total, leaf);
        if (a > dbTreePageArea || b > dbTreePageArea) continue;
        const uint64_t diff = a > b ? a - b : b - a;
        const int dist = cut > firstPart ? cut - firstPart : firstPart - cut;
        const int bestDist = best > firstPart ? best - firstPart : firstPart - best;
        if (diff < bestDiff || (diff == bestDiff && dist < bestDist)) {
          bestDiff = diff;
          best = cut;
        }
      }
    }
    if (best > 0) {
      ends.push(best);
      ends.push(total);
      return;
    }
    for (int from = 0; from < total;) {
      int to = from + 1;
      while (to < total && fits(l, from, to + 1, leaf)) ++to;
      ends.push(to);
      from = to;
    }
  }

  // Writes the part [from, to) of a list into a page pinned for change.
  void encode(uint8_t* p, const entryList& l, int from, int to, bool leaf) const {
    const uint32_t count = uint32_t(to - from);
    const uint32_t n = leaf ? count : count - 1;
    put_le32(p, n);
    if (!str) {
      put_le32(p + 4, 0);
      for (uint32_t i = 0; i < n; ++i) std::memcpy(p + 8 + ks * i, l.key(from + int(i)), ks);
      for (uint32_t i = 0; i < count; ++i) put_le32(p + dbPageSize - 4 - 4 * i, l.handles[from + int(i)]);
      return;
    }
    uint32_t pos = dbTreePageArea;
    for (uint32_t i = 0; i < count; ++i) {
      const int at = from + int(i);
      uint8_t* e = p + 8 + 8 * i;
      put_le32(e + entryHandle, l.handles[at]);
      if (i < n) {
        const uint32_t len = l.keySize(at);
        pos -= len;
        if (len) std::memcpy(p + 8 + pos, l.key(at), len);
        put_le16(e + entryLength, uint16_t(len));
        put_le16(e + entryOffset, uint16_t(pos));
      } else {
        put_le16(e + entryLength, 0);
        put_le16(e + entryOffset, uint16_t(keylessOffset));
      }
    }
    put_le32(p + 4, dbTreePageArea - pos);
  }

  // Reads a page into a list.
  void decode(oid_t page, bool leaf, entryList& l) {
    visit();
    dbPageRef ref(store.getPool(), store.pageForRead(page));
    treePage pg(store, kind, ref.get(), leaf);
    l.append(pg);
  }

  // Writes a list into a page: in one piece when it fits, else the last
  // part stays in the page and each part before it goes to a new page,
  // handed to the parent (separator, page) in `out`.
  treeResult put(oid_t page, const entryList& l, bool leaf, int firstPart, entryList& out) {
    tool::array<int> ends;
    distribute(l, leaf, firstPart, ends);
    int from = 0;
    for (int part = 0; part + 1 < ends.size(); ++part) {
      const int to = ends[part];
      const oid_t fresh = store.newTreePage();
      {
        dbPageRef ref(store.getPool(), store.pageForUpdateInPlace(fresh));
        encode(ref.get(), l, from, to, leaf);
      }
      out.push(fresh, l.key(to - 1), l.keySize(to - 1));
      from = to;
    }
    {
      dbPageRef ref(store.getPool(), store.pageForUpdate(page));
      encode(ref.get(), l, from, l.count(), leaf);
    }
    if (ends.size() > 1) return page_split;
    return shortPart(l, 0, l.count(), leaf) ? page_underflow : ok;
  }

  // Adds (separator, left page) items, or one leaf item, at position r of a
  // page.
  treeResult insertItems(oid_t page, uint32_t r, bool leaf, const entryList& items, entryList& out) {
    visit();
    if (items.count() == 1) {
      dbPageRef ref(store.getPool(), store.pageForUpdate(page));
      treePage pg(store, kind, ref.get(), leaf);
      if (r > pg.n) badTree(store);
      if (pg.fitsOneMore(items.keySize(0))) {
        pg.checkKeys();
        pg.insertAt(r, items.handles[0], items.key(0), items.keySize(0));
        return str && pg.isShort() ? page_underflow : ok;
      }
    }
    entryList l;
    decode(page, leaf, l);
    if (int(r) > (leaf ? l.count() : l.count() - 1)) badTree(store);
    for (int i = 0; i < items.count(); ++i) l.insert(int(r) + i, items.handles[i], items.key(i), items.keySize(i));
    const uint32_t maxEntries = dbMaxPageEntries(kind);
    return put(page, l, leaf, int(maxEntries / 2), out);
  }

  // --- insertion ---

  treeResult insert(oid_t page, uint32_t level, const uint8_t* key, uint32_t keySize, oid_t object, entryList& out) {
    visit();
    uint32_t r;
    oid_t child = 0;
    {
      dbPageRef ref(store.getPool(), store.pageForRead(page));
      treePage pg(store, kind, ref.get(), level == 1);
      r = pg.bound(kind, key, keySize, false);
      if (level > 1) {
        child = pg.handle(r);
      } else if (r < pg.n && pg.compareAt(kind, r, key, keySize) == 0) {
        if (replace) {
          ref.reset();
          dbPageRef upd(store.getPool(), store.pageForUpdate(page));
          treePage pu(store, kind, upd.get(), true);
          pu.setHandle(r, object);
          return ok;
        }
        if (unique) return key_exists;
      }
    }
    entryList items;
    if (level == 1) {
      items.push(object, key, keySize);
      return insertItems(page, r, true, items, out);
    }
    const treeResult res = insert(child, level - 1, key, keySize, object, items);
    if (res != page_split) return res;
    return insertItems(page, r, false, items, out);
  }

  // A new root over the items a split of the old root handed up (as many
  // levels as it takes when they do not fit one page).
  void growRoot(oid_t index, oid_t root, uint32_t height, entryList& items) {
    for (;;) {
      items.push(root, nullptr, 0);
      root = store.newTreePage();
      ++height;
      if (height > dbMaxTreeHeight) badTree(store);
      entryList up;
      const treeResult res = put(root, items, false, int(dbMaxPageEntries(kind) / 2), up);
      if (res != page_split) break;
      items = up;
    }
    writeIndexRoot(store, index, root, height);
  }

  // --- removal ---

  treeResult remove(oid_t page, uint32_t level, const uint8_t* key, uint32_t keySize, oid_t object, entryList& out) {
    visit();
    if (level == 1) {
      uint32_t found = UINT32_MAX;
      {
        dbPageRef ref(store.getPool(), store.pageForRead(page));
        treePage pg(store, kind, ref.get(), true);
        for (uint32_t j = pg.bound(kind, key, keySize, false); j < pg.n; ++j) {
          if (pg.compareAt(kind, j, key, keySize) != 0) break;
          if (object == 0 || pg.handle(j) == object) {
            found = j;
            break;
          }
        }
      }
      if (found == UINT32_MAX) return not_found;
      dbPageRef ref(store.getPool(), store.pageForUpdate(page));
      treePage pg(store, kind, ref.get(), true);
      if (found >= pg.n) badTree(store);
      pg.checkKeys();
      pg.removeAt(found);
      return pg.isShort() ? page_underflow : ok;
    }
    uint32_t r, n;
    {
      dbPageRef ref(store.getPool(), store.pageForRead(page));
      treePage pg(store, kind, ref.get(), false);
      r = pg.bound(kind, key, keySize, false);
      n = pg.n;
    }
    // Equal keys may run on into the following children.
    for (uint32_t i = r; i <= n; ++i) {
      oid_t child;
      {
        dbPageRef ref(store.getPool(), store.pageForRead(page));
        treePage pg(store, kind, ref.get(), false);
        if (pg.n != n) badTree(store);
        if (i > r && pg.compareAt(kind, i - 1, key, keySize) > 0) break;
        child = pg.handle(i);
      }
      entryList items;
      const treeResult res = remove(child, level - 1, key, keySize, object, items);
      switch (res) {
        case not_found: continue;
        case page_underflow: return underflow(page, i, level, out);
        case page_split: return insertItems(page, i, false, items, out);
        default: return res;
      }
    }
    return not_found;
  }

  // Child r of page P (at `level`) is short: it takes entries from a
  // sibling, or the two merge. P loses or changes a separator and may itself
  // become short (or, with string keys, split).
  treeResult underflow(oid_t parent, uint32_t r, uint32_t level, entryList& out) {
    entryList pl;
    decode(parent, false, pl);
    const int keys = pl.count() - 1;
    if (keys == 0) return shortPart(pl, 0, pl.count(), false) ? page_underflow : ok;
    const int s = int(r) < keys ? int(r) : int(r) - 1;  // the separator between left and right
    const oid_t left = pl.handles[s], right = pl.handles[s + 1];
    const oid_t shortOne = int(r) == s ? left : right, other = int(r) == s ? right : left;
    const bool childLeaf = level - 1 == 1;

    entryList both;
    decode(left, childLeaf, both);
    const int leftCount = both.count();
    if (!childLeaf) both.setKey(leftCount - 1, pl.key(s), pl.keySize(s));
    decode(right, childLeaf, both);
    const int total = both.count();
    // Fixed-size pages: the short page ends with the larger half.
    const int firstPart = str ? leftCount : (shortOne == left ? total - total / 2 : total / 2);

    tool::array<int> ends;
    distribute(both, childLeaf, firstPart, ends);
    if (ends.size() == 1) {
      {
        dbPageRef ref(store.getPool(), store.pageForUpdate(shortOne));
        encode(ref.get(), both, 0, total, childLeaf);
      }
      store.freePage(other);
      pl.erase(s);
      pl.handles[s] = shortOne;
    } else {
      int from = 0;
      for (int part = 0; part < ends.size(); ++part) {
        const int to = ends[part];
        const bool last = part + 1 == ends.size();
        const oid_t page = part == 0 ? left : last ? right : store.newTreePage();
        {
          dbPageRef ref(store.getPool(),
                        part == 0 || last ? store.pageForUpdate(page) : store.pageForUpdateInPlace(page));
          encode(ref.get(), both, from, to, childLeaf);
        }
        if (part == 0) {
          pl.setKey(s, both.key(to - 1), both.keySize(to - 1));
        } else if (!last) {
          pl.insert(s + part, page, both.key(to - 1), both.keySize(to - 1));
        }
        from = to;
      }
    }
    return put(parent, pl, false, int(dbMaxPageEntries(kind) / 2), out);
  }
};

bool prepareKey(dbStore& s, const indexRecord& r, const void* key, uint32_t kind, uint32_t& keySize) {
  if (kind != r.kind) {
    s.reportError(dbBadObject, "Type of the key doesn't match index type");
    return false;
  }
  if (dbIsStringKind(kind)) {
    if (keySize > dbMaxStringKeySize) {
      s.reportError(dbBadObject, "Size of string key is too large");
      return false;
    }
    if (keySize > 0 && !key) {
      s.reportError(dbBadObject, "Type of the key doesn't match index type");
      return false;
    }
  } else {
    keySize = dbKeySize(kind);
    if (!key) {
      s.reportError(dbBadObject, "Type of the key doesn't match index type");
      return false;
    }
  }
  return true;
}

}  // namespace

// --- comparison --------------------------------------------------------------------

int dbBtree::compare(uint32_t kind, const uint8_t* a, uint32_t aSize, const uint8_t* b, uint32_t bSize) {
  switch (kind) {
    case 0:
    case 1:
    case 2: return threeWay(get_le32(a), get_le32(b));
    case 3: return threeWay(int8_t(a[0]), int8_t(b[0]));
    case 4: return threeWay(int32_t(get_le32(a)), int32_t(get_le32(b)));
    case 5:
    case 10: return threeWay(le64s(a), le64s(b));
    case 6: {
      const double x = leDouble(a), y = leDouble(b);
      const bool xn = std::isnan(x), yn = std::isnan(y);
      if (xn || yn) return threeWay(int(xn), int(yn));
      return threeWay(x, y);
    }
    default: {
      const uint32_t n = aSize < bSize ? aSize : bSize;
      const int c = n ? std::memcmp(a, b, n) : 0;
      if (c != 0) return c < 0 ? -1 : 1;
      return threeWay(aSize, bSize);
    }
  }
}

// --- operations --------------------------------------------------------------------

oid_t dbBtree::create(dbStore& store, uint32_t kind, bool unique) {
  dbStore::criticalSection cs(store);
  if (!store.checkOpened()) return 0;
  if (!dbIsIndexKind(kind)) {
    store.reportError(dbBadObject, "Type of the key doesn't match index type");
    return 0;
  }
  uint8_t rec[dbIndexRecordSize] = {};
  put_le32(rec, dbIndexClass);
  put_le32(rec + 4, dbIndexRecordSize);
  put_le32(rec + dbIndexKindOffset, kind);
  put_le32(rec + dbIndexUniqueOffset, unique ? 1 : 0);
  const oid_t index = store.writeNewRecord(rec, dbIndexRecordSize);
  store.touchTree(index);
  cs.done();
  return index;
}

uint32_t dbBtree::kind(dbStore& store, oid_t index) {
  dbStore::criticalSection cs(store);
  if (!store.checkOpened()) return 0;
  indexRecord r;
  readIndex(store, index, r);
  return r.kind;
}

bool dbBtree::isUnique(dbStore& store, oid_t index) {
  dbStore::criticalSection cs(store);
  if (!store.checkOpened()) return false;
  indexRecord r;
  readIndex(store, index, r);
  return r.unique;
}

bool dbBtree::insert(dbStore& store, oid_t index, const void* key, uint32_t kind, uint32_t keySize, oid_t object,
                     bool replace) {
  dbStore::criticalSection cs(store);
  if (!store.checkOpened()) return false;
  indexRecord r;
  readIndex(store, index, r);
  if (!prepareKey(store, r, key, kind, keySize)) return false;
  const uint8_t* k = static_cast<const uint8_t*>(key);
  treeContext c(store, r);
  c.replace = replace;
  if (r.root == 0) {
    const oid_t root = store.newTreePage();
    {
      dbPageRef ref(store.getPool(), store.pageForUpdateInPlace(root));
      entryList l;
      l.push(object, k, keySize);
      c.encode(ref.get(), l, 0, 1, true);
      // The handle slot after the only item.
      if (c.str) {
        put_le32(ref.get() + 16, 0);
      } else {
        put_le32(ref.get() + dbPageSize - 8, 0);
      }
    }
    writeIndexRoot(store, index, root, 1);
  } else {
    entryList items;
    const treeResult res = c.insert(r.root, r.height, k, keySize, object, items);
    if (res == key_exists) return false;
    if (res == page_split) c.growRoot(index, r.root, r.height, items);
  }
  store.touchTree(index);
  cs.done();
  return true;
}

bool dbBtree::remove(dbStore& store, oid_t index, const void* key, uint32_t kind, uint32_t keySize, oid_t object) {
  dbStore::criticalSection cs(store);
  if (!store.checkOpened()) return false;
  indexRecord r;
  readIndex(store, index, r);
  if (!r.unique && object == 0) {
    store.reportError(dbBadObject, "Associated object should be specified to perform remove from non-unique index");
    return false;
  }
  if (!prepareKey(store, r, key, kind, keySize)) return false;
  if (r.root == 0) return false;
  treeContext c(store, r);
  entryList items;
  const treeResult res = c.remove(r.root, r.height, static_cast<const uint8_t*>(key), keySize, object, items);
  if (res == not_found) return false;
  if (res == page_underflow) {
    uint32_t n;
    oid_t only = 0;
    {
      dbPageRef ref(store.getPool(), store.pageForRead(r.root));
      treePage pg(store, r.kind, ref.get(), r.height == 1);
      n = pg.n;
      if (r.height > 1) only = pg.handle(0);
    }
    if (n == 0) {
      store.freePage(r.root);
      writeIndexRoot(store, index, only, r.height == 1 ? 0 : r.height - 1);
    }
  } else if (res == page_split) {
    c.growRoot(index, r.root, r.height, items);
  }
  store.touchTree(index);
  cs.done();
  return true;
}

// --- iteration ---------------------------------------------------------------------

uint32_t dbTreeIterator::count(oid_t page, uint32_t level) {
  dbPageRef ref(store->getPool(), store->pageForRead(page));
  return treePage(*store, kind, ref.get(), level + 1 == height).n;
}

// Fills the stack from `level` down with the path to the leftmost (or
// rightmost) leaf under `page`; an empty leaf gets a position outside it.
void dbTreeIterator::descend(oid_t page, uint32_t level, bool leftmost) {
  for (uint32_t d = level; d < height; ++d) {
    if (++visits > uint64_t(store->getUsedHandles()) + dbMaxTreeHeight) {
      store->raiseDamage("Bad object record");
    }
    dbPageRef ref(store->getPool(), store->pageForRead(page));
    const bool leaf = d + 1 == height;
    treePage pg(*store, kind, ref.get(), leaf);
    const int32_t pos = leftmost ? 0 : leaf ? int32_t(pg.n) - 1 : int32_t(pg.n);
    stack[int(d)] = {page, pos};
    if (!leaf) page = pg.handle(uint32_t(pos));
  }
}

// Moves to the next position in the iteration's direction; false (and
// exhausted) at the end.
bool dbTreeIterator::advance() {
  const int dir = ascending ? 1 : -1;
  frame& leaf = stack[int(height - 1)];
  const int32_t n = int32_t(count(leaf.page, height - 1));
  if (ascending ? leaf.pos + 1 < n : leaf.pos >= 1) {
    leaf.pos += dir;
    return true;
  }
  // Climb to a level with a further child and go down its near edge; an
  // empty leaf there moves on again.
  for (;;) {
    int d = int(height) - 2;
    for (; d >= 0; --d) {
      frame& f = stack[d];
      dbPageRef ref(store->getPool(), store->pageForRead(f.page));
      treePage pg(*store, kind, ref.get(), false);
      if (ascending ? f.pos < int32_t(pg.n) : f.pos > 0) {
        f.pos += dir;
        const oid_t child = pg.handle(uint32_t(f.pos));
        ref.reset();
        descend(child, uint32_t(d) + 1, ascending);
        break;
      }
    }
    if (d < 0) {
      depth = 0;
      return false;
    }
    const frame& now = stack[int(height - 1)];
    if (now.pos >= 0 && now.pos < int32_t(count(now.page, height - 1))) return true;
  }
}

// Whether the current key lies past the far bound.
bool dbTreeIterator::beyondEnd() {
  if (ascending ? !hasHigh : !hasLow) return false;
  const frame& leaf = stack[int(height - 1)];
  dbPageRef ref(store->getPool(), store->pageForRead(leaf.page));
  treePage pg(*store, kind, ref.get(), true);
  const tool::array<uint8_t>& b = ascending ? high : low;
  const int c = pg.compareAt(kind, uint32_t(leaf.pos), b.head(), uint32_t(b.size()));
  return ascending ? (c > 0 || (c == 0 && !highInclusive)) : (c < 0 || (c == 0 && !lowInclusive));
}

void dbTreeIterator::start() {
  // Ascending: the first key at or above the low bound; descending: the
  // last key at or below the high bound.
  const bool bounded = ascending ? hasLow : hasHigh;
  const tool::array<uint8_t>& b = ascending ? low : high;
  const bool strict = ascending ? !lowInclusive : highInclusive;
  oid_t page = stack[0].page;
  int32_t n = 0;
  for (uint32_t d = 0; d < height; ++d) {
    if (++visits > uint64_t(store->getUsedHandles()) + dbMaxTreeHeight) {
      store->raiseDamage("Bad object record");
    }
    dbPageRef ref(store->getPool(), store->pageForRead(page));
    const bool leaf = d + 1 == height;
    treePage pg(*store, kind, ref.get(), leaf);
    n = int32_t(pg.n);
    int32_t pos = bounded ? int32_t(pg.bound(kind, b.head(), uint32_t(b.size()), strict)) : ascending ? 0 : n;
    if (leaf && !ascending) --pos;
    stack[int(d)] = {page, pos};
    if (!leaf) page = pg.handle(uint32_t(pos));
  }
  depth = height;
  const int32_t pos = stack[int(height - 1)].pos;
  const bool positioned = (pos >= 0 && pos < n) || advance();
  if (positioned && beyondEnd()) depth = 0;
}

oid_t dbTreeIterator::next() {
  if (depth == 0) return 0;
  dbStore::criticalSection cs(*store);
  if (!store->isOpened() || store->treeEpoch() != epoch || store->treeVersion(index) != version) {
    stale = true;
    depth = 0;
    return 0;
  }
  try {
    oid_t result;
    {
      const frame& leaf = stack[int(height - 1)];
      dbPageRef ref(store->getPool(), store->pageForRead(leaf.page));
      treePage pg(*store, kind, ref.get(), true);
      if (leaf.pos < 0 || uint32_t(leaf.pos) >= pg.n) store->raiseDamage("Bad object record");
      result = pg.handle(uint32_t(leaf.pos));
    }
    if (advance() && beyondEnd()) depth = 0;
    return result;
  } catch (const dbException&) {
    depth = 0;
    throw;
  }
}

dbTreeIterator* dbBtree::openIterator(dbStore& store, oid_t index, uint32_t kind, const dbKeyBound& low,
                                      const dbKeyBound& high, bool ascending) {
  dbStore::criticalSection cs(store);
  if (!store.checkOpened()) return nullptr;
  indexRecord r;
  readIndex(store, index, r);
  if ((low.key || high.key) && kind != r.kind)
    store.raiseError(dbBadObject, "Type of the key doesn't match index type");
  dbTreeIterator* it = new dbTreeIterator;
  struct guard {
    dbTreeIterator* it;
    ~guard() { delete it; }
  } g{it};
  it->store = &store;
  it->index = index;
  it->version = store.treeVersion(index);
  it->epoch = store.treeEpoch();
  it->kind = r.kind;
  it->height = r.height;
  it->ascending = ascending;
  const uint32_t fixedSize = dbIsStringKind(r.kind) ? 0 : dbKeySize(r.kind);
  if (low.key) {
    it->hasLow = true;
    it->lowInclusive = low.inclusive;
    it->low.push(static_cast<const uint8_t*>(low.key), fixedSize ? fixedSize : low.size);
  }
  if (high.key) {
    it->hasHigh = true;
    it->highInclusive = high.inclusive;
    it->high.push(static_cast<const uint8_t*>(high.key), fixedSize ? fixedSize : high.size);
  }
  if (r.root != 0) {
    it->stack.size(int(r.height));
    it->stack[0].page = r.root;
    it->start();
  }
  g.it = nullptr;
  return it;
}

void dbBtree::search(dbStore& store, oid_t index, uint32_t kind, const dbKeyBound& low, const dbKeyBound& high,
                     tool::array<oid_t>& result) {
  dbStore::criticalSection cs(store);
  if (!store.checkOpened()) return;
  indexRecord r;
  readIndex(store, index, r);
  if ((low.key || high.key) && kind != r.kind) {
    store.reportError(dbBadObject, "Type of the key doesn't match index type");
    return;
  }
  dbTreeIterator* it = openIterator(store, index, kind, low, high, true);
  struct guard {
    dbTreeIterator* it;
    ~guard() { delete it; }
  } g{it};
  while (oid_t h = it->next()) result.push(h);
}
