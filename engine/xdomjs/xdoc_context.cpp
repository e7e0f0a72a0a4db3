// The document script context: its scripts, its reports and its shutdown.
#include "engine/xdomjs/xdoc_context.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/xproxy.h"

#include <cstring>
#include <stdexcept>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_live_nodes.h"
#include "engine/html/events/html_event_target.h"
#include "engine/html/events/html_subscription.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/markup/html_media.h"
#include "engine/html/view/html_media_vars.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_web_url.h"
#include "engine/xdomjs/document/xdocument.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/uv/sys_module.h"
#include "engine/xdomjs/xclose_batch.h"
#include "engine/xdomjs/xglobal.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

namespace {

bool starts_with(tool::slice<char> s, const char* prefix) {
  const size_t n = strlen(prefix);
  return s.length >= n && memcmp(s.start, prefix, n) == 0;
}

bool only_white_space(const tool::ustring& s) {
  for (char16_t c : s.chars())
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\v') return false;
  return true;
}

// The classic scripts and modules a document runs: a missing "type", or one
// of these two exactly.
bool is_runnable_script(html::element* e) {
  if (e->tag.val() != html::tag::T_SCRIPT) return false;
  if (!e->attributes.exists(html::ATTR_TYPE)) return true;
  const tool::ustring type = e->attributes.get(html::ATTR_TYPE);
  return type == tool::ustring(u"text/javascript") || type == tool::ustring(u"module");
}

// The elements below `root` in document order.
template <class F> void each_element(html::element* root, F&& visit) {
  for (int i = 0; i < root->children.size(); ++i) {
    html::node* n = root->children[i];
    if (!n || !n->is_element()) continue;
    html::element* e = static_cast<html::element*>(n);
    visit(e);
    each_element(e, visit);
  }
}

// The namespace of a module imported by its resolved name; the exception
// marker, with the exception pending, when it failed.
hvalue import_module(JSContext* c, const tool::string& name) {
  JSValue ns = JS_ImportModule(c, name.c_str());
  return hvalue(JS_IsUndefined(ns) ? JS_EXCEPTION : ns);
}

}  // namespace

// --- the context's debug sink --------------------------------------------------------------------

void context_output::output(uint32_t channel, uint32_t severity, tool::slice<char16_t> text) {
  if (owner) owner->output(channel, severity, text);
}

// --- life ------------------------------------------------------------------------------------------

context::context(html::view* v, html::document* d, bare_tag)
    : xcontext(JS_NewContext(xruntime::current().rt)),
      document(d),
      view(v),
      trust_at_start(html::document_trust(d)),
      party_at_start(party_of_new_context(d)),
      origin_at_start(html::document_origin(d)) {
  if (!xcontext::context) throw std::runtime_error("cannot create context");
  JS_SetContextOpaque(xcontext::context, static_cast<xcontext*>(this));
  JS_SetContextFinalizer(xcontext::context, engine_context_gone);
  add_ref();  // the engine context's, dropped by its finalizer
  sink = new context_output(this);
  set_memory_budget();
}

void context::set_memory_budget() {
  if (trust_at_start == html::trust::trusted) return;
  // the documents of a window's frames share the budget of the untrusted
  // document holding them: frames do not multiply a page's share
  for (html::document* below = document.ptr(); below;) {
    html::element* frame = below->parent_element();
    html::document* holder = frame ? frame->get_document() : nullptr;
    if (!holder) break;
    context* c = !holder->script_context.is_empty() ? context_of(holder) : nullptr;
    if (c && c->has_engine_context() && c->trust_at_start != html::trust::trusted) {
      JS_ShareContextMemoryBudget(xcontext::context, c->xcontext::context);
      if (html::document* own = document.ptr()) own->memory_budget = holder->memory_budget;
      return;
    }
    below = holder;
  }
  JS_SetContextMemoryBudget(xcontext::context, untrusted_memory_budget);
  if (html::document* own = document.ptr()) own->memory_budget = new tool::memory_account(untrusted_document_budget);
}

context::context(html::view* v, html::document* d) : context(v, d, bare_tag()) {
  build_document_scope(*this, &registrations);
}

context::~context() {
  TOOL_ASSERT(!xcontext::context);
  if (sink) sink->owner = nullptr;
}

void context::engine_context_gone(JSRuntime*, JSContext* ctx) {
  // the object itself, closed or not: host_of answers only open ones
  context* c = dynamic_cast<context*>(static_cast<xcontext*>(JS_GetContextOpaque(ctx)));
  JS_SetContextOpaque(ctx, nullptr);
  if (!c) return;
  c->xcontext::context = nullptr;
  c->release();
}

