// The stroke and fill a vector image takes from the element that shows
// it, as the calls reach a recording graphics.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/html/paint/html_element_paint_style.h"
#include "engine/html/style/html_gradient.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"

namespace {

// Runs apply_path_paint over a table of styles and compares both the stroke width it returns and
// the graphics calls it makes, in order. Each row's set function edits a style that was blanked
// first, while one view and one element serve all rows. Blue stands for the text colour, red for a
// stroke colour the style states itself.
const gool::argb blue(0, 0, 255, 255), red(255, 0, 0, 255);

TEST(PathPaint, StrokeAndFillFromTheStyle) {
  struct row {
    std::function<void(html::style&)> set;
    bool solid;
    int opacity;
    float width;
    std::vector<std::string> calls;
    const char* why;
  } rows[] = {
      {[](html::style&) {},
       false,
       255,
       1,
       {"stroke_color 0,0,255,255", "stroke_width 1", "line_cap 0", "line_join 0 4", "dash 0", "fill_color 0,0,0,0"},
       "nothing set: a 1 px stroke in the text colour, no fill"},
      {[](html::style& s) { s.stroke_width = html::length_v(0, html::unit_type::px); },
       false,
       255,
       0,
       {"stroke_color 0,0,0,0", "fill_color 0,0,0,0"},
       "width 0: no stroke"},
      {[](html::style&) {},
       true,
       255,
       0,
       {"stroke_color 0,0,0,0", "fill_color 0,0,255,255"},
       "solid: filled in the stroke colour, no outline"},
      {[](html::style& s) { s.stroke = gool::color_v(red); },
       false,
       128,
       1,
       {"stroke_color 255,0,0,128", "stroke_width 1", "line_cap 0", "line_join 0 4", "dash 0", "fill_color 0,0,0,0"},
       "opacity 128 halves the stroke"},
      {[](html::style& s) {
         tool::value list = tool::value::make_array(0);
         for (int n : {4, 2, 1}) list.push(tool::value::make_length(n, tool::value::px));
         // Three entries become four in the expected call: the last of 4,2,1 is repeated, which
         // gives the pairs 4,2 and 1,1.
         s.stroke_dasharray = list;
         s.stroke_miterlimit = 7.0f;
       },
       false,
       255,
       1,
       {"stroke_color 0,0,255,255", "stroke_width 1", "line_cap 0", "line_join 0 7", "dash 4 4,2,1,1 @0",
        "fill_color 0,0,0,0"},
       "an odd dash pattern repeats its last entry; the style's miter limit"},
  };
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::style& s = dravin_test::own_style(e);
    // The element outlives the row, so earlier values are cleared first; otherwise the opacity
    // row's red stroke could reach the dash row, which expects the blue text colour.
    s.stroke = gool::color_v();
    s.fill = gool::color_v();
    s.stroke_width = html::length_v();
    s.stroke_dasharray = tool::value();
    s.stroke_miterlimit = tool::float_v();
    s.color = gool::color_v(blue);
    // Has to follow the resets, which would wipe out the row's own values.
    r.set(s);
    dravin_test::recording_graphics gx;
    // The width is 0 both for a zero stroke width and for a solid shape, whose colour goes to the
    // fill.
    EXPECT_FLOAT_EQ(html::apply_path_paint(&gx, &v, e, s, 10, 10, r.solid, r.opacity, 1.0f), r.width);
    EXPECT_EQ(gx.log_lines, r.calls);
  }
}

}  // namespace
