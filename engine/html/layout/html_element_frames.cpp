// The element's frame widths summed into insets, how far its ink and hit
// areas reach beyond its border box, the box that clips its foreground,
// its icon box, and the point tests over them.
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scrollbar.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

enum : int { OVERFLOW_SCROLL = 2, OVERFLOW_HIDDEN_SCROLL = 4, OVERFLOW_SCROLL_INDICATOR = 5 };

// The null record counts as no record here, so a caller that gets past this test works on the
// element's own layout data.
bool has_record(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// How far `outer` reaches beyond `inner` on each side.
box_insets outsets(const rect& outer, const rect& inner) {
  // Both rectangles must be in the same space. A side is negative where `outer` stops short of
  // `inner`, since nothing is clamped: left edges 4 and 10 give 6, swapped they give -6.
  box_insets r;
  r.left = inner.p1.x - outer.p1.x;
  r.top = inner.p1.y - outer.p1.y;
  r.right = outer.p2.x - inner.p2.x;
  r.bottom = outer.p2.y - inner.p2.y;
  return r;
}

// Whether a scrollbar of the axis takes room: not under "hidden-scroll"
// or "scroll-indicator", whose bars lie over the content.
bool bar_takes_room(int overflow) {
  return overflow != OVERFLOW_HIDDEN_SCROLL && overflow != OVERFLOW_SCROLL_INDICATOR;
}

}  // namespace

// Sums the widths already stored in the record and runs no layout, so the answer is only as fresh
// as the last one.
box_insets element::total_frame(view* v) const {
  box_insets r;
  const layout_data* d = ldata.ptr();
  if (!d) return r;
  r.left = d->outer_border.left + d->outer_padding.left + d->inner_border.left + d->inner_padding.left + d->margin.left;
  r.top = d->outer_border.top + d->outer_padding.top + d->inner_border.top + d->inner_padding.top + d->margin.top;
  r.right =
      d->outer_border.right + d->outer_padding.right + d->inner_border.right + d->inner_padding.right + d->margin.right;
  r.bottom = d->outer_border.bottom + d->outer_padding.bottom + d->inner_border.bottom + d->inner_padding.bottom +
             d->margin.bottom;
  return r;
}

// The same widths by which pos_in grows the dimension box.
box_insets element::outer_paddings() const {
  box_insets r;
  if (const layout_data* d = ldata.ptr()) {
    r.left = d->outer_padding.left;
    r.top = d->outer_padding.top;
    r.right = d->outer_padding.right;
    r.bottom = d->outer_padding.bottom;
  }
  return r;
}

// Not a plain query: under "scroll" it may add bars to the record, and they stay there. The null
// record is turned away first so that no bar is ever attached to it.
box_insets element::frame_with_scrollbars(view* v) {
  box_insets r = total_frame(v);
  if (!has_record(this)) return r;
  const style& s = used_style_of(v, this);
  const int ox = style_code(s.overflow_x), oy = style_code(s.overflow_y);
  scroll_ctx& sb = ldata->kept_sb();
  // "scroll" always has its bar: one is made the first time it is asked.
  if (oy == OVERFLOW_SCROLL && !sb.vsb()) sb.set_v_bar(new scrollbar(true, s.vertical_content_alignment(1) == 3));
  if (ox == OVERFLOW_SCROLL && !sb.hsb()) sb.set_h_bar(new scrollbar(false, s.horizontal_content_alignment() == 3));
  // The bar itself decides, not the overflow value alone: one present under another mode also
  // takes room, unless it lies over the content. A right inset of 7 with a 12 pixel bar becomes
  // 19; right to left, the left inset grows instead.
  if (scrollbar* b = sb.vsb(); b && bar_takes_room(oy)) {
    const int w = b->bar_width(v, this);
    if (uint64_t(state) & STATE_RTL)
      r.left += w;
    else
      r.right += w;
  }
  if (scrollbar* b = sb.hsb(); b && bar_takes_room(ox)) r.bottom += b->bar_height(v, this);
  return r;
}

box_insets element::ink_outsets(view* v, int space) { return outsets(ink_rect(v, space), box_pos_in(v, space)); }

// Measured from the dimension box, so outer paddings and borders count too: ink 3 beyond a border
// box that is itself 5 out gives 8.
box_insets element::ink_outsets_from_origin(view* v, int space) {
  return outsets(ink_rect(v, space), origin_in(v, space));
}

rect element::foreground_clip_rect(view* v, int space) {
  switch (style_code(used_style_of(v, this).foreground.clip)) {
    case BOX_PADDING: return pos_in(v, space);
    case BOX_MARGIN: return content_pos_in(v, space);
    // The client rectangle is relative to the element's origin and has to be moved into the asked
    // space.
    case BOX_CONTENT: return client_rect(v) + origin_in(v, space).p1;
    case BOX_HIT_MARGIN: return place_rect(v, space);
    default: return box_pos_in(v, space);
  }
}

rect element::icon_box_in(view* v, int space) {
  if (!has_record(this)) return rect();
  const frame4<int16_t> b = ldata->fore_box();
  return rect(b.left, b.top, b.right, b.bottom) + origin_in(v, space).p1;
}

box_insets element::hit_margins(view* v) { return outsets(place_rect(v, SPACE_OWN), box_pos_in(v, SPACE_OWN)); }

// An undefined size counts as 0. Each axis takes its larger value separately: 300 by 40 and 280 by
// 90 give 300 by 90.
rect element::content_extent(view* v) const {
  const layout_data* d = ldata.ptr();
  if (!d) return rect();
  const int w = tool::max(d->dim_min.x.val(0), d->extent.x.val(0));
  const int h = tool::max(d->dim_min.y.val(0), d->extent.y.val(0));
  return rect(0, 0, w, h);
}

// Expects the point in the element's own coordinates, as the icon box is not shifted.
bool element::hit_icon_box(view* v, point p) {
  if (!has_record(this)) return false;
  const frame4<int16_t> f = ldata->fore_box();
  const rect box(f.left, f.top, f.right, f.bottom);
  // Without this exit an element with no icon would still answer the square.
  if (box.empty()) return false;
  // A small icon answers a square of 1.2em around its centre.
  const int side = pixels(v, this, length_v(1.2, unit_type::em)).width();
  const point c((box.p1.x + box.p2.x) / 2, (box.p1.y + box.p2.y) / 2);
  // Adding the full side to the near edge keeps odd sizes whole: side 19 around 50 runs from 41 to
  // 60.
  rect area(c.x - side / 2, c.y - side / 2, c.x - side / 2 + side, c.y - side / 2 + side);
  area |= box;
  return area.contains(p);
}

// Rests on the one element the view finds at the point, not on this element's boxes.
bool element::is_under_point(view* v, point p) {
  if (!v) return false;
  element* e = v->find_element_at(p, true);
  return e && e->is_inside(this, true);
}

}  // namespace html
