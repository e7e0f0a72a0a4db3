#include "engine/html/layout/html_block_grid.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_block_horizontal.h"
#include "engine/html/layout/html_box_placement.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"

namespace html {

namespace {

using size = gool::geom::size_t<int>;

constexpr int position_max = 9999;
constexpr int vertical_align_baseline = 6;

// A placement property as a cell number: a plain number in 1..9999, else 0.
// The style reads a bare number in left, top, right and bottom as dip, so a
// whole number of dip counts as a plain number too.
int cell_number(const length_v& l) {
  if (l.unit != unit_type::number && l.unit != unit_type::dip) return 0;
  const int thousandths = int(l.value);
  if (thousandths % 1000 != 0) return 0;
  const int n = thousandths / 1000;
  return n >= 1 && n <= position_max ? n : 0;
}

// first..last from two numbers counted from 1 (0: not given); empty
// (last < first) when neither is given.
void cell_range(int a, int b, int& first, int& last) {
  if (!a && !b) {
    first = 0;
    last = -1;
    return;
  }
  if (!a) a = b;
  if (!b) b = a;
  first = a - 1;
  last = b - 1;
}

// The merge of the column (row) gap into a child's space: each part the
// larger of the two.
void merge_gap(gap_record& into, const gap_record& g) {
  auto larger = [](tool::int_v a, tool::int_v b) {
    if (a.is_undefined()) return b;
    if (b.is_undefined()) return a;
    return a.val() >= b.val() ? a : b;
  };
  into.fixed = larger(into.fixed, g.fixed);
  into.max = larger(into.max, g.max);
  into.flex = larger(into.flex, g.flex);
}

// Inline-level by display: inline, inline-block, inline-table.
bool inline_by_display(view* v, element* c) { return c->is_inline_level(v); }
// Inline-like: inline-level, floated or out of flow.
bool inline_like(view* v, element* c) { return inline_by_display(v, c) || c->is_out_of_flow(v); }

// The vertical alignment of a child in its cell: its vertical-align,
// baseline when it sets none.
int align_in_cell(const style& cs) {
  const int code = style_code(cs.vertical_align);
  return code != 0 ? code : vertical_align_baseline;
}

bool is_floated(const style& s) { return s.float_value.is_int() && s.float_value.get_int() > 0; }

// The tag symbol a row-template name stands for; -1 for a name the engine
// does not know (it accepts no element; the name "_unknown" itself is 0,
// which accepts any). Names are looked up, never registered.
int template_symbol(const tool::ustring& name) {
  const tool::string utf8 = tool::to_utf8(name);
  const int sym = tag::symbol_of(utf8, false).val();
  if (sym != 0) return sym;
  tool::string lower = tag::symbol_name(0);
  tool::string given = utf8;
  for (char& ch : given.target())
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return given == lower ? 0 : -1;
}

bool accepts(const tool::array<int>& column, int tag_symbol) {
  for (int i = column.size() - 1; i >= 0; --i)
    if (column[i] == tag_symbol || column[i] == 0) return true;
  return false;
}

// A block child's item along one axis: its least size and its limit with
// its outer borders and paddings `e`, its margins as the spaces around it.
void block_item(view* v, element* c, const style& cs, int least, tool::int_v most, int e, size base, bool horizontal,
                grid_item_size& item, gap_record& before, gap_record& after) {
  item.min = least + e;
  if (most.is_defined()) item.max = most.val() + e;
  before = to_gap(v, c, cs.margin[horizontal ? 0 : 1], base, horizontal);
  after = to_gap(v, c, cs.margin[horizontal ? 2 : 3], base, horizontal);
}

// The items of an array value (none for any other kind).
tool::slice<tool::value> items_of(const tool::value& v) {
  const tool::array_value* a = v.is_array() ? v.get_array() : nullptr;
  return a ? tool::slice<tool::value>(a->elements) : tool::slice<tool::value>();
}

bool takes_part(view* v, element* c) {
  const flow_child_kind k = classify_flow_child(v, c);
  return k != flow_child_kind::skipped;
}

}  // namespace

element* block_grid::setup(element* e) { return setup_layout<block_grid, flow_grid, block_grid::layout_data>(e); }

block_grid::layout_data* block_grid::grid_data() const {
  html::layout_data* d = ldata.ptr();
  return d && d->is_of_type(layout_data::class_id()) ? static_cast<layout_data*>(d) : nullptr;
}

void block_grid::layout_data::reset() {
  // The block record lets go of the children (the cells only point at
  // them); the next measuring pass builds the cells again.
  cells.clear();
  columns.clear();
  rows.clear();
  row_baselines.clear();
  block::layout_data::reset();
}

// --- repeat -----------------------------------------------------------------------

tool::array<tool::value> block_grid::expand_repeat(tool::slice<tool::value> list, int limit) {
  tool::array<tool::value> out;
  for (const tool::value& item : list) {
    if (out.size() >= limit) break;
    if (!item.is_function_call(tool::make_slice(u"repeat"))) {
      out.push(item);
      continue;
    }
    const tool::function_value* f = item.get_function();
    if (!f || f->params.size() != 2 || !f->params.value(0).is_int()) continue;
    // The copies past the tracks there are would never be read.
    const int n = tool::min(f->params.value(0).get_int(), limit - out.size());
    for (int i = 0; i < n; ++i) out.push(f->params.value(1));
  }
  return out;
}

// --- cells ------------------------------------------------------------------------

void block_grid::setup_cells(view* v) {
  layout_data* d = grid_data();
  if (!d) return;
  const style& s = used_style_of(v, this);
  d->columns.clear();
  d->rows.clear();
  const tool::array<tool::handle<element>> kids = d->children;
  if (kids.size() == 0) {
    d->cells.clear();
    return;
  }
  d->cells.clear();
  const tool::function_value* f = s.flow.params.ptr();
  if (f && f->name == u"row")
    place_by_rows(v, *d, kids, *f);
  else if (f && f->name == u"grid")
    place_by_template(v, *d, kids, *f);
  else
    place_explicitly(v, *d, kids);
  const int most = grid_track_list::max_solved_tracks;
  if (d->columns.count() > most || d->rows.count() > most)
    debug_printf(DEBUG_STYLES, 1,
                 "%s has %d columns and %d rows, past the %d tracks that constraints size: "
                 "its tracks are shared out by weight\n",
                 layout_line("grid").c_str(), d->columns.count(), d->rows.count(), most);
}

void block_grid::place_explicitly(view* v, layout_data& d, const tool::array<tool::handle<element>>& kids) {
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const style& cs = used_style_of(v, c);
    grid_cell cell;
    cell.child = c;
    cell_range(cell_number(cs.left), cell_number(cs.right), cell.col_first, cell.col_last);
    cell_range(cell_number(cs.top), cell_number(cs.bottom), cell.row_first, cell.row_last);
    if (cell.col_last < cell.col_first) cell.col_first = cell.col_last = 0;
    if (cell.row_last < cell.row_first) cell.row_first = cell.row_last = d.rows.count();
    d.columns.resize(cell.col_last + 1);
    d.rows.resize(cell.row_last + 1);
    d.cells.push(cell);
  }
}

