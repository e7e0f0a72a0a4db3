// The arcs of gool::path on the recording path: the segments they issue,
// and the endpoint arc against an independent centre conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/gool/gool_graphics.h"
#include "tests/support/fuzz_corpus.h"
#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::recording_path;
using gool::pointf;
using gool::sizef;

const float pi = float(M_PI);

TEST(PathArc, Segments) {
  struct row {
    bool empty_path;
    pointf center;
    sizef radii;
    float start, sweep;
    bool relative;
    std::string expected;
    const char* why;
  };
  // Arc operations read as centre, radii, start angle and sweep. In the last row the current point
  // is (-5,5), so the relative centre (5,0) becomes (0,5) and the arc starts a radius of 2 to its
  // right, at (2,5).
  const row rows[] = {
      {true, pointf(0, 0), sizef(10, 10), 0, 2 * pi, false,
       "M 10,0 R 0,0 10,10 0 1.5708 R 0,0 10,10 1.5708 1.5708 R 0,0 10,10 3.14159 1.5708 "
       "R 0,0 10,10 4.71239 1.5708 R 0,0 10,10 6.28319 0",
       "a full turn: a move to the start, four quarters, then a zero remainder"},
      {false, pointf(0, 0), sizef(10, 5), 0, -pi / 4, false, "L 10,0 R 0,0 10,5 0 -0.785398",
       "a negative eighth: a line to the start, no quarter turn"},
      {true, pointf(3, 4), sizef(0, 10), 1, 1, false, "M 3,4", "no radius: only to the centre"},
      {false, pointf(3, 4), sizef(10, 1e-6f), 1, 1, false, "L 3,4", "a tiny radius: a line to the centre"},
      {true, pointf(0, 0), sizef(1, 1), 0, 5 * pi / 2 + 0.25f, false,
       "M 1,0 R 0,0 1,1 0 1.5708 R 0,0 1,1 1.5708 1.5708 R 0,0 1,1 3.14159 1.5708 R 0,0 1,1 4.71239 1.5708 "
       "R 0,0 1,1 6.28319 0.25",
       "five quarters and a bit: four quarters, then what is left after all five"},
      {false, pointf(5, 0), sizef(2, 2), 0, pi / 2, true, "L 2,5 R 0,5 2,2 0 1.5708 R 0,5 2,2 1.5708 0",
       "a relative centre is taken from the current point"},
  };
  for (const row& r : rows) {
    recording_path p;
    if (!r.empty_path) p.move_to(pointf(-5, 5), false);
    const size_t before = p.ops.size();
    p.arc(r.center, r.radii, r.start, r.sweep, r.relative);
    std::string got;
    for (size_t i = before; i < p.ops.size(); ++i) got += (got.empty() ? "" : " ") + p.ops[i];
    EXPECT_EQ(got, r.expected) << r.why;
  }
}

TEST(PathArc, Tangent) {
  struct row {
    bool empty_path;
    pointf p1, p2;
    float radius;
    bool relative;
    std::string expected;
    const char* why;
  };
  // The arc starts at radius / tan(half the corner angle) from p1. For the right angle that is 5 /
  // tan(45°) = 5, so x = 5; for the 45° corner it is 5 / tan(22.5°) = 12.0711, so x = 10 - 12.0711
  // = -2.07107, and the sweep is pi - pi/4 = 2.35619.
  const row rows[] = {
      {false, pointf(10, 0), pointf(10, 10), 5, false, "L 5,0 R 5,5 5,5 4.71239 1.5708",
       "the corner (0,0) (10,0) (10,10): a quarter circle about (5,5) from 3/2 pi"},
      {false, pointf(10, 0), pointf(0, 10), 5, false, "L -2.07107,0 R -2.07107,5 5,5 4.71239 2.35619",
       "an acute corner: the circle touches the first line's extension"},
      {false, pointf(10, 0), pointf(10, -10), 5, false, "L 5,0 R 5,-5 5,5 1.5708 -1.5708",
       "a corner turning the other way sweeps backwards"},
      {false, pointf(10, 0), pointf(20, 0), 5, false, "L 10,0", "p1 between p0 and p2: a line to p1"},
      {false, pointf(10, 0), pointf(5, 0), 5, false, "L 10,0", "p2 on p0's side: a line to p1, not far beyond p0"},
      {false, pointf(0, 0), pointf(10, 10), 5, false, "L 0,0", "p1 on p0"},
      {false, pointf(10, 0), pointf(10, 10), 0, false, "L 10,0", "radius 0"},
      {true, pointf(10, 0), pointf(10, 10), 5, false, "F 0,0 filled L 5,0 R 5,5 5,5 4.71239 1.5708",
       "an empty path starts a figure at (0, 0) first"},
  };
  for (const row& r : rows) {
    recording_path p;
    if (!r.empty_path) p.move_to(pointf(0, 0), false);
    const size_t before = p.ops.size();
    p.tangent_arc_to(r.p1, r.p2, r.radius, r.relative);
    std::string got;
    for (size_t i = before; i < p.ops.size(); ++i) got += (got.empty() ? "" : " ") + p.ops[i];
    EXPECT_EQ(got, r.expected) << r.why;
  }
  // Relative points are offsets from the current point.
  recording_path p;
  p.move_to(pointf(100, 200), false);
  // p1 becomes (110,200) and p2 (110,210): the first row's corner moved by (100,200), so the radii
  // and angles stay as there.
  p.tangent_arc_to(pointf(10, 0), pointf(10, 10), 5, true);
  EXPECT_EQ(p.text(), "M 100,200 L 105,200 R 105,205 5,5 4.71239 1.5708");
}