void context::close() {
  // Frames closing inside this close (their documents go with this one's)
  // owe their collections to this close: one collection for the lot.
  close_batch batch;
  html::view* v = get_view();
  if (held_nodes) {
    held_nodes->remove_children(v);
    held_nodes = nullptr;
  }
  for (int i = int(bound_nodes.size()) - 1; i >= 0; --i) bound_nodes[size_t(i)]->release_context(nullptr);
  bound_nodes.clear();
  blank = nullptr;
  // What the sweep still keeps goes while the engine context can take back
  // the objects those nodes hold.
  removed_nodes.clear();
  removed_checked = removed_kept = 0;
  console_output_handler.clear();
  resource_arrival_handler.clear();
  if (breakpoint_handler.is_defined() && xcontext::context) JS_SetDebugHook(xcontext::context, nullptr);
  breakpoint_handler.clear();
  reference_table.clear();
  breakpoints.clear();
  stop_location = breakpoint_entry();
  rejections.clear();
  if (v && v->primary_debug_sink.ptr() == sink.ptr()) v->primary_debug_sink = nullptr;
  sink->owner = nullptr;
  JSContext* c = xcontext::context;
  if (!c) return;
  // each proxy is held while it lets go: its last other holder may drop it;
  // one whose deletion is already queued is never held again (that would
  // finalize it twice): its script object goes at once
  tool::array<tool::handle<tool::object_proxy>> live;
  for (tool::l2elem<tool::object_proxy>* p = proxies.next; p != &proxies; p = p->next) {
    tool::object_proxy* proxy = static_cast<tool::object_proxy*>(p);
    object_proxy* own = dynamic_cast<object_proxy*>(proxy);
    if (own && own->release_queued())
      own->drop_object();
    else
      live.push(proxy);
  }
  for (tool::handle<tool::object_proxy>& p : live) p->detach();
  live.clear();
  scripts.clear();
  signals.clear();
  current_signal = nullptr;
  animator = nullptr;
  // Values held natively are invisible to the collector: one that reaches
  // the context's own functions would keep the engine context alive for
  // ever, so they all go now.
  ctor_Uint8Array.clear();
  ctor_Uint8ClampedArray.clear();
  for (hvalue& r : reserved_values) r.clear();
  sys_let_go_of_context(c);
  forget_visiting_objects_of(c);
  debug_peer_file = hatom();
  xcontext::context = nullptr;
  // the finalizer may drop the last other reference: keep this object until
  // the call returns
  tool::handle<context> self(this);
  JSRuntime* rt = JS_GetRuntime(c);
  JS_FreeContext(c);
  // What the context's scripts built lies in cycles the collector alone
  // frees; their objects hold native resources (hosts' assets, nodes), which
  // must not wait for a collection that may come after their owners went:
  // the close owes one (xclose_batch.h), which the outermost batch or the
  // host that deferred it runs. Not from inside a collection (a finalizer
  // letting a document go).
  owe_collection(rt);
}

void context::release_from_document() { close(); }

context* create_context(html::view* v, html::document* d) {
  TOOL_ASSERT(d && "pd");
  if (!d) return nullptr;
  TOOL_ASSERT(d->script_context.is_empty() && "!pd->ns");
  if (d->script_context.is_empty()) d->script_context.set(new context(v, d));
  return context_of(d);
}

context* context_of(JSContext* ctx) {
  context* c = dynamic_cast<context*>(xcontext::host_of(ctx));
  TOOL_ASSERT(c && "ptr");
  return c;
}

context* context_of(html::document* d) {
  TOOL_ASSERT(d && "pd");
  if (!d) return nullptr;
  TOOL_ASSERT(!d->script_context.is_empty() && "pd->ns");
  return dynamic_cast<context*>(d->script_context.get());
}

// --- answers ---------------------------------------------------------------------------------------

// Read through the weak handles without taking a reference: the document
// may be releasing its context from its own tear-down.
html::document* context::get_document() const { return document.ptr(); }

html::view* context::get_view() const { return view.ptr(); }

tool::async::dispatch* context::get_dispatch() const { return get_view() ? tool::async::dispatch::current() : nullptr; }

tool::string context::document_url() const {
  html::document* d = get_document();
  return d ? d->get_url().src : tool::string();
}

html::trust context::trust_level() const {
  html::document* d = get_document();
  return d ? html::lowest(trust_at_start, html::document_trust(d)) : trust_at_start;
}

html::origin_id context::origin() const {
  html::document* d = get_document();
  return d ? d->origin : origin_at_start;
}

