// The "text-decoration" shorthand and its colour item (appending to a list
// value, the third helper of this family, is html::append_value of
// html_css_values.h).
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

// The four fields are reset (line and style undefined, the colour cleared,
// the thickness undefined), then each item is offered in turn to the line
// flags (merged), the line style (merged), the colour and the thickness (a
// bare number is dips); an item none takes ends the walk with false, the
// fields keeping what the items before it set. A style given without a
// line means an underline.
bool parse_text_decoration(tool::int_v& line, tool::int_v& style, gool::color_v& color, length_v& thickness,
                           tool::slice<tool::value> items);

// The string "currentcolor" (exactly so) gives the current colour; a colour
// item its colour; anything else false, the field unchanged.
bool parse_decoration_color(gool::color_v& field, const tool::value& v);

}  // namespace html
