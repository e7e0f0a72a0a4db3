// The B-tree indexes of dbStore: a random workload against a model, the
// page layout at the edges, iterators that outlive changes, and trees of a
// damaged file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_btree.h"
#include "engine/jsengine/storage/objstore/objstore.h"
#include "tests/support/objstore_fixture.h"

namespace {

using namespace objstore_test;
using bytes = std::vector<uint8_t>;

// Lays out the low n bytes of v, lowest byte first, so that keys reach the index in the same byte
// form whatever the byte order of the host. n may not exceed 8, the width of v: le(0x102, 4) gives
// 02 01 00 00.
bytes le(uint64_t v, size_t n) {
  bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(v >> (8 * i));
  return b;
}
// The cast keeps the two's complement pattern of a negative key: -1 becomes FF FF FF FF.
bytes i32(int32_t v) { return le(uint32_t(v), 4); }
bytes f64(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return le(bits, 8);
}
bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// The model's key order, written from the key kinds alone.
struct key_less {
  // Decides how operator() reads the bytes: 4 is a 32-bit integer, 5 and 10 are 64-bit integers, 6
  // is a double, and the rest compare as byte strings. Both operands need the full width of their
  // kind, since the fixed kinds index the bytes without a length check.
  uint32_t kind;
  static int64_t s64(const bytes& b) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= uint64_t(b[i]) << (8 * i);
    return int64_t(v);
  }
  static double dbl(const bytes& b) {
    const int64_t v = s64(b);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
  }
  bool operator()(const bytes& a, const bytes& b) const {
    switch (kind) {
      case 4:
        // The bytes are put together and then read as signed. Comparing them as they lie would put
        // 256 (00 01 00 00) before 1 (01 00 00 00) and -1 after both.
        return int32_t(a[0] | a[1] << 8 | a[2] << 16 | uint32_t(a[3]) << 24) <
               int32_t(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
      case 5:
      case 10: return s64(a) < s64(b);
      case 6: {
        const double x = dbl(a), y = dbl(b);
        // NaN sorts after every number and is equivalent to itself: 1 against NaN is true, NaN
        // against 1 and NaN against NaN are false. With a plain x < y it would be equivalent to
        // every number, which breaks the strict ordering a multimap relies on.
        if (std::isnan(x) || std::isnan(y)) return !std::isnan(x) && std::isnan(y);
        return x < y;
      }
      // std::string compares its characters as unsigned bytes, and a key that is a prefix of
      // another sorts first, so the empty key precedes all others.
      default: return std::string(a.begin(), a.end()) < std::string(b.begin(), b.end());
    }
  }
};

using model_t = std::multimap<bytes, oid_t, key_less>;

// The helpers work on the tree named by index, with key kind kind. make() points both at a new
// tree and leaves an earlier one in the store, so a test may call it repeatedly.
struct BtreeTest : memory_store_test {
  oid_t index = 0;
  uint32_t kind = 4;

