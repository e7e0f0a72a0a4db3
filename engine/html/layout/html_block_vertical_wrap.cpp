// The columns of the flow "vertical-wrap": breaking the children into
// columns, placing each column, and the navigation by columns.
#include "engine/html/layout/html_block_vertical_wrap.h"

#include <climits>

#include "engine/html/layout/html_block_horizontal.h"
#include "engine/html/layout/html_box_placement.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;
using point = gool::geom::point_t<int>;

// The height preferred_height answers when neither a size override nor the style gives one.
constexpr int unmeasured_height = 150;

// When true, layout_columns breaks by height alone, without balancing, and takes the block's
// intrinsic widths from the extent of the columns.
bool scrolls_across(const style& s) {
  const int o = style_code(s.overflow_x);
  return o >= 2 && o <= 5;
}

}  // namespace

element* block_vertical_wrap::setup(element* e) {
  return setup_layout<block_vertical_wrap, flow_vertical_wrap, layout_data>(e);
}

// Without a record of this flow the answer is one static record shared by all such elements.
// Methods that write therefore compare its address with ldata first and leave on a mismatch; the
// navigation methods just find no columns in it.
block_vertical_wrap::layout_data& block_vertical_wrap::wrap_data() const {
  static layout_data none;
  if (ldata && ldata->is_of_type(layout_data::class_id())) return *static_cast<layout_data*>(ldata.ptr());
  none.columns.clear();
  return none;
}

int block_vertical_wrap::preferred_height(view* v) {
  const style& s = used_style_of(v, this);
  ensure_layout(v);
  if (size_overrides() && size_overrides()->height.is_defined()) return size_overrides()->height._v;
  if (s.height.is_undefined()) return unmeasured_height;
  if (s.height.is_keyword(LK_MIN_CONTENT)) return min_content_height(v);
  if (s.height.is_keyword(LK_MAX_CONTENT)) return max_content_height(v);
  return pixels(v, this, s.height, size()).height();
}

int block_vertical_wrap::layout_width(view* v, int w) {
  layout_data& d = wrap_data();
  if (&d != ldata.ptr()) return 0;
  // The width must be stored before the edges and columns are worked out, since both are measured
  // from d.dim.
  d.dim.x = w;
  measure_horizontal_edges(v, d.dim);
  measure_vertical_edges(v, d.dim);
  d.dim.y = layout_columns(v, false);
  d.scroll_pos.x = 0;
  return d.dim.y;
}

int block_vertical_wrap::layout_height(view* v, int h) {
  layout_data& d = wrap_data();
  if (&d != ldata.ptr()) return h;
  d.dim.y = h;
  measure_vertical_edges(v, d.dim);
  layout_columns(v, false);
  // layout_columns writes dim_min.x only for a block that scrolls across; otherwise this is the
  // value an earlier pass left there.
  return d.dim_min.x.val();
}

void block_vertical_wrap::calc_intrinsic_widths(view* v) {
  layout_data& d = wrap_data();
  if (&d != ldata.ptr()) return;
  measure_horizontal_edges(v, size());
  // The plain block widths come first, so that layout_columns can replace them when the block
  // scrolls across.
  block::calc_intrinsic_widths(v);
  layout_columns(v, true);
}

