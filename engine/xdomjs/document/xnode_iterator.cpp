// The node walk, the node iterator, "NodeIterator" and `NodeFilter`.
#include "engine/xdomjs/document/xnode_iterator.h"

#include <iterator>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

// Walks the descendants of a root node for scripts and yields those that pass a node-kind mask and
// an optional script callback. A script call resolves its receiver to the native iterator; the
// forward, backward and iteration-protocol calls all end in one loop that takes raw steps from the
// walker, tests the mask, then asks the callback. The position lives in the walker, so both
// directions and all script objects over one iterator share it. A callback answer can also steer
// the walker by a flag that its next step consumes.
JSClassID node_iterator_class_id;

// Type 1 gives bit 0 and type 8 gives bit 7 (128). Type 0 wraps round before the "& 31" and lands
// on bit 31, which the default mask 0x0FFFFFFF leaves out.
uint32_t mask_bit(const html::node* n) { return 1u << (uint32_t(n->node_type() - 1) & 31u); }

enum : int { filter_accept = 1, filter_reject = 2, filter_skip = 3 };

}  // namespace

// The receiver of the NodeIterator members.
struct node_iterator_ref {
  // Borrowed: members that may run the script filter take their own handle first.
  node_iterator* it = nullptr;
};
template <> node_iterator_ref from_js<node_iterator_ref>(JSContext*, JSValueConst v) {
  // The class id is 0 until init_node_iterator has run. JS_GetOpaque answers null for a value of
  // another class, so a foreign receiver ends in the same error.
  void* p = node_iterator_class_id ? JS_GetOpaque(v, node_iterator_class_id) : nullptr;
  if (!p) throw om::type_error("NodeIterator was deleted");
  return node_iterator_ref{static_cast<node_iterator*>(p)};
}

// Not running means before the first node, so the step enters the root's children from the side
// the direction asks for. On failure `out` keeps its old value.
bool node_walker::step(tool::handle<html::node>& out) {
  html::node* n = nullptr;
  if (root && !running) {
    n = forward ? root->first_child() : root->last_child();
  } else if (root && current && current->is_descendant_of(root, false)) {
    html::node* at = current;
    if (!skip_children) n = forward ? at->first_child() : at->last_child();
    // Climbs until some ancestor has a sibling, and stops at the root so that the root's own
    // siblings are never reached. With root R holding A (child a1) and B, going forward from a1
    // finds no sibling, climbs to A and answers B; from B it climbs to R and ends.
    while (!n && at && at != root.ptr()) {
      n = forward ? at->next_sibling() : at->prev_sibling();
      if (!n) at = at->parent_element();
    }
  }
  // Cleared whatever the outcome, so a skip answer prunes below one node only.
  skip_children = false;
  if (!n) {
    // Back at the start: the call after a null answer begins a new walk.
    current = nullptr;
    running = false;
    return false;
  }
  current = n;
  running = true;
  out = n;
  return true;
}

node_iterator::node_iterator(JSContext* ctx, html::node* root, uint32_t mask, JSValueConst f)
    : what_to_show(mask), filter(ctx, f), walker(root) {
  // Only the "acceptNode" property counts: a bare function passed as the filter is an object too,
  // but is not itself called.
  if (JS_IsObject(f)) accept_node = hvalue(JS_GetPropertyStr(ctx, f, "acceptNode"));
  // The pending exception is taken and dropped so that it cannot surface in a later engine call;
  // the iterator then works as if it had no filter.
  if (JS_IsException(accept_node.value())) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    accept_node = hvalue(JS_UNDEFINED);
  }
}

bool node_iterator::accept(xcontext& c, html::node* n) {
  if (!JS_IsFunction(c, accept_node.value())) return true;
  hvalue arg(node_object(c, n));
  JSValueConst argv[] = {arg.value()};
  // The filter object is passed as `this`, so acceptNode can use its own state.
  hvalue r(JS_Call(c, accept_node.value(), filter.value(), 1, argv));
  c.schedule_pending_jobs();
  if (JS_IsException(r.value())) {
    hvalue e(JS_GetException(c));
    c.report_exception(e.value());
    return false;
  }
  // May throw, which leaves the walk with its position already on this node; the next call goes on
  // after it.
  const int answer = from_js<int>(c, r.value());
  if (answer == filter_accept) return true;
  // The walker stands on this node, so the loop's next step passes over its children.
  if (answer == filter_skip) walker.skip_children = true;
  return false;
}