  void make(uint32_t k, bool unique) {
    kind = k;
    index = dbBtree::create(*store, k, unique);
    ASSERT_NE(index, 0u);
  }
  // Returns false when a unique tree already holds the key and replace is off, or when the key is
  // too long. With replace, the first entry of an existing key takes obj.
  bool insert(const bytes& key, oid_t obj, bool replace = false) {
    return dbBtree::insert(*store, index, key.data(), kind, uint32_t(key.size()), obj, replace);
  }
  // An obj of 0 removes by key alone, which only a unique tree accepts. Any other obj must belong
  // to an entry with this key, or nothing is removed and the answer is false.
  bool remove(const bytes& key, oid_t obj) {
    return dbBtree::remove(*store, index, key.data(), kind, uint32_t(key.size()), obj);
  }
  // A bound (the empty key is a bound too: its pointer is not null).
  static dbKeyBound bound(const bytes* k, bool inclusive) {
    // Static, because the returned bound carries this address out of the function. An empty vector
    // may give a null data(), which would turn a bound on the empty key into no bound at all.
    static const uint8_t none = 0;
    return {k ? (k->empty() ? &none : k->data()) : nullptr, k ? uint32_t(k->size()) : 0, inclusive};
  }
  std::vector<oid_t> search(const bytes* lo, bool loInc, const bytes* hi, bool hiInc) {
    tool::array<oid_t> out;
    dbBtree::search(*store, index, kind, bound(lo, loInc), bound(hi, hiInc), out);
    return std::vector<oid_t>(out.begin(), out.end());
  }
  std::vector<oid_t> iterate(const bytes* lo, bool loInc, const bytes* hi, bool hiInc, bool ascending) {
    std::unique_ptr<dbTreeIterator> it(
        dbBtree::openIterator(*store, index, kind, bound(lo, loInc), bound(hi, hiInc), ascending));
    std::vector<oid_t> out;
    while (oid_t h = it->next()) out.push_back(h);
    // next() answers 0 both at the end of the range and after a change to the tree, so this check
    // is what shows that the list is complete.
    EXPECT_FALSE(it->invalidated());
    return out;
  }
  // The index record's root and height.
  std::pair<oid_t, uint32_t> rootAndHeight() {
    dbGetTie tie;
    store->objectForRead(index, tie);
    // The root handle lies at byte 8 of the index record and the height at byte 12. A tree of a
    // single leaf has height 1; an emptied tree gives root 0 and height 0.
    return {tool::get_le32(tie.get() + 8), tool::get_le32(tie.get() + 12)};
  }
  uint32_t items(oid_t page) {
    dbPageRef ref(store->getPool(), store->pageForRead(page));
    return tool::get_le32(ref.get());
  }
  // Only for integer trees: 4-byte keys grow upward from byte 8, behind the header whose first
  // word is the item count.
  int32_t fixedKey(oid_t page, uint32_t i) {
    dbPageRef ref(store->getPool(), store->pageForRead(page));
    return int32_t(tool::get_le32(ref.get() + 8 + 4 * i));
  }
  // Child handles grow downward from the page end: child 0 is at byte 4092, child 1 at 4088. An
  // interior page of n keys has n + 1 children, so i may equal items(page).
  oid_t child(oid_t page, uint32_t i) {
    dbPageRef ref(store->getPool(), store->pageForRead(page));
    return tool::get_le32(ref.get() + 4092 - 4 * i);
  }
  // The commit comes first because fsck reads the durable image of the disk. A failed ASSERT here
  // returns only from this helper; a caller that must stop as well wraps the call in
  // ASSERT_NO_FATAL_FAILURE.
  void commitAndCheck() {
    store->commit();
    const auto problems = fsck(disk->durable);
    ASSERT_TRUE(problems.empty()) << describe(problems);
  }
};

// --- the model ------------------------------------------------------------------------

// What the model expects from a search or an iteration between bounds.
std::vector<oid_t> expected(const model_t& m, const bytes* lo, bool loInc, const bytes* hi, bool hiInc, bool asc) {
  std::vector<oid_t> out;
  const key_less less = m.key_comp();
  for (const auto& [k, v] : m) {
    // Once k < lo is ruled out, !less(*lo, k) means that the two are equal, and an exclusive bound
    // drops such keys. With lo = 5 exclusive, 5 is skipped and 6 stays. A null bound skips the
    // test.
    if (lo && (less(k, *lo) || (!loInc && !less(*lo, k)))) continue;
    if (hi && (less(*hi, k) || (!hiInc && !less(k, *hi)))) continue;
    out.push_back(v);
  }
  if (!asc) {
    // Descending lists equal keys in reverse as well.
    std::reverse(out.begin(), out.end());
  }
  return out;
}

// Draws from the generator of the test by reference, so keys and operations form one repeatable
// sequence. The generator must outlive this object.
struct key_maker {
  uint32_t kind;
  std::mt19937& rng;
  bytes operator()() {
    switch (kind) {
      case 4: return i32(int32_t(rng() % 4000) - 2000);  // collisions are wanted
      case 5:
      // The factor repeats the small number in both 32-bit halves while keeping the order: 2
      // becomes 0x200000002. Keys thus use the full width, yet only 3,000 values exist and
      // collisions stay frequent.
      case 10: return le(uint64_t(int64_t(rng() % 3000) - 1500) * 0x100000001ull, 8);
      case 6: {
        const uint32_t r = rng() % 1000;
        if (r == 0) return f64(std::numeric_limits<double>::quiet_NaN());
        if (r == 1) return f64(-std::numeric_limits<double>::infinity());
        // Quarters from -375 to 374.75 are exact in binary, so equal keys also have equal bytes.
        return f64(double(int(rng() % 3000) - 1500) / 4);
      }
      default: {
        // Mostly short keys, some of them near the limit: pages of one or
        // two keys make the tree deep.
        const uint32_t r = rng() % 10;
        // Six keys in ten have 0 to 11 bytes, two have 100 to 999, and two have 1800 to 2040, the
        // longest length the index accepts.
        const size_t n = r < 6 ? rng() % 12 : r < 8 ? 100 + rng() % 900 : 1800 + rng() % 241;
        std::string s(n, 'a');
        const std::string prefix = std::to_string(rng() % 500);
        // A key shorter than its number keeps only the first digits: with n = 2, "417" gives "41".
        // Short keys therefore collide often, and length 0 gives the empty key.
        for (size_t i = 0; i < n; ++i) s[i] = i < prefix.size() ? prefix[i] : char('a' + rng() % 3);
        return text(s);
      }
    }
  }
};

struct ModelCase {
  uint32_t kind;
  bool unique;
  const char* why;
};

class BtreeModel : public BtreeTest, public ::testing::WithParamInterface<ModelCase> {};

// Each operation is applied to the tree and to the model, and after each batch the two must agree.
// In the early batches about 25 percent of the draws remove, 5 try a removal that must fail, 7
// replace and 63 insert; later the shares are 60, 5, 7 and 28. A draw that finds nothing to work
// on falls through to a later branch.
TEST_P(BtreeModel, RandomWorkloadMatchesAMultimap) {
  const ModelCase c = GetParam();
  make(c.kind, c.unique);
  std::mt19937 rng(c.kind * 7 + c.unique);
  key_maker keyOf{c.kind, rng};
  // A multimap would normally append an equal key behind the older ones. The insertions below pass
  // lower_bound as the hint, which puts the new entry in front, the order in which the tree lists
  // duplicates.
  model_t model(key_less{c.kind});
  // Keys stay here after their entries are removed, and may be listed twice. They supply the
  // removals that must fail and query bounds that may or may not still be present.
  std::vector<bytes> used;
  // Starts far above 7, the object that the failing removals name, so no entry can ever match it.
  oid_t nextObject = 100000;
  const int batches = c.kind == 7 ? 6 : 8, perBatch = c.kind == 7 ? 250 : 700;
  uint32_t maxHeight = 0;
  for (int batch = 0; batch < batches; ++batch) {
    // Later batches remove more than they add, so the tree shrinks again.
    const uint32_t removeShare = batch < batches / 2 ? 25 : 60;
    for (int op = 0; op < perBatch; ++op) {
      const uint32_t r = rng() % 100;
      if (r < removeShare && !model.empty()) {
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        const bytes k = it->first;
        const oid_t obj = it->second;
        // A unique tree may remove by key alone; the first entry of the key goes.
        const bool byKey = c.unique && rng() % 2;
        ASSERT_TRUE(remove(k, byKey ? 0 : obj));
        model.erase(byKey ? model.lower_bound(k) : it);
      } else if (r < removeShare + 5 && !used.empty()) {
        // A key whose entry is gone, or an object the key does not hold.
        const bytes k = used[rng() % used.size()];
        auto range = model.equal_range(k);
        const bool there = range.first != range.second;
        EXPECT_EQ(remove(k, 7), false);
        // Removal by key alone is tried only when the key is gone. With an entry present it would
        // succeed, and the model would no longer match the tree.
        if (c.unique && !there) {
          EXPECT_FALSE(remove(k, 0));
        }
      } else if (r < removeShare + 12 && !model.empty()) {
        // Replace: the first entry of an existing key gets a new object.
        auto it = model.begin();
        std::advance(it, rng() % model.size());
        const bytes k = it->first;
        const oid_t obj = nextObject++;
        ASSERT_TRUE(insert(k, obj, true));
        model.lower_bound(k)->second = obj;
      } else {
        const bytes k = keyOf();
        const oid_t obj = nextObject++;
        const bool exists = model.count(k) > 0;
        const bool done = insert(k, obj);
        if (c.unique && exists) {
          ASSERT_FALSE(done);
        } else {  // NOLINT
          ASSERT_TRUE(done);
          // A new duplicate stands before the older ones.
          model.emplace_hint(model.lower_bound(k), k, obj);
          used.push_back(k);
        }
      }
    }
    // The later batches shrink the tree, so the greatest height has to be recorded along the way.
    maxHeight = std::max(maxHeight, rootAndHeight().second);
    ASSERT_NO_FATAL_FAILURE(commitAndCheck()) << "batch " << batch;
    // Everything, both ways, then random ranges with every bound kind.
    ASSERT_EQ(search(nullptr, true, nullptr, true), expected(model, nullptr, true, nullptr, true, true));
    ASSERT_EQ(iterate(nullptr, true, nullptr, true, false), expected(model, nullptr, true, nullptr, true, false));
    for (int q = 0; q < 30; ++q) {
      bytes a = used.empty() || rng() % 3 == 0 ? keyOf() : used[rng() % used.size()];
      bytes b = used.empty() || rng() % 3 == 0 ? keyOf() : used[rng() % used.size()];
      // The bounds are ordered before their addresses are taken. They may still be equal, in which
      // case one exclusive side makes the expected list empty.
      if (model.key_comp()(b, a)) std::swap(a, b);
      const bool loInc = rng() % 2, hiInc = rng() % 2, asc = rng() % 2;
      const bytes* lo = rng() % 5 ? &a : nullptr;
      const bytes* hi = rng() % 5 ? &b : nullptr;
      const auto want = expected(model, lo, loInc, hi, hiInc, asc);
      ASSERT_EQ(iterate(lo, loInc, hi, hiInc, asc), want) << "query " << q << " ascending " << asc;
      if (asc) {
        ASSERT_EQ(search(lo, loInc, hi, hiInc), want) << "query " << q;
      }
    }
  }
  EXPECT_TRUE(errors().empty()) << error_text();
  if (c.kind == 7) {
    EXPECT_GE(maxHeight, 5u) << "long keys make deep trees";
  }
  // Emptied at the end: the tree is gone but its record.
  for (auto it = model.begin(); it != model.end(); it = model.erase(it)) ASSERT_TRUE(remove(it->first, it->second));
  EXPECT_EQ(rootAndHeight(), std::make_pair(oid_t(0), 0u));
  commitAndCheck();
}

// The page sizes follow from an 8-byte header and a 4-byte handle beside each key: 511 integers
// take 8 + 511 * 8 = 4096 bytes, exactly a page; 340 longs take 8 + 340 * 12 = 4088, and one more
// would not fit.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BtreeModel,
    ::testing::Values(ModelCase{4, true, "integers: 511 keys a page"}, ModelCase{4, false, "duplicates across pages"},
                      ModelCase{10, true, "longs: 340 keys a page"}, ModelCase{5, false, "dates"},
                      ModelCase{6, true, "floats with NaN and infinity"}, ModelCase{6, false, "float duplicates"},
                      ModelCase{7, true, "string keys up to 2040 bytes"},
                      ModelCase{7, false, "long duplicate strings across pages"}),
    [](const ::testing::TestParamInfo<ModelCase>& i) {
      // GoogleTest needs a distinct name for each case, such as Kind4Unique. A second case with
      // the same kind and uniqueness would clash.
      return std::string("Kind") + std::to_string(i.param.kind) + (i.param.unique ? "Unique" : "Multi");
    });

