// The script storage against a plain model: random sequences of the
// script's own storage operations (tests/support/storage_model.h), each
// from a seed, with the stored graph checked against the model's last
// commit after every reopen. DRAVIN_STORE_MODEL_SEEDS, _FIRST_SEED and
// _STEPS make a longer run (docs/STORAGE.md, "Testing").
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/storage_model.h"

namespace {

using StorageModel = storage_test::storage_script_test;

TEST_F(StorageModel, RandomStepsLeaveWhatThePlainModelHoldsAtEveryReopen) {
  const uint64_t seeds = storage_test::setting("DRAVIN_STORE_MODEL_SEEDS", 10),
                 first = storage_test::setting("DRAVIN_STORE_MODEL_FIRST_SEED", 1),
                 steps = storage_test::setting("DRAVIN_STORE_MODEL_STEPS", 400);
  storage_test::model_host host;
  // A pool of 32 pages: changed pages leave it in the middle of
  // transactions.
  host.poolBytes = 32 * 4096;
  // Written objects past 64 KiB of record bytes lose their content at a
  // commit and load again when next used.
  host.residentBudget = 64 << 10;
  host.install(ctx);
  ASSERT_EQ(script(storage_test::storage_model_script()), "");
  for (uint64_t seed = first; seed < first + seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    host.disk = std::make_shared<objstore_test::fault_disk>();
    host.disk->keep_log = false;
    err.clear();
    const std::string failure = script("runModel(" + std::to_string(seed) + ", " + std::to_string(steps) + ");");
    script("closeStorage();");
    EXPECT_EQ(failure, "");
    if (!failure.empty()) continue;
    EXPECT_EQ(err, "");
    const auto problems = objstore_test::fsck(host.disk->durable, {.copies_equal = true});
    EXPECT_TRUE(problems.empty()) << objstore_test::describe(problems);
    EXPECT_TRUE(host.disk->violations.empty()) << host.disk->violations[0];
  }
}

}  // namespace
