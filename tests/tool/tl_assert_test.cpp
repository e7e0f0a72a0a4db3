#include "engine/tool/tl_assert.h"

#include <gtest/gtest.h>

#include "tests/support/report_recorder.h"

namespace {

TEST(AssertHook, ReportCarriesExpressionStemAndLine) {
  dravin_test::report_recorder rec;
  int x = 3;
  unsigned line = __LINE__ + 1;
  bool ok = TOOL_ASSERT(x == 4);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(TOOL_ASSERT(x == 3));
  auto r = rec.reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].expr, "x == 4");
  EXPECT_EQ(r[0].file, "tests/tool/tl_assert_test");
  EXPECT_EQ(r[0].line, line);
}

TEST(AssertHook, FileStemDropsOnlyTheLastExtension) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"engine/tool/tl_array.h", "engine/tool/tl_array"},
      {"a.b/c", "a.b/c"},
      {"x.tar.gz", "x.tar"},
      {"", ""},
      // a compiler cache may hand over paths relative to the build folder
      {"../../engine/tool/tl_array.h", "engine/tool/tl_array"},
      {"./tests/x.cpp", "tests/x"},
      {"a/../b.h", "a/../b"},  // only leading parts go
  };
  for (auto& c : cases) {
    char buf[64];
    tool::file_stem(c.in, buf, sizeof buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  char tiny[4];
  EXPECT_EQ(tool::file_stem("abcdef.h", tiny, sizeof tiny), 3u);
  EXPECT_STREQ(tiny, "abc");
}

TEST(AssertHook, RecordersNestAndRestore) {
  dravin_test::report_recorder outer;
  {
    dravin_test::report_recorder inner;
    TOOL_REPORT("inner");
    EXPECT_TRUE(inner.only("inner"));
  }
  TOOL_REPORT("outer");
  EXPECT_TRUE(outer.only("outer"));
}

}  // namespace