// Walks the children once, gathering a run from `first` to i - 1, and has close_column place the
// run when the next child must start a new column. Even the intrinsic call rebuilds the column
// list and moves the children.
int block_vertical_wrap::layout_columns(view* v, bool intrinsic) {
  const style& s = used_style_of(v, this);
  layout_data& d = wrap_data();
  d.columns.clear();
  const int n = d.children.size();
  if (n == 0) return 0;
  const bfc_scope scope(v, this);
  const int gap = s.border_spacing_x.is_defined() ? pixels(v, this, s.border_spacing_x, size()).width() : 0;
  const gool::geom::rect_t<int> client = client_rect(v);
  const int cw = client.width(), ch = client.height();
  const bool across = scrolls_across(s);
  const bool rtl = style_code(s.direction) == 1;

  int columns = 1, per_column = n, available = 0;
  if (!across && (s.height.is_undefined() || s.height.is_keyword(LK_AUTO))) {
    // With an automatic height no child runs out of room, so only forced breaks and the balanced
    // count end a column.
    available = INT_MAX - 1;
    int widest = 0;
    if (!intrinsic)
      for (const tool::handle<element>& c : d.children) {
        const tool::int_v m = c->max_width_limit(v, cw);
        widest = tool::max(widest, m.is_defined() ? m._v : 1);
      }
    columns = tool::max(1, cw / tool::max(1, widest));
    // Rounded up: 7 children, a client width of 600 and a widest limit of 200 give 3 columns of at
    // most 3, so breaks fall before children 3 and 6.
    per_column = n / columns + (n % columns ? 1 : 0);
  } else if (ch == 0) {
    // The client height is not known yet, so the height limit stands in for it. Without a limit
    // the room is 1, which in effect gives every child with some height its own column.
    const int a = available_height(v);
    const tool::int_v m = max_height_limit(v, size(a, a));
    available = m.is_defined() ? m._v : 1;
  } else {
    available = ch;
  }

  const int top = d.inner_top();
  int x = rtl ? client.p2.x - d.inner_right() : client.p1.x + d.inner_left();
  int first = 0, y = 0, col_w = 0, before = 0, tallest = 0, sum = 0, bottom = 0;
  element* prev = nullptr;
  auto close_column = [&](int end, bool last) {
    column_def c;
    c.first = first;
    // `last` is inclusive, while `end` is one past the run.
    c.last = end - 1;
    d.columns.push(c);
    int b = 0;
    if (!rtl) {
      // Left to right, x is the next free pixel and the gap is added before a column; `before` is
      // 0 for the first one. From 10, with widths 100 and 80 and a gap of 5, the columns start at
      // 10 and 115.
      x += before;
      b = place_column(v, first, end, point(x, top), col_w);
      x += col_w;
    } else {
      // Right to left, x is the last free pixel, hence the x + 1 for the origin. From 299, with
      // widths 100 and 80 and a gap of 5, the columns start at 200 and 115. The last column adds
      // no gap, so x still measures the true extent.
      x -= col_w;
      b = place_column(v, first, end, point(x + 1, top), col_w);
      if (!last) x -= gap;
    }
    bottom = tool::max(bottom, b);
  };
  const size zero;
  for (int i = 0; i < n;) {
    element* c = d.children[i].ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    if (kind == flow_child_kind::skipped) {
      ++i;
      continue;
    }
    // Done before the kinds part ways, so that positioned children in the flow and out of it are
    // both registered.
    if (style_code(used_style_of(v, c).position) >= 1) c->register_positioned(v);
    if (kind != flow_child_kind::in_flow) {
      layout_block_child(v, this, c);
      ++i;
      continue;
    }
    c->ensure_layout(v);
    c->measure_horizontal_edges(v, zero);
    const html::layout_data& cl = *c->ldata;
    const int w = c->preferred_width(v) + cl.outer_left() + cl.outer_right();
    // The width the column would have with this child. It goes into col_w only after the break
    // test, so a child sent to the next column does not widen this one.
    const int wider = tool::max(col_w, w);
    const int y_gap = block::collapse_margins(v, this, prev, c).fixed.val();
    // The child gets its width before its height is asked for, as the height can depend on it.
    place_in_width(v, c, wider, true, used_style_of(v, c).horizontal_content_alignment());
    const int h = c->used_min_height(v, zero) + cl.offset_y() + cl.outer_bottom_inset();
    const bool forced = clears_before(used_style_of(v, c)) || (prev && clears_after(used_style_of(v, prev)));
    const bool balanced = !forced && !across && columns > 1 && i > 0 && i % per_column == 0;
    // `first < i` keeps a column from closing empty. A child taller than the room stays where it
    // is, and the retried child, whose forced or balanced test is still true, does not break
    // again, so the loop ends.
    if (first < i && (available < y + y_gap + h + cl.margin.bottom || forced || balanced)) {
      close_column(i, false);
      first = i;
      y = top;
      before = gap;
      col_w = 0;
      // The gap above the retried child must collapse with the block's top, not with a child of
      // the closed column.
      prev = nullptr;
      continue;  // the same child again, first in the new column
    }
    y += y_gap;
    col_w = wider;
    y += h;
    tallest = tool::max(tallest, c->vertical_frame(v) + c->used_min_height(v, zero));
    sum += h;
    prev = c;
    ++i;
  }
  if (first < n) close_column(n, true);

  const int vertical = d.inner_top() + d.inner_bottom();
  if (across) {
    const int extent = rtl ? client.p2.x - x : x;
    // Minimum and maximum width are one value, the columns as broken at this height. The heights
    // range from the tallest child alone to all children stacked in one column.
    d.dim_min.x = d.dim_max.x = d.inner_right() + extent;
    d.dim_min.y = tallest + vertical;
    d.dim_max.y = sum + vertical;
    return available;
  }
  d.dim_min.y = d.dim_max.y = bottom + d.inner_bottom();
  return bottom;
}

