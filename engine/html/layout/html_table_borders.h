// Collapsed table borders ("border-collapse: collapse"): every edge between
// two cells, and between a cell and the table's outside, draws one border,
// the winner among the borders that meet there - the two cells', the rows'
// on either side, the sections' where a section begins or ends, the
// table's at its outside.
//
// The winner (collapsed_winner): "hidden" wins over everything and leaves
// the edge without a border; "none" loses to everything; else the wider
// border wins, then by style (double, solid, dashed, dotted, ridge, outset,
// groove, inset, the engine's own styles last), then by owner (a cell over
// a row over a section over the table), then the one to the left (the
// lower column) or above: both boxes that share an edge find the same
// winner.
//
// The geometry: an edge of width w is split between the two boxes that
// meet there, the box to the left or above taking w - w/2 and the other
// w/2. A cell's layout record holds its halves as its borders (outer or
// inner ones, as its box sizing puts borders), so its box reaches the
// middle of each border; the table's
// holds the halves of the outside edges of its first row (left and right
// from the row's first and last cell, top the widest over the row) and of
// its last row (the widest bottom), with no padding. A side of a cell that
// meets several cells (a span) takes the widest of the winners along it.
//
// Drawing (draw_collapsed_borders): each shown cell of a row draws the
// winners of its four sides at their full width, centred on its box's
// edges, over what the cells and rows drew, so a row's background never
// covers a border. A side shared by two cells is drawn by both, alike.
//
// A cell's neighbour across an edge is found through the section's grid
// (block_table_body::find_cell); across a section boundary it is the
// nearest shown section's first or last row.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/html/layout/html_block_table_body.h"

namespace gool {
class graphics;
}

namespace html {

// One border as the collapsing rules weigh it.
struct collapsed_border {
  // Who set it, the higher first when width and style agree.
  enum owner : int { TABLE = 0, SECTION = 1, ROW = 2, CELL = 3 };
  int width = 0;
  int style = 0;  // kw::border_style code
  gool::argb color;
  int rank = TABLE;

  bool is_hidden() const;
  // Draws nothing: no width, or a style that draws none.
  bool is_empty() const;
};

// The better of two borders; `a` when they tie (the one met first).
collapsed_border collapsed_winner(const collapsed_border& a, const collapsed_border& b);

// One side (0 left, 1 top, 2 right, 3 bottom) of an element's own border.
collapsed_border own_border(view* v, element* e, int side, collapsed_border::owner rank);

// The winner on one side of the cell in `slot` of row `row` of the section.
collapsed_border cell_edge(view* v, block_table_body* b, int row, const table_cell_slot& slot, int side);

// The cell's layout record takes its halves of the four winners; answers
// the winners' widths together (left and right, top and bottom), of which
// the cell holds half, exactly, on each axis.
gool::geom::point_t<int> apply_collapsed_halves(view* v, block_table_body* b, int row, const table_cell_slot& slot);

// A layout record's borders on one axis (0 left and right, 1 top and
// bottom) set to `first` and `second`: inner borders when the box sizing
// puts borders inside the box, outer ones otherwise.
void set_collapsed_borders(view* v, element* e, int axis, int first, int second);

// The halves of the table's outside edges (left, top, right, bottom) that
// lie inside its box: of the widest left and right borders of its rows'
// first and last cells, of the widest top border of its first shown row
// and of the widest bottom one of its last.
gool::geom::rect_t<int> collapsed_table_halves(view* v, element* table);

// Draws the winners of every shown cell of row `row`, the section's content
// origin at `origin`.
void draw_collapsed_borders(view* v, gool::graphics* gx, block_table_body* b, int row, gool::geom::point_t<int> origin);

}  // namespace html
