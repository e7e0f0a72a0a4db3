// The gradient brushes of backgrounds and foregrounds: the geometry of the
// gradient line or circle for a rectangle, from start points, extents,
// angles, centres and size keywords.
#include "engine/html/paint/html_gradient_brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::len;
using gool::pointf;
using rect = gool::geom::rect_t<int>;

constexpr float pi = 3.14159265f;

// Declaration order matters here: e is created through dom, so dom has to be constructed first.
// The element's own style is shared by the rows of a test, so whatever a row sets there stays
// until it is overwritten.
struct GradientBrushTest : ::testing::Test {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  GradientBrushTest() { dravin_test::own_style(e).display = 3; }

  // Returns null both when no brush was made and when it is of another type, so a caller's
  // ASSERT_TRUE covers both cases and the cast below only sees a linear brush. The returned handle
  // is constructed before the local b is destroyed.
  tool::handle<gool::linear_brush> linear(const html::linear_gradient& g, const rect& r) {
    tool::handle<gool::brush> b;
    html::make_gradient_brush(b, &v, r, e, &g);
    if (!b || b->type() != gool::brush::LINEAR) return nullptr;
    return static_cast<gool::linear_brush*>(b.ptr());
  }
};

// The tolerance of 0.01 absorbs float rounding from pi and the projections, yet still tells apart
// points that differ by the half pixel of the pixel centres.
void expect_point(pointf got, pointf want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01) << what;
  EXPECT_NEAR(got.y, want.y, 0.01) << what;
}

