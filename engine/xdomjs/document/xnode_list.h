// The script class "NodeList": a live list of one element's child nodes
// (every kind: elements, texts, comments), the value of an element's
// `childNodes`. The object holds its element (one reference) and reads the
// child list at every access: `length`, `item(index)` (null out of range,
// a negative index included), index properties through the class's
// own-property hook (no listing: Object.keys gives nothing), and
// `[Symbol.iterator]`, an "Iterator" over the children.
//
// Members work on the element that the element resolution finds for
// `this` (a NodeList, an element object or another element part object);
// anything else fails with "NodeList was deleted". The global `NodeList`
// constructor fails when called with `new`.
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "NodeList" and publishes its constructor on the global object.
void init_node_list(JSContext* ctx);

// A new NodeList object over the element's children; null for none.
JSValue node_list_object(JSContext* ctx, html::element* e);

}  // namespace dvjs
