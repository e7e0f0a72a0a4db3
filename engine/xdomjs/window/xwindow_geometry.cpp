// The Window members of geometry and screens: "move" and "moveTo" place a
// window, "box" measures its client area, its frame or the cursor in one
// of the coordinate spaces, "screenBox" and the static members describe the
// monitors.
//
// Device pixels are the screen's; DIPs are 1/96 inch. "box" converts with
// the view's resolution (floats), the monitor space and "moveTo" with the
// monitor's own DPI (integers, truncated).
#include <algorithm>
#include <cstring>

#include "engine/html/view/html_application.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/window/xview.h"
#include "engine/xdomjs/window/xwindow_members.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

html::application* app() { return dynamic_cast<html::application*>(gool::app()); }

bool monitor_record(int index, html::monitor_info& out) {
  html::application* a = app();
  return a && a->get_monitor_info(index, out);
}

bool is(const tool::string& s, const char* name) { return strcmp(s.c_str(), name) == 0; }

// Device pixels to DIPs with the monitor's resolution, truncated.
rect_f monitor_dips(const html::recti& r, const html::monitor_info& m) {
  auto x = [&](int v) { return float(v * 96 / m.dpi_x); };
  auto y = [&](int v) { return float(v * 96 / m.dpi_y); };
  return rect_f(x(r.left()), y(r.top()), x(r.right()), y(r.bottom()));
}

rect_f floats(const html::recti& r) {
  return rect_f(float(r.left()), float(r.top()), float(r.right()), float(r.bottom()));
}

JSValue rect_value(xcontext& c, html::view* v, const tool::string& form, rect_f r, bool device_pixels) {
  hvalue out;
  c.rect_to_js(out, v, form.c_str(), r, device_pixels);
  return out.detach();
}

// "frame", "workarea", "device", "isPrimary" and "snapshot" of a monitor;
// false for another word. `dips` converts the rectangles with the
// monitor's DPI, else they go out as device pixels.
bool monitor_answer(xcontext& c, int index, const html::monitor_info& m, const tool::string& what,
                    const tool::string& form, bool dips, JSValue& out) {
  if (is(what, "frame") || is(what, "workarea")) {
    const html::recti& r = is(what, "frame") ? m.monitor : m.work;
    out = rect_value(c, nullptr, form, dips ? monitor_dips(r, m) : floats(r), true);
  } else if (is(what, "device")) {
    out = to_js<tool::ustring>(c, m.name);
  } else if (is(what, "isPrimary")) {
    out = JS_NewBool(c, m.primary);
  } else if (is(what, "snapshot")) {
    // an Image of the monitor's pixels; null when they cannot be read
    html::application* a = app();
    tool::handle<gool::image> shot = a ? a->monitor_snapshot(index) : tool::handle<gool::image>();
    out = shot ? image_to_value(c, shot.ptr()) : JS_NULL;
  } else {
    return false;
  }
  return true;
}

// The index of the window's monitor; -1 when it is none of the list.
int w_monitor(html::view* w) {
  html::application* a = app();
  return a ? a->monitor_of_window(w) : -1;
}

html::recti moved(html::recti r, int dx, int dy) {
  r += html::pointi(dx, dy);
  return r;
}

bool movable(html::view* v) {
  const int kind = v->view_kind();
  return kind == 1 || kind == 2;
}

// Where a script may place a window: coordinates within +-2^24 and sizes
// within 0..2^24 device pixels (far past any screen), so that a corner, a
// size or a frame margin added to them stays inside int. NaN is 0.
constexpr double placement_limit = double(1 << 24);
int placement(double v, double low) {
  if (!(v == v)) return 0;
  return int(std::clamp(v, low, placement_limit));
}
int coordinate_of(double v) { return placement(v, -placement_limit); }
int extent_of(double v) { return placement(v, 0); }

}  // namespace

JSValue window_box(xcontext& c, window_ref self, tool::string form, tool::string part, tool::string space,
                   optional_bool device_pixels) {
  xview* w = self.v;
  bool in_pixels = device_pixels.is_defined() && device_pixels.val();
  const html::sizei client = w->get_client_size();
  html::recti r(0, 0, client.x, client.y);
  const bool screen = is(space, "screen") || is(space, "desktop");
  const bool monitor = is(space, "monitor");
  const bool known = is(part, "client") || is(part, "border") || is(part, "cursor");
  if (known) {
    const html::pointi origin = w->get_client_position();
    if (is(part, "border")) {
      const html::sizei ws = w->get_window_size();
      const html::pointi at = w->get_window_position();
      r = html::recti(at.x, at.y, at.x + ws.x, at.y + ws.y);
      if (!screen && !monitor) r = moved(r, -origin.x, -origin.y);
    } else {
      if (is(part, "cursor")) {
        const html::pointi p = w->get_cursor_position();
        r = html::recti(p.x, p.y, p.x, p.y);
      }
      if (screen || monitor) r = moved(r, origin.x, origin.y);
    }
    if (monitor) {
      html::monitor_info m;
      if (monitor_record(w_monitor(w), m)) {
        r = moved(r, -m.monitor.left(), -m.monitor.top());
        if (!in_pixels) return rect_value(c, w, form, monitor_dips(r, m), true);
      }
    }
  }
  return rect_value(c, w, form, floats(r), in_pixels);
}

