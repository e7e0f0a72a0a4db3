// The row of the flow "horizontal": its width pass (the distribution and
// the placing walk), its height pass, its intrinsic widths, its baseline
// and its one-row navigation model.
#include "engine/html/layout/html_block_horizontal.h"

#include "engine/html/layout/html_box_placement.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_row_gaps.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;

// Weights count thousandths of a star, so an unsized child beside a "2*" one weighs 10000 against
// 2000 and takes five parts to one until it reaches its max-content width.
constexpr int unsized_weight = 10000;  // a child without a width grows as "10*"

// An element may hold no record or point at the shared null record, so both are ruled out before
// code here writes through ldata.
bool own_record(const element* e) { return e->ldata && e->ldata.ptr() != element::null_layout_data(); }

// The container's inner border and padding of a side as a fixed or
// flexible item (percentages of a zero height give 0).
gap_record inner_border_item(view* v, element* e, const style& s, int side) {
  return to_gap(v, e, s.inner_border_width(side), size(), false);
}
// Sides 0 and 2 are left and right, the others top and bottom. The padding counts only when the
// box-sizing code of its axis is not 0; otherwise an empty length stands in, so the item is still
// added and the item indexes do not move.
gap_record inner_padding_item(view* v, element* e, const style& s, int side) {
  return to_gap(v, e, s.box_sizing_code(side == 0 || side == 2) != 0 ? s.padding[side] : length_v(), size(), false);
}

// The layout children in visual order: reversed under direction rtl.
tool::array<tool::handle<element>> visual_order(view* v, const block::layout_data& d, const style& s) {
  tool::array<tool::handle<element>> kids = d.children;
  if (style_code(s.direction) == 1) {
    tool::array<tool::handle<element>> r;
    r.reserve(kids.size());
    for (int i = kids.size() - 1; i >= 0; --i) r.push(kids[i]);
    return r;
  }
  return kids;
}

// A declared max-width wins even when it is larger than the content; max-content is asked for only
// without one.
int max_or_intrinsic(view* v, element* c, int base) {
  const tool::int_v m = c->max_width_limit(v, base);
  return m.is_defined() ? m._v : c->max_content_width(v);
}

}  // namespace

// --- shared by the row and column flows ------------------------------------------------------
flow_child_kind classify_flow_child(view* v, element* c) {
  // The order of the tests decides between kinds: a child with visibility collapse that is also
  // out of flow counts as collapse. Each kind but skipped guarantees a record of the child's own,
  // which is why callers dereference ldata without a test once they know the kind.
  const style& cs = used_style_of(v, c);
  if (cs.is_collapsed() || !own_record(c)) return flow_child_kind::skipped;
  if (keyword_code<kw::visibility>(cs.visibility) == kw::visibility::collapse) return flow_child_kind::collapse;
  if (c->is_out_of_flow(v)) return flow_child_kind::static_place;
  if (c->is_in_popup()) return flow_child_kind::popup;
  return flow_child_kind::in_flow;
}

void layout_block_child(view* v, element* container, element* c) {
  const style& cs = used_style_of(v, c);
  // A container without a record of its own gives a zero base, so the child's width is then worked
  // out against 0.
  const size base = own_record(container) ? container->ldata->dim : size();
  const int w = block::calc_used_width(v, c, cs, base, tool::int_v());
  // The width is set first, because used_height is asked of a child already laid out at that
  // width.
  c->set_width(v, w);
  c->set_height(v, c->used_height(v, size()));
}

// The clear code is read as two bits, so 3 answers true both here and in clears_after.
bool clears_before(const style& s) { return (style_code(s.clear) & 1) != 0; }
bool clears_after(const style& s) { return (style_code(s.clear) & 2) != 0; }

bool breaks_before(view* v, element* c) {
  if (clears_before(used_style_of(v, c))) return true;
  // The neighbour comes from the element tree, not from the layout children, so a sibling the flow
  // skips can still force a break. Without a parent only the child's own clear counts.
  const element* p = c->parent_element();
  element* prev = p ? p->prev_element_child(c) : nullptr;
  return prev && clears_after(used_style_of(v, prev));
}

