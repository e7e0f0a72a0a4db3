// Box edges: an element's margins, borders and paddings in pixels, stored
// in its layout record with each axis's border and padding split by the
// box sizing into the part outside the declared size and the part inside.
#include <cstdint>

#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

// Lengths in pixels at the axis's resolution, rounded halves away from
// zero. Percentages of the vertical edges are taken of a zero size, so they
// measure 0.
inline int px(pixel_reader& r, const length_v& l, gool::geom::size_t<int> container, bool horizontal) {
  if (l.is_undefined()) return 0;
  return horizontal ? r.width(l, container) : r.height(l, container);
}

// The horizontal edges honour a lower bound on the length; the vertical
// ones take the main value only.
inline int used_px(pixel_reader& r, const length_v& l, gool::geom::size_t<int> container, bool horizontal) {
  const int main = px(r, l, container, horizontal);
  if (!horizontal || l.min_unit == unit_type::undefined) return main;
  const length_v lo = l.min_bound();
  return lo.is_defined() ? tool::max(main, px(r, lo, container, true)) : main;
}

inline tool::int_v declared_max(pixel_reader& r, const length_v& l, gool::geom::size_t<int> container,
                                bool horizontal) {
  if (l.max_unit == unit_type::undefined) return tool::int_v();
  const length_v hi = l.max_bound();
  return hi.is_defined() ? tool::int_v(px(r, hi, container, horizontal)) : tool::int_v();
}

// One edge length of the packed layout values: a whole one has no bounds
// and is measured from the copy; any other is the record's length of the
// slot.
struct edge_reader {
  pixel_reader& r;
  const style& s;
  gool::geom::size_t<int> container;
  bool horizontal;

  // Unset and px lengths, nearly every edge, are answered in line.
  int used(const short_length& l, int slot) const {
    if (l.whole) {
      if (l.is_undefined()) return 0;
      if (l.unit == unit_type::px) return r.whole_px(l.value, horizontal);
      // A zero in DIPs ("margin: 0") or without a unit is zero at any
      // resolution and zoom.
      if (l.value == 0 && (l.unit == unit_type::dip || l.unit == unit_type::number)) return 0;
    }
    return used_other(l, slot);
  }
  [[gnu::noinline]] int used_other(const short_length& l, int slot) const {
    if (l.whole) return horizontal ? r.width(l, s, slot, container) : r.height(l, s, slot, container);
    return used_px(r, length_of(s, slot), container, horizontal);
  }
  tool::int_v maximum(const short_length& l, int slot) const {
    if (l.whole) return tool::int_v();
    return declared_max(r, length_of(s, slot), container, horizontal);
  }
};

// The first (left or top) and second (right or bottom) side of the axis.
template <bool H, class T> T& first_side(frame4<T>& f) {
  if constexpr (H)
    return f.left;
  else
    return f.top;
}
template <bool H, class T> T& second_side(frame4<T>& f) {
  if constexpr (H)
    return f.right;
  else
    return f.bottom;
}