bool context::run_on_ui_thread(std::function<bool()> task) {
  if (html::view* v = get_view()) return v->run_on_ui_thread(static_cast<std::function<bool()>&&>(task));
  return task ? task() : false;
}

void context::exec_on_ui_thread(std::function<bool()> task, bool wait) {
  if (html::view* v = get_view()) return v->exec_on_ui_thread(static_cast<std::function<bool()>&&>(task), wait);
  if (task) task();
}

void context::note_bound_node(html::node* n) {
  if (n) bound_nodes.emplace_back(n);
}

namespace {

bool has_script_object(const html::node* n) { return !n->script_object.is_void() && !n->script_object.is_undefined(); }

// Handlers, extras or animations: what may hold script values of its own.
bool carries_script_state(const html::node* n) {
  if (!n->is_element()) return false;
  const html::element* e = static_cast<const html::element*>(n);
  return (e->handlers && e->handlers->subscriptions.size()) || e->extras().size() || e->animations();
}

// Whether a global handler of the view is owned by n or a node below it.
bool owns_global_handler(const html::view* v, const html::node* n) {
  if (!v || !v->global_handlers) return false;
  for (const tool::handle<html::subscription>& s : v->global_handlers->subscriptions) {
    const html::element* owner = s->owner.ptr();
    if (owner && owner->is_descendant_of(n, true)) return true;
  }
  return false;
}

// The nodes the sweep's walks visited on this thread: what looking again
// at the roots a look kept costs, against which the nodes made since are
// weighed.
thread_local uint64_t sweep_visits = 0;

// Calls f on every node of the subtree of root, parents before their
// children, while it answers true; false when it answered false.
template <class F> bool every_node(html::node* root, F f) {
  tool::array<html::node*> pending;
  pending.push(root);
  while (pending.size()) {
    html::node* n = pending.pop();
    ++sweep_visits;
    if (!f(n)) return false;
    if (n->is_element())
      for (const tool::handle<html::node>& c : static_cast<html::element*>(n)->children) pending.push(c.ptr());
  }
  return true;
}

// Every script object of the subtree is one nothing could tell from a new
// instance, and no node of it carries script state.
// A component's instance is observed by its own class (its fields, the
// reactor's props) yet, held by its host alone and standing for it (so that
// it holds the host as an element's own object does), can reach nothing
// that outlives it: once its host is out of the tree and unreferenced,
// nobody can ever ask for it again.
bool is_component_instance(JSContext* ctx, const html::node* n, JSValueConst obj) {
  if (JS_IsSolelyHeld(ctx, obj) != 1 || element_of_instance(obj) != n) return false;
  return JS_GetOwnProperty(ctx, nullptr, obj, xruntime::of(ctx).atoms.symbol_factory) == 1;
}

// n is held by its parent (a root by the sweep) and, with a script object,
// by that object and its entry in the bound nodes, and by nothing else.
bool held_by_tree_alone(html::node* n) { return n->_ref_cntr == 1 + (has_script_object(n) ? 2 : 0); }

// What one walk of a removed subtree finds: `observed` when a node of it
// carries script state or an object something could tell from a new one;
// `reached` when, otherwise, something but the tree holds a node of it;
// `free` when neither. The nodes with script objects are gathered (for a
// subtree that is not observed) so that letting go of them walks no more.
enum class subtree_look { observed, reached, free };

subtree_look look_at_subtree(JSContext* ctx, html::node* root, tool::array<html::node*>& objects) {
  bool reached = false;
  const bool unobserved = every_node(root, [&](html::node* n) {
    if (carries_script_state(n)) return false;
    reached = reached || !held_by_tree_alone(n);
    if (!has_script_object(n)) return true;
    const JSValue obj = JSValue(n->script_object.word());
    if (JS_IsUnobservedInstance(ctx, obj) != 1 && !is_component_instance(ctx, n, obj)) return false;
    objects.push(n);
    return true;
  });
  if (!unobserved) return subtree_look::observed;
  return reached ? subtree_look::reached : subtree_look::free;
}

// Lets the layout records of the subtree go (they hold nodes of it): each
// element's layout dropped as a relayout drops it, its floats and stacking
// lists with it; styles stay.
void drop_layout_records(html::view* v, html::node* root) {
  every_node(root, [v](html::node* n) {
    if (!n->is_element()) return true;
    html::element* e = static_cast<html::element*>(n);
    html::layout_data* d = e->ldata.ptr();
    if (d && d != html::element::null_layout_data()) {
      if (d->floats() && !d->floats()->is_empty() && v) d->floats()->reset(v);
      if (!d->zctx_empty()) d->zctx_clear();
    }
    e->drop_layout(v);
    return true;
  });
}

// Nothing but the tree reaches the subtree.
bool only_tree_reaches(html::node* root) { return every_node(root, held_by_tree_alone); }

// The subtree of root lets go of its script objects when nothing could
// tell them from new ones and nothing but the tree reaches it; a subtree
// reached otherwise drops its layout records (which hold its nodes) and is
// counted again. Answers whether it let go.
bool let_go_subtree(JSContext* ctx, html::view* v, html::node* root) {
  if (!held_by_tree_alone(root)) return false;
  tool::array<html::node*> objects;
  subtree_look look = look_at_subtree(ctx, root, objects);
  if (look == subtree_look::observed || owns_global_handler(v, root)) return false;
  if (look == subtree_look::reached) {
    drop_layout_records(v, root);
    if (!only_tree_reaches(root)) return false;
  }
  for (html::node* n : objects) n->script_object.clear();
  return true;
}

}  // namespace

