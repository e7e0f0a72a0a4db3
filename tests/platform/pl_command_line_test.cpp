// Splitting a command line by the system rules, and the line made from the
// process's own arguments splitting back into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/pl_command_line.h"

namespace {

std::vector<std::u16string> split(const char16_t* line) {
  int n = -1;
  LPWSTR* args = CommandLineToArgvW(line, &n);
  std::vector<std::u16string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(args[i]);
  LocalFree(args);
  return out;
}

TEST(CommandLine, SplitsByTheSystemRules) {
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  } cases[] = {
      // the program path ends at a blank, or at its closing quote, and keeps backslashes
      {u"prog a  b", {u"prog", u"a", u"b"}},
      {u"\"C:\\a b\\p.exe\" x", {u"C:\\a b\\p.exe", u"x"}},
      {u"p\\q\\ x", {u"p\\q\\", u"x"}},
      // quotes group blanks and vanish
      {u"p \"a b\" c\"d e\"f", {u"p", u"a b", u"cd ef"}},
      // 2n backslashes before a quote: n and the quote groups; 2n+1: n and a literal quote
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
      {u"p a\\\"b", {u"p", u"a\"b"}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},  // not before a quote: literal
      // a doubled quote inside a quoted run is a literal quote
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      // trailing blanks make no empty argument; an empty quoted one counts
      {u"p a   ", {u"p", u"a"}},
      {u"p \"\"", {u"p", u""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(split(c.line), c.args) << std::string(c.line, c.line + std::u16string(c.line).size());
}

TEST(CommandLine, EmptyLineGivesTheProgramPathAndNullCountRefuses) {
  auto args = split(u"");
  ASSERT_EQ(args.size(), 1u);
  EXPECT_FALSE(args[0].empty());
  EXPECT_EQ(CommandLineToArgvW(u"p a", nullptr), nullptr);
}

// The line made from the process's arguments splits back into them, with
// awkward ones (blanks, quotes, trailing backslashes) round-tripping.
TEST(CommandLine, ProcessLineRoundTrips) {
  auto own = split(GetCommandLineW());
  ASSERT_GE(own.size(), 1u);
  EXPECT_NE(own[0].find(u"test_platform"), std::u16string::npos);
  platform::set_command_line(u"prog \"with blank\" \"quote\\\"inside\" \"tail\\\\\"");
  EXPECT_EQ(split(GetCommandLineW()),
            (std::vector<std::u16string>{u"prog", u"with blank", u"quote\"inside", u"tail\\"}));
  platform::set_command_line(nullptr);
  EXPECT_EQ(split(GetCommandLineW()), own);
}

}  // namespace
