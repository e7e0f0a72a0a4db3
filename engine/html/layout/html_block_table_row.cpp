/*
 * Answers a table row's queries and draws it by way of its section's grid. The methods that need
 * cells go from the row to its layout parent, then use the row's layout index to pick the grid
 * record with its slots. That record is shared with the section and may be absent, so section,
 * record and index are tested before a slot is read. Measuring takes another path, up the element
 * tree to the nearest table.
 */
#include "engine/html/layout/html_block_table_row.h"

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/style/html_used_style.h"

namespace html {

element* block_table_row::setup(element* e) {
  // A row that already has a record of its own is returned untouched, so a second setup keeps its
  // geometry.
  if (e->layout_type() == flow_table_row && e->ldata && e->ldata.ptr() != element::null_layout_data()) return e;
  e->flags.bits |= EF_HAS_LAYOUT;
  // Read before the record is replaced below, which drops the old position.
  const bool carried = e->flags.layout_bits & LF_FLOAT_CHAIN;
  element* r = e->layout_type() == flow_table_row ? e : reclass_as<block_table_row>(e);
  // A fresh record starts at position 0: a float it carried has moved.
  if (carried) note_float_geometry_change();
  r->ldata = new layout_data;
  return r;
}

bool block_table_row::is_boundary_position(view* v, const bookmark& bm) const {
  if (bm == start_position(v)) return true;
  return bm == end_position(v) && !next_element_sibling();
}

block_table_body* block_table_row::find_table_body() const {
  element* p = layout_parent();
  return p && p->is_table_body() ? static_cast<block_table_body*>(p) : nullptr;
}

element* block_table_row::preceding_child(const element* child) const {
  block_table_body* body = find_table_body();
  block_table_body::layout_data* d = body ? body->body_data() : nullptr;
  const int r = flags.layout_index;
  // The record must name this very row: an outdated index could otherwise yield another row's
  // cells.
  if (child && d && r >= 0 && r < d->rows.size() && d->rows[r].row.ptr() == this) {
    const tool::array<table_cell_slot>& slots = d->rows[r].cells;
    for (int j = 0; j < slots.size(); ++j) {
      if (slots[j].el.ptr() != child || slots[j].row_first != r) continue;
      for (int k = j - 1; k >= 0; --k) {
        // With slots A, spanned, B, the search from B passes slot 1 and answers A.
        element* c = slots[k].el.ptr();
        if (c && c != block_table_body::spanned_cell() && slots[k].row_first == r) return c;
      }
      return nullptr;
    }
  }
  return element::preceding_child(child);
}

element* block_table_row::find_table() const {
  element* o = layout_parent();
  return o && o->is_table() ? o : nullptr;
}

bool block_table_row::ensure_measured(view* v) {
  for (element* p = parent_element(); p; p = p->parent_element())
    if (p->tag.val() == tag::T_TABLE) return p->ensure_measured(v);
  return true;
}

void block_table_row::draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) {
  block_table_body* body = find_table_body();
  if (!body) return;
  const style& s = used_style_of(v, this);
  if (!s.is_visible()) return;
  block_table_body::layout_data* d = body->body_data();
  const int r = flags.layout_index;
  if (!d || r < 0 || r >= d->rows.size()) return;
  const table_row& row = d->rows[r];
  const int nc = tool::min(d->column_count(), row.cells.size());
  for (int j = 0; j < nc; ++j) {
    const table_cell_slot& slot = row.cells[j];
    element* c = slot.el.ptr();
    if (!c || c == block_table_body::spanned_cell()) continue;
    const style& cs = used_style_of(v, c);
    if (!cs.is_visible() || style_code(cs.position) != 0 || c->is_popup_element(v)) continue;
    const gool::geom::point_t<int> p = c->placed_pos(v);
    // This writes to the cell's layout while drawing.
    c->set_outer_height(v, ldata->dim.y);
    c->draw(v, gx, at + p, DRAW_APART);
  }
}

}  // namespace html
