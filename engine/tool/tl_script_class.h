// tool::char_script_class: the coarse script class of a code point, which
// the back ends' font fallback chooses its per-script family lists by:
// 0 other, 1 Cyrillic, 2 Han, 3 Kana, 4 Arabic, 5 Hebrew, 6 Hangul,
// 7 symbols and pictographs.
#pragma once

#include <cstdint>

namespace tool {

enum script_class : int {
  SCRIPT_OTHER = 0,
  SCRIPT_CYRILLIC = 1,
  SCRIPT_HAN = 2,
  SCRIPT_KANA = 3,
  SCRIPT_ARABIC = 4,
  SCRIPT_HEBREW = 5,
  SCRIPT_HANGUL = 6,
  SCRIPT_SYMBOLS = 7,
};

// The class of the code point: a binary search over a sorted table of
// ranges; 0 for a code point in none.
int char_script_class(uint32_t code_point);

}  // namespace tool