TEST_F(GradientBrushTest, LinearGeometry) {
  struct row {
    const char* sx;
    const char* sy;
    const char* ex;
    const char* ey;
    // Radians with y growing downwards, so pi / 2 points down. NAN and 0 are different inputs:
    // without a start, NAN runs from top to bottom and 0 from left to right.
    float angle;  // NAN: none
    bool mirrored;
    // The ends may lie outside the rectangle. For 3 * pi / 4 the way from the centre (110, 70) to
    // the corner (10, 120) is (-100, 50); projected on the direction it becomes (-75, 75), which
    // gives the end (35, 145) and, mirrored through the centre, the start (185, -5).
    pointf start;
    pointf end;
    const char* why;
  };
  // The rectangle (10, 20)-(210, 120): 200 by 100, centre (110, 70).
  const row rows[] = {
      {"0px",
       "50px",
       "",
       "",
       NAN,
       false,
       {10.5f, 70.5f},
       {210.5f, 70.5f},
       "a start alone runs through the centre to the mirrored point, both on pixel centres (not tilted)"},
      {"100%",
       "0px",
       "50px",
       "0px",
       NAN,
       false,
       {160.5f, 19.5f},
       {210.5f, 19.5f},
       "start 100% with an extent of 50 on 200 pixels starts at x1 + 200 - 50 + 0.5"},
      {"0%",
       "0px",
       "-40px",
       "0px",
       NAN,
       false,
       {50.5f, 19.5f},
       {10.5f, 19.5f},
       "a negative extent from a percentage runs backwards from its far end"},
      {"",
       "",
       "",
       "",
       NAN,
       false,
       {110.5f, 20.5f},
       {110.5f, 120.5f},
       "neither a start nor an angle: from the top edge's middle down, as \"to bottom\""},
      {"", "", "", "", 0, false, {10, 70}, {210, 70}, "angle 0 without a start: left to right through the centre"},
      {"", "", "", "", 0, true, {210, 70}, {10, 70}, "the left-to-right mapping exchanges the ends"},
      {"", "", "", "", pi / 2, false, {110, 20}, {110, 120}, "a quarter turn runs downwards"},
      {"", "", "", "", -pi / 2, false, {110, 120}, {110, 20}, "minus a quarter turn runs upwards"},
      {"",
       "",
       "",
       "",
       3 * pi / 4,
       false,
       {185, -5},
       {35, 145},
       "towards the bottom-left the line reaches from the top-right corner's projection to the bottom-left one's"},
      {"", "", "", "", -pi / 4, false, {35, 145}, {185, -5}, "towards the top-right: the same line the other way"},
      {"", "", "", "", 7 * pi / 4, false, {35, 145}, {185, -5}, "the same direction a turn later"},
      {"0px",
       "0px",
       "",
       "",
       pi / 4,
       false,
       {10.5f, 20.5f},
       {160, 170},
       "an angle from a start ends at the projection of the far corner"},
      {"0px",
       "0px",
       "20px",
       "10px",
       0,
       false,
       {10, 25},
       {30, 25},
       "an angle with an extent turns about the middle of the extent's box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::linear_gradient g;
    g.add_stop(tool::float_v(), gool::color_v(gool::argb(255, 0, 0, 255)));
    g.add_stop(tool::float_v(), gool::color_v(gool::argb(0, 0, 255, 255)));
    g.start = html::length_pair_v(len(r.sx), len(r.sy));
    g.end = html::length_pair_v(len(r.ex), len(r.ey));
    // A NaN compares unequal even to itself, hence isnan. Skipping the assignment leaves the
    // gradient's angle unset, which selects a different geometry than an angle of 0.
    if (!std::isnan(r.angle)) g.angle = r.angle;
    // Written for unmirrored rows too: the style outlives the row, and a mapping left from the
    // mirrored one would exchange the ends of those after it.
    dravin_test::own_style(e).mapping = r.mirrored ? (3 << 12) : 0;
    tool::handle<gool::linear_brush> b = linear(g, rect(10, 20, 210, 120));
    ASSERT_TRUE(b);
    expect_point(b->start, r.start, "start");
    expect_point(b->end, r.end, "end");
    ASSERT_EQ(b->stops.size(), 2);
    EXPECT_EQ(b->stops[0].position.val(), 0.0f) << "stops without positions spread evenly";
    EXPECT_EQ(b->stops[1].position.val(), 1.0f);
  }
}

// Calls the helper directly, without an element or a view, so a failure here separates the
// projection from the choice of start and extent.
TEST_F(GradientBrushTest, AngleHelpersPointTheEndAlongTheAngle) {
  // Projection of the way to the corner the direction points into.
  const rect r(0, 0, 100, 100);
  struct row {
    float angle;
    pointf start;
    pointf end;
    const char* why;
  };
  // The corner is picked by the angle's quadrant after it is brought into one turn. For -pi / 2
  // from (50, 100) the top-left corner is (-50, -100) away, and 100 of that lies along the upward
  // direction, giving (50, 0). Projecting towards the bottom-right corner instead would give
  // length 0 and an end equal to the start.
  const row rows[] = {
      {0, {0, 50}, {100, 50}, "towards the bottom-right corner, horizontally"},
      {pi, {100, 50}, {0, 50}, "a half turn heads for the bottom-left corner"},
      {3 * pi / 2, {50, 100}, {50, 0}, "three quarters: the top-left corner"},
      {-pi / 2, {50, 100}, {50, 0}, "a negative angle counts from a whole turn, so the end still lies ahead"},
      {2 * pi + pi / 2, {50, 0}, {50, 100}, "whole turns are removed first"},
  };
  for (const row& rw : rows) {
    SCOPED_TRACE(rw.why);
    expect_point(html::gradient_end_for_angle(rw.angle, rw.start, r), rw.end, "end");
  }
}

// Centres sit half a pixel before the computed position: 50% of 100 gives 49.5. Sides are measured
// from there, so the closest is 49.5 away and the farthest 50.5.
TEST_F(GradientBrushTest, RadialGeometry) {
  struct row {
    // In these rows 2 is an ellipse, 1 a circle, and 0 goes with explicit radii.
    int shape;
    // As the rows use it: 0 closest side, 1 closest corner, 2 farthest side, 3 farthest corner.
    int size;
    const char* cx;
    const char* cy;
    const char* rx;
    const char* ry;
    // Mirroring comes after the half-pixel shift: a centre of 20px becomes 19.5 and then 100 -
    // 19.5 = 80.5. The other order would give 79.5.
    bool mirrored;
    pointf center;
    float radius_x;
    float radius_y;
    const char* why;
  };
  // The rectangle (0, 0)-(100, 50).
  const row rows[] = {
      {2,
       3,
       "50%",
       "50%",
       "",
       "",
       false,
       {49.5f, 24.5f},
       50.5f * 1.41421f,
       25.5f * 1.41421f,
       "an ellipse to the farthest corner: the farthest sides times the square root of 2"},
      {2, 0, "50%", "50%", "", "", false, {49.5f, 24.5f}, 49.5f, 24.5f, "an ellipse to the closest sides"},
      {1, 0, "30%", "50%", "", "", false, {29.5f, 24.5f}, 24.5f, 24.5f, "a circle to the closest side"},
      {1, 2, "30%", "50%", "", "", false, {29.5f, 24.5f}, 70.5f, 70.5f, "a circle to the farthest side"},
      {1, 1, "0px", "0px", "", "", false, {-0.5f, -0.5f}, 0.70711f, 0.70711f, "a circle to the closest corner"},
      {1, 3, "0px", "0px", "", "", false, {-0.5f, -0.5f}, 112.4750f, 112.4750f, "to the farthest corner"},
      {0, 0, "20px", "10px", "20px", "8px", false, {19.5f, 9.5f}, 19.5f, 7.5f, "explicit radii"},
      {0,
       0,
       "20px",
       "10px",
       "20px",
       "8px",
       true,
       {80.5f, 9.5f},
       19.5f,
       7.5f,
       "the left-to-right mapping mirrors the centre in the rectangle"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::radial_gradient g(r.shape, r.size);
    g.add_stop(tool::float_v(), gool::color_v(gool::argb(255, 0, 0, 255)));
    g.add_stop(tool::float_v(), gool::color_v(gool::argb(0, 0, 255, 255)));
    g.center = html::length_pair_v(len(r.cx), len(r.cy));
    g.radii = html::length_pair_v(len(r.rx), len(r.ry));
    dravin_test::own_style(e).mapping = r.mirrored ? (3 << 12) : 0;
    tool::handle<gool::brush> b;
    html::make_gradient_brush(b, &v, rect(0, 0, 100, 50), e, &g);
    // The null test has to come first, as type() is called through the handle; the cast below
    // relies on the type checked here.
    ASSERT_TRUE(b && b->type() == gool::brush::RADIAL);
    const auto* rb = static_cast<const gool::radial_brush*>(b.ptr());
    expect_point(rb->center, r.center, "centre");
    EXPECT_NEAR(rb->radii.x, r.radius_x, 0.01);
    EXPECT_NEAR(rb->radii.y, r.radius_y, 0.01);
  }
}

TEST_F(GradientBrushTest, NullKindMakesNoBrush) {
  // The handle starts out holding a solid brush, so the test can tell a handle that was cleared
  // from one that was left untouched.
  tool::handle<gool::brush> b = new gool::solid_brush(gool::argb(1, 2, 3, 255));
  html::make_gradient_brush(b, &v, rect(0, 0, 10, 10), e, html::shared_null_gradient());
  EXPECT_FALSE(b);
}

}  // namespace
