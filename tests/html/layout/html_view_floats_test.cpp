// The view's floats services: the kept formatting-context root, the line
// span and the fitting height moved into the asking element's coordinates,
// and floats pushed from nested layout code.
#include <gtest/gtest.h>

#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/view/html_view.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using span = gool::geom::range_t<int>;

struct ViewFloatsTest : ::testing::Test {
  dravin_test::floats_fixture fx;
  // A paragraph at x 20, y 10 inside the root.
  html::element* para = fx.box(fx.owner, "para", 150, 60, 0, {20, 10});
};

TEST_F(ViewFloatsTest, RootIsFoundOnceAndKept) {
  EXPECT_EQ(fx.v.get_bfc_root(para), fx.owner);
  EXPECT_EQ(fx.v.get_bfc_floats(), nullptr);  // never made by asking
  html::element* other = fx.box(para, "other", 10, 10);
  EXPECT_EQ(fx.v.get_bfc_root(other), fx.owner);
  // A scrolling box is a root of its own, but the kept root stands until
  // the layout replaces it.
  other->c_style->overflow_y = 3;
  other->c_style->refresh_layout();
  EXPECT_EQ(other->find_bfc_root(&fx.v), other);
  EXPECT_EQ(fx.v.get_bfc_root(other), fx.owner);
}

TEST_F(ViewFloatsTest, NoRootIsReported) {
  dravin_test::report_recorder rec;
  html::element* loose = fx.dom.el("loose");
  EXPECT_EQ(fx.v.get_bfc_root(loose), nullptr);
  EXPECT_TRUE(rec.saw("bfc_root && \"bfc\""));
}

struct span_case {
  const char* why;
  bool with_float;
  int y;
  span expected;
};

class LineSpan : public ViewFloatsTest, public ::testing::WithParamInterface<span_case> {};

TEST_P(LineSpan, InTheElementsCoordinates) {
  const span_case& c = GetParam();
  para->ldata->inner_border = {4, 0, 5, 0};
  para->ldata->inner_padding = {6, 0, 10, 0};
  if (c.with_float) fx.v.push_left_float(fx.box(fx.owner, "f", 50, 20), 0, fx.owner);
  const span s = fx.v.get_line_span(c.y, para);
  EXPECT_EQ(s.start, c.expected.start) << c.why;
  EXPECT_EQ(s.end, c.expected.end) << c.why;
}

const span_case spans[] = {
    {"no floats: the content extent less the inner frame", false, 0, {10, 135}},
    {"a float over x 0-50 of the root starts the span at 30", true, 5, {30, 150}},
    {"the float's bottom row (root y 20) still narrows", true, 10, {30, 150}},
    {"below the float the whole box", true, 11, {0, 150}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineSpan, ::testing::ValuesIn(spans));

TEST_F(ViewFloatsTest, NextFitYInTheElementsCoordinates) {
  EXPECT_EQ(fx.v.next_fit_y(para, 3, 500), 3);  // no floats: y unchanged
  fx.v.push_left_float(fx.box(fx.owner, "f", 100, 30), 0, fx.owner);
  // The float ends at root y 30, that is para y 20: the line fits at 21.
  EXPECT_EQ(fx.v.next_fit_y(para, 0, 100), 21);
}

TEST_F(ViewFloatsTest, PushedFloatsSitAtTheElementsY) {
  html::element* f = fx.box(para, "f", 40, 10);
  const span s = fx.v.push_right_float(f, 5, para);
  // Placed in the root at 5 + 10, against the para's right edge (root x
  // 170), kept in para's coordinates.
  EXPECT_EQ(f->ldata->pos, gool::geom::point_t<int>(110, 5));
  EXPECT_EQ(s.start, 0);
  EXPECT_EQ(s.end, 110);
  ASSERT_NE(fx.v.get_bfc_floats(), nullptr);
  EXPECT_EQ(fx.v.get_bfc_floats()->right_floats.size(), 1);
}

}  // namespace