// Works in two passes over the same run: the first sets widths and queues the vertical lengths,
// the second reads the shared-out values back by position. Both must pick the same children and
// keep the same order, or values land on the wrong edge.
int block_vertical_wrap::place_column(view* v, int first, int end, point origin, int width) {
  if (first == end) return 0;
  const style& s = used_style_of(v, this);
  layout_data& d = wrap_data();
  const size client = client_rect(v).size();
  // Six items for a child (gap above, border, padding, height, padding, border) and one for the
  // gap below the last.
  flex_distribution fd((end - first) * 6 + 1);
  const size base(d.dim.y, d.dim.y);
  const size zero;
  element* prev = nullptr;
  for (int i = first; i < end; ++i) {
    element* c = d.children[i].ptr();
    if (classify_flow_child(v, c) != flow_child_kind::in_flow) continue;
    const style& cs = used_style_of(v, c);
    c->set_width(v, block::calc_used_width(v, c, cs, size(width, client.y), tool::int_v()));
    fd.add_gap(block::collapse_margins(v, this, prev, c));
    fd.add_gap(to_gap(v, c, cs.used_border_width(1), base));
    fd.add_gap(to_gap(v, c, cs.outer_padding(1), base));
    const int flex = cs.height.flex_weight();
    // A flexible child enters with its minimum height and grows from there by its weight; others
    // enter with their used height.
    fd.add(flex != 0 ? c->used_min_height(v, zero) : c->used_height(v, zero), c->max_height_limit(v, zero), flex);
    fd.add_gap(to_gap(v, c, cs.outer_padding(3), base));
    fd.add_gap(to_gap(v, c, cs.used_border_width(3), base));
    prev = c;
  }
  // A run without in-flow children answers 0, which leaves the caller's `bottom` as it was.
  if (!prev) return 0;
  fd.add_gap(block::collapse_margins(v, this, prev, nullptr));
  int total = fd.distribute(client.y, true);
  if (d.dim_min.y.is_defined() && total < d.dim_min.y._v) total = d.dim_min.y._v;
  // Not below zero, so overflowing content starts at the origin instead of above it. With a client
  // height of 300, a total of 200 and 100 remaining, middle alignment shifts the column by 50 and
  // bottom by 100.
  const int free = tool::max(0, tool::min(fd.remaining, client.y - total));
  int y = origin.y;
  const kw::vertical_align valign = content_alignment(s);
  if (valign == kw::vertical_align::middle)
    y += free / 2;
  else if (valign == kw::vertical_align::bottom)
    y += free;

  int item = 0;
  for (int i = first; i < end; ++i) {
    element* c = d.children[i].ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    html::layout_data& cl = *c->ldata;
    if (kind == flow_child_kind::static_place) {
      // Put where the flow has got to, without advancing y or `item`, as the first pass queued
      // nothing for it.
      c->set_pos(point(origin.x + cl.outer_left(), cl.outer_top() + y));
      continue;
    }
    if (kind != flow_child_kind::in_flow) continue;
    cl.margin.top = fd.value_at(item++);
    y += cl.margin.top;
    cl.outer_border.top = border16(fd.value_at(item++));
    y += cl.outer_border.top;
    cl.outer_padding.top = fd.value_at(item++);
    y += cl.outer_padding.top;
    c->set_pos(point(origin.x + cl.outer_left(), y));
    c->set_height(v, fd.value_at(item++));
    y += c->ldata->dim.y;
    cl.outer_padding.bottom = fd.value_at(item++);
    y += cl.outer_padding.bottom;
    cl.outer_border.bottom = border16(fd.value_at(item++));
    y += cl.outer_border.bottom;
    // `item` is not advanced: this gap is also the next child's top margin and is added to y
    // there. For two children the first reads items 0 to 5 and stores 6, the second starts at 6
    // and stores 12, which the return adds.
    cl.margin.bottom = fd.value_at(item);
  }
  return y + fd.value_at(item);
}

