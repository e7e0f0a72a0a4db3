#include "engine/html/layout/html_block_table.h"

#include <cstdint>

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_table_borders.h"
#include "engine/html/layout/html_table_columns.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

namespace {

constexpr int border_collapse_collapse = 1;
constexpr int direction_ltr = 0;
constexpr int direction_rtl = 1;

bool collapses(const style& s) { return style_code(s.border_collapse) == border_collapse_collapse; }

int tag_of(const element* e) { return e->tag.val(); }

}  // namespace

void table_diagnostic(view* v, const tool::string& text) {
  if (v)
    v->output_utf8(DEBUG_MARKUP, 1, text.chars());
  else
    tool::debug_output_printf(DEBUG_MARKUP, 1, "%s", text.c_str());
}

int scaled_share(int64_t a, int64_t b, int64_t c, int limit) {
  if (c <= 0) return 0;
  // a and b come from 32-bit values: their product fits in 64 bits.
  const int64_t r = a * b / c;
  if (r < 0) return 0;
  return r > limit ? limit : int(r);
}

int column_weight_of(const length_v& l) {
  if (l.unit == unit_type::sp) return l.value > 0 ? int(l.value > INT32_MAX ? INT32_MAX : l.value) : 0;
  if (l.unit == unit_type::pr) {
    // Thousandths of a percent: whole percent × 10.
    const int64_t whole = int64_t(l.value) / 1000;
    return whole > 0 ? scaled_share(whole, 10, 1) : 0;
  }
  return 0;
}

bool is_table_section(view* v, element* e) {
  if (!e) return false;
  const layout_values& s = used_style_of(v, e).layout();
  return kw::display(s.display) == kw::display::table_row_group || s.flow == flow_table_body;
}

bool is_table_row_element(view* v, element* e) {
  if (!e) return false;
  const layout_values& s = used_style_of(v, e).layout();
  return kw::display(s.display) == kw::display::table_row || s.flow == flow_table_row;
}

// --- setup and the record ---------------------------------------------------------------------

element* block_table::setup(element* e) { return setup_layout<block_table, flow_table, block_table::layout_data>(e); }

element* block_table_fixed::setup(element* e) {
  return setup_layout<block_table_fixed, flow_table_fixed, block_table::layout_data>(e);
}

block_table::layout_data* block_table::table_data() const {
  html::layout_data* d = ldata.ptr();
  return d && d->is_of_type(layout_data::class_id()) ? static_cast<layout_data*>(d) : nullptr;
}

void block_table::layout_data::release_sections() {
  for (const tool::handle<element>& c : children) {
    if (!c->is_table_body()) continue;
    block_table_body::layout_data* d = static_cast<block_table_body*>(c.ptr())->body_data();
    if (d && d->table_cols == &cols) d->table_cols = nullptr;
  }
}

block_table::layout_data::~layout_data() { release_sections(); }

void block_table::layout_data::reset() {
  release_sections();
  block::layout_data::reset();
  cols.clear();
  caption_top = caption_bottom = natural_height = placed_extra = 0;
}

void block_table::layout_data::reset_intrinsics() {
  html::layout_data::reset_intrinsics();
  for (int i = cols.size() - 1; i >= 0; --i) cols[i].reset();
  for (const tool::handle<element>& c : children) c->reset_intrinsics();
}

