// Compaction under crashes and failures, over a store whose file is mostly
// free (records of many sizes and index entries, most freed, an object
// index grown to the end of the file):
// - every image a crash at any write or flush of a compaction could leave
//   (none, all or some of the writes since the last flush, torn) opens whole
//   with every record and entry, as the store before the compaction or
//   after one of its commits, which hold the same;
// - a compaction whose n-th write or flush fails (for every n) raises or
//   completes, leaves the last commit whole on the disk, and, once the disk
//   works again, the same store compacts and gives the space back.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"
#include "tests/support/objstore_world.h"

namespace {

using namespace objstore_test;

// What a compaction of the store gets to, by the measure of the functional
// tests.
bool compacted(const mostly_free_image& f, uint64_t size) {
  return size < f.start.length() && size <= f.used + f.used / 4 + 16 * dbPageSize;
}

// The used size the header of an image names as committed.
uint32_t committedSize(const image& img) { return img.le32(12 + 40 * img.le32(0)); }

TEST(DbCompactorCrash, ACrashAtAnyWriteOfACompactionLeavesTheStoreBeforeOrAfterIt) {
  errors().clear();
  mostly_free_image f;
  auto d = std::make_shared<fault_disk>(f.start);
  auto s = make_store(true, 64, 100);
  ASSERT_TRUE(s->open(new fault_file(d), 0));
  const uint64_t size = s->compact();
  ASSERT_TRUE(compacted(f, size)) << size;
  s.reset();
  ASSERT_TRUE(d->violations.empty()) << d->violations[0];

  // The used sizes of the states the compaction committed.
  std::set<uint32_t> sizes{committedSize(f.start)};
  std::mt19937 rng(3);
  crash_replayer replay(d->log, f.start);
  size_t checked = 0;
  for (size_t i = 0; i <= d->log.size(); ++i) {
    const crash_point& cp = replay.at(i);
    sizes.insert(committedSize(cp.durable));
    for (int mode = 0; mode < (cp.pending.empty() ? 1 : 3); ++mode) {
      SCOPED_TRACE("crash before event " + std::to_string(i) + " of " + std::to_string(d->log.size()) + ", mode " +
                   std::to_string(mode));
      const image left = crash_replayer::crash_image(cp, mode, rng);
      ASSERT_EQ(expect_opens_at(left, {&f.w}), 0);
      ++checked;
    }
  }
  EXPECT_GT(checked, d->log.size());
  EXPECT_GE(sizes.size(), 2u) << "the compaction committed a smaller store";
  EXPECT_EQ(*sizes.begin(), size);
}

TEST(DbCompactorCrash, ACompactionThatFailsLeavesTheLastCommitAndIsDoneOnceTheDiskWorks) {
  errors().clear();
  mostly_free_image f;
  uint64_t writes, flushes;
  {
    auto d = std::make_shared<fault_disk>(f.start);
    auto s = make_store(true, 64, 100);
    ASSERT_TRUE(s->open(new fault_file(d), 0));
    const uint64_t w0 = d->writes, f0 = d->flushes;
    s->compact();
    writes = d->writes - w0;
    flushes = d->flushes - f0;
  }
  int failed = 0;
  for (const fault& fl : fault::every(writes, flushes, 2)) {
    SCOPED_TRACE(fl.text());
    errors().clear();
    auto d = std::make_shared<fault_disk>(f.start);
    auto s = make_store(true, 64, 100);
    ASSERT_TRUE(s->open(new fault_file(d), 0));
    fl.arm(*d);
    try {
      s->compact();
    } catch (const dbException& e) {
      EXPECT_EQ(e.getErrCode(), dbFileError);
      ++failed;
    }
    EXPECT_FALSE(s->isModified()) << "the compaction's transaction is gone";
    expect_opens_at(d->durable, {&f.w});
    expect_opens_at(d->current, {&f.w});
    d->heal();
    try {
      const uint64_t size = s->compact();
      EXPECT_TRUE(compacted(f, size)) << size;
      s->close();
    } catch (const dbException& e) {
      ADD_FAILURE() << "once the disk works: " << e.getMsg();
      return;
    }
    expect_opens_at(d->durable, {&f.w});
    const auto problems = fsck(d->durable, {.copies_equal = true});
    EXPECT_TRUE(problems.empty()) << describe(problems);
    EXPECT_TRUE(d->violations.empty()) << d->violations[0];
    if (HasFailure()) return;
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
