// The script class "Window": registration, the Window object of a window
// and the lifecycle members.
#include "engine/xdomjs/window/xwindow.h"

#include "engine/html/behaviors/html_ext_ctl.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_window.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow_members.h"
#include "engine/xdomjs/xasset.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xcrossing.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xparty.h"
#include "engine/xdomjs/xwrap.h"

namespace dvjs {

JSClassID window_class_id = 0;

#define DV_CONSTANT(name, value) JS_PROP_INT32_DEF(name, value, JS_PROP_ENUMERABLE)

// "WINDOW_FULL_SCREEN" (a state) and "FRAME_WINDOW" (a type) are both 5.
const JSCFunctionListEntry window_constants[window_constant_count] = {
    DV_CONSTANT("WINDOW_STATE_NA", 0),    DV_CONSTANT("WINDOW_SHOWN_NA", 0),  DV_CONSTANT("WINDOW_SHOWN", 1),
    DV_CONSTANT("WINDOW_MINIMIZED", 2),   DV_CONSTANT("WINDOW_MAXIMIZED", 3), DV_CONSTANT("WINDOW_HIDDEN", 4),
    DV_CONSTANT("WINDOW_FULL_SCREEN", 5), DV_CONSTANT("FRAME_WINDOW", 5),     DV_CONSTANT("DIALOG_WINDOW", 6),
    DV_CONSTANT("POPUP_WINDOW", 2),       DV_CONSTANT("TOOL_WINDOW", 3),
};

#undef DV_CONSTANT

// --- the object and its window ---------------------------------------------------------------

xview* window_from_js_or_null(JSContext* ctx, JSValueConst v) {
  auto* p = static_cast<tool::weak::proxy*>(JS_GetOpaque(v, window_class_id));
  if (!p || !p->ptr()) return nullptr;
  auto* w = dynamic_cast<xview*>(static_cast<html::view*>(p->ptr()));
  // a window that shows more than the script may see is none of its own
  if (w && w->content_trust() > xcontext(ctx).trust_level()) return nullptr;
  return w;
}

xview* window_from_js(JSContext* ctx, JSValueConst v) {
  xview* w = window_from_js_or_null(ctx, v);
  if (!w) throw om::type_error("Window was deleted");
  return w;
}

template <> window_ref from_js<window_ref>(JSContext* ctx, JSValueConst v) {
  return window_ref{window_from_js(ctx, v)};
}

void window_finalizer(JSRuntime*, JSValue obj) {
  if (auto* p = static_cast<tool::weak::proxy*>(JS_GetOpaque(obj, window_class_id))) p->release();
}

void xview::set_script_object(html::origin_id party, JSValueConst obj, JSContext* realm) {
  for (window_object& o : script_objects)
    if (o.party == party) {
      o.object = hvalue(JS_DupValueRT(nullptr, obj));
      o.realm = realm;
      return;
    }
  script_objects.push(window_object{party, hvalue(JS_DupValueRT(nullptr, obj)), realm});
}

void bind_window_object(JSContext* realm, JSValueConst obj, xview* w) {
  if (auto* old = static_cast<tool::weak::proxy*>(JS_GetOpaque(obj, window_class_id))) old->release();
  const tool::weak_handle<html::view> made(w);  // the proxy, on first demand
  tool::weak::proxy* p = static_cast<html::view*>(w)->_p_ptr.ptr();
  p->add_ref();
  JS_SetOpaque(obj, p);
  w->set_script_object(party_of(realm), obj, realm);
}

JSValue view_to_js(JSContext* ctx, html::view* v) {
  auto* w = dynamic_cast<xview*>(v);
  if (!w) return JS_NULL;
  if (w->content_trust() > xcontext(ctx).trust_level()) return JS_NULL;
  const html::origin_id party = party_of(ctx);
  if (party == html::no_origin) return JS_NULL;
  const JSValueConst held = w->script_object(party);
  if (JS_IsObject(held)) return JS_DupValue(ctx, held);
  JSValue obj = new_class_object(ctx, window_class_id, "Window");
  if (JS_IsException(obj)) return obj;
  bind_window_object(ctx, obj, w);
  return obj;
}

namespace {

// --- lifecycle members ------------------------------------------------------------------------

JSValue window_close(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  xview* w = window_from_js_or_null(ctx, this_val);
  if (!w) return JS_FALSE;
  const int kind = w->view_kind();
  // A child window inside a host's window is its host's to close: the
  // window stays, and the host hears the request.
  if (kind == 0 && w->is_child_type() && w->doc()) return w->request_close() ? JS_TRUE : JS_FALSE;
  if (kind != 1 && kind != 2) return JS_FALSE;
  w->close_value = argc > 0 ? from_js<tool::value>(ctx, argv[0]) : tool::value();
  if (!w->doc()) {
    // A window without a document (its load failed or was refused) has no
    // one to ask: it is destroyed from its own queue, later, as a close
    // request would close it.
    const tool::weak_handle<html::view> later(w);
    w->post_functor([later] {
      if (const tool::handle<html::view> v(later); v) v->destroy_window();
    });
    return JS_TRUE;
  }
  w->request_close();
  return JS_TRUE;
}

// Unloads the window's document (its script context goes with it), lets
// the next document's scripts have a Window object of their own, then loads
// the URL through the window's own loading for the calling document, whose
// trust bounds the next document's; false when it gave no document now (a
// remote one comes when its answer does).
bool window_load(xcontext& c, window_ref self, tool::string url) {
  const tool::handle<html::view> hold(self.v);
  // named before the caller's document may go with the unloading
  tool::handle<html::request> rq(new html::request(url, html::REQUEST_DOCUMENT));
  c.name_as_requester(rq);
  // the document hears "beforeunload" and "unload", unasked, and goes with
  // its script context and window subscriptions; asked from inside that
  // close (a handler of it), there is nothing to load into
  if (!self->unload_document()) return false;
  if (self->doc()) self->set_doc(nullptr);
  self->clear_script_objects();
  rq->attach(self.v);
  const bool ok = self->load_document_by_request(rq);
  rq->unregister();
  return ok;
}

bool window_is_alive(xcontext& c, JSValue self) { return window_from_js_or_null(c, self) != nullptr; }

JSValue window_document(xcontext& c, window_ref self) {
  html::document* d = self->doc();
  return d ? node_object(c, d) : JS_NULL;
}

JSValue window_parent(xcontext& c, window_ref self) { return view_to_js(c, self->get_parent()); }

// Parameters another party gave reach the caller as a copy of their data,
// made in its own realm (xcrossing.h): the objects themselves would hand
// over the giver's realm. What the copy does not carry (functions,
// promises) does not arrive; a copy that fails is null.
JSValue window_parameters(xcontext& c, window_ref self) {
  const JSValue p = self->parameters;
  if (JS_IsUndefined(p) || JS_IsUninitialized(p)) return JS_NULL;
  if (self->parameters_party == c.party() || !JS_IsObject(p)) return JS_DupValue(c, p);
  JSValue copy = copy_across(c, p, nullptr);
  if (!JS_IsException(copy)) return copy;
  JS_FreeValue(c, JS_GetException(c));
  return JS_NULL;
}

// --- static members ---------------------------------------------------------------------------

JSValue window_this(JSContext* ctx, JSValueConst) { return view_to_js(ctx, xcontext(ctx).get_view()); }

// Each party has an object of its own, made in the realm of its first
// script that asks; a closed context's script has none.
JSValue window_share(JSContext* ctx, JSValueConst) {
  const html::origin_id party = party_of(ctx);
  if (party == html::no_origin) return JS_UNDEFINED;
  xruntime& rt = xruntime::of(ctx);
  hvalue* s = rt.value_of_party(rt.shares, party, true);
  if (!JS_IsObject(*s)) {
    JSValue obj = JS_NewObject(ctx);
    if (JS_IsException(obj)) return obj;
    *s = hvalue(obj);
  }
  return JS_DupValue(ctx, *s);
}

JSValue window_all(JSContext* ctx, JSValueConst) {
  const tool::array<tool::handle<html::view>> views = html::view::live_views();
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  uint32_t n = 0;
  for (int i = 0; i < views.size(); ++i) {
    JSValue w = view_to_js(ctx, views[i]);
    if (JS_IsException(w)) {
      JS_FreeValue(ctx, arr);
      return w;
    }
    if (JS_IsNull(w)) continue;  // a view that is no script window
    JS_SetPropertyUint32(ctx, arr, n++, w);
  }
  return arr;
}

// Wraps at 2^31 milliseconds (about 24.8 days) into the negative range.
int window_ticks(xcontext&) { return int(uint32_t(tool::uptime_ms())); }

// --- named native assets ----------------------------------------------------------------------

// A name the Window object does not hold itself: the first window-level
// handler whose class is so named lends its object, as an Asset in a data
// property. These are the host's native objects, so a document gets them
// only when the engine grants its URL script features at all, as "@sys".
int window_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  xview* w = window_from_js_or_null(ctx, obj);
  if (!w || !w->first_window_behavior()) return 0;
  if (!html::script_features_of(xcontext(ctx).trust_level())) return 0;
  for (html::ctl* b = w->first_window_behavior(); b; b = b->next) {
    const dravin::om::passport* pp = b->asset_get_passport();
    if (!pp || pp->name != uint64_t(prop)) continue;
    auto* ext = dynamic_cast<html::ext_ctl*>(b);
    vom_asset_t* a = ext ? ext->host_asset() : static_cast<dravin::om::asset<html::ctl>*>(b)->as_asset();
    if (!a) continue;
    if (desc) {
      JSValue v = asset_to_js(ctx, a);
      if (JS_IsException(v)) return -1;
      desc->flags = JS_PROP_C_W_E;
      desc->value = v;
      desc->getter = JS_UNDEFINED;
      desc->setter = JS_UNDEFINED;
    }
    return 1;
  }
  return 0;
}

const JSClassExoticMethods window_exotic = {&window_own_property, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

#define DV_GET(name, fn) DVJS_GETTER(name, js_getter<&fn>)
#define DV_GETSET(name, g, s) DVJS_ACCESSOR(name, js_getter<&g>, js_setter<&s>)

const JSCFunctionListEntry window_members[] = {
    JS_CFUNC_DEF("move", 5, js_method<&window_move>),
    JS_CFUNC_DEF("moveTo", 6, js_method<&window_move_to>),
    JS_CFUNC_DEF("close", 1, window_close),
    DV_GET("parameters", window_parameters),
    JS_CFUNC_DEF("addEventListener", 3, js_method<&window_add_event_listener>),
    JS_CFUNC_DEF("dispatchEvent", 2, js_method<&window_dispatch_event>),
    JS_CFUNC_DEF("postEvent", 1, js_method<&window_post_event>),
    JS_CFUNC_DEF("on", 2, js_method<&window_on>),
    JS_CFUNC_DEF("off", 1, js_method<&window_off>),
    JS_CFUNC_DEF("activate", 1, js_method<&window_activate>),
    JS_CFUNC_DEF("box", 4, js_method<&window_box>),
    JS_CFUNC_DEF("load", 1, js_method<&window_load>),
    DV_GET("isAlive", window_is_alive),
    DV_GETSET("state", window_get_state, window_set_state),
    DV_GETSET("animationsEnabled", window_get_animations, window_set_animations),
    DV_GETSET("blurBehind", window_get_blur_behind, window_set_blur_behind),
    DV_GETSET("frameType", window_get_frame_type, window_set_frame_type),
    DV_GETSET("icon", window_get_icon, window_set_icon),
    DV_GETSET("caption", window_get_caption, window_set_caption),
    DV_GETSET("minSize", window_get_min_size, window_set_min_size),
    DV_GETSET("maxSize", window_get_max_size, window_set_max_size),
    DV_GETSET("isResizable", window_get_resizable, window_set_resizable),
    DV_GETSET("isMaximizable", window_get_maximizable, window_set_maximizable),
    DV_GETSET("isMinimizable", window_get_minimizable, window_set_minimizable),
    DV_GETSET("isTopmost", window_get_topmost, window_set_topmost),
    DV_GETSET("isEnabled", window_get_enabled, window_set_enabled),
    DV_GET("isActive", window_is_active),
    DV_GET("isOnActiveSpace", window_is_on_active_space),
    DV_GETSET("aspectRatio", window_get_aspect_ratio, window_set_aspect_ratio),
    JS_CFUNC_DEF("trayIcon", 1, js_method<&window_tray_icon>),
    JS_CFUNC_DEF("requestAttention", 1, js_method<&window_request_attention>),
    DV_GET("document", window_document),
    JS_CFUNC_DEF("screenBox", 3, js_method<&window_screen_box>),
    DV_GET("screen", window_screen),
    DV_GETSET("eventsRoot", window_get_events_root, window_set_events_root),
    DV_GET("parent", window_parent),
    JS_CFUNC_DEF("modal", 1, js_method<&window_modal>),
    JS_CFUNC_DEF("doEvent", 1, js_method<&window_do_event>),
    JS_CFUNC_DEF("selectFile", 1, js_method<&window_select_file>),
    JS_CFUNC_DEF("selectFolder", 1, js_method<&window_select_folder>),
    JS_CFUNC_DEF("mediaVar", 2, js_method<&window_media_var>),
    JS_CFUNC_DEF("mediaVars", 1, js_method<&window_media_vars>),
    DV_GET("graphicsBackend", window_graphics_backend),
    DV_GET("supportsWebGL", window_supports_webgl),
    JS_CFUNC_DEF("update", 0, js_method<&window_update>),
    JS_CFUNC_DEF("addHotKeyHandler", 2, js_method<&window_add_hotkey_handler>),
    JS_CFUNC_DEF("removeHotKeyHandler", 1, js_method<&window_remove_hotkey_handler>),
    DV_GETSET("focus", window_get_focus, window_set_focus),
    JS_CFUNC_DEF("focusable", 2, js_method<&window_focusable>),
    JS_CFUNC_DEF("performDrag", 5, js_method<&window_perform_drag>),
    JS_CFUNC_DEF("xcall", 2, js_method<&window_xcall>),
};

const JSCFunctionListEntry window_statics[] = {
    DVJS_GETTER("this", window_this),
    DVJS_GETTER("share", window_share),
    DVJS_GETTER("all", window_all),
    DV_GET("screens", window_screens),
    JS_CFUNC_DEF("screenBox", 4, js_function<&window_static_screen_box>),
    JS_CFUNC_DEF("ticks", 0, js_function<&window_ticks>),
    JS_CFUNC_DEF("post", 2, js_function<&window_static_post>),
    JS_CFUNC_DEF("send", 2, js_function<&window_static_send>),
    JS_CFUNC_DEF("elementAt", 2, js_function<&window_element_at>),
};

#undef DV_GET
#undef DV_GETSET

// Defines `alias` as the accessor `name` already is (the same getter).
void share_accessor(JSContext* ctx, JSValueConst obj, const char* name, const char* alias) {
  const hatom key(JS_NewAtom(ctx, name)), other(JS_NewAtom(ctx, alias));
  JSPropertyDescriptor d;
  if (JS_GetOwnProperty(ctx, &d, obj, key) <= 0) return;
  JS_DefineProperty(
      ctx, obj, other, JS_UNDEFINED, d.getter, d.setter,
      JS_PROP_HAS_GET | JS_PROP_HAS_CONFIGURABLE | JS_PROP_HAS_ENUMERABLE | JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE);
  JS_FreeValue(ctx, d.value);
  JS_FreeValue(ctx, d.getter);
  JS_FreeValue(ctx, d.setter);
}

}  // namespace

void register_window_class(JSContext* ctx) {
  static const JSClassDef def = {"Window", window_finalizer, nullptr, nullptr, &window_exotic};
  class_spec spec{&window_class_id, &def};
  spec.proto_funcs = window_members;
  spec.proto_count = int(sizeof window_members / sizeof *window_members);
  spec.ctor = window_constructor;
  spec.ctor_length = 2;
  hvalue ctor(register_class(ctx, spec));
  if (!JS_IsObject(ctor)) return;
  JS_SetPropertyFunctionList(ctx, ctor, window_constants, window_constant_count);
  JS_SetPropertyFunctionList(ctx, ctor, window_statics, int(sizeof window_statics / sizeof *window_statics));
  // "monitor" is the very accessor of "screen", "monitors" that of "screens"
  hvalue proto(JS_GetPropertyStr(ctx, ctor, "prototype"));
  share_accessor(ctx, proto, "screen", "monitor");
  share_accessor(ctx, ctor, "screens", "monitors");
  // the window's root document gets the window's object now
  xcontext c(ctx);
  html::view* v = c.get_view();
  html::document* d = c.get_document();
  if (v && d && v->doc() == d) JS_FreeValue(ctx, view_to_js(ctx, v));
}

}  // namespace dvjs
