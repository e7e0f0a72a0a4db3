// The node classes: registration, node objects and the node conversion.
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/document/xnode_budget.h"

#include <mutex>

#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_node_model.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xparty.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

// The node-type constants, on the prototype and on the constructor alike.
#define DVJS_NODE_TYPE_CONSTANTS                                                                      \
  JS_PROP_INT32_DEF("ELEMENT_NODE", 1, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),                    \
      JS_PROP_INT32_DEF("ATTRIBUTE_NODE", 2, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),              \
      JS_PROP_INT32_DEF("TEXT_NODE", 3, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),                   \
      JS_PROP_INT32_DEF("CDATA_SECTION_NODE", 4, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),          \
      JS_PROP_INT32_DEF("PROCESSING_INSTRUCTION_NODE", 7, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE), \
      JS_PROP_INT32_DEF("COMMENT_NODE", 8, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),                \
      JS_PROP_INT32_DEF("DOCUMENT_NODE", 9, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),               \
      JS_PROP_INT32_DEF("DOCUMENT_TYPE_NODE", 10, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),         \
      JS_PROP_INT32_DEF("DOCUMENT_FRAGMENT_NODE", 11, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE)

// --- Node members ---------------------------------------------------------------------------

tool::string node_to_string(xcontext&, node_ref self) { return self->to_string(); }

// Children are asked for only when the node is an element. A text or comment answers with an empty
// handle and first_child() is not called on it.
tool::handle<html::node> node_first_child(xcontext&, node_ref self) {
  return tool::handle<html::node>(self->is_element() ? self->first_child() : nullptr);
}

tool::handle<html::node> node_last_child(xcontext&, node_ref self) {
  return tool::handle<html::node>(self->is_element() ? self->last_child() : nullptr);
}

// A new array on every read, so that a script changing it changes no tree.
JSValue node_child_nodes(xcontext& c, node_ref self) {
  tool::slice<tool::handle<html::node>> kids;
  // The children are gathered as handles and copied into an array of handles, so each one stays
  // referenced while its script value is being made.
  self->get_children(kids);
  tool::array<tool::handle<html::node>> copy;
  for (const tool::handle<html::node>& k : kids) copy.push(k);
  return to_js<tool::array<tool::handle<html::node>>>(c, copy);
}

tool::handle<html::node> node_next_sibling(xcontext&, node_ref self) {
  return tool::handle<html::node>(self->next_sibling());
}

tool::handle<html::node> node_prev_sibling(xcontext&, node_ref self) {
  return tool::handle<html::node>(self->prev_sibling());
}

bool node_is_connected(xcontext&, node_ref self) { return self->is_connected(); }
tool::string node_name(xcontext&, node_ref self) { return self->node_name(); }
int node_type(xcontext&, node_ref self) { return self->node_type(); }

// The parent numbers its children just before the index is read, so the answer follows the present
// order of the siblings. A node without a parent skips that step, and any negative index is handed
// out as -1.
int node_index(xcontext&, node_ref self) {
  if (html::element* p = self->parent) p->number_children();
  const int at = self->index();
  return at < 0 ? -1 : at;
}

tool::ustring node_get_value(xcontext&, node_ref self) { return self->node_value(); }

namespace {

// A text's or comment's characters replaced, when they fit the calling
// document's budget.
void set_characters(xcontext& c, html::node* n, tool::slice<char16_t> v) {
  // The cast is unchecked, so callers must already know that n is a text or a comment. Room is
  // asked for before the text changes and the node is charged after it, once its new size is in
  // place.
  require_room(c, n, html::text_footprint(static_cast<html::text*>(n), v.length));
  n->set_text(v, c.get_view());
  charge_node(c, n);
}

// The script's value as the new text of n (an element: of the one text
// that takes its children's place). With a budget a string's length is
// asked first, so that a refused one is never widened into a copy.
tool::ustring text_of_value(xcontext& c, const html::node* n, const hvalue& v) {
  // Only a value that is already a string can be measured without converting it; any other value
  // goes straight to the conversion below. A string of 5000 units asks room for 5000 here, before
  // its copy is made, while an empty one asks for nothing.
  if (budget_of(c) && JS_IsString(v.value())) {
    hvalue length(JS_GetPropertyStr(c, v.value(), "length"));
    int64_t units = 0;
    if (JS_ToInt64(c, &units, length.value()) == 0 && units > 0) {
      // An element passes null because the text that will replace its children does not exist yet.
      // A text or comment passes itself, so n must be one of these three kinds for the cast to
      // hold.
      const html::text* t = n->is_element() ? nullptr : static_cast<const html::text*>(n);
      require_room(c, n, html::text_footprint(t, size_t(units)));
    }
  }
  return from_js<tool::ustring>(c, v.value());
}

}  // namespace

