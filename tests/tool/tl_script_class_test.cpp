/*
 * Looks up single code points in the table of script classes and compares the class number with
 * the expected one, where 0 means that no range holds the code point.
 */
#include "engine/tool/tl_script_class.h"

#include <gtest/gtest.h>

namespace {

TEST(CharScriptClass, RangeEdgesAndGaps) {
  struct row {
    uint32_t cp;
    int want;
    const char* why;
  } rows[] = {
      {'A', 0, "Latin is no class"},
      {0x03FF, 0, "just below Cyrillic"},
      {0x0400, 1, "first Cyrillic"},
      {0x04FF, 1, "last Cyrillic"},
      {0x0500, 0, "Cyrillic Supplement is not in the table"},
      {0x05D0, 5, "Hebrew alef"},
      {0x0627, 4, "Arabic alef"},
      {0x25FA, 0, "just below the first symbol range"},
      {0x25FB, 7, "first symbol"},
      {0x3042, 3, "hiragana"},
      {0x3100, 0, "Bopomofo lies between kana and Hangul ranges"},
      {0x4E2D, 2, "a common Han character"},
      {0xD7AF, 6, "last Hangul syllable"},
      {0xFF64, 2, "halfwidth ideographic comma: Han"},
      {0xFF65, 3, "the next one is halfwidth kana"},
      {0x1F600, 7, "an emoji"},
      {0x20000, 2, "first supplementary Han"},
      {0x2FA1F, 2, "last compatibility Han"},
      {0x2FA20, 0, "past the table"},
  };
  // Rows in pairs pin both sides of a border: 0xFF64 must give 2 and 0xFF65 must give 3, so a
  // range that is off by one fails with its reason printed.
  for (const row& r : rows) EXPECT_EQ(tool::char_script_class(r.cp), r.want) << r.why;
}

}  // namespace
