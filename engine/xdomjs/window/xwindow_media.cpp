// Window members over the view's media variables, and the immediate paint.
#include "engine/gool/gool_gl_host.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow_members.h"

namespace dvjs {

JSValue window_media_var(xcontext& c, window_ref self, tool::string name, hvalue value) {
  const tool::ustring key(name);
  html::media_var_table& vars = self->get_media_vars();
  if (value.is_defined() && !JS_IsUndefined(value.value())) {
    vars[key] = from_js<tool::value>(c.context, value.value());
    self->refresh_media(true);
    return JS_UNDEFINED;
  }
  // a name read before it is set is listed from then on, empty
  return to_js<tool::value>(c.context, vars[key]);
}

JSValue window_media_vars(xcontext& c, window_ref self, hvalue values) {
  if (values.is_defined() && !JS_IsUndefined(values.value())) {
    tool::value map = from_js<tool::value>(c.context, values.value());
    map.resolve_proxies();
    // only a map names variables; other values add none
    if (map.is_map()) self->set_media_vars(map, false, true);
    return JS_UNDEFINED;
  }
  const html::media_var_table& vars = self->get_media_vars();
  tool::value map = tool::value::make_map();
  for (int i = 0; i < vars.size(); ++i) map.set_item(tool::value(vars.key(i)), vars.value(i));
  return to_js<tool::value>(c.context, map);
}

// The back end that draws the window, by name.
tool::ustring window_graphics_backend(xcontext&, window_ref self) { return self->backend_name(); }

// Whether the window's canvases can get a GL context: the OpenGL back end
// shares its own, the others lend offscreen ones where a GL can be made.
bool window_supports_webgl(xcontext&, window_ref self) {
  gool::gl_host* h = self->get_gl_host();
  return h && h->available();
}

bool window_update(xcontext&, window_ref self) {
  self->update_window();
  return true;
}

}  // namespace dvjs
