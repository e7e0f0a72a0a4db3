// Window members that wait inside a nested loop of the window's queue:
// "modal" (a Window, a dialog from a URL or markup, or the built-in message
// box) and "doEvent" (one step of the loop).
#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_window.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow_members.h"
#include "engine/xdomjs/xclass.h"

namespace dvjs {

namespace {

// The message box: a built-in document whose script builds the box from the
// window's parameters.
constexpr char msgbox_url[] = "dravin:msgbox.htm";

// A copy of the object's own enumerable properties.
hvalue copy_of(JSContext* ctx, JSValueConst from) {
  hvalue to(JS_NewObject(ctx));
  JSPropertyEnum* keys = nullptr;
  uint32_t count = 0;
  if (JS_GetOwnPropertyNames(ctx, &keys, &count, from, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
    throw om::js_error(hvalue(JS_EXCEPTION));
  for (uint32_t i = 0; i < count; ++i) {
    JSValue v = JS_GetProperty(ctx, from, keys[i].atom);
    if (!JS_IsException(v))
      JS_SetProperty(ctx, to.value(), keys[i].atom, v);
    else
      JS_FreeValue(ctx, JS_GetException(ctx));
    JS_FreeAtom(ctx, keys[i].atom);
  }
  js_free(ctx, keys);
  return to;
}

void default_property(JSContext* ctx, JSValueConst obj, const char* name, JSValue value) {
  hvalue had(JS_GetPropertyStr(ctx, obj, name));
  if (JS_IsUndefined(had.value()))
    JS_SetPropertyStr(ctx, obj, name, value);
  else
    JS_FreeValue(ctx, value);
}

// Runs the window modally and takes its close value out of it.
JSValue run_modal(xcontext& c, html::view* v) {
  tool::handle<html::view> hold(v);
  auto* w = dynamic_cast<xview*>(v);
  if (!w) return JS_UNDEFINED;
  const bool given = v->do_modal();
  tool::value result = w->close_value;
  w->close_value = tool::value();
  return given ? to_js<tool::value>(c, result) : JS_UNDEFINED;
}

}  // namespace

JSValue window_modal(xcontext& c, window_ref self, hvalue what) {
  JSContext* ctx = c.context;
  if (!c.get_document()) return JS_UNDEFINED;
  if (self->is_closing()) throw om::type_error("parent window is closing");
  if (xview* existing = window_from_js_or_null(ctx, what.value())) return run_modal(c, existing);
  hvalue params;
  const bool is_object = JS_IsObject(what.value());
  hvalue url = is_object ? hvalue(JS_GetPropertyStr(ctx, what.value(), "url")) : hvalue(JS_UNDEFINED);
  hvalue markup = is_object ? hvalue(JS_GetPropertyStr(ctx, what.value(), "html")) : hvalue(JS_UNDEFINED);
  if (JS_ToBool(ctx, url.value()) > 0 || JS_ToBool(ctx, markup.value()) > 0) {
    params = copy_of(ctx, what.value());
    default_property(ctx, params.value(), "caption", JS_NewString(ctx, ""));
  } else {
    const tool::ustring name(tool::make_slice(msgbox_url)(7u));
    const tool::slice<uint8_t> bytes = gool::builtin_resource(name.c_str());
    if (!bytes.length) return JS_UNDEFINED;
    params = hvalue(JS_NewObject(ctx));
    JS_SetPropertyStr(ctx, params.value(), "html",
                      JS_NewStringLen(ctx, reinterpret_cast<const char*>(bytes.start), bytes.length));
    JS_SetPropertyStr(ctx, params.value(), "url", JS_NewString(ctx, msgbox_url));
    JS_SetPropertyStr(ctx, params.value(), "parameters", JS_DupValue(ctx, what.value()));
    JS_SetPropertyStr(ctx, params.value(), "caption", JS_NewString(ctx, ""));
    JS_SetPropertyStr(ctx, params.value(), "direct", JS_FALSE);
  }
  default_property(ctx, params.value(), "type", JS_NewInt32(ctx, html::WINDOW_DIALOG));
  default_property(ctx, params.value(), "alignment", JS_NewInt32(ctx, -5));
  hvalue object(new_class_object(ctx, window_class_id, "Window"));
  tool::handle<html::view> v = xview::create_window(c, params.value(), object.value(), self.v, html::WINDOW_DIALOG);
  if (!v) return JS_UNDEFINED;
  return run_modal(c, v);
}

bool window_do_event(xcontext& c, window_ref self, tool::string mode) {
  static const struct {
    const char* name;
    int code;
  } modes[] = {{"wait", 0}, {"noWait", 1}, {"untilQuit", 2}, {"untilMouseUp", 3}, {"I/O", 4}};
  int code = 0;
  for (const auto& m : modes)
    if (mode == tool::string(m.name)) code = m.code;
  bool ok = true;
  self->run_event_loop(code, ok);
  return ok;
}

}  // namespace dvjs
