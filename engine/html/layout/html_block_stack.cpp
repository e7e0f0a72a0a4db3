/*
 * Lays children over one another in a single content box, one axis per pass. The width pass
 * settles each child's horizontal place and the stack's least and greatest content heights,
 * measuring intrinsic widths first when they are undefined. The height pass then settles vertical
 * places and the extent, relying on the widths already set. Both passes share the block's layout
 * record, whose undefined minimums mark measurements that must be redone. Height pass, drawing and
 * hit testing each re-sort the same child list first, so what is painted on top is also what is
 * hit.
 */
#include "engine/html/layout/html_block_stack.h"

#include <algorithm>

#include "engine/html/layout/html_block_horizontal.h"
#include "engine/html/layout/html_box_placement.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;

// With these limits the key fills int32_t exactly: -32768 * 65536 is its minimum, and 32767 *
// 65536 + 65535 its maximum. A wider range would overflow.
constexpr int z_min = -32768, z_max = 32767;

bool takes_part(const style& s) {
  return !s.is_collapsed() && keyword_code<kw::visibility>(s.visibility) != kw::visibility::collapse;
}

// An attribute as a length that places or sizes a child on its own: a
// parsed length that does not depend on the stack's size.
bool fixed_attribute(element* c, symbol_v name, length_v& out) {
  if (!c->attributes.exists(name)) return false;
  const tool::ustring text = c->attributes.get(name);
  out.parse(text.chars(), 2);
  if (out.is_undefined() || out.unit == unit_type::keyword || out.unit == unit_type::expression) return false;
  // Percentages and shares depend on the stack's size, so they answer false and the child is
  // fitted by alignment instead. The parsed value is left in out even then, so callers read it
  // only after true.
  return out.unit != unit_type::pr && out.unit != unit_type::sp && !out.is_pr_width() && !out.is_pr_height();
}

// Looser than fixed_attribute: a percentage is accepted here, because the caller converts it
// against the client size.
bool size_attribute(element* c, symbol_v name, length_v& out) {
  if (!c->attributes.exists(name)) return false;
  out.parse(c->attributes.get(name).chars(), 2);
  return out.is_defined() && out.unit != unit_type::keyword;
}

}  // namespace

element* block_stack::setup(element* e) { return setup_layout<block_stack, flow_stack, block::layout_data>(e); }

int32_t block_stack::z_order_key(view* v, element* c) {
  const tool::int_v z = used_style_of(v, c).z_index;
  // An undefined z-index sorts as 0. For layout index 3, z-index 2 gives 2 * 65536 + 3 = 131075
  // and z-index -1 gives -65533, so negative ones come first.
  const int held = z.is_defined() ? tool::limit(z._v, z_min, z_max) : 0;
  return int32_t(held * 65536 + int32_t(c->flags.layout_index & 0xFFFF));
}

void block_stack::sort_children_by_z(view* v) {
  layout_data& d = block_data();
  // The record is written only when block_data() is this element's own ldata; the passes below
  // make the same check.
  if (&d != ldata.ptr() || d.children.size() < 2) return;
  // Styles are resolved for the whole list before sorting, since the comparison reads each child's
  // z-index.
  for (const tool::handle<element>& c : d.children) c->get_style(v);
  // Layout indexes are not renumbered here, so equal z-indexes return to index order at each sort.
  // Indexes 65536 apart share their low 16 bits and so their key; the stable sort leaves such a
  // pair as it stands.
  std::stable_sort(d.children.head(), d.children.head() + d.children.size(),
                   [v](const tool::handle<element>& a, const tool::handle<element>& b) {
                     return z_order_key(v, a.ptr()) < z_order_key(v, b.ptr());
                   });
}

int block_stack::layout_width(view* v, int width) {
  const style& s = used_style_of(v, this);
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return 0;
  d.dim.x = width;
  size client = client_rect(v).size();
  const bool scrolls = style_code(s.overflow_x) >= 2;
  // A stack that scrolls horizontally lays its children out at least as wide as its min-content
  // width: a client width of 200 with a minimum of 300 gives 300.
  if (scrolls) client.x = tool::max(client.x, d.dim_min.x.val());
  // Reusing the earlier result needs both minimums defined and the same client width, so clearing
  // either one forces a new measurement.
  if (d.dim_min.x.is_defined() && d.dim_min.y.is_defined() && d.layout_dim.x == client.x) return d.dim_min.y._v;
  d.layout_dim = size(client.x, 0);
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();
  if (!d.dim_min.x.is_defined()) {
    calc_intrinsic_widths(v);
    if (scrolls) client.x = tool::max(client.x, d.dim_min.x.val());
  }
  const int halign = s.horizontal_content_alignment();
  const int left = d.inner_left(), right = d.inner_right();
  if (d.floats()) d.floats()->reset(v);
  const bfc_scope scope(v, this);

  int least = 0, most = 0;
  // The walk uses a copy of handles, so a change to the live list during measuring cannot disturb
  // it.
  const tool::array<tool::handle<element>> kids = d.children;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const style& cs = used_style_of(v, c);
    if (!takes_part(cs) || c->ldata.ptr() == null_layout_data()) continue;
    length_v at;
    if (fixed_attribute(c, ATTR_X, at)) {
      c->measure_horizontal_edges(v, client);
      c->set_border_box_x(pixels(v, c, at, client).width() + left);
      length_v w;
      c->set_width(v, size_attribute(c, ATTR_WIDTH, w) ? pixels(v, c, w, client).width() : c->used_width(v, client));
    } else {
      // The child is fitted into the width between the inner edges, then moved by the left one:
      // with a client width of 200 and edges of 10, it gets 180 and a position of 0 becomes 10.
      place_in_width(v, c, client.x - left - right, true, halign);
      c->set_pos_x(c->ldata->pos.x + left);
    }
    const int position = style_code(cs.position);
    if (position > 0) c->register_positioned(v);
    // Position codes above 1 get a horizontal place here but add nothing to the stack's height.
    if (position <= 1) {
      const int ext = c->vertical_frame(v);
      least = tool::max(least, c->used_min_height(v, client) + ext);
      const tool::int_v m = c->max_height_limit(v, client);
      most = tool::max(most, (m.is_defined() ? m._v : c->max_content_height(v)) + ext);
    }
  }
  int extra = 0;
  if (s.box_sizing_code(false) != 0) {
    measure_vertical_edges(v, size(width, width));
    extra = d.inner_height();
  }
  d.dim_min.y = least + extra;
  d.dim_max.y = most + extra;
  return d.dim_min.y._v;
}

