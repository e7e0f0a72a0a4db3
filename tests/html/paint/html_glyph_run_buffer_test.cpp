// The glyph-run buffer of the text painting: inline storage up to 64 runs,
// a heap array beyond.
#include "engine/html/paint/html_glyph_run_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(GlyphRunBuffer, MovesBetweenInlineAndHeapStorage) {
  html::glyph_run_buffer b(10);
  EXPECT_TRUE(b.is_inline());
  EXPECT_EQ(b[0].valign, 6) << "inline runs start with baseline alignment";
  b[3].x = 7;
  struct row {
    int size;
    bool is_inline;
    const char* why;
  };
  const row rows[] = {
      {64, true, "64 runs still fit inside"},
      {65, false, "the 65th moves the runs to the heap array"},
      {3, true, "shrinking covers the inline runs again"},
      {0, true, "empty"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    b.resize(r.size);
    EXPECT_EQ(b.size(), r.size);
    EXPECT_EQ(b.is_inline(), r.is_inline);
  }
}

TEST(GlyphRunBuffer, AssignmentResizesThenCopies) {
  tool::array<gool::tflow::glyph_run> src(70);
  for (int i = 0; i < 70; ++i) src[i].first_glyph = uint32_t(i);
  html::glyph_run_buffer b(10);
  b = tool::slice<gool::tflow::glyph_run>(src);
  ASSERT_EQ(b.size(), 70);
  EXPECT_FALSE(b.is_inline());
  EXPECT_EQ(b[69].first_glyph, 69u);
  // A buffer's own runs assigned back to it survive the resize.
  b = tool::slice<gool::tflow::glyph_run>(b.runs.start + 60, 5);
  ASSERT_EQ(b.size(), 5);
  EXPECT_TRUE(b.is_inline());
  EXPECT_EQ(b[0].first_glyph, 60u);
  EXPECT_EQ(b[4].first_glyph, 64u);
}

}  // namespace
