// The runtime's JSX function as a script context installs it: a JSX
// expression `<tag a="1">text</tag>` calls it with the tag, the attributes
// object and the children array, and it answers the virtual node, an Array
// [tag, attributes, children] marked with `vnode_marker` (the engine's
// array marker, JS_SetArrayMarker). Missing attributes become an empty
// object and missing children an empty array.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

inline constexpr uint32_t vnode_marker = 0xAFED;

// Makes the runtime's JSX function the virtual-node builder; the previous
// one is released.
void install_jsx_function(JSContext* ctx);

// Whether the value is a virtual node the builder made.
bool is_vnode(JSValueConst v);

} // namespace dvjs
