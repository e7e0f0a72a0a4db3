// html::resolve_vars: a declared value with its CSS variable references
// replaced by what they name for one element.
//
// A reference is var(name [, fallback]), or color()/length() whose first
// parameter is a string (html::parse_var_reference). The name, without a
// leading "--", is looked up through the context's element
// (html::element::get_var, which also sees the style being computed). A
// variable whose value is a reference again is followed; the fallback given
// last along the chain is the one in force. A miss - an unknown name, or a
// name met twice in one chain (a cycle) - writes "CSS, NOT FOUND: var(%s)?"
// to the element's diagnostic trace and yields the fallback in force, or
// undefined.
//
// Arrays, maps and function values are rebuilt with every item resolved the
// same way (each with its own chain), keeping their kind and units; a
// rebuilt colour function (rgb, rgba, color, hsl, hsv, tint, morph,
// currentcolor) or length() call is then evaluated. Nesting deeper than
// max_nesting is left as it stands, so hostile values end.
#pragma once

#include "engine/html/style/html_element_context.h"
#include "engine/tool/tl_value.h"

namespace html {

// Values nested deeper than this are not descended into.
inline constexpr int max_var_nesting = 64;
// A chain of references longer than this ends as a miss.
inline constexpr int max_var_chain = 32;

tool::value resolve_vars(element_context& ctx, tool::value v);

} // namespace html
