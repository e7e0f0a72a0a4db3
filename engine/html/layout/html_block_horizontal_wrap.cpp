// The rows of the flow "horizontal-wrap": breaking the children into rows,
// laying each row out, sharing the height among the rows, the intrinsic
// widths and the navigation by rows.
#include "engine/html/layout/html_block_horizontal_wrap.h"

#include "engine/html/layout/html_block_horizontal.h"
#include "engine/html/layout/html_box_placement.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_row_gaps.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;

// The width a child needs beside its content without its margins, which are counted as gaps. The
// child must have a layout record.
int offsets_of(const element* c) { return c->ldata->offset_x() + c->ldata->outer_right_inset(); }

int max_or_intrinsic(view* v, element* c, int base) {
  const tool::int_v m = c->max_width_limit(v, base);
  return m.is_defined() ? m._v : c->max_content_width(v);
}

gap_record inner_item(view* v, element* e, const length_v& l, int base) {
  return to_gap(v, e, l, size(base, base), false);
}
// Gives an empty length when the box-sizing code of the axis is 0, so the item is still added and
// the later item indexes hold.
length_v inner_padding(const style& s, int side, bool horizontal) {
  return s.box_sizing_code(horizontal) != 0 ? s.padding[side] : length_v();
}

}  // namespace

element* block_horizontal_wrap::setup(element* e) {
  return setup_layout<block_horizontal_wrap, flow_horizontal_wrap, layout_data>(e);
}

// Without a wrap record of its own the element answers a shared static one, emptied on each such
// call so that navigation sees no rows. It must not be written to, which is why the layout passes
// first compare its address with ldata.
block_horizontal_wrap::layout_data& block_horizontal_wrap::wrap_data() const {
  static layout_data none;
  if (ldata && ldata->is_of_type(layout_data::class_id())) return *static_cast<layout_data*>(ldata.ptr());
  none.rows.clear();
  return none;
}

