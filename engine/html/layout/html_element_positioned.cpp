// Sizing and placing the elements outside their parent's flow: positioned
// elements against their containing block, and popups measured to fit.
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;
using size = gool::geom::size_t<int>;

enum : int { POSITION_RELATIVE = 1, POSITION_ABSOLUTE = 2, POSITION_FIXED = 3, POSITION_POPUP = 4 };
// The layout codes of the "mapping" property that move the sides.
enum : int { mapping_left_to_right = 3, mapping_top_to_right = 4 };

bool has_record(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

bool is_open(const length_v& l) { return l.is_undefined() || l.is_keyword(LK_AUTO); }

int px_x(view* v, element* e, const length_v& l, size base) { return is_open(l) ? 0 : pixels(v, e, l, base).width(); }
int px_y(view* v, element* e, const length_v& l, size base) { return is_open(l) ? 0 : pixels(v, e, l, base).height(); }

// A vertical side and the margin beside it, summed exactly and rounded
// once, as a flow stacks its lengths: a top of -0.5em and a margin of 1em
// at a 26.67 pixel font place the border box 13 pixels down, as a margin
// of 0.5em alone does, not 14 (-13 + 27).
int side_with_margin(view* v, element* e, const length_v& side, size base, int margin, int8_t fraction) {
  const int64_t exact = is_open(side) ? 0 : fine::of(double(pixels(v, e, side, base).eval_y()));
  return fine::whole(exact + fine::of(margin, fraction));
}

// The block a positioned element is placed against: the view's document
// for a fixed one, the containing block of an absolute one, else the
// nearest positioned ancestor (the document when there is none).
element* positioning_block(view* v, element* e, int kind) {
  if (kind == POSITION_FIXED) {
    if (v && v->doc()) return v->doc();
    return e->get_document();
  }
  if (kind == POSITION_ABSOLUTE)
    if (element* b = e->containing_block(v)) return b;
  return e->nearest_positioned_ancestor(v);
}

// An "auto" margin: the keyword on the top and bottom, the smallest share
// the style makes of it on the left and right (html_element_style.cpp).
bool is_auto_margin(const short_length& l) {
  static const int32_t auto_weight = length_v(0.01, unit_type::sp).flex_weight();
  return l.is_keyword(LK_AUTO) || (l.unit == unit_type::sp && l.flex_weight() == auto_weight);
}

// Both sides of an axis set and the box's size fixed (given, or a
// picture's own): the box stands inside the near side, its auto margins
// sharing what is left between the sides (both auto centre it, the near
// one never below 0; one auto takes all of it); without an auto margin
// the far side gives way. With `from_far` (the horizontal axis of a
// right-to-left containing block) the roles turn: the far auto margin is
// the one never below 0, and without an auto margin the near side gives
// way. `edges_*` are the border and padding of each side; the margins go
// back into the record. Answers where the dimension box starts.
int place_between(int near_side, int far_side, int size, int edges_near, int edges_far, int32_t& margin_near,
                  int32_t& margin_far, bool auto_near, bool auto_far, bool from_far = false) {
  const int fixed_near = auto_near ? 0 : margin_near, fixed_far = auto_far ? 0 : margin_far;
  const int free = far_side - near_side - edges_near - edges_far - size - fixed_near - fixed_far;
  if (auto_near && auto_far) {
    const int far_share = free - (free > 0 ? free / 2 : 0);
    margin_far = from_far && free < 0 ? 0 : far_share;
    margin_near = free - margin_far;
  } else if (auto_near) {
    margin_near = free;
  } else if (auto_far) {
    margin_far = free;
  } else if (from_far) {
    return far_side - margin_far - edges_far - size;
  }
  return near_side + margin_near + edges_near;
}

// Whether a box's horizontal place is taken from the right: its
// containing block (or, for its static place, the block that laid it out)
// runs right to left.
bool runs_from_right(view* v, const element* block) {
  return block && style_code(used_style_of(v, block).direction) == 1;
}

// One axis of a positioned box: the two sides (start before end), the
// size and the three edge records between them.
struct axis {
  length_v start, end, extent;
  int span;     // the containing block's padding box along the axis
  int origin;   // where that box starts
  int outer_a;  // margin, border and padding before the dimension box
  int outer_b;  // and after it
};

// The seven-item distribution of one axis over the containing block: the
// sides and the size share the span by their "*" weights, the borders and
// paddings by theirs. Answers the size; `at` receives the place of the
// dimension box from the span's start; the edges go back into the record.
int distribute_axis(view* v, element* e, const style& s, const axis& a, bool horizontal, int fixed_size, int min_size,
                    tool::int_v max_size, point& at) {
  layout_data& d = *e->ldata;
  const size base = horizontal ? size(a.span, 0) : size(0, a.span);
  const int b_side = horizontal ? 0 : 1, e_side = horizontal ? 2 : 3;
  auto fixed_px = [&](const length_v& l) {
    if (l.flex_weight()) return 0;
    return horizontal ? px_x(v, e, l, base) : px_y(v, e, l, base);
  };
  flex_distribution fd(7);
  const int size_weight = is_open(a.extent) ? 100 : a.extent.flex_weight();
  fd.add(fixed_px(a.start), tool::int_v(), a.start.flex_weight());
  fd.add(horizontal ? d.outer_border.left : d.outer_border.top, tool::int_v(), s.border_width[b_side].flex_weight());
  fd.add(horizontal ? d.outer_padding.left : d.outer_padding.top, tool::int_v(), s.outer_padding(b_side).flex_weight());
  fd.add(size_weight ? min_size : fixed_size, max_size, size_weight);
  fd.add(horizontal ? d.outer_padding.right : d.outer_padding.bottom, tool::int_v(),
         s.outer_padding(e_side).flex_weight());
  fd.add(horizontal ? d.outer_border.right : d.outer_border.bottom, tool::int_v(),
         s.border_width[e_side].flex_weight());
  fd.add(fixed_px(a.end), tool::int_v(), a.end.flex_weight());
  fd.distribute(a.span, true);
  if (horizontal) {
    d.outer_border.left = int16_t(fd.value_at(1));
    d.outer_padding.left = fd.value_at(2);
    d.outer_padding.right = fd.value_at(4);
    d.outer_border.right = int16_t(fd.value_at(5));
    at.x = a.origin + fd.value_at(0) + fd.value_at(1) + fd.value_at(2);
  } else {
    d.outer_border.top = int16_t(fd.value_at(1));
    d.outer_padding.top = fd.value_at(2);
    d.outer_padding.bottom = fd.value_at(4);
    d.outer_border.bottom = int16_t(fd.value_at(5));
    at.y = a.origin + fd.value_at(0) + fd.value_at(1) + fd.value_at(2);
  }
  return fd.value_at(3);
}

bool axis_is_flexible(const style& s, const axis& a, bool horizontal) {
  const int b_side = horizontal ? 0 : 1, e_side = horizontal ? 2 : 3;
  return a.start.flex_weight() || a.end.flex_weight() || a.extent.flex_weight() ||
         s.border_width[b_side].flex_weight() || s.border_width[e_side].flex_weight() ||
         s.outer_padding(b_side).flex_weight() || s.outer_padding(e_side).flex_weight();
}

// The seven-item distribution of a popup's axis: its margins, borders,
// paddings and size share the span by their "*" weights; the edges go back
// into the record and the size is answered.
int share_with_edges(layout_data& d, const style& s, bool horizontal, int min_size, tool::int_v max_size, int span) {
  const int a = horizontal ? 0 : 1, b = horizontal ? 2 : 3;
  int32_t& margin_a = horizontal ? d.margin.left : d.margin.top;
  int32_t& margin_b = horizontal ? d.margin.right : d.margin.bottom;
  int16_t& border_a = horizontal ? d.outer_border.left : d.outer_border.top;
  int16_t& border_b = horizontal ? d.outer_border.right : d.outer_border.bottom;
  int32_t& padding_a = horizontal ? d.outer_padding.left : d.outer_padding.top;
  int32_t& padding_b = horizontal ? d.outer_padding.right : d.outer_padding.bottom;
  flex_distribution fd(7);
  fd.add(margin_a, tool::int_v(), s.margin[a].flex_weight());
  fd.add(border_a, tool::int_v(), s.border_width[a].flex_weight());
  fd.add(padding_a, tool::int_v(), s.outer_padding(a).flex_weight());
  fd.add(min_size, max_size, (horizontal ? s.width : s.height).flex_weight());
  fd.add(padding_b, tool::int_v(), s.outer_padding(b).flex_weight());
  fd.add(border_b, tool::int_v(), s.border_width[b].flex_weight());
  fd.add(margin_b, tool::int_v(), s.margin[b].flex_weight());
  fd.distribute(span, true);
  margin_a = fd.value_at(0);
  border_a = int16_t(fd.value_at(1));
  padding_a = fd.value_at(2);
  padding_b = fd.value_at(4);
  border_b = int16_t(fd.value_at(5));
  margin_b = fd.value_at(6);
  return fd.value_at(3);
}

}  // namespace