// Texts and comments take the same budgeted path as `data` and `textContent`. For every other kind
// the converted string goes to set_node_value, and what it means is left to that node.
void node_set_value(xcontext& c, node_ref self, hvalue value) {
  if (self->is_text() || self->is_comment()) return set_characters(c, self, text_of_value(c, self, value).chars());
  self->set_node_value(from_js<tool::ustring>(c, value.value()).chars(), c.get_view());
}

// A document has no owner document; any other node finds one through its
// owners before its parents, so a node in the context's holder still names
// the context's document.
html::element* node_owner_document(xcontext&, node_ref self) {
  return self->is_document() ? nullptr : self->owning_document();
}

// When is_connected() is false the answer is null, whatever parent the node may have. `parentNode`
// and `parentElement` both read this function, so they never differ.
html::element* node_parent(xcontext&, node_ref self) { return self->is_connected() ? self->parent_element() : nullptr; }

JSValue node_parent_window(xcontext& c, node_ref self) {
  html::view* v = self->get_view();
  return v ? view_to_js(c, v) : JS_NULL;
}

tool::ustring node_get_text(xcontext&, node_ref self) { return self->get_text(); }

void node_set_text(xcontext& c, node_ref self, hvalue value) {
  // The value is converted before anything in the tree is touched. A node that is neither element,
  // text nor comment gets an empty string without its value being looked at, and then falls
  // through both branches unchanged.
  const tool::ustring v =
      self->is_element() || self->is_text() || self->is_comment() ? text_of_value(c, self, value) : tool::ustring();
  if (self->is_element()) {
    // an empty text only takes the children away: it asks for no room, so
    // a document at its budget can still clear what it made
    if (v.length()) require_room(c, html::text_footprint(nullptr, v.length()));
    // The children are noted while they are still in place, since after set_text they can no
    // longer be listed from this element. The note object lives until the return, so it also
    // outlasts the charge for the new content.
    taken_out out(c);
    out.note_children(static_cast<html::element*>(self.n));
    self->set_text(v.chars(), c.get_view());
    charge_subtree(c, self);
    return;
  }
  if (self->is_text() || self->is_comment()) set_characters(c, self, v.chars());
}

bool node_is_text(xcontext&, node_ref self) { return self->is_text(); }
bool node_is_comment(xcontext&, node_ref self) { return self->is_comment(); }
// A document is an element to the native code, which is why it has to be excluded here by name;
// scripts see it through nodeIsDocument instead.
bool node_is_element(xcontext&, node_ref self) { return self->is_element() && !self->is_document(); }
bool node_is_document(xcontext&, node_ref self) { return self->is_document(); }

// The refusal comes first, so a refused call changes nothing. With keep false the node is noted as
// taken out and detach gets true; with keep true it is not noted and detach gets false.
void node_remove(xcontext& c, node_ref self, bool keep) {
  refuse_unreached_parent(c, self);
  taken_out out(c);
  if (!keep) out.note(self);
  self->detach(!keep, c.get_view());
}

void node_detach(xcontext& c, node_ref self) {
  refuse_unreached_parent(c, self);
  // The handle is taken before detaching because the parent's reference may be the last one. It
  // keeps the node alive until the context's holder has received it.
  tool::handle<html::node> n(self.n);
  n->detach(false, c.get_view());
  c.hold_detached(n);
}

