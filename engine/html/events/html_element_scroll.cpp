// An element's own answer to scroll commands (home, end, steps, pages and
// positions, each with the scroll manner's options of its axis) and to
// touch gestures (pan, swipe, press), and the bounce-back of an element
// left past the end of its content.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool scrolls(const tool::int_v& overflow) { return style_code(overflow) > 1; }

int clamp(int x, int lo, int hi) { return x < lo ? lo : x > hi ? hi : x; }

// The items of the layout along an axis (rows down, columns across), their
// ranges measured like scroll positions: from the top (left) of the
// element's client area, before scrolling.
struct axis_items {
  view* v;
  element* e;
  bool vertical;

  int count() const { return vertical ? e->row_count() : e->column_count(); }
  bool range(int i, gool::geom::range_t<int>& out) const {
    const gool::geom::rect_t<int> client = e->client_rect(v);
    if (vertical) {
      if (!e->row_y_range(i, out)) return false;
      out = gool::geom::range_t<int>(out.start - client.p1.y, out.end - client.p1.y);
      return true;
    }
    if (!e->column_x_range(v, i, out)) return false;
    // Columns answer in view coordinates.
    const int x = e->view_position(v).x + client.p1.x;
    out = gool::geom::range_t<int>(out.start - x, out.end - x);
    return true;
  }
  // The item whose range holds the position, or the nearest one past an
  // end; -1 without items.
  int at(int pos) const {
    const int n = count();
    int last = -1;
    for (int i = 0; i < n; ++i) {
      gool::geom::range_t<int> r;
      if (!range(i, r)) continue;
      if (pos < r.start) return last < 0 ? i : last;
      last = i;
      if (pos < r.end) return i;
    }
    return last;
  }
};

enum class step_kind { page_plus, step_plus, page_minus, step_minus };

bool item_wise_target(const axis_items& items, step_kind kind, int p, int extent, int& out) {
  const int n = items.count();
  if (n <= 0) return false;
  gool::geom::range_t<int> r;
  if (kind == step_kind::page_plus || kind == step_kind::step_plus) {
    int i = items.at(kind == step_kind::page_plus ? p + extent - 1 : p);
    if (i < 0) return false;
    if (kind == step_kind::step_plus) ++i;
    for (int k = 0; k < 2 && i + k < n; ++k) {
      if (!items.range(i + k, r)) continue;
      const bool last = i + k == n - 1;
      if (!last && r.start > p && r.length() < extent) {
        out = r.start;
        return true;
      }
      if (last && r.length() < extent) {
        out = r.end;
        return true;
      }
    }
    return false;
  }
  const int i = items.at(kind == step_kind::page_minus ? p - extent + 1 : p);
  for (int k = 0; k < 2 && i - k >= 0; ++k) {
    if (!items.range(i - k, r)) continue;
    if (r.start < p && r.length() < extent) {
      out = r.start;
      return true;
    }
  }
  return false;
}

void step_target(view* v, element* e, bool vertical, step_kind kind, int& out, int extent, const tool::value& option) {
  const int p = vertical ? element::current_scroll_y(e) : element::current_scroll_x(e);
  const bool plus = kind == step_kind::page_plus || kind == step_kind::step_plus;
  const bool page = kind == step_kind::page_plus || kind == step_kind::page_minus;
  if (style::is_item_wise_step(option) && item_wise_target(axis_items{v, e, vertical}, kind, p, extent, out)) return;
  length_v len;
  if (!option.is_undefined() && !style::is_item_wise_step(option) && len.from_value(option, 1) && len.is_defined()) {
    const int by = len.pixels_int(length_v(), vertical ? 0 : extent, vertical ? extent : 0, vertical, v);
    out = plus ? p + by : p - by;
    return;
  }
  const int by = page ? extent : extent / 10;
  out = plus ? p + by : p - by;
}

}  // namespace

