// The construction of a context's global scope.
#include "engine/xdomjs/xglobal.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"

#include <cmath>
#include <cstring>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xlocation.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/element/xstyle.h"
#include "engine/xdomjs/globals/xconsole.h"
#include "engine/xdomjs/globals/xlocale.h"
#include "engine/xdomjs/globals/xprintf.h"
#include "engine/xdomjs/globals/xtimers.h"
#include "engine/xdomjs/modules/xurl.h"
#include "engine/xdomjs/reactor/xreactor.h"
#include "engine/xdomjs/xbootstrap.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xregistry.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

namespace {

context* context_from(xcontext& c) { return dynamic_cast<context*>(xcontext::host_of(c.context)); }

// The context's failed registrations are reported like any script failure.
void registration_failed(JSContext* ctx, JSValue e) {
  report_js_exception(ctx, e);
  JS_FreeValue(ctx, e);
}

// A script error naming a service this build lacks.
JSValue missing_service(JSContext* ctx, const char* name) {
  return JS_ThrowInternalError(ctx, "%s: the service is not available in this build", name);
}

JSValue js_fetch(JSContext* ctx, JSValueConst, int, JSValueConst*) { return missing_service(ctx, "fetch"); }

JSValue js_window(JSContext* ctx, JSValueConst) { return JS_GetGlobalObject(ctx); }

JSValue js_document(JSContext* ctx, JSValueConst) {
  context* c = dynamic_cast<context*>(xcontext::host_of(ctx));
  html::document* d = c ? c->get_document() : nullptr;
  if (!d) return JS_NULL;
  return node_object(ctx, d);
}

// The view's horizontal dots per inch over 96; 1 without a view.
double device_pixel_ratio(xcontext& c, JSValueConst) {
  context* x = context_from(c);
  html::view* v = x ? x->get_view() : nullptr;
  if (!v) return 1.0;
  return v->get_ppi().x / 96.0;
}

// Scrolls the document to (x, y) device-independent pixels.
bool scroll_to(xcontext& c, double x, double y) {
  context* xc = context_from(c);
  html::view* v = xc ? xc->get_view() : nullptr;
  html::document* d = xc ? xc->get_document() : nullptr;
  if (!v || !d) return true;
  const int scale = v->get_ppi().x / 96;
  d->set_scroll_x(v, int(x * scale), false);
  d->set_scroll_y(v, int(y * scale), false);
  return true;
}

// The file name of evalModule's text: the URL given, else the document's.
hvalue eval_module(xcontext& c, tool::string source, tool::string url) {
  context* x = context_from(c);
  tool::string file = url.length() ? url : (x ? x->document_url() : tool::string());
  if (!file.length()) file = tool::string("<module>");
  hvalue r(JS_Eval(c.context, source.c_str(), source.length(), file.c_str(), JS_EVAL_TYPE_MODULE));
  if (x) x->schedule_pending_jobs();
  if (!JS_IsException(r)) return r;
  if (x)
    x->report_pending_exception();
  else
    JS_FreeValue(c.context, JS_GetException(c.context));
  return hvalue(JS_UNDEFINED);
}

bool load_script(xcontext& c, tool::string url) {
  context* x = context_from(c);
  if (!x) return false;
  try {
    return x->load_script(url.chars());
  } catch (om::error& e) {
    hvalue ex(e.raise(c.context));
    x->report_pending_exception();
  } catch (const exec_exception&) {
    x->report_pending_exception();
  }
  return false;
}

hvalue load_script_module(xcontext& c, tool::string url) {
  context* x = context_from(c);
  if (!x) return hvalue(JS_UNDEFINED);
  hvalue ns = x->load_script_module(url.chars());
  if (!JS_IsException(ns)) return ns;
  x->report_pending_exception();
  return hvalue(JS_UNDEFINED);
}

// printf(format, values...): the values held, in order.
JSValue js_printf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    tool::array<hvalue> args;
    for (int i = 1; i < argc; ++i) args.push(hvalue(ctx, argv[i]));
    const tool::ustring format = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    return to_js<tool::ustring>(ctx, printf(c, format, static_cast<tool::array<hvalue>&&>(args)));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// scanf(format, text): an array of the values read.
JSValue js_scanf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    const tool::ustring text = argc > 1 ? from_js<tool::ustring>(ctx, argv[1]) : tool::ustring();
    const tool::ustring format = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    tool::array<hvalue> values = scan(c, format, text);
    JSValue a = JS_NewArray(ctx);
    if (JS_IsException(a)) return a;
    for (int i = 0; i < values.size(); ++i) JS_SetPropertyUint32(ctx, a, uint32_t(i), values[i].detach());
    return a;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// The document's listeners; without a document nothing changes and the
// answer is null.
JSValue add_listener(xcontext& c, tool::ustring names, hvalue handler, listener_options o) {
  context* x = context_from(c);
  html::document* d = x ? x->get_document() : nullptr;
  if (!d) return JS_NULL;
  return element_add_listener(c, element_ref{d}, names, handler, o);
}
JSValue remove_listener(xcontext& c, tool::ustring names, hvalue handler, listener_options o) {
  context* x = context_from(c);
  html::document* d = x ? x->get_document() : nullptr;
  if (!d) return JS_NULL;
  return element_remove_listener(c, element_ref{d}, names, handler, o);
}

// The view's test hook does nothing; the answer is false.
bool test_hook(xcontext&, bool) { return false; }

// Function entries: writable and configurable; getters: all three flags.
constexpr int get_flags = JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE;

#define GLOBAL_FN(n, length, fn) JS_CFUNC_DEF(n, length, fn)
#define GLOBAL_GET(n, fn)                                                                                   \
  {                                                                                                         \
    JS_DEF_ENTRY_(n, get_flags, JS_DEF_CGETSET, 0), .u = {.getset = {{.getter = fn}, {.setter = nullptr}} } \
  }

// "fetch" is the request binding's own when it registered one (it then
// stands before the table's entries); the table holds the stand-in.
const JSCFunctionListEntry document_globals[] = {
    GLOBAL_FN("setTimeout", 2, js_set_timeout),
    GLOBAL_FN("post", 1, js_post),
    GLOBAL_FN("clearTimeout", 1, js_clear_timeout),
    GLOBAL_FN("setInterval", 2, js_set_interval),
    GLOBAL_FN("clearInterval", 1, js_clear_interval),
    GLOBAL_FN("requestAnimationFrame", 1, js_request_animation_frame),
    GLOBAL_FN("cancelAnimationFrame", 1, js_cancel_animation_frame),
    GLOBAL_GET("window", js_window),
    GLOBAL_GET("document", js_document),
    GLOBAL_GET("devicePixelRatio", js_getter<&device_pixel_ratio>),
    GLOBAL_GET("self", js_window),
    GLOBAL_FN("scrollTo", 2, js_function<&scroll_to>),
    GLOBAL_FN("printf", 2, js_printf),
    GLOBAL_FN("scanf", 2, js_scanf),
    GLOBAL_FN("addEventListener", 3, js_function<&add_listener>),
    GLOBAL_FN("removeEventListener", 3, js_function<&remove_listener>),
    GLOBAL_FN("evalModule", 2, js_function<&eval_module>),
    GLOBAL_FN("loadScript", 1, js_function<&load_script>),
    GLOBAL_FN("loadScriptModule", 1, js_function<&load_script_module>),
    GLOBAL_FN("createImageBitmap", 6, js_create_image_bitmap),
    GLOBAL_FN("test", 1, js_function<&test_hook>),
    GLOBAL_FN("getComputedStyle", 2, get_computed_style_function),
};

// The bootstrap context's table: the names a context without a document
// can answer.
const JSCFunctionListEntry bootstrap_globals[] = {
    GLOBAL_GET("devicePixelRatio", js_getter<&device_pixel_ratio>),
    GLOBAL_FN("printf", 2, js_printf),
    GLOBAL_FN("scanf", 2, js_scanf),
    GLOBAL_FN("evalModule", 2, js_function<&eval_module>),
    GLOBAL_FN("loadScript", 1, js_function<&load_script>),
    GLOBAL_FN("loadScriptModule", 1, js_function<&load_script_module>),
};

// "start": a known back-end name becomes the process's choice.
bool application_start(xcontext&, tool::string name) {
  const int code = gool::graphics_backend_code(name.chars());
  if (!code) return false;
  if (application_hooks().select_backend) application_hooks().select_backend(code);
  return true;
}

// "run": the platform's loop until a quit; its code is the exit code.
int application_run(xcontext&) {
  if (application_hooks().run) application_exit_code() = application_hooks().run();
  return application_exit_code();
}

// "quit": undefined (or nothing) quits with 0.
JSValue js_application_quit(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t code = 0;
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &code, argv[0]) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_ThrowTypeError(ctx, "int expected");
  }
  if (application_hooks().post_quit) application_hooks().post_quit(code);
  return JS_TRUE;
}

