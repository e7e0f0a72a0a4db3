// Figures without a device: endpoint arcs against their centres worked out
// by hand, arcs as cubics checked against the ellipse they lie on, tight
// bounds against control-point bounds, the flattening tolerance measured on
// a circle, and the fill hit test by rule.
#include "platform/d2d/pl_d2d_geometry_figures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace platform::d2d;

constexpr double pi = 3.14159265358979323846;

figure_set one_figure(dpoint start, std::vector<segment> segs, bool closed = true) {
  figure_set s;
  figure f;
  f.start = start;
  f.closed = closed;
  f.segments = std::move(segs);
  s.figures.push_back(std::move(f));
  return s;
}

segment line(double x, double y) { return line_segment({x, y}); }

segment arc(double x, double y, double rx, double ry, bool clockwise, bool large) {
  return arc_segment({x, y}, arc_form{rx, ry, 0, clockwise, large});
}

TEST(GeometryArcs, EndpointArcsFindTheirCentres) {
  struct row {
    const char* what;
    dpoint from, to;
    arc_form a;
    dpoint centre;
    double rx, sweep;
  };
  const row rows[] = {
      // Clockwise on screen is towards growing angles (y down).
      {"quarter, clockwise, small", {1, 0}, {0, 1}, {1, 1, 0, true, false}, {0, 0}, 1, pi / 2},
      {"quarter, counter-clockwise, small", {1, 0}, {0, 1}, {1, 1, 0, false, false}, {1, 1}, 1, -pi / 2},
      {"three quarters, clockwise, large", {1, 0}, {0, 1}, {1, 1, 0, true, true}, {1, 1}, 1, 3 * pi / 2},
      {"three quarters, counter-clockwise, large", {1, 0}, {0, 1}, {1, 1, 0, false, true}, {0, 0}, 1, -3 * pi / 2},
      // Radii too small for the chord grow to half of it: a half turn.
      {"grown radius, clockwise", {0, 0}, {10, 0}, {1, 1, 0, true, false}, {5, 0}, 5, pi},
      {"grown radius, counter-clockwise", {0, 0}, {10, 0}, {2, 2, 0, false, true}, {5, 0}, 5, -pi},
  };
  for (const row& r : rows) {
    arc_centre k;
    ASSERT_TRUE(arc_to_centre(r.from, r.to, r.a, k)) << r.what;
    EXPECT_NEAR(k.centre.x, r.centre.x, 1e-9) << r.what;
    EXPECT_NEAR(k.centre.y, r.centre.y, 1e-9) << r.what;
    EXPECT_NEAR(k.rx, r.rx, 1e-9) << r.what;
    EXPECT_NEAR(k.sweep, r.sweep, 1e-9) << r.what;
  }
  arc_centre k;
  EXPECT_FALSE(arc_to_centre({1, 1}, {1, 1}, {5, 5, 0, true, false}, k)) << "equal ends";
  EXPECT_FALSE(arc_to_centre({0, 0}, {1, 1}, {0, 5, 0, true, false}, k)) << "zero radius";
}

TEST(GeometryArcs, CubicsStayOnTheRotatedEllipse) {
  // An ellipse 40 x 10 turned by 30 degrees, from one end of its long axis
  // to the other and back through the large arc.
  const double phi = 30 * pi / 180;
  const dpoint c{100, 50};
  const dpoint a{c.x + 40 * std::cos(phi), c.y + 40 * std::sin(phi)};
  const dpoint b{c.x - 40 * std::cos(phi), c.y - 40 * std::sin(phi)};
  std::vector<cubic_piece> pieces;
  arc_to_cubics(a, b, {40, 10, 30, true, false}, pieces);
  ASSERT_EQ(pieces.size(), 2u);  // a half turn in quarters
  EXPECT_EQ(pieces.back().p3.x, b.x);
  EXPECT_EQ(pieces.back().p3.y, b.y);
  double worst = 0;
  for (const cubic_piece& q : pieces)
    for (int i = 0; i <= 16; ++i) {
      const double t = i / 16.0, u = 1 - t;
      const double x = u * u * u * q.p0.x + 3 * u * u * t * q.c1.x + 3 * u * t * t * q.c2.x + t * t * t * q.p3.x;
      const double y = u * u * u * q.p0.y + 3 * u * u * t * q.c1.y + 3 * u * t * t * q.c2.y + t * t * t * q.p3.y;
      // Back into the ellipse's axes: (ex / 40)^2 + (ey / 10)^2 is 1.
      const double ex = (x - c.x) * std::cos(phi) + (y - c.y) * std::sin(phi);
      const double ey = -(x - c.x) * std::sin(phi) + (y - c.y) * std::cos(phi);
      worst = std::max(worst, std::fabs(std::hypot(ex / 40, ey / 10) - 1));
    }
  EXPECT_LT(worst, 3e-4);  // a quarter-turn cubic's own error
  pieces.clear();
  arc_to_cubics({0, 0}, {6, 8}, {0, 0, 0, true, false}, pieces);
  ASSERT_EQ(pieces.size(), 1u) << "a zero radius draws the chord";
  EXPECT_NEAR(pieces[0].c1.x, 2, 1e-12);
  EXPECT_NEAR(pieces[0].c1.y, 8.0 / 3, 1e-12);
}