void element::page_plus_x(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, false, step_kind::page_plus, out, viewport, option);
}
void element::page_plus_y(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, true, step_kind::page_plus, out, viewport, option);
}
void element::step_plus_x(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, false, step_kind::step_plus, out, viewport, option);
}
void element::step_plus_y(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, true, step_kind::step_plus, out, viewport, option);
}
void element::page_minus_x(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, false, step_kind::page_minus, out, viewport, option);
}
void element::page_minus_y(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, true, step_kind::page_minus, out, viewport, option);
}
void element::step_minus_x(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, false, step_kind::step_minus, out, viewport, option);
}
void element::step_minus_y(view* v, element* e, int& out, int viewport, const tool::value& option) {
  step_target(v, e, true, step_kind::step_minus, out, viewport, option);
}

int element::current_scroll_x(element* e) {
  if (scroll_animator* a = find_scroll_animator(e))
    if (a->mode_x == scroll_animator::POSITION) return a->target.x;
  return e->scroll_pos().x;
}

int element::current_scroll_y(element* e) {
  if (scroll_animator* a = find_scroll_animator(e))
    if (a->mode_y == scroll_animator::POSITION) return a->target.y;
  return e->scroll_pos().y;
}

// Scroll commands (a scrollbar's, keys', scripts'): the behaviors first,
// then the element's own scrolling on the axis of the event by the scroll
// manner of that axis. The content's rectangle ends where the content ends
// (exclusive), so the last position is its end less the viewport.
bool element::on_scroll(view* v, event_scroll& evt) {
  if (v->element_on_scroll(this, evt)) return true;
  const uint32_t code = evt.event_code();
  if (evt.is_sinking() || code == SCROLL_CODE_NOTIFICATION) return false;
  const style& s = used_style_of(v, this);
  if (!scrolls(s.overflow_x) && !scrolls(s.overflow_y)) return false;
  if (code == SCROLL_CODE_ANIMATION_START || code == SCROLL_CODE_ANIMATION_END) return false;
  const tool::handle<element> hold(this);
  // The end of a long list whose rows wait out of the layout is where the
  // whole list ends: they join before the target is taken
  // (html_block_deferred.h).
  if (code == SCROLL_CODE_END && evt.vertical && deferral::held_children(v, this))
    deferral::lay_out_for_scroll(v, this, scroll_pos().y, true);
  scroll_geometry g;
  get_scroll_geometry(v, g);
  gool::geom::point_t<int> to = g.pos;
  bool animate = false;
  const bool vertical = evt.vertical;
  if (vertical ? !scrolls(s.overflow_y) : !scrolls(s.overflow_x)) return false;
  int& at = vertical ? to.y : to.x;
  const int extent = vertical ? g.client.y : g.client.x;
  const int lo = vertical ? g.extent.p1.y : g.extent.p1.x;
  const int hi = vertical ? g.extent.p2.y : g.extent.p2.x;
  const auto step = vertical ? &element::step_plus_y : &element::step_plus_x;
  const auto step_back = vertical ? &element::step_minus_y : &element::step_minus_x;
  const auto page = vertical ? &element::page_plus_y : &element::page_plus_x;
  const auto page_back = vertical ? &element::page_minus_y : &element::page_minus_x;
  switch (code) {
    case SCROLL_CODE_HOME:
      at = lo;
      animate = s.scroll_home_animation(vertical);
      break;
    case SCROLL_CODE_END:
      at = hi;
      animate = s.scroll_home_animation(vertical);
      break;
    case SCROLL_CODE_STEP_PLUS:
      step(v, this, at, extent, s.scroll_step(vertical));
      animate = s.scroll_step_animation(vertical);
      break;
    case SCROLL_CODE_STEP_MINUS:
      step_back(v, this, at, extent, s.scroll_step(vertical));
      animate = s.scroll_step_animation(vertical);
      break;
    case SCROLL_CODE_PAGE_PLUS:
      page(v, this, at, extent, s.scroll_page(vertical));
      animate = s.scroll_page_animation(vertical);
      break;
    case SCROLL_CODE_PAGE_MINUS:
      page_back(v, this, at, extent, s.scroll_page(vertical));
      animate = s.scroll_page_animation(vertical);
      break;
    case SCROLL_CODE_POS: at = evt.pos; break;
    default: return false;
  }
  if (code != SCROLL_CODE_POS) {
    to.x = clamp(to.x, g.extent.p1.x, tool::max(g.extent.p1.x, g.extent.p2.x - g.client.x));
    to.y = clamp(to.y, g.extent.p1.y, tool::max(g.extent.p1.y, g.extent.p2.y - g.client.y));
  }
  if (to == g.pos) return false;
  return v->set_scroll_pos(to, this, animate ? SCROLL_MODE_ANIMATED : SCROLL_MODE_IMMEDIATE, true, false);
}

