/*
 * Checks the integer, 16-bit and float forms of the point, size, range and rectangle templates by
 * comparing results with values worked out by hand. Rectangles are judged through is_rect, which
 * looks at the stored corners, because width and emptiness can disagree on a reversed rectangle.
 * The cases build on one another inside a test: several change one rectangle step by step, so each
 * expectation depends on the steps above it. Nothing is shared between tests.
 */
#include "engine/gool/gool_geom.h"

#include <gtest/gtest.h>

#include <climits>

#include "tests/support/report_recorder.h"

namespace {

namespace geom = gool::geom;
using geom::point_t;
using geom::range_t;
using geom::rect_t;
using irect = rect_t<int>;
using ipoint = point_t<int>;
using isize = geom::size_t<int>;

::testing::AssertionResult is_rect(const irect& r, int x1, int y1, int x2, int y2) {
  // Corners are compared as stored, without ordering them first, so reversed and empty rectangles
  // can be checked exactly.
  if (r.p1.x == x1 && r.p1.y == y1 && r.p2.x == x2 && r.p2.y == y2) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << r.p1.x << ", " << r.p1.y << ", " << r.p2.x << ", " << r.p2.y << ")";
}

TEST(Geometry, PointsAndSizes) {
  const ipoint a(3, -4), b(10, 20);
  EXPECT_EQ(a + b, ipoint(13, 16));
  EXPECT_EQ(a - b, ipoint(-7, -24));
  EXPECT_EQ(-a, ipoint(-3, 4));
  ipoint c = a;
  EXPECT_EQ(&(c += b), &c);
  EXPECT_EQ(c, ipoint(13, 16));
  c -= b;
  EXPECT_EQ(c, a);
  EXPECT_NE(a, b);
  EXPECT_EQ(ipoint(), ipoint(0, 0));

  EXPECT_EQ(isize(7), isize(7, 7));
  EXPECT_TRUE(isize(0, 5).empty());
  // One extent of zero or less is enough to make a size empty, whatever the other is.
  EXPECT_TRUE(isize(5, -1).empty());
  EXPECT_FALSE(isize(1, 1).empty());
  EXPECT_TRUE(isize().empty());

  // Integer coordinates wrap rather than overflow.
  EXPECT_EQ(ipoint(INT_MAX, 0) + ipoint(1, 0), ipoint(INT_MIN, 0));
  EXPECT_EQ(-ipoint(INT_MIN, 0), ipoint(INT_MIN, 0));
}

TEST(Geometry, ConversionsTruncateAndExtend) {
  const point_t<float> f(-0.5f, 2.99f);
  // Truncation goes toward zero: -0.5 becomes 0, where rounding down would give -1.
  EXPECT_EQ(ipoint(f), ipoint(0, 2));
  EXPECT_EQ(ipoint(point_t<float>(1.9f, -1.9f)), ipoint(1, -1));
  const point_t<float> widened = ipoint(3, -7);  // exact, and implicit
  EXPECT_EQ(widened.x, 3.0f);
  EXPECT_EQ(widened.y, -7.0f);
  EXPECT_EQ(isize(geom::size_t<float>(2.7f, -0.2f)), isize(2, 0));

  const irect r(rect_t<float>(0.9f, -1.5f, 10.99f, 3.2f));
  // Each corner coordinate is truncated by itself, so the width becomes 10 - 0 = 10 rather than
  // being derived from 10.09.
  EXPECT_TRUE(is_rect(r, 0, -1, 10, 3));

  const rect_t<int16_t> small(-3, 4, int16_t(-32768), 32767);
  EXPECT_TRUE(is_rect(irect(small), -3, 4, -32768, 32767));                              // sign-extended
  EXPECT_EQ(point_t<int16_t>(ipoint(0x12345, -0x10001)), point_t<int16_t>(0x2345, -1));  // low 16 bits
}

TEST(Geometry, Ranges) {
  EXPECT_TRUE(range_t<int>().empty());
  EXPECT_EQ(range_t<int>(2, 9).length(), 7);
  EXPECT_TRUE(range_t<int>(5, 5).empty());
  // A reversed range has its length held at 0 instead of 2 - 9 = -7, unlike the width of a
  // reversed rectangle below.
  EXPECT_EQ(range_t<int>(9, 2).length(), 0);
  EXPECT_TRUE(range_t<int>(9, 2).empty());
}

TEST(Geometry, RectangleBasics) {
  EXPECT_TRUE(is_rect(irect(), 0, 0, 0, 0));
  EXPECT_TRUE(is_rect(irect(ipoint(2, 3), isize(10, 20)), 2, 3, 12, 23));
  EXPECT_TRUE(is_rect(irect(isize(4, 5)), 0, 0, 4, 5));
  EXPECT_TRUE(is_rect(irect(range_t<int>(1, 2), range_t<int>(3, 4)), 1, 3, 2, 4));

  const irect r(1, 2, 11, 22);
  EXPECT_EQ(r.left(), 1);
  EXPECT_EQ(r.top(), 2);
  EXPECT_EQ(r.right(), 11);
  EXPECT_EQ(r.bottom(), 22);
  EXPECT_EQ(r.x_range().start, 1);
  EXPECT_EQ(r.y_range().end, 22);
  EXPECT_EQ(r.size(), isize(10, 20));

  const irect sq(0, 0, 10, 10);
  EXPECT_TRUE(sq.contains(ipoint(0, 0)));
  // The left and top edges belong to the rectangle, the right and bottom ones do not: 9 is inside,
  // 10 is outside.
  EXPECT_TRUE(sq.contains(ipoint(9, 9)));
  EXPECT_FALSE(sq.contains(ipoint(10, 5)));
  EXPECT_FALSE(sq.contains(ipoint(5, 10)));
  EXPECT_FALSE(sq.contains(ipoint(-1, 5)));

  // A reversed rectangle is empty yet reports a positive extent.
  const irect reversed(10, 0, 0, 10);
  EXPECT_TRUE(reversed.empty());
  EXPECT_EQ(reversed.width(), 10);
  EXPECT_TRUE(irect(0, 0, 10, 0).empty());
  EXPECT_FALSE(sq.empty());
}

TEST(Geometry, IntersectionAndUnion) {
  const irect a(0, 0, 10, 10), far(20, 20, 30, 30);
  const irect i = a & far;
  // The larger first corner and the smaller second one are kept even when nothing overlaps, which
  // leaves a reversed rectangle. Callers must ask empty(), since the width still reads 10.
  EXPECT_TRUE(is_rect(i, 20, 20, 10, 10));
  EXPECT_TRUE(i.empty());
  EXPECT_EQ(i.width(), 10);
  EXPECT_TRUE(is_rect(a & irect(5, -5, 15, 5), 5, 0, 10, 5));
  irect b = a;
  b &= irect(2, 3, 4, 5);
  EXPECT_TRUE(is_rect(b, 2, 3, 4, 5));

  const irect small(5, 5, 6, 6), empty;
  EXPECT_TRUE(is_rect(empty | small, 0, 0, 6, 6));  // the free operator ignores emptiness
  irect u = empty;
  u |= small;
  // Unlike the free operator, the compound one replaces an empty left side, so the origin is not
  // drawn into the result.
  EXPECT_TRUE(is_rect(u, 5, 5, 6, 6));
  u |= empty;
  EXPECT_TRUE(is_rect(u, 5, 5, 6, 6));
  u |= irect(-1, 8, 2, 9);
  EXPECT_TRUE(is_rect(u, -1, 5, 6, 9));
  irect e2(3, 3, 3, 3);
  e2 |= irect(7, 7, 7, 1);  // an empty one becomes the other, even an empty other
  EXPECT_TRUE(is_rect(e2, 7, 7, 7, 1));
}

TEST(Geometry, MovingAndResizing) {
  irect r(10, 10, 20, 20);
  EXPECT_TRUE(is_rect(r + ipoint(1, 2), 11, 12, 21, 22));
  r += ipoint(5, 5);
  EXPECT_TRUE(is_rect(r, 15, 15, 25, 25));
  r -= ipoint(5, 5);
  r.inflate(2);
  EXPECT_TRUE(is_rect(r, 8, 8, 22, 22));
  // Each axis grows by its own amount on both sides, and a negative amount shrinks: x goes from
  // 8..22 to 10..20, y to 7..23.
  r.inflate(isize(-2, 1));
  EXPECT_TRUE(is_rect(r, 10, 7, 20, 23));
  irect m(0, 0, 10, 10);
  // The rectangle serves as four margins, left, top, right and bottom: the right edge becomes 10 -
  // 3 = 7, the bottom 10 - 4 = 6.
  m.deflate(irect(1, 2, 3, 4));
  EXPECT_TRUE(is_rect(m, 1, 2, 7, 6));
  m.inflate(irect(1, 2, 3, 4));
  EXPECT_TRUE(is_rect(m, 0, 0, 10, 10));
  m.pos(ipoint(-5, 7));
  EXPECT_TRUE(is_rect(m, -5, 7, 5, 17));
}

TEST(Geometry, KeypadAnchors) {
  const irect r(0, 0, 5, 5);
  // Indexed by anchor as on a numeric keypad, with y growing downward: 1 to 3 lie on the bottom
  // edge, 7 to 9 on the top. Middles are halved as integers, 5 / 2 = 2.
  const ipoint expect[10] = {{0, 0}, {0, 5}, {2, 5}, {5, 5}, {0, 2}, {2, 2}, {5, 2}, {0, 0}, {2, 0}, {5, 0}};
  for (int n = 0; n <= 9; ++n) EXPECT_EQ(r.point_of(n), expect[n]) << n;
  EXPECT_EQ(r.point_of(10), ipoint(0, 0));
  EXPECT_EQ(irect(-5, -5, 0, 0).point_of(5), ipoint(-2, -2));  // halves truncate toward zero

  // Placing each anchor of a 10 x 20 rectangle at (100, 100) puts exactly
  // that anchor there and keeps the size.
  for (int n = 1; n <= 9; ++n) {
    irect p(0, 0, 10, 20);
    p.set_pos(n, ipoint(100, 100));
    EXPECT_EQ(p.point_of(n), ipoint(100, 100)) << n;
    EXPECT_EQ(p.size(), isize(10, 20)) << n;
  }
  irect p(0, 0, 10, 20);
  p.set_pos(3, ipoint(100, 100));
  // Anchor 3 is the bottom right corner, so the first corner lands at 100 - 10 and 100 - 20.
  EXPECT_TRUE(is_rect(p, 90, 80, 100, 100));

  dravin_test::report_recorder rec;
  irect q(1, 2, 3, 4);
  // 0 names no anchor: the call is reported and the rectangle stays where it was.
  q.set_pos(0, ipoint(100, 100));
  EXPECT_TRUE(is_rect(q, 1, 2, 3, 4));
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(rec.reports()[0].file, "engine/gool/gool_geom");
}

TEST(Geometry, FloatRectangles) {
  rect_t<float> r(0, 0, 5, 5);
  EXPECT_EQ(r.point_of(5), point_t<float>(2.5f, 2.5f));
  // Float halves are kept, so centring a side of 5 on the origin starts it at -2.5.
  r.set_pos(5, point_t<float>(0, 0));
  EXPECT_EQ(r.p1, point_t<float>(-2.5f, -2.5f));
  EXPECT_EQ(r.width(), 5.0f);
}

}  // namespace
