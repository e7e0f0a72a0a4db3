// The companion classes of an element that have no binding of their own
// yet: its state, whose object carries the element it shows (one
// reference), and its selection, whose object carries the selection of the
// behavior that keeps it (one reference). The element members hand out a
// new object at every read.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "ElementState" and "Selection" in the context: classes whose
// objects hold their native part and let go of it when finalized.
void register_list_classes(JSContext* ctx);

} // namespace dvjs