// Gestures: a pan moves the content under the finger (only along the axes
// found scrollable when the gesture started), a swipe flings it, a press
// stops a running fling, and the end lets an overscrolled element settle.
bool element::on_gesture(view* v, event_gesture& evt) {
  const uint32_t word = evt.code_word;
  const uint32_t code = evt.event_code();
  // The byte also holds the gestures a script declared (zoom 4, rotation
  // 8); only its pan bits let a pan through.
  const uint8_t pans = PAN_HORIZONTAL | PAN_VERTICAL;
  if (code == GESTURE_CODE_PAN && !(pan_directions & pans)) return false;
  if (code == GESTURE_CODE_START && (word & SINKING)) pan_directions = 0;
  const tool::handle<element> hold(this);
  if (v->element_on_gesture(this, evt)) return true;
  if (word & SINKING) return false;
  switch (code) {
    case GESTURE_CODE_START: {
      pan_directions = 0;
      const scrollbar* hs = ldata && ldata.ptr() != null_layout_data() ? ldata->sb().hsb() : nullptr;
      const scrollbar* vs = ldata && ldata.ptr() != null_layout_data() ? ldata->sb().vsb() : nullptr;
      if (hs && hs->is_shown()) pan_directions |= PAN_HORIZONTAL;
      if (vs && vs->is_shown()) pan_directions |= PAN_VERTICAL;
      if (scroll_animator* a = find_scroll_animator(this)) v->stop_animation(this, a);
      return false;
    }
    case GESTURE_CODE_END: settle_overscroll(v); return false;
    case GESTURE_CODE_PRESS:
      if (scroll_animator* a = find_scroll_animator(this)) {
        v->stop_animation(this, a);
        return true;
      }
      return false;
    case GESTURE_CODE_PAN: {
      if (scroll_animator* a = find_scroll_animator(this)) v->stop_animation(this, a);
      const gool::geom::point_t<float> d = evt.get_delta();
      const gool::geom::size_t<float> px = v->to_pixels(d.x, d.y);
      scroll_geometry g;
      get_scroll_geometry(v, g);
      float dx = px.x, dy = px.y;
      if (!can_scroll_y(v, this)) dy = 0;
      if (!can_scroll_x(v, this)) dx = 0;
      for (tool::handle<ctl> b = behaviors; b; b = b->next)
        if (b->on_scroll_gesture(*v, this, dx, dy, evt.device)) return true;
      const gool::geom::rect_t<int> range = scroll_range(v, this);
      gool::geom::point_t<int> to(g.pos.x - int(dx), g.pos.y - int(dy));
      const bool over_x = allows_overscroll_x(v, this, true), over_y = allows_overscroll_y(v, this, true);
      if (!over_x) to.x = clamp(to.x, range.p1.x, tool::max(range.p1.x, range.p2.x));
      if (!over_y) to.y = clamp(to.y, range.p1.y, tool::max(range.p1.y, range.p2.y));
      set_scroll_pos(v, to, over_x, over_y);
      v->refresh_area(this, gool::geom::rect_t<int>());
      return true;
    }
    case GESTURE_CODE_SWIPE: {
      if (!(pan_directions & pans)) return false;
      const float ratio = float(v->get_ppi().y) / 96.0f;
      gool::geom::point_t<float> speed = evt.get_speed();
      speed.x = speed.x * ratio / 1000.0f;
      speed.y = speed.y * ratio / 1000.0f;
      if (!can_scroll_y(v, this)) speed.y = 0;
      if (!can_scroll_x(v, this)) speed.x = 0;
      if (speed.x == 0 && speed.y == 0) return false;
      start_scroll_animation(v, speed, evt.device);
      return true;
    }
    default: return false;
  }
}

bool element::settle_overscroll(view* v) {
  if (!v) return false;
  const style& s = used_style_of(v, this);
  if (!s.scroll_wheel_animation(true) || find_scroll_animator(this)) return false;
  return scroll_back_into_range(v, this);
}

}  // namespace html
