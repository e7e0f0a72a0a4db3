// The vector back end's path record: fill rules, the composed figures, the
// endpoint arc, hit tests and boolean combination through regions.
#include "engine/xgl/xgl_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/xgl_surface.h"

namespace {

using gool::pointf;
using gool::rectf;
using gool::sizef;

// The point of a cubic at t.
pointf cubic_at(pointf p0, pointf p1, pointf p2, pointf p3, float t) {
  const float u = 1 - t;
  return pointf(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y);
}

// Every curve point of the path (8 samples per cubic) lies on the circle.
void expect_on_circle(const xgl::path& p, pointf c, float r) {
  pointf cur;
  int k = 0;
  for (uint8_t v : p.verbs()) {
    if (v == xgl::path::CUBIC) {
      const pointf* q = &p.points()[k];
      for (int i = 0; i <= 8; ++i) {
        const pointf at = cubic_at(cur, q[0], q[1], q[2], float(i) / 8);
        EXPECT_NEAR(std::hypot(at.x - c.x, at.y - c.y), r, r * 0.002f);
      }
      cur = q[2];
      k += 3;
    } else if (v != xgl::path::CLOSE) {
      cur = p.points()[k++];
    }
  }
}

TEST(XglPath, FillRulesAndHitTests) {
  // A triangle: inside below the diagonal only.
  xgl::path tri;
  tri.begin_figure(pointf(0, 0), true);
  tri.line_to(pointf(10, 0));
  tri.line_to(pointf(10, 10));
  tri.close_figure();
  EXPECT_TRUE(tri.is_inside(pointf(8, 2)));
  EXPECT_FALSE(tri.is_inside(pointf(2, 8)));

  // Two nested squares in one path: the hole is empty even-odd, filled
  // non-zero (both run the same way).
  xgl::path nested;
  nested.add_rect(rectf(0, 0, 20, 20));
  nested.add_rect(rectf(5, 5, 15, 15));
  EXPECT_FALSE(nested.is_inside(pointf(10, 10)));  // a new path is even-odd
  nested.set_even_odd(false);
  EXPECT_TRUE(nested.is_inside(pointf(10, 10)));
  // reset makes a path non-zero; a ring sets even-odd again.
  nested.reset();
  EXPECT_FALSE(nested.even_odd());
  const pointf outer[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, inner[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  nested.add_polygons(tool::slice<pointf>(outer, 4), tool::slice<pointf>(inner, 4));
  EXPECT_TRUE(nested.even_odd());
  EXPECT_FALSE(nested.is_inside(pointf(10, 10)));
  EXPECT_TRUE(nested.is_inside(pointf(2, 10)));
}

TEST(XglPath, AxisLines) {
  struct row {
    bool relative;
    float want_x;
  } rows[] = {{true, 6}, {false, 5}};
  for (const row& r : rows) {
    xgl::path p;
    p.move_to(pointf(1, 2));
    p.h_line_to(5, r.relative);
    EXPECT_EQ(p.last_point(), pointf(r.want_x, 2)) << (r.relative ? "relative" : "absolute");
  }
}

TEST(XglPath, EndpointArcs) {
  // The upper half circle through (5, -5), ending exactly at (10, 0).
  xgl::path half;
  half.move_to(pointf(0, 0));
  half.arc_to(pointf(10, 0), sizef(5, 5), 0, false, true);
  EXPECT_EQ(half.last_point(), pointf(10, 0));
  expect_on_circle(half, pointf(5, 0), 5);
  EXPECT_NEAR(half.bounds().p1.y, -5, 0.8f);  // control points may reach a little past the top
  EXPECT_TRUE(half.is_on_stroke(pointf(5, -5), 1).val(0));

  // Radii too small for the chord grow until they reach it (to 5 here).
  xgl::path grown;
  grown.move_to(pointf(0, 0));
  grown.arc_to(pointf(10, 0), sizef(1, 1), 0, false, true);
  expect_on_circle(grown, pointf(5, 0), 5);

  // A zero radius is a straight line; an arc to the current point adds
  // nothing.
  xgl::path flat;
  flat.move_to(pointf(0, 0));
  flat.arc_to(pointf(10, 0), sizef(5, 0), 0, false, true);
  ASSERT_EQ(flat.verbs().length, 2u);
  EXPECT_EQ(flat.verbs()[1], xgl::path::LINE);
  flat.arc_to(pointf(10, 0), sizef(5, 5), 0, false, true);
  EXPECT_EQ(flat.verbs().length, 2u);
}

TEST(XglPath, StrokeHitTestsAndCombination) {
  xgl::path line;
  line.move_to(pointf(0, 0));
  line.line_to(pointf(100, 0));
  EXPECT_FALSE(line.is_on_stroke(pointf(50, 20), 2).val(1));
  EXPECT_TRUE(line.is_on_stroke(pointf(50, 0.5f), 2).val(0));

  tool::handle<xgl::path> a = new xgl::path(), b = new xgl::path();
  a->add_rect(rectf(0, 0, 20, 20));
  b->add_rect(rectf(10, 10, 30, 30));
  struct row {
    int mode;
    pointf in, out;
    const char* why;
  } rows[] = {
      {1, {15, 15}, {5, 5}, "intersection"},
      {2, {5, 5}, {15, 15}, "exclusive-or"},
      {3, {5, 5}, {25, 25}, "difference"},
      {0, {25, 25}, {25, 5}, "union"},
  };
  for (const row& r : rows) {
    tool::handle<gool::path> c = a->combine(r.mode, b);
    ASSERT_TRUE(c) << r.why;
    EXPECT_TRUE(c->is_inside(r.in)) << r.why;
    EXPECT_FALSE(c->is_inside(r.out)) << r.why;
  }
  // The intersection of two overlapping squares is one rectangle contour.
  tool::handle<gool::path> i = a->combine(1, b);
  const xgl::path& ip = *static_cast<xgl::path*>(i.ptr());
  int moves = 0;
  for (uint8_t v : ip.verbs()) moves += v == xgl::path::MOVE;
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(ip.bounds(), rectf(10, 10, 20, 20));
}

TEST(XglPath, DrawnFiguresCoverTheirArea) {
  // A rounded rectangle and a ring drawn on the canvas: look at
  // xgl_path_figures.png.
  test::xgl_surface s(60, 40);
  tool::handle<xgl::path> p = new xgl::path();
  const sizef radii[4] = {{8, 8}, {8, 8}, {8, 8}, {8, 8}};
  p->add_rounded_rect(pointf(2, 2), sizef(26, 36), radii);
  s.gfx->fill_path(gool::argb(0, 0, 255, 255), p);
  tool::handle<xgl::path> ring = new xgl::path();
  const pointf outer[] = {{32, 2}, {58, 2}, {58, 38}, {32, 38}}, inner[] = {{40, 10}, {50, 10}, {50, 30}, {40, 30}};
  ring->add_polygons(tool::slice<pointf>(outer, 4), tool::slice<pointf>(inner, 4));
  s.gfx->fill_path(gool::argb(255, 0, 0, 255), ring);
  s.write_png("xgl_path_figures");
  EXPECT_EQ(s.pixel(15, 20).b, 255);  // inside the rounded rectangle
  EXPECT_EQ(s.pixel(2, 2).a, 0);      // cut off by the corner
  EXPECT_EQ(s.pixel(35, 20).r, 255);  // on the ring
  EXPECT_EQ(s.pixel(45, 20).a, 0);    // in its hole
}

}  // namespace
