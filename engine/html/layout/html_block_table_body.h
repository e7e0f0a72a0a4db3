// The table section (flow 12): THEAD, TBODY, TFOOT and the anonymous TBODY
// of rows written straight into a table. The section owns the grid of its
// rows and cells and lays it out; its layout children are its rows.
//
// The grid: one table_row per grid row, each with one table_cell_slot per
// table column. A cell is recorded in the slot where it starts (its first
// row and column); every other slot it spans holds the placeholder
// block_table_body::spanned_cell(), and a free slot holds nothing. A cell
// takes the first free slot of its row; its spans come from "rowspan" and
// "colspan" (default 1, held within 1..20000). A row record without an
// element exists only for a span reaching below the rows so far; trailing
// ones are dropped when the section's children are all added. A row holds
// slots only up to its last cell or covered slot (a slot past a row's end
// is free), so a wide first row does not widen the rows after it. The grid
// is bounded: the slots the rows hold never pass max_slots, and neither do
// rows × columns when a span is placed; a span that would pass either is
// cut to what still fits (the first cut of a section is reported, naming
// the cell, its spans and the bound), a cell of its own always gets its
// one slot, and a span reaching below the last row makes no rows at all
// (it ends at the last row).
//
// Columns are the table's (html_block_table.h): every section measures its
// cells into the shared list and reads the widths and places from it. A
// section outside a table keeps a list of its own (reported).
//
// Measuring: the table asks each section what its cells ask of the
// columns (measure_cells, html_table_columns.h): a cell over one column
// gives that column its least and preferred width with its edges, its
// percentage, its width in pixels (the column is then fixed) and its "*"
// weight; a cell over several columns is handed back to the table, which
// shares it among them once every section has been measured. A fixed
// table reads the first shown row alone, by its declared widths. The
// section's own intrinsic widths are the columns' with the spacing between
// them. The section takes the table's border spacing.
//
// The width pass sizes every cell to its columns and measures the rows: a
// row is as high as its own height in pixels and each of its cells of one
// row (its height and the height its content needs, with its edges); the
// cells whose vertical alignment is baseline stand on one baseline, as low
// as the lowest of their first lines, and the row holds them all from
// there. A cell over several rows gives what its rows lack to those that
// take their height from their content (no height in pixels on the row or
// on a cell of one row), by their heights (evenly when they have none; to
// every row when none does). The height pass shares a height beyond the
// rows' among them the same way ("*" rows by their weights first),
// stretches each cell over the rows it spans, moves a baseline cell's
// content down to the row's baseline, and places cells and rows; a row's
// box is as high as the row. A skipped row (no element, collapsed or out
// of flow) takes no space and counts 0 in the spans over it. A fixed TBODY
// (in a table-fixed) measures its first shown row only; every row takes
// that row's heights and its cells their heights without being laid out
// again.
//
// Hit testing and navigation read the placed grid: a point in the spacing
// reaches the cell left of (above) it, a point below the last row the last
// row's cell, and rows are found by halving over the running maximum of
// the rows' bottoms (a tall rowspan does not break the order). Drawing
// visits only the rows from the first one reaching the clip to the first
// one below it.
//
// Products of weights and deficits are computed in 64 bits and held within
// 32 bits (html::scaled_share).
#pragma once

#include <cstdint>

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_table.h"
#include "engine/html/layout/html_table_columns.h"

namespace html {

// One slot of a grid row: the cell that starts there, the placeholder, or
// nothing; the cell's first and last column and row (inclusive).
struct table_cell_slot {
  tool::handle<element> el;
  int col_first = 0, col_last = -1;
  int row_first = 0, row_last = -1;

  int column_span() const { return col_last - col_first + 1; }
  int row_span() const { return row_last - row_first + 1; }
  // What a cell over one column last asked of it by its content (least
  // and preferred width with its edges, and the preferred width before
  // rounding); -1 until measured.
  int measured_min = -1, measured_max = -1;
  double measured_exact = 0;
};

// One grid row: its measured least and preferred height and weight, its
// final height and top (relative to the section's box), its element
// (empty for a row that only a span reaches), the height down to the
// bottom of its lowest cell, and its slots.
struct table_row : table_track {
  int height = 0;
  int y = 0;
  tool::handle<element> row;
  int span_height = 0;
  uint8_t laid_out = 0;
  tool::array<table_cell_slot> cells;
  // From the row's top to the baseline its baseline cells share (0 when it
  // has none), and whether a height in pixels fixes the row's height.
  int baseline = 0;
  bool fixed = false;
};

class block_table_body : public block {
  TOOL_CLASS_ID("block_table_body", block)