void block_grid::place_by_template(view* v, layout_data& d, const tool::array<tool::handle<element>>& kids,
                                   const tool::function_value& f) {
  // The template values row by row, each row as long as it is written: a
  // missing value at the end of a row is as good as an empty one, so the
  // rows are not padded to the widest (which would grow with the product of
  // the row count and the widest row, not with the template's text).
  tool::array<tool::array<tool::value>> m;
  int width = 0;
  for (int i = 0; i < f.params.size(); ++i) {
    const tool::value arg = f.params.value(i);
    tool::array<tool::value> row;
    if (arg.is_array()) {
      for (const tool::value& val : items_of(arg)) row.push(val);
    } else if (arg.is_int()) {
      row.push(arg);
    }
    if (row.size() == 0) continue;
    while (m.size() < i) m.push(tool::array<tool::value>());
    m.push(row);
    width = tool::max(width, row.size());
  }
  static const tool::value none;
  auto at = [&m](int j, int k) -> const tool::value& { return k < m[j].size() ? m[j][k] : none; };
  // The first cell of each name and number, so that every child finds its
  // cell in one look-up whatever the template's size.
  tool::hash_table<tool::ustring, int> by_name(uint32_t(tool::max(1, width)));
  tool::hash_table<int, int> by_number(uint32_t(tool::max(1, width)));
  for (int j = 0; j < m.size(); ++j) {
    for (int k = 0; k < m[j].size(); ++k) {
      const tool::value val = m[j][k];
      if (val.is_undefined()) continue;
      int row_span = 1, col_span = 1;
      while (j + row_span < m.size() && at(j + row_span, k) == val) ++row_span;
      while (k + col_span < m[j].size() && m[j][k + col_span] == val) ++col_span;
      for (int a = j; a < j + row_span; ++a)
        for (int b = k; b < k + col_span && b < m[a].size(); ++b) m[a][b] = tool::value();
      grid_cell cell;
      cell.col_first = k;
      cell.col_last = k + col_span - 1;
      cell.row_first = j;
      cell.row_last = j + row_span - 1;
      cell.value = val;
      bool created = false;
      if (val.is_string()) {
        int& first = by_name.get_or_create(val.get_string(), created);
        if (created) first = d.cells.size();
      } else if (val.is_int()) {
        int& first = by_number.get_or_create(val.get_int(), created);
        if (created) first = d.cells.size();
      }
      d.cells.push(cell);
    }
  }
  int rows = m.size();
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    const style& cs = used_style_of(v, c);
    int found = -1;
    if (cs.float_value.is_string())
      by_name.find(cs.float_value.get_string(), found);
    else
      by_number.find(c->element_index() + 1, found);
    if (found >= 0) {
      d.cells[found].child = c;  // a later child takes the cell over
      continue;
    }
    grid_cell cell;
    cell.child = c;
    cell.col_first = 0;
    cell.col_last = width - 1;
    cell.row_first = cell.row_last = rows++;
    d.cells.push(cell);
  }
  d.columns.resize(width);
  d.rows.resize(rows);
}

