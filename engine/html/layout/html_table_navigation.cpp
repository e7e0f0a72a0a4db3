// The table section under a point and the grid questions of keyboard
// navigation: cells (which span rows and columns) are what lies under a
// point, points in the spacing between cells still reach a cell, and rows
// are found by halving over the running maximum of the rows' bottoms.
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

bool holds_cell(const table_cell_slot& s) { return s.el && s.el.ptr() != block_table_body::spanned_cell(); }

// Where a row element stands in the section's content coordinates.
point row_origin(const table_row& r) {
  element* e = r.row.ptr();
  return e && e->ldata ? e->ldata->pos : point();
}

// A cell's dimension box in the section's content coordinates.
rect cell_box(const table_row& r, element* c) {
  const point at = row_origin(r) + c->ldata->pos;
  return rect(at, c->ldata->dim);
}

int clamp(int x, int lo, int hi) { return x < lo ? lo : x > hi ? hi : x; }

point clamp_into(point p, const rect& b) {
  return point(clamp(p.x, b.p1.x, tool::max(b.p1.x, b.p2.x - 1)), clamp(p.y, b.p1.y, tool::max(b.p1.y, b.p2.y - 1)));
}

}  // namespace

// The running maximum keeps the bottoms ordered: a tall cell of an early
// row reaches past the rows after it, and a point it covers starts the
// search at that row.
int block_table_body::first_visible_row(int y) const {
  layout_data* d = body_data();
  if (!d || d->rows.size() == 0) return 0;
  const tool::array<table_row>& rows = d->rows;
  if (d->reach.size() != rows.size()) {
    d->reach.size(rows.size());
    int most = INT32_MIN;
    for (int i = 0; i < rows.size(); ++i) {
      most = tool::max(most, rows[i].y + rows[i].span_height);
      d->reach[i] = most;
    }
  }
  int lo = 0, hi = rows.size();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (d->reach[mid] > y)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo < rows.size() ? lo : 0;
}

element* block_table_body::find_child_at(view* v, point at, hit_mode mode, bool strict) {
  layout_data* d = body_data();
  if (!d || d->column_count() == 0 || d->rows.size() == 0) return nullptr;
  const tool::array<table_row>& rows = d->rows;
  const int start = first_visible_row(at.y);
  int reach = d->dim.y;
  if (v) reach = tool::min(reach, v->get_client_size().y);
  const int64_t limit64 = int64_t(at.y) + tool::max(reach, 0);
  const int limit = int(limit64 > INT32_MAX ? INT32_MAX : limit64);
  const int last_row = rows.size() - 1;
  const int last_col = d->column_count() - 1;

  auto ask = [&](const table_row& r, element* c, point p) {
    return c->find_element_at(v, p - (row_origin(r) + c->ldata->pos), mode, HIT_EXACT);
  };

  // Slots a span from an earlier row covers are passed over: the running
  // maximum of the bottoms starts the walk at or above the first row of
  // any cell that reaches the point, so that cell is met in its own slot.
  if (strict) {
    for (int i = start; i <= last_row; ++i) {
      const table_row& r = rows[i];
      if (r.y > limit) return nullptr;
      for (const table_cell_slot& s : r.cells)
        if (holds_cell(s))
          if (element* hit = ask(r, s.el.ptr(), at)) return hit;
      if (r.row && at.y >= r.y && at.y < r.y + r.height) return r.row.ptr();
    }
    return nullptr;
  }

  // A cell whose own box holds the point is the one, before any nearness:
  // else a cell of an earlier row (grown below, or spanning rows to the
  // right of the point) would be taken for the cell under the point.
  for (int i = start; i <= last_row; ++i) {
    const table_row& r = rows[i];
    if (r.y > limit) break;
    for (const table_cell_slot& slot : r.cells)
      if (holds_cell(slot) && cell_box(r, slot.el.ptr()).contains(at))
        if (element* hit = ask(r, slot.el.ptr(), at)) return hit;
  }

  // Loose: the first cell whose box, grown by the spacing and 10 pixels
  // (the last column's and the last row's far to the right and down), does
  // not lie left of or above the point; the point is taken at the nearest
  // place inside that cell.
  const style& s = used_style_of(v, this);
  const int sx = pixel_width(v, this, s.border_spacing_x, d->dim);
  const int sy = pixel_width(v, this, s.border_spacing_y, d->dim);
  for (int i = start; i <= last_row; ++i) {
    const table_row& r = rows[i];
    if (r.y > limit) return nullptr;
    for (int j = 0; j < r.cells.size(); ++j) {
      const table_cell_slot& slot = r.cells[j];
      if (!holds_cell(slot)) continue;
      element* c = slot.el.ptr();
      const rect box = cell_box(r, c);
      rect wide(box.p1.x - sx - 10, box.p1.y - sy - 10, box.p2.x + sx + 10, box.p2.y + sy + 10);
      if (j == last_col) wide.p2.x += 10000;
      if (i == last_row) wide.p2.y += 10000;
      if (at.x <= wide.p2.x && at.y <= wide.p2.y)
        if (element* hit = ask(r, c, clamp_into(at, box))) return hit;
    }
  }
  return nullptr;
}