point element::static_offset(view* v, element* ancestor) {
  point p;
  element* q = layout_parent();
  while (q && q != ancestor) {
    const int kind = style_code(used_style_of(v, q).position);
    if (kind == POSITION_ABSOLUTE || kind == POSITION_FIXED) {
      // A parent lifted out of the flow counts where its stacking context
      // placed it, with everything above it.
      return p + q->offset_in_ancestor(v, ancestor) - q->content_scroll_offset();
    }
    // The flow's place; a relative parent's content moves with its shift.
    p += q->placed_pos(v) + q->relative_shift(v) - q->content_scroll_offset();
    // A cell stands in its row, the row in the table's body: each
    // counts.
    q = q->layout_parent();
  }
  return p;
}

point element::offset_in_ancestor(view* v, element* ancestor) {
  if (!ancestor || ancestor == this) return point();
  return painted_position(v) - ancestor->painted_position(v) + ancestor->content_scroll_offset();
}

point element::place_positioned(view* v, element* ancestor) {
  if (!parent_element() || !has_record(this)) return point();
  const style& s = used_style_of(v, this);
  const int kind = style_code(s.position);
  element* b = positioning_block(v, this, kind);
  if (!has_record(b)) return placed_pos(v) + static_offset(v, ancestor);
  // The containing block's padding box, in its own coordinates.
  const layout_data& bd = *b->ldata;
  rect r = b->client_rect(v);
  r.p1.x -= bd.outer_padding.left;
  r.p1.y -= bd.outer_padding.top;
  r.p2.x += bd.outer_padding.right;
  r.p2.y += bd.outer_padding.bottom;
  const size room(r.p2.x - r.p1.x, r.p2.y - r.p1.y);

  length_v left = s.left, right = s.right, top = s.top, bottom = s.bottom;
  // The side mapping of the layout: "left-to-right" mirrors the horizontal
  // sides, "top-to-right" turns all four a quarter.
  const int mapping = s.mapping.is_defined() ? int(s.mapping._v & 7) : 0;
  if (mapping == mapping_left_to_right) {
    const length_v t = left;
    left = right;
    right = t;
  } else if (mapping == mapping_top_to_right) {
    const length_v old_left = left, old_top = top;
    top = old_left;
    left = bottom;
    bottom = right;
    right = old_top;
  }

  if (kind == POSITION_RELATIVE) {
    // Offsets of a relative box are taken of a zero container: percentages
    // move nothing.
    point pos = placed_pos(v) + static_offset(v, ancestor) + split_inline_shift(v);
    // With both sides set, the start side of the containing block wins.
    if (!is_open(right) && (is_open(left) || relative_offsets_from_right(v)))
      pos.x -= px_x(v, this, right, size());
    else if (!is_open(left))
      pos.x += px_x(v, this, left, size());
    if (!is_open(top))
      pos.y += px_y(v, this, top, size());
    else if (!is_open(bottom))
      pos.y -= px_y(v, this, bottom, size());
    return pos;
  }

  layout_data& d = *ldata;
  // Percentages of the box are of its containing block.
  int w = block::calc_used_width(v, this, s, room, tool::int_v());
  measure_vertical_edges(v, room);
  // A box placed by its top offset alone stands below the padding edge of
  // its containing block, whose exact place lies the block's own fraction
  // beyond its whole one, by its offset and margin summed exactly: its
  // border box is rounded once from that sum, and its content rounds its
  // edges from the sum's exact place, as the block's children in the flow
  // do, so that a line of a fraction of a pixel ends on the same row in
  // both. A box placed otherwise by its top stands whole pixels below the
  // edge; any other box starts on its whole row.
  const bool top_alone = !is_open(top) && is_open(bottom);
  const int64_t top_exact = top_alone
                                ? fine::of(0, bd.top_fraction) + fine::of(double(pixels(v, this, top, room).eval_y())) +
                                      fine::of(d.margin.top, d.margin_top_fraction)
                                : 0;
  const int8_t exact_top = top_alone ? fine::fraction(top_exact) : is_open(top) ? int8_t(0) : bd.top_fraction;
  if (d.top_fraction != exact_top) {
    d.top_fraction = exact_top;
    d.dim_min.y = tool::int_v();
  }
  // An auto side margin of a positioned box takes no share of the room:
  // it is 0 unless both sides and the width are set, which then centre
  // the box between its sides (place_between).
  const layout_values& lv = s.layout();
  if (is_auto_margin(lv.margin(0))) d.margin.left = 0;
  if (is_auto_margin(lv.margin(2))) d.margin.right = 0;
  point pos;
  const bool open_x = is_open(left) && is_open(right), open_y = is_open(top) && is_open(bottom);
  const point b_in_p = b->offset_in_ancestor(v, ancestor);
  if (open_x || open_y) pos = placed_pos(v) + static_offset(v, ancestor) - b_in_p;

  // Horizontal: a box that ends at the far edge starts its width before it
  // (the far edge is exclusive, as every rectangle's).
  // A size of its own (a given one, or a picture's) stays between two set
  // sides, which then place the box by its margins.
  gool::geom::size_t<int> natural;
  const bool replaced = natural_ratio(v, natural);
  const bool sized_x = !is_open(s.width) && !s.width.flex_weight(),
             sized_y = !is_open(s.height) && !s.height.flex_weight();
  const axis ax{left, right, s.width, room.x, r.p1.x, d.outer_left(), d.outer_right()};
  const bool from_right = runs_from_right(v, b);
  if (axis_is_flexible(s, ax, true)) {
    w = distribute_axis(v, this, s, ax, true, w, used_min_width(v, room.x), tool::int_v(max_content_width(v)), pos);
    pos.x += d.margin.left;
  } else if (!is_open(left) && is_open(right)) {
    pos.x = r.p1.x + px_x(v, this, left, room) + d.outer_left();
    w = tool::max(used_width(v, room), w);
  } else if (is_open(left) && !is_open(right)) {
    const int edge = r.p2.x - px_x(v, this, right, room) - d.outer_right();
    w = tool::max(used_width(v, room), w);
    pos.x = edge - w;
  } else if (!open_x && (sized_x || replaced)) {
    w = tool::max(used_width(v, room), w);
    pos.x = place_between(r.p1.x + px_x(v, this, left, room), r.p2.x - px_x(v, this, right, room), w,
                          d.outer_border.left + d.outer_padding.left, d.outer_border.right + d.outer_padding.right,
                          d.margin.left, d.margin.right, is_auto_margin(lv.margin(0)), is_auto_margin(lv.margin(2)),
                          from_right);
  } else if (!open_x) {
    pos.x = r.p1.x + px_x(v, this, left, room) + d.outer_left();
    w = (r.p2.x - px_x(v, this, right, room) - d.outer_right()) - pos.x;
    // A maximum below what the sides leave is the width as if it were
    // given: the auto margins then share the rest, as for a set width.
    const tool::int_v cap = max_width_limit(v, room.x);
    if (cap.is_defined() && w > tool::max(cap.val(), used_min_width(v, room.x))) {
      w = tool::max(cap.val(), used_min_width(v, room.x));
      pos.x = place_between(r.p1.x + px_x(v, this, left, room), r.p2.x - px_x(v, this, right, room), w,
                            d.outer_border.left + d.outer_padding.left, d.outer_border.right + d.outer_padding.right,
                            d.margin.left, d.margin.right, is_auto_margin(lv.margin(0)), is_auto_margin(lv.margin(2)),
                            from_right);
    }
  } else if (w == 0) {
    w = used_width(v, room);
  }
  set_width(v, tool::max(0, w));
  // Both sides auto: the static place. The flow of a right-to-left block
  // puts it at the right edge of the box's margin box (where the flow's
  // start lies), so the box extends to the left of it.
  if (open_x && !axis_is_flexible(s, ax, true) && runs_from_right(v, layout_parent()))
    pos.x -= d.outer_left() + tool::max(0, w) + d.outer_right();

  const axis ay{top, bottom, s.height, room.y, r.p1.y, d.outer_top(), d.outer_bottom()};
  int h = 0;
  if (axis_is_flexible(s, ay, false)) {
    h = distribute_axis(v, this, s, ay, false, used_height(v, size()), used_min_height(v, room),
                        max_height_limit(v, room), pos);
    pos.y += d.margin.top;
  } else if (!is_open(top) && is_open(bottom)) {
    pos.y = r.p1.y + fine::whole(top_exact) + d.outer_top() - d.margin.top;
    h = used_height(v, room);
  } else if (is_open(top) && !is_open(bottom)) {
    const int edge = r.p2.y - side_with_margin(v, this, bottom, room, d.margin.bottom, d.margin_bottom_fraction) -
                     (d.outer_bottom() - d.margin.bottom);
    h = used_height(v, room);
    pos.y = edge - h;
  } else if (!open_y && (sized_y || replaced)) {
    h = used_height(v, room);
    pos.y = place_between(r.p1.y + px_y(v, this, top, room), r.p2.y - px_y(v, this, bottom, room), h,
                          d.outer_border.top + d.outer_padding.top, d.outer_border.bottom + d.outer_padding.bottom,
                          d.margin.top, d.margin.bottom, is_auto_margin(lv.margin(1)), is_auto_margin(lv.margin(3)));
  } else if (!open_y) {
    pos.y = r.p1.y + px_y(v, this, top, room) + d.outer_top();
    h = tool::max((r.p2.y - px_y(v, this, bottom, room) - d.outer_bottom()) - pos.y, used_min_height(v, room));
    // A maximum below what the sides leave is the height as if it were
    // given: the auto margins then share the rest, as for a set height.
    const tool::int_v cap = max_height_limit(v, room);
    if (cap.is_defined() && h > tool::max(cap.val(), used_min_height(v, room))) {
      h = tool::max(cap.val(), used_min_height(v, room));
      pos.y = place_between(r.p1.y + px_y(v, this, top, room), r.p2.y - px_y(v, this, bottom, room), h,
                            d.outer_border.top + d.outer_padding.top, d.outer_border.bottom + d.outer_padding.bottom,
                            d.margin.top, d.margin.bottom, is_auto_margin(lv.margin(1)), is_auto_margin(lv.margin(3)));
    }
  } else {
    h = used_height(v, room);
  }
  set_height(v, tool::max(0, h));
  return pos + b_in_p;
}

