// Colour functions and style-variable functions of style values, evaluated
// for one element.
//
// The CSS reader keeps a function it cannot resolve while it reads as a
// function value: "rgb"/"rgba", "hsl", "hsv", the variable lookups "color"
// and "length", "currentcolor", and the transformers "tint" and "morph".
// They are evaluated here in an element's context when the style is
// resolved, when a colour is painted or when a script asks for it.
//
// Declared values reach them through html::resolve_vars (html_css_vars.h),
// which resolves variable references in the parameters and then evaluates
// the call; "tint" and "morph" resolve their colour arguments themselves.
//
// Outcomes: a colour value; the call unchanged ("rgb" with too few or
// unreadable arguments, "currentcolor" outside a style computation); or
// undefined (a "color" without a usable name, "hsl"/"hsv" with a wrong
// argument count, "tint"/"morph" without a colour to work on, a "morph"
// modifier outside its table, any other name). Nothing here throws.
#pragma once

#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_value.h"

namespace html {

// The colour of a colour-function call (see above).
tool::value eval_color_function(element_context& ctx, const tool::value& fn);

// A "length" call (a variable name and an optional default): the
// variable's value, else the default or undefined; a first parameter that
// is no string gives undefined. Any other value comes back unchanged.
tool::value eval_length_function(element_context& ctx, const tool::value& v);

// A length from a style value: a "length" call is evaluated first, then the
// value-to-length conversion (bare numbers unitless) applies.
length_v eval_size_value(element_context& ctx, const tool::value& v);

}  // namespace html
