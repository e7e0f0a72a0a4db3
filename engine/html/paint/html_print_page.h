// html::print_page: the page a print view is drawing, as its user (the
// pager) sets it, and the page filter that keeps the content of other pages
// out of it. Pages count from 1; page numbers recorded by layout (of
// elements and of text lines) are 16-bit, 0 meaning "not paginated".
#pragma once

#include <cstdint>

namespace html {

struct print_page {
  bool paginating = false;  // the filter applies only while pages are drawn
  uint32_t page_no = 0;
  // The vertical range of the page, in document pixels.
  int range_top = 0, range_bottom = 0;

  // An element whose layout recorded the pages first..last is left out of
  // the pages outside them; an element without both numbers never is.
  bool excludes_element(uint16_t first, uint16_t last) const {
    if (!first || !last) return false;
    return page_no < first || page_no > last;
  }
  // A line of text (its recorded page, 0 for none, and its vertical range)
  // is drawn on this page when its page is this one, or it has none, and
  // the whole line lies inside the page's range. Anything is drawn while
  // not paginating.
  bool shows_line(uint16_t line_page, int top, int bottom) const {
    if (!paginating) return true;
    if (line_page && line_page != page_no) return false;
    return top >= range_top && bottom <= range_bottom;
  }
  // The vertical range of a glyph run's line from the run's origin: its top
  // is the origin less the line's baseline offset (truncated).
  bool shows_glyph_line(uint16_t line_page, float origin_y, int baseline, int height) const {
    const int top = int(origin_y - float(baseline));
    return shows_line(line_page, top, top + height);
  }
};

}  // namespace html
