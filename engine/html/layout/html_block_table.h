// The flows "table" and "table-fixed" (flows 7 and 8): a table element
// lays out its captions and its sections (THEAD, TBODY, TFOOT and the
// anonymous TBODY that holds rows written directly inside the table) as
// browsers lay tables out.
//
// What makes it a table:
// - children are sorted as they arrive: THEAD and TFOOT are appended, a
//   TBODY goes after the last child that is not a TFOOT, rows written in
//   the table join the last section (a new anonymous TBODY when the last
//   child is not a body), COL and COLGROUP take no box (the table reads
//   their widths from its element children), anything else but a CAPTION
//   is reported ("<%s> element is not expected in <table>") and stacked
//   like a section, or, when it floats, placed on its side of the content
//   box in the table's own floats context, which the table's height
//   holds and which paints it; when all have arrived, the first THEAD goes before the
//   other sections and the first TFOOT after them (later ones stay where
//   they are, as bodies), the captions on the top side ("caption-side")
//   before every other child and those on the bottom side after them, so
//   the children stand in the order of their places;
// - the column list (table_column) that every section measures into and
//   reads its widths and places from; the table owns it, the sections
//   point to it and must not outlive the table's record;
// - measuring (calc_intrinsic_widths): every section records what its
//   cells ask of the columns, the COLs theirs, then the cells over several
//   columns raise them (html_table_columns.h). The table's least width is
//   the columns' least with the border spacing between and around them
//   (or a caption's least width less the table's edges, when that is
//   more); its preferred width the columns' preferred one with the
//   spacing. In a fixed table (flow 8, or "table-layout: fixed") of a
//   width other than auto the columns are measured from the COLs and the
//   first shown row alone, content left out;
// - the width pass shares the content width less the spacing among the
//   columns (share_column_width, or share_fixed_column_width in a fixed
//   table), places them from the left (from the right under direction
//   rtl), then stacks the children: the top captions above the table's
//   border box, the sections inside it, each as wide as the columns with
//   the spacing between them and the spacing around every section, and
//   the bottom captions below the border box. A caption is as wide as the
//   table's border box. The table's box holds its captions: its border and
//   background are drawn around the sections alone;
// - a height above what the children take goes to the TBODY sections in
//   proportion to their heights (to every section when there is no TBODY);
// - with "border-collapse: collapse" half of the table's border lies
//   inside its box (its outer padding is minus half the border), where it
//   meets the halved borders of the cells, and the border spacing is 0.
//
// Weights are thousandths of "1*"; a percentage weighs whole percent × 10
// (100% weighs as 1*). Every product of weights is computed in 64 bits and
// held within what the distribution can add up without overflow.
#pragma once

#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_length.h"

namespace html {

// What a column or a row of a table measures: its least and preferred
// size and its weight (undefined until measured); the last two fields are
// kept unset in tables.
struct table_track {
  tool::int_v min;
  tool::int_v max;
  tool::int_v weight;
  int32_t reserved = 0;
  length_v length;
};

// One grid column of a table: its measured values (html_table_columns.h:
// min, max and weight, a percentage in thousandths of a percent, whether a
// width in pixels was given), and its final width and left edge relative
// to the first column's.
struct table_column : table_track {
  int width = 0;
  int x = 0;
  tool::handle<element> el;
  tool::int_v percent;
  bool fixed = false;
  // The preferred width before text widths were rounded up to whole
  // pixels (0: max itself), by which space is shared in proportion.
  double max_exact = 0;
  // The least and preferred widths the cells over this column alone ask
  // for, and how many of them ask exactly that: a cell that asked the
  // most may ask less without moving the column while another asks as
  // much (block_table_body::relayout_cell_in_place).
  int cells_min = -1, cells_max = -1;
  int at_cells_min = 0, at_cells_max = 0;
  // The greatest preferred width before rounding among those cells at
  // cells_max, and how many of them ask exactly that.
  double cells_exact = -1;
  int at_cells_exact = 0;

  // Back to a fresh column: measured values undefined, width and x 0.
  void reset() {
    cells_min = cells_max = -1;
    at_cells_min = at_cells_max = 0;
    cells_exact = -1;
    at_cells_exact = 0;
    min = max = weight = percent = tool::int_v();
    length = length_v();
    fixed = false;
    max_exact = 0;
    width = x = 0;
  }
};

class block_table : public block_vertical {
  TOOL_CLASS_ID("block_table", block_vertical)

 public:
  class layout_data : public block::layout_data {
    TOOL_CLASS_ID("layout_data", block::layout_data)

   public:
    // The sections let go of the column list first.
    ~layout_data() override;
    // The sections let go of the column list, then the block reset, then
    // no columns and no edges.
    void reset() override;
    // Resets every column (last to first) and every layout child's
    // intrinsic values besides the record's own.
    void reset_intrinsics() override;
    // Sorts the child into the table's layout as the header says.
    void add_child(view* v, element* parent, element* child) override;
    // Puts a section at a layout position (appended past the end),
    // renumbering the layout children from there.
    void insert_child(view* v, element* parent, element* child, int at);