// Adds exactly six items per child. place_row_child relies on this number and order, and the
// callers size their distribution by it, so a change here must be made in all of these places.
void add_row_child(view* v, flex_distribution& fd, element* container, element* prev, element* c, size row, int least,
                   tool::int_v most, int flex) {
  const style& cs = used_style_of(v, c);
  fd.add_gap(horizontal_gap(v, container, prev, c));
  fd.add_gap(to_gap(v, c, cs.used_border_width(0), row, true));
  fd.add_gap(to_gap(v, c, cs.outer_padding(0), row, true));
  fd.add(least, most, flex);
  fd.add_gap(to_gap(v, c, cs.outer_padding(2), row, true));
  fd.add_gap(to_gap(v, c, cs.used_border_width(2), row, true));
}

// Must be called for the same children in the same order as add_row_child. With the container's
// border and padding at 0 and 1, the first child reads items 2 to 7, takes item 8 as its right
// margin and leaves item at 8, where the next child finds its left margin.
int place_row_child(view* v, const flex_distribution& fd, int& item, element* c, int& x) {
  html::layout_data& cl = *c->ldata;
  cl.margin.left = fd.value_at(item++);
  x += cl.margin.left;
  cl.outer_border.left = border16(fd.value_at(item++));
  // x advances by the stored border, not the raw item, so positions agree with what the record
  // says.
  x += cl.outer_border.left;
  cl.outer_padding.left = fd.value_at(item++);
  x += cl.outer_padding.left;
  c->set_pos_x(x);
  const int content = fd.value_at(item++);
  c->set_width(v, content);
  cl.outer_padding.right = fd.value_at(item++);
  cl.outer_border.right = border16(fd.value_at(item++));
  cl.margin.right = fd.value_at(item);
  return content;
}

tool::int_v row_baseline(int ascent, int descent, int& height) {
  // Without ascent the height is left alone even if there is a descent; the caller must make room
  // for that itself. Past this test ascent is above 0, so the division below has no zero divisor.
  if (ascent == 0) return tool::int_v();
  // The multiplication comes first to keep the integer precision: ascent 12 and descent 4 in a
  // height of 40 give 12 * 40 / 16 = 30. In a height of 10 the height becomes 16 and the baseline
  // stays 12.
  if (ascent + descent < height) return ascent * height / (ascent + descent);
  height = tool::max(height, ascent + descent);
  return ascent;
}

bool row_height_pass_done(view* v, element* e, html::layout_data& d, int h, bool empty) {
  // The height is stored before the client rectangle is asked for, and also when the pass then
  // ends early.
  d.dim.y = h;
  const int ch = e->client_rect(v).height();
  if (empty) {
    d.layout_dim.y = ch;
    return true;
  }
  // Both limits are undefined while a width pass is unfinished, so a kept client height counts
  // only once they are set. A new width pass puts layout_dim.y back to 0, which makes any other
  // client height run the pass again.
  if (d.dim_min.y.is_defined() && d.dim_max.y.is_defined() && d.layout_dim.y == ch) return true;
  d.layout_dim.y = ch;
  return false;
}

bool layout_index_at(view* v, element* container, gool::geom::point_t<int> at, int& index) {
  // The hit may be deep inside a child, so the walk goes up layout parents until one sits directly
  // in the container. A hit on the container itself ends the loop at once, and index is then left
  // as it was.
  for (element* e = container->find_element_at(v, at, HIT_ANY, HIT_NEAREST); e && e != container;
       e = e->layout_parent())
    if (e->layout_parent() == container) {
      index = e->flags.layout_index;
      return true;
    }
  return false;
}

// --- the flow --------------------------------------------------------------------------------
element* block_horizontal::setup(element* e) {
  return setup_layout<block_horizontal, flow_horizontal, block::layout_data>(e);
}

