#include "platform/base/pl_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The code units as hex, so that a failing row shows what came out.
std::string units(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X ", unsigned(c));
    out += buf;
  }
  return out;
}

// Malformed UTF-8 arrives from outside (file names, an input method's
// text, window properties): each row is what it must read as. Nothing that
// follows a bad sequence is lost, and no overlong form yields a character.
// (A plain byte after a hex escape is a letter that is no hex digit.)
TEST(PlatformText, MalformedUtf8ReadsAsReplacementsWithoutLosingWhatFollows) {
  struct {
    const char* name;
    std::string in;
    std::u16string out;
  } rows[] = {
      {"empty", "", u""},
      {"ascii", "abc", u"abc"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"a zero byte is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"C0 and C1 never lead", "a\xC0\x80\xC1\xBFz", u"a\uFFFD\uFFFD\uFFFD\uFFFDz"},
      {"overlong three-byte zero", "a\xE0\x80\x80z", u"a\uFFFDz"},
      {"overlong four-byte", "\xF0\x8F\xBF\xBF", u"\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80x", u"\uFFFDx"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"F5 and above never lead", "\xF5\x80\xFF", u"\uFFFD\uFFFD\uFFFD"},
      {"cut short at the end", "a\xE2\x82", u"a\uFFFD"},
      {"cut short by a plain byte", "\xE2\x82z", u"\uFFFDz"},
      {"lead then a plain byte at the end", "\xE2z", u"\uFFFDz"},
      {"four-byte lead cut short by another lead", "\xF0\x9F\xC3\xA9", u"\uFFFD\u00E9"},
      {"largest scalar value", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
  };
  for (const auto& r : rows) EXPECT_EQ(units(platform::to_utf16(r.in)), units(r.out)) << r.name;
}

TEST(PlatformText, CodePointsAppendAsUtf16AndNonCharactersAsReplacement) {
  struct {
    uint32_t code_point;
    std::u16string out;
  } rows[] = {
      {0x41, u"A"},
      {0xFFFF, u"\uFFFF"},
      {0x10000, u"\U00010000"},
      {0x1F600, u"\U0001F600"},
      {0x10FFFF, u"\U0010FFFF"},
      {0xD800, u"\uFFFD"},  // a surrogate is no code point of its own
      {0xDFFF, u"\uFFFD"},
      {0x110000, u"\uFFFD"},
      {0xFFFFFFFFu, u"\uFFFD"},
  };
  for (const auto& r : rows) {
    std::u16string out = u"x";
    platform::append_utf16(out, r.code_point);
    EXPECT_EQ(units(out), units(u"x" + r.out)) << std::hex << r.code_point;
  }
}

TEST(PlatformText, UnpairedSurrogatesWriteAsReplacementInUtf8) {
  struct {
    std::u16string in;
    std::string out;
  } rows[] = {
      {u"a", "a"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string{char16_t(0xD83D)}, "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDE00), u'z'}, "\xEF\xBF\xBDz"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the wrong order
  };
  for (const auto& r : rows) EXPECT_EQ(platform::to_utf8(r.in), r.out) << units(r.in);
  EXPECT_EQ(platform::to_utf8(static_cast<LPCWSTR>(nullptr)), "");
}

// Every scalar value goes to UTF-8 and back unchanged, in as many bytes as
// the encoding's ranges give (1 below U+80, 2 below U+800, 3 below U+10000,
// 4 above).
TEST(PlatformText, EveryScalarValueRoundTrips) {
  std::u16string all;
  for (uint32_t c = 0; c <= 0x10FFFF; ++c)
    if (c < 0xD800 || c > 0xDFFF) platform::append_utf16(all, c);
  const std::string bytes = platform::to_utf8(all);
  EXPECT_EQ(bytes.size(), 0x80u * 1 + (0x800u - 0x80) * 2 + (0x10000u - 0x800 - 0x800) * 3 + 0x100000u * 4);
  EXPECT_TRUE(platform::to_utf16(bytes) == all);
}

}  // namespace