// The cubic segments the composed endpoint arc issued: start, both
// control points, end.
struct cubic {
  double x[4], y[4];
  // The point at t = 1/2.
  double mid_x() const { return (x[0] + 3 * x[1] + 3 * x[2] + x[3]) / 8; }
  double mid_y() const { return (y[0] + 3 * y[1] + 3 * y[2] + y[3]) / 8; }
};

// Reads the cubics back from the recorded text. An operation of another kind is skipped without
// moving the start point, so the result holds only if start is where the first cubic begins and
// the cubics follow one another directly.
std::vector<cubic> cubics_of(const recording_path& p, pointf start) {
  std::vector<cubic> out;
  double px = start.x, py = start.y;
  for (const std::string& op : p.ops) {
    cubic c;
    if (std::sscanf(op.c_str(), "C %lf,%lf %lf,%lf %lf,%lf", &c.x[1], &c.y[1], &c.x[2], &c.y[2], &c.x[3], &c.y[3]) != 6)
      continue;
    c.x[0] = px;
    c.y[0] = py;
    px = c.x[3];
    py = c.y[3];
    out.push_back(c);
  }
  return out;
}

// The endpoint arc converted to its centre form another way: both end
// points mapped onto the unit circle, the two centres found from the chord
// and its perpendicular, the one kept whose arc in the sweep direction has
// the asked size.
struct centre_arc {
  // phi turns the ellipse's axes, theta1 is the start angle on the unit circle and delta the
  // signed sweep; t = theta1 gives the start point and theta1 + delta the end.
  double cx, cy, rx, ry, phi, theta1, delta;
  double px(double t) const { return cx + std::cos(phi) * rx * std::cos(t) - std::sin(phi) * ry * std::sin(t); }
  double py(double t) const { return cy + std::sin(phi) * rx * std::cos(t) + std::cos(phi) * ry * std::sin(t); }
};

// Both radii must be above zero and the end points distinct: the code divides by the radii and by
// the chord length d.
centre_arc reference(double x0, double y0, double x1, double y1, double rx, double ry, double phi, bool large,
                     bool sweep) {
  // The radii are captured by reference, so the calls made after they have grown use the new
  // values.
  auto to_unit = [&](double x, double y, double& u, double& v) {
    const double a = std::cos(phi) * x + std::sin(phi) * y, b = -std::sin(phi) * x + std::cos(phi) * y;
    u = a / rx;
    v = b / ry;
  };
  double u0, v0, u1, v1;
  to_unit(x0, y0, u0, v0);
  to_unit(x1, y1, u1, v1);
  // In this space the ellipse is a circle of radius 1, so a chord longer than 2 cannot fit. A
  // chord of 30 with radii of 5 gives d = 6, and growing by d / 2 = 3 gives radii of 15 and d = 2.
  double d = std::hypot(u1 - u0, v1 - v0);
  if (d > 2) {  // radii too small: grow them until the chord is a diameter
    rx *= d / 2;
    ry *= d / 2;
    to_unit(x0, y0, u0, v0);
    to_unit(x1, y1, u1, v1);
    d = 2;
  }
  // The distance from the chord's middle to the centre, by Pythagoras: 0 for a diameter, near 1
  // for a short chord.
  const double h = std::sqrt(std::fmax(0, 1 - d * d / 4));
  const double mu = (u0 + u1) / 2, mv = (v0 + v1) / 2;
  const double nu = -(v1 - v0) / d, nv = (u1 - u0) / d;
  centre_arc best{};
  for (int side : {1, -1}) {
    const double cu = mu + side * h * nu, cv = mv + side * h * nv;
    const double a0 = std::atan2(v0 - cv, u0 - cu), a1 = std::atan2(v1 - cv, u1 - cu);
    double delta = a1 - a0;
    // The difference of two atan2 values can lie either side of zero; whole turns are added or
    // taken off until its sign matches the sweep, so equal angles would count as a full turn.
    if (sweep) {
      while (delta <= 0) delta += 2 * M_PI;
    } else {
      while (delta >= 0) delta -= 2 * M_PI;
    }
    // Of the two centres, one gives an arc above half a turn and the other below, and the large
    // flag picks. With h near 0 both centres fall together and the arc is half a turn either way,
    // so the flag can decide nothing and the first is taken.
    if ((std::fabs(delta) > M_PI + 1e-9) != large && h > 1e-9) continue;
    best = centre_arc{std::cos(phi) * cu * rx - std::sin(phi) * cv * ry,
                      std::sin(phi) * cu * rx + std::cos(phi) * cv * ry,
                      rx,
                      ry,
                      phi,
                      a0,
                      delta};
    break;
  }
  return best;
}