// The axis is a template argument: the slots and sides are constants, so
// the packed lengths are read without indexing at run time.
template <bool H> edge_maxima measure_axis(view* v, element* e, gool::geom::size_t<int> container) {
  const style& s = used_style_of(v, e);
  const layout_values& lv = s.layout();
  layout_data& d = *e->ldata;
  constexpr int a = H ? 0 : 1;  // first side: left or top
  constexpr int b = H ? 2 : 3;  // second side: right or bottom
  if (!H) container = gool::geom::size_t<int>();
  pixel_reader reader(v, e, lv);
  const edge_reader edges{reader, s, container, H};
  using L = layout_values;

  edge_maxima m;
  const short_length ma = lv.margin(a), mb = lv.margin(b);
  first_side<H>(d.margin) = edges.used(ma, L::MARGIN + a);
  second_side<H>(d.margin) = edges.used(mb, L::MARGIN + b);
  if constexpr (!H) {
    d.margin_top_fraction = fine::length_fraction(v, e, s, ma, L::MARGIN + a, d.margin.top);
    d.margin_bottom_fraction = fine::length_fraction(v, e, s, mb, L::MARGIN + b, d.margin.bottom);
  }
  m.at[edge_maxima::MARGIN_1] = edges.maximum(ma, L::MARGIN + a);
  m.at[edge_maxima::MARGIN_2] = edges.maximum(mb, L::MARGIN + b);

  const int mode = lv.sizing(H);
  const tool::int_v zero(0);
  const short_length pa = lv.declared_padding(a), pb = lv.declared_padding(b);
  if (mode != 0) {
    first_side<H>(d.inner_padding) = edges.used(pa, L::PADDING + a);
    second_side<H>(d.inner_padding) = edges.used(pb, L::PADDING + b);
    first_side<H>(d.outer_padding) = second_side<H>(d.outer_padding) = 0;
    m.at[edge_maxima::INNER_PADDING_1] = edges.maximum(pa, L::PADDING + a);
    m.at[edge_maxima::INNER_PADDING_2] = edges.maximum(pb, L::PADDING + b);
    m.at[edge_maxima::OUTER_PADDING_1] = m.at[edge_maxima::OUTER_PADDING_2] = zero;
  } else {
    first_side<H>(d.outer_padding) = edges.used(pa, L::PADDING + a);
    second_side<H>(d.outer_padding) = edges.used(pb, L::PADDING + b);
    first_side<H>(d.inner_padding) = second_side<H>(d.inner_padding) = 0;
    m.at[edge_maxima::OUTER_PADDING_1] = edges.maximum(pa, L::PADDING + a);
    m.at[edge_maxima::OUTER_PADDING_2] = edges.maximum(pb, L::PADDING + b);
    m.at[edge_maxima::INNER_PADDING_1] = m.at[edge_maxima::INNER_PADDING_2] = zero;
  }
  // Below box-sizing code 2 the border lies outside the declared size,
  // from 2 on inside it.
  const short_length ba = lv.declared_border(a), bb = lv.declared_border(b);
  frame4<int16_t>& used_side = mode < 2 ? d.outer_border : d.inner_border;
  frame4<int16_t>& other_side = mode < 2 ? d.inner_border : d.outer_border;
  first_side<H>(used_side) = border16(edges.used(ba, L::BORDER + a));
  second_side<H>(used_side) = border16(edges.used(bb, L::BORDER + b));
  if constexpr (!H) {
    // Outside the declared size the padding and the border stack the box's
    // edges in the flow as its margins do: exactly. A border that draws
    // nothing adds nothing.
    int top = 0, bottom = 0;
    if (mode == 0) {
      top += fine::length_fraction(v, e, s, pa, L::PADDING + a, d.outer_padding.top);
      bottom += fine::length_fraction(v, e, s, pb, L::PADDING + b, d.outer_padding.bottom);
    }
    if (mode < 2) {
      if (d.outer_border.top > 0) top += fine::length_fraction(v, e, s, ba, L::BORDER + a, d.outer_border.top);
      if (d.outer_border.bottom > 0) bottom += fine::length_fraction(v, e, s, bb, L::BORDER + b, d.outer_border.bottom);
    }
    d.outer_top_fraction = int8_t(top);
    d.outer_bottom_fraction = int8_t(bottom);
  }
  first_side<H>(other_side) = second_side<H>(other_side) = 0;
  const int at = mode < 2 ? edge_maxima::OUTER_BORDER_1 : edge_maxima::INNER_BORDER_1;
  const int zero_at = mode < 2 ? edge_maxima::INNER_BORDER_1 : edge_maxima::OUTER_BORDER_1;
  m.at[at] = edges.maximum(ba, L::BORDER + a);
  m.at[at + 1] = edges.maximum(bb, L::BORDER + b);
  m.at[zero_at] = m.at[zero_at + 1] = zero;
  return m;
}

// The bounds a plain style's vertical edges measure: none, and zero for
// the parts the box sizing leaves empty.
edge_maxima plain_vertical_maxima(int mode) {
  edge_maxima m;
  const tool::int_v zero(0);
  if (mode != 0)
    m.at[edge_maxima::OUTER_PADDING_1] = m.at[edge_maxima::OUTER_PADDING_2] = zero;
  else
    m.at[edge_maxima::INNER_PADDING_1] = m.at[edge_maxima::INNER_PADDING_2] = zero;
  const int zero_at = mode < 2 ? edge_maxima::INNER_BORDER_1 : edge_maxima::OUTER_BORDER_1;
  m.at[zero_at] = m.at[zero_at + 1] = zero;
  return m;
}

bool same_maxima(const edge_maxima& a, const edge_maxima& b) {
  for (int i = 0; i < edge_maxima::COUNT; ++i)
    if (a.at[i]._v != b.at[i]._v) return false;
  return true;
}

}  // namespace

edge_maxima element::measure_horizontal_edges(view* v, gool::geom::size_t<int> container) {
  const float_box_watch watch(this);
  ensure_layout(v);
  if (ldata.ptr() == null_layout_data()) return edge_maxima();
  return measure_axis<true>(v, this, container);
}

edge_maxima element::measure_vertical_edges(view* v, gool::geom::size_t<int> container) {
  const float_box_watch watch(this);
  ensure_layout(v);
  if (ldata.ptr() == null_layout_data()) return edge_maxima();
  // The vertical edges are measured against no container, so a plain
  // style's measure stays the same through a pass.
  const layout_values& lv = used_style_of(v, this).layout();
  const uint64_t gen = (lv.flags & layout_values::PLAIN_VERTICAL) ? layout_pass_generation(v) : 0;
  layout_data& d = *ldata;
  vertical_edge_memo& memo = d.vertical_memo;
  if (memo.holds(gen, lv.serial, vertical_edge_memo::EDGES)) {
    memo.write_back(d);
    return plain_vertical_maxima(lv.sizing(false));
  }
  const edge_maxima m = measure_axis<false>(v, this, container);
  if (same_maxima(m, plain_vertical_maxima(lv.sizing(false))) && memo.keep_under(gen, lv.serial)) {
    memo.keep(d);
    memo.have |= vertical_edge_memo::EDGES;
  }
  return m;
}

}  // namespace html
