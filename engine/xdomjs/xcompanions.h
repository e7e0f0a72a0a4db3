// The companion classes of an element: its class list, attribute list,
// style, state and child lists. Each object carries the element it shows
// (one reference); the element members hand out new ones (the class list
// once per element object).
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "ClassList", "AttributeList", "Style", "ElementState",
// "NodeList" and "ElementList" in the context: each a class whose object
// holds its element and lets go of it when finalized.
void register_list_classes(JSContext* ctx);

} // namespace dvjs