TEST_F(BtreeTest, AFixedKeyTreeGrowsToThreeLevelsAndShrinksBack) {
  // 8-byte keys: 340 a page. Ascending keys leave leaves half full, so the
  // root splits past about 58,000 keys; removing them in random order
  // merges and balances interior pages. A pool that holds the whole tree
  // keeps the memory disk out of the way.
  store->close();
  store = make_store(true, 2048, 100);
  ASSERT_TRUE(store->open(new fault_file(disk), 0));
  make(10, true);
  std::mt19937 rng(3);
  std::vector<int64_t> keys(60000);
  // The keys run from -200000 to 219993. Adding 300000 gives objects from 100000 up, so none is 0,
  // the value that stands for no object.
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = int64_t(i) * 7 - 200000;
  for (int64_t k : keys) ASSERT_TRUE(insert(le(uint64_t(k), 8), oid_t(k + 300000)));
  // Each split leaves about 170 keys behind, so 60,000 keys need about 353 leaves, more than the
  // 341 children one root can hold.
  EXPECT_EQ(rootAndHeight().second, 3u);
  commitAndCheck();
  std::shuffle(keys.begin(), keys.end(), rng);
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(remove(le(uint64_t(keys[i]), 8), 0));
    if (i == keys.size() / 2) {
      commitAndCheck();
      // The key at position i has just been removed, so the survivors start one further on. They
      // are sorted because the search answers in index order.
      std::vector<int64_t> rest(keys.begin() + int(i) + 1, keys.end());
      std::sort(rest.begin(), rest.end());
      std::vector<oid_t> want;
      for (int64_t k : rest) want.push_back(oid_t(k + 300000));
      ASSERT_EQ(search(nullptr, true, nullptr, true), want);
    }
  }
  EXPECT_EQ(rootAndHeight(), std::make_pair(oid_t(0), 0u));
  commitAndCheck();
}

