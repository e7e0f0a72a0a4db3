/*
 * Keeps each axis of a scrolled element in step between a stored position, requested and
 * effective, and the scrollbar in a shared internals record. Layout updates create, adjust or
 * remove the built-in bar and clear the placed flag, and painting places the bars again when that
 * flag is down. A new scroll position goes to the stored pair first and then to the bar that
 * serves the axis; reading prefers the own bar unless an axis flag or a behavior rules it out.
 * Mouse events and timers go to the own bars only.
 */
#include "engine/html/layout/html_scroll_ctx.h"

#include <cmath>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

// Whether the element's content is aligned to the far end of the axis (the
// end as `direction` reads it, the bottom): its bar then runs reversed.
bool content_at_end(view* v, element* e, bool vertical) {
  if (!v || !e) return false;
  const style& s = used_style_of(v, e);
  if (vertical) return s.vertical_content_alignment(1) == 3;
  const int side = s.horizontal_content_alignment();
  // Under direction code 1 the end is the opposite side, so alignment 1 counts as the end there
  // and 3 otherwise.
  return style_code(s.direction) == 1 ? side == 1 : side == 3;
}

}  // namespace

bool behavior_owns_vertical_bar(const element* e) {
  // A null element has no behaviors and gives false, so callers pass theirs unchecked.
  for (const ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr())
    if (b->owns_vertical_bar(e)) return true;
  return false;
}

int scroll_bar_mode_of(int overflow_code) {
  switch (overflow_code) {
    case 2: return BAR_ALWAYS;
    case 3: return BAR_AUTO;
    case 5: return BAR_INDICATOR;
    default: return BAR_NONE;
  }
}

int elastic_position(int v, int lo, int hi, int page) {
  if (hi - lo < page) return lo;
  const int k = page / 8;
  // Below 8 pixels there is no room to show an overshoot (and no curve to
  // show it with): the position stops at the ends.
  if (k == 0) return tool::limit(v, lo, tool::max(lo, hi - page + 1));
  // The arctangent levels off, so the overshoot nears k but never passes it. With page 80, k is
  // 10: a position 20 before lo gives f = -5, less 0.5 and truncated is -5, so lo - 5 is shown.
  // The 0.5 rounds to the nearest pixel away from the end.
  auto f = [k](double a) { return std::atan(a / (2.0 * k)) / M_PI * 2.0 * k; };
  if (v < lo) return lo + int(std::trunc(f(v - lo) - 0.5));
  if (v > hi - page) return hi - page + int(std::trunc(f(v + page - hi) + 0.5));
  return v;
}

bool scroll_ctx::update_bar(view* v, element* e, bool vertical, int min, int max, int page, int mode) {
  if (mode == BAR_FROM_STYLE) {
    const style* s = v && e ? &used_style_of(v, e) : nullptr;
    mode = s ? scroll_bar_mode_of(style_code(vertical ? s->overflow_y : s->overflow_x)) : BAR_NONE;
  }
  // Content that fits exactly needs no bar: range 0 to 500 with page 500 fails 500 < 500.
  const bool needed = min < max && page < max - min;
  if (mode == BAR_NONE || (mode != BAR_ALWAYS && !needed)) {
    // Must come before the resets below: remove_bar puts the axis at 0, and the start of this
    // range, which may differ from 0, has to win. The resets also run when there was no bar to
    // remove.
    const bool removed = remove_bar(v, e, vertical);
    if (!vertical)
      requested_x = x = min;
    else if (!behavior_owns_vertical_bar(e))
      requested_y = y = min;
    return removed;
  }
  if (!internals) internals = new scroll_internals;
  tool::handle<scrollbar>& slot = vertical ? internals->v_bar : internals->h_bar;
  bool result = false;
  // A bar already in the slot is kept, an external one included, and just gets the new mode and
  // range. Whether it runs reversed is settled at creation.
  if (!slot) {
    const bool reversed = content_at_end(v, e, vertical);
    if (mode == BAR_INDICATOR) {
      slot = new scrollbar_indicator(vertical, reversed);
    } else {
      slot = new scrollbar(vertical, reversed);
      // Only a new standard bar reports a change of room; the indicator lies over the content.
      result = true;
    }
  }
  if (vertical) page = tool::min(page, max);
  // A twelfth of the page, at least 10 but never more than the page: page 600 steps by 50, page 60
  // by 10, page 6 by 6.
  const int step = tool::min(page, tool::max(10, page / 12));
  slot->mode = mode;
  // The context's range ends where the content does (max is its extent);
  // the bar counts positions inclusively, its last one max + 1 - page.
  slot->set_range(v, e, min, tool::max(min, max - 1), page, step);
  internals->bars_placed = false;
  return result;
}

