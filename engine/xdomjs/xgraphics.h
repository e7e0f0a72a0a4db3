// The Graphics constructor and the value classes it carries: Color, Rect,
// Point and Size (Graphics.Color, Graphics.Rect, ...; Color is also
// global). Graphics objects themselves are made only by the engine, for
// the code that draws: `new Graphics()` from a script is a TypeError.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers the global Graphics constructor (configurable, not writable or
// enumerable) and, under it, Color, Rect, Point and Size in this order.
void init_graphics_class(JSContext* ctx);

} // namespace dvjs
