#include "platform/nls/nls_codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string to_wide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
  std::u16string out(size_t(n), u'\0');
  if (n) MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), out.data(), n);
  return out;
}

std::string to_bytes(UINT cp, const std::u16string& text, const char* def = nullptr, BOOL* used = nullptr) {
  const int n = WideCharToMultiByte(cp, 0, text.data(), int(text.size()), nullptr, 0, def, used);
  std::string out(size_t(n), '\0');
  if (n) WideCharToMultiByte(cp, 0, text.data(), int(text.size()), out.data(), n, def, used);
  return out;
}

// Both directions against the texts Python's codecs give for the same bytes.
TEST(CodePages, RoundTripsAgainstPythonCodecs) {
  const struct {
    UINT cp;
    std::string bytes;
    std::u16string text;
  } rows[] = {
      {932, "\x93\xfa\x96\x7b\x8c\xea\x20\x82\x81", u"日本語 ａ"},
      {1251, "\xcf\xf0\xe8\xe2\xe5\xf2\x2c\x20\xb8\xb9", u"Привет, ё№"},
      {20866, "\xf0\xd2\xc9\xd7\xc5\xd4", u"Привет"},
      {65001, "\xe2\x82\xac\xf0\x9f\x98\x80", u"€😀"},
      {CP_ACP, "\xe2\x82\xac", u"€"},  // the system page is UTF-8 here
      {54936, "\xd6\xd0\x95\x32\x82\x36", u"中𠀀"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(to_wide(r.cp, r.bytes), r.text) << r.cp;
    EXPECT_EQ(to_bytes(r.cp, r.text), r.bytes) << r.cp;
  }
}

TEST(CodePages, WindowsRules) {
  char16_t buf[4];
  // A source count of -1 takes the terminating zero along.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, buf, 4), 3);
  EXPECT_EQ(buf[2], 0);
  // Too small a buffer fails; a count of 0 asks for the size.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcdef", 6, buf, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcdef", 6, nullptr, 0), 6);
  // An empty or missing source fails; so does an unknown page.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "", 0, buf, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, buf, 4), 0);
  // Bytes a page does not define become U+FFFD, or fail when asked.
  EXPECT_EQ(to_wide(1251, "\x98"), u"\uFFFD");
  EXPECT_EQ(to_wide(65001,
                    "\xff"
                    "A"),
            u"\uFFFD"
            u"A");
  EXPECT_EQ(to_wide(65001, "\xff", MB_ERR_INVALID_CHARS), u"");
  EXPECT_EQ(to_wide(932, "\x82"), u"\uFFFD");  // a lead byte cut off at the end
  // A character a page cannot hold becomes its default character.
  BOOL used = FALSE;
  EXPECT_EQ(to_bytes(1251, u"a€😀", nullptr, &used), "a\x88?");
  EXPECT_TRUE(used);
  EXPECT_EQ(to_bytes(1252, u"Ж", "#", &used), "#");
  EXPECT_EQ(to_bytes(1252, u"a", "#", &used), "a");
  EXPECT_FALSE(used);
  // The UTF-8 pages take no default character; a lone surrogate is U+FFFD.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, nullptr, 0, "?", nullptr), 0);
  EXPECT_EQ(to_bytes(CP_UTF8, std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

TEST(CodePages, PageFacts) {
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(1251, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.DefaultChar[0], '?');
  ASSERT_TRUE(GetCPInfo(932, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.LeadByte[0], 0x81);
  EXPECT_EQ(info.LeadByte[1], 0x9F);
  EXPECT_EQ(info.LeadByte[2], 0xE0);
  EXPECT_EQ(info.LeadByte[4], 0);
  ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
  EXPECT_EQ(info.MaxCharSize, 4u);
  EXPECT_FALSE(GetCPInfo(1200, &info));  // UTF-16 is no byte page
  EXPECT_FALSE(GetCPInfo(12345, &info));
  EXPECT_STREQ(platform::code_page_converter_name(20866), "KOI8-R");
  EXPECT_STREQ(platform::code_page_converter_name(CP_ACP), "UTF-8");
  EXPECT_EQ(platform::code_page_converter_name(12345), nullptr);
}

}  // namespace
