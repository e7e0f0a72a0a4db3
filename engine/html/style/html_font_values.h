// Reading the font of a declaration: the family list, the weight, the
// variant keywords and the "font" shorthand with the system font that fills
// what the shorthand leaves out.
#pragma once

#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"

namespace html {

class document;

// Appends the items to `out` as one comma-separated family list: a ","
// goes before every item unless the text is empty or already ends in one
// (so an empty item leaves a single comma), an array item (a comma group,
// a variable's list) contributes its own items at that place, and every
// other item its text as it stands; a plain word right after another
// (words the text gave without a comma between them) joins it with a
// space, as one name ("DejaVu Sans Mono"). The shorthand joins the words
// of its family names the same way.
void build_font_family_list(tool::slice<tool::value> items, tool::ustring& out);

// The inherit marker gives "inherit"; an integer is taken as it is; "bold"
// 700, "normal" 400, "bolder" 900, "lighter" 200; a text that is a whole
// decimal number gives it. False, the field unchanged, for anything else.
bool parse_font_weight(tool::int_v& field, const tool::value& v);
// A line-height value into its field: "normal" is the font's own line
// height (the "auto" keyword, which text layout reads as the font's ascent
// and descent), so that it overrides an inherited length; a number without
// unit is a multiple of the font size stored as a percentage; other values
// as lengths. False, with the field unchanged, for a value of no kind.
bool parse_line_height(length_v& field, const tool::value& v);

// "font-variant": every item is offered first to the ligature flags (merged
// into the style's) and then to the caps keyword; true when any item was
// taken.
bool parse_font_variant(style& s, tool::slice<tool::value> items);

// "font": the family, size, weight, style, line-height and caps are reset;
// then, item by item, "inherit" makes every font field inherit and ends the
// walk; a size and line-height pair (an array of units 3) sets both;
// another array is walked the same way; a length is the size while none is
// set; the keyword "normal" sets nothing, "small-caps" the caps while they
// are not set, a stretch keyword is passed over; other items are tried as
// the weight and then the style while those are not set; any other string
// is a family name, and a name matching "system*" also takes that system
// font's size (points), weight, slant and rendering mode 1. The weight,
// style, line-height and caps the items left out take their initial values
// (400, normal, normal, normal), so that none set earlier or inherited
// shows through. What is still missing then - the family or the size -
// comes from the system font the family text names (the message font for
// other names), the size as dips.
void parse_font_shorthand(document* doc, style& s, tool::slice<tool::value> items);

// The face, size in points, weight and slant of a system font by name:
// the application's when there is one, else the platform's.
void get_system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight, bool& italic);

}  // namespace html
