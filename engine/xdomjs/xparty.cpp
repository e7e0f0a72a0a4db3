/*
 * Settles whose scripts a context runs for, which party a node belongs to, and what a context gets
 * when it asks for that node. reach_of_node and may_act_on_node both compare party_of for the
 * context with node_party for the node; the first chooses an object, the second permits a change.
 * Visiting objects live in a table in the runtime, keyed by node and then by context. That table
 * holds no references, so an entry has to leave it when its object or its context goes.
 */
#include "engine/xdomjs/xparty.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace dvjs {

namespace {

// The document a node belongs to: its own, else that of its owners.
const html::document* document_of(const html::node* n) {
  const html::document* d = n->get_document();
  return d ? d : n->owning_document();
}

// The live script context of a document, or null.
const context* live_context_of(const html::document* d) {
  // The cast gives null both for a document without a script context and for one whose context is
  // of another type. A context that has lost its engine context counts as none, so node_party goes
  // on to the holder.
  const auto* c = dynamic_cast<const context*>(d->script_context.get());
  return c && c->has_engine_context() ? c : nullptr;
}

bool keeps_object(const html::node* n) { return !n->script_object.is_void() && !n->script_object.is_undefined(); }

// The document holding a document (a frame's, an editor's, the holder of
// what a script made), or null.
const html::document* holder_of(const html::document* d) {
  const html::element* up = d->layout_parent();
  return up ? document_of(up) : nullptr;
}

}  // namespace

html::origin_id party_of(JSContext* ctx) { return ctx ? xcontext(ctx).party() : html::no_origin; }

html::origin_id party_of_new_context(html::document* d) {
  if (!d || d->trust_level == html::trust::trusted) return html::application_party;
  // Without a holder this falls through to the document's own origin.
  if (!d->run_scripts)
    if (const html::document* holder = holder_of(d)) return node_party(holder);
  return d->origin;
}

// Climbs from the node's document to the first one that can answer. For example, a document made
// by a script has no live context but sits in a page whose context has party 7: the first round
// finds nothing and moves to the holder, the second returns 7.
html::origin_id node_party(const html::node* n) {
  // Documents nest only so deep (frames are bounded): the walk ends.
  for (const html::document* d = document_of(n); d; d = holder_of(d)) {
    if (d->trust_level == html::trust::trusted) return html::application_party;
    if (const context* c = live_context_of(d)) return c->party_at_start;
    if (!d->layout_parent()) return html::document_party(d);
  }
  return html::no_origin;
}

// With a script of party 3: a node of party 3 without an object gives own, one keeping the
// application's object gives visiting, and a node of party 5 without an object gives none. For the
// application, that last node gives visiting.
node_reach reach_of_node(JSContext* ctx, const html::node* n) {
  const html::origin_id who = party_of(ctx);
  if (who == html::no_origin) return node_reach::none;
  const bool has_object = keeps_object(n);
  // Tested before the node's place is looked up, so a script still gets its own object for a node
  // that has moved into another party's document. Changes through it are then stopped by
  // may_act_on_node.
  if (has_object && n->script_party == who) return node_reach::own;
  const html::origin_id where = node_party(n);
  const bool ours = where == who || where == html::no_origin;
  if (who != html::application_party && !ours) return node_reach::none;
  if (!has_object) return ours ? node_reach::own : node_reach::visiting;
  // the node keeps another party's object
  if (who == html::application_party || where == who) return node_reach::visiting;
  // Only a node of no document gets here: it keeps another party's object, and the asking script
  // is not the application's.
  return node_reach::none;
}

bool may_act_on_node(JSContext* ctx, const html::node* n) {
  const html::origin_id who = party_of(ctx);
  if (who == html::application_party) return true;
  if (who == html::no_origin) return false;
  const html::origin_id where = node_party(n);
  return where == who || where == html::no_origin;
}

// Looks at the parent alone; a null node or one without a parent element passes. The node itself
// is checked by node_to_move.
void refuse_unreached_parent(JSContext* ctx, const html::node* n) {
  const html::element* p = n ? n->parent_element() : nullptr;
  if (p && !may_act_on_node(ctx, p)) throw om::type_error("operation disabled");
}

html::node* node_to_move(JSContext* ctx, JSValueConst v) {
  html::node* n = node_of(ctx, v);
  if (!n) return nullptr;
  if (!may_act_on_node(ctx, n)) throw om::type_error("Node was deleted");
  refuse_unreached_parent(ctx, n);
  return n;
}

JSValue visiting_object(JSContext* ctx, html::node* n) {
  xruntime& rt = xruntime::of(ctx);
  // a bare context (no document's) keeps nothing: each ask makes one
  const bool kept = xcontext::host_of(ctx) != nullptr;
  // One node can have a visiting object for each of several contexts, hence the list under each
  // key and the match on realm.
  if (kept) {
    const auto found = rt.visiting.find(n);
    if (found != rt.visiting.end())
      for (const xruntime::visiting_object& v : found->second)
        if (v.realm == ctx) return JS_DupValue(ctx, v.object);
  }
  const JSClassID id = class_for_node(n);
  if (!id) return JS_NULL;
  JSValue obj = wrap_resource(ctx, id, n);
  if (!JS_IsObject(obj)) return obj;
  // The value is stored without a reference of its own. Taking one here would keep the object from
  // ever being finalized, and its entry would then stay until the context closes.
  if (kept) rt.visiting[n].push(xruntime::visiting_object{ctx, obj});
  return obj;
}

void forget_visiting_object(JSRuntime* rt, const html::node* n, JSValueConst obj) {
  auto* x = static_cast<xruntime*>(JS_GetRuntimeOpaque(rt));
  if (!x || x->visiting.empty()) return;
  const auto found = x->visiting.find(n);
  if (found == x->visiting.end()) return;
  tool::array<xruntime::visiting_object>& list = found->second;
  // Runs from the end so that a removal does not shift entries still to be looked at. Objects are
  // matched by address.
  for (int i = list.size() - 1; i >= 0; --i)
    if (JS_VALUE_GET_PTR(list[i].object) == JS_VALUE_GET_PTR(obj)) list.remove(i);
  if (!list.size()) x->visiting.erase(found);
}

void forget_visiting_objects_of(JSContext* ctx) {
  xruntime& rt = xruntime::of(ctx);
  for (auto it = rt.visiting.begin(); it != rt.visiting.end();) {
    tool::array<xruntime::visiting_object>& list = it->second;
    for (int i = list.size() - 1; i >= 0; --i)
      if (list[i].realm == ctx) list.remove(i);
    // erase returns the following entry; stepping from an erased iterator would be invalid.
    it = list.size() ? std::next(it) : rt.visiting.erase(it);
  }
}

JSContext* realm_of_function(JSContext* ctx, JSValueConst fn) {
  if (!JS_IsObject(fn)) return ctx;
  JSContext* realm = JS_GetFunctionRealm(ctx, fn);
  if (!realm) {
    // a revoked proxy: its exception is none of the caller's
    JS_FreeValue(ctx, JS_GetException(ctx));
    return ctx;
  }
  return realm;
}

}  // namespace dvjs
