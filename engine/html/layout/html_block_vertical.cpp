// The vertical flexible height distribution: a block's client height is
// shared among its top and bottom edges and, for each child, the gap above
// it, its top border and padding, its height and its bottom padding and
// border, so that vertical "*" lengths absorb the free height. The flow
// "vertical" always lays its height out this way; a default block does when
// its width pass met a vertical "*" length.
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html {

gap_record to_gap(view* v, element* e, const length_v& l, gool::geom::size_t<int> base, bool horizontal) {
  gap_record g;
  if (l.unit == unit_type::sp) {
    g.fixed = 0;
    g.flex = l.flex_weight();
  } else if (l.is_defined()) {
    pixels px(v, e, l, base);
    g.fixed = horizontal ? px.width() : px.height();
  } else {
    g.fixed = 0;
  }
  return g;
}

namespace {

enum : int { TOP = 1, BOTTOM = 3 };

// The padding folded into the declared height (none for content-box).
length_v inner_padding(const style& s, int side) {
  return s.box_sizing_code(false) != 0 ? s.padding[side] : length_v();
}

// A child that takes a place in the vertical flow.
bool takes_place(view* v, element* c) {
  const style& cs = used_style_of(v, c);
  return !cs.is_collapsed() && style_code(cs.visibility) != 2 && !c->is_out_of_flow(v) && !c->is_in_popup() &&
         c->ldata.ptr() != element::null_layout_data();
}

}  // namespace

int block::distribute_height(view* v, int h) {
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return dim().x;
  const style& s = used_style_of(v, this);
  d.dim.y = h;
  const gool::geom::size_t<int> client = client_rect(v).size();
  const int free_height = client.y;
  if (d.children.size() == 0) {
    d.layout_dim.y = free_height;
    return d.dim.x;
  }
  if (d.dim_min.y.is_defined() && d.dim_max.y.is_defined() && d.layout_dim.y == free_height) return d.dim.x;
  d.layout_dim = client;

  const gool::geom::size_t<int> base(d.dim.x, h);
  flex_distribution fd(6 * d.children.size() + 5);
  fd.add_gap(to_gap(v, this, s.inner_border_width(TOP), base));
  fd.add_gap(to_gap(v, this, inner_padding(s, TOP), base));
  element* prev = nullptr;
  for (const tool::handle<element>& ch : d.children) {
    element* c = ch.ptr();
    if (!takes_place(v, c)) continue;
    const style& cs = used_style_of(v, c);
    c->measure_vertical_edges(v, client);
    fd.add_gap(collapse_margins(v, this, prev, c));
    fd.add_gap(to_gap(v, c, cs.used_border_width(TOP), base));
    fd.add_gap(to_gap(v, c, cs.outer_padding(TOP), base));
    fd.add(c->used_height(v, client), c->max_height_limit(v, client), cs.height.flex_weight());
    fd.add_gap(to_gap(v, c, cs.outer_padding(BOTTOM), base));
    fd.add_gap(to_gap(v, c, cs.used_border_width(BOTTOM), base));
    prev = c;
  }
  if (!prev) return d.dim.x;
  fd.add_gap(collapse_margins(v, this, prev, nullptr));
  fd.add_gap(to_gap(v, this, inner_padding(s, BOTTOM), base));
  fd.add_gap(to_gap(v, this, s.inner_border_width(BOTTOM), base));

  const int used = fd.distribute(free_height, true);
  if (used > d.dim_min.y.val()) d.dim_min.y = used;
  int m = tool::min(fd.remaining, h - used);
  const int oy = style_code(s.overflow_y);
  // A scrolling block keeps what overflows below, never above, its top.
  if (m < 0 && oy != 0 && oy != 1) m = 0;
  const kw::vertical_align valign = content_alignment(s);
  int y = 0;
  if (valign == kw::vertical_align::middle)
    y += m / 2;
  else if (valign == kw::vertical_align::bottom)
    y += m;

  int k = 0;
  prev = nullptr;
  d.inner_border.top = border16(fd.value_at(k++));
  d.inner_padding.top = fd.value_at(k++);
  y += d.inner_border.top + d.inner_padding.top;
  for (const tool::handle<element>& ch : d.children) {
    element* c = ch.ptr();
    if (!takes_place(v, c)) continue;
    const float_box_watch watch(c);
    html::layout_data& cl = *c->ldata;
    // The gap above a child is the one below the child before it: one item,
    // stored as both margins.
    if (prev) prev->ldata->margin.bottom = fd.value_at(k);
    cl.margin.top = fd.value_at(k++);
    cl.outer_border.top = border16(fd.value_at(k++));
    cl.outer_padding.top = fd.value_at(k++);
    y += cl.margin.top + cl.outer_border.top + cl.outer_padding.top;
    c->set_pos_y(y);
    c->set_height(v, fd.value_at(k++));
    y += cl.dim.y;
    cl.outer_padding.bottom = fd.value_at(k++);
    cl.outer_border.bottom = border16(fd.value_at(k++));
    y += cl.outer_padding.bottom + cl.outer_border.bottom;
    prev = c;
  }
  prev->ldata->margin.bottom = fd.value_at(k++);
  d.inner_padding.bottom = fd.value_at(k++);
  d.inner_border.bottom = border16(fd.value_at(k++));
  return d.dim.x;
}

}  // namespace html
