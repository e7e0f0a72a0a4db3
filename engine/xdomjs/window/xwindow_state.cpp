// The Window members of state and frame: the show state, the frame type,
// the backdrop, caption and icon, the size limits and ratio, the switches,
// the activity questions, animations, the notification-area icon and the
// attention request. Every value lives in the window; these only convert.
#include <cstring>

#include "engine/html/view/html_view.h"
#include "engine/tool/tl_enum_def.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow_members.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

// The frame types by their code.
const char* const frame_names[] = {"standard", "transparent", "solid", "solid-with-shadow", "extended"};

JSValue size_array(xcontext& c, bool have, html::sizei s) {
  JSValue arr = JS_NewArray(c);
  if (have && !JS_IsException(arr)) {
    JS_SetPropertyUint32(c, arr, 0, JS_NewInt32(c, s.x));
    JS_SetPropertyUint32(c, arr, 1, JS_NewInt32(c, s.y));
  }
  return arr;
}

// [width, height] from an Array of integers; any other length clears the
// limit (0, 0).
html::sizei size_from_array(xcontext& c, JSValueConst v) {
  if (JS_IsArray(c, v) <= 0) throw om::type_error("Array expected");
  hvalue len(JS_GetPropertyStr(c, v, "length"));
  const int n = from_js<int>(c, len);
  tool::array<int> items;
  for (int i = 0; i < n; ++i) {
    hvalue item(JS_GetPropertyUint32(c, v, uint32_t(i)));
    if (!JS_IsNumber(item)) throw om::type_error("int expected");
    items.push(from_js<int>(c, item));
  }
  return n == 2 ? html::sizei(items[0], items[1]) : html::sizei(0, 0);
}

}  // namespace

int window_get_state(xcontext&, window_ref self) { return self->get_window_state(); }

void window_set_state(xcontext& c, window_ref self, hvalue state) {
  if (!JS_IsNumber(state)) throw om::type_error("int expected");
  self->show_window(from_js<int>(c, state));
}

tool::string window_get_frame_type(xcontext&, window_ref self) {
  const int t = self->get_frame_type();
  return tool::string(t >= 1 && t <= 4 ? frame_names[t] : frame_names[0]);
}

void window_set_frame_type(xcontext&, window_ref self, tool::string name) {
  for (int i = 0; i < 5; ++i)
    if (strcmp(name.c_str(), frame_names[i]) == 0) {
      self->set_frame_type(i);
      return;
    }
  // another name changes nothing
}

tool::ustring window_get_blur_behind(xcontext&, window_ref self) {
  const uint32_t word = self->get_blur_behind();
  const html::enum_def& def = html::enum_def_of<html::blur_behind>();
  if (word == 0) return tool::ustring(def.items[0].name);
  tool::ustring out;
  for (const html::enum_def::item& it : def.items) {
    if (!(uint32_t(it.value) & word)) continue;
    if (out.length()) out += u' ';
    out += tool::ustring(it.name);
  }
  return out;
}

void window_set_blur_behind(xcontext&, window_ref self, tool::ustring names) {
  const html::enum_def& def = html::enum_def_of<html::blur_behind>();
  tool::int_v word;
  tool::slice<char16_t> rest = names.chars();
  while (rest.length) {
    const tool::slice<char16_t> piece = rest.chop(u' ');
    if (!piece.length) continue;
    for (const html::enum_def::item& it : def.items) {
      if (!(piece == tool::slice<char16_t>(it.name, uint32_t(std::char_traits<char16_t>::length(it.name))))) continue;
      // a zero name ("none", "source-auto") starts the word again
      word = it.value ? int(word.val() | it.value) : 0;
      break;
    }
  }
  if (word.is_undefined()) throw om::type_error("invalid blurbehind value");
  self->set_blur_behind(uint32_t(word.val()));
}

tool::ustring window_get_caption(xcontext&, window_ref self) { return self->get_window_caption(); }

void window_set_caption(xcontext&, window_ref self, tool::ustring text) { self->set_window_caption(text); }

// The icon reads as a new Image of the window's stored image, or null;
// a value that is no Image counts as none, which removes the icons.
JSValue window_get_icon(xcontext& c, window_ref self) {
  gool::image* img = self->get_window_icon();
  return img ? image_to_value(c, img) : JS_NULL;
}

void window_set_icon(xcontext&, window_ref self, hvalue v) { self->set_window_icon(image_from_value(v.value())); }

