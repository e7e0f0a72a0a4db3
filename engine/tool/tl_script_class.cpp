/*
 * Maps a code point to its script class by halving a constant table of ranges, which works only
 * while the rows stay ascending and disjoint.
 */
#include "engine/tool/tl_script_class.h"

namespace tool {

namespace {

struct range {
  // Both ends belong to the range.
  uint32_t first, last;
  int cls;
};

// Sorted by first code point, not overlapping.
const range ranges[] = {
    {0x0400, 0x04FF, SCRIPT_CYRILLIC}, {0x0590, 0x05FF, SCRIPT_HEBREW},  {0x0600, 0x06FF, SCRIPT_ARABIC},
    {0x1100, 0x11FF, SCRIPT_HANGUL},   {0x25FB, 0x25FE, SCRIPT_SYMBOLS}, {0x2600, 0x27EF, SCRIPT_SYMBOLS},
    {0x2B00, 0x2BFF, SCRIPT_SYMBOLS},  {0x3040, 0x309F, SCRIPT_KANA},    {0x30A0, 0x30FF, SCRIPT_KANA},
    {0x3130, 0x318F, SCRIPT_HANGUL},   {0x31F0, 0x31FF, SCRIPT_KANA},    {0x3200, 0x32FF, SCRIPT_HANGUL},
    {0x3400, 0x4DFF, SCRIPT_HAN},      {0x4E00, 0x9FFF, SCRIPT_HAN},     {0xA960, 0xA97F, SCRIPT_HANGUL},
    {0xAC00, 0xD7AF, SCRIPT_HANGUL},   {0xD7B0, 0xD7FF, SCRIPT_HANGUL},  {0xF900, 0xFAFF, SCRIPT_HAN},
    {0xFF00, 0xFF64, SCRIPT_HAN},      {0xFF65, 0xFF9F, SCRIPT_KANA},    {0xFFA0, 0xFFDC, SCRIPT_HANGUL},
    {0xFFE0, 0xFFEE, SCRIPT_HAN},      {0x1B000, 0x1B001, SCRIPT_KANA},  {0x1F000, 0x1FFFF, SCRIPT_SYMBOLS},
    {0x20000, 0x2A6DF, SCRIPT_HAN},    {0x2F800, 0x2FA1F, SCRIPT_HAN},
};
static_assert(sizeof ranges / sizeof ranges[0] == 26);

}  // namespace

int char_script_class(uint32_t cp) {
  // A code point below the first row, such as 0x41, moves mid through 12, 5, 2 and 0 and leaves hi
  // at -1, so the bounds have to be signed.
  int lo = 0, hi = int(sizeof ranges / sizeof ranges[0]) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (cp < ranges[mid].first)
      hi = mid - 1;
    else if (cp > ranges[mid].last)
      lo = mid + 1;
    else
      return ranges[mid].cls;
  }
  // Gaps between rows end here too: 0x0500 is past 0x04FF but before 0x0590.
  return SCRIPT_OTHER;
}

}  // namespace tool
