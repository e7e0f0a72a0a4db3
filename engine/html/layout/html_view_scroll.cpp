// The view's side of scrolling a rectangle into sight: the element's
// content moves along each axis that scrolls until the rectangle lies in
// its client box, as little as needed or to a chosen alignment.
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The content scroll offset along one axis that brings [lo, hi) into the
// client span [c_lo, c_hi), given the current offset.
int aligned_offset(int current, int lo, int hi, int c_lo, int c_hi, int alignment) {
  const int client = c_hi - c_lo;
  switch (alignment) {
    case 1: return current + (lo - c_lo);
    case 2: return current + (lo - c_lo) - (client - (hi - lo)) / 2;
    case 3: return current + (hi - c_hi);
    default:
      // The least move: a rectangle larger than the client box shows its
      // start.
      if (lo < c_lo || hi - lo > client) return current + (lo - c_lo);
      if (hi > c_hi) return current + (hi - c_hi);
      return current;
  }
}

}  // namespace

bool view::ensure_visible(element* e, gool::geom::rect_t<int> r, int mode, int alignment, bool flag) {
  if (!e || !e->ldata || e->ldata.ptr() == element::null_layout_data()) return false;
  const style& s = used_style_of(this, e);
  gool::geom::rect_t<int> client = e->client_rect(this);
  const gool::geom::point_t<int> at = e->view_position(this);
  client.p1 += at;
  client.p2 += at;
  const gool::geom::point_t<int> now = e->scroll_pos();
  // The content stays within its scroll range: a rectangle near an end
  // (the last row of a list asked to stand in the middle) moves it only as
  // far as the end, never past it. `flag` is the caller's manner, not an
  // overscroll.
  bool moved = false;
  // Only an axis that scrolls moves; "visible" and "none" content does not.
  if (style_code(s.overflow_x) >= 1) {
    const int x = tool::max(0, aligned_offset(now.x, r.p1.x, r.p2.x, client.p1.x, client.p2.x, alignment));
    if (x != now.x) moved = e->set_scroll_x(this, x, false) || moved;
  }
  if (style_code(s.overflow_y) >= 1) {
    const int y = tool::max(0, aligned_offset(now.y, r.p1.y, r.p2.y, client.p1.y, client.p2.y, alignment));
    if (y != now.y) moved = e->set_scroll_y(this, y, false) || moved;
  }
  return moved;
}

}  // namespace html
