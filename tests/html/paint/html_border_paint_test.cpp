// The border layer on the recording graphics: which calls square, rounded
// and shaped borders make, in which order, with which geometry; box shadows
// before the borders, their minimal images, the view's glow cache and its
// limit; shadow lengths too large for an image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_style_def.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/paint/html_box_shadow_params.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_shadow_values.h"
#include "engine/html/view/html_view.h"
#include "tests/support/border_fixture.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;
using gool::argb;

const argb black(0, 0, 0, 255), red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);

struct BorderPaintTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* e = dom.el("box");
  dravin_test::recording_graphics gx;

  // A box of w x h inside borders of the given widths (left, top, right,
  // bottom), its border box drawn from (0, 0).
  html::style& box(int w, int h, std::vector<int> widths, int style_code = 1) {
    return dravin_test::bordered_box(&v, e, w, h, widths, style_code, black);
  }
  void draw() { e->draw_border(&v, &gx, {e->ldata->offset_x(), e->ldata->offset_y()}); }
  void round(html::style& s, const char* r) {
    for (int i = 0; i < 8; ++i) s.border_radius[i] = len(r);
  }
  static tool::handle<html::shadow_def> shadow(bool inset, const char* x, const char* y, const char* blur,
                                               const char* spread, argb c = black) {
    tool::handle<html::shadow_def> d = new html::shadow_def();
    d->kind = inset ? html::SHADOW_INSET : html::SHADOW_OUTER;
    d->offset_x = len(x);
    d->offset_y = len(y);
    d->blur = len(blur);
    d->spread = len(spread);
    d->color = gool::color_v(c);
    return d;
  }
  // The calls of the border layer, the transform and state lines left out.
  std::vector<std::string> drawing() const {
    std::vector<std::string> out;
    for (const std::string& c : gx.log_lines)
      if (c.compare(0, 4, "save") && c.compare(0, 7, "restore")) out.push_back(c);
    return out;
  }
};

TEST_F(BorderPaintTest, SquareSidesAndDashPatterns) {
  struct row {
    std::vector<int> widths;
    int style;
    std::vector<std::string> calls;
    const char* why;
  } rows[] = {
      {{1, 1, 1, 1},
       2,
       {"dashed_vline 0,0,0,255 0,1,1,11 1/2", "dashed_vline 0,0,0,255 21,1,22,11 1/2",
        "dashed_hline 0,0,0,255 0,0,22,1 1/2", "dashed_hline 0,0,0,255 0,11,22,12 1/2"},
       "dotted 1 pixel: dots of 1 every 2; left and right between the top and the bottom"},
      {{2, 2, 2, 2},
       3,
       {"dashed_vline 0,0,0,255 0,2,2,12 6/10", "dashed_vline 0,0,0,255 22,2,24,12 6/10",
        "dashed_hline 0,0,0,255 0,0,24,2 6/10", "dashed_hline 0,0,0,255 0,12,24,14 6/10"},
       "dashed 2 pixels: dashes of 6 with a period of 10"},
      {{3, 0, 1, 2},
       1,
       {"fill_rect 0,0,0,255 0,0,3,10", "fill_rect 0,0,0,255 23,0,24,10", "fill_rect 0,0,0,255 0,10,24,12"},
       "no top border: the sides start at the top edge; the bottom still owns its corners"},
      {{0, 4, 0, 0}, 5, {"fill_rect 0,0,0,255 0,0,20,4"}, "other styles are filled; zero-width sides are skipped"},
  };
  for (const row& r : rows) {
    gx.log_lines.clear();
    box(20, 10, r.widths, r.style);
    draw();
    EXPECT_EQ(drawing(), r.calls) << r.why;
  }
}

TEST_F(BorderPaintTest, SideColourFallsBackToTheElementColour) {
  html::style& s = box(20, 10, {0, 1, 0, 0});
  s.border_color[1] = gool::color_v();
  s.color = gool::color_v(green);
  draw();
  EXPECT_EQ(drawing(), std::vector<std::string>{"fill_rect 0,255,0,255 0,0,20,1"});
}

