// xgl::resolve_bidi_levels: the embedding level of every code unit of a
// paragraph, from the direction each run's style gives it and the
// directional class of its characters, so that a word of a left-to-right
// script inside a right-to-left paragraph (or the reverse) reads as it is
// written once the line's runs are put in visual order.
//
// Contract. `embedding` holds, per code unit, the level that the style of
// its run asks for (even left to right, odd right to left; a box of the
// other direction than the paragraph's a level above it); `paragraph` is the
// level of the paragraph's own direction. Characters resolve within each
// stretch of equal embedding level, the stretch's ends taking the
// direction of the higher of its level and its neighbour's (the
// paragraph's level outside the text):
//   - a non-spacing or enclosing mark takes the class of the character
//     before it;
//   - a European digit after Arabic letters is an Arabic number, and one
//     after left-to-right text counts as left to right; one separator
//     between two numbers of a kind and terminators next to European
//     digits join the number, other separators and terminators are
//     neutral;
//   - paired brackets ("()", "[]", "{}" and a few others; at most 63
//     open at once) take the stretch's direction when text of it stands
//     between them, otherwise the other direction when text of that one
//     stands between them and before the opening bracket;
//   - neutrals (spaces, punctuation, symbols, the position of an inline
//     object) between two characters of the same direction take that
//     direction (numbers count as right to left), others the stretch's;
//   - left-to-right text at an odd level, or numbers, go one level up;
//     right-to-left text at an even level goes one up, numbers two;
//   - segment and paragraph separators (tab, line feed), and the white
//     space before them or at the end of the text, take the paragraph's
//     level.
// Before that, the explicit embedding and override controls (LRE, RLE,
// LRO, RLO and PDF) raise the level of the text they hold over the one
// its style gives: each push opens the next level of its direction above
// the one in force, to 125 at most, an override makes its text strong in
// its direction, and a PDF closes the innermost push still open; a change
// of the styles' embedding closes them all. The controls themselves stand
// at the level outside them. Isolate controls are neutral. A code point outside the basic plane gives
// both of its code units its level. `out` must be as long as `text`
// (`embedding` too); a shorter one is reported and nothing is written.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace xgl {

void resolve_bidi_levels(tool::slice<char16_t> text, tool::slice<uint8_t> embedding, uint8_t paragraph,
                         tool::writable_slice<uint8_t> out);

}  // namespace xgl
