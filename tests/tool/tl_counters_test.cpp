// List counters and random identifiers.
#include "engine/tool/tl_counters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The explicit length keeps a zero byte inside the text, which would otherwise cut the copy short.
std::string s8(const tool::string& s) { return std::string(s.c_str(), size_t(s.length())); }

// The letters count from 1 without a zero digit: 26 is z, 27 is 1 * 26 + 1 = aa, 702 is 26 * 26 +
// 26 = zz. Zero has no letter form and comes out as "0".
TEST(Counters, Alpha) {
  struct row {
    unsigned n;
    bool upper;
    const char* text;
  } rows[] = {
      {1, false, "a"},   {26, false, "z"},   {27, false, "aa"},   {28, true, "AB"}, {52, false, "az"},
      {53, false, "ba"}, {702, false, "zz"}, {703, false, "aaa"}, {0, false, "0"},  {4294967295u, false, "mwlqkwu"},
  };
  for (const row& r : rows) EXPECT_EQ(s8(tool::to_alpha(r.n, r.upper)), r.text) << r.n;
}

// An underscore multiplies the letter before it by 1000, so 4000 is mv_, 1000 before 5000. Zero
// gives empty text, and 4000000 is already too large and gives question marks.
TEST(Counters, Roman) {
  struct row {
    unsigned n;
    bool upper;
    const char* text;
  } rows[] = {
      {0, false, ""},          {4, false, "iv"},         {9, false, "ix"},
      {14, false, "xiv"},      {1999, false, "mcmxcix"}, {3999, false, "mmmcmxcix"},
      {4000, false, "mv_"},    {10000, false, "x_"},     {3999999, false, "m_m_m_c_m_x_c_mx_cmxcix"},
      {4000000, false, "???"}, {4000000, true, "???"},   {1990, true, "MCMXC"},
      {5000, true, "V_"},      {48, false, "xlviii"},
  };
  for (const row& r : rows) EXPECT_EQ(s8(tool::to_roman(r.n, r.upper)), r.text) << r.n;
}

// The digit is appended, so the leading ">" must survive; 0 and 10 add nothing.
TEST(Counters, RomanDigit) {
  const char* digits[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", ""};
  for (unsigned d = 0; d <= 10; ++d) {
    tool::string out(">");
    tool::roman_digit("i", "v", "x", d, out);
    EXPECT_EQ(s8(out), std::string(">") + digits[d]) << d;
  }
}

TEST(Counters, UniqueIds) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = s8(tool::unique_id());
    ASSERT_GE(id.size(), 4u);
    ASSERT_LE(id.size(), 28u);
    for (char c : id) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << id;
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

}  // namespace
