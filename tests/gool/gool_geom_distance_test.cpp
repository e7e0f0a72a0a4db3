#include "engine/gool/gool_geom_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

namespace geom = gool::geom;
using ipoint = geom::point_t<int>;
using irect = geom::rect_t<int>;

// An independent oracle: the exact distance to the segment in double,
// rounded down. The engine's thousandths placement may land the nearest
// point up to a thousandth of the segment away; rows stay where both agree.
int oracle_segment(ipoint a, ipoint b, ipoint p) {
  const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
  const double len2 = abx * abx + aby * aby;
  double t = len2 == 0 ? 0 : ((double(p.x) - a.x) * abx + (double(p.y) - a.y) * aby) / len2;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double dx = a.x + t * abx - p.x, dy = a.y + t * aby - p.y;
  return int(std::floor(std::sqrt(dx * dx + dy * dy)));
}

TEST(GeomDistance, IntegerSquareRootRoundsDown) {
  const struct {
    int64_t n, r;
  } rows[] = {{-5, 0},
              {0, 0},
              {1, 1},
              {3, 1},
              {4, 2},
              {199, 14},
              {200, 14},
              {225, 15},
              {int64_t(1) << 62, int64_t(1) << 31},
              {(int64_t(1) << 62) - 1, (int64_t(1) << 31) - 1}};
  for (const auto& r : rows) EXPECT_EQ(geom::isqrt_floor(r.n), r.r) << r.n;
}

TEST(GeomDistance, SegmentCases) {
  const struct {
    ipoint a, b, p;
    int d;
  } rows[] = {
      {{10, 10}, {20, 10}, {0, 0}, 14},    // before the start: sqrt(200) rounded down
      {{10, 10}, {20, 10}, {15, 0}, 10},   // over the middle
      {{10, 10}, {20, 10}, {30, 10}, 10},  // past the end
      {{5, 5}, {5, 5}, {8, 9}, 5},         // a segment of one point
      {{0, 0}, {0, 100}, {-7, 50}, 7},     // vertical
  };
  for (const auto& r : rows) {
    EXPECT_EQ(geom::distance_to_segment(r.a, r.b, r.p), r.d) << r.p.x << "," << r.p.y;
    EXPECT_EQ(oracle_segment(r.a, r.b, r.p), r.d);
  }
}

TEST(GeomDistance, FarPointsDoNotOverflow) {
  // dx² + dy² is 5e9 here, past 32 bits: summed there it would wrap.
  const ipoint a(0, 0), b(50000, 50000);
  EXPECT_EQ(geom::distance(a, b), 70710);
  EXPECT_EQ(geom::distance_to_segment(ipoint(0, 0), ipoint(0, 1), b), oracle_segment(ipoint(0, 0), ipoint(0, 1), b));
  EXPECT_EQ(geom::distance_to_rect(irect(-10, -10, 0, 0), ipoint(-1000000000, 1000000000)), 1414213555);
  // A distance beyond what an int holds answers the largest int.
  EXPECT_EQ(geom::distance(ipoint(-2000000000, 0), ipoint(2000000000, 0)), INT32_MAX);
}

TEST(GeomDistance, RectangleCases) {
  const irect r(10, 10, 50, 30);
  const struct {
    ipoint p;
    int d;
  } rows[] = {{{20, 20}, 0}, {{10, 10}, 0},  {{0, 20}, 10}, {{70, 20}, 20},
              {{30, 0}, 10}, {{30, 45}, 15}, {{0, 0}, 14},  {{53, 34}, 5}};
  for (const auto& row : rows) EXPECT_EQ(geom::distance_to_rect(r, row.p), row.d) << row.p.x << "," << row.p.y;
}

}  // namespace
