// The allocator of dbStore, driven through its internal operations and
// through objects; every case ends with the file checked by fsck.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/jsengine/storage/objstore/objstore.h"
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
  const offs_t p6 = store->allocate(3000);
  EXPECT_EQ(p6, p3 + 64);
  // The page after p4 holds the copy of bitmap page 3 that the first
  // allocation made.
  EXPECT_EQ(store->getPos(3) & ~dbFlagsMask, p4 + 4096);
  EXPECT_EQ(store->allocate(8192), p4 + 8192);
  // Space of the open transaction comes back at once.
  store->release(p6, 3000);
  EXPECT_EQ(store->allocate(3000), p6);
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

// The searches are first fit: a cursor never passes free space that a later
// request of its kind could use, and a release before a cursor takes it
// back to the start of the free run the space joins.
TEST_F(AllocatorTest, AHoleTooShortForOneRequestServesTheNextOne) {
  const offs_t a = store->allocate(64), b = store->allocate(64), c = store->allocate(64);
  ASSERT_EQ(b, a + 64);
  ASSERT_EQ(c, b + 64);
  store->release(b, 64);
  EXPECT_GT(store->allocate(200), c);
  EXPECT_EQ(store->allocate(64), b);
  store->rollback();
}

TEST_F(AllocatorTest, SpaceACommitFreesBeforeTheCursorsMebibyteComesBackFirst) {
  const oid_t early = object(3000);
  const oid_t big = object(1100000);
  store->commit();
  ASSERT_LT(where(early), 1u << 20);
  ASSERT_GT(where(big) + 1100000, 1u << 20);
  const offs_t freed = where(early);
  store->freeObject(early);
  store->commit();
  EXPECT_EQ(where(object(3000)), freed);
  store->commit();
}

TEST_F(AllocatorTest, APageFreedInTwoHalvesIsFoundWhole) {
  // The page cursor goes past the first half before the second is freed.
  const offs_t x = store->allocate(2048), y = store->allocate(2048);
  ASSERT_EQ(x % dbPageSize, 0u);
  ASSERT_EQ(y, x + 2048);
  store->release(x, 2048);
  EXPECT_GT(store->allocate(4096), y);
  store->release(y, 2048);
  EXPECT_EQ(store->allocate(4096), x);
  store->rollback();
}

// The notes pattern: one small record and a list of all of them, committed
// once per note. Every commit replaces the list with a slightly longer
// copy; the copies it leaves behind must serve the next commits, so the
// file stays near the size of the same records written in one go. The
// write fence of the memory disk shows that no reused space was space the
// committed state still held.
TEST_F(AllocatorTest, NotesCommittedOneAtATimeReuseTheSpaceTheyFree) {
  const int notes = 1000;
  const std::string text(200, 'n');
  auto addNotes = [&](dbStore* s, bool commitEach) {
    std::vector<oid_t> handles;
    const oid_t list = objstore_new_handle(s);
    objstore_set_root_handle(s, list);
    for (int i = 0; i < notes; ++i) {
      handles.push_back(objstore_new_handle(s));
      objstore_store_handle* h = objstore_store_begin(s, handles.back(), "note");
      objstore_store_field(h, "text", objstore_string_type, text.data(), uint32_t(text.size()));
      objstore_store_field(h, "i", objstore_integer_type, &i, 4);
      ASSERT_TRUE(objstore_store_end(h));
      if (!commitEach && i + 1 < notes) continue;
      h = objstore_store_begin(s, list, "");
      objstore_store_field(h, ".", objstore_array_type, nullptr, uint32_t(handles.size()));
      for (oid_t n : handles) objstore_store_element(h, objstore_object_ref_type, &n, 4);
      ASSERT_TRUE(objstore_store_end(h));
      ASSERT_TRUE(objstore_commit_store(s));
    }
  };
  addNotes(store.get(), true);
  store->close();
  auto freshDisk = std::make_shared<fault_disk>();
  dbStore* fresh = objstore_open_store_on(new fault_file(freshDisk), 64 * 4096, record_error, true);
  ASSERT_NE(fresh, nullptr);
  addNotes(fresh, false);
  ASSERT_TRUE(objstore_close_store(fresh));
  const uint64_t grown = disk->durable.length(), once = freshDisk->durable.length();
  EXPECT_LE(grown, 2 * once) << "after " << notes << " commits " << grown << " bytes, written at once " << once;
  final_check.all_reachable = true;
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

}  // namespace
