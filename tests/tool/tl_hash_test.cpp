#include "engine/tool/tl_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tool/tl_string_t.h"
#include "tests/support/report_recorder.h"

namespace {

using cs = tool::slice<char>;
cs S(const std::string& s) { return cs(s.data(), uint32_t(s.size())); }

TEST(HashTable, ThousandKeysInFewBucketsKeepInsertionOrder) {
  tool::hash_table<int, int> t(32);
  for (int k = 0; k < 1000; ++k) {
    const int key = k * 7919 - 3000;  // negative and positive keys, all distinct
    EXPECT_EQ(t.get_index(key, true), k);
    t[key] = k * 2;
  }
  ASSERT_EQ(t.values().size(), 1000);
  for (int k = 0; k < 1000; ++k) {
    const int key = k * 7919 - 3000;
    int v = -1;
    ASSERT_TRUE(t.find(key, v)) << key;
    EXPECT_EQ(v, k * 2);
    EXPECT_EQ(t.get_index(key, false), k);
    EXPECT_EQ(t.values()[k], k * 2);
  }
  EXPECT_EQ(t.get(12345, false), nullptr);
  EXPECT_EQ(t.get_index(12345, false), -1);
  EXPECT_EQ(t.values().size(), 1000);
  int dummy = 5;
  EXPECT_FALSE(t.find(12345, dummy));
  EXPECT_EQ(dummy, 5);
  EXPECT_EQ(t[12345], 0);  // a default value at the next index
  EXPECT_EQ(t.get_index(12345, false), 1000);
  bool created = true;
  t.get_or_create(12345, created) = 9;
  EXPECT_FALSE(created);
  t.get_or_create(777777, created);
  EXPECT_TRUE(created);
  EXPECT_EQ(t.get_index(777777, false), 1001);
  EXPECT_EQ(*t.get(12345, false), 9);
}

TEST(HashTable, RemoveKeepsOrderAndReindexes) {
  tool::hash_table<int, int> t(32);
  std::vector<int> keys;
  for (int k = 0; k < 1000; ++k) {
    keys.push_back(k * 31 + 1);
    t[keys.back()] = keys.back();
  }
  // Remove every seventh key, from the back and from the front.
  std::vector<int> kept;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % 7 == 3)
      t.remove(keys[i]);
    else
      kept.push_back(keys[i]);
  }
  t.remove(-5);  // absent: nothing changes
  ASSERT_EQ(t.values().size(), int(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(t.values()[int(i)], kept[i]);
    EXPECT_EQ(t.get_index(kept[i], false), int(i)) << kept[i];
  }
  for (size_t i = 3; i < keys.size(); i += 7) EXPECT_EQ(t.get(keys[i], false), nullptr);
  // A removed key comes back at the end.
  t[keys[3]] = 1;
  EXPECT_EQ(t.get_index(keys[3], false), int(kept.size()));

  t.clear();
  EXPECT_EQ(t.values().size(), 0);
  EXPECT_EQ(t.get_index(kept[0], false), -1);
  EXPECT_EQ(t.get_index(kept[5], true), 0);
}

// Keys that all share one hash still work: entries compare keys after hashes.
struct colliding {
  static uint32_t hash(int) { return 42; }
  static bool equal(int a, int b) { return a == b; }
  static bool is_positional(int) { return false; }
};

TEST(HashTable, KeyKinds) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("name-" + std::to_string(i));
  tool::hash_table<cs, int> by_name(128);
  for (int i = 0; i < 300; ++i) by_name[S(names[i])] = i;
  for (int i = 0; i < 300; ++i) {
    std::string copy = names[i];  // other storage, same characters
    EXPECT_EQ(by_name.get_index(S(copy), false), i);
  }
  EXPECT_EQ(by_name.get_index(tool::make_slice("name-300"), false), -1);

  std::u16string w1 = u"\u00e9v\u00e9nement", w2 = u"\u00e9v\u00e9nement";
  tool::hash_table<tool::slice<char16_t>, int> wide(32);
  wide[tool::slice<char16_t>(w1.data(), uint32_t(w1.size()))] = 3;
  int v = 0;
  EXPECT_TRUE(wide.find(tool::slice<char16_t>(w2.data(), uint32_t(w2.size())), v));
  EXPECT_EQ(v, 3);

  tool::hash_table<int64_t, int> big(16);
  big[int64_t(1) << 40] = 1;
  big[1] = 2;
  EXPECT_EQ(*big.get(int64_t(1) << 40, false), 1);
  EXPECT_EQ(*big.get(1, false), 2);

  int a = 0, b = 0;
  tool::hash_table<const int*, char> ptrs(8);
  ptrs[&a] = 'a';
  ptrs[&b] = 'b';
  EXPECT_EQ(*ptrs.get(&b, false), 'b');
  EXPECT_EQ(ptrs.get(nullptr, false), nullptr);

  tool::hash_table<int, int, colliding> same(4);
  for (int i = 0; i < 50; ++i) same[i] = i * i;
  same.remove(10);
  EXPECT_EQ(*same.get(49, false), 49 * 49);
  EXPECT_EQ(same.get_index(11, false), 10);

  tool::hash_table<int, std::string> no_buckets(0);  // taken as one bucket
  no_buckets[3] = "three";
  EXPECT_EQ(*no_buckets.get(3, false), "three");
}

