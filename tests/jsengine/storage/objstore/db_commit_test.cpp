// Commit and rollback of dbStore.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_checksum.h"
#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fixture.h"

namespace {

using namespace objstore_test;

// The header an engine that committed in one flush wrote for the commit
// that `after` holds: the same header, listing the pages of `writes` (but
// the header and pages past the used part of the file) with their checksum
// through the new state's bitmap.
std::vector<uint8_t> listedHeader(const image& after, const std::vector<write_event>& writes) {
  std::vector<uint8_t> page(4096);
  after.read(0, page.data(), page.size());
  dbFileHeader h;
  h.read(page.data());
  const dbRootRecord& r = h.root[h.rootIndex];
  std::vector<offs_t> listed;
  for (const write_event& w : writes) {
    if (w.pos != 0 && w.pos < r.fileSize) listed.push_back(offs_t(w.pos));
  }
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  EXPECT_LE(listed.size(), size_t(dbMaxCommitPages));
  uint64_t hash = dbChecksumSeed;
  h.commitPages = uint32_t(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) {
    const offs_t pos = listed[i];
    h.commitPage[i] = pos;
    const uint32_t bitmap = after.le32(r.indexPos + 4 * (dbFirstBitmapHandle + pos / dbBitmapPageCoverage));
    uint8_t used[16], bytes[4096];
    after.read((bitmap & ~4095u) + (pos % dbBitmapPageCoverage) / dbAllocationQuantum / 8, used, sizeof used);
    after.read(pos, bytes, sizeof bytes);
    hash = dbPageChecksum(hash, pos, bytes, used);
  }
  h.commitChecksum = dbChecksumFinish(hash);
  std::fill(page.begin(), page.end(), 0);
  h.write(page.data());
  return page;
}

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

TEST_F(CommitTest, EveryCommitFlushesItsPagesBeforeTheHeaderThatSwitchesToThem) {
  // The events of the second transaction of a session (the first one also
  // flushes the dirty word), as the file sees them: the pages, a flush, then
  // the header alone and a flush; and what a reopen of the durable image
  // reads back. However few or many pages, and whether the pool wrote some
  // of them before the commit.
  struct row {
    const char* what;
    uint32_t poolPages;
    int records;        // new records of recordSize bytes, besides the change below
    size_t recordSize;  // bytes of text each
  };
  const row rows[] = {
      {"records changed and freed", 64, 0, 0},
      {"a few new records", 64, 5, 300},
      {"more pages than a header could list", 512, 150, 4000},
      {"a pool that wrote pages before the commit", 8, 20, 4000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    errors().clear();
    disk = std::make_shared<fault_disk>();
    store = make_store(true, r.poolPages, 100);
    ASSERT_TRUE(store->open(new fault_file(disk), 0));
    const oid_t a = object("first"), b = object("second");
    store->setRootObject(a);
    store->commit();
    const size_t from = disk->log.size();
    record_builder("item").text("t", "changed").store(*store, a);
    store->freeObject(b);
    std::vector<oid_t> added;
    for (int i = 0; i < r.records; ++i) added.push_back(object(std::string(r.recordSize, char('a' + i % 26))));
    store->commit();
    EXPECT_EQ(headerWritesAndFlushes(from), std::make_pair(1, 2));
    ASSERT_TRUE(disk->log.back().flush);
    const event& switched = disk->log[disk->log.size() - 2];
    EXPECT_TRUE(!switched.flush && switched.write.pos == 0) << "the header is the last write";
    EXPECT_TRUE(disk->log[disk->log.size() - 3].flush) << "after the pages are durable";
    EXPECT_EQ(disk->durable.le32(104), 0u) << "no page list";
    // Both index copies agree afterwards.
    for (oid_t h = 0; h < store->getUsedHandles(); ++h) ASSERT_EQ(store->getPos(h), store->getCommittedPos(h)) << h;
    store.reset();  // no close: the durable image is what a crash leaves
    auto again = std::make_shared<fault_disk>(disk->durable);
    dbStore reopened(1, record_error, 64, 524288, 100);
    ASSERT_TRUE(reopened.open(new fault_file(again), 0)) << error_text();
    EXPECT_EQ(load_body(reopened, a), record_builder("item").text("t", "changed").body());
    for (int i = 0; i < r.records; ++i) {
      ASSERT_EQ(load_body(reopened, added[i]),
                record_builder("item").text("t", std::string(r.recordSize, char('a' + i % 26))).body());
    }
    reopened.close();
    EXPECT_TRUE(fsck(again->durable, {.copies_equal = true}).empty()) << describe(fsck(again->durable));
    EXPECT_TRUE(errors().empty()) << error_text();
  }
  disk = std::make_shared<fault_disk>();
  store = make_store(true, 64, 100);
  ASSERT_TRUE(store->open(new fault_file(disk), 0));
}

TEST_F(CommitTest, AListedCommitMissingAnyOfItsPagesOpensAtTheStateBeforeIt) {
  // Files written before could commit with one flush, the header listing
  // the pages that commit wrote. State A: a root that links 40 notes. State
  // B: some notes rewritten, one freed, new ones linked, committed; its
  // header is then made the one such an engine wrote (pages listed). A
  // crash that left B's header on the disk but not one of B's pages (each
  // in turn) must open at A, whole, and go on from there; a reading open
  // decides the same and writes nothing.
  auto rootOf = [](const std::vector<oid_t>& notes) {
    record_builder root("root");
    for (size_t i = 0; i < notes.size(); ++i) root.ref("n" + std::to_string(i), notes[i]);
    return root;
  };
  std::vector<oid_t> notes;
  std::vector<std::vector<uint8_t>> bodiesA;
  for (int i = 0; i < 40; ++i) notes.push_back(object("note " + std::to_string(i) + std::string(i * 7, 'x')));
  const oid_t root = store->allocateHandle();
  rootOf(notes).store(*store, root);
  store->setRootObject(root);
  store->commit();
  for (oid_t n : notes) bodiesA.push_back(load_body(*store, n));
  const std::vector<uint8_t> rootA = load_body(*store, root);

  std::vector<oid_t> notesB = notes;
  for (int i : {3, 17, 30}) record_builder("item").text("t", "rewritten " + std::to_string(i)).store(*store, notes[i]);
  store->freeObject(notes[8]);
  notesB.erase(notesB.begin() + 8);
  for (int i = 0; i < 6; ++i) notesB.push_back(object("new " + std::to_string(i)));
  rootOf(notesB).store(*store, root);
  const size_t from = disk->log.size();
  store->commit();
  ASSERT_EQ(headerWritesAndFlushes(from), std::make_pair(1, 2));
  store.reset();

  // What such an engine left before its one flush: the pages and a header
  // listing them.
  crash_replayer replay(disk->log);
  crash_point cp = replay.at(from);
  std::vector<write_event> writes;
  for (size_t i = from; i < disk->log.size(); ++i) {
    if (!disk->log[i].flush && disk->log[i].write.pos != 0) writes.push_back(disk->log[i].write);
  }
  writes.push_back({0, listedHeader(disk->durable, writes)});
  for (const write_event& w : writes) cp.pending.push_back(&w);
  int missing = 0;
  for (size_t left = 0; left <= cp.pending.size(); ++left) {
    const bool whole = left == cp.pending.size();
    if (!whole && cp.pending[left]->pos == 0) continue;  // the header itself
    image img = cp.durable;
    for (size_t i = 0; i < cp.pending.size(); ++i) {
      if (i != left) img.write(cp.pending[i]->pos, cp.pending[i]->data.data(), cp.pending[i]->data.size());
    }
    std::vector<uint8_t> was(4096);
    if (!whole) cp.durable.read(cp.pending[left]->pos, was.data(), was.size());
    // A page that holds what it held before leaves the commit whole.
    const bool atA = !whole && was != cp.pending[left]->data;
    missing += atA;
    SCOPED_TRACE(whole ? std::string("every write") : "without the write at " + std::to_string(cp.pending[left]->pos));
    errors().clear();
    {
      auto reading = std::make_shared<fault_disk>(img);
      dbStore r(0, record_error, 64, 524288, 100);
      ASSERT_TRUE(r.open(new fault_file(reading), 0)) << error_text();
      EXPECT_EQ(load_body(r, root), atA ? rootA : rootOf(notesB).body());
      r.close();
      EXPECT_TRUE(reading->log.empty()) << "a reading open wrote";
    }
    auto again = std::make_shared<fault_disk>(img);
    dbStore s(1, record_error, 64, 524288, 100);
    ASSERT_TRUE(s.open(new fault_file(again), 0)) << error_text();
    if (atA) {
      EXPECT_EQ(load_body(s, root), rootA);
      for (size_t i = 0; i < notes.size(); ++i) ASSERT_EQ(load_body(s, notes[i]), bodiesA[i]) << i;
    } else {
      EXPECT_EQ(load_body(s, root), rootOf(notesB).body());
      EXPECT_EQ(load_body(s, notes[3]), record_builder("item").text("t", "rewritten 3").body());
    }
    // The store goes on: a collection (nothing is lost to it) and a commit.
    s.collectGarbage();
    record_builder("item").text("t", "after").store(s, notes[0]);
    s.commit();
    s.close();
    const auto problems = fsck(again->durable, {.all_reachable = true, .copies_equal = true});
    EXPECT_TRUE(problems.empty()) << describe(problems);
    EXPECT_TRUE(again->violations.empty()) << again->violations[0];
    EXPECT_TRUE(errors().empty()) << error_text();
  }
  // The commit wrote the changed records, index and bitmap pages.
  EXPECT_GE(missing, 3);
  disk = std::make_shared<fault_disk>();
  store = make_store(true, 64, 100);
  ASSERT_TRUE(store->open(new fault_file(disk), 0));
}

TEST_F(CommitTest, AFileOfTheFirstFormatOpensAsItStandsAndTakesTheCurrentHeaderAtItsFirstChange) {
  const oid_t a = object("kept"), b = object("changed later");
  const oid_t root = store->allocateHandle();
  record_builder("root").ref("a", a).ref("b", b).store(*store, root);
  store->setRootObject(root);
  store->commit();
  store->close();
  // The same file as an earlier engine wrote it: the header's 92 bytes and
  // zeros after them, clean or left dirty by a crash.
  for (uint32_t dirty : {0u, 1u}) {
    SCOPED_TRACE(dirty ? "left dirty" : "closed cleanly");
    errors().clear();
    image old = disk->durable;
    std::vector<uint8_t> page(4096);
    old.read(0, page.data(), page.size());
    dbFileHeader h;
    h.read(page.data());
    ASSERT_EQ(h.version, dbFormatVersion);
    h.version = 0;
    h.dirty = dirty;
    std::fill(page.begin(), page.end(), 0);
    h.write(page.data());
    for (size_t i = dbFileHeaderSize; i < page.size(); ++i) ASSERT_EQ(page[i], 0) << i;
    old.write(0, page.data(), page.size());

    // Reading, also through a writable open without a change, leaves it as
    // it stands (a read-only open takes only a clean file).
    for (bool writable : {false, true}) {
      if (!writable && dirty) continue;
      auto d = std::make_shared<fault_disk>(old);
      dbStore s(writable, record_error, 64, 524288, 100);
      ASSERT_TRUE(s.open(new fault_file(d), 0)) << error_text();
      EXPECT_EQ(load_body(s, a), record_builder("item").text("t", "kept").body());
      EXPECT_EQ(load_body(s, b), record_builder("item").text("t", "changed later").body());
      s.close();
      if (!dirty) EXPECT_TRUE(d->log.empty()) << "a write to a file nothing changed";
    }
    // The first header write is of the current format; the commit and a
    // reopen read everything back.
    auto d = std::make_shared<fault_disk>(old);
    {
      dbStore s(1, record_error, 64, 524288, 100);
      ASSERT_TRUE(s.open(new fault_file(d), 0)) << error_text();
      record_builder("item").text("t", "new text").store(s, b);
      // A clean file is marked dirty by its first change, a dirty one
      // already is: the commit writes its header.
      if (!dirty) EXPECT_EQ(d->current.le32(92), dbFormatVersion);
      s.commit();
      EXPECT_EQ(d->durable.le32(92), dbFormatVersion);
    }
    dbStore s(1, record_error, 64, 524288, 100);
    ASSERT_TRUE(s.open(new fault_file(std::make_shared<fault_disk>(d->durable)), 0)) << error_text();
    EXPECT_EQ(load_body(s, a), record_builder("item").text("t", "kept").body());
    EXPECT_EQ(load_body(s, b), record_builder("item").text("t", "new text").body());
    s.close();
    EXPECT_TRUE(fsck(d->durable, {.all_reachable = true}).empty()) << describe(fsck(d->durable));
    EXPECT_TRUE(d->violations.empty()) << d->violations[0];
    EXPECT_TRUE(errors().empty()) << error_text();
  }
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
