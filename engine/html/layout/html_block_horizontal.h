// The flow "horizontal" (flow 2): the layout children in one row. The
// row's width is shared by the flexible distribution among the children,
// their borders and paddings, the gaps between them (html_row_gaps.h) and
// the container's inner borders and paddings: fixed lengths keep their
// size, "*" lengths and children without a declared width (which weigh
// "10*" up to their max-content width) take the rest by weight. Children
// are placed left to right (right to left under direction rtl), the row is
// aligned by the free space, and each child gets its height and vertical
// place from its vertical alignment (html_box_placement.h). The row finds
// its first baseline from its baseline-aligned children.
//
// For keyboard navigation the row is one row of columns, one per layout
// child. The class adds no fields and keeps a plain block record.
#pragma once

#include "engine/html/layout/html_block.h"

namespace html {

// What a row or column flow does with a layout child.
enum class flow_child_kind {
  skipped,       // collapsed: no place at all
  collapse,      // visibility collapse: laid out as a block child, no room
  static_place,  // absolute, fixed or popup positioning: the static position
  popup,         // shown as a popup
  in_flow,
};
flow_child_kind classify_flow_child(view* v, element* c);

// Lays a child out by the rules of the vertical block flow in the
// container (its used width, then its used height).
void layout_block_child(view* v, element* container, element* c);

// The flow child kinds "left, both or before" (true for `starts`) or
// "right, both or after" of a clear value.
bool clears_before(const style& s);
bool clears_after(const style& s);
// The child's clear, or its previous element sibling's, asks for a break
// before it.
bool breaks_before(view* v, element* c);

class flex_distribution;

// The pieces the row flows share. A child's items of a row, in order: the
// gap before it, its outer left border and padding, its content (least,
// largest, weight), its outer right padding and border.
void add_row_child(view* v, flex_distribution& fd, element* container, element* prev, element* c,
                   gool::geom::size_t<int> row, int least, tool::int_v most, int flex);
// Reads the items back from `item` on: the edges into the child's record,
// x advanced past them; the child placed at x and laid out at its content
// width. The gap after it becomes its right margin (not advanced over:
// the next child reads it as its own gap). Answers the content width read.
int place_row_child(view* v, const flex_distribution& fd, int& item, element* c, int& x);
// A row's baseline from its baseline-aligned children's largest ascent and
// descent: scaled into the row's height when they are shorter, else the
// ascent with the height raised to hold them; undefined without ascent.
tool::int_v row_baseline(int ascent, int descent, int& height);
// The start of a row flow's height pass: stores the height and answers
// true when nothing is left to do (no rows, or the client height the
// pass already ran for).
bool row_height_pass_done(view* v, element* e, html::layout_data& d, int h, bool empty);
// The layout index of the container's child under a point of its content
// (the element hit, climbed up to the direct layout child); false when
// nothing is hit.
bool layout_index_at(view* v, element* container, gool::geom::point_t<int> at, int& index);

class block_horizontal : public block {
  TOOL_CLASS_ID("block_horizontal", block)

 public:
  explicit block_horizontal(tag_id t) : block(t) {}
  block_horizontal(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  // The setup routine of flow 2.
  static element* setup(element* e);

  int layout_type() const override { return flow_horizontal; }
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }

  // The width pass: shares the content width among the children and
  // places them; answers the content height. Kept per content width.
  int layout_width(view* v, int w) override;
  // The height pass: every child placed in the row's height by the
  // container's vertical alignment, else its own.
  int layout_height(view* v, int h) override;
  void calc_intrinsic_widths(view* v) override;
  // The row's first baseline from its outer top: its first in-flow
  // child's; the bottom of a row that scrolls with a height of its own.
  float baseline(view* v) override;
  // In a line of text the row stands on that baseline, its children's as
  // they are laid out now (a field's caption, a drop-down's text), so the
  // field's text and the text around it share one baseline.
  void inline_metrics(view* v, int& ascent, int& descent, int& height) override;

  // One row, one column per layout child.
  int row_count() const override { return 1; }
  void row_elements(int row, tool::array<tool::handle<element>>& out) const override;
  // (0, the larger of the height and the content height); always true.
  bool row_y_range(int row, gool::geom::range_t<int>& out) const override;
  bool row_at(view* v, int y, int& row) override;
  // The column of the child under (x, half the height): the first_row
  // slot answers the column of a point across.
  bool first_row(view* v, int x, int& column) const override;
  element* item_at(int row, int column) const override;
  // Its children run along the line, as a text block's do.
  bool is_horizontal_flow() const override { return true; }
  int column_count() const override;
  void column_elements(int column, tool::array<tool::handle<element>>& out) const override;
  bool column_x_range(view* v, int column, gool::geom::range_t<int>& out) const override;
};

static_assert(sizeof(block_horizontal) == sizeof(element), "a layout class adds no fields to the element");

}  // namespace html
