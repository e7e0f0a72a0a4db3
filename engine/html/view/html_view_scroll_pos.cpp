// Where programmatic scrolling ends: a scroll position set at once or
// through the scroll animator, and an area brought into sight through every
// scroll container above it.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool scrolls(const tool::int_v& overflow) { return style_code(overflow) > 1; }

// The nearest element above `e` that clips its content (hidden or a
// scrolling overflow) or is a popup, else the document; null for an element
// outside any document.
element* scroll_container_above(view* v, element* e) {
  for (element* p = e->layout_parent(); p; p = p->layout_parent()) {
    if (p->is_document()) return p;
    if (p->is_popup_element(v)) return p;
    const style& s = used_style_of(v, p);
    if (style_code(s.overflow_x) >= 1 || style_code(s.overflow_y) >= 1) return p;
  }
  return e->get_document();
}

// Where an animated scroll to `to` starts: the position itself while the
// target lies within one client extent of it on an axis, else one extent
// short of the target. However far the target, the animation then covers
// one page at most (a jump to the end of a long list glides in for about
// as long as a page step), and what it skips would have passed too fast
// to read.
gool::geom::point_t<int> glide_start(view* v, element* e, gool::geom::point_t<int> to) {
  scroll_geometry g;
  e->get_scroll_geometry(v, g);
  const gool::geom::point_t<int> at = e->scroll_pos();
  auto axis = [](int from, int target, int extent) {
    if (extent <= 0 || (target >= from ? target - from : from - target) <= extent) return from;
    return target > from ? target - extent : target + extent;
  };
  return gool::geom::point_t<int>(axis(at.x, to.x, g.client.x), axis(at.y, to.y, g.client.y));
}

}  // namespace

bool view::set_scroll_pos(gool::geom::point_t<int> pos, element* e, int mode, bool close_popups, bool flag) {
  if (!e) return true;
  const tool::handle<element> hold(e);
  if (e->scroll_pos() == pos) return true;
  if (mode == SCROLL_MODE_BY_MANNER)
    mode = used_style_of(this, e).scroll_animation(true) ? SCROLL_MODE_ANIMATED : SCROLL_MODE_IMMEDIATE;
  if (close_popups) close_popups_of(e);
  if (mode == SCROLL_MODE_ANIMATED && animated_scrolling) {
    const gool::geom::point_t<int> start = glide_start(this, e, pos);
    // a running animation goes on from there: it steps from the position
    // last requested
    if (start != e->scroll_pos()) move_scroll_pos(start, e, flag);
    scroll_to_x(this, e, pos.x);
    scroll_to_y(this, e, pos.y);
    return true;
  }
  if (scroll_animator* a = find_scroll_animator(e)) stop_animation(e, a);
  if (!e->has_valid_layout()) e->relayout_in_place(this);
  move_scroll_pos(pos, e, flag);
  return true;
}

void view::move_scroll_pos(gool::geom::point_t<int> pos, element* e, bool flag) {
  const gool::geom::point_t<int> was = e->scroll_pos();
  e->set_scroll_x(this, pos.x, flag);
  e->set_scroll_y(this, pos.y, false);
  refresh_area(e, gool::geom::rect_t<int>());
  if (was.x != pos.x) {
    event_scroll note(e, SCROLL_CODE_NOTIFICATION, false, pos.x, SCROLL_SOURCE_SCROLLBAR, 0);
    e->on_scroll(this, note);
  }
  if (was.y != pos.y) {
    event_scroll note(e, SCROLL_CODE_NOTIFICATION, true, pos.y, SCROLL_SOURCE_SCROLLBAR, 0);
    e->on_scroll(this, note);
  }
  check_hover(false);
  update_window_of(e);
}