void block_grid::place_by_rows(view* v, layout_data& d, const tool::array<tool::handle<element>>& kids,
                               const tool::function_value& f) {
  tool::array<tool::array<int>> columns;
  for (int i = 0; i < f.params.size(); ++i) {
    const tool::value arg = f.params.value(i);
    tool::array<int> list;
    if (arg.is_string()) {
      list.push(template_symbol(arg.get_string()));
    } else if (arg.is_array()) {
      for (const tool::value& name : items_of(arg)) list.push(template_symbol(name.to_string()));
    }
    columns.push(list);
  }
  if (columns.size() == 0) columns.push(tool::array<int>());
  const int n = columns.size();
  d.columns.resize(n);
  const bool rtl = style_code(used_style_of(v, this).direction) == 1;
  int c = n;
  for (const tool::handle<element>& h : kids) {
    element* child = h.ptr();
    grid_cell cell;
    cell.child = child;
    if (c >= n) {
      d.rows.resize(d.rows.count() + 1);
      c = 0;
    }
    if (accepts(columns[c], child->tag.val())) {
      cell.col_first = cell.col_last = rtl ? n - 1 - c : c;
      ++c;
    } else {
      if (c > 0) d.rows.resize(d.rows.count() + 1);
      cell.col_first = 0;
      cell.col_last = n - 1;
      c = n;
    }
    cell.row_first = cell.row_last = d.rows.count() - 1;
    d.cells.push(cell);
  }
}

// --- passes -----------------------------------------------------------------------