JSValue window_get_min_size(xcontext& c, window_ref self) {
  html::sizei s;
  const bool have = self->get_min_size(s);
  return size_array(c, have, s);
}

void window_set_min_size(xcontext& c, window_ref self, hvalue size) {
  self->set_min_size(size_from_array(c, size.value()));
}

JSValue window_get_max_size(xcontext& c, window_ref self) {
  html::sizei s;
  const bool have = self->get_max_size(s);
  return size_array(c, have, s);
}

void window_set_max_size(xcontext& c, window_ref self, hvalue size) {
  self->set_max_size(size_from_array(c, size.value()));
}

JSValue window_get_aspect_ratio(xcontext& c, window_ref self) {
  const tool::float_v r = self->get_aspect_ratio();
  return r.is_defined() ? JS_NewFloat64(c, double(r.val())) : JS_NULL;
}

void window_set_aspect_ratio(xcontext& c, window_ref self, hvalue ratio) {
  self->set_aspect_ratio(from_js<tool::float_v>(c, ratio.value()));
}

bool window_get_resizable(xcontext&, window_ref self) { return self->is_resizable(); }
void window_set_resizable(xcontext&, window_ref self, bool on) { self->set_resizable_flag(on); }
bool window_get_minimizable(xcontext&, window_ref self) { return self->is_minimizable(); }
void window_set_minimizable(xcontext&, window_ref self, bool on) { self->set_minimizable(on); }
bool window_get_maximizable(xcontext&, window_ref self) { return self->is_maximizable(); }
void window_set_maximizable(xcontext&, window_ref self, bool on) { self->set_maximizable(on); }
bool window_get_topmost(xcontext&, window_ref self) { return self->is_topmost(); }
void window_set_topmost(xcontext&, window_ref self, bool on) { self->set_topmost(on); }
bool window_get_enabled(xcontext&, window_ref self) { return self->is_window_enabled(); }

void window_set_enabled(xcontext&, window_ref self, bool on) {
  self->input_disabled = on ? 0 : 1;
  if (on)
    if (html::element* f = self->remembered_focus.ptr()) self->set_focus_element(f, 0, false);
  self->enable_window(on);
}

bool window_is_active(xcontext&, window_ref self) { return self->is_window_active(); }

JSValue window_is_on_active_space(xcontext&, window_ref self) {
  const tool::byte_v on = self->is_on_active_space();
  return on.is_undefined() ? JS_UNDEFINED : JS_NewBool(nullptr, on.val() != 0);
}

bool window_get_animations(xcontext&, window_ref self) {
  return !(self->animations_disabled.is_defined() && self->animations_disabled.val());
}

void window_set_animations(xcontext&, window_ref self, bool on) { self->animations_disabled = on ? 0 : 1; }

JSValue window_tray_icon(xcontext& c, window_ref self, hvalue request) {
  const JSValueConst v = request.value();
  if (JS_IsObject(v)) {
    // "image": the picture of an Image (anything else gives none)
    hvalue image(JS_GetPropertyStr(c, v, "image"));
    if (JS_IsException(image)) throw exec_exception();
    hvalue text(JS_GetPropertyStr(c, v, "text"));
    if (JS_IsException(text)) throw exec_exception();
    gool::image* picture = image_from_value(image.value());
    const tool::ustring tip = from_js<tool::ustring>(c, text);
    if (!picture && !tip.length()) return JS_NULL;
    self->show_tray_icon(picture, tip);
    return JS_TRUE;
  }
  if (!JS_IsString(v)) return JS_NULL;
  const tool::string word = from_js<tool::string>(c, v);
  if (word == "remove") {
    self->remove_tray_icon();
    return JS_TRUE;
  }
  if (word == "place") {
    html::recti r;
    if (!self->get_tray_icon_place(r)) return JS_NULL;
    JSValue arr = JS_NewArray(c);
    const int parts[] = {r.left(), r.top(), r.width(), r.height()};
    for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(c, arr, i, JS_NewInt32(c, parts[i]));
    return arr;
  }
  return JS_NULL;
}

bool window_request_attention(xcontext&, window_ref self, tool::string kind) {
  int code = 0;
  if (strncmp(kind.c_str(), "info", 4) == 0)
    code = 1;
  else if (kind == "alert")
    code = 2;
  return self->request_attention(code);
}

}  // namespace dvjs