// The nodes that let go are forgotten (and so is any other entry whose node
// has no script object any more).
void context::forget_unbound() {
  size_t kept = 0;
  for (size_t i = 0; i < bound_nodes.size(); ++i) {
    if (!has_script_object(bound_nodes[i])) continue;
    if (kept != i) bound_nodes[kept] = std::move(bound_nodes[i]);
    ++kept;
  }
  bound_nodes.resize(kept);
}

// A node in the holder is reached by scripts through its object alone: once
// nothing could tell that object from a new one and nothing but the holder
// holds the node, it leaves the holder, its subtree letting go of its
// objects, as a removed subtree does.
bool context::let_go_held(JSContext* ctx, html::view* v) {
  bool dropped = false;
  tool::array<tool::handle<html::node>> gone;
  for (const tool::handle<html::node>& n : held_nodes->children) {
    html::node* r = n.ptr();
    if (!held_by_tree_alone(r) || owns_global_handler(v, r)) continue;
    tool::array<html::node*> objects;
    if (look_at_subtree(ctx, r, objects) == subtree_look::free) gone.push(r);
  }
  for (tool::handle<html::node>& r : gone) {
    r->detach(true, nullptr);
    every_node(r, [](html::node* n) {
      if (has_script_object(n)) n->script_object.clear();
      return true;
    });
    dropped = true;
  }
  held_kept = held_nodes->children.size();
  return dropped;
}

void context::note_removed(html::node* n) {
  if (n && xcontext::context) removed_nodes.push(n);
}

void context::let_go_removed(bool done) {
  JSContext* ctx = xcontext::context;
  if (!ctx || sweeping) return;
  const bool look_at_bound = int(bound_nodes.size()) >= bound_sweep_at;
  // Roots kept by an earlier look are looked at again once they are twice
  // as many as the last look at all kept, or once the thread has made as
  // many nodes since that look as it visited in the roots it kept (1024 at
  // least): a script that
  // builds a tree, replaces it and lets go of its variable only later (the
  // next turn of its loop) has the tree go at its next removal, not at its
  // end, and the new trees take the memory the old ones leave.
  const uint64_t made = html::nodes_made_here();
  const bool look_at_all = done || removed_nodes.size() >= 2 * removed_kept + 16 ||
                           (removed_checked > 0 && made - made_at_look >= tool::max<uint64_t>(look_visits, 1024));
  const int from = look_at_all ? 0 : removed_checked;
  const bool look_at_held = done && held_nodes && held_nodes->children.size() >= 2 * held_kept + 16;
  if (from >= removed_nodes.size() && !look_at_bound && !look_at_held) {
    if (done) removed_checked = removed_kept = 0;
    return;
  }
  const tool::auto_state<bool> busy(sweeping, true);
  // Each root to look at once, held here alone (a root the entries left
  // before `from` hold too is held twice, and waits for a look at all).
  tool::array<tool::handle<html::node>> roots;
  tool::hash_table<uintptr_t, int> seen(uint32_t(64 + (removed_nodes.size() - from) / 4));
  auto take = [&](html::node* n) {
    if (!n || n->is_connected() || n->is_document()) return;
    bool fresh = false;
    seen.get_or_create(uintptr_t(n), fresh);
    if (fresh) roots.push(n);
  };
  for (int i = from; i < removed_nodes.size(); ++i) take(removed_nodes[i]);
  removed_nodes.size(from);
  const int recorded = roots.size();
  if (look_at_bound) {
    // The roots of the bound nodes' trees, each walk up stopping at a node
    // an earlier walk passed: every node is walked once, where a walk per
    // bound node made a deep chain of them cost its depth squared.
    tool::hash_table<uintptr_t, html::node*> root_of(uint32_t(64 + bound_nodes.size() / 4));
    tool::array<html::node*> path;
    for (const tool::handle<html::node>& b : bound_nodes) {
      html::node* n = b.ptr();
      html::node* root = nullptr;
      path.clear();
      while (!root_of.find(uintptr_t(n), root)) {
        path.push(n);
        html::element* up = n->is_connected() ? n->parent_element() : nullptr;
        if (!up) {
          root = n;
          break;
        }
        n = up;
      }
      for (html::node* passed : path) {
        bool fresh = false;
        root_of.get_or_create(uintptr_t(passed), fresh) = root;
      }
      take(root);
    }
  }
  html::view* v = get_view();
  bool dropped = false;
  // The walks of the roots that stay: what looking at them again costs.
  uint64_t kept_visits = 0;
  for (int i = 0; i < roots.size(); ++i) {
    html::node* r = roots[i];
    const uint64_t visits_before = sweep_visits;
    // A root something else holds (what native code is building, say) is
    // left as it is, its layout too.
    if (let_go_subtree(ctx, v, r)) {
      dropped = true;
    } else {
      kept_visits += sweep_visits - visits_before;
      if (!done && i < recorded) removed_nodes.push(r);
    }
  }
  if (look_at_held) dropped = let_go_held(ctx, v) || dropped;
  if (dropped) forget_unbound();
  if (look_at_bound) bound_sweep_at = bound_nodes.size() * 2 > 1024 ? int(bound_nodes.size()) * 2 : 1024;
  removed_checked = removed_nodes.size();
  if (look_at_all) {
    removed_kept = removed_nodes.size();
    look_visits = kept_visits;
    made_at_look = made;
  }
  if (done) removed_checked = removed_kept = 0;
}