// Turning round goes on from the current node without repeating it. With A (a1, a2) under the
// root, nextNode answers A and previousNode then answers a2, because backwards enters the last
// child first.
tool::handle<html::node> node_iterator::walk(xcontext& c, bool forward) {
  walker.forward = forward;
  tool::handle<html::node> n;
  while (walker.step(n)) {
    // Set before the tests, so it names the last node visited, even a rejected one, and keeps it
    // after the walk has ended.
    reference_node = n;
    // A node hidden by the mask never reaches the filter, but its children are still walked.
    if (!(mask_bit(n) & what_to_show)) continue;
    if (accept(c, n)) return n;
  }
  return tool::handle<html::node>();
}

tool::handle<html::node> node_iterator::next_node(xcontext& c) { return walk(c, true); }
tool::handle<html::node> node_iterator::previous_node(xcontext& c) { return walk(c, false); }

JSValue node_iterator::next(JSContext* ctx) {
  xcontext c(ctx);
  try {
    const tool::handle<html::node> n = next_node(c);
    if (!n) return iteration_done(ctx);
    return iteration_value(ctx, node_object(ctx, n));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

namespace {

JSValue iterator_next(xcontext& c, node_iterator_ref self) {
  // Keeps the iterator alive while the filter's script runs.
  const tool::handle<iterator> keep(self.it);
  JSValue r = self.it->next(c);
  if (JS_IsException(r)) throw om::js_error(hvalue(r));
  return r;
}
tool::handle<html::node> iterator_next_node(xcontext& c, node_iterator_ref self) {
  const tool::handle<iterator> keep(self.it);
  return self.it->next_node(c);
}
tool::handle<html::node> iterator_previous_node(xcontext& c, node_iterator_ref self) {
  const tool::handle<iterator> keep(self.it);
  return self.it->previous_node(c);
}
hvalue iterator_filter(xcontext&, node_iterator_ref self) { return self.it->filter; }
// A mask with bit 31 set reads back as a negative number; the default reads 268435455.
int iterator_what_to_show(xcontext&, node_iterator_ref self) { return int(self.it->what_to_show); }
tool::handle<html::node> iterator_reference(xcontext&, node_iterator_ref self) { return self.it->reference_node; }
tool::handle<html::node> iterator_root(xcontext&, node_iterator_ref self) { return self.it->walker.root; }
// A new object over the same iterator: a for-of loop goes on from the present position and moves
// it for the older objects too.
JSValue iterator_again(xcontext& c, node_iterator_ref self) { return node_iterator_object(c, self.it); }

void node_iterator_finalizer(JSRuntime*, JSValue v) {
  void* p = JS_GetOpaque(v, node_iterator_class_id);
  if (!p) return;
  node_iterator* it = static_cast<node_iterator*>(p);
  // The object's entry goes before the reference does, since the release may destroy the iterator
  // and its array. If it was the first entry, another remaining object takes over the marking.
  for (int i = 0; i < it->wrappers.size(); ++i) {
    if (it->wrappers[i] != JS_VALUE_GET_PTR(v)) continue;
    it->wrappers.remove(i);
    break;
  }
  it->release();
}

void node_iterator_mark(JSRuntime* rt, JSValueConst v, JS_MarkFunc* mark) {
  void* p = JS_GetOpaque(v, node_iterator_class_id);
  if (!p) return;
  node_iterator* it = static_cast<node_iterator*>(p);
  // Objects that are not first mark nothing; a second mark would make the engine's cycle collector
  // count one held reference twice.
  if (!it->wrappers.size() || it->wrappers[0] != JS_VALUE_GET_PTR(v)) return;
  JS_MarkValue(rt, it->filter.value(), mark);
  JS_MarkValue(rt, it->accept_node.value(), mark);
}

const JSClassDef node_iterator_def = {"NodeIterator", node_iterator_finalizer, node_iterator_mark, nullptr, nullptr};

const JSCFunctionListEntry node_iterator_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "NodeIterator", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("next", 0, js_method<&iterator_next>),
    JS_CFUNC_DEF("nextNode", 0, js_method<&iterator_next_node>),
    JS_CFUNC_DEF("previousNode", 0, js_method<&iterator_previous_node>),
    DVJS_GETTER("filter", js_getter<&iterator_filter>),
    DVJS_GETTER("whatToShow", js_getter<&iterator_what_to_show>),
    DVJS_GETTER("referenceNode", js_getter<&iterator_reference>),
    DVJS_GETTER("root", js_getter<&iterator_root>),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, js_method<&iterator_again>),
};

}  // namespace

