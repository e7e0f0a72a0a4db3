// Anonymous table boxes: the table, row and cell boxes layout makes around
// table parts that stand without them, as authors write them with CSS
// alone (sibling "display: table-cell" blocks that centre or share a
// height, a "display: table" holding bare cells or text, rows without a
// table).
//
// Invariants:
//   - the boxes are synthetic elements outside every child list: the nodes
//     they hold stay children of their element and are the boxes' content
//     at the same time, as a run of text is a TEXT wrapper's;
//   - a box's parent is the element whose content it wraps, and it carries
//     LF_ANONYMOUS_BOX, so its style is what that element passes on plus
//     its display (html_intrinsic_styles.h, anonymous_box_style): no
//     sheet's rule, no spacing, border or padding of the table tags; the
//     border model and the table's spacing are the element's, and a
//     section the table wraps takes them from the table;
//   - a float or a positioned box is a block whatever its display, and
//     takes no part.
// Costs: one pass over the content with one style read per element;
// nothing is made, and the list is left as it was, when every part stands
// where it belongs.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class node;
class view;

// Rewrites the layout content of `container`, laid out in `flow`:
//   - in a block (flow_default), each run of cells, rows and sections that
//     only blank text or collapsed nodes separate becomes one anonymous
//     table;
//   - in a table (flow_table, flow_table_fixed), each run of bare cells,
//     text, inline boxes and blocks in the flow becomes one anonymous row,
//     which holds the cells as they are and each run of the others in one
//     anonymous cell, so that such a block stands in the table's grid (in
//     its first column when no cell comes before it); a float, a
//     box placed absolutely, and a caption, column or column group by its tag
//     keep the table's own rules;
//   - in a section (flow_table_body), each run of children that are no
//     rows (cells, text, inline boxes, blocks, sections) becomes one
//     anonymous row, which holds the cells as they are and each run of the
//     others in one anonymous cell, so that only rows reach the section.
// Rows and sections count by their display; the engine's own flows
// "table-row" and "table-body" keep their rule outside a table (a block,
// with a diagnostic), and other flows are left alone.
void wrap_table_parts(view* v, element* container, int flow, tool::array<tool::handle<node>>& content);

// The cells of `row`, in order, into `cells`, over its layout content (its
// children, its generated boxes, the text its "content" makes): each cell
// as it is, and each run of other nodes between cells (text, inline boxes,
// blocks, rows, sections; blank text inside the run kept) in one anonymous
// cell whose parent is the row; blank children between cells are left out.
// A new anonymous cell is made on each call.
void row_cells(view* v, element* row, tool::array<tool::handle<element>>& cells);

}  // namespace html