TEST(PathArcTo, HalfCircleExample) {
  // From (0,0) to (20,0), radius 10, both flags clear: the half-ellipse
  // rule picks the long way round the centre (10, 0), drawn as three
  // cubics through (10, 10).
  recording_path p;
  p.move_to(pointf(0, 0), false);
  // The qualified name calls gool::path's own arc_to directly and not an override in the recording
  // path, since it is the composed cubics that are under test.
  p.gool::path::arc_to(pointf(20, 0), sizef(10, 10), 0, false, false, false);
  const std::vector<cubic> c = cubics_of(p, pointf(0, 0));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c.back().x[3], 20, 1e-4);
  EXPECT_NEAR(c.back().y[3], 0, 1e-4);
  // The middle of the second of three equal segments is the middle of the whole arc, here the
  // point opposite the chord at one radius from the centre.
  EXPECT_NEAR(c[1].mid_x(), 10, 1e-4);
  EXPECT_NEAR(c[1].mid_y(), 10, 1e-4);

  // Radii too small for the chord grow (by the square root of lambda) so
  // that the arc ends where it should; a zero radius is a line.
  recording_path q;
  q.move_to(pointf(0, 0), false);
  q.gool::path::arc_to(pointf(30, 0), sizef(5, 5), 0, false, true, false);
  const std::vector<cubic> d = cubics_of(q, pointf(0, 0));
  ASSERT_EQ(d.size(), 3u);
  EXPECT_NEAR(d.back().x[3], 30, 1e-4);
  EXPECT_NEAR(d[1].mid_x(), 15, 1e-3);  // the top of the half circle of radius 15
  EXPECT_NEAR(d[1].mid_y(), -15, 1e-3);
  recording_path r;
  r.move_to(pointf(1, 1), false);
  r.gool::path::arc_to(pointf(9, 9), sizef(0, 5), 0, false, false, false);
  EXPECT_EQ(r.text(), "M 1,1 L 9,9");
}

TEST(PathArcTo, AgainstReference) {
  dravin_test::corpus_random rnd(20240611);
  for (int i = 0; i < 400; ++i) {
    auto coord = [&rnd] { return float(int(rnd.next(2001)) - 1000) / 10.0f; };
    const pointf from(coord(), coord()), to(coord(), coord());
    // The + 1 keeps the radii above zero; a zero radius gives a line, and with no cubic to read
    // the assertion below would fail.
    const sizef radii(float(rnd.next(1500) + 1) / 10.0f, float(rnd.next(1500) + 1) / 10.0f);
    const float phi = float(rnd.next(6283)) / 1000.0f;
    const bool large = rnd.next(2), sweep = rnd.next(2);
    recording_path p;
    p.move_to(from, false);
    p.gool::path::arc_to(to, radii, phi, large, sweep, false);
    const std::vector<cubic> c = cubics_of(p, from);
    const centre_arc ref = reference(from.x, from.y, to.x, to.y, radii.x, radii.y, phi, large, sweep);
    ASSERT_FALSE(c.empty());
    // The allowance grows with the radii, after any enlargement, because the gap between a cubic
    // and a true arc grows with them as well.
    const double tol = 1e-3 * std::fmax(1.0, std::fmax(ref.rx, ref.ry));
    const size_t n = c.size();
    for (size_t k = 0; k < n; ++k) {
      // Each segment's ends and its midpoint lie on the reference arc at
      // evenly spaced angles.
      for (double s : {0.0, 0.5, 1.0}) {
        const double t = ref.theta1 + (double(k) + s) / double(n) * ref.delta;
        const double x = s == 0.5 ? c[k].mid_x() : c[k].x[s == 0 ? 0 : 3];
        const double y = s == 0.5 ? c[k].mid_y() : c[k].y[s == 0 ? 0 : 3];
        ASSERT_NEAR(x, ref.px(t), tol) << "case " << i << " segment " << k << " at " << s;
        ASSERT_NEAR(y, ref.py(t), tol) << "case " << i << " segment " << k << " at " << s;
      }
    }
    // Segments cover at most a quarter turn each (one more where the turn
    // is a whole number of quarters, which rounding may put either side).
    const double quarters = std::fabs(ref.delta) / (M_PI / 2);
    // A sweep of 200 degrees is 2.22 quarters and takes 3 segments. Exactly 2 quarters may compute
    // as 1.9999999 or 2, which truncates to 1 or 2, so such cases are left unchecked.
    if (std::fabs(quarters - std::round(quarters)) > 1e-6) {
      EXPECT_EQ(n, size_t(quarters) + 1) << "case " << i;
    }
  }
}

