// What the host asks of a window's scripts through the engine's API (its
// global variables and calls of script functions), and the window's hot
// keys calling their script handlers.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace dvjs {

namespace {

// Null stands for three cases that callers treat alike: no document, a script context that is not
// a dvjs context (the cast yields null), and a context whose engine context is gone.
context* running_context(html::document* d) {
  context* c = d ? dynamic_cast<context*>(d->script_context.get()) : nullptr;
  return c && c->has_engine_context() ? c : nullptr;
}

}  // namespace

bool xview::get_global_variable(const tool::string& name, tool::value& out) {
  context* c = running_context(doc());
  if (!c) return false;
  JSContext* ctx = c->xcontext::context;
  hvalue global(JS_GetGlobalObject(ctx));
  hvalue v(JS_GetPropertyStr(ctx, global, name.c_str()));
  // A global getter that throws still answers true, with an undefined value, because false is kept
  // for a document that runs no scripts.
  if (JS_IsException(v)) {
    c->report_pending_exception();
    out = tool::value();
    return true;
  }
  out = from_js<tool::value>(ctx, v);
  return true;
}

bool xview::set_global_variable(const tool::string& name, const tool::value& v) {
  context* c = running_context(doc());
  if (!c) return xruntime::current().set_global(name.chars(), v);
  JSContext* ctx = c->xcontext::context;
  hvalue global(JS_GetGlobalObject(ctx));
  // JS_SetPropertyStr takes over the converted value even when it fails, so nothing is released
  // here; a negative result means an exception is pending, for example from a setter.
  if (JS_SetPropertyStr(ctx, global, name.c_str(), to_js<tool::value>(ctx, v)) < 0) c->report_pending_exception();
  return true;
}

bool xview::call_script_function(html::element* e, const tool::string& name, int argc, const tool::value* argv,
                                 tool::value& out, bool method) {
  if (!e) return false;
  context* c = running_context(e->get_document());
  if (!c) return false;
  JSContext* ctx = c->xcontext::context;
  // The called script may take the element out of its tree, so this handle keeps it alive until
  // the call has returned.
  const tool::handle<html::element> hold(e);
  try {
    hvalue self, fn;
    if (method) {
      self = hvalue(element_object(ctx, e));
      fn = hvalue(JS_GetPropertyStr(ctx, self, name.c_str()));
    } else {
      // the name is looked up, never run: a global function or a dotted
      // path to one
      self = hvalue(JS_GetGlobalObject(ctx));
      fn = global_path(*c, name);
    }
    // Tested before the function check: an exception value is no function either, and would
    // otherwise answer false with the exception left pending and unreported.
    if (JS_IsException(fn)) throw exec_exception();
    if (!JS_IsFunction(ctx, fn)) return false;
    // `args` owns the converted values while `raw` only lists them in the flat form JS_Call wants,
    // so `args` has to live until the call is over.
    tool::array<hvalue> args;
    tool::array<JSValue> raw;
    for (int i = 0; i < argc; ++i) {
      args.push(hvalue(to_js<tool::value>(ctx, argv[i])));
      raw.push(args.last().value());
    }
    hvalue r(JS_Call(ctx, fn, self, argc, argc ? raw.head() : nullptr));
    if (JS_IsException(r)) throw exec_exception();
    c->schedule_pending_jobs();
    out = from_js<tool::value>(ctx, r);
    return true;
  } catch (const exec_exception&) {
    c->report_pending_exception();
    return false;
  }
}

bool xview::on_hotkey(hotkey* k) {
  context* c = running_context(doc());
  if (!c || !k) return false;
  JSContext* ctx = c->xcontext::context;
  try {
    hvalue fn(to_js<tool::value>(ctx, k->handler));
    if (!JS_IsFunction(ctx, fn)) return false;
    hvalue r(JS_Call(ctx, fn, JS_NULL, 0, nullptr));
    if (JS_IsException(r)) throw exec_exception();
    c->schedule_pending_jobs();
    // only an explicit false lets the binding go, and its key with it
    const bool keep = !(JS_IsBool(r) && !JS_ToBool(ctx, r));
    // A handler that returns undefined, 0 or null keeps its key: none of these is a boolean, so
    // `keep` is !(false) = true. For false it is !(true && true) = false.
    if (!keep) unregister_hotkey(k->id);
    return keep;
  } catch (const exec_exception&) {
    c->report_pending_exception();
    unregister_hotkey(k->id);
    return false;
  }
}

}  // namespace dvjs
