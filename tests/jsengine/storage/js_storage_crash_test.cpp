// The script storage under power cuts: a workload of the script's own
// storage operations (tests/support/storage_model.h: commits, indexes of
// three kinds, long strings, arrays in pieces, a compaction, a long value
// written past its cut and a second compaction, close and reopen) runs
// once over a memory disk that logs every write, cut and flush, with a
// small page pool. Then, for every event of the log, the images a power
// cut just before it could leave (the writes and cuts since the last
// flush dropped, kept, or some of them kept with their 512-byte sectors
// torn) are opened read-only, writable and read-only again: each open must
// show the state of the last transaction that had returned, or of the one
// in progress, the same every time, and the file must pass fsck.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/jsengine/storage/objstore/db_format.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/storage_model.h"

namespace {

using objstore_test::crash_replayer;
using objstore_test::fault_disk;
using objstore_test::image;

struct StorageCrashImages : storage_test::storage_script_test {
  storage_test::model_host host;

  // The workload from a seed, and every image of its log.
  void replay(uint64_t seed);

  // What an open of the image shows: the dump of its root, or why it
  // failed. Writable opens leave their disk in *after.
  std::string show(const image& img, bool writable, std::shared_ptr<fault_disk>* after = nullptr) {
    host.disk = std::make_shared<fault_disk>(img);
    std::string dump;
    const std::string error = script(std::string("{ const s = __open(") + (writable ? "true" : "false") +
                                         "); s.registerClass(Thing); const d = dump(s.root, false); s.close(); d }",
                                     &dump);
    if (!error.empty()) return "the open threw " + error;
    if (!writable && !host.disk->log.empty()) return "a read-only open wrote";
    if (!host.disk->violations.empty()) return host.disk->violations[0];
    if (after) *after = host.disk;
    return dump;
  }
};

// The used size the header of an image names as committed.
uint32_t committedSize(const image& img) { return img.le32(12 + 40 * img.le32(0)); }

TEST_F(StorageCrashImages, EveryImageAPowerCutLeavesOpensAtAStateATransactionLeft) {
  host.install(ctx);
  ASSERT_EQ(script(storage_test::storage_model_script()), "");
  // DRAVIN_STORE_CRASH_SEEDS runs the workload from more seeds.
  const uint64_t seeds = storage_test::setting("DRAVIN_STORE_CRASH_SEEDS", 1),
                 first = storage_test::setting("DRAVIN_STORE_CRASH_FIRST_SEED", 5);
  for (uint64_t seed = first; seed < first + seeds && !HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    replay(seed);
  }
}

void StorageCrashImages::replay(uint64_t seed) {
  auto disk = std::make_shared<fault_disk>();
  host.disk = disk;
  host.transactions.clear();
  // 16 pages: changed pages leave the pool in the middle of transactions.
  host.poolBytes = 16 * 4096;
  const std::string failure = script("crashWorkload(" + std::to_string(seed) + ");");
  script("closeStorage();");
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(disk->violations.empty()) << disk->violations[0];
  const std::vector<storage_test::model_host::transaction> transactions = host.transactions;
  ASSERT_GT(transactions.size(), 6u);

  std::mt19937 rng(11);
  crash_replayer replay(disk->log);
  // The images a mode leaves that were opened already (the durable image
  // only changes at a flush), and what they showed.
  std::map<size_t, std::string> durableShown;
  size_t flushes = 0, images = 0;
  bool cutInsideAPage = false, committedInsideAPage = false;
  for (size_t i = 0; i <= disk->log.size(); ++i) {
    const objstore_test::crash_point& cp = replay.at(i);
    if (i > 0 && disk->log[i - 1].flush) ++flushes;
    if (i > 0 && disk->log[i - 1].write.truncate) cutInsideAPage |= disk->log[i - 1].write.pos % dbPageSize != 0;
    if (cp.durable.le32(8) == 1) committedInsideAPage |= committedSize(cp.durable) % dbPageSize != 0;
    const std::vector<std::string> allowed = storage_test::states_at(transactions, i, "N");
    for (int mode = 0; mode < (cp.pending.empty() ? 1 : 3); ++mode) {
      SCOPED_TRACE("a power cut before event " + std::to_string(i) + " of " + std::to_string(disk->log.size()) +
                   ", mode " + std::to_string(mode));
      if (mode == 0 && durableShown.count(flushes)) continue;
      const image img = crash_replayer::crash_image(cp, mode, rng);
      ++images;
      if (img.le32(8) != 1) {
        // Its creation cut short: a writable open begins it again, empty.
        EXPECT_EQ(show(img, true), "N");
        continue;
      }
      const auto problems = objstore_test::fsck(img);
      EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
      std::shared_ptr<fault_disk> after;
      const std::string reading = show(img, false), writing = show(img, true, &after);
      const std::string again = after ? show(after->durable, false) : writing;
      bool known = false;
      for (const std::string& state : allowed) known |= reading == state;
      EXPECT_TRUE(known) << "a reading open shows " << reading.substr(0, 300);
      EXPECT_EQ(writing, reading) << "a writing open shows another state";
      EXPECT_EQ(again, reading) << "a reading open after the writing one shows another state";
      if (mode == 0) durableShown[flushes] = reading;
      if (HasFailure()) return;
    }
  }
  // The workload made what it is there for: a used size ending inside a
  // page, which the second compaction met.
  EXPECT_TRUE(committedInsideAPage);
  EXPECT_FALSE(cutInsideAPage) << "the file is cut at page boundaries";
  EXPECT_GT(images, disk->log.size());
  EXPECT_EQ(err, "");
}

}  // namespace
