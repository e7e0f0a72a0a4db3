/*
 * Collects as text what is wrong with the committed state of a database. The header picks one of
 * two root records, and a problem there ends the run, since the later passes seek and size their
 * buffers by its fields. index() then sorts the entries by handle range and flag bits and fills
 * extents, records, pageObjects and freeCount. The passes after it hold that shared state against
 * the bitmap, the lists and the trees, so index() has to run first.
 */
#include "tests/support/objstore_fsck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>

#include "engine/jsengine/storage/objstore/db_checksum.h"

namespace objstore_test {

namespace {

struct extent {
  uint64_t start, end;
  std::string what;
};

// One checker serves one run, because nothing clears what the passes gather. The reader is held by
// reference and must outlive the checker.
class checker {
 public:
  checker(const byte_reader& r, const fsck_options& o) : read(r), opt(o) {}

  std::vector<std::string> run() {
    if (!header()) return problems;
    index();
    overlaps();
    bitmap();
    freeList();
    descriptors();
    trees();
    if (opt.all_reachable) reachable();
    if (opt.copies_equal) copies();
    return problems;
  }

 private:
  void bad(const std::string& s) {
    if (problems.size() < 25) problems.push_back(s);
  }
  uint32_t u32(uint64_t pos) {
    uint8_t b[4];
    read(pos, b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }

  bool header() {
    const uint32_t k = u32(0);
    if (u32(8) != 1) bad("header not initialized");
    if (u32(4) > 1) bad("dirty word is " + std::to_string(u32(4)));
    if (k > 1) bad("rootIndex is " + std::to_string(k));
    if (!problems.empty()) return false;
    // Three header words come before two root records of ten words each: record 0 starts at byte
    // 12, record 1 at 12 + 40 = 52.
    const uint64_t r = 12 + 40 * k;
    fileSize = u32(r);
    indexPos = u32(r + 4);
    shadowPos = u32(r + 8);
    capacity = u32(r + 12);
    shadowCapacity = u32(r + 16);
    used = u32(r + 20);
    freeHead = u32(r + 24);
    bitmapEnd = u32(r + 28);
    rootOid = u32(r + 32);
    classChain = u32(r + 36);
    // bitmap() looks up the handles from 3 to bitmapEnd - 1 in idx without a bounds check, so at
    // least 4099 entries must be in use.
    if (used < 4099 || used > capacity) bad("handlesUsed " + std::to_string(used) + " outside the index");
    if (bitmapEnd <= 3 || bitmapEnd > 4099) bad("bitmapPageEnd " + std::to_string(bitmapEnd));
    // One bitmap page has 4096 * 8 bits for 32 bytes each and so covers 1 MiB: with bitmapEnd 5,
    // two pages allow a file of 2 MiB.
    if (fileSize > uint64_t(bitmapEnd - 3) << 20) bad("fileSize beyond the bitmap");
    if (indexPos % 4096 || shadowPos % 4096 || indexPos + 4 * capacity > fileSize ||
        shadowPos + 4 * shadowCapacity > fileSize) {
      bad("index copies outside the file");
    }
    if (capacity != shadowCapacity) bad("index copies of different capacity");
    return problems.empty();
  }

  void index() {
    idx.resize(used);
    std::vector<uint8_t> raw(4 * size_t(used));
    read(indexPos, raw.data(), raw.size());
    for (uint32_t h = 0; h < used; ++h) {
      idx[h] = uint32_t(raw[4 * h]) | uint32_t(raw[4 * h + 1]) << 8 | uint32_t(raw[4 * h + 2]) << 16 |
               uint32_t(raw[4 * h + 3]) << 24;
    }
    extents.push_back({0, 4096, "header"});
    extents.push_back({indexPos, indexPos + 4 * capacity, "index"});
    extents.push_back({shadowPos, shadowPos + 4 * shadowCapacity, "shadow index"});
    // The low bits are flags: 1 page, 2 uncommitted, 4 free. The rest is a position or, in a free
    // entry, the next free handle. So 0x5001 is a page at 0x5000, 0x5020 a record at 0x5020, and
    // 32812 (4101 * 8 + 4) a free handle followed by handle 4101.
    for (uint32_t h = 0; h < used; ++h) {
      const uint32_t e = idx[h];
      const std::string name = "handle " + std::to_string(h);
      if (e & 2) bad(name + " committed with the uncommitted flag");
      if (h == 0) {
        if (e != 4) bad(name + " entry " + std::to_string(e));
      } else if (h < 3) {
        if (e != 0) bad(name + " entry " + std::to_string(e));
      } else if (h < bitmapEnd) {
        if (!page(h, e)) bad(name + ": bitmap page entry " + std::to_string(e));
      } else if (h < 4099) {
        if (e != 4) bad(name + ": unused bitmap handle entry " + std::to_string(e));
      } else if (e == 0) {
        // handed out, no record yet
      } else if (e & 4) {
        if ((e & 7) != 4) bad(name + ": free entry with other flags");
        ++freeCount;
      } else if (e & 1) {
        if (!page(h, e)) bad(name + ": page object entry " + std::to_string(e));
      } else {
        record(h, e);
      }
    }
  }

  // A refused entry adds no extent, so overlaps() and bitmap() do not know its page. Bitmap pages
  // stay out of pageObjects, because trees() demands an owner for each page in there.
  bool page(uint32_t h, uint32_t e) {
    const uint64_t pos = e & ~4095u;
    if (!(e & 1) || (e & 4) || (e & 0xFF8) || pos < 4096 || pos + 4096 > fileSize) return false;
    extents.push_back({pos, pos + 4096, "page " + std::to_string(h)});
    if (h >= 4099) pageObjects.insert(h);
    return true;
  }

  // --- index trees ---

  // A key of a page: its bytes.
  using key_t = std::vector<uint8_t>;

  // Answers -1, 0 or 1. Signedness depends on the kind: under kind 3 the byte 0xFF is -1 and sorts
  // before 0x01, while the default case compares unsigned bytes and puts it after.
  static int compareKeys(uint32_t kind, const key_t& a, const key_t& b) {
    auto le = [](const key_t& k, size_t n) {
      uint64_t v = 0;
      for (size_t i = 0; i < n && i < k.size(); ++i) v |= uint64_t(k[i]) << (8 * i);
      return v;
    };
    auto cmp = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    switch (kind) {
      case 0:
      case 1:
      case 2: return cmp(uint32_t(le(a, 4)), uint32_t(le(b, 4)));
      case 3: return cmp(int8_t(le(a, 1)), int8_t(le(b, 1)));
      case 4: return cmp(int32_t(le(a, 4)), int32_t(le(b, 4)));
      case 5:
      case 10: return cmp(int64_t(le(a, 8)), int64_t(le(b, 8)));
      case 6: {
        double x, y;
        const uint64_t xa = le(a, 8), yb = le(b, 8);
        std::memcpy(&x, &xa, 8);
        std::memcpy(&y, &yb, 8);
        // NaN equals NaN and sorts after every number. A plain comparison would answer 0 for NaN
        // against anything and hide a misplaced key.
        if (x != x || y != y) return cmp(int(x != x), int(y != y));
        return cmp(x, y);
      }
      default: {
        const size_t n = std::min(a.size(), b.size());
        const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
        if (c) return c < 0 ? -1 : 1;
        return cmp(a.size(), b.size());
      }
    }
  }

  // Every index record's tree: pages are page objects of no other tree and
  // of no other place in it, all leaves lie at the height, keys are in
  // order inside each page and within the separators above them (strictly
  // so in a unique tree), string pages hold their keys inside the key area;
  // every page object belongs to a tree.
  void trees() {
    std::set<uint32_t> owned;
    for (const auto& [h, r] : records) {
      if (r.cw != 2 || r.size != 28) continue;
      const uint32_t root = u32(r.pos + 8), height = u32(r.pos + 12), kind = u32(r.pos + 16);
      const bool unique = u32(r.pos + 24) != 0;
      const std::string name = "index " + std::to_string(h);
      if (!(kind <= 7 || kind == 10 || kind == 11)) bad(name + ": key kind " + std::to_string(kind));
      // An empty tree has root 0 and height 0 together. The limit of 64 bounds the recursion of
      // subtree().
      if ((root == 0) != (height == 0) || height > 64) {
        bad(name + ": root " + std::to_string(root) + " with height " + std::to_string(height));
        continue;
      }
      if (root == 0) continue;
      const key_t* last = nullptr;
      key_t lastKey;
      subtree(name, kind, unique, root, height, nullptr, nullptr, owned, lastKey, last);
    }
    for (uint32_t pg : pageObjects) {
      if (!owned.count(pg)) bad("page object " + std::to_string(pg) + " belongs to no index");
    }
  }

  // Goes depth first and left to right, so leaves come in key order and last carries the previous
  // key from one leaf to the next. lo and hi are the separators around this page, null at the
  // outer edges; they point into keys of the calling levels, which stay unchanged meanwhile.
  void subtree(const std::string& name, uint32_t kind, bool unique, uint32_t pg, uint32_t level, const key_t* lo,
               const key_t* hi, std::set<uint32_t>& owned, key_t& lastKey, const key_t*& last) {
    const std::string where = name + " page " + std::to_string(pg);
    if (pg >= used || !pageObjects.count(pg)) {
      bad(where + " is no page object");
      return;
    }
    // The page is entered before its children are visited, so a cycle of pages ends here too.
    if (!owned.insert(pg).second) {
      bad(where + " is used twice");
      return;
    }
    const bool str = kind == 7 || kind == 11, leaf = level == 1;
    const uint32_t ks = kind == 3 ? 1 : (kind == 5 || kind == 6 || kind == 10) ? 8 : 4;
    std::vector<uint8_t> p(4096);
    read(idx[pg] & ~4095u, p.data(), 4096);
    auto le32 = [&](size_t at) {
      return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
    };
    auto le16 = [&](size_t at) { return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8; };
    const uint32_t n = le32(0), entries = leaf ? n : n + 1;
    // The limit counts a key slot for each handle, also for the last child, which has no key. With
    // 8-byte keys it is 4088 / 12 = 340: up to 340 keys in a leaf, 339 in an inner page.
    const uint32_t maxEntries = str ? 4088 / 8 : 4088 / (ks + 4);
    if (entries > maxEntries) {
      bad(where + " holds " + std::to_string(n) + " items");
      return;
    }
    std::vector<key_t> keys(n);
    std::vector<uint32_t> handles(entries);
    if (str) {
      // Entries of handle, key length and key offset grow up from byte 8; the key bytes fill the
      // end of the page. Offsets count from byte 8, so with size 10 the keys lie in page bytes
      // 4086 to 4095.
      const uint32_t size = le32(4);
      if (size + 8 * entries > 4088) {
        bad(where + ": key bytes overflow the entries");
        return;
      }
      std::vector<std::pair<uint32_t, uint32_t>> spans;
      uint64_t total = 0;
      for (uint32_t i = 0; i < entries; ++i) {
        handles[i] = le32(8 + 8 * i);
        if (i == n) break;
        const uint32_t len = le16(12 + 8 * i), off = le16(14 + 8 * i);
        if (len > 2040 || off < 4088 - size || off + len > 4088) {
          bad(where + ": key " + std::to_string(i) + " outside the key area");
          return;
        }
        keys[i].assign(p.begin() + 8 + off, p.begin() + 8 + off + len);
        total += len;
        // An empty key takes no bytes, and its offset inside another key must not count as an
        // overlap.
        if (len) spans.push_back({off, off + len});
      }
      std::sort(spans.begin(), spans.end());
      for (size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second) bad(where + ": keys overlap");
      }
      if (total != size) bad(where + ": size " + std::to_string(size) + " but keys of " + std::to_string(total));
    } else {
      // Keys grow up from byte 8 and handles grow down from the page end: handle 0 at 4092, handle
      // 1 at 4088.
      for (uint32_t i = 0; i < n; ++i) keys[i].assign(p.begin() + 8 + ks * i, p.begin() + 8 + ks * (i + 1));
      for (uint32_t i = 0; i < entries; ++i) handles[i] = le32(4092 - 4 * i);
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0 && compareKeys(kind, keys[i - 1], keys[i]) > 0)
        bad(where + ": keys out of order at " + std::to_string(i));
      if (lo && compareKeys(kind, keys[i], *lo) < 0) bad(where + ": key " + std::to_string(i) + " below its separator");
      if (hi && compareKeys(kind, keys[i], *hi) > 0) bad(where + ": key " + std::to_string(i) + " above its separator");
    }
    if (leaf) {
      for (uint32_t i = 0; i < n; ++i) {
        // last moves on with each key, so neighbours in one leaf are compared here as well. In a
        // unique tree an equal key (result 0) is already an error, otherwise only a smaller one
        // is.
        if (last && compareKeys(kind, *last, keys[i]) >= (unique ? 0 : 1)) {
          bad(where + ": key " + std::to_string(i) + " out of order across leaves");
        }
        lastKey = keys[i];
        last = &lastKey;
      }
      return;
    }
    for (uint32_t i = 0; i <= n; ++i) {
      // Child i lies between keys[i - 1] and keys[i]. With n = 2, child 0 gets lo and keys[0],
      // child 1 keys[0] and keys[1], child 2 keys[1] and hi.
      subtree(name, kind, unique, handles[i], level - 1, i == 0 ? lo : &keys[i - 1], i == n ? hi : &keys[i], owned,
              lastKey, last);
    }
  }