bool scroll_ctx::remove_bar(view* v, element* e, bool vertical) {
  if (!internals) return false;
  tool::handle<scrollbar>& slot = vertical ? internals->v_bar : internals->h_bar;
  // An external bar is not this context's to remove, so it stays attached and the position is left
  // alone.
  if (!is_built_in(slot.ptr())) return false;
  internals->bars_placed = false;
  // This handle keeps the bar alive through on_remove and until the function ends, after the slot
  // has let go of it.
  const tool::handle<scrollbar> gone = slot;
  gone->on_remove(v, e);
  slot = nullptr;
  if (vertical) {
    if (!behavior_owns_vertical_bar(e)) y = requested_y = 0;
  } else {
    x = requested_x = 0;
  }
  // Comes last because slot refers into the internals, which may be freed here.
  if (!internals->v_bar && !internals->h_bar) internals = nullptr;
  return true;
}

bool scroll_ctx::update_h_bar(view* v, element* e, int min, int max, int page, int mode) {
  return update_bar(v, e, false, min, max, page, mode);
}

bool scroll_ctx::update_v_bar(view* v, element* e, int min, int max, int page, int mode) {
  return update_bar(v, e, true, min, max, page, mode);
}

bool scroll_ctx::update_h_bar_at(view* v, element* e, int min, int max, int page, int pos, int mode) {
  // The result, whether room changed, is not passed on: the return value tells only whether an own
  // bar is there to take pos.
  update_bar(v, e, false, min, max, page, mode);
  scrollbar* bar = own_hsb();
  if (!bar) return false;
  bar->set_position(v, pos, true);
  return true;
}

bool scroll_ctx::update_v_bar_at(view* v, element* e, int min, int max, int page, int pos, int mode) {
  update_bar(v, e, true, min, max, page, mode);
  scrollbar* bar = own_vsb();
  if (!bar) return false;
  bar->set_position(v, pos, true);
  return true;
}

bool scroll_ctx::remove_h_bar(view* v, element* e) { return remove_bar(v, e, false); }

bool scroll_ctx::remove_v_bar(view* v, element* e) { return remove_bar(v, e, true); }

void scroll_ctx::set_h_bar(scrollbar* bar) {
  if (!internals) internals = new scroll_internals;
  internals->h_bar = bar;
  internals->bars_placed = false;
}

void scroll_ctx::set_v_bar(scrollbar* bar) {
  if (!internals) internals = new scroll_internals;
  internals->v_bar = bar;
  internals->bars_placed = false;
}

namespace {

// The bar an axis's positions go to: the external bar when there is no own
// bar or the axis follows its stored position, else the own bar.
scrollbar* position_target(const scroll_ctx& sc, const element* e, bool vertical) {
  scrollbar* own = vertical ? sc.own_vsb() : sc.own_hsb();
  const uint32_t flag = vertical ? SCROLL_FLAG_Y : SCROLL_FLAG_X;
  if (!own || (e && (e->flags.layout_bits & flag))) return vertical ? sc.evsb() : sc.ehsb();
  // a bar its behavior keeps is moved by the behavior alone
  if (vertical && behavior_owns_vertical_bar(e)) return nullptr;
  return own;
}

}  // namespace

bool scroll_ctx::set_scroll(view* v, element* e, bool vertical, int pos, bool elastic, bool unclamped) {
  if (!e) return false;
  scroll_geometry g;
  e->get_scroll_geometry(v, g);
  const gool::geom::range_t<int> r = vertical ? g.extent.y_range() : g.extent.x_range();
  // hi is the last position inside the content, hence the + 1 in the clamp: an extent of 0 to 1000
  // with page 300 stops at 999 - 300 + 1 = 700. For content shorter than the page that value falls
  // below lo, and the outer max gives lo.
  const int lo = r.start, hi = r.end - 1, page = vertical ? g.client.y : g.client.x;
  const int p = unclamped ? pos
                : elastic ? elastic_position(pos, lo, hi, page)
                          : tool::max(lo, tool::min(pos, hi - page + 1));
  int& requested = vertical ? requested_y : requested_x;
  int& effective = vertical ? y : x;
  // Has to be compared before the two writes below, since both names refer to the stored fields.
  bool changed = effective != p || requested != pos;
  requested = pos;
  effective = p;
  // The bar is given the requested pos rather than p, with the flag saying whether it may go past
  // the ends. The call stands first in the || so that it runs even when changed is already true.
  if (scrollbar* bar = position_target(*this, e, vertical))
    changed = bar->set_position(v, pos, elastic || unclamped) || changed;
  mark_unplaced();
  return changed;
}

