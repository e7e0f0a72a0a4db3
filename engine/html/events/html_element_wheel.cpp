// The wheel over an element that scrolls: its behaviors first, then the
// element's own scrolling by its wheel step per notch, animated through
// its scroll animator or at once within its content; and where the
// element's own scrollbars lie.
#include <utility>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// What one notch scrolls unless the scroll manner says otherwise: 18% of
// the viewport along the axis.
constexpr float WHEEL_STEP_PERCENT = 18.0f;

// A wheel step in device pixels against the viewport along the axis.
int step_pixels(view* v, const length_v& step, gool::geom::size_t<int> viewport, bool vertical) {
  return step.pixels_int(length_v(), viewport.x, viewport.y, vertical, v);
}

bool scrolls(const tool::int_v& overflow) {
  const int k = style_code(overflow);
  return k >= 2 && k <= 5;
}

int clamp(int x, int lo, int hi) { return x < lo ? lo : x > hi ? hi : x; }

}  // namespace

gool::geom::point_t<int> wheel_scroll_target(gool::geom::point_t<int> pos, gool::geom::point_t<int> delta,
                                             const gool::geom::rect_t<int>& content, gool::geom::size_t<int> viewport,
                                             bool animated) {
  const int over_x = animated ? viewport.x / 3 : 0, over_y = animated ? viewport.y / 3 : 0;
  return gool::geom::point_t<int>(clamp(pos.x - delta.x, content.p1.x - over_x, content.p2.x - viewport.x + over_x),
                                  clamp(pos.y - delta.y, content.p1.y - over_y, content.p2.y - viewport.y + over_y));
}

scrollbar* element::h_scrollbar() const {
  if (!ldata || ldata.ptr() == null_layout_data()) return nullptr;
  scrollbar* sb = ldata->sb().hsb();
  return is_built_in(sb) ? sb : nullptr;
}

scrollbar* element::v_scrollbar() const {
  if (!ldata || ldata.ptr() == null_layout_data()) return nullptr;
  scrollbar* sb = ldata->sb().vsb();
  return is_built_in(sb) ? sb : nullptr;
}

bool element::is_over_scrollbar(view* v, gool::geom::point_t<int> at) {
  if (!ldata || ldata.ptr() == null_layout_data() || !ldata->sb().internals) return false;
  if (!ldata->sb().internals->bars_placed) place_scrollbars(v);
  return ldata->sb().hit_test(at);
}