void block_table::layout_data::add_child(view* v, element* parent, element* child) {
  child->get_style(v);
  if (is_table_section(v, child)) {
    const int t = tag_of(child);
    if (t == tag::T_THEAD || t == tag::T_TFOOT) {
      insert_child(v, parent, child, children.size());
    } else {
      // A TBODY, or a row group of any other tag ("display:
      // table-row-group"): after the last child that is not a footer.
      int at = children.size();
      for (int i = children.size() - 1; i >= 0; --i)
        if (tag_of(children[i].ptr()) != tag::T_TFOOT) {
          at = i + 1;
          break;
        }
      insert_child(v, parent, child, at);
    }
    return;
  }
  if (is_table_row_element(v, child)) {
    element* body = children.size() ? children.last().ptr() : nullptr;
    if (!body || !body->is_table_body()) {
      tool::handle<element> made = create_element(tag_id(tag::T_TBODY));
      made->flags.bits |= EF_IS_SYNTHETIC;
      made->parent = parent;
      block::layout_data::add_child(v, parent, made);
      body = block_table_body::setup(made);
      body->flags.bits |= EF_HAS_LAYOUT;
    }
    child->set_owner(body);
    body->ldata->add_child(v, body, child);
    reset_intrinsics();
    return;
  }
  // Columns take no box, whatever their display: the table reads their
  // widths from its element children.
  if (tag_of(child) == tag::T_COL || tag_of(child) == tag::T_COLGROUP) return;
  if (tag_of(child) != tag::T_CAPTION)
    table_diagnostic(
        v, tool::string::format("<%s> element is not expected in <table>\n", tag::symbol_name(child->tag).c_str()));
  // An inline element is stacked in a line box of its own, as a block
  // holds inline content: it has no layout of its own to stack.
  if (kw::display(used_style_of(v, child).layout().display) == kw::display::inline_) {
    const tool::handle<node> run[1] = {child};
    block::layout_data::add_child(v, parent, make_wrapper(node_list(run, 1)));
    return;
  }
  block::layout_data::add_child(v, parent, child);
}

void block_table::layout_data::insert_child(view* v, element* parent, element* child, int at) {
  if (at < children.size())
    children.insert(at, child);
  else
    at = children.push(child);
  ++children_epoch;
  if (!child->parent.ptr()) {
    TOOL_ASSERT(parent && "el->parent");
    child->parent = parent;
    note_float_geometry_change();
  }
  child->set_owner(parent);
  for (int i = at; i < children.size(); ++i) children[i]->flags.layout_index = i;
  child->get_style(v);
  // A section whose layout was made while it stood outside a table (a
  // generated box laid out before the anonymous table around it took it)
  // is a block there: it is made anew as the section it is here.
  if (child->has_layout() && child->layout_type() != flow_table_body) child->make_layout_object(v);
  child->ensure_layout(v);
  reset_intrinsics();
}

// --- dropping and invalidating ----------------------------------------------------------------

void block_table::reset_columns() {
  if (layout_data* d = table_data())
    for (int i = d->cols.size() - 1; i >= 0; --i) d->cols[i].reset();
}

void block_table::drop_layout(view* v) {
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids) c->drop_layout(v);
  reset_columns();
  element::drop_layout(v);
}

void block_table::invalidate_measure(view* v) {
  if (!has_valid_layout()) return;
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids) c->drop_layout(v);
  reset_columns();
  element::invalidate_measure(v);
}

// --- edges ------------------------------------------------------------------------------------

// Collapsing, the table's box holds its halves of the outside borders of
// its cells and takes no padding.
edge_maxima block_table::measure_horizontal_edges(view* v, gool::geom::size_t<int> container) {
  const edge_maxima m = element::measure_horizontal_edges(v, container);
  if (ldata.ptr() != null_layout_data() && collapses(used_style_of(v, this))) {
    const gool::geom::rect_t<int> halves = collapsed_table_halves(v, this);
    set_collapsed_borders(v, this, 0, halves.p1.x, halves.p2.x);
    html::layout_data& d = *ldata;
    d.outer_padding.left = d.outer_padding.right = d.inner_padding.left = d.inner_padding.right = 0;
  }
  return m;
}

edge_maxima block_table::measure_vertical_edges(view* v, gool::geom::size_t<int> container) {
  const edge_maxima m = element::measure_vertical_edges(v, container);
  if (ldata.ptr() != null_layout_data() && collapses(used_style_of(v, this))) {
    const gool::geom::rect_t<int> halves = collapsed_table_halves(v, this);
    set_collapsed_borders(v, this, 1, halves.p1.y, halves.p2.y);
    html::layout_data& d = *ldata;
    d.outer_padding.top = d.outer_padding.bottom = d.inner_padding.top = d.inner_padding.bottom = 0;
    d.outer_top_fraction = d.outer_bottom_fraction = 0;
  }
  return m;
}

