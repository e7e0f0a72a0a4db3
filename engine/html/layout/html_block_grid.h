// The flow "grid" (flow 5): the layout children in cells of columns and
// rows. The cells come from one of three set-ups, chosen by the used "flow":
//
// - plain "grid": each child names its cell with the plain numbers of its
//   left / right (columns) and top / bottom (rows), counted from 1 (1..9999;
//   anything else counts as not given). One end given sets both; no column
//   means column 0, no row a new row below the others.
// - grid(...): a template, one argument per row (an array of values, or one
//   integer for column 0). Equal neighbours merge into one cell spanning
//   rows and columns, scanned top to bottom, left to right; a child takes
//   the cell named by its quoted `float` name, else the cell whose number is
//   its element index + 1. A child no cell takes gets a full-width row below;
//   a cell given a second child keeps the later one. The template costs
//   what its values are (rows are not padded to the widest one, each child
//   finds its cell by one look-up), whatever its rows and widest row are.
// - row(...): column definitions, each a tag name or a list of names; the
//   children flow into rows, each into the next column that accepts its tag
//   (a name the engine does not know accepts nothing; "_UNKNOWN" accepts
//   any), a child no column accepts taking a whole row. Right to left under
//   direction rtl.
//
// Track sizes are the two html::grid_track_list of the record
// (html_grid_tracks.h): the measuring pass gathers each child's column
// requirements (border-spacing-x is the least gap between columns and
// collapses with the children's side margins), "flow-columns" applies its
// values (repeat(N, v) expanded up to the tracks there are), the width pass sizes the columns, lays
// each child out in its columns' width and gathers the rows the same way
// (border-spacing-y, "flow-rows", row baselines of baseline-aligned inline
// children); the height pass sizes the rows and places the children. A
// grid of more columns or rows than grid_track_list::max_solved_tracks has
// them shared out by weight rather than solved, and says so on the
// diagnostics when its cells are built.
// Inline-level children are fitted into their span by their own alignment;
// block children are stretched to it. The alignment offset of the tracks
// (content alignment) is the record's content offset (scroll_pos), by
// which the children are drawn and hit, not part of their positions.
//
// Navigation answers from the cells and the sized tracks: a gap between two
// columns belongs to the column on its left (row_at / first_row), a gap
// between two rows to the row below. Children are drawn and hit in layout
// order, linearly (they are not ordered by position): drawing opens a layer
// over the client area (clipping when the grid clips its overflow), draws
// the stacking context's items below, the in-flow children that meet the
// clip, then the items above; floats are drawn with the foreground, as for
// every element.
//
// The cells are built when either track list is empty (after the record is
// made or reset) and kept while both hold tracks; each pass only resets
// the track records and measures again.
#pragma once

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_grid_tracks.h"

namespace html {

struct grid_cell {
  element* child = nullptr;  // not owned: the layout child list keeps it
  int col_first = 0, col_last = -1;
  int row_first = 0, row_last = -1;
  tool::value value;  // the template value it came from
  int x_offset = 0;
  int y_offset = 0;

  bool spans_one_column() const { return col_first == col_last; }
  bool spans_one_row() const { return row_first == row_last; }
};

struct grid_row_baseline {
  int ascent = 0;
  int descent = 0;
};

class block_grid : public block {
  TOOL_CLASS_ID("block_grid", block)

 public:
  class layout_data : public block::layout_data {
    TOOL_CLASS_ID("layout_data", block::layout_data)

   public:
    // Resets every cell's child (last to first), empties the cells and both
    // track lists, then the block record.
    void reset() override;

    grid_track_list columns;
    grid_track_list rows;
    tool::array<grid_row_baseline> row_baselines;
    tool::array<grid_cell> cells;
  };

  explicit block_grid(tag_id t) : block(t) {}
  block_grid(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  // The setup routine of flow 5.
  static element* setup(element* e);

  int layout_type() const override { return flow_grid; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }

  // Rebuilds the cells and the numbers of columns and rows.
  virtual void setup_cells(view* v);
  // Gathers the column requirements of every child for width w.
  void measure_columns(view* v, int w);

  void calc_intrinsic_widths(view* v) override;
  int layout_width(view* v, int w) override;
  int layout_height(view* v, int h) override;

  void inline_metrics(view* v, int& ascent, int& descent, int& height) override;
  float baseline(view* v) override;
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  element* find_child_element_at(view* v, gool::geom::point_t<int> inner, hit_mode mode, hit_flag flag) override;

  int row_count() const override;
  int rows_are_children() const override { return 0; }
  void row_elements(int row, tool::array<tool::handle<element>>& out) const override;
  bool row_y_range(int row, gool::geom::range_t<int>& out) const override;
  bool row_at(view* v, int y, int& row) override;
  // The column of a point across (the first_row slot of the column model).
  bool first_row(view* v, int x, int& column) const override;
  element* item_at(int row, int column) const override;
  int column_count() const override;
  void column_elements(int column, tool::array<tool::handle<element>>& out) const override;
  bool column_x_range(view* v, int column, gool::geom::range_t<int>& out) const override;

  // The grid's record, or null when the element holds another one.
  layout_data* grid_data() const;

  // A copy of the first `limit` entries of a track list with every
  // repeat(N, v) replaced by N copies of v; a repeat of another shape is
  // dropped. The copy stops at `limit` (the tracks the grid has), so a
  // count of any size costs no more than the tracks it sizes.
  static tool::array<tool::value> expand_repeat(tool::slice<tool::value> list, int limit);

 private:
  void place_explicitly(view* v, layout_data& d, const tool::array<tool::handle<element>>& kids);
  void place_by_template(view* v, layout_data& d, const tool::array<tool::handle<element>>& kids,
                         const tool::function_value& f);
  void place_by_rows(view* v, layout_data& d, const tool::array<tool::handle<element>>& kids,
                     const tool::function_value& f);
  void gather_rows(view* v, layout_data& d);
};

static_assert(sizeof(block_grid) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html