int block_horizontal_wrap::layout_width(view* v, int width) {
  const style& s = used_style_of(v, this);
  layout_data& d = wrap_data();
  if (&d != ldata.ptr()) return 0;
  d.dim.x = width;
  const size client = client_rect(v).size();
  const int cw = client.x;
  // The kept height is valid for the same client width only, and calc_intrinsic_widths undefines
  // dim_min.y to force the rows to be broken again.
  if (d.dim_min.x.is_defined() && d.dim_min.y.is_defined() && d.layout_dim.x == cw) return d.dim_min.y._v;
  d.layout_dim = size(cw, 0);
  d.dim.y = 0;
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();
  if (!d.dim_min.x.is_defined()) calc_intrinsic_widths(v);

  d.rows.clear();
  const int n = d.children.size();
  // The rows are already cleared here. dim_min.y stays undefined, so an empty container goes
  // through this again on the next call.
  if (n == 0) return 0;
  const bfc_scope scope(v, this);
  const int row_gap = s.border_spacing_y.is_defined() ? pixels(v, this, s.border_spacing_y, size()).width() : 0;
  int total = d.inner_top();
  int first = 0, x = 0, line_max = 0, widest_min = 0, longest = 0;
  element* prev = nullptr;
  // Lays out the children from first up to but not including end. It reads first by reference, so
  // first may be moved to the new row only after the call.
  auto close_row = [&](int end) {
    row_def r;
    layout_row(v, first, end, r);
    d.rows.push(r);
    total += r.natural_height;
  };
  // The loop header does not advance i, because a child that opens a new row is looked at twice:
  // once to close the old row and once to be measured as the first of the new one.
  for (int i = 0; i < n;) {
    element* c = d.children[i].ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    if (kind == flow_child_kind::collapse) layout_block_child(v, this, c);
    if (kind != flow_child_kind::skipped && style_code(used_style_of(v, c).position) >= 1) c->register_positioned(v);
    if (kind != flow_child_kind::in_flow) {
      ++i;
      continue;
    }
    const style& cs = used_style_of(v, c);
    c->measure_horizontal_edges(v, client);
    const int gap = horizontal_gap(v, this, prev, c).fixed.val();
    const int offsets = offsets_of(c);
    int w = 0;
    // An auto min-width or max-width lines children up on the widest one of the container: with a
    // widest_min of 120 and offsets of 20 the content counts 100, and 120 once the offsets are
    // back.
    if (cs.min_width.is_keyword(LK_AUTO)) w = d.widest_min.val() - offsets;
    if (cs.max_width.is_keyword(LK_AUTO)) w = tool::max(w, d.widest_max.val() - offsets);
    // Zero means that neither auto keyword gave a width.
    if (w == 0) {
      // Children without a width, or with one in sp units, count at their least width here, so
      // they wrap only if even that does not fit; layout_row may widen them afterwards.
      if (cs.width.is_undefined() || cs.width.unit == unit_type::sp)
        w = c->used_min_width(v, width);
      else
        w = c->used_width(v, size(width, width));
    }
    w += offsets;
    // With a client width of 300, x at 200, a gap of 10, a width of 80 and a right margin of 15,
    // the 305 needed break the row; an exact 300 would stay. The test first < i lets a child wider
    // than the container have a row to itself, and without it the loop would retry that child
    // forever.
    if (first < i && (cw < x + gap + w + c->ldata->margin.right || breaks_before(v, c))) {
      close_row(i);
      longest = tool::max(longest, line_max);
      first = i;
      x = 0;
      line_max = 0;
      // Without a previous child the gap is worked out anew, as the one at the start of a row.
      prev = nullptr;
      continue;  // the same child again, first in the new row
    }
    x += gap + w;
    const int extent = c->horizontal_frame(v);
    widest_min = tool::max(widest_min, c->used_min_width(v, width) + extent);
    // Sums what the row would take with each child at its largest; the longest such row becomes
    // dim_max.x.
    line_max += max_or_intrinsic(v, c, width) + extent + gap;
    prev = c;
    ++i;
  }
  // The last row is still open when the loop ends. It is closed even if it holds only children out
  // of flow, so there is at least one row and the gap count below cannot be negative.
  if (first < n) close_row(n);
  // Gaps lie only between rows: three rows with a gap of 8 add 16.
  total += (d.rows.size() - 1) * row_gap + d.inner_bottom();
  longest = tool::max(longest, line_max);
  d.dim_min.y = total;
  d.dim_max.y = total;
  // Replaces the intrinsic widths by those of the rows just made. They stay defined, so
  // calc_intrinsic_widths does not run again until one is cleared.
  d.dim_min.x = widest_min + d.inner_width_extra();
  d.dim_max.x = longest + d.inner_width_extra();
  d.extent.y = total;
  return total;
}

