/*
 * Checks the hash formula, lookup by key bytes, and the order in which entries are walked and
 * drained. Values are plain pointers, so results are compared by address, and callbacks report
 * through the caller's pointer passed as their last argument.
 */
#include "engine/jsengine/storage/objstore/db_hashtab.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DbHashTable, HashAndChains) {
  // h = (h << 2) ^ byte, chain = h mod 1013.
  const uint8_t key[] = {1, 2, 3};
  // Step by step: 1, then 4 ^ 2 = 6, then 24 ^ 3 = 27.
  EXPECT_EQ(dbHashTable::hashKey(key, 3), ((1u << 4) ^ (2u << 2) ^ 3u));
  EXPECT_EQ(dbHashTable::hashKey(key, 0), 0u);
}

TEST(DbHashTable, PutGetRemove) {
  dbHashTable t;
  const std::string a = "alpha", b = "beta", a2 = "alpha";
  int x = 1, y = 2, z = 3;
  t.put(a.data(), a.size(), &x);
  t.put(b.data(), b.size(), &y);
  EXPECT_EQ(t.get(a2.data(), a2.size()), &x);  // equal bytes, another pointer
  // A prefix of a stored key does not match: the length counts too.
  EXPECT_EQ(t.get("alph", 4), nullptr);
  // Putting an equal key replaces its value without a second entry.
  t.put(a2.data(), a2.size(), &z);
  int entries = 0;
  t.visit([](const void*, size_t, void*, void* n) { ++*static_cast<int*>(n); }, &entries);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(t.get(a.data(), a.size()), &z);
  EXPECT_EQ(t.remove(a.data(), a.size()), &z);
  EXPECT_EQ(t.get(a.data(), a.size()), nullptr);
  EXPECT_EQ(t.remove(a.data(), a.size()), nullptr);
}

TEST(DbHashTable, VisitAndDrainGoFromTheLastChain) {
  dbHashTable t;
  // Keys of one byte hash to themselves: chains 1, 2 and 3.
  static const uint8_t keys[] = {1, 2, 3};
  // Iterating by reference gives each key its own address in the static array, which outlives the
  // table.
  for (const uint8_t& k : keys) t.put(&k, 1, const_cast<uint8_t*>(&k));
  std::vector<int> order;
  t.visit([](const void* k, size_t, void*,
             void* o) { static_cast<std::vector<int>*>(o)->push_back(*static_cast<const uint8_t*>(k)); },
          &order);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  order.clear();
  t.drain([](const void* k, size_t, void*,
             void* o) { static_cast<std::vector<int>*>(o)->push_back(*static_cast<const uint8_t*>(k)); },
          &order);
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  // Draining also removes the entries, unlike the visit before it.
  EXPECT_EQ(t.get(&keys[0], 1), nullptr);
}

}  // namespace