bool scroll_ctx::set_scroll_x(view* v, element* e, int pos, bool elastic) {
  return set_scroll(v, e, false, pos, elastic, false);
}

bool scroll_ctx::set_scroll_y(view* v, element* e, int pos, bool elastic) {
  return set_scroll(v, e, true, pos, elastic, false);
}

bool scroll_ctx::set_scroll_unclamped(view* v, element* e, bool vertical, int pos) {
  return set_scroll(v, e, vertical, pos, false, true);
}

gool::geom::point_t<int> scroll_ctx::scroll_position(const element* e) const {
  gool::geom::point_t<int> p(x, y);
  const uint32_t bits = e ? e->flags.layout_bits : 0;
  // These conditions match position_target, so an axis is read from the same own bar its positions
  // are sent to.
  if (const scrollbar* h = own_hsb(); h && !(bits & SCROLL_FLAG_X)) p.x = h->get_position();
  if (const scrollbar* vs = own_vsb(); vs && !(bits & SCROLL_FLAG_Y) && !behavior_owns_vertical_bar(e))
    p.y = vs->get_position();
  return p;
}

int scroll_ctx::v_bar_width(view* v, element* e) const {
  scrollbar* sb = own_vsb();
  return sb ? sb->bar_width(v, e) : 0;
}

int scroll_ctx::h_bar_height(view* v, element* e) const {
  scrollbar* sb = own_hsb();
  return sb ? sb->bar_height(v, e) : 0;
}

void scroll_ctx::place_bars(view* v, element* e, const gool::geom::rect_t<int>& a, bool rtl) {
  if (!internals) return;
  internals->bars_placed = true;
  scrollbar* vs = own_vsb();
  scrollbar* hs = own_hsb();
  gool::geom::rect_t<int> r = a;
  const int vw = vs ? vs->bar_width(v, e) : 0, hh = hs ? hs->bar_height(v, e) : 0;
  // Each bar gives up the corner where the two meet. For area 0,0 to 200,100 with a bar 16 wide
  // and one 12 high, left to right, the vertical box is 184,0 to 200,88 and the horizontal one
  // 0,88 to 184,100.
  r.p2.y -= hh;
  if (rtl)
    r.p1.x += vw;
  else
    r.p2.x -= vw;
  if (vs) {
    gool::geom::rect_t<int> box = rtl ? gool::geom::rect_t<int>(a.p1.x, a.p1.y, r.p1.x, r.p2.y)
                                      : gool::geom::rect_t<int>(r.p2.x, a.p1.y, a.p2.x, r.p2.y);
    // A scrolling body of a table that scrolls sideways keeps its bar at
    // the table's visible edge.
    element* table = e && e->is_table_body() ? e->layout_parent() : nullptr;
    if (table && v && table->ldata && style_code(used_style_of(v, e).overflow_y) > 1 &&
        style_code(used_style_of(v, table).overflow_x) > 1) {
      // The table's scroll offset is added so that the bar stays put while the body moves
      // sideways: width 300 scrolled by 50 with a 16 pixel bar puts it at 334 to 350.
      const int w = table->ldata->dim.x, sx = table->scroll_pos().x;
      box.p1.x = rtl ? sx : w + sx - vw;
      box.p2.x = rtl ? sx + vw : w + sx;
    }
    vs->set_box(box);
  }
  if (hs)
    hs->set_box(rtl ? gool::geom::rect_t<int>(r.p1.x, r.p2.y, a.p2.x, a.p2.y)
                    : gool::geom::rect_t<int>(a.p1.x, r.p2.y, r.p2.x, a.p2.y));
  if (vs)
    vs->layout(v, e);
  else if (scrollbar* ext = evsb())
    ext->layout(v, e);
  if (hs)
    hs->layout(v, e);
  else if (scrollbar* ext = ehsb())
    ext->layout(v, e);
}