TEST(GeometryBounds, CurvesCountByTheirExtremesNotTheirControls) {
  struct row {
    const char* what;
    figure_set s;
    affine m;
    double l, t, r, b;
  };
  const segment bulge = cubic_segment({0, 100}, {100, 100}, {100, 0});
  const segment quad = quadratic_segment({50, 100}, {100, 0});
  affine moved;
  moved.dx = 10;
  moved.dy = -5;
  affine turned;  // a quarter turn: (x, y) -> (-y, x)
  turned.m11 = 0;
  turned.m12 = 1;
  turned.m21 = -1;
  turned.m22 = 0;
  const row rows[] = {
      // The cubic (0,0) (0,100) (100,100) (100,0) peaks at y = 75.
      {"cubic", one_figure({0, 0}, {bulge}), affine{}, 0, 0, 100, 75},
      // The quadratic peaks at half its control's height.
      {"quadratic", one_figure({0, 0}, {quad}), affine{}, 0, 0, 100, 50},
      {"moved", one_figure({0, 0}, {quad}), moved, 10, -5, 110, 45},
      {"turned", one_figure({0, 0}, {quad}), turned, -50, 0, 0, 100},
      // A full circle of radius 10 around (20, 20) in two half arcs.
      {"circle of arcs", one_figure({30, 20}, {arc(10, 20, 10, 10, true, false), arc(30, 20, 10, 10, true, false)}),
       affine{}, 10, 10, 30, 30},
      // The bottom half only: clockwise from the right end passes y = 30.
      {"half circle", one_figure({30, 20}, {arc(10, 20, 10, 10, true, false)}, false), affine{}, 10, 20, 30, 30},
  };
  for (const row& r : rows) {
    double l = -1, t = -1, rr = -1, b = -1;
    ASSERT_TRUE(tight_bounds(r.s, r.m, l, t, rr, b)) << r.what;
    EXPECT_NEAR(l, r.l, 1e-4) << r.what;
    EXPECT_NEAR(t, r.t, 1e-4) << r.what;
    EXPECT_NEAR(rr, r.r, 1e-4) << r.what;
    EXPECT_NEAR(b, r.b, 1e-4) << r.what;
  }
  double l = 7, t = 7, rr = 7, b = 7;
  EXPECT_FALSE(tight_bounds(figure_set{}, affine{}, l, t, rr, b));
  EXPECT_EQ(l, 7);
}

TEST(GeometryFlattening, PointsStayWithinTheTolerance) {
  // A circle of radius 100: every flattened edge's middle lies within the
  // tolerance (plus the cubic's own 0.03 px) of the circle, and no finer
  // than needed.
  const figure_set circle =
      one_figure({200, 100}, {arc(0, 100, 100, 100, true, false), arc(200, 100, 100, 100, true, false)});
  for (double tol : {1.0, 0.25, 0.01}) {
    const std::vector<polygon> polys = flatten(circle, affine{}, tol);
    ASSERT_EQ(polys.size(), 1u);
    const polygon& p = polys[0];
    double worst = 0;
    for (size_t i = 0; i < p.size(); ++i) {
      const dpoint a = p[i], b = p[(i + 1) % p.size()];
      for (double f : {0.0, 0.5}) {
        const double x = a.x + (b.x - a.x) * f - 100, y = a.y + (b.y - a.y) * f - 100;
        worst = std::max(worst, std::fabs(std::hypot(x, y) - 100));
      }
    }
    EXPECT_LE(worst, tol + 0.03) << tol;
    // The chord of sagitta tol on radius 100 spans 2 sqrt(200 tol): that
    // many edges and a margin for the quarter pieces.
    const double needed = 2 * pi * 100 / (2 * std::sqrt(200 * tol));
    EXPECT_LE(double(p.size()), 2 * needed + 8) << tol;
  }
}

TEST(GeometryFlattening, HollowFiguresAreLeftOutOfTheFill) {
  figure_set s = one_figure({0, 0}, {line(10, 0), line(10, 10)});
  s.figures[0].filled = false;
  EXPECT_TRUE(flatten(s, affine{}, 0).empty());
  EXPECT_EQ(flatten(s, affine{}, 0, true).size(), 1u);
}

TEST(GeometryHitTest, RulesDecideOverlapsAndHoles) {
  // Two squares, the second inside the first, both clockwise; then the
  // inner one turned the other way.
  const polygon outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const polygon inner_same{{3, 3}, {7, 3}, {7, 7}, {3, 7}};
  const polygon inner_reversed{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
  struct row {
    const char* what;
    polygon inner;
    fill_rule rule;
    bool centre, ring;
  };
  const row rows[] = {
      {"same turn, even-odd", inner_same, fill_rule::EVEN_ODD, false, true},
      {"same turn, non-zero", inner_same, fill_rule::NON_ZERO, true, true},
      {"reversed, even-odd", inner_reversed, fill_rule::EVEN_ODD, false, true},
      {"reversed, non-zero", inner_reversed, fill_rule::NON_ZERO, false, true},
  };
  for (const row& r : rows) {
    const std::vector<polygon> polys{outer, r.inner};
    EXPECT_EQ(polygons_contain(polys, r.rule, {5, 5}), r.centre) << r.what;
    EXPECT_EQ(polygons_contain(polys, r.rule, {1, 5}), r.ring) << r.what;
    EXPECT_FALSE(polygons_contain(polys, r.rule, {11, 5})) << r.what;
    // The ray from (1, 3) runs through the inner square's top corners and
    // along its top edge: each side it crosses counts once.
    EXPECT_EQ(polygons_contain(polys, r.rule, {1, 3}), r.ring) << r.what;
  }
}

}  // namespace
