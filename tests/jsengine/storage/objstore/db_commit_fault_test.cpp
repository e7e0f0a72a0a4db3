// Commits that fail: a transaction runs over a memory file that fails its
// n-th write (alone, or every write from there on, or cut short after a
// few bytes), its n-th flush (alone or from there on), or that is full (no
// write may reach past its size), for every n the transaction and its
// commit reach, and for each kind of commit: plain objects, index pages,
// values of many pages, an index that grows, and a transaction larger
// than the page pool. After each failure:
// - the images a crash would leave (the durable one) and the one the system
//   holds (the current one) open at the last commit, or at the new one when
//   the commit returned (either, when the store could not tell whether its
//   header reached the disk), whole: fsck, every record, every index entry,
//   read through a writing and a reading open alike;
// - once the disk works again, the same session commits the transaction
//   (after a rollback and a second try when an operation of it was cut
//   short), then another one, and closes; the file opens with all of it.
//   An unfinished transaction is never committed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_store.h"
#include "engine/jsengine/storage/objstore/objstore.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"
#include "tests/support/objstore_world.h"

namespace {

using namespace objstore_test;

// One kind of commit: a state built and committed first, then the
// transaction under test, each applied to the store and to the model.
struct commit_kind {
  const char* what;
  uint32_t poolPages;
  std::function<void(dbStore&, world&)> base, change;
};

void rootOnly(dbStore& s, world& w) {
  w.root = put_record(s, w, 0, "root");
  s.setRootObject(w.root);
}

const std::vector<commit_kind>& kinds() {
  static const std::vector<commit_kind> all = {
      {"plain objects", 64,
       [](dbStore& s, world& w) {
         oid_t last = 0;
         for (int i = 0; i < 30; ++i)
           last = put_record(s, w, 0, "object " + std::to_string(i) + std::string(i * 20, 'o'), last);
         w.root = last;
         s.setRootObject(last);
       },
       [](dbStore& s, world& w) {
         std::vector<oid_t> handles;
         for (const auto& [h, body] : w.records) handles.push_back(h);
         for (int i : {2, 9, 17, 25, 29}) put_record(s, w, handles[i], "rewritten " + std::to_string(i));
         for (int i : {4, 12, 20}) {
           s.freeObject(handles[i]);
           w.records.erase(handles[i]);
         }
         oid_t last = handles[29];
         for (int i = 0; i < 8; ++i)
           last = put_record(s, w, 0, "new " + std::to_string(i) + std::string(300, 'n'), last);
         w.root = last;
         s.setRootObject(last);
       }},
      {"index pages", 64,
       [](dbStore& s, world& w) {
         const oid_t target = put_record(s, w, 0, "indexed");
         w.root = target;
         s.setRootObject(target);
         w.index = objstore_index_create(&s, objstore_integer_type, true);
         for (int32_t k = 0; k < 600; k += 2) insert_entry(s, w, k, target);
       },
       [](dbStore& s, world& w) {
         const oid_t target = w.root;
         // Keys between the old ones split the leaves; some go.
         for (int32_t k = 1; k < 1200; k += 2) insert_entry(s, w, k, target);
         for (int32_t k = 100; k < 300; k += 4) remove_entry(s, w, k);
       }},
      {"values of many pages", 64,
       [](dbStore& s, world& w) {
         w.root = put_record(s, w, 0, std::string(20000, 'b'));
         s.setRootObject(w.root);
       },
       [](dbStore& s, world& w) {
         const oid_t big = put_record(s, w, 0, std::string(40000, 'c'));
         put_record(s, w, w.root, std::string(25000, 'd'), big);
       }},
      {"an index that grows", 64, rootOnly,
       [](dbStore& s, world& w) {
         // Past the 5120 entries of the least index: the commit needs a
         // second block of the new size.
         oid_t last = 0;
         while (s.getUsedHandles() <= 5200) last = put_record(s, w, 0, "h", last);
         put_record(s, w, w.root, "root", last);
       }},
      {"a transaction larger than the pool", 8, rootOnly,
       [](dbStore& s, world& w) {
         oid_t last = 0;
         for (int i = 0; i < 24; ++i) last = put_record(s, w, 0, std::string(3000, char('a' + i % 26)), last);
         put_record(s, w, w.root, "root", last);
       }},
  };
  return all;
}

TEST(DbCommitFault, AFailedCommitKeepsTheLastCommitWholeAndTheSessionGoesOnWhenTheDiskWorksAgain) {
  for (const commit_kind& k : kinds()) {
    SCOPED_TRACE(k.what);
    errors().clear();
    // The state before, committed and closed.
    world before;
    image start;
    {
      auto d = std::make_shared<fault_disk>();
      auto s = make_store(true, k.poolPages, 100);
      ASSERT_TRUE(s->open(new fault_file(d), 0));
      k.base(*s, before);
      s->commit();
      s->close();
      start = d->durable;
    }
    // The transaction once without failures: the state after it, and the
    // writes and flushes it makes.
    world after = before;
    uint64_t writes, flushes;
    {
      auto d = std::make_shared<fault_disk>(start);
      auto s = make_store(true, k.poolPages, 100);
      ASSERT_TRUE(s->open(new fault_file(d), 0));
      const uint64_t w0 = d->writes, f0 = d->flushes;
      k.change(*s, after);
      s->commit();
      writes = d->writes - w0;
      flushes = d->flushes - f0;
      s->close();
      ASSERT_EQ(expect_opens_at(d->durable, {&after}), 0);
    }
    int failedCommits = 0;
    for (const fault& f : fault::every(writes, flushes, 12)) {
      SCOPED_TRACE(f.text());
      errors().clear();
      auto d = std::make_shared<fault_disk>(start);
      auto s = make_store(true, k.poolPages, 100);
      ASSERT_TRUE(s->open(new fault_file(d), 0));
      f.arm(*d);
      world scratch = before;
      bool cut = false, committed = false;
      try {
        k.change(*s, scratch);
      } catch (const dbException&) {
        cut = true;
      }
      if (!cut) {
        try {
          s->commit();
          committed = true;
        } catch (const dbException& e) {
          EXPECT_EQ(e.getErrCode(), dbFileError);
          ++failedCommits;
        }
      }
      // A crash now, or the system's view of the file now.
      const bool inDoubt = s->refusesWrites();
      std::vector<const world*> allowed{&before};
      if (committed) allowed = {&after};
      if (inDoubt) allowed = {&before, &after};
      const image durable = d->durable, current = d->current;
      expect_opens_at(durable, allowed);
      expect_opens_at(current, allowed);

      // The disk works again.
      d->heal();
      if (s->isUnfinished()) EXPECT_THROW(s->commit(), dbException) << "an unfinished transaction is committed";
      if (cut || s->isUnfinished()) {
        // The application starts the transaction over.
        s->rollback();
        world again = before;
        k.change(*s, again);
      }
      if (!committed) s->commit();
      EXPECT_FALSE(s->refusesWrites());
      world later = after;
      put_record(*s, later, 0, "after the failure", later.root);
      s->commit();
      s->close();
      const std::vector<const world*> end{&later};
      expect_opens_at(d->durable, end);
      const auto problems = fsck(d->durable, {.copies_equal = true});
      EXPECT_TRUE(problems.empty()) << describe(problems);
      EXPECT_TRUE(d->violations.empty()) << d->violations[0];
      if (HasFailure()) return;
    }
    EXPECT_GT(failedCommits, 0);
  }
}

}  // namespace
