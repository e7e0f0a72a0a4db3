// Test support for the object database: a store over a fresh memory disk.
// At the end of each test the store is closed, and the disk's durable image
// must pass fsck and have kept the write fence.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_fsck.h"
#include "tests/support/objstore_helpers.h"

namespace objstore_test {

class memory_store_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::shared_ptr<fault_disk> disk;
  std::unique_ptr<dbStore> store;
  // What fsck checks besides the basics when the test ends.
  fsck_options final_check;
};

}  // namespace objstore_test
