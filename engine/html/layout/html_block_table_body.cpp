// The table section's grid: rows and cells as they are added, their spans,
// and the grid queries.
#include "engine/html/layout/html_block_table_body.h"

#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_table_anonymous.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// The element the slot holds is a cell that starts there.
bool holds_cell(const table_cell_slot& s) { return s.el && s.el.ptr() != block_table_body::spanned_cell(); }

// A row's slot list grown to `n` slots, counted in the section's total.
void grow_slots(block_table_body::layout_data& d, table_row& r, int n) {
  if (r.cells.size() >= n) return;
  d.held_slots += n - r.cells.size();
  r.cells.size(n);
}

// The first cut of a span in a section is reported, with the cell's spans
// as written and what they were cut to.
void report_cut(view* v, block_table_body::layout_data& d, const element* cell, int rows, int columns) {
  if (d.cut_reported) return;
  d.cut_reported = true;
  table_diagnostic(
      v, tool::string::format("<%s rowspan=%d colspan=%d> is cut to %d x %d cells: a table section "
                              "holds at most %d cell slots\n",
                              tag::symbol_name(cell->tag).c_str(), table_span_of(cell, ATTR_ROWSPAN),
                              table_span_of(cell, ATTR_COLSPAN), rows, columns, int(block_table_body::max_slots)));
}

}  // namespace