// --- the edges of the page layout -----------------------------------------------------

TEST_F(BtreeTest, The512thIntegerKeySplitsTheRootLeaf255To257) {
  make(4, true);
  for (int32_t i = 0; i < 511; ++i) ASSERT_TRUE(insert(i32(i * 2), oid_t(5000 + i)));
  auto [leaf, height] = rootAndHeight();
  EXPECT_EQ(height, 1u);
  EXPECT_EQ(items(leaf), 511u);
  // The leaf is exactly full with 511 keys, so this one forces the split: 512 keys become 255 and
  // 257. Key 1 falls between 0 and 2, in the lower half.
  ASSERT_TRUE(insert(i32(1), 9999));
  auto [root, h2] = rootAndHeight();
  ASSERT_EQ(h2, 2u);
  EXPECT_EQ(items(root), 1u);
  const oid_t left = child(root, 0), right = child(root, 1);
  EXPECT_EQ(right, leaf) << "the old leaf keeps the upper keys";
  EXPECT_EQ(items(left), 255u);
  EXPECT_EQ(items(right), 257u);
  // Keys 0, 1, 2, 4, 6, ...: the 255th smallest is 506.
  EXPECT_EQ(fixedKey(root, 0), 506);
  // The separator in the root is a copy: the greatest key of the left leaf, at index 254, stays in
  // the leaf too.
  EXPECT_EQ(fixedKey(left, 254), 506);
  commitAndCheck();
}