int block_table::border_spacing_x(view* v, element* e) {
  const style& s = used_style_of(v, e);
  if (collapses(s) || !s.border_spacing_x.is_defined()) return 0;
  return pixel_width(v, e, s.border_spacing_x, gool::geom::size_t<int>());
}

int block_table::border_spacing_y(view* v, element* e) {
  const style& s = used_style_of(v, e);
  if (collapses(s) || !s.border_spacing_y.is_defined()) return 0;
  // Through the horizontal conversion, as the x spacing.
  return pixel_width(v, e, s.border_spacing_y, gool::geom::size_t<int>());
}

// --- intrinsic widths and the columns ---------------------------------------------------------

namespace {

bool is_caption(const element* e) { return tag_of(e) == tag::T_CAPTION; }
bool below_grid(view* v, element* e) {
  return is_caption(e) && kw::caption_side(style_code(used_style_of(v, e).caption_side)) == kw::caption_side::bottom;
}

// The "span" of a COL or COLGROUP: 1 when absent or not a number, held
// within 1..max_span as cell spans are.
int column_span_of(const element* e) {
  static const int span = int(gool::symbol_of("span").id());
  return table_span_of(e, span);
}

// The first COL of a COLGROUP, or null.
element* first_col_of(element* group) {
  for (element* c = group->first_element_child(); c; c = c->next_element_sibling())
    if (tag_of(c) == tag::T_COL) return c;
  return nullptr;
}

// A COL or COLGROUP whose width is a length or a percentage (not auto).
bool has_column_width(view* v, element* e) {
  const length_v& w = used_style_of(v, e).width;
  return w.is_defined() && w.unit != unit_type::keyword && w.unit != unit_type::sp && w.unit != unit_type::expression;
}

// What a COL (or a COLGROUP without COLs) gives its columns: a width in
// pixels makes them fixed at that width, a percentage gives them the
// percentage.
void apply_column_width(view* v, element* e, tool::array<table_column>& cols, int first, int count) {
  if (!has_column_width(v, e)) return;
  const length_v& w = used_style_of(v, e).width;
  for (int j = first; j < first + count && j < cols.size(); ++j) {
    table_column& c = cols[j];
    if (w.unit == unit_type::pr) {
      c.percent = int(tool::limit<int64_t>(int64_t(w.value), 0, table_percent_whole));
      continue;
    }
    const int px = tool::max(0, pixel_width(v, e, w));
    c.fixed = true;
    c.max = tool::max(px, c.min.is_defined() ? c.min.val() : 0);
    if (c.min.is_undefined()) c.min = 0;
  }
}

}  // namespace

bool block_table::has_fixed_columns(view* v) {
  const style& s = used_style_of(v, this);
  if (s.width.is_undefined() || s.width.is_keyword(LK_AUTO)) return false;
  return kw::table_layout(style_code(s.table_layout)) == kw::table_layout::fixed;
}