// The owner argument: null, undefined and a missing argument are no owner;
// anything else must be an element.
void node_attach(xcontext& c, node_ref self, hvalue owner) {
  html::element* t =
      owner.is_defined() && !JS_IsNull(owner.value()) ? from_js<html::element*>(c, owner.value()) : nullptr;
  // Naming the owner already in force does nothing, and that includes asking for no owner when
  // there is none. No check runs and no layout is requested.
  if (self->owner.ptr() == t) return;
  // Both checks come before set_owner, so a refused call leaves the old owner. With a span inside
  // a div, attaching the div to the span fails the first check and attaching the span to the div
  // fails the second. A node that is not an element is represented in the first check by its
  // parent element, if it has one.
  if (t) {
    html::node* x = self->is_element() ? self.n : self->parent_element();
    if (x && t->is_descendant_of(x, true)) throw om::type_error("is already owned");
    if (self->is_descendant_of(t, false)) throw om::type_error("is already owned");
  }
  // A null t clears the owner. The relayout that follows is requested only for an element, and
  // only when the calling context has a view.
  self->set_owner(t);
  html::view* v = c.get_view();
  if (v && self->is_element()) static_cast<html::element*>(self.n)->request_update(v, html::UPDATE_RELAYOUT);
}

// The copy is always deep: a node's clone copies its whole subtree.
tool::handle<html::node> node_clone(xcontext& c, node_ref self, bool) {
  // The subtree is measured on the source before cloning, so a copy that does not fit is never
  // built. Without a budget the measuring is skipped altogether.
  if (budget_of(c)) require_room(c, html::subtree_footprint(self));
  tool::handle<html::node> copy = self->clone();
  if (copy) charge_subtree(c, copy);
  return copy;
}

// A null argument answers false and never reaches the native test; isEqualNode and isSameNode
// follow the same rule.
bool node_contains(xcontext&, node_ref self, html::node* other) { return other && self->contains(other); }

html::element* node_root(xcontext&, node_ref self) { return self->get_document(); }
bool node_has_children(xcontext&, node_ref self) { return self->has_children(); }

bool node_is_equal(xcontext&, node_ref self, html::node* other) { return other && html::node_match(self, other); }
bool node_is_same(xcontext&, node_ref self, html::node* other) { return other && self->is_same(other); }

html::element* node_common_parent(xcontext&, html::node* a, html::node* b) {
  // One node given twice yields its parent element, not the node itself. Two nulls are equal as
  // well but must not be dereferenced, so they go on to common_parent_element.
  if (a && a == b) return a->parent_element();
  return html::common_parent_element(a, b);
}

// --- Text and Comment members ---------------------------------------------------------------

// Any other node has no data: undefined.
JSValue text_get_data(xcontext& c, node_ref self) {
  if (!self->is_text() && !self->is_comment()) return JS_UNDEFINED;
  return to_js<tool::ustring>(c, self->get_text());
}

// Assigning `data` on a node that is neither text nor comment is ignored without an error, and the
// value is not converted.
void text_set_data(xcontext& c, node_ref self, hvalue value) {
  if (self->is_text() || self->is_comment()) set_characters(c, self, text_of_value(c, self, value).chars());
}

int text_length(xcontext&, node_ref self) {
  // A comment is cast to html::text too, which works because comments share the text's character
  // storage. Any other node that reaches this getter answers with its number of children.
  if (self->is_text() || self->is_comment()) return static_cast<html::text*>(self.n)->length();
  tool::slice<tool::handle<html::node>> kids;
  self->get_children(kids);
  return int(kids.length);
}

// The run of neighbouring texts is joined in document order and ends on each side at the first
// sibling that is not a text. For siblings "a", "b", "c", "d" read from "c", the backward walk
// collects b then a, the reversed loop writes "ab", and then "c" and "d" follow, giving "abcd".
tool::ustring text_whole(xcontext&, text_ref self) {
  html::text* t = self.t;
  tool::array<char16_t> run;
  tool::array<html::node*> before;
  for (html::node* n = t->prev_sibling(); n && n->is_text(); n = n->prev_sibling()) before.push(n);
  for (int i = before.size() - 1; i >= 0; --i) run.push(static_cast<html::text*>(before[i])->chars);
  run.push(t->chars);
  for (html::node* n = t->next_sibling(); n && n->is_text(); n = n->next_sibling())
    run.push(static_cast<html::text*>(n)->chars);
  return tool::ustring(tool::slice<char16_t>(run));
}