void block_horizontal_wrap::layout_row(view* v, int first, int end, row_def& out) {
  const style& s = used_style_of(v, this);
  layout_data& d = wrap_data();
  // Must come before the client rectangle and the percentage base are read below, since both
  // follow from the container's width.
  if (style_code(s.overflow_x) == -1) d.dim.x = tool::max(d.dim.x, d.dim_min.x.val());
  tool::array<tool::handle<element>> kids;
  const bool rtl = style_code(s.direction) == 1;
  // Under rtl only this local list is reversed: a row from 3 up to 6 is walked as 5, 4, 3, while
  // first and last keep their list order for the height pass and navigation.
  for (int i = first; i < end; ++i) kids.push(d.children[rtl ? end - 1 - (i - first) : i]);
  out.first = first;
  out.last = end - 1;
  // Only the closing gap is added to the six items per child. The container's inner edges are not
  // items here: they are taken off the width to distribute, and x starts behind them.
  flex_distribution fd(6 * kids.size() + 1);
  const size client = client_rect(v).size();
  const size row(d.dim.x, d.dim.x);
  element* prev = nullptr;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    if (classify_flow_child(v, c) != flow_child_kind::in_flow) continue;
    const style& cs = used_style_of(v, c);
    c->measure_horizontal_edges(v, d.dim);
    const int offsets = offsets_of(c);
    // The auto keyword uses the same widest_min less offsets as the breaking loop, so that the row
    // is laid out with the widths it was broken by.
    int least = cs.min_width.is_keyword(LK_AUTO) ? d.widest_min.val() - offsets : c->used_min_width(v, client.x);
    tool::int_v most;
    int flex = 0;
    if (cs.width.is_defined()) {
      most = c->max_width_limit(v, 0);
      flex = cs.width.flex_weight();
    } else {
      most = max_or_intrinsic(v, c, client.x);
      flex = 1;  // a thousandth of a share: barely stretches a wrapped row
    }
    // Overrides the limit chosen above, with or without a declared width, so all children with an
    // auto max-width may grow to the same outer width.
    if (cs.max_width.is_keyword(LK_AUTO)) most = d.widest_max.val() - offsets;
    add_row_child(v, fd, this, prev, c, row, least, most, flex);
    prev = c;
  }
  fd.add_gap(horizontal_gap(v, this, prev, nullptr));
  fd.distribute(client.x - d.inner_width_extra(), true);

  int x = d.inner_left();
  const int halign = s.horizontal_content_alignment();
  if (halign == 2)
    x += fd.remaining / 2;
  else if (halign == 3)
    x += fd.remaining;

  int height = 0, max_height = 0, ascent = 0, descent = 0, height_flex = 0;
  int item = 0;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    html::layout_data& cl = *c->ldata;
    if (kind == flow_child_kind::static_place) {
      c->set_pos(gool::geom::point_t<int>(x + cl.outer_left(), cl.outer_top()));
      continue;
    }
    if (kind != flow_child_kind::in_flow) continue;
    // Reads the items in the order they were added, so this loop must accept the same children as
    // the one above.
    const int content = place_row_child(v, fd, item, c, x);
    row_child_metrics(v, c, height, max_height, ascent, descent);
    // The row takes the largest height weight of its children: "1*" beside "2*" makes the row
    // share height as "2*".
    height_flex = tool::max(height_flex, used_style_of(v, c).height.flex_weight());
    x += content + cl.outer_right_inset();
  }

  // Has to run before natural_height is stored, because it may raise the height to hold the
  // aligned baselines.
  out.baseline = row_baseline(ascent, descent, height);
  out.natural_height = height;
  // 0 means that no child has a height limit, and the row's max_height is then left unset. A limit
  // is never stored below the natural height.
  if (max_height > 0) out.max_height = tool::max(max_height, height);
  if (height_flex > 0) out.height_flex = height_flex;
}

void block_horizontal_wrap::row_child_metrics(view* v, element* c, int& height, int& max_height, int& ascent,
                                              int& descent) {
  const html::layout_data& cl = *c->ldata;
  const int edges = cl.outer_top() + cl.outer_bottom();
  const size zero;
  // The child must already have its width and edges from place_row_child, as its height is taken
  // from that state.
  height = tool::max(height, c->used_height(v, zero) + edges);
  const tool::int_v most = c->max_height_limit(v, zero);
  // Never lets the limit fall below the height gathered so far: a height of 40 and a limit of 30
  // with edges of 5 keep 40.
  if (most.is_defined()) max_height = tool::max(tool::max(max_height, height), most._v + edges);
  const auto align = kw::vertical_align(used_style_of(v, c).vertical_content_alignment(1));
  if (align == kw::vertical_align::sub || align == kw::vertical_align::super || align == kw::vertical_align::baseline) {
    int a = 0, d = 0, h = 0;
    c->inline_metrics(v, a, d, h);
    // A positive shift moves the child down, so it takes from the ascent what it adds to the
    // descent.
    const int shift = align == kw::vertical_align::baseline ? 0 : c->vertical_shift(v, c->parent_element());
    ascent = tool::max(ascent, a - shift);
    descent = tool::max(descent, d + shift);
  }
}

