/*
 * Checks what a failed assertion reports, how file names are shortened, and how hooks are replaced
 * and restored. Most tests catch reports with a recorder, while the one for the default hook
 * redirects standard error to a temporary file and counts the lines written there.
 */
#include "engine/tool/tl_assert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/report_recorder.h"

namespace {

TEST(AssertHook, ReportCarriesExpressionStemAndLine) {
  dravin_test::report_recorder rec;
  int x = 3;
  // Holds the number of the line below, so the assertion must stay directly under it.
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
  // A buffer of 4 takes three characters and the terminator, and the result counts the characters
  // written.
  EXPECT_EQ(tool::file_stem("abcdef.h", tiny, sizeof tiny), 3u);
  EXPECT_STREQ(tiny, "abc");
}

// The default hook prints a site's first report only: a check failing a
// million times in a loop (as allocations do under memory exhaustion)
// writes one line, not a million.
TEST(AssertHook, TheDefaultHookReportsEachSiteOnce) {
  // Null selects the default hook, and the returned one is put back once the output is captured.
  const tool::assert_hook_t before = tool::set_assert_hook(nullptr);
  fflush(stderr);
  char path[] = "/tmp/dravin_assert_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Keeps the real standard error while descriptor 2 points at the file. Flushing before each
  // switch keeps buffered text on its own side.
  const int saved = dup(2);
  dup2(fd, 2);
  // The whole loop is one site, however often it runs.
  for (int i = 0; i < 100000; ++i) TOOL_REPORT("the same cause");
  TOOL_REPORT("another cause");
  for (int i = 0; i < 3; ++i) TOOL_REPORT("a third cause");
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  tool::set_assert_hook(before);
  // The offset at the end of the file gives its size, and pread then reads from 0 whatever the
  // current offset is.
  std::string text(size_t(lseek(fd, 0, SEEK_END)), '\0');
  ASSERT_EQ(pread(fd, text.data(), text.size(), 0), ssize_t(text.size()));
  close(fd);
  unlink(path);
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Assertion failed: the same cause, file tests/tool/tl_assert_test, line"), 1u) << text;
  EXPECT_EQ(count("another cause"), 1u);
  EXPECT_EQ(count("a third cause"), 1u);
  EXPECT_EQ(count("\n"), 3u) << text;
}

TEST(AssertHook, RecordersNestAndRestore) {
  dravin_test::report_recorder outer;
  {
    // While it lives, the inner recorder takes the reports, so "inner" must not reach the outer
    // one.
    dravin_test::report_recorder inner;
    TOOL_REPORT("inner");
    EXPECT_TRUE(inner.only("inner"));
  }
  TOOL_REPORT("outer");
  EXPECT_TRUE(outer.only("outer"));
}

}  // namespace