gool::geom::rect_t<int> scroll_ctx::client_box(view* v, element* e, const gool::geom::rect_t<int>& area, bool rtl) {
  gool::geom::rect_t<int> r = area;
  if (scrollbar* vs = own_vsb(); vs && vs->takes_room()) {
    // Capped at the area's width, so a 16 pixel bar in a 10 pixel box leaves a width of 0, not a
    // negative one.
    const int w = tool::min(vs->bar_width(v, e), r.width());
    if (rtl)
      r.p1.x += w;
    else
      r.p2.x -= w;
  }
  if (scrollbar* hs = own_hsb(); hs && hs->takes_room()) r.p2.y -= tool::min(hs->bar_height(v, e), r.height());
  return r;
}

void scroll_ctx::paint_bars(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> origin, bool paint_h,
                            bool paint_v) {
  if (!internals || !gx) return;
  if (!internals->bars_placed && e && e->ldata) place_bars(v, e, e->ldata->padding_box(), e->is_rtl(v));
  scrollbar* vs = own_vsb();
  scrollbar* hs = own_hsb();
  // Without a record the size is taken as huge, so that the bars are not cut.
  const gool::geom::size_t<int> size = e && e->ldata ? e->ldata->dim : gool::geom::size_t<int>(1 << 20, 1 << 20);
  if (paint_v && vs) {
    gool::geom::rect_t<int> bar = vs->get_box() + origin;
    gool::geom::rect_t<int> corner;
    if (hs)
      corner = gool::geom::rect_t<int>(vs->get_box().p1.x, hs->get_box().p1.y, vs->get_box().p2.x, hs->get_box().p2.y) +
               origin;
    // A bar wider than the element keeps its outer edge: 16 pixels in a 10 pixel element keeps the
    // right 10, or the left 10 when reversed.
    if (size.x < bar.width()) {
      if (vs->reversed)
        bar.p2.x = bar.p1.x + size.x;
      else
        bar.p1.x = bar.p2.x - size.x;
    }
    if (!bar.empty()) vs->draw(v, gx, e, bar, corner);
  }
  // The corner was handed to the vertical bar, so this one gets an empty rectangle.
  if (paint_h && hs) {
    gool::geom::rect_t<int> bar = hs->get_box() + origin;
    if (size.y < bar.height()) {
      if (hs->reversed)
        bar.p2.y = bar.p1.y + size.y;
      else
        bar.p1.y = bar.p2.y - size.y;
    }
    if (!bar.empty()) hs->draw(v, gx, e, bar, gool::geom::rect_t<int>());
  }
}

bool scroll_ctx::route_mouse(view* v, element* e, event_mouse& evt) {
  scrollbar* vs = own_vsb();
  scrollbar* hs = own_hsb();
  if (!vs && !hs) return false;
  // The handles keep both bars alive if a handler removes one during the event.
  const tool::handle<scrollbar> hold_v(vs), hold_h(hs);
  // SINKING stays in the mask, so enter and leave notices are passed on in the sinking phase only.
  // The same event then still goes through on_mouse below.
  const uint32_t cmd = evt.code_word & (EVENT_CODE_MASK | SINKING);
  if (cmd == (SINKING | MOUSE_ENTER)) {
    if (vs) vs->on_mouse_enter(v, e);
    if (hs) hs->on_mouse_enter(v, e);
  } else if (cmd == (SINKING | MOUSE_LEAVE)) {
    if (vs) vs->on_mouse_leave(v, e);
    if (hs) hs->on_mouse_leave(v, e);
  }
  if (vs && vs->on_mouse(v, e, evt)) return true;
  return hs && hs->on_mouse(v, e, evt);
}

bool scroll_ctx::hit_test(gool::geom::point_t<int> at) const {
  const scrollbar* vs = own_vsb();
  const scrollbar* hs = own_hsb();
  return (vs && vs->get_box().contains(at)) || (hs && hs->get_box().contains(at));
}

void scroll_ctx::refresh_bars(view* v, element* e) {
  // Takes whichever bar the axis has, so external bars are refreshed too.
  if (scrollbar* vs = vsb()) vs->refresh(v, e);
  if (scrollbar* hs = hsb()) hs->refresh(v, e);
}

bool scroll_ctx::forward_timer(view* v, element* e, uint32_t id) {
  const tool::handle<scrollbar> h = own_hsb(), vs = own_vsb();
  // Both results are stored before they are combined, so a timer the horizontal bar took still
  // reaches the vertical one.
  const bool by_h = h && h->on_timer(v, e, id);
  const bool by_v = vs && vs->on_timer(v, e, id);
  return by_h || by_v;
}

bool scrollbars::on_mouse(scroll_ctx& pair, view* v, element* e, event_mouse& evt) {
  return pair.route_mouse(v, e, evt);
}

}  // namespace html
