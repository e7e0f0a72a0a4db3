// Crash safety of the B-tree indexes: a workload of insertions and removals
// in two indexes (integer keys, and string keys long enough to split pages
// often) runs over a fault-injecting memory file with a pool of 8 pages, so
// that tree pages are evicted in the middle of transactions. Every image a
// crash at any write or flush could leave must open and hold exactly the
// entries of the last commit that returned, or of the one in progress, and
// pass fsck with its tree checks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_btree.h"
#include "engine/jsengine/storage/objstore/objstore.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"

namespace {

using namespace objstore_test;

// The entries of both indexes, in index order.
using contents = std::vector<std::vector<oid_t>>;

contents read_contents(dbStore& s, const std::vector<oid_t>& indexes) {
  contents c;
  for (oid_t index : indexes) {
    oid_t* found = nullptr;
    const uint32_t n =
        objstore_index_find(&s, index, objstore_index_key_type(&s, index), nullptr, 0, true, nullptr, 0, true, &found);
    c.emplace_back(found, found + n);
    objstore_index_free_found(&s, found, n);
  }
  return c;
}

TEST(DbBtreeCrash, EveryCrashPointRecoversTheCommittedEntries) {
  errors().clear();
  auto disk = std::make_shared<fault_disk>();
  std::unique_ptr<dbStore> store = make_store(true, 16, 100);
  ASSERT_TRUE(store->open(new fault_file(disk), 0)) << error_text();
  const oid_t ints = objstore_index_create(store.get(), objstore_integer_type, false);
  const oid_t strings = objstore_index_create(store.get(), objstore_string_type, true);
  const std::vector<oid_t> indexes{ints, strings};
  store->commit();
  std::vector<std::pair<contents, size_t>> snapshots{{read_contents(*store, indexes), disk->log.size()}};

  std::mt19937 rng(11);
  std::map<int32_t, std::vector<oid_t>> intModel;
  std::map<std::string, oid_t> strModel;
  oid_t next = 5000;
  auto round = [&](int ops) {
    for (int i = 0; i < ops; ++i) {
      if (rng() % 3 == 0 && !intModel.empty()) {
        auto it = intModel.begin();
        std::advance(it, rng() % intModel.size());
        const int32_t k = it->first;
        ASSERT_TRUE(objstore_index_remove(store.get(), ints, &k, objstore_integer_type, 4, it->second.back()));
        it->second.pop_back();
        if (it->second.empty()) intModel.erase(it);
      } else {
        const int32_t k = int32_t(rng() % 900);
        ASSERT_TRUE(objstore_index_insert(store.get(), ints, &k, objstore_integer_type, 4, next, false));
        intModel[k].push_back(next++);
      }
      if (rng() % 4 == 0 && !strModel.empty()) {
        auto it = strModel.begin();
        std::advance(it, rng() % strModel.size());
        ASSERT_TRUE(objstore_index_remove(store.get(), strings, it->first.data(), objstore_string_type,
                                          uint32_t(it->first.size()), 0));
        strModel.erase(it);
      } else {
        std::string k = std::to_string(rng() % 400);
        k.resize(rng() % 2 ? 3 + rng() % 30 : 600 + rng() % 1400, char('a' + rng() % 26));
        const bool fresh = !strModel.count(k);
        ASSERT_EQ(objstore_index_insert(store.get(), strings, k.data(), objstore_string_type, uint32_t(k.size()), next,
                                        false),
                  fresh);
        if (fresh) strModel[k] = next++;
      }
    }
  };
  auto commit = [&] {
    store->commit();
    snapshots.push_back({read_contents(*store, indexes), disk->log.size()});
  };
  for (int r = 0; r < 3; ++r) {
    round(r == 0 ? 150 : 60);
    commit();
  }
  // A transaction rolled back, then one that empties the string index.
  round(40);
  store->rollback();
  for (const auto& [k, obj] : strModel) {
    objstore_index_remove(store.get(), strings, k.data(), objstore_string_type, uint32_t(k.size()), 0);
  }
  store->commit();
  snapshots.push_back({read_contents(*store, indexes), disk->log.size()});
  store->close();
  ASSERT_TRUE(errors().empty()) << error_text();
  ASSERT_TRUE(disk->violations.empty()) << disk->violations[0];
  ASSERT_TRUE(fsck(disk->durable).empty()) << describe(fsck(disk->durable));

  const std::vector<event>& log = disk->log;
  crash_replayer replay(log);
  size_t checked = 0;
  for (size_t i = snapshots[0].second; i <= log.size(); ++i) {
    const crash_point& cp = replay.at(i);
    size_t j = 0;
    while (j + 1 < snapshots.size() && snapshots[j + 1].second <= i) ++j;
    // Every eighth crash point with all three kinds of leftovers; the others
    // with a random subset only.
    const int modes = cp.pending.empty() ? 1 : i % 8 == 0 ? 3 : 1;
    for (int m = 0; m < modes; ++m) {
      const int mode = modes == 1 && !cp.pending.empty() ? 2 : m;
      SCOPED_TRACE("crash before event " + std::to_string(i) + " of " + std::to_string(log.size()) + ", mode " +
                   std::to_string(mode));
      const image left = crash_replayer::crash_image(cp, mode, rng);
      auto again = std::make_shared<fault_disk>(left);
      errors().clear();
      dbStore s(1, record_error, 16, 524288, 100);
      ASSERT_TRUE(s.open(new fault_file(again), 0)) << error_text();
      const contents now = read_contents(s, indexes);
      if (now != snapshots[j].first) {
        ASSERT_TRUE(j + 1 < snapshots.size() && now == snapshots[j + 1].first)
            << "neither commit " << j << " nor the next one";
      }
      s.close();
      const auto problems = fsck(again->durable, {.copies_equal = true});
      ASSERT_TRUE(problems.empty()) << describe(problems);
      ASSERT_TRUE(errors().empty()) << error_text();
      ++checked;
    }
  }
  EXPECT_GT(checked, log.size() - snapshots[0].second);
}

}  // namespace
