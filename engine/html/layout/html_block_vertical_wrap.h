// The flow "vertical-wrap" (flow 4): the layout children stacked top to
// bottom and wrapped into further columns placed side by side, left to
// right (right to left under direction rtl), the horizontal border-spacing
// apart. A column ends when the next child does not fit the available
// height, when a clear asks for a break, or - for an element without a
// height limit - after an equal share of the children per column; a
// column never breaks before its first child. Within a column the height
// is shared among the children's gaps, edges and heights by the flexible
// distribution. The column list drives keyboard navigation.
#pragma once

#include "engine/html/layout/html_block.h"

namespace html {

class block_vertical_wrap : public block_vertical {
  TOOL_CLASS_ID("block_vertical_wrap", block_vertical)

 public:
  explicit block_vertical_wrap(tag_id t) : block_vertical(t) {}
  block_vertical_wrap(tool::reclass_t, tag_id t) : block_vertical(tool::reclass, t) {}

  // One column: layout child indexes first..last, inclusive.
  struct column_def {
    int32_t first = 0;
    int32_t last = -1;
  };

  class layout_data : public block::layout_data {
    TOOL_CLASS_ID("html::block_vertical_wrap::layout_data", block::layout_data)

   public:
    ~layout_data() override = default;
    tool::array<column_def> columns;
  };

  // The setup routine of flow 4.
  static element* setup(element* e);

  int layout_type() const override { return flow_vertical_wrap; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  // Without a declared height an unmeasured column flow asks for 150.
  int preferred_height(view* v) override;

  // Each pass runs the whole column building: the width pass answers the
  // content height, the height pass the min-content width.
  int layout_width(view* v, int w) override;
  int layout_height(view* v, int h) override;
  // The widest child, then the columns of the client width.
  void calc_intrinsic_widths(view* v) override;

  // Breaks the children into columns and places them; `intrinsic` for the
  // intrinsic-width pass. Answers the height the columns reach.
  int layout_columns(view* v, bool intrinsic);
  // Places the children first..end-1 as one column of the width at the
  // origin; answers the column's bottom.
  int place_column(view* v, int first, int end, gool::geom::point_t<int> origin, int width);

  // Navigation by columns.
  int row_count() const override;
  void row_elements(int row, tool::array<tool::handle<element>>& out) const override;
  bool row_y_range(int row, gool::geom::range_t<int>& out) const override;
  bool row_at(view* v, int y, int& row) override;
  // Column 0 when there are layout children.
  bool first_row(view* v, int x, int& column) const override;
  element* item_at(int row, int column) const override;
  int column_count() const override { return wrap_data().columns.size(); }
  void column_elements(int column, tool::array<tool::handle<element>>& out) const override;
  bool column_x_range(view* v, int column, gool::geom::range_t<int>& out) const override;

  layout_data& wrap_data() const;
};

static_assert(sizeof(block_vertical_wrap) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html