int window_screen(xcontext&, window_ref self) { return w_monitor(self.v); }

JSValue window_screen_box(xcontext& c, window_ref self, tool::string what, tool::string form,
                          optional_bool device_pixels) {
  const int index = w_monitor(self.v);
  html::monitor_info m;
  if (index < 0 || !monitor_record(index, m)) return JS_UNDEFINED;
  const bool in_pixels = device_pixels.is_undefined() || device_pixels.val();
  if (!in_pixels && (is(what, "frame") || is(what, "workarea"))) {
    const html::recti& r = is(what, "frame") ? m.monitor : m.work;
    return rect_value(c, self.v, form, floats(r), false);
  }
  JSValue out = JS_UNDEFINED;
  if (!monitor_answer(c, index, m, what, form, false, out)) throw om::type_error("unknown option");
  return out;
}

JSValue window_static_screen_box(xcontext& c, optional_int monitor, tool::string what, tool::string form,
                                 optional_bool device_pixels) {
  const int index = monitor.is_defined() ? monitor.val() : -1;
  html::monitor_info m;
  if (!monitor_record(index, m)) return JS_UNDEFINED;
  if (is(what, "devicePixelRatio")) return JS_NewFloat64(c, double(m.dpi_x) / 96.0);
  if (is(what, "snapshot")) {
    JSValue out = JS_UNDEFINED;
    monitor_answer(c, monitor.is_defined() ? monitor.val() : 0, m, what, form, false, out);
    return out;
  }
  const bool dips = device_pixels.is_defined() && !device_pixels.val();
  JSValue out = JS_UNDEFINED;
  if (!monitor_answer(c, index, m, what, form, dips, out)) throw om::type_error("unknown option");
  return out;
}

int window_screens(xcontext&, JSValueConst) {
  html::application* a = app();
  return a ? a->monitor_count() : 0;
}

bool window_move(xcontext& c, window_ref self, hvalue hx, hvalue hy, optional_int width, optional_int height,
                 bool client) {
  // a missing coordinate is 0; one that is no number is "int expected"
  auto coordinate = [&](const hvalue& v) {
    if (v.is_void()) return 0;
    if (!JS_IsNumber(v)) throw om::type_error("int expected");
    return from_js<int>(c, v);
  };
  const int x = coordinate_of(coordinate(hx)), y = coordinate_of(coordinate(hy));
  xview* w = self.v;
  html::sizei size = client ? w->get_client_size() : w->get_window_size();
  if (width.is_defined() && height.is_defined()) size = html::sizei(width.val(), height.val());
  size = html::sizei(extent_of(size.x), extent_of(size.y));
  if (!movable(w)) return false;
  w->move_window(html::recti(x, y, x + size.x, y + size.y), client);
  return true;
}

bool window_move_to(xcontext& c, window_ref self, hvalue hmonitor, hvalue hx, hvalue hy, tool::float_v width,
                    tool::float_v height, bool client) {
  // missing values are 0; a monitor that is no number is "int expected",
  // a coordinate that is none "number expected"
  auto number = [&](const hvalue& v, const char* error) {
    if (v.is_void()) return 0.0;
    if (!JS_IsNumber(v)) throw om::type_error(error);
    return from_js<double>(c, v);
  };
  const double y = number(hy, "number expected"), x = number(hx, "number expected");
  const int monitor = int(number(hmonitor, "int expected"));
  xview* w = self.v;
  html::monitor_info m;
  bool found = monitor_record(monitor, m);
  if (!found && !monitor_record(0, m)) return false;
  if (!movable(w)) return found;
  double dw = 0, dh = 0;
  if (width.is_defined() && height.is_defined()) {
    dw = width.val();
    dh = height.val();
  } else {
    // the current size in DIPs of the view
    const html::sizei s = client ? w->get_client_size() : w->get_window_size();
    const html::sizei ppi = w->get_ppi();
    dw = double(s.x) * 96 / double(ppi.x > 0 ? ppi.x : 96);
    dh = double(s.y) * 96 / double(ppi.y > 0 ? ppi.y : 96);
  }
  auto px = [&](double v) { return double(v) * m.dpi_x / 96; };
  auto py = [&](double v) { return double(v) * m.dpi_y / 96; };
  int left = coordinate_of(px(x)) + m.monitor.left(), top = coordinate_of(py(y)) + m.monitor.top();
  int rw = std::min(extent_of(px(dw)), m.work.width()), rh = std::min(extent_of(py(dh)), m.work.height());
  if (left < m.work.left())
    left = m.work.left();
  else if (left + rw > m.work.right())
    left = m.work.right() - rw;
  if (top < m.work.top())
    top = m.work.top();
  else if (top + rh > m.work.bottom())
    top = m.work.bottom() - rh;
  w->move_window(html::recti(left, top, left + rw, top + rh), client);
  return found;
}

}  // namespace dvjs
