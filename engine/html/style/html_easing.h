// Easing functions by name, and effect names, as animations started from
// scripts read them.
//
// parse_easing: "linear", "ease", "ease-in", "ease-out", "ease-in-out",
// "cubic-bezier(x1, y1, x2, y2)", and the families "quad", "cubic",
// "quart", "quint", "sine", "expo", "circ", "elastic", "back", "x-back",
// "xx-back" and "bounce", each with "-in", "-out" and "-in-out"; "none",
// "inherit" and any other text give an easing without a function. The
// "-out" forms of the families are their "-in" forms reflected (kind
// `reflected`): 1 - f(1 - t).
//
// parse_effect_name: "blend" 1, "blend-atop" 2, "slide-top" 3 ...
// "scroll-right" 18 (exact names); 0 for any other.
#pragma once

#include "engine/html/style/html_style_parts.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

namespace ease {
inline constexpr uint8_t reflected = 1;
// The eased progress of t (0..1): the function, reflected for that kind;
// t itself without a function.
float apply(const ease_function& f, float t);
}  // namespace ease

ease::ease_function parse_easing(const tool::value& name);
int parse_effect_name(tool::slice<char16_t> name);

// One keyword of a (value, name) table, compared without case: "inherit"
// gives `inherit_value`; no match leaves `out` alone and answers false.
struct keyword_entry {
  int value;
  const char16_t* name;
};
bool enum_value_from_keyword(tool::slice<char16_t> text, tool::slice<keyword_entry> table, int inherit_value, int& out);

}  // namespace html
