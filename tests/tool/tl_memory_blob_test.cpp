#include "engine/tool/tl_memory_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// The blob as words and as a tool::blob: the exact bytes of a filled blob,
// the empty one, and the odd length that cannot be seen as words.
TEST(MemoryBlob, WordsAndBlobQueries) {
  struct row {
    uint32_t count, fill;
    std::vector<uint8_t> bytes;
    const char* why;
  } rows[] = {
      {0, 0, {}, "count 0: no bytes, an empty word slice"},
      {3, 0xFF000000u, {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}, "each word stored little-endian"},
      {2, 0x01020304u, {4, 3, 2, 1, 4, 3, 2, 1}, "a fill other than 0 is written word by word"},
  };
  for (const row& r : rows) {
    tool::handle<tool::memory_blob> b = new tool::memory_blob(r.count, r.fill);
    const tool::slice<uint8_t> got = b->bytes();
    EXPECT_EQ(std::vector<uint8_t>(got.start, got.start + got.length), r.bytes) << r.why;
    EXPECT_EQ(b->words().length, r.count) << r.why;
    EXPECT_EQ(b->writable_words().length, r.count) << r.why;
    for (uint32_t i = 0; i < r.count; ++i) EXPECT_EQ(b->words()[i], r.fill) << r.why;
  }

  tool::handle<tool::memory_blob> four = new tool::memory_blob(1, 0xAABBCCDDu);
  const tool::blob& as_blob = *four;
  EXPECT_TRUE(as_blob.is_memory());
  EXPECT_FALSE(as_blob.is_external());
  tool::handle<tool::memory_blob> copy = new tool::memory_blob(as_blob);
  EXPECT_EQ(copy->words()[0], 0xAABBCCDDu) << "a copy of another blob's bytes";
  copy->writable_words()[0] = 1;
  EXPECT_EQ(four->words()[0], 0xAABBCCDDu) << "and its own";

  const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
  tool::handle<tool::memory_blob> odd = new tool::memory_blob(tool::slice<uint8_t>(six, 6));
  dravin_test::report_recorder rec;
  EXPECT_EQ(odd->words().length, 1u) << "the whole words only";
  EXPECT_TRUE(rec.only("d.length % sizeof(T) == 0"));
}

}  // namespace