void block_table::measure_columns(view* v, layout_data& d) {
  for (table_column& c : d.cols) {
    const int w = c.width, x = c.x;
    c.reset();
    c.width = w;
    c.x = x;
  }
  // The COLs first: they may make columns no cell reaches. A COLGROUP
  // with COLs is theirs; one without spans its own columns.
  tool::array<tool::handle<element>> col_elements;
  for (element* e = first_element_child(); e; e = e->next_element_sibling())
    if (tag_of(e) == tag::T_COL || tag_of(e) == tag::T_COLGROUP) col_elements.push(e);
  int at = 0;
  auto columns_of = [&](element* e, int count) {
    if (d.cols.size() < at + count && int64_t(at) + count <= block_table_body::max_span * 2) {
      const int from = d.cols.size();
      d.cols.size(at + count);
      for (int j = from; j < d.cols.size(); ++j) d.cols[j].reset();
    }
    at += count;
  };
  for (const tool::handle<element>& e : col_elements) {
    if (tag_of(e) == tag::T_COLGROUP && first_col_of(e)) {
      for (element* c = first_col_of(e); c; c = c->next_element_sibling())
        if (tag_of(c) == tag::T_COL) columns_of(c, column_span_of(c));
    } else {
      columns_of(e, column_span_of(e));
    }
  }
  const bool fixed = has_fixed_columns(v);
  tool::array<table_span> spans;
  bool first_row_taken = false;
  for (const tool::handle<element>& c : d.children) {
    if (!c->is_table_body()) continue;
    block_table_body* b = static_cast<block_table_body*>(c.ptr());
    if (fixed) {
      // The first shown row of the table, by its declared widths.
      if (!first_row_taken) first_row_taken = b->measure_cells(v, spans, block_table_body::FIRST_ROW_DECLARED);
      continue;
    }
    // A fixed TBODY of the table-fixed flow is measured on its first
    // shown row.
    const bool first_only = is_fixed_layout() && tag_of(b) == tag::T_TBODY;
    b->measure_cells(v, spans, first_only ? block_table_body::FIRST_ROW : block_table_body::ALL_ROWS);
  }
  // A COL's width is the column's: over its cells' in a fixed table, beside
  // them in the others. A COLGROUP's counts for its columns without one.
  at = 0;
  auto apply = [&](element* e, int count, element* group) {
    const int first = at;
    at += count;
    // Only a COL (or its COLGROUP) with a width other than auto overrides
    // the first row's cells.
    if (fixed && (has_column_width(v, e) || (group && has_column_width(v, group))))
      for (int j = first; j < first + count && j < d.cols.size(); ++j) {
        d.cols[j].fixed = false;
        d.cols[j].percent = tool::int_v();
        d.cols[j].min = 0;
      }
    if (group) apply_column_width(v, group, d.cols, first, count);
    apply_column_width(v, e, d.cols, first, count);
  };
  for (const tool::handle<element>& e : col_elements) {
    if (tag_of(e) == tag::T_COLGROUP && first_col_of(e)) {
      for (element* c = first_col_of(e); c; c = c->next_element_sibling())
        if (tag_of(c) == tag::T_COL) apply(c, column_span_of(c), e);
    } else {
      apply(e, column_span_of(e), nullptr);
    }
  }
  if (fixed) {
    // Content counts for nothing: a fixed column asks for its width, a
    // percentage column for its cell's edges (beside its share), the
    // others for no room.
    for (table_column& c : d.cols) {
      const int w = c.fixed && c.max.is_defined() ? c.max.val() : 0;
      c.min = c.percent.is_defined() ? (c.min.is_defined() ? c.min.val() : 0) : w;
      c.max = tool::max(w, c.min.val());
    }
    return;
  }
  share_spans(d.cols.head(), d.cols.size(), spans.head(), spans.size());
}

