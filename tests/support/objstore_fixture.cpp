#include "tests/support/objstore_fixture.h"

namespace objstore_test {

void memory_store_test::SetUp() {
  errors().clear();
  disk = std::make_shared<fault_disk>();
  // The least index (5120 entries), so index growth is within reach.
  store = make_store(true, 64, 100);
  ASSERT_TRUE(store->open(new fault_file(disk), 0)) << error_text();
}

void memory_store_test::TearDown() {
  if (store && store->isOpened()) store->close();
  const auto problems = fsck(disk->durable, final_check);
  EXPECT_TRUE(problems.empty()) << describe(problems);
  EXPECT_TRUE(disk->violations.empty()) << disk->violations[0];
}

}  // namespace objstore_test