void block_grid::measure_columns(view* v, int w) {
  layout_data* d = grid_data();
  if (!d) return;
  if (d->columns.count() > 0 && d->rows.count() > 0) {
    d->columns.reset();
    d->rows.reset();
  } else {
    setup_cells(v);
  }
  if (d->cells.size() == 0 || d->columns.count() == 0 || d->rows.count() == 0) {
    d->dim_min.x = 0;
    d->dim_max.x = 0;
    return;
  }
  const style& s = used_style_of(v, this);
  const size base(d->dim.x, d->dim.x);
  const gap_record column_gap = to_gap(v, this, s.border_spacing_x, base, true);
  const int last_column = d->columns.count() - 1;
  const size room(w, w);
  for (int pass = 0; pass < 2; ++pass) {
    const bool spanning = pass == 1;
    for (grid_cell& cell : d->cells) {
      element* c = cell.child;
      if (!c || !takes_part(v, c) || cell.col_last < cell.col_first) continue;
      if (cell.spans_one_column() == spanning) continue;
      const style& cs = used_style_of(v, c);
      c->measure_horizontal_edges(v, room);
      const html::layout_data& cd = *c->ldata;
      grid_item_size item;
      gap_record before, after;
      const bool inline_box = spanning ? c->is_out_of_flow(v) || inline_by_display(v, c) : inline_like(v, c);
      int e = 0;
      if (inline_box) {
        e = cd.outer_left() + cd.outer_right();
        item.min = c->used_min_width(v, w) + e;
      } else {
        e = cd.offset_x() + cd.outer_right_inset();
        block_item(v, c, cs, c->used_min_width(v, w), c->max_width_limit(v, w), e, room, true, item, before, after);
      }
      item.flex = cs.width.flex_weight();
      if (style_code(cs.overflow_x) >= 1)
        item.max_content = 0;
      else
        item.max_content = c->max_content_width(v) + (spanning ? 0 : e);
      if (!spanning) {
        if (cell.col_first > 0) merge_gap(before, column_gap);
        if (cell.col_first < last_column) merge_gap(after, column_gap);
        d->columns.add_item(cell.col_first, item, before, after);
      } else {
        d->columns.add_spanning_item(cell.col_first, cell.col_last, item, before, after);
      }
    }
  }
  if (s.flow_columns.is_array()) {
    const tool::array<tool::value> specs = expand_repeat(items_of(s.flow_columns), d->columns.count());
    for (int k = 0; k < specs.size(); ++k) d->columns.track(k)->apply_spec(v, this, specs[k], false);
  }
}

void block_grid::calc_intrinsic_widths(view* v) {
  layout_data* d = grid_data();
  if (!d) return;
  measure_columns(v, 0);
  const int e = d->inner_width_extra();
  const int least = d->columns.min_total();
  const int most = d->columns.max_total();
  d->dim_min.x = least + e;
  d->dim_max.x = (most > least ? most : least) + e;
}