  // A record whose place or size is impossible is not entered, and later passes treat its handle
  // as having none. After a wrong checksum or class word the record is reported but kept.
  void record(uint32_t h, uint32_t e) {
    const uint64_t pos = e & ~31u;
    const std::string name = "record " + std::to_string(h);
    if ((e & 31) || pos < 4096 || pos + 8 > fileSize) {
      bad(name + " at " + std::to_string(pos) + " outside the file");
      return;
    }
    const uint32_t word = u32(pos), size = u32(pos + 4);
    // format 3: bit 31 marks a record with a 16-byte header whose last 8
    // bytes are the checksum of the class word, the size and the body
    const bool checked = word & 0x80000000u;
    const uint32_t cw = word & 0x7FFFFFFFu, head = checked ? 16 : 8;
    if (size < head || pos + size > fileSize) {
      bad(name + " of size " + std::to_string(size) + " outside the file");
      return;
    }
    if (checked) {
      if (cw < 4099) bad(name + ": a checksum on a system record");
      std::vector<uint8_t> bytes(size);
      read(pos, bytes.data(), size);
      uint64_t stored = 0;
      for (int i = 7; i >= 0; --i) stored = stored << 8 | bytes[8 + size_t(i)];
      if (stored != dbRecordChecksum(bytes.data(), bytes.data() + 16, size - 16)) bad(name + ": checksum");
    }
    if (cw == 2 && size != 28) bad(name + ": index record of size " + std::to_string(size));
    if (cw != 1 && cw != 2 && (cw < 4099 || cw >= used)) bad(name + ": class word " + std::to_string(cw));
    records[h] = {pos, cw, size, head};
    // Space is taken in quanta of 32 bytes: a record of 41 bytes occupies 64.
    extents.push_back({pos, pos + ((size + 31) & ~31u), name});
  }

