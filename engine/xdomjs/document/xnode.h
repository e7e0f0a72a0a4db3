// The script classes of nodes: `Node` with its kinds `Text` and `Comment`,
// the one script object of every node, and the way back from a script
// value to its node.
//
// One object per node: the first conversion of a node makes its object (the
// class chosen by the node's kind) and keeps it in the node's held script
// value; the object holds one reference on the node. The pair keeps itself
// alive until the node's script bindings are released
// (html::node::release_context), after which the object lives as long as
// scripts reach it.
//
// A class prototype used as a receiver stands for a static native node of
// its own: html::node_proto (an empty comment whose text is
// "Node(prototype of)") for the `Node` prototype.
#pragma once

#include "engine/html/dom/html_text.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/xdomjs/xconv.h"

namespace html {

// The native node of the `Node` prototype object.
class node_proto : public comment {
 public:
  node_proto() : comment(tool::slice<char16_t>()) {}
  tool::string to_string() const override { return tool::string("Node(prototype of)"); }
};
// The native node of the `Text` prototype object.
class text_proto : public text {
 public:
  text_proto() : text(tool::slice<char16_t>()) {}
  tool::string to_string() const override { return tool::string("Text(prototype of)"); }
};

}  // namespace html

namespace dvjs {

class xcontext;

// The receiver of a member of the node classes: always a node. Null and
// undefined (a member reached through `call`), objects without a node and
// values of other kinds are all refused with "Node was deleted".
struct node_ref {
  html::node* n = nullptr;
  html::node* operator->() const { return n; }
  operator html::node*() const { return n; }
};
template <> node_ref from_js<node_ref>(JSContext*, JSValueConst);

// The receiver of `wholeText`: a text node carried by an object of class
// `Text` or `Node`, or html::text_proto for the `Text` prototype itself.
// Anything else (a comment, an element, a constructed `Text`, null) is
// refused with "Element was deleted".
struct text_ref {
  html::text* t = nullptr;
};
template <> text_ref from_js<text_ref>(JSContext*, JSValueConst);
// The text node behind a script value by the rule above, else null.
html::text* text_of(JSContext* ctx, JSValueConst v);

// Registers `Node`, then `Comment` and `Text`, in the context; the element
// classes come after it, since their prototypes inherit from Node's.
void register_node_class(JSContext* ctx);

// The node behind a script value: the native part of an object of a node
// or element-bearing class, html::node_proto for the `Node` prototype
// itself, else null.
html::node* node_of(JSContext* ctx, JSValueConst v);

// The process-wide prototype nodes, made on first use.
html::node* node_prototype_node();
html::node* text_prototype_node();

// The finalizer of the node classes: the node lets go of the object's
// word without releasing it, then the object's reference on the node goes.
void node_finalizer(JSRuntime* rt, JSValue obj);

}  // namespace dvjs
