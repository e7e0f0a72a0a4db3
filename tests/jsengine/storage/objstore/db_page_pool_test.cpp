#include "engine/jsengine/storage/objstore/db_page_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/jsengine/storage/objstore/db_error.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/report_recorder.h"

namespace {

using objstore_test::fault_disk;
using objstore_test::fault_file;

// A pool of n pages over a memory disk whose first `pages` pages hold
// their page number in every byte.
struct pool_fixture {
  explicit pool_fixture(uint32_t n, uint32_t pages = 8)
      : disk(std::make_shared<fault_disk>()), file(disk), pool(nullptr, n) {
    disk->fence_enabled = false;
    for (uint32_t p = 0; p < pages; ++p) {
      std::vector<uint8_t> v(4096, uint8_t(p + 1));
      disk->current.write(uint64_t(p) * 4096, v.data(), 4096);
    }
    disk->durable = disk->current;
    pool.open(&file, uint64_t(pages) * 4096);
  }
  size_t writes() const {
    size_t n = 0;
    for (const auto& e : disk->log) n += !e.flush;
    return n;
  }
  std::shared_ptr<fault_disk> disk;
  fault_file file;
  dbPagePool pool;
};

TEST(DbPagePool, PagesBeyondTheFileSizeStartAsZeros) {
  pool_fixture f(4, 2);
  // Page 5 lies beyond the pool's file size: zeros, although the disk holds
  // bytes there, and nothing is read.
  std::vector<uint8_t> junk(4096, 0xEE);
  f.disk->current.write(5 * 4096, junk.data(), 4096);
  uint8_t* p = f.pool.getForUpdate(5 * 4096);
  EXPECT_EQ(p[0], 0);
  p[0] = 42;
  f.pool.release(p);
  EXPECT_EQ(f.pool.fileSize(), 2u * 4096);
  f.pool.flush();
  EXPECT_EQ(f.pool.fileSize(), 6u * 4096);
  EXPECT_EQ(f.disk->durable.le32(5 * 4096) & 0xFF, 42u);
}

TEST(DbPagePool, APageTheEndOfTheFileCutsKeepsTheBytesBeforeTheEnd) {
  // The file ends 100 bytes into page 1 (cut there by an earlier engine):
  // the page holds those bytes, then zeros, also over a buffer that held
  // another page before.
  pool_fixture f(1, 2);
  f.disk->current.truncate(4096 + 100);
  f.pool.release(f.pool.get(0));
  const uint8_t* p = f.pool.get(4096);
  EXPECT_EQ(p[0], 2);
  EXPECT_EQ(p[99], 2);
  EXPECT_EQ(p[100], 0);
  EXPECT_EQ(p[4095], 0);
  f.pool.release(p);
}

TEST(DbPagePool, PinnedPagesAreNeverRecycled) {
  pool_fixture f(3);
  uint8_t* a = f.pool.get(0);
  uint8_t* a2 = f.pool.get(0);
  EXPECT_EQ(a, a2);  // the same buffer, pinned twice
  uint8_t* b = f.pool.get(4096);
  uint8_t* c = f.pool.get(8192);
  EXPECT_EQ(f.pool.pinnedCount(), 3u);
  {
    dravin_test::report_recorder reports;
    try {
      f.pool.get(12288);
      ADD_FAILURE() << "a fourth page was handed out";
    } catch (const dbException& e) {
      EXPECT_EQ(e.getErrCode(), dbFileError);
    }
    EXPECT_TRUE(reports.only("((void)\"unfixed page availabe\", i != 0)"));
  }
  f.pool.release(a);
  // One pin of page 0 remains: it still cannot be recycled.
  f.pool.release(b);
  uint8_t* d = f.pool.get(12288);
  EXPECT_EQ(d[0], 4);
  EXPECT_EQ(d, b);  // page 1's buffer was the only one free
  EXPECT_EQ(a2[0], 1);
  f.pool.release(a2);
  f.pool.release(c);
  f.pool.release(d);
  EXPECT_EQ(f.pool.pinnedCount(), 0u);
  dravin_test::report_recorder reports;
  f.pool.release(d);  // one release too many
  EXPECT_TRUE(reports.only("ph->accessCount > 0"));
}

TEST(DbPagePool, RecyclesTheLeastRecentlyReleasedPage) {
  pool_fixture f(2);
  uint8_t* a = f.pool.get(0);
  uint8_t* b = f.pool.get(4096);
  f.pool.release(b);
  f.pool.release(a);  // page 0 released last
  uint8_t* c = f.pool.get(8192);
  EXPECT_EQ(c, b);
  f.pool.release(c);
  // Page 0 is still cached: its buffer comes back unread.
  const size_t reads = f.disk->log.size();
  EXPECT_EQ(f.pool.get(0), a);
  EXPECT_EQ(f.disk->log.size(), reads);
  f.pool.release(a);
}

TEST(DbPagePool, DirtyPagesAreWrittenOnceInAddressOrder) {
  pool_fixture f(8);
  for (offs_t addr : {5 * 4096, 1 * 4096, 3 * 4096, 1 * 4096}) {
    uint8_t* p = f.pool.getForUpdate(addr);
    p[7] = 0x77;
    f.pool.release(p);
  }
  EXPECT_EQ(f.pool.dirtyCount(), 3u);  // page 1 twice, listed once
  f.pool.flush();
  std::vector<uint64_t> order;
  for (const auto& e : f.disk->log) {
    if (!e.flush) order.push_back(e.write.pos);
  }
  EXPECT_EQ(order, (std::vector<uint64_t>{4096, 3 * 4096, 5 * 4096}));
  EXPECT_TRUE(f.disk->log.back().flush);
  // Nothing dirty: a flush only flushes the file.
  f.pool.flush();
  EXPECT_EQ(f.writes(), 3u);
  EXPECT_TRUE(f.disk->log.back().flush);
}

TEST(DbPagePool, ADirtyVictimIsWrittenBeforeItsBufferIsReused) {
  pool_fixture f(1);
  uint8_t* p = f.pool.getForUpdate(0);
  p[0] = 0xAB;
  f.pool.release(p);
  uint8_t* q = f.pool.get(4096);
  EXPECT_EQ(q[0], 2);
  f.pool.release(q);
  EXPECT_EQ(f.disk->current.le32(0) & 0xFF, 0xABu);
  EXPECT_EQ(f.pool.dirtyCount(), 0u);
}

TEST(DbPagePool, ADirtyVictimThatCannotBeWrittenStaysAndACleanPageMakesRoom) {
  // A full disk while the pool recycles: the changed page keeps its bytes
  // in the pool (the operation that needed room goes on), a clean page is
  // recycled instead, and the flush writes the page once there is room.
  pool_fixture f(3);
  uint8_t* d = f.pool.getForUpdate(0);
  d[0] = 0xAB;
  f.pool.release(d);
  for (offs_t addr : {1 * 4096, 2 * 4096}) f.pool.release(f.pool.get(addr));
  f.disk->fail_write_at = f.disk->writes;
  uint8_t* q = f.pool.get(3 * 4096);
  EXPECT_EQ(q[0], 4);
  f.pool.release(q);
  EXPECT_EQ(f.pool.dirtyCount(), 1u);
  uint8_t* again = f.pool.get(0);
  EXPECT_EQ(again[0], 0xAB) << "the page came back from the pool, not the file";
  f.pool.release(again);
  // Every unpinned page dirty and none can be written: the caller hears it.
  for (offs_t addr : {1 * 4096, 3 * 4096}) f.pool.release(f.pool.getForUpdate(addr));
  try {
    f.pool.get(4 * 4096);
    ADD_FAILURE() << "room was found";
  } catch (const dbException& e) {
    EXPECT_STREQ(e.getMsg(), "Failed to write page");
  }
  EXPECT_EQ(f.pool.pinnedCount(), 0u);
  f.disk->fail_write_at = UINT64_MAX;
  f.pool.flush();
  EXPECT_EQ(f.disk->durable.le32(0) & 0xFF, 0xABu);
  // A pool that refuses writes recycles clean pages only and flushes nothing.
  f.pool.release(f.pool.getForUpdate(0));
  f.pool.refuseWrites();
  const uint64_t writes = f.disk->writes;
  f.pool.release(f.pool.get(5 * 4096));
  EXPECT_THROW(f.pool.flush(), dbException);
  EXPECT_EQ(f.disk->writes, writes);
}

TEST(DbPagePool, RecordTiesAcrossPages) {
  pool_fixture f(4);
  // A 5000-byte record from 100 bytes before the end of page 0 spans three
  // pages and is read through a copy.
  const offs_t at = 4096 - 100;
  dbGetTie tie;
  tie.set(f.pool, at, 5000);
  std::vector<uint8_t> want(5000);
  f.disk->current.read(at, want.data(), 5000);
  EXPECT_EQ(std::memcmp(tie.get(), want.data(), 5000), 0);
  EXPECT_EQ(f.pool.pinnedCount(), 0u);  // a copy pins nothing
  tie.reset();
  // Inside one page the record is used in place, under a pin.
  tie.set(f.pool, 8192 + 64, 100);
  EXPECT_EQ(f.pool.pinnedCount(), 1u);
  EXPECT_EQ(tie.get()[0], 3);
  tie.reset();
  EXPECT_EQ(f.pool.pinnedCount(), 0u);

  // A change through a put tie across pages is written back on reset.
  {
    dbPutTie put;
    put.set(f.pool, 4100, at, 5000);
    std::memset(put.get(), 0xCD, 5000);
    EXPECT_EQ(put.getOid(), 4100u);
    put.reset();
  }
  tie.set(f.pool, at, 5000);
  EXPECT_EQ(tie.get()[0], 0xCD);
  EXPECT_EQ(tie.get()[4999], 0xCD);
  tie.reset();
  uint8_t* p2 = f.pool.get(8192);
  EXPECT_EQ(p2[5000 - 100 - 4096], 3);  // the byte after the record
  f.pool.release(p2);
}

TEST(DbPagePool, PutAndCopySpanPages) {
  pool_fixture f(2);
  std::vector<uint8_t> bytes(6000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  f.pool.put(4000, bytes.data(), bytes.size());
  // 6002 bytes round up to 6004 whole words.
  f.pool.copy(20000, 4000, 6002);
  f.pool.flush();
  std::vector<uint8_t> got(6004);
  f.disk->durable.read(20000, got.data(), 6004);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.begin()));
  EXPECT_EQ(got[6000], 3);  // the rest of the last word came along (page 2's fill)
}