bool view::scroll_rect_into_view(element* c, gool::geom::rect_t<int> area, bool to_top, int mode, bool container_only) {
  if (!c) return false;
  const tool::handle<element> hold(c);
  gool::geom::rect_t<int> shown = c->client_rect(this);
  const gool::geom::point_t<int> origin = c->view_position(this);
  shown.p1 += origin;
  shown.p2 += origin;
  gool::geom::rect_t<int> t = area;
  const gool::geom::point_t<int> was = c->scroll_pos();
  gool::geom::point_t<int> now = was;
  scroll_geometry g;
  const style& s = used_style_of(this, c);
  const bool scroll_x = scrolls(s.overflow_x), scroll_y = scrolls(s.overflow_y);
  if (scroll_x || scroll_y) {
    c->get_scroll_geometry(this, g);
    if (scroll_y) {
      bool keep = false, top = to_top;
      if (t.height() > shown.height()) {
        if (t.p1.y < shown.p2.y && t.p2.y > shown.p1.y)
          keep = true;
        else
          top = true;
      }
      if (!keep) {
        if (top)
          now.y += t.p1.y - shown.p1.y;
        else if (t.p1.y < shown.p1.y)
          now.y -= shown.p1.y - t.p1.y;
        else if (t.p2.y > shown.p2.y)
          now.y += t.p2.y - shown.p2.y;
      }
    }
    if (now.y > g.extent.p2.y - g.client.y) now.y = g.extent.p2.y - g.client.y;
    if (now.y < g.extent.p1.y) now.y = g.extent.p1.y;
    if (scroll_x) {
      // A wider area that overlaps the shown part on one side stays; one
      // that sticks out on both sides is aligned by the direction below.
      const bool both_sides = t.p1.x < shown.p1.x && t.p2.x > shown.p2.x;
      const bool keep = t.width() > shown.width() && t.p1.x < shown.p2.x && t.p2.x > shown.p1.x && !both_sides;
      if (!keep) {
        if (style_code(s.direction) == 1) {
          if (t.p2.x > shown.p2.x)
            now.x += t.p2.x - shown.p2.x;
          else if (t.p1.x < shown.p1.x)
            now.x -= shown.p1.x - t.p1.x;
        } else if (t.p1.x < shown.p1.x)
          now.x -= shown.p1.x - t.p1.x;
        else if (t.p2.x > shown.p2.x)
          now.x += t.p2.x - shown.p2.x;
      }
    }
    if (now.x > g.extent.p2.x - g.client.x) now.x = g.extent.p2.x - g.client.x;
    if (now.x < g.extent.p1.x) now.x = g.extent.p1.x;
  }
  if (now != was) set_scroll_pos(now, c, mode, true, false);
  if (c->is_out_of_flow(this) || c->is_popup_element(this)) return true;
  element* q = c->is_document() ? c : scroll_container_above(this, c);
  if (!q) return false;
  if (q == c || container_only) return true;
  // The content moved by the opposite of the scroll; only the part the
  // container shows can be brought into sight further up.
  t.p1 += was - now;
  t.p2 += was - now;
  t = t & shown;
  return scroll_rect_into_view(q, t, false, mode, false);
}

bool view::scroll_to_view(element* e, bool to_top, uint32_t options) {
  if (!e || !e->get_document()) return false;
  const tool::handle<element> hold(e);
  // An element that waits out of a long list's layout joins it, with the
  // children before it, first (html_block_deferred.h).
  update_queue* q = get_update_queue();
  if (deferral::lay_out_for_geometry(this, e) && q && q->in_flush) {
    // The list's parents follow in the next flush; the scroll waits for it.
    q->request_scroll_into_view(e, to_top, options);
    request_idle();
    return true;
  }
  if (!e->has_valid_layout()) update(false);
  element* c = scroll_container_above(this, e);
  if (!c) return false;
  // The whole border box: a field whose padding or border stayed out of
  // sight would be cut at the edge.
  return scroll_rect_into_view(c, e->box_pos_in(this, SPACE_VIEW), to_top, int(options), false);
}

}  // namespace html
