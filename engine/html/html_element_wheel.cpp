// The wheel over an element that scrolls: its behaviors first, then the
// element's own scrolling by a step of its viewport per notch, within its
// content; and where the element's own scrollbars lie.
#include <utility>

#include "engine/html/html_behavior.h"
#include "engine/html/html_element.h"
#include "engine/html/html_events.h"
#include "engine/html/html_layout_data.h"
#include "engine/html/html_scroll_ctx.h"
#include "engine/html/html_used_style.h"
#include "engine/html/html_view.h"

namespace html {

namespace {

// What one notch scrolls: 18% of the viewport along the axis.
constexpr float WHEEL_STEP = 0.18f;

bool scrolls(const tool::int_v& overflow) {
  const int k = style_code(overflow);
  return k >= 2 && k <= 5;
}

int clamp(int x, int lo, int hi) { return x < lo ? lo : x > hi ? hi : x; }

} // namespace

bool element::is_over_scrollbar(view* v, gool::geom::point_t<int> at) {
  if (!ldata || ldata.ptr() == null_layout_data()) return false;
  const scrollbar* vs = ldata->sb.vsb();
  const scrollbar* hs = ldata->sb.hsb();
  const bool room = (is_built_in(vs) && vs->takes_room()) || (is_built_in(hs) && hs->takes_room());
  if (!room) return false;
  const gool::geom::rect_t<int> box(ldata->dim);
  return box.contains(at) && !client_rect(v).contains(at);
}

bool element::on_wheel(view* v, event_mouse& evt) {
  const tool::handle<element> hold(this);
  if (v->element_on_mouse(this, evt)) return true;
  // Ctrl with the wheel is a zoom, never a scroll.
  if (evt.key_state & KEY_STATE_CONTROL) return false;
  get_style(v);
  if (!ldata || ldata.ptr() == null_layout_data()) return false;
  const scrollbar* vs = ldata->sb.vsb();
  const scrollbar* hs = ldata->sb.hsb();
  const bool has_v = vs && vs->is_shown(), has_h = hs && hs->is_shown();
  if (!has_v && !has_h) return false;

  scroll_geometry g;
  get_scroll_geometry(v, g);
  const gool::geom::point_t<float> notches = evt.wheel_deltas();
  float dx = notches.x / 120.0f, dy = notches.y / 120.0f;
  if (evt.device != 5) {
    // A vertical wheel scrolls an element that scrolls only horizontally.
    const style& s = used_style_of(v, this);
    if (scrolls(s.overflow_x) && !scrolls(s.overflow_y) && dy != 0 && dx == 0) std::swap(dx, dy);
    dx *= WHEEL_STEP * float(g.client.x);
    dy *= WHEEL_STEP * float(g.client.y);
  }
  if (dx == 0 && dy == 0) return false;
  if (!has_valid_layout()) v->update(false);
  if (!has_v) dy = 0;
  if (!has_h) dx = 0;
  if (dx == 0 && dy == 0) return false;

  // The content spans at least the viewport.
  gool::geom::rect_t<int> content = g.extent;
  if (content.width() < g.client.x) content = gool::geom::rect_t<int>(0, content.p1.y, g.client.x, content.p2.y);
  if (content.height() < g.client.y) content = gool::geom::rect_t<int>(content.p1.x, 0, content.p2.x, g.client.y);
  const gool::geom::point_t<int> to(clamp(g.pos.x - int(dx), content.p1.x, content.p2.x - g.client.x),
                                    clamp(g.pos.y - int(dy), content.p1.y, content.p2.y - g.client.y));
  const gool::geom::point_t<int> delta(static_cast<int>(dx), static_cast<int>(dy));
  for (tool::handle<ctl> b = behaviors; b; b = b->next)
    if (b->on_scroll_request(*v, this, delta, 2)) return true;
  if (dy != 0) {
    event_scroll scroll(this, 13, true, to.y, 4, 0);
    on_scroll(v, scroll);
  }
  if (dx != 0) {
    event_scroll scroll(this, 13, false, to.x, 4, 0);
    on_scroll(v, scroll);
  }
  const bool moved = set_scroll_pos(v, to, true, true);
  if (moved) v->refresh_area(this, gool::geom::rect_t<int>());
  // A popup keeps its wheel even at the end of its content.
  return moved || is_popup_element(v);
}

} // namespace html