// --- navigation by columns ---------------------------------------------------------------------
int block_vertical_wrap::row_count() const {
  // Rows are counted by child index, so children out of the flow within a column's range count
  // too.
  int n = 0;
  for (const column_def& c : wrap_data().columns) n = tool::max(n, c.last - c.first + 1);
  return n;
}

// A row is the child at the same offset in each column long enough to have one. With columns 0-2,
// 3-5 and 6-6, row 1 is children 1 and 4. Elements are appended; `out` is not cleared.
void block_vertical_wrap::row_elements(int row, tool::array<tool::handle<element>>& out) const {
  for (const column_def& c : wrap_data().columns)
    if (c.last - c.first + 1 > row)
      if (element* e = layout_child_at(c.first + row)) out.push(e);
}

void block_vertical_wrap::column_elements(int column, tool::array<tool::handle<element>>& out) const {
  const layout_data& d = wrap_data();
  if (column < 0 || column >= d.columns.size()) return;
  for (int k = d.columns[column].first; k <= d.columns[column].last; ++k)
    if (element* e = layout_child_at(k)) out.push(e);
}

namespace {
// The union of the children's extents in the view, across or down.
bool union_of(view* v, const tool::array<tool::handle<element>>& kids, bool across, gool::geom::range_t<int>& out) {
  out = gool::geom::range_t<int>();
  bool any = false;
  for (const tool::handle<element>& c : kids) {
    const gool::geom::rect_t<int> box = c->margin_box(v) + c->view_position(v);
    const gool::geom::range_t<int> r = across ? box.x_range() : box.y_range();
    // The first range is taken whole, so the default range does not stretch the union.
    out = any ? gool::geom::range_t<int>(tool::min(out.start, r.start), tool::max(out.end, r.end)) : r;
    any = true;
  }
  // An empty list is also true, with `out` left at the default range; the callers below answer
  // false only without a view.
  return true;
}
}  // namespace

bool block_vertical_wrap::row_y_range(int row, gool::geom::range_t<int>& out) const {
  view* v = get_view();
  if (!v) return false;
  tool::array<tool::handle<element>> kids;
  row_elements(row, kids);
  return union_of(v, kids, false, out);
}

bool block_vertical_wrap::column_x_range(view* v, int column, gool::geom::range_t<int>& out) const {
  if (!v) return false;
  tool::array<tool::handle<element>> kids;
  column_elements(column, kids);
  return union_of(v, kids, true, out);
}

bool block_vertical_wrap::row_at(view* v, int y, int& row) {
  // Probes at the middle of the block's width, so y alone decides what is found.
  return layout_index_at(v, this, point(dim().x / 2, y), row);
}

bool block_vertical_wrap::first_row(view* v, int x, int& column) const {
  if (layout_child_count() == 0) return false;
  column = 0;
  return true;
}

element* block_vertical_wrap::item_at(int row, int column) const {
  const layout_data& d = wrap_data();
  if (column < 0 || column >= d.columns.size()) return nullptr;
  // `row` counts from the column's first child: with columns 0-2 and 3-5, row 1 of column 1 is
  // child 4.
  return layout_child_at(d.columns[column].first + row);
}

}  // namespace html