TEST_F(BorderPaintTest, RoundedBordersFillTheRing) {
  // 40 x 20 inside borders of 2, 4, 6, 8 (left, top, right, bottom): the
  // border box is 48 x 32; radius 10 leaves inner radii (8, 6) top-left,
  // (4, 6) top-right, (4, 2) bottom-right, (8, 2) bottom-left.
  const std::string ring = "eo[RR 0,0 48,32 10,10 10,10 10,10 10,10 RR 2,4 40,20 8,6 4,6 4,2 8,2]";
  html::style& s = box(40, 20, {2, 4, 6, 8});
  round(s, "10px");
  draw();
  EXPECT_EQ(drawing(), std::vector<std::string>{"fill_path 0,0,0,255 " + ring}) << "one colour: one fill";

  gx.log_lines.clear();
  s.border_color[0] = gool::color_v(red);
  s.border_color[1] = gool::color_v(green);
  s.border_color[2] = gool::color_v(argb(0, 0, 255, 0));  // transparent: skipped
  s.border_color[3] = gool::color_v(blue);
  draw();
  // Each quadrilateral: the side's outer corners, then the centres of the
  // inner arcs at its ends.
  const std::vector<std::string> want = {
      "push_clip_path [M 0,0 L 48,0 L 38,10 L 10,10 Z]",   "fill_path 0,255,0,255 " + ring, "pop_layer",
      "push_clip_path [M 48,32 L 0,32 L 10,22 L 38,22 Z]", "fill_path 0,0,255,255 " + ring, "pop_layer",
      "push_clip_path [M 0,32 L 0,0 L 10,10 L 10,22 Z]",   "fill_path 255,0,0,255 " + ring, "pop_layer"};
  EXPECT_EQ(drawing(), want) << "top, (right skipped), bottom, left";
}

TEST_F(BorderPaintTest, ShadowsComeBeforeTheBorder) {
  html::style& s = box(60, 60, {1, 1, 1, 1});
  s.box_shadow = shadow(false, "3px", "3px", "4px", "2px");
  draw();
  std::vector<std::string> calls = drawing();
  // The outer shadow is drawn outside the box only: clipped to the area
  // around the border box (even-odd), then the image parts, then the
  // borders.
  const auto shadow_first = [](const std::vector<std::string>& c) {
    if (c.size() < 3 || c[0].compare(0, 14, "push_clip_path") != 0 || c[0].find("eo") == std::string::npos)
      return size_t(0);
    size_t i = 1;
    while (i < c.size() && c[i].compare(0, 10, "draw_image") == 0) ++i;
    return i > 1 && i < c.size() && c[i] == "pop_layer" ? i + 1 : size_t(0);
  };
  const size_t after = shadow_first(calls);
  ASSERT_GT(after, 0u) << ::testing::PrintToString(calls);
  ASSERT_LT(after, calls.size());
  for (size_t i = after; i < calls.size(); ++i) EXPECT_EQ(calls[i].compare(0, 9, "fill_rect"), 0) << calls[i];

  gx.log_lines.clear();
  html::style& bare = box(60, 60, {0, 0, 0, 0});
  bare.box_shadow = shadow(false, "3px", "3px", "4px", "2px");
  draw();
  calls = drawing();
  EXPECT_EQ(shadow_first(calls), calls.size()) << "a box without borders still gets its shadow, and nothing else";
}

// The image a shadow is rendered into, by the glow description it is cached
// under: the minimal image when the box is large enough (drawn as nine
// parts), else one of the box's size (drawn whole, once).
TEST_F(BorderPaintTest, MinimalShadowImages) {
  struct row {
    bool inset;
    const char *x, *blur, *spread;
    int box;
    gool::geom::size_t<int> image;
    size_t draws;
    const char* why;
  } rows[] = {
      {false, "3px", "4px", "2px", 36, {36, 36}, 9, "outer: 4 x total + 2 x offset + total = 36"},
      {false, "3px", "4px", "2px", 35, {35, 35}, 1, "a smaller box keys the image by its own size"},
      {true, "3px", "4px", "2px", 44, {44, 44}, 9, "inset: 4 x total + 4 x offset + 8 = 44"},
      {true, "3px", "4px", "2px", 43, {43, 43}, 1, "a smaller box for the inset shadow"},
      {false, "0px", "0px", "0px", 10, {2, 2}, 4, "zero offsets still grow the image by 1 on each side: four corners"},
      {false, "-3px", "4px", "2px", 36, {36, 36}, 9, "offsets count by their size"},
  };
  for (const row& r : rows) {
    gx.log_lines.clear();
    v.shadow_cache().clear();
    html::style& s = box(r.box, r.box, {0, 0, 0, 0});
    s.box_shadow = shadow(r.inset, r.x, r.x, r.blur, r.spread);
    draw();
    ASSERT_EQ(v.shadow_cache().size(), 1) << r.why;
    html::box_shadow_params want;
    want.inset = r.inset;
    want.dx = want.dy = html::pixels(&v, e, len(r.x)).width();
    want.blur = html::pixels(&v, e, len(r.blur)).width();
    want.spread = html::pixels(&v, e, len(r.spread)).width();
    want.color = black;
    want.size = r.image;
    tool::handle<gool::shadow_bitmap> found;
    EXPECT_TRUE(v.shadow_cache().find(want, found)) << r.why;
    EXPECT_EQ(gx.calls("draw_image").size(), r.draws) << r.why << ::testing::PrintToString(gx.calls("draw_image"));
  }
}