int block_horizontal_wrap::layout_height(view* v, int h) {
  const style& s = used_style_of(v, this);
  layout_data& d = wrap_data();
  if (&d != ldata.ptr()) return h;
  // Without rows there is nothing to share out; otherwise the pass is skipped when it already ran
  // for this client height.
  if (row_height_pass_done(v, this, d, h, d.rows.size() == 0)) return d.dim.x;

  // Two items for the top edges, two for the bottom ones, one per row and one per gap between
  // rows: three rows make 2 * 3 + 3 = 9.
  flex_distribution fd(2 * d.rows.size() + 3);
  fd.add_gap(inner_item(v, this, s.inner_border_width(1), h));
  fd.add_gap(inner_item(v, this, inner_padding(s, 1, false), h));
  for (int i = 0; i < d.rows.size(); ++i) {
    // Here the spacing is an item that can be flexible and takes percentages of h, while the width
    // pass measured it against a zero size.
    if (i > 0) fd.add_gap(inner_item(v, this, s.border_spacing_y, h));
    const row_def& r = d.rows[i];
    // The natural height is the row's least, its limit the largest, and the weight decides its
    // part of the spare height.
    fd.add(r.natural_height, r.max_height, r.height_flex.val());
  }
  fd.add_gap(inner_item(v, this, inner_padding(s, 3, false), h));
  fd.add_gap(inner_item(v, this, s.inner_border_width(3), h));
  int total = fd.distribute(h, true);
  // The content never counts as less than the height the width pass found, which keeps the free
  // space from being overrated.
  if (total < d.dim_min.y.val()) total = d.dim_min.y.val();
  int free = tool::min(fd.remaining, d.dim.y - total);
  const int oy = style_code(s.overflow_y);
  // Under the other overflow codes a lack of space is not shared out: with 60 pixels missing,
  // bottom alignment would otherwise start the first row 60 above its place.
  if (free < 0 && oy != 0 && oy != 1) free = 0;

  int item = 0, y = 0;
  d.inner_border.top = border16(fd.value_at(item++));
  y += d.inner_border.top;
  d.inner_padding.top = fd.value_at(item++);
  y += d.inner_padding.top;
  const kw::vertical_align valign = content_alignment(s);
  if (valign == kw::vertical_align::middle)
    y += free / 2;
  else if (valign == kw::vertical_align::bottom)
    y += free;

  const bfc_scope scope(v, this);
  for (int i = 0; i < d.rows.size(); ++i) {
    // The first row has no gap item, so the test must match the one used when the items were
    // added, or each later value is read one off.
    if (i > 0) y += fd.value_at(item++);
    row_def& r = d.rows[i];
    // top and height are kept for row_y_range and row_at, so navigation by position needs a
    // finished height pass.
    r.top = y;
    r.height = fd.value_at(item++);
    // The row bounds date from the width pass; the check against the list size stops the walk if
    // the list has since become shorter.
    for (int k = r.first; k <= r.last && k < d.children.size(); ++k) {
      element* c = d.children[k].ptr();
      const flow_child_kind kind = classify_flow_child(v, c);
      if (kind == flow_child_kind::static_place) {
        const html::layout_data& cl = *c->ldata;
        c->set_pos(gool::geom::point_t<int>(cl.outer_left(), cl.outer_top() + y));
        continue;
      }
      if (kind != flow_child_kind::in_flow) continue;
      place_in_height(v, c, r.height, true, used_style_of(v, c).vertical_content_alignment(1), r.baseline);
      // The child was placed from the row's own top, so the top of the row is added afterwards.
      c->set_pos_y(c->ldata->pos.y + y);
    }
    y += r.height;
  }
  d.inner_padding.bottom = fd.value_at(item++);
  d.inner_border.bottom = border16(fd.value_at(item++));
  return d.dim.x;
}

void block_horizontal_wrap::calc_intrinsic_widths(view* v) {
  layout_data& d = wrap_data();
  if (&d != ldata.ptr()) return;
  if (d.dim_min.x.is_defined() && d.dim_max.x.is_defined()) return;
  // The kept height goes too, so the next layout_width breaks the rows again instead of answering
  // the old result.
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();
  const size zero;
  const int edges = d.inner_width_extra();
  int least = edges, most = edges, widest_min = 0, widest_max = 0, line = 0;
  element* prev = nullptr;
  const tool::array<tool::handle<element>> kids = d.children;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const flow_child_kind kind = classify_flow_child(v, c);
    if (kind == flow_child_kind::skipped) continue;
    // Children that take no room in a row, floats among them, are laid out as block children here
    // and leave the widths untouched.
    if (kind != flow_child_kind::in_flow || c->float_kind(v) != 0) {
      layout_block_child(v, this, c);
      continue;
    }
    c->measure_horizontal_edges(v, zero);
    c->measure_vertical_edges(v, zero);
    const int gap = horizontal_gap(v, this, prev, c).fixed.val();
    const int o = offsets_of(c);
    const int mn = c->used_min_width(v, 0) + o + gap;
    const int mx = max_or_intrinsic(v, c, 0) + o + gap;
    widest_min = tool::max(widest_min, mn);
    widest_max = tool::max(widest_max, mx);
    // The rows can break between any two children, so the least width follows the widest child and
    // not the sum. Children of 50 to 100 and 80 to 150, with no other widths, give 80 and 250.
    least = tool::max(least, mn);
    // A forced break ends the line, so only the longest line counts: in the same example a break
    // before the second child makes the largest width 150.
    if (breaks_before(v, c)) {
      most = tool::max(most, line);
      line = 0;
    }
    line += mx;
    prev = c;
  }
  most = tool::max(most, line);
  const int last = horizontal_gap(v, this, prev, nullptr).fixed.val();
  d.dim_min.x = least + last;
  d.dim_max.x = most + last;
  // Kept for children with an auto min-width or max-width. Both include the offsets, which is why
  // their users take off the child's own.
  d.widest_min = widest_min;
  d.widest_max = widest_max;
}