bool element::on_wheel(view* v, event_mouse& evt) {
  const tool::handle<element> hold(this);
  if (v->element_on_mouse(this, evt)) return true;
  // Ctrl with the wheel is a zoom, never a scroll.
  if (evt.key_state & KEY_STATE_CONTROL) return false;
  get_style(v);
  if (!ldata || ldata.ptr() == null_layout_data()) return false;
  const scrollbar* vs = ldata->sb().vsb();
  const scrollbar* hs = ldata->sb().hsb();
  const bool has_v = vs && vs->is_shown(), has_h = hs && hs->is_shown();
  if (!has_v && !has_h) return false;
  const style& s = used_style_of(v, this);
  const bool animated = s.scroll_wheel_animation(true);

  scroll_geometry g;
  get_scroll_geometry(v, g);
  const gool::geom::point_t<float> notches = evt.wheel_deltas();
  float dx = notches.x / 120.0f, dy = notches.y / 120.0f;
  if (evt.device != 5) {
    // A vertical wheel scrolls an element that scrolls only horizontally.
    if (scrolls(s.overflow_x) && !scrolls(s.overflow_y) && dy != 0 && dx == 0) std::swap(dx, dy);
    length_v step;
    step.set_percent(WHEEL_STEP_PERCENT);
    dx *= float(step_pixels(v, s.scroll_wheel_step(false, step), g.client, false));
    dy *= float(step_pixels(v, s.scroll_wheel_step(true, step), g.client, true));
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

  const gool::geom::point_t<int> to =
      wheel_scroll_target(g.pos, gool::geom::point_t<int>(int(dx), int(dy)), content, g.client, animated);
  if (animated) {
    // The animator may carry the content up to a third of the viewport
    // past its ends (it brings it back when it stops); the wheel never
    // asks for more than that.
    const gool::geom::size_t<float> d = v->to_dips(float(g.pos.x - to.x), float(g.pos.y - to.y));
    const gool::geom::point_t<float> delta(d.x, d.y);
    scroll_by_animation(v, this, delta, int(evt.device));
    return true;
  }

  for (tool::handle<ctl> b = behaviors; b; b = b->next)
    if (b->handle_scroll_by(*v, this, float(int(dx)), float(int(dy)), 2)) return true;
  if (dy != 0) {
    event_scroll scroll(this, SCROLL_CODE_NOTIFICATION, true, to.y, SCROLL_SOURCE_WHEEL, 0);
    on_scroll(v, scroll);
  }
  if (dx != 0) {
    event_scroll scroll(this, SCROLL_CODE_NOTIFICATION, false, to.x, SCROLL_SOURCE_WHEEL, 0);
    on_scroll(v, scroll);
  }
  const bool moved = set_scroll_pos(v, to, true, true);
  if (moved) v->refresh_area(this, gool::geom::rect_t<int>());
  // A popup keeps its wheel even at the end of its content.
  return moved || is_popup_element(v);
}

bool element::start_scroll_animation(view* v, gool::geom::point_t<float> delta, int source, bool offer) {
  if (!v) return false;
  const tool::handle<element> hold(this);
  if (offer)
    for (tool::handle<ctl> b = behaviors; b; b = b->next)
      if (b->on_scroll_gesture(*v, this, delta.x, delta.y, source)) return true;
  if (delta.x != 0) scroll_inertia_x(v, this, delta.x, source);
  if (delta.y != 0) scroll_inertia_y(v, this, delta.y, source);
  return delta.x != 0 || delta.y != 0;
}

namespace {

// Holds one coordinate of a scroll position within 0 to `last`, adding the
// flag of the end it passed.
int hold_in_range(int& at, int last, int below_flag, int above_flag) {
  if (at < 0) {
    at = 0;
    return below_flag;
  }
  if (at > last) {
    at = last;
    return above_flag;
  }
  return 0;
}

}  // namespace

int element::check_scroll_limits(view* v, gool::geom::point_t<int>* corrected) {
  scroll_geometry g;
  get_scroll_geometry(v, g);
  gool::geom::point_t<int> p = g.pos;
  int edges = 0;
  // The last positions that still show the content's far ends.
  if (needs_v_scroll(v, g))
    edges |= hold_in_range(p.y, g.extent.p2.y - g.client.y, SCROLL_EDGE_TOP, SCROLL_EDGE_BOTTOM);
  if (needs_h_scroll(v, g))
    edges |= hold_in_range(p.x, g.extent.p2.x - g.client.x, SCROLL_EDGE_LEFT, SCROLL_EDGE_RIGHT);
  if (corrected) *corrected = p;
  if (edges)
    for (tool::handle<ctl> b = behaviors; b; b = b->next)
      if (b->on_scroll_overflow(this, edges)) break;
  return edges;
}

bool element::scroll_by_gesture(view* v, float dx, float dy, int flags) {
  const tool::handle<element> hold(this);
  for (tool::handle<ctl> b = behaviors; b; b = b->next)
    if (v && b->on_scroll_gesture(*v, this, dx, dy, flags)) return true;
  // The behaviors heard these deltas already.
  if (dx != 0) scroll_by_animation(v, this, gool::geom::point_t<float>(dx, 0), flags, false);
  if (dy != 0) scroll_by_animation(v, this, gool::geom::point_t<float>(0, dy), flags, false);
  return false;
}

}  // namespace html
