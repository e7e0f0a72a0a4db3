// The script class "ClassList" (published as `Element.ClassList`): a live
// view of one element's class names, the value of its `classList`.
//
// The names are the "class" attribute cut at every space U+0020 (no other
// white space), each space ending one name, which may be empty; the text
// after the last space is the last name when it is not empty. Names compare
// by their UTF-16 code units, case included. The object holds its element
// (one reference) and keeps no names: every read cuts the attribute afresh,
// and every change writes the attribute once, through the element's
// attribute operations with the calling context's view:
//   add(names...)      appends each name not among the names at the call's
//                      start (to the trimmed text); false when none
//   remove(names...)   joins the names that remain with single spaces (the
//                      attribute stays, possibly empty); false when none went
//   toggle(name, force) force true appends to the untrimmed text; false
//                      drops every occurrence and removes an attribute left
//                      empty; answers whether the name is there afterwards
//   replace(old, new)  drops old everywhere and appends new at the end
//   value              the attribute text; assigning "" removes it
// `item` answers "" out of range (a negative index included); the
// iterators ("entries", "keys", "values", [Symbol.iterator]) read the names
// at every step. Members of an object without an element (made with `new`)
// or of another class fail with "Element was deleted".
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Registers "ClassList" and defines `Element.ClassList`.
void init_class_list(JSContext* ctx);

// The element's class list object: the one kept as the own property
// "classList" of the element's script object, made and kept on first use;
// null for no element.
JSValue class_list_object(JSContext* ctx, html::element* e);

}  // namespace dvjs
