// Line breaking after the Unicode line breaking algorithm (UAX #14): each
// character's line breaking class, and where a text may (or must) break.
//
// Classes come from the characters' general categories with the
// characters of their own classes listed (the punctuation, quotes, spaces,
// joiners, numbers' prefixes and postfixes, Hangul syllables, ideographs,
// regional indicators and emoji modifiers); the classes the algorithm
// resolves first (ambiguous, unknown, complex-context, conditional
// Japanese starters) are resolved here: AI, XX and SA letters to AL, SA
// marks to CM, CJ to NS. The rules are LB4 to LB31, with LB25's numbers
// as the pair rules the algorithm gives for them, a hyphen holding only to
// the number it signs (so "3.14", "1,000", "$5", "-5" and "(12)" hold
// together and "4-5" breaks after its hyphen, and an infix separator between letters,
// "example.com", breaks nowhere). Any code point may be asked; surrogate
// halves that pair nowhere are AL.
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
};

line_break_class line_break_class_of(uint32_t cp);

enum class line_break : uint8_t {
  none,      // no break before the code unit
  allowed,   // a line may break before it
  mandatory  // a line must break before it (after a hard line break)
};

// The break before each code unit of the text into `out` (text.length
// entries; the first is none; the second unit of a surrogate pair is
// none).
void line_breaks(slice<char16_t> text, line_break* out);

}  // namespace tool