TEST_F(BtreeTest, StringKeysUpTo2040BytesAndTheEmptyKey) {
  make(7, true);
  struct row {
    size_t length;
    bool accepted;
    const char* why;
  } rows[] = {{2040, true, "the longest key"},
              {2041, false, "one byte more"},
              {0, true, "the empty key"},
              {1, true, "a short key"}};
  for (const row& r : rows) {
    errors().clear();
    const bytes k(r.length, 'k');
    EXPECT_EQ(insert(k, oid_t(5000 + r.length)), r.accepted) << r.why;
    EXPECT_EQ(error_text(), r.accepted ? "" : "4 Size of string key is too large") << r.why;
  }
  const bytes empty;
  // Only the empty key lies between these bounds. Were they taken for missing bounds, all three
  // entries would come back.
  EXPECT_EQ(search(&empty, true, &empty, true), std::vector<oid_t>{5000});
  // The empty key sorts first.
  EXPECT_EQ(search(nullptr, true, nullptr, true), (std::vector<oid_t>{5000, 5001, 5000 + 2040}));
  errors().clear();
  commitAndCheck();
}

TEST_F(BtreeTest, DuplicatesComeOutNewestFirstAndGoOneByOne) {
  make(4, false);
  const bytes k = i32(7);
  for (oid_t obj : {11u, 12u, 13u}) ASSERT_TRUE(insert(k, obj));
  ASSERT_TRUE(insert(i32(6), 1));
  ASSERT_TRUE(insert(i32(8), 2));
  EXPECT_EQ(search(&k, true, &k, true), (std::vector<oid_t>{13, 12, 11}));
  EXPECT_TRUE(remove(k, 12));
  // Key 7 still has two entries, but neither holds object 12: key and object must both match.
  EXPECT_FALSE(remove(k, 12));
  EXPECT_EQ(search(&k, true, &k, true), (std::vector<oid_t>{13, 11}));
  // Without an object a non-unique tree removes nothing.
  errors().clear();
  EXPECT_FALSE(remove(k, 0));
  EXPECT_EQ(error_text(), "4 Associated object should be specified to perform remove from non-unique index");
  errors().clear();
  EXPECT_EQ(search(nullptr, true, nullptr, true), (std::vector<oid_t>{1, 13, 11, 2}));
}