html::document* context::blank_document() {
  if (!blank && has_engine_context()) {
    blank = new_blank_document("about:blank");
    // the context's own, as what its scripts make is (xparty.h)
    blank->set_owner(get_document());
  }
  return blank.ptr();
}

int context::hold_detached(tool::handle<html::node> n) {
  if (!held_nodes) {
    held_nodes = new html::document_fragment();
    held_nodes->set_owner(get_document());
  }
  return held_nodes->append_child(n, nullptr) ? 1 : 0;
}

JSValue context::new_typed_array(hvalue& ctor, const char* name, tool::slice<unsigned char> bytes) {
  JSContext* c = xcontext::context;
  if (!ctor.is_defined()) {
    hvalue global(JS_GetGlobalObject(c));
    ctor = hvalue(JS_GetPropertyStr(c, global, name));
  }
  if (!ctor.is_defined()) {
    TOOL_ASSERT(!"typed array constructor is_defined()");
    return JS_ThrowReferenceError(c, "%s is not defined", name);
  }
  JSValue buffer = JS_NewArrayBufferCopy(c, bytes.start, bytes.length);
  if (JS_IsException(buffer)) return buffer;
  JSValue r = JS_CallConstructor(c, ctor, 1, &buffer);
  JS_FreeValue(c, buffer);
  return r;
}

JSValue context::new_uint8_array(tool::slice<unsigned char> bytes) {
  return new_typed_array(ctor_Uint8Array, "Uint8Array", bytes);
}

JSValue context::new_uint8_clamped_array(tool::slice<unsigned char> bytes) {
  return new_typed_array(ctor_Uint8ClampedArray, "Uint8ClampedArray", bytes);
}

bool context::script_object_of(html::node* n, html::script_value& out) {
  if (!n || !xcontext::context) return false;
  JSValue o = node_object(xcontext::context, n);
  if (!JS_IsObject(o)) {
    JS_FreeValue(xcontext::context, o);
    return false;
  }
  out.set(uint64_t(o));
  return true;
}

// --- scripts ---------------------------------------------------------------------------------------

bool context::run_text(tool::slice<char> text, tool::slice<char> url, int line, bool module) {
  JSContext* c = xcontext::context;
  if (!c) return false;
  tool::string file(url);
  // The compiler reads one byte past the text and expects a terminator
  // there; file mappings and request bodies have none, so it gets a copy.
  const tool::string source(text);
  const bool failed = JS_IsException(hvalue(
      JS_EvalWithLine(c, source.c_str(), source.length(), file.c_str(),
                      (module ? JS_EVAL_TYPE_MODULE : JS_EVAL_TYPE_GLOBAL) | JS_EVAL_FLAG_BACKTRACE_BARRIER, line)));
  // The completion value is gone by now: kept, it would keep what it names
  // from the sweep of what the script took out of the tree.
  schedule_pending_jobs();
  if (!failed) return true;
  report_pending_exception();
  return false;
}

