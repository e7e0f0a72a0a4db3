// Colour functions and style-variable functions of style values, evaluated
// for one element.
//
// The CSS reader keeps a function it cannot resolve while it reads as a
// function value: "rgb"/"rgba", "hsl", "hsv", the variable lookups "color"
// and "length", "currentcolor", and the transformers "tint" and "morph".
// They are evaluated here in an element's context when the style is
// resolved, when a colour is painted or when a script asks for it.
//
// Outcomes: a colour value; the call unchanged ("rgb" with too few or
// unreadable arguments, "currentcolor" outside a style computation); or
// undefined (a "color" without a usable name, "hsl"/"hsv" with a wrong
// argument count, "tint"/"morph" without a colour to work on, a "morph"
// modifier outside its table, any other name). Nothing here throws.
#pragma once

#include "engine/html/html_element_context.h"
#include "engine/html/html_length.h"
#include "engine/tool/tl_value.h"

namespace html {

// The value with its variable references resolved for the context's
// element: var(name [, default]) (and "color"/"length" with a name) is
// looked up through the element, following a variable whose value is a
// reference again; a miss writes "CSS, NOT FOUND: var(%s)?" and takes the
// last default given along the chain (or undefined). Arrays, maps and
// function parameters are resolved at any depth, and colour and "length"
// calls are evaluated once their parameters are. A reference chain that
// comes back to a name already followed counts as a miss.
tool::value eval_value(element_context& ctx, const tool::value& v);

// The colour of a colour-function call (see above).
tool::value eval_color_function(element_context& ctx, const tool::value& fn);

// A "length" call (a variable name and an optional default): the
// variable's value, else the default or undefined; a first parameter that
// is no string gives undefined. Any other value comes back unchanged.
tool::value eval_length_function(element_context& ctx, const tool::value& v);

// A length from a style value: a "length" call is evaluated first, then the
// value-to-length conversion (bare numbers unitless) applies.
length_v eval_size_value(element_context& ctx, const tool::value& v);

} // namespace html
