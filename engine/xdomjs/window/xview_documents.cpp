// The documents of a window: their script contexts, the debug peer, the
// init script, documents built from virtual nodes and the order in which a
// loaded document's scripts run.
#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/xdomjs/io/xrequest.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"

namespace dvjs {

void xview::set_init_script(const char* text) { html::set_init_script(text ? tool::string(text) : tool::string()); }

void xview::eval_in_document(html::document* d, tool::slice<char> text, tool::slice<char> file, bool module) {
  if (!d || d->script_context.is_empty()) return;
  context_of(d)->run_text(text, file, 1, module);
}

void xview::set_doc(html::document* d) {
  html::document* old = doc();
  if (old && old != d) {
    forget_subscriptions_of(old);
    // a Window object made by the closing context would hand the next
    // document's scripts members of a closed context
    if (!old->script_context.is_empty()) forget_script_objects_of(context_of(old)->xcontext::context);
    old->script_context.release();
  }
  html::view::set_doc(d);
}

void xview::forget_subscriptions_of(html::document* d) {
  if (!global_handlers || d->script_context.is_empty()) return;
  JSContext* closing = context_of(d)->xcontext::context;
  if (!closing) return;
  tool::array<tool::handle<html::subscription>>& list = global_handlers->subscriptions;
  for (int i = list.size() - 1; i >= 0; --i) {
    const JSValue handler = JSValue(list[i]->handler.word());
    // an object handler belongs where its handleEvent was made
    hvalue fn(closing, handler);
    if (!JS_IsFunction(closing, handler) && JS_IsObject(handler))
      fn = hvalue(JS_GetPropertyStr(closing, handler, "handleEvent"));
    if (JS_IsException(fn)) JS_FreeValue(closing, JS_GetException(closing));
    if (JS_IsFunction(closing, fn) && JS_GetFunctionRealm(closing, fn) == closing) list.remove(i);
  }
}

void xview::bind_script_classes(html::document* d) {
  // the scripts have run: the classes and aspects they define can be found
  if (d->styled_in_slices) {
    // Its load in slices styled every element before the scripts ran and
    // noted those whose style names a class or an aspect; any style
    // resolved from now on binds them as it resolves.
    tool::array<tool::handle<html::element>> noted;
    noted.swap(d->classes_found);
    for (const tool::handle<html::element>& e : noted) {
      if (e->get_document() != d) continue;
      const html::style* st = e->ensure_style_for(this, d);
      if (st && (st->prototype.length() || st->aspect.items)) on_style_change(e, nullptr);
    }
    return;
  }
  html::each_element walk(d);
  html::element* e = nullptr;
  while (walk(e)) {
    const html::style* st = e->ensure_style_for(this, d);
    if (st && (st->prototype.length() || st->aspect.items)) on_style_change(e, nullptr);
  }
}

void xview::load_debug_peer(html::document* d) {
  // The peer hands an inspector every value of the page and runs the text
  // it is sent: only documents the engine trusts, and grants script
  // features (the peer's modules), get one.
  if (d->trust_level != html::trust::trusted || html::script_features_of(d->trust_level) == 0) return;
  // A peer the engine does not carry is skipped without a word: it is asked
  // for only when it is there, so no host hears of a request that fails.
  if (builtin_resource(tool::string("debug-peer.js")).size() != 0) {
    tool::handle<html::request> rq(new html::request(tool::string("dravin:debug-peer.js"), html::REQUEST_SCRIPT));
    rq->doc = d;
    rq->view = this;
    if (request_now(rq, true) && rq->data.size()) {
      const tool::slice<unsigned char> bytes = rq->data;
      eval_in_document(d, tool::slice<char>(reinterpret_cast<const char*>(bytes.start), bytes.length),
                       tool::slice<char>("dravin:debug-peer.js", 20), true);
    }
    // the document's own request, which arrived before the peer could hear
    if (document_request && doc() == d) report_request(document_request);
  }
  if (!d->script_context.is_empty()) JS_SetDebugMode(context_of(d)->xcontext::context, 1);
}

bool xview::handle_request(html::request* rq) {
  const bool taken = html::view::handle_request(rq);
  report_request(rq);
  return taken;
}

void xview::report_request(html::request* rq) {
  html::document* d = rq->doc ? rq->doc.ptr() : doc();
  if (!d || d->script_context.is_empty()) return;
  context* c = context_of(d);
  if (!c->has_engine_context() || !c->resource_arrival_handler.is_defined()) return;
  const hvalue handler = c->resource_arrival_handler;
  JSContext* ctx = c->xcontext::context;
  const hvalue response(response_to_js(ctx, rq));
  if (JS_IsException(response)) return c->report_pending_exception();
  try {
    c->call<void>(handler, JS_UNDEFINED, response);
  } catch (const exec_exception&) {
    c->report_pending_exception();
  }
}

void xview::notify_document_created(html::document* d) {
  if (d->script_context.is_empty()) create_context(this, d);
  TOOL_ASSERT(context_of(d)->get_document() == d && "c.pdoc() == pdoc");
  if (d->is_debug_mode() && d->run_scripts) load_debug_peer(d);
  const tool::string init = html::init_script();
  if (init.length()) eval_in_document(d, init.chars(), tool::slice<char>("dravin:init", 11), true);
  html::view::notify_document_created(d);
}

bool xview::load_vnode_document(const hvalue& node, html::view* parent, html::trust maker,
                                html::origin_id maker_origin) {
  html::document* above = parent ? parent->doc() : nullptr;
  const tool::string url = above ? above->get_url().src : tool::string("about:blank");
  tool::handle<html::document> d(new html::document(url, html::tag_id(html::tag::T_HTML)));
  // The node is the maker's own content, whatever URL the document shows.
  d->trust_level = html::content_trust(url.chars(), maker);
  d->origin = maker_origin;
  set_doc(d);
  d->debug_mode = parent ? parent->is_debug_mode() : is_debug_mode();
  d->set_view(this);
  notify_document_created(d);
  if (d->script_context.is_empty() || d != doc()) return false;
  // A script failure of the render is reported by the reactor (no ancestor
  // takes its error); a binding error it leaves to its caller, which here
  // is the document itself.
  context* c = context_of(d);
  try {
    patch_element(*c, d, node);
  } catch (om::error& e) {
    e.raise(*c);
    c->report_pending_exception();
  }
  if (d != doc()) return false;
  // Built, like a parsed document, before its window attributes apply.
  apply_root_window_attributes(d);
  notify_document_ready(d, true);
  return true;
}

bool xview::load_document_by_request(html::request* rq) {
  if (request_now(rq, true)) return load_document_from_request(rq);
  // Not waited for: the delivery of the answer makes the document.
  if (!rq->done.load()) rq->wait = false;
  return false;
}

void xview::notify_document_ready(html::document* d, bool loaded) {
  const tool::handle<html::document> keep_document(d);
  const tool::handle<xview> keep_view(this);
  html::view::notify_document_ready(d, loaded);
  if (d->script_context.is_empty()) return;
  context* c = context_of(d);
  if (d->run_scripts && !c->run_script_elements([this] { return stop_flag; })) return;
  if (d->bind_script_classes) bind_script_classes(d);
  // What a load in slices noted is used once: a later run walks the tree.
  d->styled_in_slices = false;
  d->scripts_found.clear();
  d->classes_found.clear();
  d->scripts_done = 1;
  if (!d->run_scripts || !c->xcontext::context) return;
  JSContext* ctx = c->xcontext::context;
  hvalue self(node_object(ctx, d));
  hvalue ready(JS_GetPropertyStr(ctx, self, "ready"));
  if (JS_IsException(ready)) return c->report_pending_exception();
  if (!JS_IsFunction(ctx, ready)) return;
  try {
    c->call<void>(ready, self);
  } catch (const exec_exception&) {
    c->report_pending_exception();
  }
}

}  // namespace dvjs