TEST(DbPagePool, FailuresAreRaisedAndLeaveNoHalfReadPage) {
  pool_fixture f(2);
  f.disk->fail_write_at = 0;
  uint8_t* p = f.pool.getForUpdate(0);
  f.pool.release(p);
  try {
    f.pool.flush();
    ADD_FAILURE() << "flush succeeded";
  } catch (const dbException& e) {
    EXPECT_STREQ(e.getMsg(), "Failed to write page");
  }
  EXPECT_EQ(f.pool.dirtyCount(), 1u);  // still to be written
  f.disk->fail_write_at = UINT64_MAX;
  f.disk->fail_flush_at = 0;
  try {
    f.pool.flush();
    ADD_FAILURE() << "flush succeeded";
  } catch (const dbException& e) {
    EXPECT_STREQ(e.getMsg(), "Failed to flush pages pool");
  }
  // Written but not made durable: the system may have dropped it, so it is
  // written again by the next flush.
  EXPECT_EQ(f.pool.dirtyCount(), 1u);
  f.disk->fail_flush_at = UINT64_MAX;
  const uint64_t writes = f.disk->writes;
  f.pool.flush();
  EXPECT_EQ(f.disk->writes, writes + 1);
  EXPECT_EQ(f.pool.dirtyCount(), 0u);

  // A failing read gives its buffer back: the page is read afresh later.
  f.disk->fail_read_at = f.disk->reads;
  try {
    f.pool.get(3 * 4096);
    ADD_FAILURE() << "read succeeded";
  } catch (const dbException& e) {
    EXPECT_STREQ(e.getMsg(), "Failed to read page");
  }
  EXPECT_EQ(f.pool.pinnedCount(), 0u);
  f.disk->fail_read_at = UINT64_MAX;
  uint8_t* q = f.pool.get(3 * 4096);
  EXPECT_EQ(q[0], 4);
  f.pool.release(q);
}

}  // namespace