TEST_F(BtreeTest, UniqueKeysRefuseOrReplace) {
  make(4, true);
  ASSERT_TRUE(insert(i32(5), 50));
  EXPECT_FALSE(insert(i32(5), 51));
  EXPECT_EQ(search(nullptr, true, nullptr, true), std::vector<oid_t>{50});
  EXPECT_TRUE(insert(i32(5), 52, true));
  EXPECT_EQ(search(nullptr, true, nullptr, true), std::vector<oid_t>{52});
  EXPECT_TRUE(remove(i32(5), 0));
  EXPECT_EQ(rootAndHeight(), std::make_pair(oid_t(0), 0u)) << "the last key leaves an empty tree";
  commitAndCheck();
}

TEST_F(BtreeTest, FullRangeBoundsVisitEveryKey) {
  make(4, true);
  std::vector<oid_t> all;
  for (int32_t i = -1500; i < 1500; i += 3) {
    // The first and last of the 1,000 keys become the extremes of the type, so both bounds below
    // equal stored keys. Insertion is in ascending order, which makes all the expected index
    // order.
    ASSERT_TRUE(insert(i32(i == -1500 ? INT32_MIN : i == 1497 ? INT32_MAX : i), oid_t(10000 + i)));
    all.push_back(oid_t(10000 + i));
  }
  const bytes lo = i32(INT32_MIN), hi = i32(INT32_MAX);
  EXPECT_EQ(search(&lo, true, &hi, true), all);
  EXPECT_EQ(iterate(&lo, true, &hi, true, true), all);
  std::vector<oid_t> down(all.rbegin(), all.rend());
  EXPECT_EQ(iterate(&lo, true, &hi, true, false), down);
  // Exclusive bounds drop both ends.
  EXPECT_EQ(iterate(&lo, false, &hi, false, true), std::vector<oid_t>(all.begin() + 1, all.end() - 1));
}

TEST_F(BtreeTest, DescendingWithoutBoundsOnOneLeaf) {
  make(4, true);
  for (int32_t i : {3, 1, 2}) ASSERT_TRUE(insert(i32(i), oid_t(100 + i)));
  EXPECT_EQ(iterate(nullptr, true, nullptr, true, false), (std::vector<oid_t>{103, 102, 101}));
  EXPECT_EQ(rootAndHeight().second, 1u);
}

