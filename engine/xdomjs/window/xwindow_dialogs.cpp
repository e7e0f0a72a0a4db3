// Window members that ask the user for files and folders through the
// window's desktop dialogs, answering "file://" URLs.
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_url.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow_members.h"
#include "platform/window/pl_window.h"

namespace dvjs {

namespace {

// An option's text; `fallback` when the property is missing.
template <class T> T option(xcontext& c, JSValueConst options, const char* name, const T& fallback) {
  if (!JS_IsObject(options)) return fallback;
  hvalue v(JS_GetPropertyStr(c.context, options, name));
  if (JS_IsException(v.value())) throw om::js_error(hvalue(JS_EXCEPTION));
  if (JS_IsUndefined(v.value())) return fallback;
  return from_js<T>(c.context, v.value());
}

tool::ustring local_path(const tool::ustring& path) {
  return path.length() ? tool::url::file_url_to_path(path.chars()) : path;
}

JSValue url_text(JSContext* ctx, const tool::ustring& path) {
  return to_js<tool::string>(ctx, tool::url::path_to_url(path.chars()));
}

// Where the desktop has no way to show the dialog, the user is told so in
// the engine's own message box (the debug output already says it).
void tell_missing_dialog(xcontext& c, window_ref self) {
  // Without a display there is no one to show the box to.
  if (!self->file_dialogs_missing() || platform::window_headless()) return;
  hvalue params(JS_NewObject(c.context));
  JS_SetPropertyStr(c.context, params.value(), "type", JS_NewString(c.context, "warning"));
  JS_SetPropertyStr(c.context, params.value(), "content",
                    JS_NewString(c.context,
                                 "No file dialog can be shown here. Install zenity or kdialog, or run the desktop's "
                                 "portal (xdg-desktop-portal), and try again."));
  hvalue answer(window_modal(c, self, params));
}

// What a dialog that gave no answer answers: `cancelled` when the user
// cancelled it, undefined when no dialog could be shown (the user is told
// so), so that a script tells the two apart.
JSValue nothing_chosen(xcontext& c, window_ref self, JSValue cancelled) {
  if (!self->file_dialogs_missing()) return cancelled;
  JS_FreeValue(c.context, cancelled);
  tell_missing_dialog(c, self);
  return JS_UNDEFINED;
}

}  // namespace

JSValue window_select_file(xcontext& c, window_ref self, hvalue options) {
  JSValueConst o = options.value();
  const tool::ustring filter = option(c, o, "filter", tool::ustring(u"All Files (*.*)|*.*"));
  const tool::ustring extension = option(c, o, "extension", tool::ustring(u"html"));
  const tool::ustring path = local_path(option(c, o, "path", tool::ustring()));
  const tool::string mode = option(c, o, "mode", tool::string("open"));
  const tool::ustring caption = option(c, o, "caption", tool::ustring(u"Select file:"));
  const bool multiple =
      JS_IsObject(o) && from_js<bool>(c.context, hvalue(JS_GetPropertyStr(c.context, o, "multiple")).value());
  if (!filter.length()) return JS_NULL;
  const int kind = (mode == tool::string("open-multiple") || multiple) ? 1 : mode == tool::string("save") ? 2 : 0;
  const tool::array<tool::ustring> chosen = self->ask_file_name(kind, caption, path, extension.c_str(), filter);
  if (!chosen.size()) return nothing_chosen(c, self, JS_NULL);
  if (chosen.size() == 1) return url_text(c.context, chosen[0]);
  JSValue arr = JS_NewArray(c.context);
  for (int i = 0; i < chosen.size(); ++i)
    JS_SetPropertyUint32(c.context, arr, uint32_t(i), url_text(c.context, chosen[i]));
  return arr;
}

JSValue window_select_folder(xcontext& c, window_ref self, hvalue options) {
  JSValueConst o = options.value();
  const tool::ustring caption = option(c, o, "caption", tool::ustring(u"Select folder:"));
  tool::ustring path = local_path(option(c, o, "path", tool::ustring()));
  if (!self->ask_folder(caption, path)) return nothing_chosen(c, self, JS_NewString(c.context, ""));
  return url_text(c.context, path);
}

}  // namespace dvjs