bool context::load_into(tool::slice<char> url, bool& fresh, tool::handle<script_def>& def, tool::string& resolved) {
  resolved = resolve_script_url(document_url().chars(), url);
  tool::handle<script_def>& entry = scripts.get_or_create(resolved, fresh);
  if (!fresh) return false;
  entry = new script_def();
  def = entry;
  tool::handle<html::request> rq(new html::request(resolved, html::REQUEST_SCRIPT));
  name_as_requester(rq);
  def->request = rq;
  html::view* v = get_view();
  const bool loaded = v && v->load_data(rq, true) && rq->data.size();
  // the entry keeps a failed request; its document must not keep the
  // document that owns this table
  rq->doc = nullptr;
  if (!loaded) return false;
  // the compiler reads up to a zero byte just past the text
  rq->data.push(0);
  rq->data.size(rq->data.size() - 1);
  return true;
}

void context::run_script_element(html::element* e) {
  if (!e) return;
  e->set_state(html::STATE_VISITED);
  html::document* d = e->get_document();
  if (!d) return;
  if (e->attributes.exists(html::ATTR_MEDIA)) {
    const tool::ustring media = e->attributes.get(html::ATTR_MEDIA);
    const tool::int_v line = html::line_no_of(e);
    if (!html::media_condition_holds(d, media.chars(), line.is_defined() ? line.val() : 0)) return;
  }
  const bool module = e->attributes.get(html::ATTR_TYPE) == tool::ustring(u"module");
  const tool::ustring src = e->attributes.get(html::ATTR_SRC);
  if (!src.length()) {
    const tool::ustring text = e->get_text();
    if (!text.length() || only_white_space(text)) return;
    const tool::string utf8 = tool::to_utf8(text.chars());
    const tool::int_v line = html::line_no_of(e);
    run_text(utf8.chars(), d->get_url().src.chars(), line.is_defined() ? line.val() : 1, module);
    return;
  }
  bool fresh = false;
  tool::handle<script_def> def;
  tool::string resolved;
  if (!load_into(tool::to_utf8(src.chars()).chars(), fresh, def, resolved)) return;
  tool::handle<html::request> rq = def->request;
  run_text(tool::slice<char>(reinterpret_cast<const char*>(rq->data.head()), uint32_t(rq->data.size())),
           resolved.chars(), 1, module);
  def->request = nullptr;
}

bool context::run_script_elements(const std::function<bool()>& stop) {
  html::document* d = get_document();
  if (!d) return true;
  tool::handle<html::document> keep(d);
  tool::array<tool::handle<html::element>> found;
  if (d->styled_in_slices) {
    // The load in slices noted the script elements as it styled the
    // document (html_sliced_load.h): a walk of the whole tree would hold
    // the thread as long again.
    tool::array<tool::handle<html::element>> noted;
    noted.swap(d->scripts_found);
    for (const tool::handle<html::element>& e : noted)
      if (e->get_document() == d && is_runnable_script(e)) found.push(e);
  } else {
    each_element(d, [&](html::element* e) {
      if (is_runnable_script(e)) found.push(e);
    });
  }
  for (tool::handle<html::element>& e : found) {
    if (!xcontext::context) break;
    run_script_element(e);
    if (stop && stop()) return false;
  }
  return true;
}

bool context::load_script(tool::slice<char> url) {
  bool fresh = false;
  tool::handle<script_def> def;
  tool::string resolved;
  if (!load_into(url, fresh, def, resolved)) {
    if (!fresh) return false;
    throw om::type_error("script file not found");
  }
  tool::handle<html::request> rq = def->request;
  run_text(tool::slice<char>(reinterpret_cast<const char*>(rq->data.head()), uint32_t(rq->data.size())),
           resolved.chars(), 1, false);
  def->request = nullptr;
  return true;
}

hvalue context::load_script_module(tool::slice<char> url) {
  JSContext* c = xcontext::context;
  const tool::string resolved = resolve_script_url(document_url().chars(), url);
  bool fresh = false;
  tool::handle<script_def>& entry = scripts.get_or_create(resolved, fresh);
  if (fresh || !entry) {
    tool::handle<script_def> def(new script_def());
    entry = def;
    def->value = import_module(c, resolved);
    schedule_pending_jobs();
    if (JS_IsException(def->value)) return hvalue(JS_EXCEPTION);
    return def->value;
  }
  // a failed import is tried again: its exception is no longer pending
  tool::handle<script_def> def = entry;
  if (JS_IsException(def->value)) {
    def->value = import_module(c, resolved);
    schedule_pending_jobs();
    if (JS_IsException(def->value)) return hvalue(JS_EXCEPTION);
  }
  return def->value;
}

