// `Element.State` (class name "ElementState"): the user-interface state of
// one element - the state flags that style selectors test, computed facts
// of its situation (clipping, window root, editability, flow, animation,
// visibility), its value, mouse capture and delayed measurement.
//
// A state object holds one reference on its element and nothing else:
// every read goes to the element at that moment, so two state objects of
// one element always agree. The element's `state` accessor makes a new one
// on every read. An object made by `new Element.State` has no element, and
// every member then reports "Element was deleted"; null and other
// receivers without an element are refused in the same way ("Element
// expected" for a value of no element-bearing class).
//
// Flags read the effective state (computed from the stored bits and the
// element's situation), except `focus`, which reads the stored bit.
// Writable flags set or clear the stored bit through the element with the
// calling context's view, so the element's reactions (exclusive pairs,
// "currentstatechange", closing a popup, restyling) follow; `focus` moves
// the view's focus instead.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers the class and hangs its constructor on the global `Element`
// constructor as "State"; Element must be registered first.
void register_element_state_class(JSContext* ctx);

}  // namespace dvjs
