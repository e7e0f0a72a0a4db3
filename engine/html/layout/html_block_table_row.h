// The table row (flow 11): a row lays out nothing itself. Its section
// (html_block_table_body.h) measures and places the row's cells and gives
// the row its place and size: the section's left inner edge and the row's
// y, the section's content width (the sum of the column widths in a fixed
// TBODY) and the row's span height. The row answers the queries tables
// need: it is a table row and a block container, its section, its caret
// boundaries, its measuring (asked of its table), and it draws its cells
// when it is drawn on its own.
//
// A row's layout index is its row number in its section; the record of
// that number in the section holds the row's cells.
#pragma once

#include "engine/html/layout/html_block.h"

namespace html {

class block_table_body;

class block_table_row : public element {
  TOOL_CLASS_ID("block_table_row", element)

 public:
  // The record a section fills for its row: nothing of its own beside the
  // element's record.
  class layout_data : public html::layout_data {
    TOOL_CLASS_ID("layout_data", html::layout_data)

   public:
    int flow() const { return flow_table_row; }
  };

  explicit block_table_row(tag_id t) : element(t) {}
  block_table_row(tool::reclass_t, tag_id t) : element(tool::reclass, t) {}

  // The setup routine of flow 11.
  static element* setup(element* e);

  int layout_type() const override { return flow_table_row; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  bool is_table_row() const override { return true; }
  bool is_block_container() const override { return true; }
  // The row's start, or its end when no element follows it.
  bool is_boundary_position(view* v, const bookmark& bm) const override;
  // Its section writes its geometry: the row itself never asks to be
  // measured again.
  bool has_valid_layout() const override { return true; }
  void calc_intrinsic_widths(view* v) override {}
  // Measuring is its table's: the nearest TABLE ancestor answers; true
  // without one.
  bool ensure_measured(view* v) override;
  // Draws every visible, static cell that starts in the row, stretched to
  // the row's height; nothing outside a section or for a row not shown.
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;

  // The cell before `child` in the row's grid record: the nearest slot to
  // its left holding a cell that starts in this row (spanned and free
  // slots, and cells reaching in from rows above, are passed over); null
  // for the first cell. A child the grid does not hold (no section yet,
  // or not a cell) answers its previous element sibling.
  element* preceding_child(const element* child) const override;
  // The row's owner-or-parent when that is a table; else null (a row in a
  // section answers through nothing: its section is no table).
  element* find_table() const override;

  // The row's layout parent when that is a section, else null.
  block_table_body* find_table_body() const;
};

static_assert(sizeof(block_table_row) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html
