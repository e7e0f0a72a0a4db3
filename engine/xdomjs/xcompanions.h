// The companion class of an element that has no binding of its own yet:
// its selection, whose object carries the selection of the behavior that
// keeps it (one reference). The element member hands out a new object at
// every read.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "Selection" in the context: a class whose objects hold their
// native part and let go of it when finalized.
void register_list_classes(JSContext* ctx);

} // namespace dvjs
