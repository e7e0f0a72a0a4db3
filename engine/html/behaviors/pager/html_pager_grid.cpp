/*
 * Splits the area into equal cells with pager_grid_of, then fits one page box into a cell; count
 * and box_rect only read the result.
 */
#include "engine/html/behaviors/pager/html_pager_grid.h"

#include <cstdint>

namespace html {

pager_grid pager_grid_of(gool::geom::size_t<int> area, int rows, int cols, gool::geom::size_t<int> gap,
                         double page_aspect) {
  pager_grid g;
  g.rows = rows < 1 ? 1 : rows;
  g.cols = cols < 1 ? 1 : cols;
  g.gap = gap;
  const int64_t cw = (int64_t(area.x) - int64_t(g.cols - 1) * gap.x) / g.cols;
  const int64_t ch = (int64_t(area.y) - int64_t(g.rows - 1) * gap.y) / g.rows;
  // Written as a negated test so that a NaN aspect also stops here.
  if (cw < 1 || ch < 1 || !(page_aspect > 0)) return g;
  g.cell = gool::geom::size_t<int>(int(cw), int(ch));
  // Area 210 x 100, 1 row, 2 columns, gap 10: cells are 100 x 100. Aspect 0.5 gives a 50 x 100
  // box, and box_rect(1) starts at x = 110 + 25 = 135.
  if (page_aspect > double(cw) / double(ch))
    g.box = gool::geom::size_t<int>(int(cw), int(double(cw) / page_aspect));
  else
    g.box = gool::geom::size_t<int>(int(double(ch) * page_aspect), int(ch));
  return g;
}

int pager_grid::count() const {
  if (cell.x < 1 || cell.y < 1) return 0;
  const int64_t n = int64_t(rows) * int64_t(cols);
  return n > INT32_MAX ? 0 : int(n);
}

gool::geom::rect_t<int> pager_grid::box_rect(int i) const {
  const int row = i / cols, col = i % cols;
  const int x = col * (cell.x + gap.x) + (cell.x - box.x) / 2;
  const int y = row * (cell.y + gap.y) + (cell.y - box.y) / 2;
  return gool::geom::rect_t<int>(x, y, x + box.x, y + box.y);
}

}  // namespace html
