// Global memory blocks: size, zeroing, the lock count, and handles this
// layer did not give (or freed) failing as bad handles instead of reaching
// memory.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/pl_global_memory.h"

namespace {

TEST(GlobalMemory, BlocksAndBadHandles) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  unsigned char* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << "zeroed with GMEM_ZEROINIT";
  EXPECT_EQ(GlobalLock(h), p) << "the block never moves";
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(h)) << "no longer locked";
  EXPECT_FALSE(GlobalUnlock(h)) << "not locked at all";
  EXPECT_EQ(GlobalFree(h), nullptr);

  int local = 0;
  HGLOBAL bad = &local;
  for (HGLOBAL stale : {h, bad}) {
    EXPECT_EQ(GlobalLock(stale), nullptr);
    EXPECT_EQ(GlobalSize(stale), 0u);
    EXPECT_FALSE(GlobalUnlock(stale));
    EXPECT_EQ(GlobalFree(stale), stale);
  }
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  EXPECT_NE(GlobalLock(empty), nullptr) << "a block of no bytes still has an address";
  GlobalUnlock(empty);
  GlobalFree(empty);
}

}  // namespace
