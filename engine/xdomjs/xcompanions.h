// The companion class of an element that has no binding of its own yet:
// its state. The object carries the element it shows (one reference); the
// element member hands out a new one at every read.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "ElementState" in the context: a class whose object holds its
// element and lets go of it when finalized.
void register_list_classes(JSContext* ctx);

} // namespace dvjs
