// Locales' legacy code pages: by language, by script or region where a
// language had two, none for Unicode-only languages and unknown locales,
// and the item's text form.
#include <gtest/gtest.h>

#include <string>

#include "engine/win/win_locale.h"
#include "platform/nls/nls.h"

namespace {

TEST(LocaleCodePage, ByLanguageScriptAndRegion) {
  struct Row {
    LCID locale;
    int page;
    const char* why;
  } rows[] = {
      {0x0409, 1252, "en-US"},
      {0x040C, 1252, "fr-FR"},
      {0x0415, 1250, "pl-PL"},
      {0x0419, 1251, "ru-RU"},
      {0x0408, 1253, "el-GR"},
      {0x041F, 1254, "tr-TR"},
      {0x040D, 1255, "he-IL"},
      {0x0401, 1256, "ar-SA"},
      {0x0426, 1257, "lv-LV"},
      {0x042A, 1258, "vi-VN"},
      {0x041E, 874, "th-TH"},
      {0x0411, 932, "ja-JP"},
      {0x0412, 949, "ko-KR"},
      {0x0804, 936, "zh-CN"},
      {0x0404, 950, "zh-TW"},
      {0x0C04, 950, "zh-HK"},
      {0x241A, 1250, "sr-Latn-RS"},
      {0x281A, 1251, "sr-Cyrl-RS"},
      {0x0439, 0, "hi-IN: Unicode only"},
      {0x0437, 0, "ka-GE: Unicode only"},
      {0x7FFF0, 0, "no such locale"},
  };
  for (const Row& r : rows) EXPECT_EQ(mswin::locale_ansi_code_page(r.locale), r.page) << r.why;
}

TEST(LocaleCodePage, TextForm) {
  WCHAR text[8] = {};
  EXPECT_EQ(GetLocaleInfoW(0x0419, LOCALE_IDEFAULTANSICODEPAGE, text, 8), 5);  // with its terminator
  EXPECT_EQ(std::u16string(text), u"1251");
  EXPECT_EQ(GetLocaleInfoW(0x0419, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, text, 1), 0);  // no room
}

}  // namespace