  // Comparing neighbours is enough once sorted by start: an extent that reaches into a later one
  // also reaches into the one right after it. Not every overlapping pair is named.
  void overlaps() {
    std::vector<extent> sorted = extents;
    std::sort(sorted.begin(), sorted.end(), [](const extent& a, const extent& b) { return a.start < b.start; });
    for (size_t i = 1; i < sorted.size(); ++i) {
      if (sorted[i].start < sorted[i - 1].end) bad(sorted[i - 1].what + " overlaps " + sorted[i].what);
    }
  }

  void bitmap() {
    const uint64_t quanta = uint64_t(bitmapEnd - 3) * 32768;
    std::vector<uint8_t> want(quanta / 8, 0);
    for (const extent& x : extents) {
      // The end is rounded up to a whole quantum: bytes 4096 to 4159 set the bits 128 and 129,
      // which are bits 0 and 1 of want[16].
      for (uint64_t q = x.start / 32; q < (x.end + 31) / 32 && q < quanta; ++q) want[q / 8] |= uint8_t(1 << (q % 8));
    }
    uint64_t mismatches = 0;
    for (uint32_t i = 0; i < bitmapEnd - 3; ++i) {
      const uint32_t e = idx[3 + i];
      std::vector<uint8_t> have(4096);
      read(e & ~4095u, have.data(), 4096);
      for (uint32_t j = 0; j < 4096; ++j) {
        const uint8_t diff = have[j] ^ want[uint64_t(i) * 4096 + j];
        if (!diff) continue;
        for (int b = 0; b < 8; ++b) {
          if (!(diff & (1 << b))) continue;
          // Three places are named and the rest only counted, so that this pass cannot use up the
          // 25 messages.
          if (++mismatches <= 3) {
            // For i = 1, j = 2, b = 3 the quantum is 32768 + 16 + 3 = 32787, at position 1049184.
            const uint64_t pos = ((uint64_t(i) * 32768) + 8 * j + b) * 32;
            bad(std::string((have[j] >> b) & 1 ? "leaked" : "unmarked") + " quantum at " + std::to_string(pos));
          }
        }
      }
    }
    if (mismatches > 3) bad(std::to_string(mismatches) + " bitmap bits wrong in all");
  }

