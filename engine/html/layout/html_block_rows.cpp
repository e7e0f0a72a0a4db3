// The block's row model: caret navigation moves between rows, and in a
// block every layout child is a row of its own.
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"

namespace html {

int block::row_count() const { return block_data().children.size(); }

void block::row_elements(int row, tool::array<tool::handle<element>>& out) const {
  if (element* c = layout_child_at(row)) out.push(c);
}

void block::all_row_elements(tool::array<tool::handle<element>>& out) const {
  out.clear();
  collect_layout_children(out);
}

bool block::row_x_range(view* v, gool::geom::range_t<int>& out) const {
  const html::layout_data* d = ldata.ptr();
  const int w = d ? d->dim.x : 0;
  const int min_w = d && d->dim_min.x.is_defined() ? d->dim_min.x._v : w;
  out = gool::geom::range_t<int>(0, tool::max(w, min_w));
  return true;
}

bool block::row_y_range(int row, gool::geom::range_t<int>& out) const {
  view* v = get_view();
  element* c = layout_child_at(row);
  if (!v || !c || !c->ldata || c->ldata.ptr() == null_layout_data()) return false;
  out = (c->margin_box(v) + c->ldata->pos).y_range();
  return true;
}

bool block::column_at(view* v, int x, int& column) {
  // Layouts with columns of their own (grids, rows, wraps, table bodies)
  // do not answer from the block's one column.
  if (column_count() != 1 || block_data().children.size() == 0) return false;
  column = 0;
  return true;
}

bool block::row_at(view* v, int y, int& row) {
  const gool::geom::point_t<int> at(dim().x / 2, y);
  for (element* e = find_element_at(v, at, HIT_ANY, HIT_NEAREST); e && e != this; e = e->layout_parent())
    if (e->layout_parent() == this) {
      row = e->flags.layout_index;
      return true;
    }
  return false;
}

bool block::first_row(view* v, int unused, int& row) const {
  if (block_data().children.size() == 0) return false;
  row = 0;
  return true;
}

element* block::item_at(int row, int column) const { return column <= 0 ? layout_child_at(row) : nullptr; }

void block::column_elements(int column, tool::array<tool::handle<element>>& out) const {
  if (column == 0) collect_layout_children(out);
}

bool block::column_x_range(view* v, int column, gool::geom::range_t<int>& out) const {
  if (!v || column != 0 || !row_x_range(v, out)) return false;
  const int x = view_position(v).x;
  out = gool::geom::range_t<int>(out.start + x, out.end + x);
  return true;
}

}  // namespace html
