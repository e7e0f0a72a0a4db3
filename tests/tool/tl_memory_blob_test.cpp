#include "engine/tool/tl_memory_blob.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/report_recorder.h"

namespace {

TEST(MemoryBlob, FillCopyAndViews) {
  tool::handle<tool::memory_blob> b = new tool::memory_blob(3, 0xFF000000u);
  ASSERT_EQ(b->length(), 12u);
  const tool::slice<uint32_t> px = b->view<uint32_t>();
  ASSERT_EQ(px.length, 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(px[i], 0xFF000000u);
  EXPECT_TRUE(b->is_writable());
  EXPECT_FALSE(b->is_shared());
  tool::handle<tool::memory_blob> other = b;
  EXPECT_TRUE(b->is_shared());

  tool::handle<tool::memory_blob> c = b->copy();
  c->writable_bytes().start[0] = 7;
  EXPECT_EQ(b->bytes()[0], 0);  // a copy owns its bytes
  EXPECT_EQ(c->length(), 12u);

  const uint8_t five[5] = {1, 2, 3, 4, 5};
  tool::handle<tool::memory_blob> odd = new tool::memory_blob(tool::slice<uint8_t>(five, 5));
  EXPECT_EQ(std::memcmp(odd->bytes().start, five, 5), 0);
  dravin_test::report_recorder rec;
  EXPECT_EQ(odd->view<uint32_t>().length, 1u);  // the length is not a multiple of 4
  EXPECT_TRUE(rec.only("_length % sizeof(T) == 0"));
}

TEST(MemoryBlob, EmptyAndOversized) {
  tool::handle<tool::memory_blob> none = new tool::memory_blob(0, 0);
  EXPECT_TRUE(none->is_empty());
  EXPECT_EQ(none->bytes().length, 0u);
  // More than 32 bits of bytes cannot be held: an empty blob, no allocation.
  tool::handle<tool::memory_blob> huge = new tool::memory_blob(0x40000000u, 0);
  EXPECT_TRUE(huge->is_empty());
  tool::handle<tool::memory_blob> from_nothing = new tool::memory_blob(tool::slice<uint8_t>());
  EXPECT_TRUE(from_nothing->is_empty());
}

} // namespace
