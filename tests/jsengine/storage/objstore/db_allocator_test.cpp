// The allocator of dbStore, driven through its internal operations and
// through objects; every case ends with the file checked by fsck.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fixture.h"

namespace {

using namespace objstore_test;

struct AllocatorTest : memory_store_test {
  void TearDown() override {
    memory_store_test::TearDown();
    EXPECT_TRUE(errors().empty()) << error_text();
  }
  oid_t object(uint32_t bytes) {
    const oid_t h = store->allocateHandle();
    record_builder("blob").text("b", std::string(bytes, 'q')).store(*store, h);
    return h;
  }
  offs_t where(oid_t h) { return store->getPos(h) & ~dbFlagsMask; }

};

TEST_F(AllocatorTest, QuantaAndTheTwoCursors) {
  const offs_t p1 = store->allocate(1);
  const offs_t p2 = store->allocate(40);
  const offs_t p3 = store->allocate(1);
  EXPECT_EQ(p2, p1 + 32);  // 1 byte takes one quantum
  EXPECT_EQ(p3, p2 + 64);  // 40 bytes take two
  // A whole page lands on a page boundary and moves only the page cursor...
  const offs_t p4 = store->allocate(4096);
  EXPECT_EQ(p4 % 4096, 0u);
  EXPECT_GT(p4, p3);
  EXPECT_EQ(store->allocate(1), p3 + 32);
  // ...and a request that is not a page multiple moves only the record one.
  const offs_t p6 = store->allocate(4000);
  EXPECT_EQ(p6, p3 + 64);
  EXPECT_EQ(store->allocate(8192), p4 + 4096);
  // Space of the open transaction comes back at once.
  store->release(p6, 4000);
  EXPECT_EQ(store->allocate(4000), p6);
  store->rollback();
}

TEST_F(AllocatorTest, CommittedSpaceReturnsOnlyAfterCommit) {
  const oid_t a = object(3000);
  store->commit();
  const offs_t old = where(a);
  store->freeObject(a);
  const oid_t b = object(3000);
  EXPECT_NE(where(b), old);  // the committed record is still there
  store->commit();
  const oid_t c = object(3000);
  EXPECT_EQ(where(c), old);
  store->commit();
}

TEST_F(AllocatorTest, GrowingPastTheFirstMebibyte) {
  // The request starts in the free rest of the first MiB and runs into the
  // second; the new bitmap page (handle 4) follows it on the next page.
  const uint32_t size = 1000000;
  const oid_t h = store->allocateHandle();
  const offs_t pos = store->allocate(size);
  store->storePos(h, pos | dbUncommittedFlag);
  std::vector<uint8_t> rec(size, 0);
  rec[4] = uint8_t(size);
  rec[5] = uint8_t(size >> 8);
  rec[6] = uint8_t(size >> 16);
  rec[0] = 0x10;  // class word 4112 ...
  rec[1] = 0x10;
  store->getPool().put(pos, rec.data(), size);
  EXPECT_LT(pos, 1u << 20);
  EXPECT_GT(pos + size, 1u << 20);
  const dbRootRecord& w = store->getHeader().root[store->getHeader().rootIndex ^ 1];
  EXPECT_EQ(w.bitmapPageEnd, 5u);
  const offs_t page4 = store->getPos(4);
  EXPECT_EQ(page4 & dbFlagsMask, dbPageObjectFlag | dbUncommittedFlag);
  EXPECT_EQ(page4 & ~dbFlagsMask, (pos + size + 4095) & ~4095u);
  // Setting the request's bits in the first MiB copied bitmap page 3 into
  // the transaction: the copy is the next page of the new area.
  EXPECT_EQ(store->getPos(3) & ~dbFlagsMask, (page4 & ~dbFlagsMask) + 4096);
  EXPECT_EQ(w.fileSize, (page4 & ~dbFlagsMask) + 8192);
  // Class word 4112 names no descriptor: the record is freed again, and the
  // file stays sound for fsck.
  store->freeObject(h);
  store->commit();
}

TEST_F(AllocatorTest, IndexGrowthMovesAndFreesTheIndex) {
  const dbRootRecord before = store->getHeader().root[store->getHeader().rootIndex];
  ASSERT_EQ(before.indexCapacity, 5120u);
  std::vector<oid_t> handles;
  while (store->getUsedHandles() <= 5120) handles.push_back(store->allocateHandle());
  record_builder("r").integer("v", 7).store(*store, handles.back());
  store->commit();
  const dbRootRecord& now = store->getHeader().root[store->getHeader().rootIndex];
  EXPECT_EQ(now.indexCapacity, 10240u);
  EXPECT_EQ(now.shadowIndexCapacity, 10240u);
  EXPECT_NE(now.indexPos, before.indexPos);
  EXPECT_NE(now.indexPos, before.shadowIndexPos);
  // Both old index blocks are free again (fsck checks the bitmap at the
  // end), and whole pages are handed out there first.
  EXPECT_LT(store->allocate(8192), before.shadowIndexPos + 4 * before.shadowIndexCapacity);
  store->rollback();
  EXPECT_EQ(load_body(*store, handles.back()), record_builder("r").integer("v", 7).body());
}

TEST_F(AllocatorTest, TheFileHoldsAtMostFourGibibytes) {
  // 3.9 GB fit once (the file is sparse in memory); a second request does
  // not: code 5, and a rollback leaves the store usable.
  const offs_t first = store->allocate(3900000000u);
  EXPECT_GT(first, 0u);
  try {
    store->allocate(3900000000u);
    ADD_FAILURE() << "allocated";
  } catch (const dbException& e) {
    EXPECT_EQ(e.getErrCode(), dbOutOfMemory);
  }
  try {
    store->allocate(0xFFFFF000u);
    ADD_FAILURE() << "allocated";
  } catch (const dbException& e) {
    EXPECT_EQ(e.getErrCode(), dbOutOfMemory);
  }
  EXPECT_EQ(error_text(), "5 Out of memory; 5 Out of memory");
  errors().clear();
  store->rollback();
  object(10);
  store->commit();
}

} // namespace