element* block_table_body::find_element_at(view* v, point at, hit_mode mode, hit_flag flag) {
  if (!ldata || ldata.ptr() == null_layout_data()) return nullptr;
  if (used_style_of(v, this).is_collapsed()) return nullptr;
  const tool::handle<html::layout_data> record(ldata);
  const point inner = at + content_scroll_offset();
  if (!record->zctx_empty())
    if (element* hit = record->zctx().hit_test(v, inner, at, this, mode, true)) return hit;
  const bool inside = record->border_box_at(point()).contains(at);
  // A point outside the section is another box's, however near a cell; one
  // inside it, in the spacing between cells too, is the nearest cell's.
  if (flag == HIT_EXACT && !inside) return nullptr;
  if (element* hit = find_child_at(v, inner, mode, false)) return hit;
  if (!record->zctx_empty())
    if (element* hit = record->zctx().hit_test(v, inner, at, this, mode, false)) return hit;
  return inside ? this : nullptr;
}

bookmark block_table_body::position_at(view* v, point at, bool exact) {
  if (ldata && ldata.ptr() != null_layout_data())
    if (element* hit = find_child_at(v, at + content_scroll_offset(), HIT_ANY, false))
      for (element* x = hit; x && x != this; x = x->layout_parent())
        if (x->is_block_level(v)) {
          // The loose search reaches a cell from the spacing beside it: the
          // point is taken at the nearest place inside the element's box,
          // which its own search expects.
          const rect box = x->ldata->border_box_at(point());
          if (box.empty()) break;
          const bookmark b = x->position_at(v, clamp_into(at - x->offset_in_ancestor(v, this), box), exact);
          if (b.valid()) return b;
          break;
        }
  return block::position_at(v, at, exact);
}

// --- navigation -------------------------------------------------------------------------------

int block_table_body::row_count() const {
  layout_data* d = body_data();
  return d ? d->rows.size() : 0;
}

int block_table_body::column_count() const {
  layout_data* d = body_data();
  return d ? d->column_count() : 0;
}

void block_table_body::row_elements(int row, tool::array<tool::handle<element>>& out) const {
  layout_data* d = body_data();
  if (!d || row < 0 || row >= d->rows.size()) return;
  const tool::array<table_cell_slot>& slots = d->rows[row].cells;
  for (const table_cell_slot& s : slots)
    if (s.el.ptr() != spanned_cell()) out.push(s.el);
  // The slots past the row's end are free.
  for (int j = slots.size(); j < d->column_count(); ++j) out.push(tool::handle<element>());
}

void block_table_body::column_elements(int column, tool::array<tool::handle<element>>& out) const {
  layout_data* d = body_data();
  if (!d || column < 0) return;
  for (const table_row& r : d->rows)
    if (column < r.cells.size() && r.cells[column].el.ptr() != spanned_cell()) out.push(r.cells[column].el);
}

bool block_table_body::row_y_range(int row, gool::geom::range_t<int>& out) const {
  layout_data* d = body_data();
  if (!d || row < 0 || row >= d->rows.size()) return false;
  const table_row& r = d->rows[row];
  out = gool::geom::range_t<int>(r.y, r.y + r.height);
  return true;
}

bool block_table_body::column_x_range(view* v, int column, gool::geom::range_t<int>& out) const {
  layout_data* d = body_data();
  if (!d || column < 0 || column >= d->column_count()) return false;
  const table_column& c = (*d->table_cols)[column];
  out = gool::geom::range_t<int>(c.x, c.x + c.width);
  return true;
}

bool block_table_body::row_at(view* v, int y, int& row) {
  layout_data* d = body_data();
  if (!d || d->rows.size() == 0) return false;
  if (y < 0) {
    row = 0;
    return true;
  }
  for (element* e = find_child_at(v, point(d->dim.x / 2, y), HIT_ANY, false); e && e != this; e = e->layout_parent())
    if (e->layout_parent() == this) {
      row = e->flags.layout_index;
      return true;
    }
  row = d->rows.size() - 1;
  return true;
}

bool block_table_body::first_row(view* v, int x, int& column) const {
  layout_data* d = body_data();
  if (!d || !d->table_cols) return false;
  const tool::array<table_column>& cols = *d->table_cols;
  for (int i = 0; i < cols.size(); ++i)
    if (cols[i].x + cols[i].width > x) {
      column = i;
      return true;
    }
  return false;
}

}  // namespace html
