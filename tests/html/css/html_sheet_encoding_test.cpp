// The text of a sheet's bytes: the byte-order mark, the @charset rule that
// opens the sheet, the referring element's charset, else UTF-8.
#include "engine/html/css/html_sheet_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string decoded(const std::string& bytes, const char* referring = "") {
  const tool::ustring text = html::decode_style_sheet(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size())),
      tool::make_slice(referring));
  return std::u16string(text.c_str(), text.length());
}

}  // namespace

TEST(SheetEncoding, DecodesAsTheSheetOrItsReferrerSays) {
  const struct {
    const char* why;
    std::string bytes;
    const char* referring;
    std::u16string text;
  } rows[] = {
      {"UTF-8 by default", ".\xE5\xB9\xB3{}", "", u".\u5E73{}"},
      {"a UTF-8 mark is dropped", "\xEF\xBB\xBF.a{}", "", u".a{}"},
      {"a UTF-16LE mark", std::string("\xFF\xFE.\0s\x5E{\0}\0", 10), "", u".\u5E73{}"},
      {"a UTF-16BE mark", std::string("\xFE\xFF\0.\x5Es\0{\0}", 10), "", u".\u5E73{}"},
      {"the mark wins over the rule and the referrer", "\xEF\xBB\xBF@charset \"iso-8859-1\";\xC3\xA9", "koi8-r",
       u"@charset \"iso-8859-1\";\u00E9"},
      {"an @charset rule", "@charset \"iso-8859-1\";.\xE9{}", "", u"@charset \"iso-8859-1\";.\u00E9{}"},
      {"the rule wins over the referrer", "@charset \"iso-8859-1\";\xE9", "koi8-r", u"@charset \"iso-8859-1\";\u00E9"},
      {"a rule naming no known encoding counts as absent", "@charset \"bogus\";\xC3\xA9", "",
       u"@charset \"bogus\";\u00E9"},
      {"a rule not at the very start is none", " @charset \"iso-8859-1\";\xC3\xA9", "",
       u" @charset \"iso-8859-1\";\u00E9"},
      {"a rule in ASCII cannot name 16-bit units", "@charset \"utf-16le\";ab", "", u"@charset \"utf-16le\";ab"},
      {"the referring element's charset", ".\xE9{}", "iso-8859-1", u".\u00E9{}"},
      {"an unknown referring charset counts as absent", ".\xC3\xA9{}", "no-such", u".\u00E9{}"},
  };
  for (const auto& r : rows) EXPECT_EQ(decoded(r.bytes, r.referring), r.text) << r.why;
}