TEST(HashTable, BucketOfAHashIsItsRemainder) {
  const uint32_t counts[] = {1, 2, 3, 7, 11, 32, 128, 1000, 1024, 8037, 65521, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
  uint32_t x = 12345;
  for (uint32_t n : counts) {
    const uint64_t r = tool::detail::reciprocal(n);
    for (uint32_t h : {0u, 1u, n - 1, n, n + 1, 0xFFFFFFFFu, 0x80000000u})
      EXPECT_EQ(tool::detail::mod_by(h, r, n), h % n);
    for (int i = 0; i < 20000; ++i) {
      x = x * 1664525u + 1013904223u;
      ASSERT_EQ(tool::detail::mod_by(x, r, n), x % n) << x << " % " << n;
    }
  }
}

using dict = tool::dictionary<cs, int>;

TEST(Dictionary, IndexArrivesWithTheSixthKeyedItem) {
  std::vector<std::string> k;
  for (int i = 0; i < 12; ++i) k.push_back("k" + std::to_string(i));
  dict d;
  for (int i = 0; i < 5; ++i) d[S(k[i])] = i;
  EXPECT_FALSE(d.is_indexed());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.get_index(S(k[i]), false), i);
  d[S(k[5])] = 5;
  EXPECT_TRUE(d.is_indexed());
  for (int i = 0; i < 6; ++i) {
    int v = -1;
    EXPECT_TRUE(d.find(S(k[i]), v));
    EXPECT_EQ(v, i);
  }
  EXPECT_EQ(d.get_index(S(k[9]), false), -1);
  d[S(k[2])] = 22;  // an existing key: replaced in place
  EXPECT_EQ(d.size(), 6);
  EXPECT_EQ(d.value(2), 22);
  EXPECT_EQ(d.key(2), S(k[2]));

  d.clear();
  EXPECT_EQ(d.size(), 0);
  EXPECT_FALSE(d.is_indexed());
  EXPECT_EQ(d.get_index(S(k[7]), true), 0);

  dict reserved(8);
  EXPECT_TRUE(reserved.is_indexed());
  reserved[S(k[0])] = 1;
  EXPECT_EQ(reserved.get_index(S(k[0]), false), 0);
  EXPECT_FALSE(dict(5).is_indexed());
}

TEST(Dictionary, CopiesAndAssignmentsKeepEveryKeyFindable) {
  std::vector<std::string> k;
  for (int i = 0; i < 9; ++i) k.push_back("key" + std::to_string(i));
  dict src;
  for (int i = 0; i < 8; ++i) src[S(k[i])] = i * 10;

  dict copy(src);
  dict assigned;
  assigned[S(k[0])] = -1;
  assigned = src;
  for (dict* d : {&copy, &assigned}) {
    ASSERT_EQ(d->size(), 8);
    EXPECT_TRUE(d->is_indexed());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d->get_index(S(k[i]), false), i);
    (*d)[S(k[8])] = 80;
    for (int i = 0; i < 9; ++i) {
      int v = -1;
      EXPECT_TRUE(d->find(S(k[i]), v));
      EXPECT_EQ(v, i * 10);
    }
  }
  EXPECT_EQ(src.size(), 8);
  dict& self = src;
  src = self;
  EXPECT_EQ(src.size(), 8);
  EXPECT_EQ(src.value(7), 70);
}

