// Line breaking after the Unicode line breaking algorithm (UAX #14): each
// character's line breaking class, and where a text may (or must) break.
//
// Classes come from the characters' general categories with the
// characters of their own classes listed (the punctuation, quotes, spaces,
// joiners, numbers' prefixes and postfixes, Hangul syllables, ideographs,
// regional indicators and emoji modifiers); the classes the algorithm
// resolves first (ambiguous, unknown, complex-context) are resolved here:
// AI, XX and SA letters to AL, SA marks to CM. The conditional Japanese
// starters (CJ: the small kana and the prolonged sound mark) keep their
// class; where a text breaks resolves them by its strictness. The rules
// are LB4 to LB31, with LB25's numbers as the pair rules the algorithm
// gives for them, a hyphen holding only to the number it signs (so
// "3.14", "1,000", "$5", "-5" and "(12)" hold together and "4-5" breaks
// after its hyphen, and an infix separator between letters,
// "example.com", breaks nowhere). Any code point may be asked; surrogate
// halves that pair nowhere are AL.
//
// Strictness (CSS's line-break, "auto" breaking as normal) changes only
// the classes some characters take, and so only Japanese and Chinese text
// and the punctuation around it:
//   strict    CJ is NS: no line starts with a small kana or "ー".
//   normal    CJ is ID: a line may start with them; in Chinese or Japanese
//             text also with the wave dash U+301C and the double hyphen
//             U+30A0.
//   loose     as normal, and a line may also start with an iteration mark
//             (U+3005, U+303B, U+309D, U+309E, U+30FD, U+30FE), with a
//             hyphen U+2010 or en dash U+2013 after an ideograph, between
//             two inseparable characters ("‥", "…"); in Chinese or
//             Japanese text also with the centred punctuation (U+30FB,
//             U+FF1A, U+FF1B, U+FF65, U+203C, U+2047 to U+2049, U+FF01,
//             U+FF1F) and a wide postfix ("％", "°", "‰": class PO of east
//             Asian width ambiguous, fullwidth or wide), and a line may end
//             after a wide prefix ("￥", "€", "±": class PR of those
//             widths).
//   anywhere  a line may break between any two characters, punctuation
//             and spaces included, except inside a character and its marks,
//             a joined emoji sequence, a flag, a Hangul syllable's jamo or a
//             carriage return and line feed.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace tool {

enum class line_break_class : uint8_t {
  BK,
  CR,
  LF,
  NL,
  SP,
  ZW,
  WJ,
  GL,
  ZWJ,
  CM,
  BA,
  BB,
  B2,
  HY,
  CB,
  CL,
  CP,
  EX,
  IS,
  NS,
  OP,
  QU,
  IN,
  NU,
  PO,
  PR,
  SY,
  AL,
  HL,
  ID,
  EB,
  EM,
  H2,
  H3,
  JL,
  JV,
  JT,
  RI,
  CJ,
};

line_break_class line_break_class_of(uint32_t cp);

enum class line_break : uint8_t {
  none,      // no break before the code unit
  allowed,   // a line may break before it
  mandatory  // a line must break before it (after a hard line break)
};

// How strictly a text breaks (see above).
enum class line_break_strictness : uint8_t { normal, strict, loose, anywhere };

// The break before each code unit of the text into `out` (text.length
// entries; the first is none; the second unit of a surrogate pair is
// none). `strictness` is empty (the whole text breaks as normal) or holds
// one value per code unit: each character takes the class its own value
// gives it, and the break before a character is "anywhere" when its value
// is. `chinese_or_japanese`: the text's language is Chinese or Japanese,
// where normal and loose break at more places.
void line_breaks(slice<char16_t> text, line_break* out, slice<line_break_strictness> strictness = {},
                 bool chinese_or_japanese = false);

}  // namespace tool