// --- navigation by rows ------------------------------------------------------------------------
int block_horizontal_wrap::row_count() const { return wrap_data().rows.size(); }

void block_horizontal_wrap::row_elements(int row, tool::array<tool::handle<element>>& out) const {
  const layout_data& d = wrap_data();
  if (row < 0 || row >= d.rows.size()) return;
  // Goes by index range, so children of the row that are out of flow are listed too.
  for (int k = d.rows[row].first; k <= d.rows[row].last; ++k)
    if (element* c = layout_child_at(k)) out.push(c);
}

bool block_horizontal_wrap::row_y_range(int row, gool::geom::range_t<int>& out) const {
  const layout_data& d = wrap_data();
  if (row < 0 || row >= d.rows.size()) return false;
  // The end is inclusive: a row with top 10 and height 20 covers 10 to 29.
  out = gool::geom::range_t<int>(d.rows[row].top, d.rows[row].top + d.rows[row].height - 1);
  return true;
}

bool block_horizontal_wrap::row_at(view* v, int y, int& row) {
  const layout_data& d = wrap_data();
  for (int i = 0; i < d.rows.size(); ++i) {
    gool::geom::range_t<int> r;
    if (row_y_range(i, r) && y >= r.start && y <= r.end) {
      row = i;
      return true;
    }
  }
  // A y in the gap between two rows, or outside them all, matches none and leaves row unchanged.
  return false;
}

element* block_horizontal_wrap::item_at(int row, int column) const {
  const layout_data& d = wrap_data();
  if (row < 0 || row >= d.rows.size()) return nullptr;
  // Columns count from the row's first child in list order, also under rtl.
  return layout_child_at(d.rows[row].first + column);
}

int block_horizontal_wrap::column_count() const {
  int n = 0;
  // The longest row sets the count: rows of 4, 4 and 2 children make 4 columns.
  for (const row_def& r : wrap_data().rows) n = tool::max(n, r.last - r.first + 1);
  return n;
}

void block_horizontal_wrap::column_elements(int column, tool::array<tool::handle<element>>& out) const {
  // Rows too short to have this column are passed over, so out can hold fewer elements than there
  // are rows.
  for (const row_def& r : wrap_data().rows)
    if (r.last - r.first + 1 > column)
      if (element* c = layout_child_at(r.first + column)) out.push(c);
}

bool block_horizontal_wrap::column_x_range(view* v, int column, gool::geom::range_t<int>& out) const {
  if (!v) return false;
  tool::array<tool::handle<element>> kids;
  column_elements(column, kids);
  out = gool::geom::range_t<int>();
  bool any = false;
  for (const tool::handle<element>& c : kids) {
    const gool::geom::range_t<int> r = (c->margin_box(v) + c->view_position(v)).x_range();
    // The first child sets the range and later ones widen it; without the flag the empty starting
    // range would be merged in. Columns of wrapped rows need not line up, so the result spans them
    // all.
    out = any ? gool::geom::range_t<int>(tool::min(out.start, r.start), tool::max(out.end, r.end)) : r;
    any = true;
  }
  // A column without children still answers true, with the empty range.
  return true;
}

}  // namespace html