  void freeList() {
    std::set<uint32_t> seen;
    // seen stops a circular list and also counts the handles; a free handle the list does not
    // reach shows up as a difference from freeCount.
    for (uint32_t h = freeHead; h != 0;) {
      if (h < 4099 || h >= used || !(idx[h] & 4) || !seen.insert(h).second) {
        bad("free list broken at handle " + std::to_string(h));
        return;
      }
      h = idx[h] >> 3;
    }
    if (seen.size() != freeCount) {
      bad("free list holds " + std::to_string(seen.size()) + " of " + std::to_string(freeCount) + " free handles");
    }
  }

  void descriptors() {
    std::set<uint32_t> seen;
    for (uint32_t h = classChain; h != 0;) {
      auto it = records.find(h);
      // The least size of 13 is 8 bytes of header, 4 for the next handle and the final zero byte.
      if (h >= used || it == records.end() || it->second.cw != 1 || it->second.size < 13 || !seen.insert(h).second) {
        bad("descriptor chain broken at handle " + std::to_string(h));
        return;
      }
      uint8_t last;
      read(it->second.pos + it->second.size - 1, &last, 1);
      if (last != 0) bad("descriptor " + std::to_string(h) + " body not terminated");
      h = u32(it->second.pos + 8);
    }
    for (const auto& [h, r] : records) {
      if (r.cw == 1 && !seen.count(h)) bad("descriptor " + std::to_string(h) + " not in the chain");
    }
  }