void block_grid::gather_rows(view* v, layout_data& d) {
  const style& s = used_style_of(v, this);
  const size base(d.dim.x, d.dim.x);
  const gap_record row_gap = to_gap(v, this, s.border_spacing_y, base, false);
  const int last_row = d.rows.count() - 1;
  const size zero;
  for (int pass = 0; pass < 2; ++pass) {
    const bool spanning = pass == 1;
    for (grid_cell& cell : d.cells) {
      element* c = cell.child;
      if (!c || !takes_part(v, c) || cell.col_last < cell.col_first || cell.row_last < cell.row_first) continue;
      const style& cs = used_style_of(v, c);
      if (!spanning) {
        // Every child is laid out in its columns' width first; its row
        // item waits for the second loop when it spans rows.
        c->measure_vertical_edges(v, base);
        const int span = d.columns.extent(cell.col_first, cell.col_last);
        if (style_code(cs.position) > 0) c->register_positioned(v);
        if (inline_by_display(v, c)) {
          place_in_width(v, c, span, true, cs.horizontal_content_alignment());
        } else {
          c->set_pos_x(c->ldata->offset_x());
          c->set_outer_width(v, span);
        }
        cell.x_offset = c->ldata->pos.x;
      }
      if (cell.spans_one_row() == spanning) continue;
      const html::layout_data& cd = *c->ldata;
      grid_item_size item;
      gap_record before, after;
      const bool inline_box = spanning ? c->is_out_of_flow(v) || inline_by_display(v, c) : inline_by_display(v, c);
      if (inline_box) {
        const int e = cd.outer_top() + cd.outer_bottom();
        item.min = c->used_min_height(v, zero) + e;
      } else {
        const int e = cd.offset_y() + cd.outer_bottom_inset();
        block_item(v, c, cs, c->used_min_height(v, zero), c->max_height_limit(v, zero), e, base, false, item, before,
                   after);
      }
      item.flex = cs.height.flex_weight();
      if (spanning && item.flex < 1000) item.flex = 1000;
      item.max_content = style_code(cs.overflow_y) >= 1 ? 0 : c->max_content_height(v);
      if (spanning) {
        d.rows.add_spanning_item(cell.row_first, cell.row_last, item, before, after);
        continue;
      }
      if (cell.row_first > 0) merge_gap(before, row_gap);
      if (cell.row_first < last_row) merge_gap(after, row_gap);
      if (inline_by_display(v, c) && align_in_cell(cs) == vertical_align_baseline) {
        // A baseline-aligned box keeps its least height in its row (the
        // height pass gives it no more), and a box without lines stands on
        // its bottom edge: it takes that height before it is asked, so that
        // its ascent here is the one it is placed by.
        c->set_height(v, item.min.val() - (cd.outer_top() + cd.outer_bottom()));
        int ascent = 0, descent = 0, height = 0;
        c->inline_metrics(v, ascent, descent, height);
        if (ascent != 0) {
          if (d.row_baselines.size() <= cell.row_first) d.row_baselines.size(cell.row_first + 1);
          grid_row_baseline& b = d.row_baselines[cell.row_first];
          if (ascent > b.ascent) b.ascent = ascent;
          if (descent > b.descent) b.descent = descent;
          if (item.min.val() < b.ascent + b.descent) item.min = b.ascent + b.descent;
        }
      }
      d.rows.add_item(cell.row_first, item, before, after);
    }
  }
  if (s.flow_rows.is_array()) {
    const tool::array<tool::value> specs = expand_repeat(items_of(s.flow_rows), d.rows.count());
    for (int k = 0; k < specs.size(); ++k) d.rows.track(k)->apply_spec(v, this, specs[k], true);
  }
}

int block_grid::layout_width(view* v, int w) {
  layout_data* d = grid_data();
  if (!d) return 0;
  d->dim.x = w;
  const int client = client_rect(v).width();
  if (d->dim_min.x.is_defined() && d->dim_min.y.is_defined() && d->layout_dim.x == client) return d->dim_min.y._v;
  d->layout_dim = size(client, 0);
  d->dim.y = 0;
  d->dim_min.y = tool::int_v();
  d->dim_max.y = tool::int_v();
  // A grid whose width is the base of a descendant's percentages measures
  // its intrinsic widths again on every pass, as a block does.
  if (d->dim_min.x.is_undefined() || (flags.layout_bits & LF_PERCENT_WIDTH_BASE)) calc_intrinsic_widths(v);
  measure_columns(v, w);
  if (d->cells.size() == 0 || d->columns.count() == 0 || d->rows.count() == 0) {
    // No track: the grid is as high as its own edges, and its layout is
    // complete.
    d->dim_min.y = d->inner_height();
    d->dim_max.y = d->dim_min.y;
    return d->dim_min.y._v;
  }
  const style& s = used_style_of(v, this);
  // The alignment of the columns shifts the content as a whole.
  d->scroll_pos.x = -d->columns.size_tracks(w, s.horizontal_content_alignment());
  d->rows.reset();
  d->row_baselines.clear();
  const bfc_scope scope(v, this);
  gather_rows(v, *d);
  const int e = d->inner_height();
  const int least = d->rows.min_total();
  const int most = d->rows.max_total();
  d->dim_min.y = least + e;
  d->dim_max.y = (most > least ? most : least) + e;
  return d->dim_min.y._v;
}

