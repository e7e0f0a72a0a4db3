// The small readers of one-keyword style options: page breaks, overflow
// with its scroll manner, the popup position, drag and drop, floats and the
// animation timing values. Each takes the item(s) of one declaration and
// writes one or two fields of a computed style.
//
// Keywords are compared exactly (letter case matters), except the
// placement keywords of "popup-position", which are looked up in their
// keyword table (which ignores case). A reader that answers false leaves
// its fields as they were, except where its comment says otherwise; the
// iteration count and the duration never fail, storing their not-given
// code instead.
#pragma once

#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

// A percentage length (its whole part, held to 0..100), or "auto" -1
// (also the auto marker), "always" 0, "avoid" 100. False for anything else
// - a plain number or a length in another unit included.
bool parse_page_break(tool::int_v& field, const tool::value& v);

// An overflow keyword (the inherit marker, the none and auto markers, a
// keyword or a code of its table), then an optional scroll manner: the
// none or inherit marker or a scroll-manner(...) call, stored as it is.
// With a second item the answer is whether it was taken (the keyword is
// stored either way).
bool parse_overflow(tool::int_v& keyword, tool::value& manner, tool::slice<tool::value> items);

// "popup-position" into the anchor point (`first`) and the popup's own
// point (`second`), placement codes. One item: none 0 into both, inherit
// the inherit marker into both, else a placement keyword into `second`
// only. Two items: the first into `first`, then the second into `second`;
// true only when both are placements (the first stays set when the second
// is not one). Any other count is refused.
bool parse_popup_position(tool::int_v& first, tool::int_v& second, tool::slice<tool::value> items);

// "draggable": "only-copy" 1, "only-move" 2, "copy-move" 3, none 0,
// inherit the inherit marker.
bool parse_draggable(tool::int_v& field, const tool::value& v);
// "drop": "insert" 0, "recycle" 1, "append" 2, "prepend" 3, "replace" 4,
// inherit the inherit marker; none is refused.
bool parse_drop(tool::int_v& field, const tool::value& v);
// "float": none 0, "left" 1, "right" 2 (as integers); the inherit marker
// and any value that is not an identifier (quoted text - the name of a
// grid template's cell -, a function) are kept as they are; another
// identifier is refused.
bool parse_float(tool::value& field, const tool::value& v);

// "infinite" -3 (html::infinite_count), an integer itself; anything else 0
// - the code of a count not given.
word_v parse_iteration_count(const tool::value& v);
// A duration in whole milliseconds (truncated; negative and NaN 0, past
// the field's range the largest it holds); undefined for anything else.
optional_v parse_duration_ms(const tool::value& v);

}  // namespace html