 public:
  // Spans are held within 1..max_span; a section's grid within max_slots.
  static constexpr int max_span = 20000;
  static constexpr int64_t max_slots = 4 * 1024 * 1024;

  class layout_data : public html::layout_data {
    TOOL_CLASS_ID("layout_data", html::layout_data)

   public:
    // Resets every row element (last to first), empties the rows, then the
    // record itself.
    void reset() override;
    // Adds a row and its cells to the grid.
    void add_child(view* v, element* parent, element* child) override;
    // A row just made takes the placeholder where spans of earlier rows
    // reach it, or, when that would pass the bound, every such span is cut
    // to end at the row above.
    void cover_new_row(view* v, int r);
    element* next_child(element* child) const override;
    element* prev_child(element* child) const override;

    // The table's column list (the own list outside a table): found again
    // whenever the section's layout is set up, and forgotten by reset (the
    // table drops its sections' layouts before it takes a new record), so
    // that it never outlives the table's record.
    tool::array<table_column>* table_cols = nullptr;
    tool::array<table_row> rows;
    tool::array<table_column> own_cols;
    // Per column, the last row a span from an earlier row covers there: a
    // row made later takes the placeholder in those columns.
    tool::array<int> cover_until;
    // The first slots (row, column) of the cells whose spans reach below
    // the rows made so far: cut back when covering a new row would pass
    // the bound.
    tool::array<gool::geom::point_t<int>> reaching;
    // The slots every row holds together, and whether a cut of a span has
    // been reported for this section.
    int64_t held_slots = 0;
    bool cut_reported = false;
    // The running maximum of the rows' bottoms (y + span height), made on
    // first use after each height pass.
    mutable tool::array<int> reach;

    int column_count() const { return table_cols ? table_cols->size() : 0; }
  };