int block_grid::layout_height(view* v, int h) {
  layout_data* d = grid_data();
  if (!d) return h;
  d->dim.y = h;
  const size client = client_rect(v).size();
  if (d->cells.size() == 0) {
    d->layout_dim.y = client.y;
    return d->dim.x;
  }
  if (d->dim_min.y.is_defined() && d->dim_max.y.is_defined() && d->layout_dim.y == client.y) return d->dim.x;
  d->layout_dim = client;
  if (d->columns.count() == 0 || d->rows.count() == 0) return 0;
  const style& s = used_style_of(v, this);
  const gool::geom::point_t<int> o(d->inner_left(), d->inner_top());
  d->scroll_pos.y = -d->rows.size_tracks(h, s.vertical_content_alignment(1));
  for (grid_cell& cell : d->cells) {
    element* c = cell.child;
    if (!c || !takes_part(v, c) || cell.col_last < cell.col_first || cell.row_last < cell.row_first) continue;
    const style& cs = used_style_of(v, c);
    const int span = d->rows.extent(cell.row_first, cell.row_last);
    if (inline_by_display(v, c)) {
      tool::int_v baseline;
      if (cell.spans_one_row() && cell.row_first < d->row_baselines.size() &&
          d->row_baselines[cell.row_first].ascent != 0)
        baseline = d->row_baselines[cell.row_first].ascent;
      place_in_height(v, c, span, true, align_in_cell(cs), baseline);
    } else {
      c->set_pos_y(c->ldata->offset_y());
      c->set_outer_height(v, span);
    }
    cell.y_offset = c->ldata->pos.y;
    const int x = d->columns.track(cell.col_first)->position + cell.x_offset + o.x;
    const int y = d->rows.track(cell.row_first)->position + cell.y_offset + o.y;
    c->set_pos_x(x);
    c->set_pos_y(y);
  }
  return d->dim.x;
}

// --- baseline ---------------------------------------------------------------------

namespace {
element* first_in_flow(view* v, element* e) {
  tool::array<tool::handle<element>> kids;
  e->collect_layout_children(kids);
  for (const tool::handle<element>& h : kids) {
    const style& cs = used_style_of(v, h.ptr());
    if (style_code(cs.position) > 1 || is_floated(cs)) continue;
    return h.ptr();
  }
  return nullptr;
}
}  // namespace

void block_grid::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  html::layout_data& d = *ldata;
  if (element* c = first_in_flow(v, this)) d.baseline = int(c->baseline(v)) - c->ldata->outer_top();
  const int top = d.margin.top + d.outer_border.top + d.inner_border.top + d.outer_padding.top + d.inner_padding.top;
  const int bottom =
      d.margin.bottom + d.outer_border.bottom + d.inner_border.bottom + d.outer_padding.bottom + d.inner_padding.bottom;
  height = top + d.dim.y + bottom;
  ascent = d.baseline.val() + top;
  descent = height - ascent;
}

float block_grid::baseline(view* v) {
  const style& s = used_style_of(v, this);
  html::layout_data& d = *ldata;
  const bool keyword_height =
      s.height.unit == unit_type::keyword &&
      (s.height.value == LK_AUTO || s.height.value == LK_MIN_CONTENT || s.height.value == LK_MAX_CONTENT);
  if (style_code(s.overflow_y) >= 1 && s.height.is_defined() && !keyword_height) return float(d.outer_top() + d.dim.y);
  if (element* c = first_in_flow(v, this))
    return float(d.outer_top()) + (c->baseline(v) - float(c->ldata->outer_top()) + float(c->ldata->pos.y));
  return block::baseline(v);
}

// --- drawing and hit testing: the children in layout order, linearly ----------------