bool context::load_module_file(tool::slice<char> url, tool::array<unsigned char>& out) {
  out.clear();
  html::view* v = get_view();
  if (!v) return false;
  tool::handle<html::request> rq(new html::request(tool::string(url), html::REQUEST_SCRIPT));
  name_as_requester(rq);
  rq->view = v;
  if (!v->load_data(rq, true) || !rq->data.size()) {
    const tool::string name(url);
    JS_ThrowReferenceError(xcontext::context, "could not load module filename '%s'", name.c_str());
    return false;
  }
  rq->data.push(0);
  rq->data.size(rq->data.size() - 1);
  out = static_cast<tool::array<unsigned char>&&>(rq->data);
  return true;
}

tool::string resolve_script_url(tool::slice<char> base, tool::slice<char> u) {
  if (starts_with(u, "data:")) return tool::string(u);
  // a network URL, or one against a network base, is its serialization;
  // what the standard fails stays a network URL that fails to load
  tool::url parsed;
  const tool::url b(base);
  if (parsed.parse_against(u, b)) {
    if (!parsed.invalid) return parsed.src;
    return tool::web_url_scheme(u).length() ? tool::string(u) : b.protocol + tool::make_slice(":") + u;
  }
  parsed.parse(u);
  if (parsed.is_network()) return parsed.invalid ? tool::string(u) : parsed.src;
  if (parsed.is_absolute()) {
    if (parsed.protocol == tool::string("file") && !starts_with(u, "file")) return tool::url::path_to_url(u);
    return tool::string(u);
  }
  return tool::combine_url(base, u);
}

// --- reports and output ------------------------------------------------------------------------------

tool::ustring context::exception_text(JSValueConst v, bool is_rejection) {
  tool::ustring text = is_rejection ? tool::ustring(u"Unhandled promise rejection: ") : tool::ustring();
  return text + tool::utf8_to_ustring(xcontext::exception_text(v).chars());
}

void context::report_pending_exception() {
  if (!xcontext::context) return;
  hvalue e(JS_GetException(xcontext::context));
  report(e, false);
}

void context::report_exception(JSValueConst exception) {
  if (!xcontext::context) return;
  hvalue held(xcontext::context, exception);
  report(held, false);
}

void context::report_exception_or_throw(JSValueConst exception) {
  if (!xcontext::context) return;
  hvalue held(xcontext::context, exception);
  report(held, false, true);
}

void context::report_unhandled_rejection(JSValueConst reason) {
  if (!xcontext::context) return;
  hvalue held(xcontext::context, reason);
  report(held, true);
}

void context::track_rejection(JSValueConst promise, JSValueConst reason, bool handled) {
  if (!xcontext::context) return;
  if (!handled) {
    rejections.push(rejection{hvalue(xcontext::context, promise), hvalue(xcontext::context, reason)});
    return;
  }
  for (int i = 0; i < rejections.size(); ++i) {
    if (rejections[i].promise.value() == promise) {
      rejections.remove(i);
      return;
    }
  }
}

void context::report_rejections() {
  // Reporting runs script, which may reject again: those wait for the next
  // turn instead of feeding this one.
  if (reporting_rejections || !rejections.size()) return;
  reporting_rejections = true;
  tool::array<rejection> now = static_cast<tool::array<rejection>&&>(rejections);
  rejections.clear();
  for (rejection& r : now) report_unhandled_rejection(r.reason);
  reporting_rejections = false;
}

void context::report(JSValueConst v, bool is_rejection, bool throw_on_failure) {
  JSContext* c = xcontext::context;
  html::view* vw = get_view();
  if (!vw) {
    const tool::ustring text = exception_text(v, is_rejection);
    fallback_output(3, 2, text.chars());
    return;
  }
  hvalue global(JS_GetGlobalObject(c));
  hvalue console(JS_GetPropertyStr(c, global, "console"));
  hvalue fn;
  if (JS_IsObject(console)) fn = hvalue(JS_GetProperty(c, console, atoms().report_exception));
  if (JS_IsException(console) || JS_IsException(fn)) JS_FreeValue(c, JS_GetException(c));
  tool::ustring text;
  if (JS_IsFunction(c, fn)) {
    try {
      text = call<tool::ustring>(fn, console, hvalue(c, v), is_rejection);
      if (!text.length()) return;
    } catch (const exec_exception&) {
      // a failing reporter is not reported again: its own text goes out,
      // unless the caller stops at it
      hvalue inner(JS_GetException(c));
      if (throw_on_failure) throw;
      text = exception_text(inner, false);
    }
  } else {
    // no console to report through: the exception's own text
    text = exception_text(v, is_rejection);
  }
  vw->default_output(3, 2, text.chars());
}

