// The flow "horizontal-wrap" (flow 3): rows filled left to right (right to
// left under direction rtl) that break when the next child does not fit
// the content width or a clear asks for a break; a row never breaks
// before its first child. Each row is laid out as the row of the flow
// "horizontal" (shares, gaps, alignment) and measures its height and
// baseline; the height pass shares the element's height among the rows
// (their natural heights, maxima and "*" weights) and places each child in
// its row. The row list also drives keyboard navigation.
#pragma once

#include "engine/html/layout/html_block.h"

namespace html {

class block_horizontal_wrap : public block {
  TOOL_CLASS_ID("block_horizontal_wrap", block)

 public:
  explicit block_horizontal_wrap(tag_id t) : block(t) {}
  block_horizontal_wrap(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  // One row: layout child indexes first..last (inclusive), its top in the
  // content and distributed height (height pass), its natural height,
  // largest height, baseline from its top and largest "*" height weight
  // (width pass).
  struct row_def {
    int32_t first = 0;
    int32_t last = -1;
    int32_t top = 0;
    int32_t height = 0;
    int32_t natural_height = 0;
    tool::int_v max_height;
    tool::int_v baseline;
    tool::int_v height_flex;
  };

  class layout_data : public block::layout_data {
    TOOL_CLASS_ID("html::block_horizontal_wrap::layout_data", block::layout_data)

   public:
    ~layout_data() override = default;
    tool::array<row_def> rows;
    // The widest child's least (largest) width with its outer offsets and
    // the gap before it, from the last intrinsic-width pass.
    tool::int_v widest_min;
    tool::int_v widest_max;
  };

  // The setup routine of flow 3.
  static element* setup(element* e);

  int layout_type() const override { return flow_horizontal_wrap; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }

  // Builds the rows; answers the content height (inner edges included).
  int layout_width(view* v, int w) override;
  // Shares the height among the rows and places the children in them.
  int layout_height(view* v, int h) override;
  void calc_intrinsic_widths(view* v) override;

  // Lays the children first..end-1 out as one row of the content width:
  // answers its natural height, largest height, baseline and height weight.
  void layout_row(view* v, int first, int end, row_def& out);
  // Folds a placed child into the row's height, largest height, ascent and
  // descent.
  static void row_child_metrics(view* v, element* c, int& height, int& max_height, int& ascent, int& descent);

  // Navigation by rows.
  int row_count() const override;
  void row_elements(int row, tool::array<tool::handle<element>>& out) const override;
  bool row_y_range(int row, gool::geom::range_t<int>& out) const override;
  bool row_at(view* v, int y, int& row) override;
  bool first_row(view* v, int x, int& column) const override { return false; }
  element* item_at(int row, int column) const override;
  // Its children run along the line, as a text block's do.
  bool is_horizontal_flow() const override { return true; }
  int column_count() const override;
  void column_elements(int column, tool::array<tool::handle<element>>& out) const override;
  bool column_x_range(view* v, int column, gool::geom::range_t<int>& out) const override;

  layout_data& wrap_data() const;
};

static_assert(sizeof(block_horizontal_wrap) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html