void block_grid::draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) {
  layout_data* d = grid_data();
  if (!d) {
    draw_children(v, gx, at);
    return;
  }
  if (d->children.size() == 0 && !(d->floats() && !d->floats()->is_empty())) return;
  const gool::geom::rect_t<int> area = client_rect(v) + at;
  if (area.empty()) return;
  // The children may overflow the client area unless the grid clips its
  // overflow; the graphics' own clip still bounds what is worth drawing.
  const style& s = used_style_of(v, this);
  const bool clips = style_code(s.overflow_x) >= 1 || style_code(s.overflow_y) >= 1;
  const gool::graphics::layer_guard layer(gx, area, clips);
  const gool::geom::point_t<int> origin = content_origin(v, at);
  const tool::handle<html::layout_data> record(ldata);
  if (!record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::BELOW);
  // Cells need not follow the rows (explicit places, templates), so every
  // child is tested against the clip rather than searched by position.
  const tool::array<tool::handle<element>> kids = d->children;
  for (const tool::handle<element>& h : kids) {
    element* c = h.ptr();
    if (!c || !c->ldata || c->ldata.ptr() == null_layout_data() || c->state.is_popup() || c->size_overrides()) continue;
    const style& cs = used_style_of(v, c);
    if (cs.is_collapsed() || !cs.is_visible() || style_code(cs.position) != 0 || c->float_kind(v) != 0) continue;
    const gool::geom::point_t<int> p = origin + c->placed_pos(v);
    if (!shows_in_clip(gx, c->outline_rect(v) + p)) continue;
    c->draw(v, gx, p, DRAW_IN_FLOW);
    c->draw_outline(v, gx, p);
  }
  if (!record->zctx_empty()) record->zctx().draw(v, gx, origin, this, z_ctx::ABOVE);
}

element* block_grid::find_child_element_at(view* v, gool::geom::point_t<int> inner, hit_mode mode, hit_flag flag) {
  // Grid children are not ordered by position: a walk from the last one.
  return find_child_at(v, inner, mode, flag);
}

// --- navigation -------------------------------------------------------------------

int block_grid::row_count() const {
  layout_data* d = grid_data();
  return d ? d->rows.count() : 0;
}

int block_grid::column_count() const {
  layout_data* d = grid_data();
  return d ? d->columns.count() : 0;
}

void block_grid::row_elements(int row, tool::array<tool::handle<element>>& out) const {
  if (layout_data* d = grid_data())
    for (const grid_cell& c : d->cells)
      if (c.row_first == row) out.push(tool::handle<element>(c.child));
}

void block_grid::column_elements(int column, tool::array<tool::handle<element>>& out) const {
  if (layout_data* d = grid_data())
    for (const grid_cell& c : d->cells)
      if (c.col_first == column) out.push(tool::handle<element>(c.child));
}

bool block_grid::row_y_range(int row, gool::geom::range_t<int>& out) const {
  layout_data* d = grid_data();
  if (!d || row < 0 || row >= d->rows.count()) return false;
  const grid_track* t = d->rows.track(row);
  out = gool::geom::range_t<int>(t->position, t->position + t->size);
  return true;
}

bool block_grid::column_x_range(view* v, int column, gool::geom::range_t<int>& out) const {
  layout_data* d = grid_data();
  if (!d || column < 0 || column >= d->columns.count()) return false;
  const grid_track* t = d->columns.track(column);
  out = gool::geom::range_t<int>(t->position, t->position + t->size);
  return true;
}

bool block_grid::row_at(view* v, int y, int& row) {
  layout_data* d = grid_data();
  if (!d) return false;
  for (int i = 0; i < d->rows.count(); ++i) {
    const grid_track* t = d->rows.track(i);
    if (t->position + t->size > y) {
      row = i;
      return true;
    }
  }
  return false;
}

bool block_grid::first_row(view* v, int x, int& column) const {
  layout_data* d = grid_data();
  if (!d) return false;
  for (int i = 0; i < d->columns.count(); ++i)
    if (d->columns.track(i + 1)->position > x) {
      column = i;
      return true;
    }
  return false;
}

element* block_grid::item_at(int row, int column) const {
  layout_data* d = grid_data();
  if (!d) return nullptr;
  for (const grid_cell& c : d->cells)
    if (c.col_first <= column && column <= c.col_last && c.row_first <= row && row <= c.row_last) return c.child;
  return nullptr;
}

}  // namespace html