TEST(Dictionary, PositionalItemsMergeEqualityAndHash) {
  const std::string a = "a", b = "b", c = "c";
  dict m;
  m.push(100);
  m[S(a)] = 1;
  m.push(200);
  m[S(b)] = 2;
  ASSERT_EQ(m.size(), 4);
  EXPECT_EQ(m.key(0).length, 0u);
  EXPECT_EQ(m.value(0), 100);
  EXPECT_EQ(m.value(2), 200);
  EXPECT_EQ(m.get_index(S(b), false), 3);

  // Equality: named items in any order, positional ones in place.
  dict n;
  n.push(100);
  n[S(b)] = 2;
  n.push(200);
  n[S(a)] = 1;
  EXPECT_TRUE(m == n);
  dict p;
  p[S(b)] = 2;
  p.push(100);
  p.push(200);
  p[S(a)] = 1;
  EXPECT_FALSE(m == p);
  n[S(a)] = 5;
  EXPECT_FALSE(m == n);
  dict shorter;
  shorter.push(100);
  EXPECT_TRUE(m != shorter);

  // Merge: positional items appended, named ones replace.
  dict into;
  into[S(a)] = 9;
  into[S(c)] = 3;
  into.merge(m);
  ASSERT_EQ(into.size(), 5);
  EXPECT_EQ(into.value(0), 1);
  EXPECT_EQ(into.value(1), 3);
  EXPECT_EQ(into.value(2), 100);
  EXPECT_EQ(into.value(3), 200);
  EXPECT_EQ(into.value(4), 2);

  // An index built after positional items includes them under the empty
  // key's hash; named lookups are unaffected.
  std::vector<std::string> more = {"d", "e", "f", "g"};
  for (auto& s : more) into[S(s)] = 7;
  EXPECT_TRUE(into.is_indexed());
  // A chain lists the most recently indexed item first.
  EXPECT_EQ(into.get_index(cs(), false), 3);
  for (auto& s : more) EXPECT_GE(into.get_index(S(s), false), 5);

  // Hash: seed = count; each item hashes as 33 mixed with key then value.
  dict h;
  h[S(a)] = 1;
  uint32_t item = tool::hash_combine(tool::hash_combine(33, tool::hash_text("a", 1)), tool::hash_uint32(1));
  EXPECT_EQ(h.hash(), tool::hash_combine(1, item));
  EXPECT_EQ(m.hash(), dict(m).hash());
  EXPECT_NE(m.hash(), p.hash());
}

// A key handed over (moved), or one that lies in the dictionary's own items
// (which move to a larger block as it grows), is stored whole.
TEST(Dictionary, KeysFromTheItemsAndMovedKeys) {
  using str = tool::string;
  auto num = [](int i) { return str(("k" + std::to_string(i)).c_str()); };
  tool::dictionary<str, str> d;
  for (int i = 0; i < 40; ++i) {
    // The value of item i - 1 becomes the key of item i.
    const str first("k");
    const str& key = i ? d.value(i - 1) : first;
    d[key] = num(i);
    ASSERT_EQ(d.size(), i + 1);
  }
  EXPECT_TRUE(d.key(0) == "k");
  for (int i = 1; i < 40; ++i) EXPECT_TRUE(d.key(i) == num(i - 1));
  for (int i = 0; i < 40; ++i) EXPECT_EQ(d.get_index(d.key(i), false), i);

  str moved("fresh");
  d[std::move(moved)] = str("x");
  EXPECT_TRUE(d.key(40) == "fresh");
  str again("fresh");
  d[std::move(again)] = str("y");  // present: the key stays with the caller
  EXPECT_TRUE(again == "fresh");
  EXPECT_EQ(d.size(), 41);
  EXPECT_TRUE(d.value(40) == "y");
}

TEST(Dictionary, IntegerKeysHaveNoPositionalForm) {
  tool::dictionary<int64_t, std::string> d;
  d[0] = "zero";
  d[int64_t(5) << 33] = "big";
  tool::dictionary<int64_t, std::string> e(d);
  EXPECT_EQ(e.size(), 2);
  std::string v;
  EXPECT_TRUE(e.find(0, v));
  EXPECT_EQ(v, "zero");
  EXPECT_TRUE(d == e);
}

// A copy keeps the bucket count and every entry at its index, and the two
// tables are independent afterwards.
TEST(HashTable, CopyKeepsEntriesAndIndexes) {
  tool::hash_table<tool::string, int> t(4);
  const char* keys[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
  for (int i = 0; i < 6; ++i) t[tool::string(keys[i])] = i * 10;
  t.remove(tool::string("beta"));
  tool::hash_table<tool::string, int> c(t);
  ASSERT_EQ(c.size(), 5);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(c.get_index(tool::string(keys[i]), false), t.get_index(tool::string(keys[i]), false)) << keys[i];
  }
  c[tool::string("eta")] = 70;
  t[tool::string("alpha")] = 1;
  EXPECT_EQ(t.get_index(tool::string("eta"), false), -1);
  int v = -1;
  EXPECT_TRUE(c.find(tool::string("alpha"), v));
  EXPECT_EQ(v, 0);
}

}  // namespace
