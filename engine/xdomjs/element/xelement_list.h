// The script class "ElementList": a live list of one element's element
// children (texts and comments are not in it), the value of an element's
// `children` and `options`. The object holds its element (one reference)
// and reads the children at every access: `length`, `item(index)` (null
// out of range, a negative index included), index properties through the
// class's own-property hook (no listing), `namedItem(name)` (the first
// element child whose "id", else "name", else "key" attribute equals the
// name exactly; an absent attribute counts as ""), `[Symbol.iterator]`.
// Two members change the children:
//   add(node, index)  inserts the node before the element child at that
//                     element index, else appends it; true. An element
//                     whose content takes no children fails with
//                     "operation disabled"; content that is no node with
//                     "Node expected"
//   remove(index)     removes the element child at that index; false when
//                     there is none
// Members work on the element that the element resolution finds for
// `this` (an ElementList, an element object or another element part
// object); anything else fails with "ElementList was deleted". The global
// `ElementList` constructor fails when called with `new`.
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "ElementList" and publishes its constructor on the global
// object.
void init_element_list(JSContext* ctx);

// A new list object over the element's element children; null for none.
JSValue element_list_object(JSContext* ctx, html::element* e);

}  // namespace dvjs