int block_horizontal::layout_width(view* v, int width) {
  const style& s = used_style_of(v, this);
  layout_data& d = block_data();
  // Goes on only if the record block_data answers is the one this element holds; otherwise nothing
  // is written.
  if (&d != ldata.ptr()) return 0;
  d.dim.x = width;
  const size client = client_rect(v).size();
  const int cw = client.x - d.inner_width_extra();

  // The kept result holds while the content width is the same and both minimums are defined.
  // Whatever makes the layout stale must undefine one of them, or the old height is answered
  // again.
  if (d.dim_min.x.is_defined() && d.dim_min.y.is_defined() && d.layout_dim.x == cw) return d.dim_min.y._v;
  // The zero height also drops the result of the last height pass, see row_height_pass_done.
  d.layout_dim = size(cw, 0);
  d.dim.y = 0;
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();
  if (!d.dim_min.x.is_defined()) calc_intrinsic_widths(v);

  // The walk below only moves x to the right, so right-to-left rows are handled by reversing the
  // list; both loops must use this same list.
  const tool::array<tool::handle<element>> kids = visual_order(v, d, s);
  const bfc_scope scope(v, this);
  // Six items per child and five of the container: left border and padding, closing gap, right
  // padding and border. Three children need at most 23; those out of flow add none.
  flex_distribution fd(6 * kids.size() + 5);
  fd.add_gap(inner_border_item(v, this, s, 0));
  fd.add_gap(inner_padding_item(v, this, s, 0));
  const size row(width, width);
  element* prev = nullptr;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    // Collapsed-visibility children get their layout in calc_intrinsic_widths, so nothing is left
    // to do for them here.
    if (kind == flow_child_kind::skipped || kind == flow_child_kind::collapse) continue;
    // Done before the in-flow test, so that absolutely placed children are registered as well as
    // relative ones.
    if (style_code(used_style_of(v, c).position) >= 1) c->register_positioned(v);
    if (kind != flow_child_kind::in_flow) continue;
    const style& cs = used_style_of(v, c);
    c->measure_horizontal_edges(v, row);
    // The content: a declared width keeps its limits and its "*" weight;
    // without one the child grows as "10*" up to its max-content width.
    const int least = c->used_min_width(v, width);
    // A child with only a min-width gets weight 0, so it takes no part in the sharing by weight.
    if (cs.width.is_defined())
      add_row_child(v, fd, this, prev, c, row, least, c->max_width_limit(v, width), cs.width.flex_weight());
    else if (cs.min_width.is_defined())
      add_row_child(v, fd, this, prev, c, row, least, c->max_width_limit(v, width), 0);
    else
      add_row_child(v, fd, this, prev, c, row, least, max_or_intrinsic(v, c, width), unsized_weight);
    prev = c;
  }
  fd.add_gap(horizontal_gap(v, this, prev, nullptr));
  fd.add_gap(inner_padding_item(v, this, s, 2));
  fd.add_gap(inner_border_item(v, this, s, 2));

  // cw leaves out the container's inner edges, but those are items of the distribution, so they
  // are added back: an extra of 20 and a cw of 280 share out 300.
  const int total = fd.distribute(d.inner_width_extra() + cw, true);
  // The free space is also held to what the container has left beyond its content or least width.
  // With a width of 300 and a total of 340 it is at most -40.
  int free = tool::min(fd.remaining, d.dim.x - tool::max(total, d.dim_min.x.val()));
  const int ox = style_code(s.overflow_x);
  // Under the other overflow codes negative space is dropped, since centring or right alignment
  // would otherwise start the row left of the container's edge.
  if (free < 0 && ox != 0 && ox != 1) free = 0;
  int x = 0;
  // Code 2 centres and 3 aligns right: 60 free pixels start the row at 30 or at 60.
  const int halign = s.horizontal_content_alignment();
  if (halign == 2)
    x += free / 2;
  else if (halign == 3)
    x += free;

  int item = 0;
  d.inner_border.left = border16(fd.value_at(item++));
  x += d.inner_border.left;
  d.inner_padding.left = fd.value_at(item++);
  x += d.inner_padding.left;

  int least_h = 0, most_h = 0, ascent = 0, descent = 0;
  const size zero;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    // The static position is the point the walk has reached; x and item stay put, because the
    // child added no items.
    if (kind == flow_child_kind::static_place) {
      html::layout_data& cl = *c->ldata;
      c->set_pos(gool::geom::point_t<int>(x + cl.margin.left + cl.offset_x(), cl.margin.top + cl.offset_y()));
      continue;
    }
    if (kind != flow_child_kind::in_flow) continue;
    place_row_child(v, fd, item, c, x);
    // Advances by the width the child really has after set_width, not by the content width read
    // from the distribution. The right padding and border follow; the gap is left for the next
    // child's left margin.
    x += c->ldata->dim.x;
    x += c->ldata->outer_right_inset();
    // The vertical edges and heights are taken after the width is set, as the child's height can
    // depend on it.
    c->measure_vertical_edges(v, d.dim);
    const int extent = c->vertical_frame(v);
    least_h = tool::max(least_h, c->used_min_height(v, zero) + extent);
    most_h = tool::max(most_h, c->max_height_limit(v, zero).val() + extent);
    const style& cs = used_style_of(v, c);
    // A vertical-align of the child's own, with a code other than 0, goes before the container's
    // content alignment.
    const int own = style_code(cs.vertical_align);
    const auto align = kw::vertical_align(own != 0 ? own : s.vertical_content_alignment(1));
    if (align == kw::vertical_align::sub || align == kw::vertical_align::super ||
        align == kw::vertical_align::baseline) {
      int a = 0, de = 0, ht = 0;
      c->inline_metrics(v, a, de, ht);
      // A positive shift lowers the child: ascent 12 and descent 4 shifted by 3 count as 9 and 7,
      // still 16 in all.
      const int shift = align == kw::vertical_align::baseline ? 0 : c->vertical_shift(v, this);
      ascent = tool::max(ascent, a - shift);
      descent = tool::max(descent, de + shift);
    }
  }
  ++item;  // the gap after the last child
  d.inner_padding.right = fd.value_at(item++);
  d.inner_border.right = border16(fd.value_at(item++));

  d.baseline = row_baseline(ascent, descent, least_h);
  // The baseline is measured from the top of the content; the offset adds the inner border and
  // padding, so 12 under an inner top of 5 gives 17.
  d.baseline_offset = d.baseline.is_defined() ? tool::int_v(d.baseline._v + d.inner_top()) : tool::int_v();
  const int inner = d.inner_height();
  // row_baseline does not raise the height when the ascent is 0, so the maximum is needed for a
  // row that has only descent.
  const int content = tool::max(least_h, ascent + descent) + inner;
  // Defining dim_min.y marks the pass as complete and is the value the early exit answers next
  // time.
  d.dim_min.y = content;
  d.dim.y = content;
  d.dim_max.y = tool::max(content, most_h + inner);
  // x ends behind the last child's right padding and border, so the closing gap and the
  // container's right edges are not included, while the alignment shift is.
  d.extent.x = x;
  d.extent.y = content;
  return content;
}