TEST_F(BtreeTest, KeysOfAnotherKindAreReported) {
  make(4, true);
  ASSERT_TRUE(insert(i32(1), 10));
  errors().clear();
  const bytes f = f64(1.5);
  // Called directly, because the fixture's insert() passes the kind of the tree itself and could
  // not produce the mismatch.
  EXPECT_FALSE(dbBtree::insert(*store, index, f.data(), 6, 8, 11, false));
  EXPECT_FALSE(dbBtree::remove(*store, index, f.data(), 6, 8, 10));
  tool::array<oid_t> out;
  dbBtree::search(*store, index, 6, {f.data(), 8, true}, {}, out);
  EXPECT_EQ(out.size(), 0);
  EXPECT_EQ(errors().size(), 3u);
  for (const reported& r : errors()) EXPECT_EQ(r.message, "Type of the key doesn't match index type");
  // An iterator raises it: the interface answers no iterator.
  errors().clear();
  EXPECT_EQ(objstore_iterator_create(store.get(), index, 6, f.data(), 8, true, nullptr, 0, true, true), nullptr);
  EXPECT_EQ(error_text(), "4 Type of the key doesn't match index type");
  // Without bounds the tree's own kind is used.
  dbBtree::search(*store, index, 6, {}, {}, out);
  EXPECT_EQ(out.size(), 1);
  errors().clear();
}

// --- iterators and changes --------------------------------------------------------------

TEST_F(BtreeTest, AnIteratorEndsWhenItsTreeChanges) {
  make(4, true);
  const oid_t other = dbBtree::create(*store, 4, true);
  for (int32_t i = 0; i < 2000; ++i) ASSERT_TRUE(insert(i32(i), oid_t(10000 + i)));
  struct change {
    const char* why;
    bool invalidates;
    std::function<void()> apply;
  } changes[] = {
      {"a key of another index", false, [&] { dbBtree::insert(*store, other, i32(1).data(), 4, 4, 1, false); }},
      {"an insertion that splits pages", true,
       [&] {
         for (int32_t i = 2000; i < 3000; ++i) insert(i32(i), oid_t(10000 + i));
       }},
      {"a removal", true, [&] { remove(i32(5), 0); }},
      {"clearing the index", true, [&] { store->clearTree(index); }},
      {"a rollback of a change elsewhere", true,
       [&] {
         // The rollback undoes only this key of the other index, yet the iterator must end: a
         // rollback ends iterators over trees it did not alter.
         dbBtree::insert(*store, other, i32(2).data(), 4, 4, 2, false);
         store->rollback();
       }},
  };
  for (const change& c : changes) {
    // Committing first means that the rollback case undoes nothing but its own change. The cases
    // share one tree and run in order; the first needs exactly 2,000 keys for its count of 1,300.
    store->commit();
    if (rootAndHeight().first == 0) {
      for (int32_t i = 0; i < 2000; ++i) insert(i32(i), oid_t(10000 + i));
      store->commit();
    }
    std::unique_ptr<dbTreeIterator> it(dbBtree::openIterator(*store, index, 4, {}, {}, true));
    // A leaf holds at most 511 integer keys, so after 700 steps the iterator has already moved
    // beyond the first leaf.
    for (int k = 0; k < 700; ++k) ASSERT_NE(it->next(), 0u) << c.why;
    c.apply();
    int more = 0;
    while (it->next()) ++more;
    // next() ends with 0 either way; only invalidated() tells a change from an exhausted range.
    EXPECT_EQ(it->invalidated(), c.invalidates) << c.why;
    if (c.invalidates) {
      EXPECT_EQ(more, 0) << c.why;
    } else {
      EXPECT_EQ(more, 1300) << c.why;
    }
  }
}

// --- a damaged file ----------------------------------------------------------------------

