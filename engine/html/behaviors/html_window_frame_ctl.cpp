#include "engine/html/behaviors/html_window_frame_ctl.h"

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_events.h"
#include "engine/html/events/html_frame_parts.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_sysinfo.h"

namespace html {

ctl* make_window_frame() { return new behavior::window_frame_ctl(); }

}  // namespace html

namespace html::behavior {

namespace {

// The system's frame width and height metrics.
enum : int { METRIC_FRAME_WIDTH = 32, METRIC_FRAME_HEIGHT = 33 };
// The corner band around the inner area.
constexpr int CORNER_BAND = 10;

bool starts_with(tool::slice<char16_t> text, const char16_t* prefix) {
  const tool::slice<char16_t> p = tool::make_slice(prefix);
  return text.length >= p.length && tool::slice<char16_t>(text.start, p.length) == p;
}

bool carries_mouse_behavior(element* e) {
  for (ctl* b = e->behaviors; b; b = b->next)
    if (b->is_subscribed(EVENT_GROUP_MOUSE)) return true;
  return false;
}

// Maximised toggles with shown: the command of "window-max*" and of a
// double click on the caption.
void toggle_maximized(view& v) {
  v.show_window(v.get_window_state() == WINDOW_MAXIMIZED ? WINDOW_SHOWN : WINDOW_MAXIMIZED);
}

// The resize edge of a point against the inner area, 0 for none: the
// corner bands first, wherever the point lies, then the sides outside.
int edge_at(const recti& inner, pointi p) {
  const bool near_left = p.x<inner.left() + CORNER_BAND, near_right = p.x> inner.right() - CORNER_BAND;
  if (p.y < inner.top() + CORNER_BAND) {
    if (near_left) return FRAME_TOPLEFT;
    if (near_right) return FRAME_TOPRIGHT;
  } else if (p.y > inner.bottom() - CORNER_BAND) {
    if (near_left) return FRAME_BOTTOMLEFT;
    if (near_right) return FRAME_BOTTOMRIGHT;
  }
  if (p.y < inner.top()) return FRAME_TOP;
  if (p.y > inner.bottom()) return FRAME_BOTTOM;
  if (p.x < inner.left()) return FRAME_LEFT;
  if (p.x > inner.right()) return FRAME_RIGHT;
  return 0;
}

}  // namespace

window_frame_ctl::window_frame_ctl() : ctl(EVENT_GROUP_MOUSE | EVENT_GROUP_BEHAVIOR) {}

int window_frame_ctl::get_ctl_type() const { return CTL_NO_TYPE; }

tool::ustring window_frame_ctl::role_of(view& v, element* e) {
  if (e->attributes.exists(ATTR_ROLE)) return e->attributes.get(ATTR_ROLE);
  if (style* s = e->get_style(&v)) return s->role;
  return tool::ustring();
}

bool window_frame_ctl::has_role_on_walk(view& v, element* from, tool::slice<char16_t> role) {
  for (element* e = from; e; e = e->parent_element()) {
    if (role_of(v, e).chars() == role) return true;
    if (carries_mouse_behavior(e)) return false;
  }
  return false;
}

gool::geom::size_t<int> window_frame_ctl::get_border_size(view& v, element* e) {
  const symbol_v name(gool::symbol_of(tool::string("window-resizable")).id());
  if (e && e->attributes.exists(name)) {
    length_v l;
    l.parse(e->attributes.get(name).chars(), 0);
    if (l.is_defined()) {
      const int px = l.pixels_int(length_v(16.0, unit_type::px), 0, 0, false, &v);
      return gool::geom::size_t<int>(px, px);
    }
  }
  return gool::geom::size_t<int>(v.get_system_metric(METRIC_FRAME_WIDTH), v.get_system_metric(METRIC_FRAME_HEIGHT));
}

int window_frame_ctl::hit_test(view& v, element* e, pointi at, element* under) {
  if (v.is_resizable() && v.get_window_state() != WINDOW_FULL_SCREEN) {
    document* d = v.doc();
    if (!d) return FRAME_CLIENT;
    d->relayout_in_place(&v);
    const gool::geom::size_t<int> border = get_border_size(v, e);
    recti client(v.get_client_size());
    client.deflate(recti(border.x, border.y, border.x, border.y));
    // A root not laid out yet has no box: the client area stands for it.
    const recti root = d->box_pos_in(&v, SPACE_VIEW);
    const recti inner = root.empty() ? client : root & client;
    if (const int edge = edge_at(inner, at)) return edge;
  }
  element* target = under ? under : v.find_element_at(at, true);
  if (has_role_on_walk(v, target, tool::make_slice(u"window-icon"))) return FRAME_SYSMENU;
  if (has_role_on_walk(v, target, tool::make_slice(u"window-corner"))) return FRAME_BOTTOMRIGHT;
  if (tool::get_os_version() >= tool::WIN_11 && has_role_on_walk(v, target, tool::make_slice(u"window-maximize")))
    return FRAME_MAXBUTTON;
  if (has_role_on_walk(v, target, tool::make_slice(u"window-caption"))) return FRAME_CAPTION;
  return FRAME_CLIENT;
}

bool window_frame_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.is_sinking() || evt.event_code() != EVENT_BUTTON_CLICK) return false;
  element* target = evt.target.ptr();
  if (!target) return false;
  const tool::ustring role = role_of(v, target);
  if (!role.length()) return false;
  if (starts_with(role.chars(), u"window-min")) {
    v.show_window(WINDOW_MINIMIZED);
    return true;
  }
  if (starts_with(role.chars(), u"window-max")) {
    toggle_maximized(v);
    return true;
  }
  if (role == u"window-close") {
    v.close_window(true);
    return true;
  }
  return false;
}

bool window_frame_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  if (evt.is_sinking()) return false;
  switch (evt.event_code()) {
    case MOUSE_HIT_TEST: evt.set_data(tool::value(hit_test(v, e, evt.pos_view, evt.target.ptr()))); return true;
    case MOUSE_CHECK:
      if (hit_test(v, e, evt.pos_view, evt.target.ptr()) == FRAME_CLIENT) return false;
      evt.target = nullptr;
      return true;
    case MOUSE_DOUBLE_CLICK:
      if (hit_test(v, e, evt.pos_view, evt.target.ptr()) != FRAME_CAPTION || !v.is_maximizable()) return false;
      toggle_maximized(v);
      return true;
    default: return false;
  }
}

}  // namespace html::behavior
