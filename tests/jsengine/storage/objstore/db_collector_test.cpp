// The collector of dbStore: what a collection frees and what it keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/jsengine/storage/objstore/db_tree_pages.h"
#include "tests/support/objstore_fixture.h"

namespace {

using namespace objstore_test;

struct CollectorTest : memory_store_test {
  // An object with references to others.
  oid_t node(const std::string& name, std::vector<oid_t> refs = {}) {
    const oid_t h = store->allocateHandle();
    write(h, name, refs);
    return h;
  }
  void write(oid_t h, const std::string& name, std::vector<oid_t> refs) {
    record_builder r("node");
    r.text("name", name);
    for (size_t i = 0; i < refs.size(); ++i) r.ref("r" + std::to_string(i), refs[i]);
    r.store(*store, h);
  }
  bool alive(oid_t h) {
    const offs_t e = store->getPos(h);
    return e != 0 && !(e & dbFreeHandleFlag);
  }
  // An index of integer keys whose leaves hold the given objects: one leaf,
  // or a root over two leaves.
  oid_t index(const std::vector<oid_t>& objects, bool twoLevels) {
    auto leaf = [&](size_t from, size_t to) {
      const oid_t pg = store->newTreePage();
      dbPageRef ref(store->getPool(), store->pageForUpdateInPlace(pg));
      tool::put_le32(ref.get(), uint32_t(to - from));
      for (size_t i = from; i < to; ++i) {
        tool::put_le32(ref.get() + 8 + 4 * (i - from), uint32_t(i));
        tool::put_le32(ref.get() + 4092 - 4 * (i - from), objects[i]);
      }
      return pg;
    };
    oid_t root;
    uint32_t height = 1;
    if (!twoLevels) {
      root = leaf(0, objects.size());
    } else {
      const oid_t left = leaf(0, objects.size() / 2), right = leaf(objects.size() / 2, objects.size());
      root = store->newTreePage();
      dbPageRef ref(store->getPool(), store->pageForUpdateInPlace(root));
      tool::put_le32(ref.get(), 1);
      tool::put_le32(ref.get() + 8, uint32_t(objects.size() / 2 - 1));
      tool::put_le32(ref.get() + 4092, left);
      tool::put_le32(ref.get() + 4088, right);
      height = 2;
    }
    uint8_t rec[28] = {};
    const uint32_t fields[] = {dbIndexClass, 28, root, height, 4, 0, 1};
    for (int i = 0; i < 7; ++i) tool::put_le32(rec + 4 * i, fields[i]);
    return store->writeNewRecord(rec, 28);
  }
};

TEST_F(CollectorTest, WithoutARootEverythingGoesButDescriptors) {
  const oid_t a = node("a"), b = node("b", {a});
  const oid_t x = index({a, b}, false);
  store->commit();
  store->collectGarbage();
  for (oid_t h : {a, b, x}) EXPECT_FALSE(alive(h)) << h;
  // Effective with the commit; a rollback brings everything back.
  store->rollback();
  for (oid_t h : {a, b, x}) EXPECT_TRUE(alive(h)) << h;
  // The rollback kept the collection done; the next committed transaction
  // may collect again.
  node("marker");
  store->commit();
  store->collectGarbage();
  store->commit();
  for (oid_t h : {a, b, x}) EXPECT_FALSE(alive(h)) << h;
  EXPECT_STREQ(store->firstDescriptor()->name, "node");
  uint32_t cw, size;
  store->objectHeader(store->firstDescriptor()->oid, cw, size);
  EXPECT_EQ(cw, dbDescriptorClass);
  final_check.all_reachable = true;
}

TEST_F(CollectorTest, KeepsWhatTheRootReaches) {
  // root -> a -> b, root -> index(c, d, e, f over two leaves); a cycle b <-> g;
  // garbage: u -> v, and w reached only from u.
  const oid_t b = node("b"), g = node("g", {b});
  write(b, "b", {g});
  const oid_t a = node("a", {b});
  const oid_t c = node("c"), d = node("d"), e = node("e"), f = node("f");
  const oid_t x = index({c, d, e, f}, true);
  const oid_t v = node("v"), w = node("w"), u = node("u", {v, w});
  record_builder r("root");
  r.ref("a", a);
  r.ref("i", 0);
  const oid_t root = store->allocateHandle();
  // The index is reached through an index reference (tag 2).
  std::vector<uint8_t> rec;
  for (uint8_t byte : r.body()) rec.push_back(byte);
  rec[5] = 2;
  for (int i = 0; i < 4; ++i) rec[6 + i] = uint8_t(x >> (8 * i));
  store->storeObject(root, r.class_body().data(), uint32_t(r.class_body().size()), rec.data(), uint32_t(rec.size()));
  store->setRootObject(root);
  store->commit();
  store->collectGarbage();
  for (oid_t h : {root, a, b, g, c, d, e, f, x}) EXPECT_TRUE(alive(h)) << h;
  for (oid_t h : {u, v, w}) EXPECT_FALSE(alive(h)) << h;
  // One collection per transaction.
  const oid_t late = node("late");
  store->commit();
  store->collectGarbage();
  EXPECT_FALSE(alive(late));
  store->commit();
  final_check.all_reachable = true;
}

TEST_F(CollectorTest, WhatTheTransactionLinksSurvives) {
  // p is unreachable in the committed state; the open transaction links it
  // under the root, and a collection in the same transaction keeps it.
  const oid_t p = node("p"), q = node("q", {p});
  const oid_t root = node("root");
  store->setRootObject(root);
  store->commit();
  write(root, "root", {q});
  const oid_t fresh = node("fresh");
  store->collectGarbage();
  EXPECT_TRUE(alive(p));
  EXPECT_TRUE(alive(q));
  EXPECT_TRUE(alive(fresh));  // created in the transaction: never swept
  store->commit();
  store->collectGarbage();  // a new transaction: fresh is garbage now
  store->commit();
  EXPECT_FALSE(alive(fresh));
  EXPECT_TRUE(alive(p));
  final_check.all_reachable = true;
}

TEST_F(CollectorTest, DanglingReferencesAreSkipped) {
  const oid_t gone = node("gone");
  const oid_t root = node("root", {gone, 3, 4098, 999999, 1});
  store->setRootObject(root);
  store->freeObject(gone);
  store->commit();
  store->collectGarbage();
  store->commit();
  EXPECT_TRUE(alive(root));
  EXPECT_TRUE(errors().empty()) << error_text();
}

TEST_F(CollectorTest, ADamagedRecordStopsTheCollectionBeforeAnythingIsFreed) {
  const oid_t garbage = node("garbage");
  const oid_t root = node("root");
  store->setRootObject(root);
  store->commit();
  // The root record claims a string longer than itself.
  const offs_t at = store->getPos(root) & ~dbFlagsMask;
  store->close();
  const image sound = disk->durable;
  const uint8_t damage[] = {0x07, 0xFF, 0xFF, 0xFF, 0x7F};  // bare string tag, a u32 length follows
  disk->current.write(at + 8, damage, sizeof damage);
  disk->durable = disk->current;
  store = make_store(true, 64, 100);
  ASSERT_TRUE(store->open(new fault_file(disk), 0));
  EXPECT_THROW(store->collectGarbage(), dbException);
  EXPECT_EQ(error_text(), "4 Bad object record");
  EXPECT_TRUE(alive(garbage));
  EXPECT_FALSE(store->isModified());
  store->close();
  disk->durable = disk->current = sound;
}

TEST_F(CollectorTest, RunsByItselfPastTheThreshold) {
  const oid_t keep = node("keep");
  std::vector<oid_t> garbage;
  for (int i = 0; i < 20; ++i) garbage.push_back(node("g" + std::to_string(i)));
  store->setRootObject(keep);
  store->commit();
  store->setCollectThreshold(1000);
  // Each store allocates; past 1000 bytes the operation ends with a
  // collection (never in its middle).
  oid_t last = 0;
  for (int i = 0; i < 40 && alive(garbage[0]); ++i) last = node(std::string(100, 'n'));
  for (oid_t h : garbage) EXPECT_FALSE(alive(h)) << h;
  EXPECT_TRUE(alive(keep));
  EXPECT_TRUE(alive(last));
  store->commit();
}

}  // namespace
