// Fitting one box into a span (margins, edges, "*" parts, alignment,
// baseline) and the gap between row neighbours.
#include <gtest/gtest.h>

#include "engine/html/layout/html_box_placement.h"
#include "engine/html/layout/html_row_gaps.h"
#include "tests/support/flow_fixture.h"

namespace {

using dravin_test::len;
using dravin_test::px;

// Places single boxes into spans of known size and computes the gap between two row neighbours,
// comparing pixels with values worked out by hand. The placement cases skip the parent's own
// layout: they ensure the layout records, write the parent's dim directly and call the placement
// function on the child. The gap cases measure only the horizontal edges of the two children
// before asking for the gap. Styles are set ahead of these steps, since measuring turns the
// declared lengths into the pixels under test.
struct BoxPlacementTest : dravin_test::flow_fixture, ::testing::Test {};

TEST_F(BoxPlacementTest, PlaceInWidth) {
  struct row {
    const char* width;
    const char* margin_left;
    int align;  // 0: none
    int want_x, want_w, want_margin_left;
    const char* why;
  };
  // The span of 300 less both margins of 10 leaves 280: a 100-wide box has 180 free, an unset
  // width takes all 280. The '*' margin gets what the box and the right margin leave, 300 - 100 -
  // 10 = 190.
  const row rows[] = {
      {"100px", "10px", 0, 10, 100, 10, "a fixed box keeps its width: it sits after its margin, 180 stay free"},
      {"100px", "10px", 2, 100, 100, 10, "centred: 10 + 180 / 2"},
      {"100px", "10px", 3, 190, 100, 10, "at the end of the span"},
      {"", "10px", 2, 10, 280, 10, "without a width the content fills the span: alignment changes nothing"},
      {"100px", "1*", 0, 190, 100, 190, "a '*' margin takes the free space and pushes the box to the end"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(0);
    html::element* c = child(p, r.width, "20px");
    c->c_style->margin[0] = len(r.margin_left);
    c->c_style->margin[2] = px(10);
    p->ensure_layout(&v);
    p->ldata->dim = {300, 100};
    // An align of 0 is passed as an undefined value here, whereas the height test passes its 0 on
    // as a defined one.
    html::place_in_width(&v, c, 300, true, r.align ? tool::int_v(r.align) : tool::int_v());
    EXPECT_EQ(c->ldata->pos.x, r.want_x);
    EXPECT_EQ(c->ldata->dim.x, r.want_w);
    EXPECT_EQ(c->ldata->margin.left, r.want_margin_left);
  }
}

TEST_F(BoxPlacementTest, PlaceInHeight) {
  struct row {
    const char* height;
    int align;
    int baseline;  // -1: none
    int want_y, want_h;
    const char* why;
  };
  // The empty child has no content height, so end alignment gives height 0 at y 40. Centring the
  // 12-high box leaves (40 - 12) / 2 = 14 above it.
  const row rows[] = {
      {"", 0, -1, 0, 40, "an unset height without alignment stretches to the span"},
      {"", 3, -1, 40, 0, "aligned to the end it keeps its least height and sits at the bottom"},
      {"12px", 6, 20, 8, 12, "baseline 20, ascent 12: moved down by 8"},
      {"12px", 2, -1, 14, 12, "centred in 40"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(0);
    html::element* c = child(p, "30px", r.height);
    p->ensure_layout(&v);
    p->ldata->dim = {100, 40};
    c->ensure_layout(&v);
    // The width is settled before the height, as content height in general depends on the width it
    // wraps in.
    c->set_width(&v, 30);
    html::place_in_height(&v, c, 40, true, tool::int_v(r.align),
                          r.baseline < 0 ? tool::int_v() : tool::int_v(r.baseline));
    EXPECT_EQ(c->ldata->pos.y, r.want_y);
    EXPECT_EQ(c->ldata->dim.y, r.want_h);
  }
}

TEST_F(BoxPlacementTest, RowGaps) {
  struct row {
    const char* before_right;
    const char* after_left;
    const char* spacing;
    int want, want_flex;
    const char* why;
  };
  // Margins are combined first and the spacing is then a lower limit: 2 and 3 collapse to 3, which
  // 8 overrides, while 12 stays. Flexible weights come back in thousandths, so 3* reads 3000.
  const row rows[] = {
      {"10px", "20px", "", 20, 0, "facing margins collapse into the larger"},
      {"10px", "-5px", "", 5, 0, "a negative margin takes from the positive one"},
      {"-4px", "-6px", "", -6, 0, "two negative margins: the more negative"},
      {"2px", "3px", "8px", 8, 0, "border-spacing is the least gap"},
      {"12px", "3px", "8px", 12, 0, "margins beyond the spacing win"},
      {"2*", "3*", "", 0, 3000, "'*' margins make the gap flexible with the larger weight"},
      {"0px", "0px", "", 0, 0, "no margins and no spacing: a defined gap of 0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* p = container(html::flow_horizontal);
    p->c_style->border_spacing_x = len(r.spacing);
    html::element* a = child(p, "10px", "10px", "a");
    html::element* b = child(p, "10px", "10px", "b");
    a->c_style->margin[2] = len(r.before_right);
    b->c_style->margin[0] = len(r.after_left);
    p->ensure_layout(&v);
    // No row layout runs here, so each child's margins are measured explicitly.
    a->measure_horizontal_edges(&v, {100, 100});
    b->measure_horizontal_edges(&v, {100, 100});
    const html::gap_record g = html::horizontal_gap(&v, p, a, b);
    EXPECT_EQ(g.fixed.val(), r.want);
    EXPECT_EQ(g.flex.val(), r.want_flex);
  }
  // At the row's ends the spacing does not count, and with neither
  // neighbour the gap is empty.
  html::element* p = container(html::flow_horizontal);
  p->c_style->border_spacing_x = px(8);
  html::element* a = child(p, "10px", "10px", "a");
  a->c_style->margin[0] = px(15);
  p->ensure_layout(&v);
  a->measure_horizontal_edges(&v, {100, 100});
  EXPECT_EQ(html::horizontal_gap(&v, p, nullptr, a).fixed.val(), 15);
  // The right margin of a is unset, so a spacing that counted at the row's end would show up as 8.
  EXPECT_EQ(html::horizontal_gap(&v, p, a, nullptr).fixed.val(), 0);
  // Undefined is distinct from the defined 0 that two neighbours with zero margins give.
  EXPECT_FALSE(html::horizontal_gap(&v, p, nullptr, nullptr).fixed.is_defined());
}

}  // namespace
