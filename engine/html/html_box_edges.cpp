// Box edges: an element's margins, borders and paddings in pixels, stored
// in its layout record with each axis's border and padding split by the
// box sizing into the part outside the declared size and the part inside.
#include <cstdint>

#include "engine/html/html_layout_data.h"
#include "engine/html/html_pixels.h"
#include "engine/html/html_used_style.h"

namespace html {

namespace {

// Lengths in pixels, rounded halves away from zero. Percentages of the
// vertical edges are taken of a zero size, so they measure 0.
inline int px(pixel_reader& r, const length_v& l, gool::geom::size_t<int> container) {
  if (l.is_undefined()) return 0;
  return r.width(l, container);
}

// The horizontal edges honour a lower bound on the length; the vertical
// ones take the main value only.
inline int used_px(pixel_reader& r, const length_v& l, gool::geom::size_t<int> container, bool horizontal) {
  const int main = px(r, l, container);
  if (!horizontal || l.min_unit == unit_type::undefined) return main;
  const length_v lo = l.min_bound();
  return lo.is_defined() ? tool::max(main, px(r, lo, container)) : main;
}

inline tool::int_v declared_max(pixel_reader& r, const length_v& l, gool::geom::size_t<int> container) {
  if (l.max_unit == unit_type::undefined) return tool::int_v();
  const length_v hi = l.max_bound();
  return hi.is_defined() ? tool::int_v(px(r, hi, container)) : tool::int_v();
}

edge_maxima measure_edges(view* v, element* e, gool::geom::size_t<int> container, bool horizontal) {
  const style& s = used_style_of(v, e);
  layout_data& d = *e->ldata;
  const int a = horizontal ? 0 : 1;  // first side: left or top
  const int b = horizontal ? 2 : 3;  // second side: right or bottom
  if (!horizontal) container = gool::geom::size_t<int>();
  auto side = [&](frame4<int32_t>& f, int which) -> int32_t& {
    if (horizontal) return which == 0 ? f.left : f.right;
    return which == 0 ? f.top : f.bottom;
  };
  auto side16 = [&](frame4<int16_t>& f, int which) -> int16_t& {
    if (horizontal) return which == 0 ? f.left : f.right;
    return which == 0 ? f.top : f.bottom;
  };
  pixel_reader reader(v, e);
  auto used = [&](const length_v& l) { return used_px(reader, l, container, horizontal); };
  auto maxof = [&](const length_v& l) { return declared_max(reader, l, container); };

  edge_maxima m;
  side(d.margin, 0) = used(s.margin[a]);
  side(d.margin, 1) = used(s.margin[b]);
  m.at[edge_maxima::MARGIN_1] = maxof(s.margin[a]);
  m.at[edge_maxima::MARGIN_2] = maxof(s.margin[b]);

  const int mode = s.box_sizing_code(horizontal);
  const tool::int_v zero(0);
  if (mode != 0) {
    side(d.inner_padding, 0) = used(s.padding[a]);
    side(d.inner_padding, 1) = used(s.padding[b]);
    side(d.outer_padding, 0) = side(d.outer_padding, 1) = 0;
    m.at[edge_maxima::INNER_PADDING_1] = maxof(s.padding[a]);
    m.at[edge_maxima::INNER_PADDING_2] = maxof(s.padding[b]);
    m.at[edge_maxima::OUTER_PADDING_1] = m.at[edge_maxima::OUTER_PADDING_2] = zero;
  } else {
    side(d.outer_padding, 0) = used(s.padding[a]);
    side(d.outer_padding, 1) = used(s.padding[b]);
    side(d.inner_padding, 0) = side(d.inner_padding, 1) = 0;
    m.at[edge_maxima::OUTER_PADDING_1] = maxof(s.padding[a]);
    m.at[edge_maxima::OUTER_PADDING_2] = maxof(s.padding[b]);
    m.at[edge_maxima::INNER_PADDING_1] = m.at[edge_maxima::INNER_PADDING_2] = zero;
  }
  if (mode < 2) {
    const length_v &ba = s.used_border_width_ref(a), &bb = s.used_border_width_ref(b);
    side16(d.outer_border, 0) = border16(used(ba));
    side16(d.outer_border, 1) = border16(used(bb));
    side16(d.inner_border, 0) = side16(d.inner_border, 1) = 0;
    m.at[edge_maxima::OUTER_BORDER_1] = maxof(ba);
    m.at[edge_maxima::OUTER_BORDER_2] = maxof(bb);
    m.at[edge_maxima::INNER_BORDER_1] = m.at[edge_maxima::INNER_BORDER_2] = zero;
  } else {
    const length_v &ba = s.inner_border_width_ref(a), &bb = s.inner_border_width_ref(b);
    side16(d.inner_border, 0) = border16(used(ba));
    side16(d.inner_border, 1) = border16(used(bb));
    side16(d.outer_border, 0) = side16(d.outer_border, 1) = 0;
    m.at[edge_maxima::INNER_BORDER_1] = maxof(ba);
    m.at[edge_maxima::INNER_BORDER_2] = maxof(bb);
    m.at[edge_maxima::OUTER_BORDER_1] = m.at[edge_maxima::OUTER_BORDER_2] = zero;
  }
  return m;
}

} // namespace

edge_maxima element::measure_horizontal_edges(view* v, gool::geom::size_t<int> container) {
  const float_box_watch watch(this);
  ensure_layout(v);
  if (ldata.ptr() == null_layout_data()) return edge_maxima();
  return measure_edges(v, this, container, true);
}

edge_maxima element::measure_vertical_edges(view* v, gool::geom::size_t<int> container) {
  const float_box_watch watch(this);
  ensure_layout(v);
  if (ldata.ptr() == null_layout_data()) return edge_maxima();
  return measure_edges(v, this, container, false);
}

} // namespace html
