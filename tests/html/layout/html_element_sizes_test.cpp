// The sizes a container asks of an element, with a test layout object
// whose min-content width is 40 and max-content width 200.
#include <gtest/gtest.h>

#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/layout_stand_in.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;
using html::length_v;

// GoogleTest builds a new fixture for each test, so a style or layout record changed in one test
// does not reach the next. The initializer of e uses dom, so dom has to stay declared before it.
struct ElementSizesTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  dravin_test::layout_stand_in* e = dom.keep("e", new dravin_test::layout_stand_in(40, 200));
};

TEST_F(ElementSizesTest, UsedWidth) {
  struct row {
    const char* width;
    const char* min_width;
    const char* max_width;
    int overflow_x;
    // The room reaches used_width through the parent's dim and the container width through the
    // argument, so a row can move one and leave the other alone.
    int room;       // the parent's width: the room shrink-to-fit has
    int container;  // the container width percentages refer to
    int expected;
    const char* why;
  };
  // The bounds act as if max-width came first and min-width last: 100px under a maximum of 120
  // stays 100, and the minimum of 150 then raises it to 150. Shrink to fit holds the room between
  // the two content widths: a room of 150 is taken as it is, 20 becomes 40 and 300 becomes 200.
  const row rows[] = {
      {"", "", "", 0, 300, 0, 200, "shrink to fit: the max-content width when it fits"},
      {"", "", "", 0, 150, 0, 150, "shrink to fit: else the room the parent leaves"},
      {"", "", "", 0, 20, 0, 40, "shrink to fit: never below the min-content width"},
      {"auto", "", "", 1, 150, 0, 150, "auto without a behavior's answer shrinks to fit"},
      {"100px", "", "80px", 0, 300, 0, 80, "max-width caps the width"},
      {"100px", "150px", "", 0, 300, 0, 150, "min-width above the width wins"},
      {"100px", "50px", "", 0, 300, 0, 100, "min-width below the width does not"},
      {"100px", "150px", "120px", 0, 300, 0, 150, "min-width over max-width: the minimum wins"},
      {"50%", "", "", 0, 300, 300, 150, "percentages of the container"},
      {"max-content", "", "", 0, 100, 0, 200, "the max-content width, even wider than the room"},
      {"min-content", "", "", 0, 300, 0, 40, "the min-content width"},
      {"10px", "", "", -1, 300, 0, 40, "overflow none never goes below the min-content width"},
      {"*", "", "", 1, 150, 0, 150, "a share keeps the shrink-to-fit width; the flow shares the rest"},
      {"500px", "", "auto", 0, 150, 0, 150, "max-width auto: the room the parent leaves, edges included"},
      {"10px", "auto", "", 0, 300, 0, 40, "min-width auto without an answer: the min-content width"},
      {"100px", "", "max-content", 0, 300, 0, 100, "max-width max-content above the width leaves it"},
  };
  html::element* parent = dom.el("parent");
  parent->append_child(e, nullptr);
  // The parent needs its layout before the rows write their room into its dim.
  parent->ensure_layout(&v);
  // The rows share one element, so each row writes all four style fields; a field left out would
  // carry over from the row before.
  for (const row& r : rows) {
    parent->ldata->dim = {r.room, 0};
    html::style& s = own_style(e);
    s.width = len(r.width);
    s.min_width = len(r.min_width);
    s.max_width = len(r.max_width);
    s.overflow_x = r.overflow_x;
    // Measured content widths stay in the layout record and are answered again until they are
    // reset, so each row starts from a new measurement.
    e->reset_intrinsics();
    EXPECT_EQ(e->used_width(&v, {r.container, 0}), r.expected) << r.why;
  }
}

TEST_F(ElementSizesTest, UsedWidthFloatedShareAndEdges) {
  html::element* parent = dom.el("parent");
  parent->append_child(e, nullptr);
  parent->ensure_layout(&v);
  // A room of 1000 is far above the max-content width, so the answer below comes from the content
  // and not from the parent.
  parent->ldata->dim = {1000, 0};
  html::style& s = own_style(e);
  s.width = len("*");
  // Not floated the share keeps the shrink-to-fit width: the max-content
  // width fits.
  EXPECT_EQ(e->used_width(&v, {}), 200);
  // The room shrink-to-fit has is the parent's less the element's own
  // outer edges.
  parent->ldata->dim = {130, 0};
  // The edges are written straight into the layout record, so the element has to be laid out first
  // to have one of its own.
  e->ensure_layout(&v);
  // Margins of 10 + 10 and padding of 5 + 5 take 30 from the parent's 130. The 100 left lies
  // between 40 and 200, so it is the room that decides the width.
  e->ldata->margin = {10, 0, 10, 0};
  e->ldata->outer_padding = {5, 0, 5, 0};
  EXPECT_EQ(e->used_width(&v, {}), 100);
  // A floated share takes no more than its max-content width.
  parent->ldata->dim = {1000, 0};
  s.width = len("*");
  s.max_width = len("");
  // Even with 30 of edges taken off, a parent of 1000 leaves more than 200, so the room cannot be
  // what limits the floated share.
  s.float_value = tool::value(1);
  s.refresh_layout();
  e->reset_intrinsics();
  EXPECT_EQ(e->used_width(&v, {}), 200);
}

TEST_F(ElementSizesTest, IntrinsicWidthAndOverrides) {
  html::style& s = own_style(e);
  s.width.set_auto();
  s.overflow_x = 1;
  // No override is set yet, so the auto width is answered with this intrinsic width of 64.
  e->intrinsic_w = 64;
  EXPECT_EQ(e->used_width(&v, {}), 64);
  e->set_size_overrides(new html::size_override_record);
  // The override wins over the intrinsic width, which is still 64, and max_width_limit answers it
  // as well, so both queries agree on 77.
  e->size_overrides()->width = 77;
  EXPECT_EQ(e->used_width(&v, {}), 77);
  EXPECT_EQ(e->max_width_limit(&v, 0).val(), 77);
}