int table_span_of(const element* cell, int attribute) {
  const tool::ustring* text = cell->attributes.value_of(symbol_v(attribute));
  if (!text) return 1;
  const tool::slice<char16_t> t = text->chars();
  uint32_t i = 0;
  while (i < t.length && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\n' || t[i] == u'\r')) ++i;
  bool negative = false;
  if (i < t.length && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  int64_t n = 0;
  bool digits = false;
  for (; i < t.length && t[i] >= u'0' && t[i] <= u'9'; ++i) {
    digits = true;
    if (n <= block_table_body::max_span) n = n * 10 + (t[i] - u'0');
  }
  if (!digits || negative || n < 1) return 1;
  return n > block_table_body::max_span ? block_table_body::max_span : int(n);
}

element* block_table_body::spanned_cell() {
  // Made once, kept until the process ends: only its address is used.
  static element* const mark = [] {
    tool::handle<element> e = create_element(tag_id(0));
    e->add_ref();
    return e.ptr();
  }();
  return mark;
}

element* block_table_body::setup(element* e) {
  element* r = setup_layout<block_table_body, flow_table_body, block_table_body::layout_data>(e);
  layout_data* d = static_cast<block_table_body*>(r)->body_data();
  if (!d) return r;
  // The table's column list, through the layout parents: found anew each
  // time, as the table may have been given a new record since.
  d->table_cols = nullptr;
  for (element* p = r->layout_parent(); p; p = p->layout_parent()) {
    if (!p->has_layout() || !p->ldata || p->ldata.ptr() == null_layout_data())
      if (view* v = p->get_view()) p->create_layout(v);
    if (p->is_table()) {
      if (block_table::layout_data* t = static_cast<block_table*>(p)->table_data()) {
        d->table_cols = &t->cols;
      }
      break;
    }
  }
  if (!d->table_cols) {
    TOOL_REPORT("false");
    d->table_cols = &d->own_cols;
  }
  return r;
}

block_table_body::layout_data* block_table_body::body_data() const {
  html::layout_data* d = ldata.ptr();
  return d && d->is_of_type(layout_data::class_id()) ? static_cast<layout_data*>(d) : nullptr;
}

element* block_table_body::find_table() const {
  // A section the layout wrapped in a table of its own (its element holds
  // no table) is that table's: it takes the table's border model and
  // spacing, as its rows do.
  element* o = layout_parent();
  if (o && o->is_table()) return o;
  element* p = parent_element();
  return p && p->is_table() ? p : nullptr;
}

bool block_table_body::is_fixed_layout() const {
  element* t = find_table();
  return t && static_cast<block_table*>(t)->is_fixed_layout();
}

// --- the record -------------------------------------------------------------------------------

void block_table_body::layout_data::reset() {
  for (int i = rows.size() - 1; i >= 0; --i)
    if (rows[i].row) rows[i].row->drop_layout(nullptr);
  rows.clear();
  cover_until.clear();
  reaching.clear();
  held_slots = 0;
  cut_reported = false;
  reach.clear();
  table_cols = nullptr;
  html::layout_data::reset();
}

element* block_table_body::layout_data::next_child(element* child) const {
  const int i = child ? child->flags.layout_index + 1 : -1;
  for (int k = i; k >= 0 && k < rows.size(); ++k)
    if (rows[k].row) return rows[k].row.ptr();
  return nullptr;
}

element* block_table_body::layout_data::prev_child(element* child) const {
  const int i = child ? child->flags.layout_index - 1 : -1;
  for (int k = i; k >= 0 && k < rows.size(); --k)
    if (rows[k].row) return rows[k].row.ptr();
  return nullptr;
}

void block_table_body::layout_data::add_child(view* v, element* parent, element* child) {
  child->get_style(v);
  if (!is_table_row_element(v, child)) {
    child->debug_line("wrong element type in TBODY");
    TOOL_REPORT("false");
  }
  // A row record made only for a span that reaches here is taken over.
  int r = rows.size();
  while (r > 0 && !rows[r - 1].row) --r;
  if (r == rows.size()) {
    rows.push(table_row());
    cover_new_row(v, r);
  }
  rows[r].row = child;
  if (!child->parent.ptr()) {
    TOOL_ASSERT(parent && "el->parent");
    child->parent = parent;
  }
  child->set_owner(parent);
  child->flags.layout_index = r;
  // A row whose layout was made while it stood outside a section (a
  // generated box laid out before the anonymous table around it took it)
  // is made anew as the row it is here.
  if (child->has_layout() && child->layout_type() != flow_table_row) child->make_layout_object(v);
  child->ensure_layout(v);
  block_table_body* body = static_cast<block_table_body*>(parent);
  // The row's children that are no cells (text, inline boxes, blocks)
  // join anonymous cells, one for each run between two cells.
  for (int i = 0; i < child->children.size(); ++i)
    if (child->children[i]->is_element()) static_cast<element*>(child->children[i].ptr())->get_style(v);
  tool::array<tool::handle<element>> cells;
  row_cells(v, child, cells);
  for (const tool::handle<element>& cell : cells) body->add_cell(v, *this, r, cell);
  reset_intrinsics();
}

void block_table_body::add_cell(view* v, layout_data& d, int row, element* cell) {
  if (!TOOL_ASSERT(row < d.rows.size() && "row_n < rows.size()")) return;
  const table_row& r = d.rows[row];
  int column = r.cells.size();
  for (int j = 0; j < r.cells.size(); ++j)
    if (!r.cells[j].el) {
      column = j;
      break;
    }
  cell->set_owner(r.row.ptr());
  cell->get_style(v);
  place_cell(v, d, row, column, table_span_of(cell, ATTR_ROWSPAN), table_span_of(cell, ATTR_COLSPAN), cell);
  cell->ensure_layout(v);
}

void block_table_body::layout_data::cover_new_row(view* v, int r) {
  int widest = 0;
  for (int j = cover_until.size() - 1; j >= 0; --j)
    if (cover_until[j] >= r) {
      widest = j + 1;
      break;
    }
  if (widest == 0) return;
  if (held_slots + widest > max_slots) {
    // Covering the row would pass the bound: every span still reaching
    // down ends at the row above.
    for (const gool::geom::point_t<int>& at : reaching) {
      table_cell_slot& s = rows[at.y].cells[at.x];
      if (s.row_last < r) continue;
      s.row_last = r - 1;
      report_cut(v, *this, s.el.ptr(), s.row_span(), s.column_span());
    }
    reaching.clear();
    cover_until.clear();
    return;
  }
  table_row& made = rows[r];
  grow_slots(*this, made, widest);
  for (int j = 0; j < widest; ++j)
    if (cover_until[j] >= r) made.cells[j].el = block_table_body::spanned_cell();
}

void block_table_body::place_cell(view* v, layout_data& d, int row, int column, int row_span, int column_span,
                                  element* cell) {
  cell->flags.layout_index = column;
  if (!d.table_cols) return;
  // The grid stays within its bounds: a span that would pass them is cut
  // to what still fits (a cell of its own always gets its one slot).
  const int asked_rows = row_span, asked_columns = column_span;
  const int64_t rows_now = d.rows.size();
  const int64_t room = max_slots / (rows_now > 0 ? rows_now : 1);
  if (int64_t(column) + column_span > room) column_span = int(room - column > 1 ? room - column : 1);
  const int held_here = d.rows[row].cells.size();
  const int64_t wanted = int64_t(column) + column_span - held_here;
  if (wanted > 0 && d.held_slots + wanted > max_slots) {
    const int64_t left = max_slots - d.held_slots;
    column_span = int(tool::max<int64_t>(1, held_here + (left > 0 ? left : 0) - column));
  }
  if (column_span != asked_columns) report_cut(v, d, cell, asked_rows, column_span);
  tool::array<table_column>& cols = *d.table_cols;
  const int last_col = column + column_span - 1;
  if (cols.size() <= last_col) {
    const int from = cols.size();
    cols.size(last_col + 1);
    for (int j = from; j < cols.size(); ++j) cols[j].reset();
  }
  // Rows below the present ones are not made for the span: a row added
  // later takes the placeholder from cover_until, and the span is clamped
  // to the rows there are when the section is complete.
  const int last_row = row + row_span - 1;
  const int made_last = tool::min(last_row, d.rows.size() - 1);
  for (int i = row; i <= made_last; ++i) {
    grow_slots(d, d.rows[i], last_col + 1);
    tool::array<table_cell_slot>& slots = d.rows[i].cells;
    if (row_span > 1 || column_span > 1)
      for (int j = column; j <= last_col; ++j) slots[j].el = spanned_cell();
  }
  if (last_row > made_last) {
    d.reaching.push(gool::geom::point_t<int>(column, row));
    if (d.cover_until.size() <= last_col) {
      const int from = d.cover_until.size();
      d.cover_until.size(last_col + 1);
      for (int j = from; j < d.cover_until.size(); ++j) d.cover_until[j] = -1;
    }
    for (int j = column; j <= last_col; ++j) d.cover_until[j] = tool::max(d.cover_until[j], last_row);
  }
  table_cell_slot& s = d.rows[row].cells[column];
  s.el = cell;
  s.col_first = column;
  s.col_last = last_col;
  s.row_first = row;
  s.row_last = last_row;
}

void block_table_body::finish_layout(view* v) {
  layout_data* d = body_data();
  if (!d) return;
  bool removed = false;
  while (d->rows.size() && !d->rows.last().row) {
    d->rows.pop();
    removed = true;
  }
  // Spans never reach below the last row, whether their rows were made or
  // not.
  const int last = d->rows.size() - 1;
  for (table_row& r : d->rows)
    for (table_cell_slot& s : r.cells)
      if (holds_cell(s) && s.row_last > last) s.row_last = last < s.row_first ? s.row_first : last;
  (void)removed;
}

// --- layout children --------------------------------------------------------------------------

void block_table_body::collect_layout_children(tool::array<tool::handle<element>>& out) const {
  if (layout_data* d = body_data())
    for (const table_row& r : d->rows)
      if (r.row) out.push(r.row);
}

int block_table_body::layout_child_count() const {
  layout_data* d = body_data();
  return d ? d->rows.size() : 0;
}

element* block_table_body::layout_child_at(int n) const {
  layout_data* d = body_data();
  return d && n >= 0 && n < d->rows.size() ? d->rows[n].row.ptr() : nullptr;
}

element* block_table_body::layout_neighbour(const element* c, bool next) const {
  layout_data* d = body_data();
  if (!d) return nullptr;
  element* child = const_cast<element*>(c);
  return next ? d->next_child(child) : d->prev_child(child);
}

void block_table_body::drop_layout(view* v) {
  // The table makes its anonymous section anew with its own layout.
  if (is_synthetic())
    if (element* p = parent_element()) p->flags.bits &= ~EF_HAS_LAYOUT;
  element::drop_layout(v);
}

namespace {

void clear_edges(html::layout_data& d, bool horizontal) {
  if (horizontal) {
    d.margin.left = d.margin.right = d.outer_padding.left = d.outer_padding.right = 0;
    d.inner_padding.left = d.inner_padding.right = 0;
    d.outer_border.left = d.outer_border.right = d.inner_border.left = d.inner_border.right = 0;
  } else {
    d.margin.top = d.margin.bottom = d.outer_padding.top = d.outer_padding.bottom = 0;
    d.margin_top_fraction = d.margin_bottom_fraction = 0;
    d.outer_top_fraction = d.outer_bottom_fraction = 0;
    d.inner_padding.top = d.inner_padding.bottom = 0;
    d.outer_border.top = d.outer_border.bottom = d.inner_border.top = d.inner_border.bottom = 0;
  }
}

}  // namespace

edge_maxima block_table_body::measure_horizontal_edges(view* v, gool::geom::size_t<int> container) {
  const edge_maxima m = element::measure_horizontal_edges(v, container);
  if (find_table() && ldata.ptr() != null_layout_data()) clear_edges(*ldata, true);
  return m;
}

edge_maxima block_table_body::measure_vertical_edges(view* v, gool::geom::size_t<int> container) {
  const edge_maxima m = element::measure_vertical_edges(v, container);
  if (find_table() && ldata.ptr() != null_layout_data()) clear_edges(*ldata, false);
  return m;
}

void block_table_body::invalidate_measure(view* v) {
  element::invalidate_measure(v);
  if (element* t = find_table()) t->invalidate_measure(v);
}

// --- grid queries -----------------------------------------------------------------------------

element* block_table_body::get_cell(int row, int column) const {
  layout_data* d = body_data();
  if (!d || row < 0 || row >= d->rows.size() || column < 0 || column >= d->column_count()) return nullptr;
  const table_row& r = d->rows[row];
  if (column >= r.cells.size()) return nullptr;
  const table_cell_slot& s = r.cells[column];
  return holds_cell(s) ? s.el.ptr() : nullptr;
}

element* block_table_body::find_cell(int row, int column, int& row_first, int& row_last, int& col_first,
                                     int& col_last) const {
  if (element* c = get_cell(row, column)) {
    get_cell_extent(c, row_first, row_last, col_first, col_last);
    return c;
  }
  layout_data* d = body_data();
  if (!d) return nullptr;
  for (int i = tool::min(row, d->rows.size() - 1); i >= 0; --i) {
    const table_row& r = d->rows[i];
    for (int j = tool::min(column, r.cells.size() - 1); j >= 0; --j) {
      const table_cell_slot& s = r.cells[j];
      if (!holds_cell(s)) continue;
      if (s.row_first <= row && row <= s.row_last && s.col_first <= column && column <= s.col_last) {
        row_first = s.row_first;
        row_last = s.row_last;
        col_first = s.col_first;
        col_last = s.col_last;
        return s.el.ptr();
      }
    }
  }
  return nullptr;
}

element* block_table_body::cell_of(element* e) const {
  element* found = nullptr;
  // Rows of an anonymous section have the table as their parent.
  const element* table = find_table();
  for (element* p = e; p && p != this && p != table; p = p->parent_element())
    if (p->is_table_cell()) found = p;
  return found;
}

bool block_table_body::get_cell_extent(element* e, int& row_first, int& row_last, int& col_first, int& col_last) const {
  layout_data* d = body_data();
  element* cell = e ? cell_of(e) : nullptr;
  if (!d || !cell) return false;
  element* tr = cell->layout_parent();
  if (!tr || !tr->is_table_row() || tr->layout_parent() != this) return false;
  const int r = tr->flags.layout_index;
  if (r < 0 || r >= d->rows.size() || !TOOL_ASSERT(d->rows[r].row.ptr() == tr && "ld->rows[r].row == tr")) return false;
  const int k = cell->flags.layout_index;
  if (k < 0 || k >= d->column_count() || k >= d->rows[r].cells.size()) return false;
  const table_cell_slot& s = d->rows[r].cells[k];
  if (s.el.ptr() != cell) return false;
  // The extent as placed: spans cut to the grid's bounds stay cut.
  row_first = s.row_first;
  row_last = s.row_last;
  col_first = s.col_first;
  col_last = s.col_last;
  return true;
}

bool block_table_body::get_cell_extent(element* e, int& row, int& column) const {
  int rl = 0, cl = 0;
  return get_cell_extent(e, row, rl, column, cl);
}

bool block_table_body::get_dimensions(int& rows, int& columns) const {
  layout_data* d = body_data();
  rows = d ? d->rows.size() : 0;
  columns = d ? d->column_count() : 0;
  return true;
}

}  // namespace html