    tool::array<table_column> cols;

    // The heights the captions take above and below the border box, and
    // the content height the children take without a height given.
    int caption_top = 0;
    int caption_bottom = 0;
    int natural_height = 0;
    // The height beyond the natural one the sections were last given.
    int placed_extra = 0;

   private:
    // Every section pointing at `cols` forgets it.
    void release_sections();
  };

  explicit block_table(tag_id t) : block_vertical(t) {}
  block_table(tool::reclass_t, tag_id t) : block_vertical(tool::reclass, t) {}

  // The setup routine of flow 7.
  static element* setup(element* e);

  int layout_type() const override { return flow_table; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  bool is_table() const override { return true; }
  virtual bool is_fixed_layout() const { return false; }

  void drop_layout(view* v) override;
  void invalidate_measure(view* v) override;
  edge_maxima measure_horizontal_edges(view* v, gool::geom::size_t<int> container) override;
  edge_maxima measure_vertical_edges(view* v, gool::geom::size_t<int> container) override;
  void calc_intrinsic_widths(view* v) override;
  // The column widths and places for the table's new width.
  void before_layout(view* v, int w) override;
  // The width pass and the height pass as the header says.
  int layout_width(view* v, int w) override;
  int layout_height(view* v, int h) override;
  // The captions go to their sides.
  void finish_layout(view* v) override;
  // The border and the background around the sections: the box less the
  // captions.
  void draw_border(view* v, gool::graphics* gx, gool::geom::point_t<int> at) override;
  void draw_background(view* v, gool::graphics* gx, gool::geom::point_t<int> at) override;
  // The columns are shared as in a fixed table: "table-layout" is fixed
  // and the width is not auto.
  bool has_fixed_columns(view* v);
  // A table stands in a line on its first row's baseline (that of its first
  // cell when no cell of the row stands on the baseline); a block stacked
  // like a section before any row counts as a row of one cell, on its first
  // line's baseline (found down through the blocks it holds); on its box's
  // bottom without either.
  float baseline(view* v) override;
  // In a line (an inline table) its ascent reaches from its outer top to
  // that baseline, and the rest of its outer height is its descent.
  void inline_metrics(view* v, int& ascent, int& descent, int& height) override;
  // The captions and sections under the point, each asked with the
  // caller's flag (a section's loose search reaches a cell from the
  // spacing).
  element* find_element_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag) override;
  // The caret position for a point, its x first held one pixel inside the
  // table's box, so that a point beside the table reaches the cell of its
  // row nearest to it.
  bookmark position_at(view* v, gool::geom::point_t<int> at, bool exact) override;

  // The table's record, or null while the element holds another one.
  layout_data* table_data() const;

  // The element's used border-spacing on one axis in pixels against a zero
  // base (a percentage gives 0); 0 under border-collapse: collapse.
  static int border_spacing_x(view* v, element* e);
  static int border_spacing_y(view* v, element* e);

 private:
  void reset_columns();
  // Every section's cells, the COLs and the spanning cells into the
  // column list.
  void measure_columns(view* v, layout_data& d);
  // Lays the captions and sections out and places them; `extra` is the
  // height beyond the natural one that the sections share. Answers the
  // content height.
  int place_children(view* v, layout_data& d, int extra);
};

class block_table_fixed : public block_table {
  TOOL_CLASS_ID("block_table_fixed", block_table)

 public:
  explicit block_table_fixed(tag_id t) : block_table(t) {}
  block_table_fixed(tool::reclass_t, tag_id t) : block_table(tool::reclass, t) {}

  // The setup routine of flow 8.
  static element* setup(element* e);

  int layout_type() const override { return flow_table_fixed; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  bool is_fixed_layout() const override { return true; }
};

static_assert(sizeof(block_table) == sizeof(element), "a layout class adds no fields to the element");
static_assert(sizeof(block_table_fixed) == sizeof(element), "a layout class adds no fields to the element");

// The used display is a row group, or the flow is the table section's.
bool is_table_section(view* v, element* e);
// The used display is table-row, or the flow is the table row's.
bool is_table_row_element(view* v, element* e);

// The flexible weight of a cell's width or height: N* weighs N × 1000 (not
// below 0), a percentage whole percent × 10; any other length 0.
int column_weight_of(const length_v& l);

// a × b / c in 64 bits, held within 0..limit (c <= 0 gives 0).
int scaled_share(int64_t a, int64_t b, int64_t c, int limit = INT32_MAX);

// A diagnostic about a table's markup on the view's debug output (the
// host's without a view), as a warning of the markup channel.
void table_diagnostic(view* v, const tool::string& text);

}  // namespace html
