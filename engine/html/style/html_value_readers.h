// Readers of style values: the few ways the style functions and the
// attribute code read numbers, angles, ratios, colour channels, colours
// and keywords out of tool::values and texts, and the writers of colours
// into values.
//
// Value kinds read here: the number kinds (int, float, 64-bit int), lengths
// (a percentage is a length of unit pr whose payload is thousandths of a
// percent), angles (radians), colours and strings.
#pragma once

#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/tool/tl_enum_def.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

// --- flow keywords ------------------------------------------------------------------------
// The nineteen (code, name) pairs of the "flow" keywords, in table order;
// several names share a code ("horizontal-wrap", "horizontal-flow" and
// "h-flow" are 3).
const enum_def& flow_keywords();
// "inherit" (any case) gives the inherit marker; otherwise the code of the
// first entry whose name equals the text ignoring case. False, with `out`
// untouched, when nothing matches.
bool flow_keyword(tool::slice<char16_t> text, tool::int_v& out);

// --- keywords -------------------------------------------------------------------------------
// The characters of a string value (an identifier or quoted text alike);
// empty for any other kind.
tool::ustring string_text(const tool::value& v);
// Whether the value is a string whose text is exactly the word (letter case
// matters).
bool is_word(const tool::value& v, const char16_t* word);

// --- numbers, angles and ratios --------------------------------------------------------------
// An angle in radians into `out`: an angle value as it stands, any other
// number as degrees (times 0.0174533), anything else 0. Always true.
bool angle_from_value(float& out, const tool::value& v);
// An angle in degrees (times 57.2958); a number as it stands; else `def`.
float value_to_degrees(const tool::value& v, float def);
// A percentage as a fraction (50% gives 0.5); a float as it stands; anything
// else, integers included, gives `def`.
float value_to_ratio(const tool::value& v, float def);
// The value's number (tool::value::get_double), `def` for kinds without one.
float value_to_float(const tool::value& v, float def);
double value_to_double(const tool::value& v);
// The value's number as the property values read it: numbers, lengths,
// durations and angles their number, a string the number its text starts
// with; 0 for every other kind.
double number_of(const tool::value& v);

// --- stored scalars ------------------------------------------------------------------------
// The 8-bit range of the opacity fields: a number or a numeric string times
// 255, truncated and kept in 0..255 (0.5 gives 127, 2 gives 255, -1 gives
// 0); the inherit marker -2; anything else -1 (undefined).
tool::t_value<int, 255, -1, -2> byte_from_value(const tool::value& v);
// A float field: an undefined or null value (the keyword markers among
// them) the undefined float (+infinity); anything else its number
// (number_of), narrowed to float.
tool::float_v float_from_value(const tool::value& v);

// --- colour channels ----------------------------------------------------------------------
// A colour channel 0..255: an integer as it stands, a percentage or a float
// as a fraction of 255 (truncated); results outside 0..255 are clamped.
// False for any other kind.
bool channel_byte(const tool::value& v, uint8_t& out);
// As channel_byte, except that an integer is a fraction too: 1 gives 255.
bool alpha_byte(const tool::value& v, uint8_t& out);

// --- colours ------------------------------------------------------------------------------
// (The colour of a text, html::color_from_text, is the CSS reader's:
// html_css_values.h.)
// A colour value (units 0) holding the colour's word; the undefined colour
// gives the undefined value.
tool::value color_to_value(gool::color_v c);
// A colour value of the packed colour.
tool::value argb_to_value(gool::argb c);
tool::value argb_to_value(gool::rgb c);
// Defined and not transparent (alpha above 0): something would be drawn.
bool is_visible_color(gool::color_v c);

// --- texts --------------------------------------------------------------------------------
// The text of a string value (a URL value included) in UTF-8; the empty
// string for a value of any other kind.
tool::string value_to_utf8(const tool::value& v);

// --- presentational attributes ----------------------------------------------------------------
// A signed decimal integer covering the whole text; null (-32768) for an
// empty text or anything after the number.
tool::marker_v read_int_attribute(tool::slice<char16_t> text);
// A width-like attribute: the signed decimal integer at the front of the
// text, negated when "%" follows it (percentages come out negative);
// anything else after it is ignored. Null (2147483647) for an empty text.
tool::marker_max_v read_size_attribute(tool::slice<char16_t> text);

}  // namespace html
