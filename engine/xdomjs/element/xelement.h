// The script classes of elements: `Element` and its kinds
// `DocumentFragment`, `SVGElement` and `HTMLTemplateElement`, their
// registration in a script context, the one script object of an element
// and the way back from a script value to its element.
//
// Script object of an element (element_object): null for no element; a
// document's object for a document; otherwise the object kept in the
// element (made on first use, of the kind's class, holding one reference
// on the element; the element's style is made sure of for the context's
// view). A released element makes no new object (null); a synthetic
// element keeps none and gets a fresh one on every conversion.
//
// The `Element` prototype used as a receiver stands for html::element_proto,
// an element without a tag whose descriptive text is
// "Element(prototype of)".
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/xdomjs/xconv.h"

namespace html {

// The native element of the `Element` prototype object.
class element_proto : public element {
 public:
  element_proto() : element(tag_id(0)) {}
  tool::string to_string() const override { return tool::string("Element(prototype of)"); }
};

}  // namespace html

namespace dvjs {

// The receiver of an element member: always an element. Null and undefined
// (a member reached through `call`) and objects of an element class that
// carry none give "Element was deleted"; any other value "Element
// expected".
struct element_ref {
  html::element* e = nullptr;
  html::element* operator->() const { return e; }
  operator html::element*() const { return e; }
};
template <> element_ref from_js<element_ref>(JSContext*, JSValueConst);

// Registers `Element` (its prototype inheriting from Node's), the companion
// classes, then `SVGElement`, `HTMLTemplateElement` and `DocumentFragment`.
void register_element_class(JSContext* ctx);

// The element behind a value of an element-bearing class (null when it
// lost its element), html::element_proto for the `Element` prototype
// itself, else null.
html::element* element_of(JSContext* ctx, JSValueConst v);
// The value is an object of an element-bearing class, with or without its
// element.
bool is_element_object(JSContext* ctx, JSValueConst v);
// The native part of an object of the four element classes, else null.
html::element* element_of_instance(JSValueConst v);
bool is_document_object(JSContext* ctx, JSValueConst v);
// The prototype element, made on first use.
html::element* element_prototype_element();

// The element's script object (a new reference), as the header says.
JSValue element_object(JSContext* ctx, html::element* e);
// Whether the element (no document) keeps its object already, which
// element_object then answers without making anything.
bool keeps_element_object(const html::element* e);
// The class of the object that stands for the node.
JSClassID class_for_node(const html::node* n);

// A new object of a companion class (class list, attribute list, style,
// state, child lists) over the element, holding one reference on it; null
// without an element or when the class is not registered.
JSValue companion_object(JSContext* ctx, JSClassID id, html::element* e);

void element_finalizer(JSRuntime* rt, JSValue obj);

}  // namespace dvjs