int block_stack::layout_height(view* v, int h) {
  sort_children_by_z(v);
  const style& s = used_style_of(v, this);
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return h;
  if (row_height_pass_done(v, this, d, h, d.children.size() == 0)) return d.dim.x;
  const size client = client_rect(v).size();
  d.layout_dim = client;
  const int valign = s.vertical_content_alignment(1);
  const int top = d.inner_top(), bottom = d.inner_bottom();
  const bfc_scope scope(v, this);
  // The extent starts at 1, so it stays positive even when no child is placed.
  int reach_x = 1, reach_y = 1;
  const tool::array<tool::handle<element>> kids = d.children;
  for (const tool::handle<element>& e : kids) {
    element* c = e.ptr();
    if (!takes_part(used_style_of(v, c)) || c->ldata.ptr() == null_layout_data() || c->is_out_of_flow(v)) continue;
    length_v at;
    if (fixed_attribute(c, ATTR_Y, at)) {
      c->measure_vertical_edges(v, client);
      c->set_border_box_y(pixels(v, c, at, client).height() + top);
      length_v ht;
      c->set_height(v,
                    size_attribute(c, ATTR_HEIGHT, ht) ? pixels(v, c, ht, client).height() : c->used_height(v, client));
    } else {
      place_in_height(v, c, d.dim.y - top - bottom, true, valign);
      c->set_pos_y(c->ldata->pos.y + top);
    }
    // The content reaches over every child's border box.
    const html::layout_data& cl = *c->ldata;
    // A child at 10 with width 50 and a right inset of 5 reaches 65; the furthest reach wins, not
    // the sum.
    reach_x = tool::max(reach_x, cl.pos.x + cl.dim.x + cl.outer_right_inset());
    reach_y = tool::max(reach_y, cl.pos.y + cl.dim.y + cl.outer_bottom_inset());
  }
  d.extent.x = reach_x;
  d.extent.y = reach_y;
  return d.dim.x;
}

void block_stack::calc_intrinsic_widths(view* v) {
  const style& s = used_style_of(v, this);
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return;
  // Clearing the heights makes the next width pass place the children again, since its early
  // return needs them defined.
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();
  int least = 0, most = 0;
  const tool::array<tool::handle<element>> kids = d.children;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const style& cs = used_style_of(v, c);
    if (cs.is_collapsed() || c->ldata.ptr() == null_layout_data()) continue;
    const int position = style_code(cs.position);
    if (position > 0) c->register_positioned(v);
    if (position > 1 || keyword_code<kw::visibility>(cs.visibility) == kw::visibility::collapse) continue;
    const int ext = c->horizontal_frame(v);
    least = tool::max(least, c->used_min_width(v, 0) + ext);
    const tool::int_v m = c->max_width_limit(v, 0);
    most = tool::max(most, (m.is_defined() ? m._v : c->max_content_width(v)) + ext);
  }
  int extra = 0;
  if (s.box_sizing_code(true) != 0 || s.box_sizing_code(false) != 0) {
    element* p = layout_parent();
    // Edges are measured against the parent's dimensions, else the view's client size, else zero.
    const size base = p && p->ldata ? p->ldata->dim : (v ? v->get_client_size() : size());
    measure_horizontal_edges(v, base);
    measure_vertical_edges(v, base);
    extra = d.inner_width_extra();
  }
  d.dim_min.x = least + extra;
  d.dim_max.x = most + extra;
}

void block_stack::draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) {
  // A z-index may have changed since the last height pass, so the order is renewed before
  // painting.
  sort_children_by_z(v);
  draw_children(v, gx, at);
}

element* block_stack::find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) {
  sort_children_by_z(v);
  return element::find_element_at(v, at, mode, flag);
}

}  // namespace html