void fallback_output(uint32_t channel, uint32_t severity, tool::slice<char16_t> text) {
  if (html::view* v = html::view::current()) return v->output(channel, severity, text);
  tool::debug_output(channel, severity, text.start, text.length);
}

void context::output(uint32_t channel, uint32_t severity, tool::slice<char16_t> text) {
  JSContext* c = xcontext::context;
  // a line written while the handler runs (its own failure's report
  // included) goes past it: the handler is never re-entered
  if (c && !in_output_handler && JS_IsFunction(c, console_output_handler)) {
    hvalue handler = console_output_handler;
    in_output_handler = true;
    try {
      const bool taken = call<bool>(handler, JS_UNDEFINED, int(channel), int(severity), tool::ustring(text));
      in_output_handler = false;
      if (taken) return;
    } catch (const exec_exception&) {
      report_pending_exception();
      in_output_handler = false;
    }
  }
  html::view* v = get_view();
  if (!v) return fallback_output(channel, severity, text);
  // the view hands its sink's output on past the sink, so it never returns
  if (v->primary_debug_sink.ptr() == sink.ptr()) {
    v->default_output(channel, severity, text);
  } else {
    v->output(channel, severity, text);
  }
}

bool context::print(uint32_t severity, int argc, JSValueConst* argv) {
  tool::ustring text;
  // A text is a format only when values follow it: a lone text (a URL
  // with "%3C" in it) is written as it stands.
  if (argc > 1 && JS_IsString(argv[0])) {
    const tool::ustring fmt = from_js<tool::ustring>(argv[0]);
    format(text, fmt.chars(), argc - 1, argv + 1);
  } else {
    for (int i = 0; i < argc; ++i)
      text = text + (i ? tool::ustring(u" ") : tool::ustring()) + from_js<tool::ustring>(argv[i]);
  }
  text = text + tool::ustring(u"\n");
  if (html::view* v = get_view())
    v->output(3, severity, text.chars());
  else
    fallback_output(3, severity, text.chars());
  return true;
}

hvalue context::set_console_output_handler(JSValueConst handler) {
  hvalue previous = console_output_handler;
  console_output_handler = hvalue(xcontext::context, handler);
  if (html::view* v = get_view()) v->set_debug_output(sink.ptr());
  return previous;
}

hvalue context::get_property_value(JSValueConst obj, JSAtom name) {
  hvalue r(JS_GetProperty(xcontext::context, obj, name));
  if (JS_IsException(r)) {
    JS_FreeValue(xcontext::context, JS_GetException(xcontext::context));
    return hvalue(JS_UNDEFINED);
  }
  return r;
}

tool::ustring context::get_property_text(JSValueConst obj, JSAtom name) {
  hvalue v = get_property_value(obj, name);
  return JS_IsUndefined(v) ? tool::ustring() : from_js<tool::ustring>(v);
}

bool context::get_property_flag(JSValueConst obj, JSAtom name) {
  hvalue v = get_property_value(obj, name);
  return JS_ToBool(xcontext::context, v) > 0;
}

uint64_t context::reference_of(JSValueConst v) {
  const uint64_t ref = JS_VALUE_HAS_REF_COUNT(v) ? uint64_t(reinterpret_cast<uintptr_t>(JS_VALUE_GET_PTR(v))) : 0;
  for (const value_ref& r : reference_table)
    if (r.ref == ref) return ref;
  if (reference_table.size() >= max_value_references) reference_table.remove(0);
  reference_table.push(value_ref{ref, hvalue(xcontext::context, v)});
  return ref;
}

hvalue context::referenced_value(uint64_t ref) const {
  for (const value_ref& r : reference_table)
    if (r.ref == ref) return r.value;
  return hvalue();
}

unsigned engine_version(int index) { return html::engine_version(index); }

// --- jobs --------------------------------------------------------------------------------------------

void xcontext::schedule_pending_jobs() {
  if (!context) return;
  // The script has returned to the host: what it took out of the tree is
  // swept.
  const bool script_running = !JS_IsUndefined(JS_GetActiveFunction(context));
  if (xcontext* h = host_of(context); h && !script_running) h->let_go_removed(true);
  html::view* v = get_view();
  if (v && JS_IsJobPending(JS_GetRuntime(context))) return v->post_wakeup();
  // A promise a native call settles while the script that called it still
  // runs (a play that fails at once) gets its handlers when that script
  // goes on: it is judged once the script has returned.
  if (!script_running) report_rejections();
}

}  // namespace dvjs
