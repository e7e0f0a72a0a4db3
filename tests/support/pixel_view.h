// Test support: a recording test view whose resolution, CSS-pixel mode and
// screen box the test sets (96 pixels per inch, px as DIPs, a 1000 by 700
// screen unless told otherwise), and elements with a hand-made used style.
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/test_view.h"

namespace dravin_test {

class pixel_view : public test_view {
 public:
  explicit pixel_view(int ppi = 96, bool dips = true) : px_dips(dips) { set_ppi(gool::geom::size_t<int>(ppi, ppi)); }
  bool px_in_dips() override { return px_dips; }
  gool::geom::rect_t<int> get_screen_box() override { return gool::geom::rect_t<int>(0, 0, 1000, 700); }
  bool px_dips;
};

// Lengths as the tests write them: style text ("12px", "50%", "auto", ""
// for undefined), a keyword code, a percentage.
inline html::length_v len(const char* text) {
  html::length_v l;
  l.parse(tool::ustring(text).chars(), 1);
  return l;
}
inline html::length_v keyword(int code) {
  html::length_v l;
  l.set_keyword(code);
  return l;
}
inline html::length_v percent(float p) {
  html::length_v l;
  l.set_percent(p);
  return l;
}

// Gives the element a fresh used style of its own and answers it for the
// test to fill in.
inline html::style& own_style(html::element* e) {
  tool::handle<html::style> s = new html::style;
  e->c_style = s;
  return *s;
}

// A displayed block of w x h pixels filled with the colour, laid out at
// `at` (a ::marker or ::shade box of the tests).
inline html::style& filled_box(html::view* v, html::element* e, const char* w, const char* h, gool::argb colour,
                               gool::geom::point_t<int> at) {
  html::style& s = own_style(e);
  s.display = 3;
  s.background_color = gool::color_v(colour);
  s.width = len(w);
  s.height = len(h);
  e->ensure_layout(v);
  e->set_pos(at);
  return s;
}

}  // namespace dravin_test
