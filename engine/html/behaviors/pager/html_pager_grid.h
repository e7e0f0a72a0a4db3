// html::pager_grid: the preview grid of a pager, rows x cols page boxes in
// an area, each the largest rectangle of the page's proportions that fits
// its cell, centred in it, placed row by row.
//
// Invariants: rows and cols are at least 1 (a "rows" or "cols" below 1 is
// 1); the cell is (w - (cols - 1) * gap.x) / cols by the same for rows, in
// integer division; the box is the cell's width by that width over the
// aspect (truncated) when the page is wider than the cell, else the cell's
// height by that height times the aspect.
//
// Misuse: a grid whose cells come out under one pixel (more rows or
// columns than the area has pixels, or gaps that eat the area) lays out no
// box at all (`count` 0), so a page asking for 10,000 x 10,000 boxes makes
// none; an aspect that is not above 0 lays out none either.
//
// Cost: constant; the arithmetic is done in 64 bits, so no grid overflows.
#pragma once

#include "engine/gool/gool_geom.h"

namespace html {

struct pager_grid {
  int rows = 1, cols = 1;
  gool::geom::size_t<int> cell;  // one cell, gaps excluded
  gool::geom::size_t<int> box;   // the page box inside a cell
  gool::geom::size_t<int> gap;

  // How many boxes the grid lays out: rows * cols, or 0 (see above).
  int count() const;
  // The box of index i (row by row) relative to the area's origin: the
  // box centred on its cell, the cell at (col * (cell + gap), row * ...).
  gool::geom::rect_t<int> box_rect(int i) const;
};

// The grid of the area for the requested rows and columns, the gaps
// between cells and the page's width over its height.
pager_grid pager_grid_of(gool::geom::size_t<int> area, int rows, int cols, gool::geom::size_t<int> gap,
                         double page_aspect);

}  // namespace html