void block_table::calc_intrinsic_widths(view* v) {
  layout_data* d = table_data();
  if (!d) return;
  ensure_layout_deep(v);
  measure_columns(v, *d);
  const int n = d->cols.size();
  const int hs = border_spacing_x(v, this);
  const int64_t spacing = n > 0 ? int64_t(n + 1) * hs : 0;
  int64_t least = columns_least_width(d->cols.head(), n) + spacing;
  int64_t most = columns_preferred_width(d->cols.head(), n) + spacing;
  // The sections' own intrinsic widths are the columns' sums.
  for (const tool::handle<element>& c : d->children)
    if (c->is_table_body()) c->calc_intrinsic_widths(v);
  // A caption's least width counts against the border box; a stray child
  // is stacked in the content box.
  const gool::geom::size_t<int> base = parent_element() && parent_element()->ldata ? parent_element()->dim() : dim();
  measure_horizontal_edges(v, base);
  const int edges = d->offset_x() + d->outer_right_inset();
  for (const tool::handle<element>& h : d->children) {
    element* c = h.ptr();
    if (c->is_table_body() || !c->ldata || c->ldata.ptr() == null_layout_data()) continue;
    if (used_style_of(v, c).is_collapsed()) continue;
    c->measure_horizontal_edges(v, gool::geom::size_t<int>());
    const int own = min_width_bound(v, c) + c->ldata->outer_left() + c->ldata->outer_right();
    least = tool::max<int64_t>(least, is_caption(c) ? own - edges - d->inner_width_extra() : own);
    if (!is_caption(c))
      most = tool::max<int64_t>(most, max_width_bound(v, c) + c->ldata->outer_left() + c->ldata->outer_right());
  }
  auto held = [](int64_t x) { return int(x < 0 ? 0 : x > table_width_cap ? table_width_cap : x); };
  d->dim_min.x = held(least + d->inner_width_extra());
  d->dim_max.x = tool::max(d->dim_min.x.val(), held(most + d->inner_width_extra()));
}

void block_table::before_layout(view* v, int w) {
  layout_data* d = table_data();
  if (!d) return;
  if (d->dim_min.x.is_undefined()) calc_intrinsic_widths(v);
  const int n = d->cols.size();
  if (n == 0) return;
  const style& s = used_style_of(v, this);
  const int spacing = border_spacing_x(v, this);
  const int content = client_rect(v).width() - d->inner_width_extra();
  const int64_t room = int64_t(content) - int64_t(n + 1) * spacing;
  const int share = int(tool::limit<int64_t>(room, 0, table_width_cap));
  tool::array<int> widths(n);
  if (has_fixed_columns(v))
    share_fixed_column_width(d->cols.head(), n, share, widths.head());
  else
    share_column_width(d->cols.head(), n, share, widths.head());
  int64_t total = 0;
  for (int i = 0; i < n; ++i) total += widths[i] + (i ? spacing : 0);
  const bool rtl = style_code(s.direction) == direction_rtl;
  int64_t x = 0;
  for (int i = 0; i < n; ++i) {
    table_column& c = d->cols[i];
    c.width = widths[i];
    c.x = int(rtl ? total - x - c.width : x);
    x += c.width + spacing;
  }
}

// --- the width and height passes ----------------------------------------------------------

