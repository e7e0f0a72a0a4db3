#include "engine/html/layout/html_scroll_ctx.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"

namespace html {

namespace {

// Brings one axis's scrollbar in step: made for a mode, dropped for none.
// An external scrollbar belongs to another element and stays. A bar of the
// wrong kind for the mode (an indicator for "scroll", a standard bar for
// "scroll-indicator") is made anew.
bool update_axis(view* v, tool::handle<scroll_internals>& internals, bool vertical, gool::geom::range_t<int> range,
                 int visible, int mode) {
  tool::handle<scrollbar>* slot = internals ? (vertical ? &internals->vsb : &internals->hsb) : nullptr;
  if (mode == 0) {
    if (!slot || !*slot || (*slot)->is_external()) return false;
    (*slot)->on_remove(v, nullptr);
    *slot = nullptr;
    internals->bars_placed = false;
    return true;
  }
  if (!internals) internals = new scroll_internals;
  slot = vertical ? &internals->vsb : &internals->hsb;
  bool made = false;
  if (!*slot || (!(*slot)->is_external() && (*slot)->is_overlay() != (mode == 3))) {
    if (*slot) (*slot)->on_remove(v, nullptr);
    if (mode == 3) *slot = new scrollbar_indicator(vertical);
    else *slot = new scrollbar(vertical);
    made = true;
  }
  const bool changed = (*slot)->update(v, range, visible, mode) || made;
  if (changed) internals->bars_placed = false;
  return changed;
}

} // namespace

bool scroll_ctx::update_h(view* v, gool::geom::range_t<int> range, int visible, int mode) {
  return update_axis(v, internals, false, range, visible, mode);
}

bool scroll_ctx::update_v(view* v, gool::geom::range_t<int> range, int visible, int mode) {
  return update_axis(v, internals, true, range, visible, mode);
}

bool scroll_ctx::set_scroll_x(view* v, element* e, int p, bool flag) {
  bool changed = pos.x != p;
  pos.x = p;
  if (scrollbar* sb = hsb()) changed = sb->set_position(v, p, flag) || changed;
  mark_unplaced();
  return changed;
}

bool scroll_ctx::set_scroll_y(view* v, element* e, int p, bool flag) {
  bool changed = pos.y != p;
  pos.y = p;
  if (scrollbar* sb = vsb()) changed = sb->set_position(v, p, flag) || changed;
  mark_unplaced();
  return changed;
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
  // A bar that is not seen (an "auto" bar while the content fits) takes no
  // box: it is neither drawn nor hit.
  if (vs && !vs->is_shown()) vs = nullptr;
  if (hs && !hs->is_shown()) hs = nullptr;
  gool::geom::rect_t<int> r = a;
  const int vw = vs ? vs->bar_width(v, e) : 0, hh = hs ? hs->bar_height(v, e) : 0;
  r.p2.y -= hh;
  if (rtl) r.p1.x += vw;
  else r.p2.x -= vw;
  if (vs) vs->set_box(rtl ? gool::geom::rect_t<int>(a.p1.x, a.p1.y, r.p1.x, r.p2.y)
                          : gool::geom::rect_t<int>(r.p2.x, a.p1.y, a.p2.x, r.p2.y));
  if (hs) hs->set_box(rtl ? gool::geom::rect_t<int>(r.p1.x, r.p2.y, a.p2.x, a.p2.y)
                          : gool::geom::rect_t<int>(a.p1.x, r.p2.y, r.p2.x, a.p2.y));
  if (scrollbar* sb = own_vsb()) {
    if (!vs) sb->set_box(gool::geom::rect_t<int>());
    sb->layout(v, e);
  } else if (scrollbar* ext = evsb()) {
    ext->layout(v, e);
  }
  if (scrollbar* sb = own_hsb()) {
    if (!hs) sb->set_box(gool::geom::rect_t<int>());
    sb->layout(v, e);
  } else if (scrollbar* ext = ehsb()) {
    ext->layout(v, e);
  }
}

gool::geom::rect_t<int> scroll_ctx::client_box(view* v, element* e, const gool::geom::rect_t<int>& area, bool rtl) {
  gool::geom::rect_t<int> r = area;
  if (scrollbar* vs = own_vsb(); vs && vs->takes_room()) {
    const int w = tool::min(vs->bar_width(v, e), r.width());
    if (rtl) r.p1.x += w;
    else r.p2.x -= w;
  }
  if (scrollbar* hs = own_hsb(); hs && hs->takes_room()) r.p2.y -= tool::min(hs->bar_height(v, e), r.height());
  return r;
}

void scroll_ctx::paint_bars(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> origin) {
  if (!internals || !gx) return;
  scrollbar* vs = own_vsb();
  scrollbar* hs = own_hsb();
  if (vs && !vs->get_box().empty()) {
    gool::geom::rect_t<int> corner;
    if (hs && !hs->get_box().empty())
      corner = gool::geom::rect_t<int>(vs->get_box().p1.x, hs->get_box().p1.y, vs->get_box().p2.x, hs->get_box().p2.y) +
               origin;
    vs->draw(v, gx, e, vs->get_box() + origin, corner);
  }
  if (hs && !hs->get_box().empty()) hs->draw(v, gx, e, hs->get_box() + origin, gool::geom::rect_t<int>());
}

bool scroll_ctx::route_mouse(view* v, element* e, event_mouse& evt) {
  scrollbar* vs = own_vsb();
  scrollbar* hs = own_hsb();
  if (!vs && !hs) return false;
  const tool::handle<scrollbar> hold_v(vs), hold_h(hs);
  const uint32_t cmd = evt.code_word & (EVENT_CODE_MASK | SINKING);
  if (cmd == (SINKING | 0)) {
    if (vs) vs->on_mouse_enter(v, e);
    if (hs) hs->on_mouse_enter(v, e);
  } else if (cmd == (SINKING | 1)) {
    if (vs) vs->on_mouse_leave(v, e);
    if (hs) hs->on_mouse_leave(v, e);
  }
  if (vs && !vs->get_box().empty() && vs->on_mouse(v, e, evt)) return true;
  return hs && !hs->get_box().empty() && hs->on_mouse(v, e, evt);
}

bool scroll_ctx::hit_test(gool::geom::point_t<int> at) const {
  const scrollbar* vs = own_vsb();
  const scrollbar* hs = own_hsb();
  return (vs && vs->get_box().contains(at)) || (hs && hs->get_box().contains(at));
}

void scroll_ctx::refresh_bars(view* v, element* e) {
  if (scrollbar* vs = own_vsb()) vs->refresh(v, e);
  if (scrollbar* hs = own_hsb()) hs->refresh(v, e);
}

bool scroll_ctx::forward_timer(view* v, element* e, uint32_t id) {
  const tool::handle<scrollbar> h = own_hsb(), vs = own_vsb();
  const bool by_h = h && h->on_timer(v, e, id);
  const bool by_v = vs && vs->on_timer(v, e, id);
  return by_h || by_v;
}

bool scrollbars::on_mouse(scroll_ctx& pair, view* v, element* e, event_mouse& evt) {
  return pair.route_mouse(v, e, evt);
}

} // namespace html