void element::measure_to_fit(view* v, size container, size available) {
  get_style(v);
  ensure_layout(v);
  if (!has_record(this)) return;
  if (!ldata->dim_min.x.is_defined()) calc_intrinsic_widths(v);
  measure_horizontal_edges(v, container);
  measure_vertical_edges(v, container);
  const style& s = used_style_of(v, this);
  layout_data& d = *ldata;
  const rect edges = rect_in();
  available.x -= edges.p1.x + edges.p2.x;
  available.y -= edges.p1.y + edges.p2.y;
  auto lowered = [](int n, int room) { return room > 0 && n > room ? room : n; };
  // Width.
  const int fw = s.width.flex_weight() + s.margin[0].flex_weight() + s.margin[2].flex_weight() +
                 s.border_width[0].flex_weight() + s.border_width[2].flex_weight() + s.outer_padding(0).flex_weight() +
                 s.outer_padding(2).flex_weight();
  const airborn_ctx* air = airborn();
  int w;
  if (fw && !(air && air->dim_x.is_defined())) {
    w = share_with_edges(d, s, true, used_min_width(v, container.x),
                         tool::int_v(lowered(max_content_width(v), available.x)), container.x);
  } else if (is_open(s.width) && d.dim_max.x.is_defined()) {
    // Its content's width, or more where a least width asks for it (a
    // drop-down's list is at least as wide as the drop-down).
    w = lowered(tool::max(max_content_width(v), used_min_width(v, container.x)), available.x);
  } else {
    w = lowered(used_width(v, size()), available.x);
  }
  set_width(v, w);
  // Height.
  const int fh = s.height.flex_weight() + s.margin[1].flex_weight() + s.margin[3].flex_weight() +
                 s.border_width[1].flex_weight() + s.border_width[3].flex_weight() + s.outer_padding(1).flex_weight() +
                 s.outer_padding(3).flex_weight();
  int h;
  if (fh) {
    tool::int_v cap = max_height_limit(v, container);
    if (available.y > 0 && (!cap.is_defined() || cap.val() > available.y)) cap = available.y;
    h = share_with_edges(d, s, false, used_min_height(v, container), cap, container.y);
  } else {
    h = lowered(used_height(v, size()), available.y);
  }
  set_height(v, h);
}

void element::measure_at(view* v, size z) {
  get_style(v);
  ensure_layout(v);
  if (!has_record(this)) return;
  if (!ldata->dim_min.x.is_defined()) calc_intrinsic_widths(v);
  measure_horizontal_edges(v, z);
  measure_vertical_edges(v, z);
  set_width(v, z.x);
  set_height(v, z.y);
}

node* nearest_block_ancestor(view* v, node* n) {
  for (node* c = n; c; c = c->parent_element()) {
    if (!c->is_element()) continue;
    element* e = static_cast<element*>(c);
    if (!e->parent_element()) return nullptr;
    const auto d = keyword_code<kw::display>(used_style_of(v, e).display);
    const bool inline_box = d == kw::display::inline_block || d == kw::display::inline_table || e->float_kind(v) != 0 ||
                            e->is_out_of_flow(v);
    if (e->is_block_level(v) || inline_box) return e;
  }
  return nullptr;
}

}  // namespace html