const JSCFunctionListEntry application_methods[] = {
    GLOBAL_FN("start", 1, js_function<&application_start>),
    GLOBAL_FN("run", 0, js_function<&application_run>),
    GLOBAL_FN("quit", 1, js_application_quit),
};

template <size_t N> constexpr int count_of(const JSCFunctionListEntry (&)[N]) { return int(N); }

// The number extensions every context switches on.
void enable_number_extensions(JSContext* ctx) {
  JS_InitBigFloat(ctx);
  JS_InitBigDecimal(ctx);
  JS_InitOperators(ctx);
  JS_EnableBignumExt(ctx, 1);
}

void set_global(JSContext* ctx, JSValueConst global, const char* name, JSValue v) {
  if (JS_IsException(v)) return JS_FreeValue(ctx, JS_GetException(ctx));
  JS_DefinePropertyValueStr(ctx, global, name, v, JS_PROP_C_W_E);
}

// The runtime-wide globals as they stand now; later ones reach only
// contexts made after them.
void apply_runtime_globals(JSContext* ctx, JSValueConst global) {
  xruntime& rt = xruntime::of(ctx);
  for (int i = 0; i < rt.globals.size(); ++i) {
    const JSAtom atom = JSAtom(uint32_t(rt.globals.key(i)));
    JSValue v = to_js<tool::value>(ctx, rt.globals.value(i));
    if (JS_IsException(v)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      continue;
    }
    if (JS_SetPropertyInternal(ctx, global, atom, v, global, JS_PROP_THROW) < 0)
      JS_FreeValue(ctx, JS_GetException(ctx));
  }
}

