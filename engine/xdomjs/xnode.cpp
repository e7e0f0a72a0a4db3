// The node classes: registration, node objects and the node conversion.
#include "engine/xdomjs/xnode.h"

#include <mutex>

#include "engine/html/dom/html_element.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xelement.h"

namespace dvjs {

namespace {

// The node-type constants, on the prototype and on the constructor alike.
#define DVJS_NODE_TYPE_CONSTANTS                                                                       \
  JS_PROP_INT32_DEF("ELEMENT_NODE", 1, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),                     \
      JS_PROP_INT32_DEF("ATTRIBUTE_NODE", 2, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),               \
      JS_PROP_INT32_DEF("TEXT_NODE", 3, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),                    \
      JS_PROP_INT32_DEF("CDATA_SECTION_NODE", 4, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),           \
      JS_PROP_INT32_DEF("PROCESSING_INSTRUCTION_NODE", 7, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),  \
      JS_PROP_INT32_DEF("COMMENT_NODE", 8, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),                 \
      JS_PROP_INT32_DEF("DOCUMENT_NODE", 9, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),                \
      JS_PROP_INT32_DEF("DOCUMENT_TYPE_NODE", 10, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE),          \
      JS_PROP_INT32_DEF("DOCUMENT_FRAGMENT_NODE", 11, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE)

const JSCFunctionListEntry node_proto_funcs[] = {DVJS_NODE_TYPE_CONSTANTS};
const JSCFunctionListEntry node_static_funcs[] = {DVJS_NODE_TYPE_CONSTANTS};

// The three classes share one finalizer because their objects hold the same thing: a counted
// reference to a native node, stored as the object's opaque pointer.
const JSClassDef node_def = {"Node", node_finalizer, nullptr, nullptr, nullptr};
const JSClassDef comment_def = {"Comment", node_finalizer, nullptr, nullptr, nullptr};
const JSClassDef text_def = {"Text", node_finalizer, nullptr, nullptr, nullptr};

// Guards the casts in node_of: an opaque pointer may be read as a node just for these classes.
// Class ids that are not yet assigned are zero, so zero must not match. A new class whose objects
// carry a node has to be added to this list.
bool is_node_bearing(JSClassID id) {
  if (!id) return false;
  for (JSClassID c : {class_ids::node, class_ids::text, class_ids::comment, class_ids::element,
                      class_ids::svg_element, class_ids::template_element, class_ids::fragment,
                      class_ids::document, class_ids::element_state, class_ids::style})
    if (c && c == id) return true;
  return false;
}

} // namespace

// Made on first use, once per process, and shared by all contexts and threads. The static handle
// keeps its reference, so the returned pointer is borrowed and callers must not release it.
html::node* node_prototype_node() {
  static tool::handle<html::node> proto;
  static std::once_flag once;
  std::call_once(once, [] { proto = new html::node_proto(); });
  return proto.ptr();
}

html::node* text_prototype_node() {
  static tool::handle<html::node> proto;
  static std::once_flag once;
  std::call_once(once, [] { proto = new html::text_proto(); });
  return proto.ptr();
}

void node_finalizer(JSRuntime*, JSValue obj) {
  void* p = nullptr;
  JS_GetClassID(obj, &p);
  // The pointer was stored as a tool::resource and must pass through that type again; a direct
  // cast from void* to the node type would skip any base-class offset.
  html::node* n = static_cast<html::node*>(static_cast<tool::resource*>(p));
  if (!n) return;
  // The node's link back is cleared only if it still names this object, so a newer script object
  // of the same node keeps its link. It is forgotten rather than released because the engine is
  // already destroying the object.
  if (n->script_object.word() == uint64_t(obj)) n->script_object.forget();
  // Drops the object's reference to the node. This may destroy the node, so it comes after the
  // last use of `n`.
  n->release();
}

// Returns a borrowed pointer, or null for a value that carries no node.
html::node* node_of(JSContext* ctx, JSValueConst v) {
  if (!JS_IsObject(v)) return nullptr;
  void* p = nullptr;
  const JSClassID id = JS_GetClassID(v, &p);
  if (is_node_bearing(id)) return static_cast<html::node*>(static_cast<tool::resource*>(p));
  // Node.prototype carries no node of its own, so it is recognised by identity and answered with
  // the shared prototype node. The class id is tested first because there is no prototype to fetch
  // before registration.
  if (class_ids::node) {
    hvalue proto(JS_GetClassProto(ctx, class_ids::node));
    if (JS_VALUE_GET_PTR(proto.value()) == JS_VALUE_GET_PTR(v)) return node_prototype_node();
  }
  return nullptr;
}

// Native functions taking a node_ref get a non-null node; any other value, including null, ends in
// this type error.
template <> node_ref from_js<node_ref>(JSContext* ctx, JSValueConst v) {
  if (html::node* n = node_of(ctx, v)) return node_ref{n};
  throw om::type_error("Node was deleted");
}

// Node must be registered first: its class id is copied by value into `parent` for Comment and
// Text, and would still be unassigned on a first registration if they came earlier.
void register_node_class(JSContext* ctx) {
  class_spec node{&class_ids::node, &node_def, node_proto_funcs, int(std::size(node_proto_funcs)),
                  node_static_funcs, int(std::size(node_static_funcs))};
  node.ctor = js_constructor<&class_ids::node>;
  node.flags = publish_replaceable;
  // The value returned by the registration is owned by the caller and not needed here, so it is
  // freed at once, as for the two classes below.
  JS_FreeValue(ctx, register_class(ctx, node));

  class_spec comment{&class_ids::comment, &comment_def};
  comment.parent = class_ids::node;
  comment.ctor = js_constructor<&class_ids::comment>;
  comment.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, comment));

  class_spec text{&class_ids::text, &text_def};
  text.parent = class_ids::node;
  text.ctor = js_constructor<&class_ids::text>;
  text.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, text));
}

} // namespace dvjs