int block_table::place_children(view* v, layout_data& d, int extra) {
  const gool::geom::size_t<int> zero;
  const int hs = border_spacing_x(v, this), vs = border_spacing_y(v, this);
  const int n = d.cols.size();
  int64_t columns = n > 0 ? int64_t(n - 1) * hs : 0;
  for (const table_column& c : d.cols) columns += c.width;
  const int grid_width = int(tool::limit<int64_t>(columns, 0, table_width_cap));
  const int content = client_rect(v).width() - d.inner_width_extra();
  const int box_width = d.dim.x + d.offset_x() + d.outer_right_inset();
  const gool::geom::size_t<int> base(content, 0);

  // A caption is laid out in the border box's width, from its top edge.
  auto caption = [&](element* c, int y) {
    html::layout_data& cl = *c->ldata;
    const int w = calc_used_width(v, c, used_style_of(v, c), gool::geom::size_t<int>(box_width, 0), tool::int_v());
    c->set_pos(gool::geom::point_t<int>(-d.offset_x() + cl.outer_left(), y + cl.margin.top + cl.offset_y()));
    c->set_width(v, w);
    const int h = c->used_height(v, zero);
    c->set_height(v, h);
    return y + cl.margin.top + cl.offset_y() + h + cl.outer_bottom_inset() + cl.margin.bottom;
  };
  auto shown = [&](element* c) {
    c->ensure_layout(v);
    return c->ldata && c->ldata.ptr() != null_layout_data() && !used_style_of(v, c).is_collapsed();
  };

  int y = -d.offset_y();
  for (const tool::handle<element>& c : d.children)
    if (is_caption(c) && !below_grid(v, c) && shown(c)) y = caption(c, y);
  d.caption_top = y + d.offset_y();

  // The sections share what is beyond the natural height: the TBODYs by
  // their heights, else every section.
  tool::array<element*> sections;
  tool::array<int64_t> weights;
  bool bodies = false;
  for (const tool::handle<element>& c : d.children)
    if (c->is_table_body() && shown(c)) {
      sections.push(c.ptr());
      bodies = bodies || tag_of(c) == tag::T_TBODY;
    }
  tool::array<int> heights;
  for (element* c : sections) {
    c->measure_horizontal_edges(v, base);
    c->measure_vertical_edges(v, base);
    const int w = grid_width - c->ldata->offset_x() - c->ldata->outer_right_inset();
    c->set_width(v, tool::max(0, w));
    // A section's own height is the least it takes.
    const int h = c->used_height(v, base);
    heights.push(h);
    weights.push(bodies && tag_of(c) != tag::T_TBODY ? 0 : h + c->ldata->offset_y() + c->ldata->outer_bottom_inset());
  }
  tool::array<int> shares(sections.size());
  share_by_weights(tool::max(0, extra), weights.head(), sections.size(), shares.head());

  y = d.caption_top + d.inner_top();
  const int top = y;
  bool any = false;
  int section = 0;
  // The table is the formatting context of what floats among its rows:
  // each pass places them again.
  if (d.floats()) d.floats()->reset(v);
  for (const tool::handle<element>& h : d.children) {
    element* c = h.ptr();
    if (is_caption(c) || !shown(c)) continue;
    html::layout_data& cl = *c->ldata;
    if (const int side = c->float_side(v)) {
      // A block that floats stands on its side of the content box from
      // where the next row would start, as a float in a block does, and
      // takes no room in the grid. The table holds it: its floats are its
      // own, whatever context the table stands in.
      c->measure_horizontal_edges(v, base);
      c->measure_vertical_edges(v, base);
      c->set_width(v, c->used_width(v, base));
      c->set_height(v, c->used_height_in_flow(v, content));
      if (floats_ctx* f = get_floats(v, true)) side == 1 ? f->place_left(v, y + vs, c) : f->place_right(v, y + vs, c);
      if (used_style_of(v, c).layout().position == 1) c->register_positioned(v);
      continue;
    }
    if (c->is_out_of_flow(v)) {
      // Placed against its containing block, from where the next row
      // would start; it takes no room in the grid.
      c->register_positioned(v);
      c->set_pos(gool::geom::point_t<int>(d.inner_left() + hs + cl.outer_left(), y + vs + cl.outer_top()));
      continue;
    }
    y += vs;
    any = true;
    if (c->is_table_body()) {
      const int hh = heights[section] + shares[section];
      ++section;
      c->set_pos(gool::geom::point_t<int>(d.inner_left() + hs + cl.offset_x(), y + cl.offset_y()));
      c->set_height(v, hh);
      y += cl.offset_y() + hh + cl.outer_bottom_inset();
      continue;
    }
    // Anything else is stacked as a block in the content box.
    const int w = calc_used_width(v, c, used_style_of(v, c), base, tool::int_v());
    c->set_pos(gool::geom::point_t<int>(d.inner_left() + cl.outer_left(), y + cl.margin.top + cl.offset_y()));
    c->set_width(v, w);
    const int hh = c->used_height(v, zero);
    c->set_height(v, hh);
    // The block stands as in a cell of its own: the margins of an empty
    // one adjoin through it there and collapse into one.
    const bool empty =
        hh == 0 && cl.offset_y() == 0 && cl.outer_bottom_inset() == 0 && block::margins_pass_through(v, c);
    const int margins =
        empty ? collapse_margin_pair(cl.margin.top, cl.margin.bottom) : cl.margin.top + cl.margin.bottom;
    y += cl.offset_y() + hh + cl.outer_bottom_inset() + margins;
  }
  if (any) y += vs;
  // The table holds its floats: its content reaches their lowest bottom.
  if (d.floats() && !d.floats()->is_empty()) y = tool::max(y, d.floats()->clearance(v, this, floats_ctx::CLEAR_BOTH));
  const int grid = y - top;
  y += d.inner_bottom() + d.outer_bottom_inset();
  const int bottom = y;
  for (const tool::handle<element>& c : d.children)
    if (below_grid(v, c) && shown(c)) y = caption(c, y);
  d.caption_bottom = y - bottom;
  d.placed_extra = tool::max(0, extra);
  return d.caption_top + d.inner_height() + grid + d.caption_bottom;
}