// What every context gets first: the locale methods, the registrations of
// its order, the number extensions and the modules after them; the global
// object.
hvalue begin_scope(JSContext* ctx, tool::slice<registration_slot> order, tool::array<const char*>* log) {
  install_locale_methods(ctx);
  register_slots(ctx, order, log, registration_failed);
  enable_number_extensions(ctx);
  register_slots(ctx, module_order(), log, registration_failed);
  return hvalue(JS_GetGlobalObject(ctx));
}

}  // namespace

void build_document_scope(context& c, tool::array<const char*>* log) {
  JSContext* ctx = c.xcontext::context;
  hvalue global = begin_scope(ctx, document_order(), log);
  if (html::document* d = c.get_document()) {
    const tool::handle<xurl> location(new xlocation(d));
    set_global(ctx, global, "location", url_object(ctx, location));
  }
  set_global(ctx, global, "console", console_object(ctx, console_instance()));
  set_global(ctx, global, "data", JS_NewObject(ctx));
  JS_SetPropertyFunctionList(ctx, global, document_globals, count_of(document_globals));
  install_jsx_function(ctx);
  // The stand-in only where no request binding brought the real "fetch".
  const JSAtom fetch_atom = JS_NewAtom(ctx, "fetch");
  const int has_fetch = JS_GetOwnProperty(ctx, nullptr, global, fetch_atom);
  JS_FreeAtom(ctx, fetch_atom);
  if (has_fetch == 0)
    JS_DefinePropertyValueStr(ctx, global, "fetch", JS_NewCFunction(ctx, js_fetch, "fetch", 2),
                              JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
  apply_runtime_globals(ctx, global);
}

void build_bootstrap_scope(context& c, tool::array<const char*>* log) {
  JSContext* ctx = c.xcontext::context;
  hvalue global = begin_scope(ctx, bootstrap_order(), log);
  set_global(ctx, global, "console", console_object(ctx, console_instance()));
  JS_SetPropertyFunctionList(ctx, global, bootstrap_globals, count_of(bootstrap_globals));
  JSValue app = JS_NewObject(ctx);
  if (!JS_IsException(app)) JS_SetPropertyFunctionList(ctx, app, application_methods, count_of(application_methods));
  set_global(ctx, global, "application", app);
  install_jsx_function(ctx);
  apply_runtime_globals(ctx, global);
}

}  // namespace dvjs
