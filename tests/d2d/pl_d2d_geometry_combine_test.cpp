// Boolean combination of flattened areas: exact outlines of rectangles,
// holes turning the other way, and, for overlapping shapes with curves and
// self-crossings, every point of a grid against the point-in-polygon test
// of the operands (an independent oracle), plus the lens area of two
// circles against its closed form.
#include "platform/d2d/pl_d2d_geometry_combine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace platform::d2d;

constexpr double pi = 3.14159265358979323846;

polygon rect(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

polygon circle(double cx, double cy, double r, int n = 96) {
  polygon p;
  for (int i = 0; i < n; ++i) p.push_back({cx + r * std::cos(2 * pi * i / n), cy + r * std::sin(2 * pi * i / n)});
  return p;
}

double total_area(const std::vector<polygon>& ps) {
  double a = 0;
  for (const polygon& p : ps) a += signed_area(p);
  return a;
}

bool expected_inside(bool a, bool b, combine_op op) {
  switch (op) {
    case combine_op::UNION: return a || b;
    case combine_op::INTERSECT: return a && b;
    case combine_op::XOR: return a != b;
    case combine_op::EXCLUDE: return a && !b;
  }
  return false;
}

// The distance from p to the nearest edge of any polygon.
double to_edges(const std::vector<polygon>& ps, dpoint p) {
  double best = 1e300;
  for (const polygon& q : ps)
    for (size_t i = 0; i < q.size(); ++i) {
      const dpoint a = q[i], b = q[(i + 1) % q.size()];
      const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
  return best;
}

TEST(GeometryCombine, OverlappingRectanglesGiveExactOutlines) {
  const std::vector<polygon> a{rect(0, 0, 20, 20)}, b{rect(10, 10, 30, 30)};
  struct row {
    const char* what;
    combine_op op;
    size_t loops;
    size_t corners;  // of all loops together
    double area;
  };
  const row rows[] = {
      {"union", combine_op::UNION, 1, 8, 700},
      {"intersect: the overlap", combine_op::INTERSECT, 1, 4, 100},
      {"exclude: the first minus the second", combine_op::EXCLUDE, 1, 6, 300},
      {"xor: two L shapes", combine_op::XOR, 2, 12, 600},
  };
  for (const row& r : rows) {
    const std::vector<polygon> out = combine_areas({&a, fill_rule::NON_ZERO}, {&b, fill_rule::NON_ZERO}, r.op);
    ASSERT_EQ(out.size(), r.loops) << r.what;
    size_t corners = 0;
    for (const polygon& p : out) {
      corners += p.size();
      EXPECT_GT(signed_area(p), 0) << r.what << ": outer loops run clockwise";
      for (const dpoint& q : p) {
        EXPECT_EQ(std::fmod(q.x, 10.0), 0) << r.what;
        EXPECT_EQ(std::fmod(q.y, 10.0), 0) << r.what;
      }
    }
    EXPECT_EQ(corners, r.corners) << r.what << ": no seams between bands";
    EXPECT_DOUBLE_EQ(total_area(out), r.area) << r.what;
  }
  const std::vector<polygon> overlap =
      combine_areas({&a, fill_rule::NON_ZERO}, {&b, fill_rule::NON_ZERO}, combine_op::INTERSECT);
  const polygon want = rect(10, 10, 20, 20);
  ASSERT_EQ(overlap[0].size(), 4u);
  for (const dpoint& q : want) EXPECT_NE(std::find(overlap[0].begin(), overlap[0].end(), q), overlap[0].end());
}

TEST(GeometryCombine, AHoleTurnsTheOtherWay) {
  const std::vector<polygon> a{rect(0, 0, 30, 30)}, b{rect(10, 10, 20, 20)};
  const std::vector<polygon> out =
      combine_areas({&a, fill_rule::NON_ZERO}, {&b, fill_rule::NON_ZERO}, combine_op::EXCLUDE);
  ASSERT_EQ(out.size(), 2u);
  const double a0 = signed_area(out[0]), a1 = signed_area(out[1]);
  EXPECT_DOUBLE_EQ(std::max(a0, a1), 900);
  EXPECT_DOUBLE_EQ(std::min(a0, a1), -100);
  for (fill_rule rule : {fill_rule::EVEN_ODD, fill_rule::NON_ZERO}) {
    EXPECT_FALSE(polygons_contain(out, rule, {15, 15}));
    EXPECT_TRUE(polygons_contain(out, rule, {5, 15}));
  }
  // Disjoint operands: intersect is empty, union keeps both.
  const std::vector<polygon> far{rect(100, 100, 110, 110)};
  EXPECT_TRUE(combine_areas({&a, fill_rule::NON_ZERO}, {&far, fill_rule::NON_ZERO}, combine_op::INTERSECT).empty());
  EXPECT_EQ(combine_areas({&a, fill_rule::NON_ZERO}, {&far, fill_rule::NON_ZERO}, combine_op::UNION).size(), 2u);
  // An empty second operand.
  const std::vector<polygon> none;
  EXPECT_DOUBLE_EQ(
      total_area(combine_areas({&a, fill_rule::NON_ZERO}, {&none, fill_rule::NON_ZERO}, combine_op::EXCLUDE)), 900);
}

TEST(GeometryCombine, EveryGridPointAgreesWithTheOperands) {
  // A star crossing itself (its centre inside by non-zero, outside by
  // even-odd), a circle over it, and a ring given as two figures.
  polygon star;
  for (int i = 0; i < 5; ++i) {
    const double t = -pi / 2 + i * 4 * pi / 5;
    star.push_back({50 + 45 * std::cos(t), 50 + 45 * std::sin(t)});
  }
  polygon inner_circle = circle(60, 55, 15, 48);
  std::reverse(inner_circle.begin(), inner_circle.end());
  const std::vector<polygon> shapes_a[] = {{star}, {circle(40, 40, 30)}};
  const std::vector<polygon> shapes_b[] = {{circle(65, 60, 25)}, {circle(60, 55, 30), inner_circle}};
  for (const auto& a : shapes_a)
    for (const auto& b : shapes_b)
      for (fill_rule ra : {fill_rule::EVEN_ODD, fill_rule::NON_ZERO})
        for (combine_op op : {combine_op::UNION, combine_op::INTERSECT, combine_op::XOR, combine_op::EXCLUDE}) {
          const std::vector<polygon> out = combine_areas({&a, ra}, {&b, fill_rule::NON_ZERO}, op);
          int checked = 0, wrong = 0;
          for (double y = 0.37; y < 100; y += 1.3)
            for (double x = 0.21; x < 100; x += 1.3) {
              const dpoint p{x, y};
              if (to_edges(a, p) < 1e-6 || to_edges(b, p) < 1e-6) continue;
              const bool want =
                  expected_inside(polygons_contain(a, ra, p), polygons_contain(b, fill_rule::NON_ZERO, p), op);
              ++checked;
              // The result fills the same area by either rule.
              if (polygons_contain(out, fill_rule::NON_ZERO, p) != want ||
                  polygons_contain(out, fill_rule::EVEN_ODD, p) != want)
                ++wrong;
            }
          EXPECT_GT(checked, 5000);
          EXPECT_EQ(wrong, 0) << "rule " << int(ra) << " op " << int(op) << " a " << (&a - shapes_a) << " b "
                              << (&b - shapes_b);
        }
}

TEST(GeometryCombine, TheLensOfTwoCirclesHasItsArea) {
  // Two circles of radius 10 whose centres are 10 apart overlap in a lens
  // of area 2 r^2 acos(d / 2r) - (d / 2) sqrt(4 r^2 - d^2).
  const std::vector<polygon> a{circle(0, 0, 10, 720)}, b{circle(10, 0, 10, 720)};
  const std::vector<polygon> out =
      combine_areas({&a, fill_rule::NON_ZERO}, {&b, fill_rule::NON_ZERO}, combine_op::INTERSECT);
  ASSERT_EQ(out.size(), 1u);
  const double lens = 2 * 100 * std::acos(0.5) - 5 * std::sqrt(300.0);
  EXPECT_NEAR(total_area(out), lens, lens * 1e-3);
}

}  // namespace
