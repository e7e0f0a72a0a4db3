// Colour text: the parser of colour syntax, the colour-name table and the
// printer.
//
// Accepted forms (case-sensitive, covering the whole text; callers pass
// trimmed text):
//   "#rgb", "#rgba", "#rrggbb", "#rrggbbaa"    hexadecimal channels
//   "rgba(r,g,b,a)"   r, g, b integers or percentages, a a number (0..1) or
//                     a percentage
//   "rgb(r,g,b)"      opaque
//   "hsl(h,s,l)"      integers: hue in degrees, saturation and lightness in
//                     percent ("%" optional)
//   "hsv(h,s,v)"      likewise
//   a colour name     the named colours, "transparent", "currentcolor",
//                     "invert" and the system-colour names
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {
class value;
}

namespace gool {

// The colour of a text; the undefined colour when the text is not one.
color_v parse_color(tool::slice<char> text);

// True, with `out` set, when the name is in the colour-name table; false
// leaves `out` as it was. System colours come back as kind-1 colours with
// the code's low byte as payload.
bool color_by_name(tool::slice<char> name, color_v& out);

// The text of a colour: empty when undefined, "transparent" when it is
// transparent, otherwise "rgb(r,g,b)" or, when not opaque,
// "rgba(r,g,b,p%)" with the opacity in whole percent (truncated). An
// indirect colour that has a name in the colour table prints as that name.
tool::ustring color_to_string(color_v c);

// The text of a colour value (see color_v::from_value).
tool::ustring print_color_value(const tool::value& v);

}  // namespace gool