int block_table::layout_width(view* v, int w) {
  layout_data* d = table_data();
  if (!d) return block_vertical::layout_width(v, w);
  d->dim.x = w;
  const int content = client_rect(v).width() - d->inner_width_extra();
  if (d->dim_min.x.is_defined() && d->dim_min.y.is_defined() && d->layout_dim.x == content) return d->dim_min.y.val();
  d->layout_dim = gool::geom::size_t<int>(content, -1);
  d->dim_min.y = d->dim_max.y = tool::int_v();
  if (d->dim_min.x.is_undefined() || (flags.layout_bits & LF_PERCENT_WIDTH_BASE)) calc_intrinsic_widths(v);
  const bfc_scope scope(v, this);
  before_layout(v, w);
  d->natural_height = place_children(v, *d, 0);
  d->dim_min.y = d->dim_max.y = d->natural_height;
  return d->natural_height;
}

int block_table::layout_height(view* v, int h) {
  layout_data* d = table_data();
  if (!d) return block_vertical::layout_height(v, h);
  d->dim.y = h;
  d->layout_dim.y = client_rect(v).height();
  const int extra = tool::max(0, h - d->natural_height);
  if (extra != d->placed_extra) {
    const bfc_scope scope(v, this);
    place_children(v, *d, extra);
  }
  return d->dim.x;
}

namespace {

// From the top of the box inside the outer edges (where its position
// places it) of a block stacked in a table like a section (one that CSS
// would give an anonymous cell) to the baseline of its first line
// in the normal flow, down through the blocks it holds; false without one.
bool stacked_first_line_baseline(view* v, element* e, int& out) {
  if (!e->ldata || e->ldata.ptr() == element::null_layout_data()) return false;
  int top = 0, height = 0, base = 0;
  if (e->is_text_block()) {
    if (!e->first_line_metrics(v, top, height, base)) return false;
    out = e->ldata->inner_top() + top + base;
    return true;
  }
  if (!e->is_block_class() || (e->layout_type() != flow_default && e->layout_type() != flow_vertical)) return false;
  const block::layout_data& d = static_cast<block*>(e)->block_data();
  if (&d != e->ldata.ptr()) return false;
  for (const tool::handle<element>& c : d.children) {
    if (!c || style_code(used_style_of(v, c).position) > 1 || c->is_in_popup() || c->float_kind(v) != 0) continue;
    int own = 0;
    if (!stacked_first_line_baseline(v, c.ptr(), own)) continue;
    out = d.inner_top() + c->ldata->pos.y + own;
    return true;
  }
  return false;
}

}  // namespace

float block_table::baseline(view* v) {
  layout_data* d = table_data();
  if (!d) return block_vertical::baseline(v);
  for (const tool::handle<element>& c : d->children) {
    if (is_caption(c) || !c->ldata || used_style_of(v, c).is_collapsed()) continue;
    if (!c->is_table_body()) {
      // A block stacked like a section stands in the cell CSS gives it.
      const style& cs = used_style_of(v, c);
      int own = 0;
      if (c->float_kind(v) != 0 || style_code(cs.position) > 1 || !stacked_first_line_baseline(v, c.ptr(), own))
        continue;
      return float(d->outer_top() + c->ldata->pos.y + own);
    }
    const int b = static_cast<block_table_body*>(c.ptr())->first_baseline(v);
    if (b < 0) continue;
    // From the section's box top to the table's outer top.
    return float(d->outer_top() + c->ldata->pos.y - c->ldata->offset_y() + b);
  }
  return float(d->outer_top() + d->dim.y + d->outer_bottom_inset());
}