  // Follows references from rootOid through object bodies and index leaves. Descriptors are
  // exempt, because the class word that names them is not followed.
  void reachable() {
    std::set<uint32_t> reached;
    std::deque<uint32_t> queue;
    auto mark = [&](uint32_t h) {
      if (h != 0 && h < used && reached.insert(h).second) queue.push_back(h);
    };
    mark(rootOid);
    while (!queue.empty()) {
      const uint32_t h = queue.front();
      queue.pop_front();
      auto it = records.find(h);
      if (it == records.end()) continue;
      const auto& r = it->second;
      if (r.cw == 2) {
        tree(u32(r.pos + 8), u32(r.pos + 12), u32(r.pos + 16), mark);
      } else if (r.cw >= 4099) {
        std::vector<uint8_t> body(r.size - r.head);
        read(r.pos + r.head, body.data(), body.size());
        size_t p = 0;
        while (p < body.size()) {
          // The low four bits are the tag, the high four a short length: 0x37 is tag 7 with 3
          // bytes after it. For tags 7 and 11, a high half of 0 means that a 4-byte length
          // follows.
          const uint8_t tag = body[p] & 15, n = body[p] >> 4;
          ++p;
          auto le = [&](size_t at) {
            return at + 4 <= body.size() ? uint32_t(body[at]) | uint32_t(body[at + 1]) << 8 |
                                               uint32_t(body[at + 2]) << 16 | uint32_t(body[at + 3]) << 24
                                         : 0u;
          };
          if (tag <= 2) {
            mark(le(p));
            p += 4;
          } else if (tag == 3) {
            p += 1;
          } else if (tag == 4) {
            p += 4;
          } else if (tag == 5 || tag == 6 || tag == 10) {
            p += 8;
          } else if (tag == 7 || tag == 11) {
            p += n ? n : 4 + le(p);
          } else if (tag == 8 || tag == 9) {
            p += n ? 0 : 4;
          }
        }
      }
    }
    for (const auto& [h, r] : records) {
      if (r.cw != 1 && !reached.count(h)) bad("record " + std::to_string(h) + " unreachable after a collection");
    }
  }

