// html::get_style_property: one property of a computed style record read
// back as a tool::value, in the encodings the style-sheet parser produces,
// the reverse of the property assignment (html_style_property.h) for the
// properties whose field holds one value of its own.
//
// Read forms by field kind: lengths as length values (undefined when not
// set); colours as colour values; keyword codes as enumerated values of
// their keyword table; integers (z-index, font-weight, tab-size) as int,
// undefined when not set; opacities as a float fraction of 255; zoom as a
// float; the names "behavior", "style-set" and "role" as strings (undefined
// when empty); "float" and "content" as the value stored. Every other id -
// shorthands, lists, images, gradients, shadows, transforms, animations and
// ids of 248 or more - reads as undefined.
#pragma once

#include "engine/tool/tl_value.h"

namespace html {

class style;

tool::value get_style_property(const style* s, int id);

} // namespace html