const JSCFunctionListEntry node_filter_constants[node_filter_constant_count] = {
    JS_PROP_INT32_DEF("SHOW_ALL", -1, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_ATTRIBUTE", 2, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_TEXT", 4, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_ENTITY_REFERENCE", 16, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_ENTITY", 32, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_PROCESSING_INSTRUCTION", 64, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_ELEMENT", 1, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_COMMENT", 128, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_DOCUMENT", 256, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_DOCUMENT_TYPE", 512, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_DOCUMENT_FRAGMENT", 1024, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("SHOW_NOTATION", 2048, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("FILTER_ACCEPT", filter_accept, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("FILTER_REJECT", filter_reject, JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("FILTER_SKIP", filter_skip, JS_PROP_ENUMERABLE),
};

void init_node_iterator(JSContext* ctx) {
  class_spec spec{&node_iterator_class_id, &node_iterator_def, node_iterator_proto,
                  int(std::size(node_iterator_proto))};
  spec.ctor = refused_constructor;
  // A throwaway object receives the constructor, which keeps the name off the global object.
  hvalue nowhere(JS_NewObject(ctx));
  JS_FreeValue(ctx, register_class(ctx, spec, nowhere.value()));
  JSValue filter = JS_NewObject(ctx);
  if (JS_IsException(filter)) return;
  JS_SetPropertyFunctionList(ctx, filter, node_filter_constants, int(std::size(node_filter_constants)));
  hvalue global(JS_GetGlobalObject(ctx));
  // Takes over the reference to `filter`, so it is not freed here.
  JS_DefinePropertyValueStr(ctx, global.value(), "NodeFilter", filter, publish_replaceable);
}

namespace {

// The receiver of the document members.
struct document_ref {
  html::document* d = nullptr;
};

JSValue create_node_iterator(xcontext& c, document_ref, tool::handle<html::node> root, optional_int mask,
                             hvalue filter) {
  // The cast keeps the bit pattern, so a negative mask selects by its 32 bits.
  const uint32_t show = mask.is_defined() ? uint32_t(mask.val()) : 0x0FFFFFFFu;
  return node_iterator_object(c, new node_iterator(c, root.ptr(), show, filter.value()));
}

}  // namespace

template <> document_ref from_js<document_ref>(JSContext* ctx, JSValueConst v) {
  if (class_ids::document && JS_IsObject(v)) {
    // the prototype stands for a document with nothing in it
    hvalue proto(JS_GetClassProto(ctx, class_ids::document));
    // Compared by identity; the empty receiver is enough, as creating an iterator does not use the
    // document.
    if (JS_VALUE_GET_PTR(proto.value()) == JS_VALUE_GET_PTR(v)) return document_ref{};
  }
  html::document* d = JS_IsObject(v) ? from_js<html::document*>(ctx, v) : nullptr;
  if (!d) throw om::type_error("Document was deleted");
  return document_ref{d};
}

// Stands below the from_js specialization, which must be declared before js_method instantiates
// it.
JSValue document_create_node_iterator(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return js_method<&create_node_iterator>(ctx, this_val, argc, argv);
}

JSValue node_iterator_object(JSContext* ctx, node_iterator* it) {
  JSValue obj = wrap_resource(ctx, node_iterator_class_id, it);
  // Only the address is noted, without a reference, so the entry does not keep the object alive;
  // the finalizer removes it.
  if (it && JS_IsObject(obj)) it->wrappers.push(JS_VALUE_GET_PTR(obj));
  return obj;
}

}  // namespace dvjs