void block_table::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  element::inline_metrics(v, ascent, descent, height);
  ascent = tool::limit(int(baseline(v)), 0, height);
  descent = height - ascent;
}

void block_table::finish_layout(view* v) {
  layout_data* d = table_data();
  if (!d) return;
  // Stable: the top captions, the first head, the rest, the first foot,
  // the bottom captions.
  element* head = nullptr;
  element* foot = nullptr;
  for (const tool::handle<element>& c : d->children) {
    if (!head && tag_of(c) == tag::T_THEAD) head = c.ptr();
    if (!foot && tag_of(c) == tag::T_TFOOT) foot = c.ptr();
  }
  auto place_of = [&](element* c) {
    if (is_caption(c)) return below_grid(v, c) ? 4 : 0;
    return c == head ? 1 : c == foot ? 3 : 2;
  };
  tool::array<tool::handle<element>> sorted;
  for (int pass = 0; pass < 5; ++pass)
    for (const tool::handle<element>& c : d->children)
      if (place_of(c) == pass) sorted.push(c);
  d->children = sorted;
  ++d->children_epoch;
  for (int i = 0; i < d->children.size(); ++i) d->children[i]->flags.layout_index = i;
}

// --- drawing ----------------------------------------------------------------------------------

namespace {

// The table's record narrowed to the border box around the sections for
// the length of one drawing call: the captions lie outside it. The origin
// moves down past the top captions; the height is put back on every exit.
class grid_box_scope {
 public:
  grid_box_scope(block_table::layout_data* d, gool::geom::point_t<int>& at) : d_(d), height_(d ? d->dim.y : 0) {
    if (!d_) return;
    at.y += d_->caption_top;
    d_->dim.y = tool::max(0, d_->dim.y - d_->caption_top - d_->caption_bottom);
  }
  ~grid_box_scope() {
    if (d_) d_->dim.y = height_;
  }
  grid_box_scope(const grid_box_scope&) = delete;
  grid_box_scope& operator=(const grid_box_scope&) = delete;

 private:
  block_table::layout_data* d_;
  int height_;
};

}  // namespace

void block_table::draw_border(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  // Collapsing, the cells draw the outside borders as they meet the
  // table's; but the cells of a section that scrolls are clipped to it and
  // pass under its bar, so then the table draws its own.
  if (collapses(used_style_of(v, this)))
    if (layout_data* d = table_data()) {
      bool cells_draw = false, scrolls = false;
      for (const tool::handle<element>& c : d->children)
        if (c->is_table_body()) {
          cells_draw = cells_draw || c->layout_child_count() > 0;
          scrolls = scrolls || used_style_of(v, c).layout().may_scroll();
        }
      if (cells_draw && !scrolls) return;
    }
  const grid_box_scope grid(table_data(), at);
  element::draw_border(v, gx, at);
}

void block_table::draw_background(view* v, gool::graphics* gx, gool::geom::point_t<int> at) {
  const grid_box_scope grid(table_data(), at);
  element::draw_background(v, gx, at);
}

// --- hit testing ------------------------------------------------------------------------------

element* block_table::find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) {
  return element::find_element_at(v, at, mode, flag);
}

bookmark block_table::position_at(view* v, gool::geom::point_t<int> at, bool exact) {
  const gool::geom::rect_t<int> r = place_rect(v, SPACE_OWN);
  if (r.width() > 2) {
    if (at.x <= r.left()) at.x = r.left() + 1;
    if (at.x >= r.right()) at.x = r.right() - 1;
  }
  return block::position_at(v, at, exact);
}

}  // namespace html
