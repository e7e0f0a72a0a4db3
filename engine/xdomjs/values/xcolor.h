// The script class Color (Graphics.Color, also global): an immutable
// colour. The object's native slot holds the packed colour itself (red in
// the low byte, 255 minus alpha in the top byte), so a colour costs no
// allocation and a slot never set reads as opaque black. JSON writes it
// as its text ("#rrggbb", or "#rrggbbaa" when not opaque: toJSON), as a
// style property that a script reads and stores goes out as CSS text.
//
// `color_from_value` is the colour conversion of every graphics binding: a
// colour text (text that names no colour is transparent white, not an
// error), a Color, or a number taken as a packed colour; anything else is
// TypeError "Cannot coerce value to color".
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

// Registers Color under `parent` (the Graphics constructor) and on the
// global object.
void init_color_class(JSContext* ctx, JSValueConst parent);

gool::argb color_from_value(JSContext* ctx, JSValueConst v);

// The colour of a Color object; false for any other value.
bool color_of_object(JSValueConst v, gool::argb& out);
// A new Color object (null while the class is not registered).
JSValue new_color_object(JSContext* ctx, gool::argb c);

}  // namespace dvjs