  explicit block_table_body(tag_id t) : block(t) {}
  block_table_body(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  // The setup routine of flow 12; finds the table's column list.
  static element* setup(element* e);
  // The mark of covered slots: one process-wide element no cell equals.
  static element* spanned_cell();

  int layout_type() const override { return flow_table_body; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  bool is_table() const override { return false; }
  bool is_table_body() const override { return true; }
  void collect_layout_children(tool::array<tool::handle<element>>& out) const override;
  int layout_child_count() const override;
  element* layout_child_at(int n) const override;
  element* layout_neighbour(const element* c, bool next) const override;
  // Offers to the rows (collect_layout_children), not to a block's list.
  bool spellcheck_layout_children(view* v, tool::spell_checker* checker, spell_walk& walk,
                                  const element* from) override;
  void drop_layout(view* v) override;
  void invalidate_measure(view* v) override;
  // Inside a table a section has no margins, borders or paddings: its
  // table's spacing and borders stand around it (its borders take part in
  // collapsing, html_table_borders.h).
  edge_maxima measure_horizontal_edges(view* v, gool::geom::size_t<int> container) override;
  edge_maxima measure_vertical_edges(view* v, gool::geom::size_t<int> container) override;
  // The trailing rows only spans made are removed and the spans clamped
  // to the rows that remain.
  void finish_layout(view* v) override;
  element* find_table() const override;

  // --- measuring and layout (html_table_measure.cpp) -------------------------------------------
  // Which cells measure_cells reads: the rows from the first shown one, or
  // that row alone (by their content, or by their declared widths only).
  enum cells_read { ALL_ROWS, FIRST_ROW, FIRST_ROW_DECLARED };
  // Records what those cells ask of the table's columns: a cell over one
  // column into the column, a cell over several into `spans`. False when
  // no row is shown.
  bool measure_cells(view* v, tool::array<table_span>& spans, cells_read which);
  void calc_intrinsic_widths(view* v) override;
  int layout_width(view* v, int w) override;
  int layout_height(view* v, int h) override;
  int layout_fixed_width(view* v, int w);
  int layout_fixed_height(view* v, int h);
  // The rows share the table's columns, so the table is measured again in
  // the section's place (false without a table).
  bool remeasure(view* v, bool flush_first) override;
  // Queues a new measure of the table (nothing without one).
  void on_extent_changed(view* v) override;
  // Lays the rows out again at their present sizes (the section itself
  // when its record is not valid).
  void remeasure_rows(view* v);
  // The table's flow is table-fixed.
  bool is_fixed_layout() const;
  // Lays out again, where it stands, a cell of one row and one column
  // whose content or style changed (its layout dropped), when that leaves
  // its column's measure and its row's height as they were: the rest of
  // the table keeps its layout, so a change in one row costs that row
  // (html_table_measure.cpp). False, with nothing of the table's
  // record changed, when the change may reach other cells (the column's
  // or the row's measure moves, spans, collapsed borders, a fixed layout,
  // widths given to the cell or its column, a positioned cell, a section
  // or table without a valid layout): the caller lays the table out again.
  static bool relayout_cell_in_place(view* v, element* cell);
  // Lays out again, where they stand, the cells of a row whose children
  // were replaced (its markup rewritten) when as many cells as the row has
  // slots, each of one row and column, stand in them one for one and the
  // change leaves every column's measure and the row's height as they
  // were: each new cell takes its slot and is laid out as a changed cell
  // alone is. False, with the grid as it was, otherwise.
  static bool relayout_row_cells_in_place(view* v, element* row);
  // The cells laid out again in place, counted on the thread.
  static inline thread_local uint64_t cells_relaid_in_place = 0;
  // No row element, collapsed, or out of flow.
  static bool is_row_skipped(view* v, const table_row& r);
  // The baseline of its first shown row from the section's box top, or
  // -1 without one.
  int first_baseline(view* v);
  // The table's border spacing on each axis (the section's own outside a
  // table).
  int spacing_x(view* v);
  int spacing_y(view* v);
  // The table's border-collapse is "collapse" (the section's own outside a
  // table): the border model is the table's, whatever its parts declare.
  bool collapses_borders(view* v);

  // --- hit testing, navigation (html_table_navigation.cpp) ---------------------------------
  // The positioned items, then the cell the loose search reaches for a
  // point in the section's box (with HIT_EXACT nothing outside it).
  element* find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) override;
  // The element under a point of the section's content coordinates: in
  // strict mode a cell under the point (else the row under it), in loose
  // mode the cell nearest to it as the header says.
  element* find_child_at(view* v, gool::geom::point_t<int> at, hit_mode mode, bool strict);
  // The caret position for a point of the section's box: the loose search's
  // cell (from the spacing too) answers through its nearest block-level
  // element; with no cell the block's own search does.
  bookmark position_at(view* v, gool::geom::point_t<int> at, bool exact) override;
  // The first row whose bottom (by the running maximum of the bottoms)
  // is not above y; 0 when none is.
  int first_visible_row(int y) const;
  int row_count() const override;
  int rows_are_children() const override { return 1; }
  void row_elements(int row, tool::array<tool::handle<element>>& out) const override;
  bool row_y_range(int row, gool::geom::range_t<int>& out) const override;
  bool row_at(view* v, int y, int& row) override;
  bool first_row(view* v, int x, int& column) const override;
  element* item_at(int row, int column) const override { return get_cell(row, column); }
  int column_count() const override;
  void column_elements(int column, tool::array<tool::handle<element>>& out) const override;
  bool column_x_range(view* v, int column, gool::geom::range_t<int>& out) const override;

  // --- drawing (html_table_paint.cpp) ------------------------------------------------------
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  bool draw_as_child(view* v, gool::graphics* gx, gool::geom::point_t<int> at, int clip, int a, int b) override;

  // --- grid queries ------------------------------------------------------------------------
  // The cell starting at (row, column); null out of range, for a free slot
  // and for a covered one.
  element* get_cell(int row, int column) const;
  // The cell covering (row, column) and its ranges; null when none does.
  element* find_cell(int row, int column, int& row_first, int& row_last, int& col_first, int& col_last) const;
  // The outermost table cell between the element (itself included) and the
  // section; null when none is.
  element* cell_of(element* e) const;
  // The rows and columns the cell holding `e` spans; false when it is not
  // a cell of this section.
  bool get_cell_extent(element* e, int& row_first, int& row_last, int& col_first, int& col_last) const;
  bool get_cell_extent(element* e, int& row, int& column) const;
  bool get_dimensions(int& rows, int& columns) const;

  // The section's record, or null while it holds another one.
  layout_data* body_data() const;

 private:
  void add_cell(view* v, layout_data& d, int row, element* cell);
  void place_cell(view* v, layout_data& d, int row, int column, int row_span, int column_span, element* cell);
};

static_assert(sizeof(block_table_body) == sizeof(element), "a layout class adds no fields to the element");

// What a cell asks of its rows: the least and preferred size and the
// weight, each undefined when not given.
struct table_metrics {
  tool::int_v min, max, weight;
};

// A span attribute ("rowspan", "colspan") as an integer: 1 when absent or
// not a number, held within 1..block_table_body::max_span.
int table_span_of(const element* cell, int attribute);

}  // namespace html