TEST_F(BtreeTest, DamagedTreesFailCleanly) {
  // Each case damages one page of a committed integer tree of height 2 (or
  // the index record), then runs every operation: each fails with code 4 or
  // runs within the damaged tree, and nothing reads outside it.
  struct damage {
    const char* why;
    std::function<void(oid_t root, oid_t leaf)> apply;
  } cases[] = {
      {"a root whose item count is huge",
       [&](oid_t root, oid_t) {
         // The damage is made through the store, inside the open transaction, so that the rollback
         // at the end of the case can discard it.
         dbPageRef ref(store->getPool(), store->pageForUpdate(root));
         tool::put_le32(ref.get(), 0x7FFFFFFF);
       }},
      {"a child that is the root itself (a cycle)",
       [&](oid_t root, oid_t) {
         dbPageRef ref(store->getPool(), store->pageForUpdate(root));
         tool::put_le32(ref.get() + 4088, root);
       }},
      {"every child the same leaf (a shared page)",
       [&](oid_t root, oid_t leaf) {
         dbPageRef ref(store->getPool(), store->pageForUpdate(root));
         // The loop includes the item count itself, because the root has one child more than it
         // has keys.
         for (uint32_t i = 0; i <= tool::get_le32(ref.get()); ++i) tool::put_le32(ref.get() + 4092 - 4 * i, leaf);
       }},
      {"a child handle beyond the index",
       [&](oid_t root, oid_t) {
         dbPageRef ref(store->getPool(), store->pageForUpdate(root));
         tool::put_le32(ref.get() + 4092, 0x00FFFFFF);
       }},
      {"a child that is a record, not a page",
       [&](oid_t root, oid_t) {
         dbPageRef ref(store->getPool(), store->pageForUpdate(root));
         tool::put_le32(ref.get() + 4092, index);
       }},
      {"a height of 64 over a tree of two levels",
       [&](oid_t, oid_t) {
         dbPutTie tie;
         store->objectForUpdate(index, tie);
         // Byte 12 of the index record is the height, which tells a descent how many levels to
         // expect.
         tool::put_le32(tie.get() + 12, 64);
         tie.reset();
       }},
      {"a key kind that is no index kind",
       [&](oid_t, oid_t) {
         dbPutTie tie;
         store->objectForUpdate(index, tie);
         tool::put_le32(tie.get() + 16, 9);
         tie.reset();
       }},
  };
  for (const damage& d : cases) {
    SCOPED_TRACE(d.why);
    make(4, true);
    // More than 511 keys need a second level, and 1,200 are far too few for a third. The commit
    // that follows gives the rollback a sound state to return to.
    for (int32_t i = 0; i < 1200; ++i) ASSERT_TRUE(insert(i32(i), oid_t(10000 + i)));
    store->commit();
    const auto [root, height] = rootAndHeight();
    ASSERT_EQ(height, 2u);
    d.apply(root, child(root, 0));
    errors().clear();
    const bytes k = i32(600), lo = i32(-5);
    dbStore* db = store.get();
    // Keys 5000, 600 and 3 lead to the right end, the middle and the left end of the root, so the
    // operations try different children.
    objstore_index_insert(db, index, i32(5000).data(), 4, 4, 1, false);
    objstore_index_remove(db, index, k.data(), 4, 4, 0);
    objstore_index_remove(db, index, i32(3).data(), 4, 4, 0);
    // The bound -5 lies below every key, so both passes ask for the whole range, once with a key
    // to descend by and once without.
    for (const bytes* low : {&lo, static_cast<const bytes*>(nullptr)}) {
      oid_t* found = nullptr;
      const uint32_t n =
          objstore_index_find(db, index, 4, low ? low->data() : nullptr, 4, true, nullptr, 0, true, &found);
      objstore_index_free_found(db, found, n);
    }
    for (bool asc : {true, false}) {
      if (dbTreeIterator* it = objstore_iterator_create(db, index, 4, nullptr, 0, true, nullptr, 0, true, asc)) {
        // The tree held 1,200 entries, so reaching 100,000 means that the iterator is going round
        // a cycle. The limit turns an endless loop into a failed check.
        int n = 0;
        while (objstore_iterator_next(it) && n < 100000) ++n;
        EXPECT_LT(n, 100000);
        objstore_iterator_free(it);
      }
    }
    objstore_index_clear(store.get(), index);
    // An operation that stays within the damaged tree may report nothing, so the number of errors
    // is left open; those reported must carry this code.
    for (const reported& r : errors()) EXPECT_EQ(r.code, dbBadObject) << r.message;
    // Drops the damage together with whatever the operations changed. Otherwise the commit in the
    // next case would write the broken pages to the file.
    store->rollback();
    errors().clear();
  }
  // The damage never reached the file.
}

}  // namespace