int block_horizontal::layout_height(view* v, int h) {
  const style& s = used_style_of(v, this);
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return h;
  if (row_height_pass_done(v, this, d, h, d.children.size() == 0)) return d.dim.x;
  const int top = d.inner_top();
  // Children are placed in the content height and then moved down by the inner top: a height of
  // 100 with inner edges of 10 and 10 gives a span of 80 and a shift of 10.
  const int span = d.dim.y - d.inner_height();
  const bfc_scope scope(v, this);
  const tool::array<tool::handle<element>> kids = d.children;
  for (const tool::handle<element>& ch : kids) {
    element* c = ch.ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    // A popup shown from the row is laid out and placed against its
    // anchor, as the view places it; it takes no part in the row.
    if (kind == flow_child_kind::popup && v) v->measure_popup(c);
    if (kind != flow_child_kind::in_flow) continue;
    const int align = s.vertical_content_alignment(style_code(used_style_of(v, c).vertical_align));
    place_in_height(v, c, span, true, align, d.baseline);
    // place_in_height works from the top of the span, so the inner top is added exactly once,
    // after it.
    c->set_pos_y(c->ldata->pos.y + top);
  }
  return d.dim.x;
}

void block_horizontal::calc_intrinsic_widths(view* v) {
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return;
  // Both widths must be known to skip the work; undefining either one recalculates both.
  if (d.dim_min.x.is_defined() && d.dim_max.x.is_defined()) return;
  const size zero;
  measure_horizontal_edges(v, zero);
  int least = d.inner_width_extra(), most = least;
  element* prev = nullptr;
  const tool::array<tool::handle<element>> kids = d.children;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    if (kind == flow_child_kind::collapse) layout_block_child(v, this, c);
    if (kind != flow_child_kind::in_flow) continue;
    c->measure_horizontal_edges(v, zero);
    c->measure_vertical_edges(v, zero);
    // Only the fixed part of a gap has a width here. Two children of 50 to 120 with three gaps of
    // 10 and inner edges of 20 give 150 as the least width and 290 as the largest.
    const int gap = horizontal_gap(v, this, prev, c).fixed.val();
    const int offsets = c->ldata->offset_x() + c->ldata->outer_right_inset();
    least += gap + c->used_min_width(v, 0) + offsets;
    most += gap + max_or_intrinsic(v, c, 0) + offsets;
    prev = c;
  }
  const int last = horizontal_gap(v, this, prev, nullptr).fixed.val();
  d.dim_min.x = least + last;
  d.dim_max.x = most + last;
}

