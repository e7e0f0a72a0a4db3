// Test support for the border-painting tests: an element laid out by hand
// as a box of a given size inside borders of given widths, every side in
// one style and one colour, with a used style of its own for the test to
// change further.
#pragma once

#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/pixel_view.h"

namespace dravin_test {

// widths: left, top, right, bottom; a side of width 0 gets style none.
inline html::style& bordered_box(html::view* v, html::element* e, int w, int h, std::vector<int> widths, int style_code,
                                 gool::argb colour) {
  html::style& s = own_style(e);
  s.display = 3;
  e->ensure_layout(v);
  e->ldata->dim = {w, h};
  e->ldata->outer_border = {int16_t(widths[0]), int16_t(widths[1]), int16_t(widths[2]), int16_t(widths[3])};
  for (int i = 0; i < 4; ++i) {
    s.border_style[i] = widths[i] ? style_code : 0;
    s.border_color[i] = gool::color_v(colour);
  }
  return s;
}

}  // namespace dravin_test