TEST(PathFigures, ComposedFromPrimitives) {
  struct row {
    std::function<void(gool::path&)> build;
    std::string expected;
    const char* why;
  };
  const gool::sizef zero[4] = {};
  // Read against the expected text, the radii run clockwise from the top left: 2 top left, 4 top
  // right, 6 bottom right, 8 bottom left. The bottom-left control lies 0.4477 * 8 = 3.58172 from
  // the corner, so its y is 20 - 3.58172 = 16.4183.
  const gool::sizef round[4] = {sizef(2, 2), sizef(4, 4), sizef(6, 6), sizef(8, 8)};
  const pointf tri[3] = {pointf(0, 0), pointf(10, 0), pointf(0, 10)};
  const row rows[] = {
      {[](gool::path& p) {
         p.move_to(pointf(1, 2));
         p.h_line_to(5, true);
       },
       "M 1,2 L 6,2", "a relative horizontal line moves by x along the current y"},
      {[](gool::path& p) {
         p.move_to(pointf(1, 2));
         p.h_line_to(5, false);
       },
       "M 1,2 L 5,2", "an absolute one goes to x"},
      {[](gool::path& p) {
         p.move_to(pointf(1, 2));
         p.v_line_to(5, true);
         p.v_line_to(1, false);
       },
       "M 1,2 L 1,7 L 1,1", "vertical lines keep x"},
      {[](gool::path& p) { p.add_rect(gool::rectf(1, 2, 11, 22)); }, "F 1,2 filled L 11,2 L 11,22 L 1,22 Z",
       "a rectangle from its top-left corner, clockwise on screen"},
      {[&](gool::path& p) { p.gool::path::add_rounded_rect(pointf(0, 0), sizef(20, 10), zero); },
       "M 0,0 L 0,10 C 0,10 0,10 0,10 L 20,10 C 20,10 20,10 20,10 L 20,0 C 20,0 20,0 20,0 L 0,0 C 0,0 0,0 0,0 Z",
       "zero radii: a closed rectangle with degenerate corner curves, down the left edge first"},
      {[&](gool::path& p) { p.gool::path::add_rounded_rect(pointf(0, 0), sizef(20, 20), round); },
       "M 0,2 L 0,12 C 0,16.4183 3.58172,20 8,20 L 14,20 C 17.3137,20 20,17.3137 20,14 L 20,4 C 20,1.79086 "
       "18.2091,0 16,0 L 2,0 C 0.89543,0 0,0.89543 0,2 Z",
       "corner controls 0.4477 of the radius from the corner; radii used as given"},
      {[&](gool::path& p) { p.add_polygons(tool::slice<pointf>(tri, 3u), tool::slice<pointf>()); },
       "F 0,0 filled L 10,0 L 0,10 Z M 0,0 Z", "an empty inner ring is a closed figure at (0, 0)"},
      {[&](gool::path& p) { p.add_polygons(tool::slice<pointf>(), tool::slice<pointf>(tri, 3u)); }, "",
       "no outer ring: nothing"},
  };
  for (const row& r : rows) {
    recording_path p;
    r.build(p);
    EXPECT_EQ(p.text(), r.expected) << r.why;
  }
  recording_path ring;
  // Equal outer and inner rings enclose each point twice; under the even-odd rule that is outside,
  // and the inner ring cuts a hole. This needs the flag.
  ring.add_polygons(tool::slice<pointf>(tri, 3u), tool::slice<pointf>(tri, 3u));
  EXPECT_TRUE(ring.even_odd) << "a ring is even-odd";
}

}  // namespace
