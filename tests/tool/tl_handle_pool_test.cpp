// The interning pool: equal requests share one object, and every 101st
// object made first drops what only the pool holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/tool/tl_handle_pool.h"
#include "tests/support/report_recorder.h"

namespace {

struct item : tool::resource {
  explicit item(int k, uint32_t h) : key(k), h(h) {}
  item(const item& o) : tool::resource(), key(o.key), h(o.h) {}
  uint32_t hash() const { return h; }
  bool operator==(const item& o) const { return key == o.key; }
  int key;
  uint32_t h;
};

TEST(HandlePool, EqualRequestsShare) {
  tool::handle_pool<item> pool(32);
  const int a = pool.intern(item(1, 5), true);
  EXPECT_EQ(pool.intern(item(1, 5), true), a);
  EXPECT_EQ(pool.intern(item(2, 5), false), -1);  // same bucket, not equal, not made
  EXPECT_EQ(pool.size(), 1);
  // Equal hashes in one bucket are told apart by equality.
  EXPECT_NE(pool.intern(item(2, 5), true), a);
  EXPECT_EQ(pool.lookup(item(2, 5))->key, 2);
}

TEST(HandlePool, PurgeEvery101st) {
  struct row {
    int held_elsewhere;  // of the first 100
    int new_index;
    const char* why;
  };
  const row rows[] = {
      {100, 100, "every object held elsewhere: the purge changes nothing"},
      {50, 50, "half held by the pool alone: dropped; the others keep their order"},
      {0, 0, "none held elsewhere: all dropped"},
  };
  for (const row& r : rows) {
    tool::handle_pool<item> pool(32);
    std::vector<tool::handle<item>> held;
    for (int k = 0; k < 100; ++k) {
      const int i = pool.intern(item(k, uint32_t(k)), true);
      ASSERT_EQ(i, k);
      if (k % 2 == 0 ? held.size() < size_t(r.held_elsewhere) : r.held_elsewhere == 100) held.push_back(pool[i]);
    }
    if (r.held_elsewhere == 50) {
      ASSERT_EQ(held.size(), 50u);
    }
    EXPECT_EQ(pool.intern(item(1000, 7), true), r.new_index) << r.why;
    EXPECT_EQ(pool.size(), r.new_index + 1) << r.why;
    for (size_t n = 0; n < held.size() && r.held_elsewhere < 100; ++n) EXPECT_EQ(pool[int(n)], held[n].ptr()) << r.why;
    // The survivors are found again under their new indices.
    for (const tool::handle<item>& h : held) EXPECT_EQ(pool.lookup(*h), h.ptr()) << r.why;
  }
}

struct plain : tool::resource {};
struct keyed : tool::resource {
  explicit keyed(int k) : key(k) {}
  int key;
  bool operator==(const keyed& o) const { return key == o.key; }
  uint32_t hash() const { return uint32_t(key); }
};

// Objects interned by pointer: the pooled one, or the object itself.
TEST(HandlePool, InternsObjectsByContentWhenTheClassCompares) {
  tool::handle_pool<keyed> p(32);
  tool::handle<keyed> a = new keyed(7);
  tool::handle<keyed> b = new keyed(7);
  tool::handle<keyed> c = new keyed(8);
  EXPECT_EQ(p.intern(a).ptr(), a.ptr());
  EXPECT_EQ(p.intern(b).ptr(), a.ptr());  // an equal object gives the pooled one
  EXPECT_EQ(p.intern(c).ptr(), c.ptr());
  EXPECT_EQ(p.size(), 2);
  EXPECT_EQ(a->_ref_cntr, 2);  // the pool holds one reference
  p.clear();
  EXPECT_EQ(a->_ref_cntr, 1);
  EXPECT_TRUE(p.intern(nullptr).is_null());
}

TEST(HandlePool, InternsObjectsByIdentityOtherwise) {
  tool::handle_pool<plain> p(32);
  tool::handle<plain> a = new plain, b = new plain;
  EXPECT_EQ(p.intern(a).ptr(), a.ptr());
  EXPECT_EQ(p.intern(b).ptr(), b.ptr());
  EXPECT_EQ(p.intern(a).ptr(), a.ptr());
  EXPECT_EQ(p.size(), 2);
}

// Many live objects with distinct hashes: the table grows with them, so
// no bucket crowds (nothing is reported through any purge) and every one
// is found again; objects that share one hash still crowd theirs.
TEST(HandlePool, TableGrowsWithItsLiveObjects) {
  struct row {
    int objects;
    uint32_t hash_step;  // 0: every object has the same hash
    bool reported;
    const char* why;
  };
  const row rows[] = {
      {3000, 1, false, "consecutive hashes, 3000 live objects in 32 buckets"},
      {5000, 32, false, "hashes that all fall in one of the first 32 buckets"},
      {120, 0, true, "one hash for all: growing cannot part them"},
  };
  for (const row& r : rows) {
    dravin_test::report_recorder rec;
    tool::handle_pool<item> pool(32);
    std::vector<tool::handle<item>> held;
    for (int k = 0; k < r.objects; ++k) held.push_back(pool.lookup(item(k, uint32_t(k) * r.hash_step)));
    EXPECT_EQ(pool.size(), r.objects) << r.why;
    int longest = 0;
    for (int i = 0; i < pool.bucket_count(); ++i) longest = std::max(longest, pool.bucket_size(i));
    EXPECT_EQ(rec.saw("bucket.size() < 20") || rec.saw("itotal < 100"), r.reported) << r.why;
    if (!r.reported) EXPECT_LE(longest, 16) << r.why << ": " << pool.bucket_count() << " buckets";
    for (const tool::handle<item>& h : held) ASSERT_EQ(pool.lookup(*h), h.ptr()) << r.why;
  }
}

TEST(HandlePool, CrowdedBucketReports) {
  dravin_test::report_recorder rec;
  tool::handle_pool<item> pool(1);
  std::vector<tool::handle<item>> held;
  for (int k = 0; k < 101; ++k) held.push_back(pool.lookup(item(k, 0)));
  EXPECT_TRUE(rec.saw("itotal < 100"));
}

}  // namespace
