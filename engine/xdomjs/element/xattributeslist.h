// The script class "AttributeList" (published as `Element.AttributeList`):
// a live view of one element's attributes, the value of its `attributes`
// (a new object at every read). The object holds its element (one
// reference) and keeps nothing else.
//
// By position - `item(index)`, index keys and iteration - it yields new
// {name, value} records (null out of range, a negative index included). By
// name it reads, sets and removes attributes as if they were its own
// properties: the own-property hook answers an attribute's value text
// (attributes shadow the members of the same name), assigning a value sets
// the attribute (undefined removes it), `delete` removes it, and `in` asks
// whether it exists (an index key is a name there). The key's text is its
// UTF-8 form, a non-ASCII key cut below 254 bytes. The object lists no own
// property names.
//
// `getNamedItem(name)` gives a record whose "name" is the name as passed;
// for "style" its value is the run-time style's declaration text, and null
// when the element has no run-time style (the attribute is not read).
// The constructor fails with a thrown null; members applied to an object
// of another class fail with "Element was deleted".
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "AttributeList" and defines `Element.AttributeList`.
void init_attribute_list(JSContext* ctx);

// A new list object over the element's attributes; null for no element.
JSValue attribute_list_object(JSContext* ctx, html::element* e);

}  // namespace dvjs