// The geometry shadow images are sized by: each side grows by the larger
// of its two corners' extents across it, and an offset counts by its size,
// at least 1, also where its size does not fit 32 bits.
TEST(ShadowGeometry, CornerMarginsAndOffsetMagnitudes) {
  const gool::geom::point_t<int> radii[4] = {{3, 9}, {7, 2}, {5, 4}, {6, 1}};
  const html::corner_margins m(radii);
  EXPECT_EQ(m.left, 6) << "bottom-left is wider than top-left";
  EXPECT_EQ(m.top, 9) << "top-left is taller than top-right";
  EXPECT_EQ(m.right, 7) << "top-right is wider than bottom-right";
  EXPECT_EQ(m.bottom, 4) << "bottom-right is taller than bottom-left";
  struct row {
    int32_t dx, dy;
    int64_t x, y;
  } rows[] = {{0, 0, 1, 1}, {-3, 5, 3, 5}, {INT32_MIN, INT32_MAX, 2147483648LL, 2147483647LL}};
  for (const row& r : rows) {
    const html::offset_magnitude o(r.dx, r.dy);
    EXPECT_EQ(o.x, r.x) << r.dx;
    EXPECT_EQ(o.y, r.y) << r.dy;
  }
  EXPECT_EQ(html::component_max({3, -8}, {-1, 2}), gool::geom::point_t<int>(3, 2));
}

TEST_F(BorderPaintTest, GlowCacheEmptiesWhenFull) {
  html::style& s = box(50, 50, {0, 0, 0, 0});
  for (int i = 1; i <= 33; ++i) {
    const std::string blur = std::to_string(i) + "px";
    s.box_shadow = shadow(false, "1px", "1px", blur.c_str(), "0px");
    draw();
    EXPECT_EQ(v.shadow_cache().size(), i <= 32 ? i : 1) << "shadow " << i;
  }
  // A shadow met again is drawn from the cache, not rendered again.
  gx.log_lines.clear();
  draw();
  EXPECT_EQ(v.shadow_cache().size(), 1);
  EXPECT_FALSE(gx.calls("draw_image").empty());
}

// Lengths from a style can be anything: sizes that do not fit an image are
// counted in 64 bits and draw no shadow; the element paints on, the next
// shadow included.
TEST_F(BorderPaintTest, ShadowsTooLargeForAnImageDrawNothing) {
  struct row {
    const char *blur, *spread;
    const char* why;
  } rows[] = {
      {"2000000px", "0px", "a blur past the bound"},
      {"1000000px", "1000000px", "blur and spread whose total overflows the image size in 32 bits"},
  };
  for (const row& r : rows) {
    gx.log_lines.clear();
    v.shadow_cache().clear();
    html::style& s = box(20, 20, {0, 0, 0, 0});
    s.box_shadow = shadow(false, "0px", "0px", r.blur, r.spread);
    s.box_shadow->next = shadow(false, "1px", "1px", "1px", "0px");
    draw();
    EXPECT_FALSE(gx.calls("draw_image").empty()) << r.why << ": the second shadow";
    EXPECT_EQ(v.shadow_cache().size(), 1) << r.why;
  }
}

TEST_F(BorderPaintTest, BorderShapeIsStrokedWithTheLeftSide) {
  dravin_test::test_application app;
  dravin_test::recording_graphics g(&app);
  html::style& s = box(30, 20, {3, 1, 1, 1});
  s.border_color[0] = gool::color_v(red);
  s.border_shape = new gool::path_image(tool::string("M 0 0 L 10 0 L 10 10 Z"));
  e->draw_border(&v, &g, {3, 1});
  const std::vector<std::string> strokes = g.calls("stroke_path");
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].compare(0, 19, "stroke_path 255,0,0"), 0) << strokes[0];
  EXPECT_NE(strokes[0].find(" 3 "), std::string::npos) << "the left width: " << strokes[0];
  EXPECT_TRUE(g.calls("fill_rect").empty());
}

}  // namespace
