// html::fine: lengths along the block direction kept exact, in 64ths of a
// device pixel, while a flow sums them.
//
// Boxes stand at whole pixels, but the lengths that stack them need not be
// whole: a margin of 1em at a 15.6 pixel font, a line of 1.2 times it
// (18.72). Rounding each term before adding moves every box below a little
// further from where its author measured it, so a flow keeps its running
// position in 64ths (margins, line pitches and heights added exactly) and
// rounds each box's edge once from that position: the error of a box's
// place never exceeds half a pixel, however many boxes stand above it.
//
// The whole part of a kept length is the record's usual integer; what lies
// beyond it is a fraction in 64ths within [-32, 31] (`fraction`), small
// enough for a signed byte. Sums are 64-bit, so no sum of lengths held
// within max_length_pixels can wrap. Rounding is to the nearest pixel,
// halves upward, for positive and negative values alike.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/html/style/html_layout_values.h"

namespace html {
class element;
class style;
class view;
}  // namespace html

namespace html::fine {

inline constexpr int64_t scale = 64;

// A whole number of pixels, exactly.
constexpr int64_t of(int px) { return int64_t(px) * scale; }
// A fractional length, to the nearest 64th.
inline int64_t of(double px) { return std::llround(px * double(scale)); }
// A whole length and the fraction kept beside it.
constexpr int64_t of(int px, int fraction) { return of(px) + fraction; }

// The nearest whole pixel, halves upward (floor division, so that -0.5
// goes to 0 and -0.6 to -1 as 0.5 goes to 1).
constexpr int whole(int64_t f) {
  const int64_t shifted = f + scale / 2;
  const int64_t q = shifted / scale;
  return int(shifted % scale < 0 ? q - 1 : q);
}

// What lies beyond whole(f), in [-32, 31].
constexpr int8_t fraction(int64_t f) { return int8_t(f - of(whole(f))); }

// What the vertical length `l` of slot `slot` in the element's used style
// `s` lies beyond `whole`, the pixels the layout measured for it: 0 for the
// lengths whole by their unit (unset, px, a zero, keywords, "*" shares),
// else the length evaluated again without rounding, against no container.
// A length whose exact value does not round to `whole` (a percentage of a
// container, a bound that held it) keeps its whole pixels: 0. Costs one
// evaluation of the length for the units that need it; the whole ones,
// nearly every margin, are answered in line.
int8_t evaluated_fraction(view* v, element* e, const style& s, int slot, int whole);
inline int8_t length_fraction(view* v, element* e, const style& s, const short_length& l, int slot, int whole) {
  if (l.whole && (l.is_undefined() || l.unit == unit_type::px || l.value == 0)) return 0;
  return evaluated_fraction(v, e, s, slot, whole);
}

}  // namespace html::fine
