// Commit and rollback of dbStore.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fixture.h"

namespace {

using namespace objstore_test;

struct CommitTest : memory_store_test {
  oid_t object(const std::string& text) {
    const oid_t h = store->allocateHandle();
    record_builder("item").text("t", text).store(*store, h);
    return h;
  }
  // Writes to page 0 and flushes in the log since event `from`.
  std::pair<int, int> headerWritesAndFlushes(size_t from) {
    int headers = 0, flushes = 0;
    for (size_t i = from; i < disk->log.size(); ++i) {
      disk->log[i].flush ? ++flushes : headers += disk->log[i].write.pos == 0;
    }
    return {headers, flushes};
  }
};

TEST_F(CommitTest, NothingToCommitWritesNothing) {
  object("x");
  store->commit();
  const size_t events = disk->log.size();
  store->commit();
  store->rollback();
  EXPECT_EQ(disk->log.size(), events);
}

TEST_F(CommitTest, ChangingRecordsTakesTwoHeaderWritesAndOneFlushOfThePool) {
  const oid_t a = object("first"), b = object("second");
  store->commit();
  const size_t from = disk->log.size();
  record_builder("item").text("t", "changed").store(*store, a);
  store->freeObject(b);
  store->commit();
  // The pool flush and the flush after the switch.
  EXPECT_EQ(headerWritesAndFlushes(from), std::make_pair(2, 2));
  // Both index copies agree afterwards.
  for (oid_t h = 0; h < store->getUsedHandles(); ++h) ASSERT_EQ(store->getPos(h), store->getCommittedPos(h)) << h;
  EXPECT_EQ(load_body(*store, a), record_builder("item").text("t", "changed").body());
}

TEST_F(CommitTest, RollingBackTheFirstTransaction) {
  const oid_t a = object("a"), b = object("b");
  store->setRootObject(a);
  EXPECT_NE(store->firstDescriptor(), nullptr);
  store->rollback();
  EXPECT_EQ(store->firstDescriptor(), nullptr);
  EXPECT_EQ(store->getRootObject(), 0u);
  EXPECT_EQ(store->getUsedHandles(), dbFirstUserHandle);
  // The handles come again, the class gets a new descriptor, and the
  // rolled-back records are gone.
  EXPECT_EQ(store->allocateHandle(), a);
  EXPECT_EQ(store->getPos(a), 0u);
  const oid_t c = object("c");
  EXPECT_STREQ(store->firstDescriptor()->name, "item");
  EXPECT_EQ(store->firstDescriptor()->next, nullptr);
  store->commit();
  EXPECT_NE(c, b);
}

TEST_F(CommitTest, RollbackKeepsTheDescriptorsOfEarlierCommits) {
  const oid_t a = object("a");
  store->commit();
  const oid_t other = store->allocateHandle();
  record_builder("other").integer("n", 1).store(*store, other);
  record_builder("item").text("t", "rewritten").store(*store, a);
  store->freeObject(a);
  store->rollback();
  EXPECT_STREQ(store->firstDescriptor()->name, "item");
  EXPECT_EQ(store->firstDescriptor()->next, nullptr);
  EXPECT_EQ(load_body(*store, a), record_builder("item").text("t", "a").body());
}

TEST_F(CommitTest, AFailedCommitLeavesALastCommittedState) {
  const oid_t a = object("old");
  store->setRootObject(a);
  store->commit();
  store->close();
  const image start = disk->durable;
  // Fail each write and each flush a commit makes, one at a time. A commit
  // whose switch did not reach the disk leaves the old state, one whose
  // switch did leaves the new one; either opens cleanly.
  for (int failing = 0; failing < 12; ++failing) {
    SCOPED_TRACE(failing);
    errors().clear();
    disk = std::make_shared<fault_disk>(start);
    store = make_store(true, 8, 100);
    ASSERT_TRUE(store->open(new fault_file(disk), 0));
    const oid_t b = object("new");
    record_builder("item").text("t", "changed").store(*store, a);
    store->setRootObject(b);
    if (failing % 2) {
      disk->fail_flush_at = disk->flushes + failing / 2;
    } else {
      disk->fail_write_at = disk->writes + failing / 2;
    }
    bool committed = true;
    try {
      store->commit();
    } catch (const dbException& e) {
      committed = false;
      EXPECT_EQ(e.getErrCode(), dbFileError);
      EXPECT_EQ(errors().size(), 1u);
    }
    store.reset();  // the process ends here
    disk->fail_write_at = disk->fail_flush_at = UINT64_MAX;
    for (const image& left : {disk->durable, disk->current}) {
      auto again = std::make_shared<fault_disk>(left);
      dbStore reopened(1, record_error, 64, 524288, 100);
      ASSERT_TRUE(reopened.open(new fault_file(again), 0)) << error_text();
      const oid_t root = reopened.getRootObject();
      if (root == a) {
        EXPECT_EQ(load_body(reopened, a), record_builder("item").text("t", "old").body());
      } else {
        ASSERT_EQ(root, b);
        EXPECT_EQ(load_body(reopened, a), record_builder("item").text("t", "changed").body());
        EXPECT_EQ(load_body(reopened, b), record_builder("item").text("t", "new").body());
      }
      if (committed && &left == &disk->durable) {
        EXPECT_EQ(root, b);
      }
      reopened.close();
      EXPECT_TRUE(fsck(again->durable, {.copies_equal = true}).empty()) << describe(fsck(again->durable));
    }
  }
  store = nullptr;
  disk = std::make_shared<fault_disk>(start);
}

}  // namespace
