// The compaction of dbStore: what it gives back, what it keeps, and when
// close compacts by itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"
#include "tests/support/objstore_world.h"

namespace {

using namespace objstore_test;

TEST(DbCompactor, ACompactionGivesTheFreeSpaceBackAndKeepsEveryRecordAndEntry) {
  errors().clear();
  mostly_free_image f(3);
  auto d = std::make_shared<fault_disk>(f.start);
  auto s = make_store(true, 64, 100);
  ASSERT_TRUE(s->open(new fault_file(d), 0));
  const uint64_t before = d->current.length(), used = s->usedBytes();
  const uint32_t bitmapPages = s->getHeader().root[s->getHeader().rootIndex].bitmapPageEnd;
  ASSERT_LT(2 * used, before) << "the file is mostly free";
  const uint64_t size = s->compact();
  EXPECT_TRUE(errors().empty()) << error_text();
  EXPECT_EQ(d->current.length(), size) << "the file is cut to its used size";
  EXPECT_LT(size, before / 2);
  // Moves into first fits leave little room unused; the bitmap pages the
  // moves copy come on top.
  EXPECT_LE(size, used + used / 4 + 16 * dbPageSize) << used << " bytes in use";
  const dbRootRecord& k = s->getHeader().root[s->getHeader().rootIndex];
  EXPECT_LT(k.bitmapPageEnd, bitmapPages) << "the bitmap pages past the end are gone";
  EXPECT_LE(uint64_t(k.indexPos) + 4 * k.indexCapacity, size);
  EXPECT_LE(uint64_t(k.shadowIndexPos) + 4 * k.shadowIndexCapacity, size);
  EXPECT_EQ(differences(*s, f.w), "");
  // The store goes on, and grows again where it was cut.
  world later = f.w;
  for (int i = 0; i < 30; ++i) put_record(*s, later, 0, std::string(3000, 'z'));
  put_record(*s, later, later.root, "root again", later.index);
  s->commit();
  s->close();
  expect_opens_at(d->durable, {&later});
  const auto problems = fsck(d->durable, {.copies_equal = true});
  EXPECT_TRUE(problems.empty()) << describe(problems);
  EXPECT_TRUE(d->violations.empty()) << d->violations[0];
}

TEST(DbCompactor, TheFileIsCutAtAPageBoundaryAndItsLastRecordReadsBack) {
  // A record written after a compaction cut the file lands past the cut,
  // so the used size ends inside a page; a compaction with nothing to move
  // then cut the file there, and the page the cut went through read back
  // as zeros. Each row writes such a record (of its size) and compacts
  // again; the store must answer whole pages and keep every record, in the
  // session and after a reopen. The last row opens a file an earlier engine
  // cut inside its last page: what lies before the end reads as written.
  struct row {
    size_t text;
    bool cutByEarlierEngine;
  } rows[] = {{20000, false}, {5000, false}, {9000, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.text) + (r.cutByEarlierEngine ? " cut by an earlier engine" : ""));
    errors().clear();
    mostly_free_image f;
    auto d = std::make_shared<fault_disk>(f.start);
    auto s = make_store(true, 64, 100);
    ASSERT_TRUE(s->open(new fault_file(d), 0));
    const uint64_t first = s->compact();
    ASSERT_EQ(first % dbPageSize, 0u);
    // Records fill the holes the compaction left until one goes past them.
    world w = f.w;
    oid_t last = 0;
    auto usedSize = [&] { return s->getHeader().root[s->getHeader().rootIndex].fileSize; };
    while (usedSize() == first) {
      last = put_record(*s, w, 0, std::string(r.text, 'L'), last);
      put_record(*s, w, w.root, "root", last);
      s->commit();
    }
    const uint32_t used = usedSize();
    ASSERT_NE(used % dbPageSize, 0u) << "the record ends inside a page";
    if (r.cutByEarlierEngine) {
      s.reset();
      d->current.truncate(used);
      d->durable = d->current;
      s = make_store(true, 64, 100);
      ASSERT_TRUE(s->open(new fault_file(d), 0));
    } else {
      const uint64_t size = s->compact();
      EXPECT_EQ(size % dbPageSize, 0u) << size;
      EXPECT_EQ(d->current.length(), size);
      EXPECT_GE(size, used);
    }
    EXPECT_EQ(differences(*s, w), "");
    s->close();
    EXPECT_TRUE(errors().empty()) << error_text();
    expect_opens_at(d->durable, {&w});
    EXPECT_TRUE(d->violations.empty()) << d->violations[0];
  }
}

TEST(DbCompactor, CloseCompactsWhenMostOfTheFileIsFree) {
  struct row {
    const char* what;
    bool mostlyFree;
  };
  for (const row r : {row{"mostly free", true}, row{"mostly in use", false}}) {
    SCOPED_TRACE(r.what);
    errors().clear();
    world w;
    image start;
    if (r.mostlyFree) {
      mostly_free_image f(2);
      start = f.start;
      w = f.w;
    } else {
      auto d = std::make_shared<fault_disk>();
      auto s = make_store(true, 64, 100);
      ASSERT_TRUE(s->open(new fault_file(d), 0));
      w.root = put_record(*s, w, 0, std::string(200000, 'u'));
      s->setRootObject(w.root);
      s->commit();
      s.reset();
      start = d->durable;
    }
    auto d = std::make_shared<fault_disk>(start);
    auto s = make_store(true, 64, 100);
    ASSERT_TRUE(s->open(new fault_file(d), 0));
    const uint64_t before = d->current.length();
    s->close();
    if (r.mostlyFree) {
      EXPECT_LT(d->durable.length(), before / 2);
    } else {
      EXPECT_EQ(d->durable.length(), before);
    }
    expect_opens_at(d->durable, {&w});
    EXPECT_TRUE(errors().empty()) << error_text();
  }
}

TEST(DbCompactor, AStoreOpenForReadingIsNotCompacted) {
  errors().clear();
  mostly_free_image f(1);
  auto d = std::make_shared<fault_disk>(f.start);
  auto s = make_store(false, 64, 100);
  ASSERT_TRUE(s->open(new fault_file(d), 0));
  EXPECT_THROW(s->compact(), dbException);
  EXPECT_EQ(error_text(), "3 Database opened for reading only");
  s->close();
  EXPECT_TRUE(d->log.empty()) << "nothing was written";
}

}  // namespace
