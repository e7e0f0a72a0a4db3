// The page filter of printing: elements by the pages their layout recorded,
// lines of text by their page and their vertical range.
#include "engine/html/paint/html_print_page.h"

#include <gtest/gtest.h>

namespace {

// Checks both filters of print_page against tables: elements by their first and last recorded
// page, text lines by page and vertical range. An element counts as paginated only when both page
// numbers are nonzero, so a record of 2 and 0 is not left out on page 7.
TEST(PrintPage, ElementsByRecordedPages) {
  struct row {
    uint32_t page;
    uint16_t first, last;
    bool excluded;
    const char* why;
  } rows[] = {
      {1, 2, 3, true, "before the element's pages"},
      {2, 2, 3, false, "its first page"},
      {3, 2, 3, false, "its last page"},
      {4, 2, 3, true, "after them"},
      {7, 0, 0, false, "not paginated: never left out"},
      {7, 2, 0, false, "half a record is none"},
  };
  for (const row& r : rows) {
    html::print_page p;
    p.paginating = true;
    p.page_no = r.page;
    EXPECT_EQ(p.excludes_element(r.first, r.last), r.excluded) << r.why;
  }
}

TEST(PrintPage, LinesByPageAndRange) {
  html::print_page p;
  p.page_no = 2;
  p.range_top = 1000;
  p.range_bottom = 2000;
  // Page 1 and the span 0 to 10 match neither page 2 nor the range, yet the line shows while
  // paginating is unset.
  EXPECT_TRUE(p.shows_line(1, 0, 10));  // not paginating: everything
  p.paginating = true;
  struct row {
    uint16_t page;
    float origin_y;
    int baseline, height;
    bool shown;
    const char* why;
  } rows[] = {
      {0, 1020.0f, 15, 20, true, "no page, wholly inside"},
      {0, 1010.0f, 15, 20, false, "no page, its top above the range"},
      {0, 1996.0f, 15, 20, false, "no page, its bottom below the range"},
      {2, 1020.9f, 15, 20, true, "this page; the top truncated to 1005"},
      {3, 1020.0f, 15, 20, false, "another page"},
      {2, 1984.0f, 4, 20, true, "ending exactly at the range's bottom"},
  };
  // A line's top is its origin less its baseline: 1984 - 4 + 20 ends at 2000 and shows, 1996 - 15
  // + 20 ends at 2001 and does not.
  for (const row& r : rows) EXPECT_EQ(p.shows_glyph_line(r.page, r.origin_y, r.baseline, r.height), r.shown) << r.why;
}

}  // namespace