const JSCFunctionListEntry node_proto_funcs[] = {
    DVJS_GET("[Symbol.toStringTag]", node_to_string),
    DVJS_GET("firstChild", node_first_child),
    DVJS_GET("lastChild", node_last_child),
    DVJS_GET("childNodes", node_child_nodes),
    DVJS_GET("nextSibling", node_next_sibling),
    DVJS_GET("previousSibling", node_prev_sibling),
    DVJS_GET("isConnected", node_is_connected),
    DVJS_GET("nodeName", node_name),
    DVJS_GET("nodeType", node_type),
    DVJS_GET("nodeIndex", node_index),
    DVJS_GET_SET("nodeValue", node_get_value, node_set_value),
    DVJS_GET("ownerDocument", node_owner_document),
    DVJS_GET("parentNode", node_parent),
    DVJS_GET("parentElement", node_parent),
    DVJS_GET("parentWindow", node_parent_window),
    DVJS_GET_SET("textContent", node_get_text, node_set_text),
    DVJS_METHOD("remove", 1, node_remove),
    DVJS_METHOD("detach", 0, node_detach),
    DVJS_METHOD("attach", 1, node_attach),
    DVJS_METHOD("cloneNode", 1, node_clone),
    DVJS_METHOD("contains", 1, node_contains),
    DVJS_METHOD("getRootNode", 0, node_root),
    DVJS_METHOD("hasChildNodes", 0, node_has_children),
    DVJS_METHOD("isEqualNode", 1, node_is_equal),
    DVJS_METHOD("isSameNode", 1, node_is_same),
    DVJS_GET("nodeIsText", node_is_text),
    DVJS_GET("nodeIsComment", node_is_comment),
    DVJS_GET("nodeIsElement", node_is_element),
    DVJS_GET("nodeIsDocument", node_is_document),
    DVJS_METHOD("toString", 0, node_to_string),
    DVJS_NODE_TYPE_CONSTANTS,
};
const JSCFunctionListEntry node_static_funcs[] = {
    DVJS_NODE_TYPE_CONSTANTS,
    JS_CFUNC_DEF("commonParent", 2, js_function<&node_common_parent>),
};
const JSCFunctionListEntry comment_funcs[] = {
    DVJS_GET("[Symbol.toStringTag]", node_to_string),
    DVJS_GET_SET("data", text_get_data, text_set_data),
    DVJS_GET("length", text_length),
};
const JSCFunctionListEntry text_funcs[] = {
    DVJS_GET("[Symbol.toStringTag]", node_to_string),
    DVJS_GET_SET("data", text_get_data, text_set_data),
    DVJS_GET("length", text_length),
    DVJS_GET("wholeText", text_whole),
};

// The three classes share one finalizer and have no mark function, so the script collector does
// not see the link between an object and its node. That pair is broken by releasing the node's
// script bindings, not by garbage collection.
const JSClassDef node_def = {"Node", node_finalizer, nullptr, nullptr, nullptr};
const JSClassDef comment_def = {"Comment", node_finalizer, nullptr, nullptr, nullptr};
const JSClassDef text_def = {"Text", node_finalizer, nullptr, nullptr, nullptr};

// An object of a listed class has its native pointer cast to a node with no further test. A class
// may join this list only if it stores its node as a tool::resource pointer. Id zero means no
// class and matches nothing.
bool is_node_bearing(JSClassID id) {
  if (!id) return false;
  for (JSClassID c : {class_ids::node, class_ids::text, class_ids::comment, class_ids::element, class_ids::svg_element,
                      class_ids::template_element, class_ids::fragment, class_ids::document, class_ids::element_state,
                      class_ids::style})
    if (c && c == id) return true;
  return false;
}

}  // namespace

// The node is made once even if several threads ask together, and the static handle keeps its
// reference for the life of the process. Callers get a borrowed pointer.
html::node* node_prototype_node() {
  static tool::handle<html::node> proto;
  static std::once_flag once;
  std::call_once(once, [] { proto = new html::node_proto(); });
  return proto.ptr();
}