  // Goes down one level at a time and marks the handles found in the leaves; key order is left to
  // trees().
  template <class Mark> void tree(uint32_t root, uint32_t height, uint32_t kind, Mark& mark) {
    if (root == 0) return;
    const bool strings = kind == 7 || kind == 11;
    std::vector<uint32_t> level{root};
    for (uint32_t depth = height; depth > 0 && depth < 64; --depth) {
      std::vector<uint32_t> next;
      for (uint32_t pg : level) {
        if (pg >= used || !(idx[pg] & 1)) {
          bad("tree page " + std::to_string(pg) + " is no page object");
          return;
        }
        const uint64_t pos = idx[pg] & ~4095u;
        const uint32_t n = std::min(u32(pos), 1022u);
        for (uint32_t i = 0; i < (depth == 1 ? n : n + 1); ++i) {
          const uint32_t h = u32(pos + (strings ? 8 + 8 * i : 4092 - 4 * i));
          depth == 1 ? mark(h) : next.push_back(h);
        }
      }
      level = std::move(next);
    }
  }

  void copies() {
    std::vector<uint8_t> a(4 * size_t(used)), b(4 * size_t(used));
    read(indexPos, a.data(), a.size());
    read(shadowPos, b.data(), b.size());
    for (size_t i = 0; i < a.size(); i += 4) {
      if (std::memcmp(&a[i], &b[i], 4) != 0) {
        bad("index copies differ at handle " + std::to_string(i / 4));
        return;
      }
    }
  }

  // cw is the class word without the checksum bit; head is the header length, 8 or 16, after which
  // the body starts.
  struct rec {
    uint64_t pos;
    uint32_t cw, size, head;
  };
  const byte_reader& read;
  fsck_options opt;
  std::vector<std::string> problems;
  uint64_t fileSize = 0, indexPos = 0, shadowPos = 0;
  uint32_t capacity = 0, shadowCapacity = 0, used = 0, freeHead = 0, bitmapEnd = 0, rootOid = 0, classChain = 0;
  std::vector<uint32_t> idx;
  std::vector<extent> extents;
  std::map<uint32_t, rec> records;
  std::set<uint32_t> pageObjects;
  size_t freeCount = 0;
};

}  // namespace

std::vector<std::string> fsck(const byte_reader& read, const fsck_options& options) {
  return checker(read, options).run();
}

std::vector<std::string> fsck(const image& img, const fsck_options& options) {
  return fsck([&img](uint64_t pos, uint8_t* buf, size_t n) { img.read(pos, buf, n); }, options);
}

std::vector<std::string> fsck_file(const std::string& path, const fsck_options& options) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // An empty list would mean a sound file, so a failed open has to be a problem line.
  if (fd < 0) return {"cannot open " + path};
  auto problems = fsck(
      [fd](uint64_t pos, uint8_t* buf, size_t n) {
        // Whatever lies past the end of the file stays zero, as byte_reader promises. pread may
        // deliver less than asked, hence the loop.
        std::memset(buf, 0, n);
        size_t done = 0;
        while (done < n) {
          const ssize_t r = ::pread(fd, buf + done, n - done, off_t(pos + done));
          if (r <= 0) break;
          done += size_t(r);
        }
      },
      options);
  ::close(fd);
  return problems;
}

std::string describe(const std::vector<std::string>& problems) {
  std::string s;
  for (const std::string& p : problems) s += "\n  " + p;
  return s;
}

}  // namespace objstore_test
