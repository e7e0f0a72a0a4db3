// One decoration line by its style, and the thickness of a decorating
// style, through a recording graphics (the lines along painted text:
// xgl_text_decoration_paint_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_font.h"
#include "engine/html/base/html_names.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"

namespace {

// Tests how thick a decoration line is and which single graphics call, if any, draws it. The
// fixture gives each test its own view, element, decorating style and recorder; the rows within a
// test share them, so each row writes the style fields it varies before the call. A declared
// thickness comes first, then the face's own, then one worked out from the font size.
struct Decoration : ::testing::Test {
  dravin_test::dom_fixture dom;
  // CSS pixels as plain pixels, so that a thickness keeps its fraction.
  tool::handle<dravin_test::pixel_view> v = new dravin_test::pixel_view(96, false);
  html::element* p = dom.el("p", html::tag::T_P);
  tool::handle<html::style> d = new html::style;
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
};

TEST_F(Decoration, Thickness) {
  struct row {
    const char* thickness;  // "" unset
    float font_size;
    float stated;  // the face's own thickness, 0 where it states none
    float expected;
    const char* why;
  } rows[] = {
      {"", 16, 0, 2, "ceil(16 / 15) without the face's"},
      {"", 15, 0, 1, "a 15-pixel font gives exactly 1"},
      {"", 31, 0, 3, "ceil(31 / 15)"},
      {"", 16, 0.7f, 1, "the face's 0.7 px: at least a pixel"},
      {"", 40, 2.6f, 3, "the face's 2.6 px, rounded"},
      {"3px", 16, 0.7f, 3, "a declared thickness"},
      {"1.5px", 16, 0, 1.5f, "which is not rounded"},
  };
  for (const row& r : rows) {
    // An empty string becomes an undefined length, which also clears the previous row's value.
    d->text_decoration_thickness = *r.thickness ? dravin_test::len(r.thickness) : html::length_v();
    gool::font f;
    f.size = r.font_size;
    // With nothing declared or stated, 16 / 15 = 1.07 goes up to 2; a stated 0.7 is raised to 1,
    // while a declared 1.5 passes through.
    EXPECT_FLOAT_EQ(html::decoration_thickness(v, p, *d, &f, r.stated), r.expected) << r.why;
  }
}

TEST_F(Decoration, OneLineByItsStyle) {
  // Two pixels high even in the rows where t is 1.5: the expected calls carry this rectangle
  // unchanged, and t shows only in the dash numbers.
  const gool::recti r(10, 101, 50, 103);
  const gool::argb text(10, 20, 30, 255);
  struct row {
    int style;
    gool::color_v colour;
    float t;
    // A t of 1.5 rounds up to 2: dotted has dash 2 and gap 4, dashed has 4 and 8, so the second
    // number is dash plus gap, 6 and 12.
    const char* call;  // "" nothing drawn
    const char* why;
  } rows[] = {
      {0, gool::color_v(), 2, "fill_rect 10,20,30,255 10,101,50,103", "solid: one bar in the text colour"},
      {1, gool::color_v(), 2, "fill_rect 10,20,30,255 10,101,50,103", "double is drawn as one bar too"},
      {2, gool::color_v(), 1.5f, "dashed_hline 10,20,30,255 10,101,50,103 2/6", "dotted: dash ceil(t), gap twice"},
      {3, gool::color_v(), 1.5f, "dashed_hline 10,20,30,255 10,101,50,103 4/12", "dashed: dash 2n, gap 4n"},
      {0, gool::color_v(gool::argb(0, 0, 255, 255)), 2, "fill_rect 0,0,255,255 10,101,50,103", "its own colour"},
      {0, gool::color_v(gool::SYS_CURRENTCOLOR), 2, "fill_rect 10,20,30,255 10,101,50,103", "currentcolor"},
      {0, gool::color_v(gool::argb(0, 0, 255, 0)), 2, "", "a colour of zero alpha draws nothing"},
      {9, gool::color_v(), 2, "", "an unknown style draws nothing"},
  };
  for (const row& r0 : rows) {
    SCOPED_TRACE(r0.why);
    gx->log_lines.clear();
    d->text_decoration_style = tool::int_v(r0.style);
    d->text_decoration_color = r0.colour;
    html::draw_decoration_line(v, p, *d, gx, r, r0.t, text);
    // An empty call has to become an empty list, since a list holding one empty string would not
    // equal a log without calls.
    const std::vector<std::string> want = *r0.call ? std::vector<std::string>{r0.call} : std::vector<std::string>{};
    EXPECT_EQ(gx->log_lines, want);
  }
}

}  // namespace