// The `Text` prototype needs a node of its own because the `Node` prototype's node is a comment
// and could not serve as a text receiver.
html::node* text_prototype_node() {
  static tool::handle<html::node> proto;
  static std::once_flag once;
  std::call_once(once, [] { proto = new html::text_proto(); });
  return proto.ptr();
}

void node_finalizer(JSRuntime* rt, JSValue obj) {
  void* p = nullptr;
  JS_GetClassID(obj, &p);
  // The stored pointer is a tool::resource, so it is cast back to that type first. Casting
  // straight from void to a node could give a wrong address if the base does not sit at the start
  // of the node.
  html::node* n = static_cast<html::node*>(static_cast<tool::resource*>(p));
  if (!n) return;
  // The object is already being freed, so the node may only forget its word; releasing it would
  // drop a reference a second time. An object that is not the one the node holds is struck from
  // the visiting objects instead.
  if (n->script_object.word() == uint64_t(obj))
    n->script_object.forget();
  else
    forget_visiting_object(rt, n, obj);
  // This comes last because it may drop the final reference, after which n must not be read.
  n->release();
}

html::node* node_of(JSContext* ctx, JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  void* p = nullptr;
  const JSClassID id = JS_GetClassID(v, &p);
  // An object of a listed class that carries no node returns null here and is not compared with
  // the prototype.
  if (is_node_bearing(id)) return static_cast<html::node*>(static_cast<tool::resource*>(p));
  if (class_ids::node) {
    // The prototype is recognised by identity, and only the one belonging to ctx counts. The
    // `Text` and `Comment` prototypes are different objects and yield null.
    hvalue proto(JS_GetClassProto(ctx, class_ids::node));
    if (JS_VALUE_GET_PTR(proto.value()) == JS_VALUE_GET_PTR(v)) return node_prototype_node();
  }
  return nullptr;
}

template <> node_ref from_js<node_ref>(JSContext* ctx, JSValueConst v) {
  // A node the calling context may not act on is refused with the same words as a missing one, so
  // a script cannot tell the two cases apart by the message.
  if (html::node* n = node_of(ctx, v); n && may_act_on_node(ctx, n)) return node_ref{n};
  throw om::type_error("Node was deleted");
}

html::text* text_of(JSContext* ctx, JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  void* p = nullptr;
  const JSClassID id = JS_GetClassID(v, &p);
  // A text may be carried by an object of class `Node` as well as `Text`, so the class alone does
  // not settle it and the node's kind is tested too. Objects of class `Comment` fail this test and
  // end as null.
  if (id && (id == class_ids::text || id == class_ids::node)) {
    html::node* n = static_cast<html::node*>(static_cast<tool::resource*>(p));
    return n && n->is_text() ? static_cast<html::text*>(n) : nullptr;
  }
  if (class_ids::text) {
    hvalue proto(JS_GetClassProto(ctx, class_ids::text));
    if (JS_VALUE_GET_PTR(proto.value()) == JS_VALUE_GET_PTR(v)) return static_cast<html::text*>(text_prototype_node());
  }
  return nullptr;
}

template <> text_ref from_js<text_ref>(JSContext* ctx, JSValueConst v) {
  if (html::text* t = text_of(ctx, v)) return text_ref{t};
  throw om::type_error("Element was deleted");
}

// `Node` must be registered first because the other two name its class id as their parent. Each
// registration returns a value owned by the caller, which is freed at once since nothing here uses
// it.
void register_node_class(JSContext* ctx) {
  class_spec node{&class_ids::node,  &node_def,
                  node_proto_funcs,  int(std::size(node_proto_funcs)),
                  node_static_funcs, int(std::size(node_static_funcs))};
  node.ctor = js_constructor<&class_ids::node>;
  node.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, node));

  class_spec comment{&class_ids::comment, &comment_def, comment_funcs, int(std::size(comment_funcs))};
  comment.parent = class_ids::node;
  comment.ctor = js_constructor<&class_ids::comment>;
  comment.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, comment));

  class_spec text{&class_ids::text, &text_def, text_funcs, int(std::size(text_funcs))};
  text.parent = class_ids::node;
  text.ctor = js_constructor<&class_ids::text>;
  text.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, text));
}

}  // namespace dvjs
