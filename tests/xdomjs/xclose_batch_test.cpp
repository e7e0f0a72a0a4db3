// The collections that closes owe (dvjs::close_batch): each at once outside
// every batch, one for a whole nest at its outermost end, none while the
// debt of a deferred nest waits for pay_owed_collections, and none for a
// runtime whose debt was forgiven.
#include "engine/xdomjs/xclose_batch.h"

#include <gtest/gtest.h>

#include "engine/jsengine/dvjs_collector.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

class CloseBatch : public ::testing::Test {
 protected:
  uint64_t collections() {
    uint64_t n = 0;
    JS_GetCollectorWork(rt, &n, nullptr);
    return n;
  }
  dravin_test::test_host host;
  JSRuntime* rt = dvjs::xruntime::current().rt;
};

// Two closes, one of them inside a nested batch when the row has batches.
void two_closes(JSRuntime* rt, bool batches, bool deferred, bool forgiven) {
  if (!batches) {
    dvjs::owe_collection(rt);
    dvjs::owe_collection(rt);
    return;
  }
  dvjs::close_batch outer;
  if (deferred) outer.defer();
  {
    dvjs::close_batch inner;
    dvjs::owe_collection(rt);
  }
  dvjs::owe_collection(rt);
  if (forgiven) dvjs::forgive_collections(rt);
}

TEST_F(CloseBatch, ClosesThatComeTogetherOweOneCollection) {
  const struct {
    const char* why;
    bool batches, deferred, forgiven;
    uint64_t at_once, when_paid;
  } rows[] = {
      {"outside every batch: each at once", false, false, false, 2, 0},
      {"a nest: one when its outermost batch ends", true, false, false, 1, 0},
      {"a deferred nest: one when the caller pays", true, true, false, 0, 1},
      {"forgiven: none", true, true, true, 0, 0},
  };
  for (const auto& row : rows) {
    const uint64_t before = collections(), paid = dvjs::collections_paid();
    two_closes(rt, row.batches, row.deferred, row.forgiven);
    EXPECT_EQ(collections() - before, row.at_once) << row.why;
    EXPECT_EQ(dvjs::collections_owed(), row.when_paid != 0) << row.why;
    EXPECT_TRUE(dvjs::pay_owed_collections()) << row.why;
    EXPECT_EQ(collections() - before, row.at_once + row.when_paid) << row.why;
    EXPECT_EQ(dvjs::collections_paid() - paid, row.at_once + row.when_paid) << row.why;
    EXPECT_FALSE(dvjs::collections_owed()) << row.why;
  }
}

}  // namespace