TEST_F(ElementSizesTest, MaxWidthLimit) {
  struct row {
    const char* width;
    const char* max_width;
    const char* min_width;
    int expected;  // -1: undefined
    const char* why;
  };
  // Here a larger max-width raises the answer: 100px with a maximum of 300px gives 300, while
  // used_width would keep the 100. min-width then lifts the limit only if there is one: 100
  // becomes 150, but nothing stays undefined.
  const row rows[] = {
      {"100px", "300px", "", 300, "the larger of width and max-width"},
      {"", "", "", -1, "nothing limits it"},
      {"100px", "*", "", 100, "a share as max-width leaves the width alone"},
      {"", "50px", "", 50, "an undefined width counts 0"},
      {"100px", "", "150px", 150, "min-width raises a defined limit"},
      {"", "", "150px", -1, "but does not make one"},
      {"min-content", "", "", 40, "the min-content width"},
  };
  for (const row& r : rows) {
    html::style& s = own_style(e);
    s.width = len(r.width);
    s.max_width = len(r.max_width);
    s.min_width = len(r.min_width);
    // Undefined means no limit, which differs from a limit of 0, so the table marks it with -1 and
    // the two outcomes are checked apart.
    const tool::int_v got = e->max_width_limit(&v, 0);
    if (r.expected < 0)
      EXPECT_FALSE(got.is_defined()) << r.why;
    else
      EXPECT_EQ(got.val(), r.expected) << r.why;
  }
}

TEST_F(ElementSizesTest, MinLayoutWidthAndContentWidths) {
  html::style& s = own_style(e);
  s.width = len("300px");
  s.min_width = len("50px");
  e->ensure_layout(&v);
  // The frame is 35 + 35 = 70, more than the 50px minimum, so the test can tell which of the two
  // was taken. With true the declared width of 300 is the least instead.
  e->ldata->inner_padding = {35, 0, 35, 0};
  EXPECT_EQ(e->min_layout_width(&v, false), 70);  // the folded frame beats min-width
  EXPECT_EQ(e->min_layout_width(&v, true), 300);
  // The stored widths are set by hand with the maximum below the minimum. The query reads them
  // without measuring, as the run count of 0 shows, and answers the larger one.
  e->ldata->dim_min.x = 120;
  e->ldata->dim_max.x = 80;
  EXPECT_EQ(e->max_content_width(&v), 120);  // never below the min-content width
  EXPECT_EQ(e->intrinsic_runs, 0);
  // The reset drops the stored 120 and 80, so the next query has to measure, once, and finds the
  // 200 of the layout object.
  e->ldata->reset_intrinsics();
  EXPECT_EQ(e->max_content_width(&v), 200);
  EXPECT_EQ(e->intrinsic_runs, 1);
}

TEST_F(ElementSizesTest, FramesAndOuterWidth) {
  html::style& s = own_style(e);
  // Sides are indexed left, top, right, bottom. The left side adds 5 + 2 + 3 = 10 and the right
  // side 7 + 3 = 10, since a border of style 0 leaves out its 9px.
  s.margin[0] = len("5px");
  s.margin[2] = len("7px");
  s.padding[0] = len("3px");
  s.padding[2] = len("3px");
  s.border_style[0] = 1;
  s.border_width[0] = len("2px");
  s.border_style[2] = 0;  // none: the width does not count
  s.border_width[2] = len("9px");
  s.margin[1] = len("10px");
  // Without a border above or below, the vertical frame is the top margin of 10 alone.
  s.border_style[1] = 0;
  s.border_style[3] = 0;
  s.width = len("100px");
  EXPECT_EQ(e->horizontal_frame(&v), 20);
  EXPECT_EQ(e->vertical_frame(&v), 10);
  // The frame is added to the declared width: 100 + 20 = 120. Once the element floats, the answer
  // is 0, frame included.
  EXPECT_EQ(e->outer_width(&v), 120);
  s.float_value = tool::value(1);
  s.refresh_layout();
  EXPECT_EQ(e->outer_width(&v), 0);
}

TEST_F(ElementSizesTest, ScrollNeeds) {
  html::scroll_geometry g;
  g.client = {100, 100};
  // The content is 300 wide and 50 tall in a client box of 100 by 100, so it overflows sideways
  // only, and a query that mixed up the axes would fail.
  g.extent = gool::geom::rect_t<int>(0, 0, 300, 50);
  html::style& s = own_style(e);
  e->ensure_layout(&v);
  s.overflow_x = 0;
  EXPECT_FALSE(e->needs_h_scroll(&v, g));  // visible and no scrollbar
  s.overflow_x = 3;
  EXPECT_TRUE(e->needs_h_scroll(&v, g));
  s.overflow_y = 3;
  EXPECT_FALSE(e->needs_v_scroll(&v, g));  // the content fits vertically
}

TEST_F(ElementSizesTest, MaxHeightLimit) {
  html::style& s = own_style(e);
  // As with widths, the limit is the larger of the height and its maximum, 300 over 100.
  s.height = len("100px");
  s.max_height = len("300px");
  EXPECT_EQ(e->max_height_limit(&v, {0, 0}).val(), 300);
  s.height = len("min-content");
  s.max_height = length_v();
  s.refresh_layout();
  // This makes the layout but does not measure the content, so a min-content height has no number
  // to give yet and, with the maximum cleared, nothing else sets a limit.
  e->ensure_layout(&v);
  EXPECT_FALSE(e->max_height_limit(&v, {0, 0}).is_defined());  // not measured yet
}

}  // namespace