void block_horizontal::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  bool has_child = false;
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids)
    if (c && own_record(c.ptr()) && !c->is_out_of_flow(v) && !c->is_in_popup() && c->float_kind(v) == 0)
      has_child = true;
  // A row with nothing in flow has no child baseline to offer, so it is measured as a plain block.
  if (!has_child) {
    block::inline_metrics(v, ascent, descent, height);
    return;
  }
  const box_insets e = box_edges(v);
  height = e.top + dim().y + e.bottom;
  // The limit keeps the ascent inside the box, so ascent and descent are never negative and add up
  // to the height: a baseline of 25 in a height of 38 leaves 13.
  ascent = tool::limit(int(baseline(v)), 0, height);
  descent = height - ascent;
}

float block_horizontal::baseline(view* v) {
  const style& s = used_style_of(v, this);
  const layout_data& d = block_data();
  const int top = d.margin.top + d.offset_y();
  // A row that only clips (overflow hidden) keeps its children's
  // baseline; one that scrolls stands on its bottom.
  const int oy = style_code(s.overflow_y);
  const bool scrolls =
      oy != int(kw::overflow::visible) && oy != int(kw::overflow::none) && oy != int(kw::overflow::hidden);
  // A scrolling row whose height follows its content still uses its child's baseline; only another
  // height moves it to the bottom.
  if (scrolls && !s.height.is_keyword(LK_AUTO) && !s.height.is_keyword(LK_MIN_CONTENT) &&
      !s.height.is_keyword(LK_MAX_CONTENT))
    return float(top + d.dim.y);
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids) {
    if (!c || !own_record(c.ptr())) continue;
    // A child shown as a popup (a drop-down's open list) takes no part in
    // the row, so the row's baseline stays where it was while it is open.
    if (c->is_out_of_flow(v) || c->is_in_popup() || c->float_kind(v) != 0) continue;
    const html::layout_data& cl = *c->ldata;
    // The child answers from its outer top, so its margin and offset are taken off before its
    // position is added: 20 - 6 + 10 = 24, and with a top of 3 the row answers 27. The first child
    // that qualifies ends the loop, whatever its vertical alignment.
    const float b = c->baseline(v) - float(cl.margin.top + cl.offset_y()) + float(cl.pos.y);
    return float(top) + b;
  }
  return block::baseline(v);
}

// --- navigation: one row of columns ----------------------------------------------------------
void block_horizontal::row_elements(int row, tool::array<tool::handle<element>>& out) const {
  if (row == 0) collect_layout_children(out);
}

bool block_horizontal::row_y_range(int row, gool::geom::range_t<int>& out) const {
  const layout_data& d = block_data();
  out = gool::geom::range_t<int>(0, tool::max(d.dim.y, d.dim_min.y.val()));
  return true;
}

bool block_horizontal::row_at(view* v, int y, int& row) {
  // Every y belongs to the single row, even one above or below the box.
  row = 0;
  return true;
}

bool block_horizontal::first_row(view* v, int x, int& column) const {
  return layout_index_at(v, const_cast<block_horizontal*>(this), gool::geom::point_t<int>(x, dim().y / 2), column);
}

element* block_horizontal::item_at(int row, int column) const { return row == 0 ? layout_child_at(column) : nullptr; }

int block_horizontal::column_count() const { return layout_child_count(); }

void block_horizontal::column_elements(int column, tool::array<tool::handle<element>>& out) const {
  if (element* c = layout_child_at(column)) out.push(c);
}

bool block_horizontal::column_x_range(view* v, int column, gool::geom::range_t<int>& out) const {
  element* c = layout_child_at(column);
  if (!v || !c || !own_record(c)) return false;
  // The range covers the child's margins and is moved by its position in the view, so it is not
  // relative to the row.
  out = (c->margin_box(v) + c->view_position(v)).x_range();
  return true;
}

}  // namespace html
