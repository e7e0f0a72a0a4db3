// The pager's preview grid (cells, page-shaped boxes, their places, grids
// too fine to lay out) and the pages its print job draws for each page
// list (order, duplicates, the end at the first invalid entry without a
// blank page).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/pager/html_pager_grid.h"
#include "engine/html/behaviors/pager/html_pager_print_list.h"

namespace {

TEST(PagerGrid, BoxesAreTheLargestPageShapesInTheirCells) {
  // Portrait A4-like pages: 0.7 wide per high.
  struct row {
    gool::geom::size_t<int> area;
    int rows, cols;
    double aspect;
    gool::geom::size_t<int> cell, box;
    gool::geom::rect_t<int> first, last;
    int count;
    const char* why;
  } rows[] = {
      {{1000, 500},
       1,
       2,
       0.7,
       {494, 500},
       {350, 500},
       {72, 0, 422, 500},
       {578, 0, 928, 500},
       2,
       "a wide area: boxes as high as their cells, centred across"},
      {{400, 1200},
       2,
       1,
       0.7,
       {400, 594},
       {400, 571},
       {0, 11, 400, 582},
       {0, 617, 400, 1188},
       2,
       "a tall area: boxes as wide as their cells, centred down"},
      {{1000, 500},
       0,
       -3,
       0.7,
       {1000, 500},
       {350, 500},
       {325, 0, 675, 500},
       {325, 0, 675, 500},
       1,
       "rows 0 and cols -3 are 1"},
      {{800, 800},
       2,
       2,
       1.0,
       {394, 394},
       {394, 394},
       {0, 0, 394, 394},
       {406, 406, 800, 800},
       4,
       "square pages fill square cells; the last is the bottom right"},
      {{800, 600}, 10000, 10000, 0.7, {0, 0}, {0, 0}, {}, {}, 0, "cells under one pixel: no box at all"},
      {{100, 100}, 1, 9, 0.7, {0, 0}, {0, 0}, {}, {}, 0, "gaps that eat the area: no box"},
      {{100, 100}, 1, 1, 0.0, {0, 0}, {0, 0}, {}, {}, 0, "a page without proportions: no box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const html::pager_grid g = html::pager_grid_of(r.area, r.rows, r.cols, gool::geom::size_t<int>(12, 12), r.aspect);
    EXPECT_EQ(g.count(), r.count);
    if (!r.count) continue;
    EXPECT_EQ(g.cell, r.cell);
    EXPECT_EQ(g.box, r.box);
    EXPECT_EQ(g.box_rect(0), r.first);
    EXPECT_EQ(g.box_rect(r.count - 1), r.last);
  }
}

TEST(PagerPrintList, TheJobDrawsTheListedPagesAndEndsAtTheFirstInvalidOne) {
  struct row {
    std::vector<int> list;
    int page_count;
    bool starts;
    std::vector<int> printed;  // in the order the target adds printer pages
    const char* why;
  } rows[] = {
      {{}, 3, true, {1, 2, 3}, "an empty list prints every page"},
      {{}, 0, true, {1}, "before any pagination page 1 prints once"},
      {{3, 1, 3}, 3, true, {3, 1, 3}, "the list's order, duplicates included"},
      {{2, 9, 3}, 5, true, {2}, "page 2, then the job ends without a blank page"},
      {{9}, 5, false, {}, "a first entry beyond the pages starts nothing"},
      {{0, 1}, 5, false, {}, "a first entry below 1 starts nothing"},
      {{5, 4, -1}, 5, true, {5, 4}, "the last page and one before it"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::array<int> pages;
    for (int p : r.list) pages.push(p);
    const html::pager_print_list job(pages, r.page_count);
    EXPECT_EQ(job.can_start(), r.starts);
    std::vector<int> printed;
    if (job.can_start()) {
      // The print target's loop: one printer page per call while "more".
      for (int k = 1;; ++k) {
        const html::pager_print_list::step s = job.at(k);
        ASSERT_NE(s.page, 0) << "a call that draws nothing adds a blank printer page";
        printed.push_back(s.page);
        if (!s.more) break;
        ASSERT_LT(k, 100);
      }
    }
    EXPECT_EQ(printed, r.printed);
  }
  // Calls outside the list draw nothing.
  tool::array<int> two;
  two.push(1);
  two.push(2);
  for (int k : {0, 3, -1}) EXPECT_EQ(html::pager_print_list(two, 5).at(k).page, 0) << k;
  EXPECT_EQ(html::pager_print_list(tool::array<int>(), 3).at(4).page, 0);
}

}  // namespace
