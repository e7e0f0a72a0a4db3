// The composed operations of gool::graphics, run on the recording graphics:
// what primitives they issue, and with which geometry.
#include "engine/gool/gool_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_resolution.h"
#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::recording_graphics;
using gool::argb;
using gool::bitmap;
using gool::line_end_mark;
using gool::pointf;
using gool::pointi;
using gool::recti;
using gool::sizef;
using gool::sizei;

tool::handle<bitmap> solid(int w, int h, argb c) {
  tool::handle<bitmap> b = new bitmap(sizei(w, h), true, true);
  b->fill(c);
  return b;
}

tool::handle<bitmap> mixed(int w, int h) {
  tool::handle<bitmap> b = solid(w, h, argb(0, 0, 255, 255));
  b->pixel(w - 1, h - 1) = argb(255, 0, 0, 255);
  return b;
}

// The destination origins of the drawn tiles, in drawing order.
std::vector<std::string> tile_origins(const recording_graphics& g) {
  std::vector<std::string> out;
  for (const std::string& c : g.calls("draw_image ")) out.push_back(c.substr(11, c.find(' ', 11) - 11));
  return out;
}

TEST(GraphicsTiles, SmallAndEmptySources) {
  // An empty source draws nothing at all, not even the clip.
  recording_graphics g;
  tool::handle<bitmap> one = solid(4, 4, argb(10, 20, 30, 255));
  g.tile_image_part(one, recti(0, 0, 40, 40), recti(0, 0, 0, 4), pointi(), sizei());
  EXPECT_TRUE(g.log_lines.empty());

  // A 4 x 4 source of one colour becomes a single fill of the destination.
  g.tile_image_part(one, recti(3, 4, 40, 50), recti(0, 0, 4, 4), pointi(), sizei());
  EXPECT_EQ(g.log_lines,
            (std::vector<std::string>{"push_layer 3,4,40,50", "fill_rect 10,20,30,255 3,4,40,50", "pop_layer"}));

  // Mixed colours are drawn tile by tile: 3 x 2 tiles of 4 over 12 x 8.
  g.log_lines.clear();
  tool::handle<bitmap> two = mixed(4, 4);
  g.tile_image_part(two, recti(0, 0, 12, 8), recti(0, 0, 4, 4), pointi(), sizei());
  EXPECT_EQ(tile_origins(g), (std::vector<std::string>{"0,0", "4,0", "8,0", "0,4", "4,4", "8,4"}));
  EXPECT_TRUE(g.calls("fill_rect").empty());

  // A cell size scales the source: each tile is the cell.
  g.log_lines.clear();
  g.tile_image_part(two, recti(0, 0, 20, 10), recti(0, 0, 4, 4), pointi(), sizei(10, 10));
  EXPECT_EQ(g.calls("draw_image"), (std::vector<std::string>{"draw_image 0,0 10,10 src 0,0,4,4 255",
                                                             "draw_image 10,0 20,10 src 0,0,4,4 255"}));
}

TEST(GraphicsTiles, Offsets) {
  // Tiles of 16: a positive offset is brought into -16..-1, zero and
  // negative ones are used as they are.
  struct row {
    pointi offset;
    const char* first;
    const char* why;
  };
  const row rows[] = {
      {pointi(5, 0), "89,50", "+5 starts 11 before the corner"},
      {pointi(-5, 0), "95,50", "-5 starts 5 before"},
      {pointi(16, 0), "84,50", "a whole tile starts a whole tile before"},
      {pointi(0, 21), "100,39", "+21 on y is +5 of a tile: 11 before"},
      {pointi(0, 0), "100,50", "no offset: at the corner"},
  };
  tool::handle<bitmap> img = mixed(16, 16);
  for (const row& r : rows) {
    recording_graphics g;
    g.tile_image_part(img, recti(100, 50, 140, 90), recti(0, 0, 16, 16), r.offset, sizei());
    const std::vector<std::string> o = tile_origins(g);
    ASSERT_FALSE(o.empty()) << r.why;
    EXPECT_EQ(o.front(), r.first) << r.why;
  }
  // tile_image tiles the whole image.
  recording_graphics g;
  g.tile_image(img, recti(0, 0, 16, 16), pointi());
  EXPECT_EQ(g.calls("draw_image"), std::vector<std::string>{"draw_image 0,0 16,16 src 0,0,16,16 255"});
}

TEST(GraphicsLines, Ends) {
  const line_end_mark none;
  const line_end_mark arrow{line_end_mark::ARROW, 3, 4};
  const line_end_mark disc{line_end_mark::DISC, 2, 6};
  const line_end_mark odd{7, 5, 5};
  struct row {
    pointf p1, p2;
    line_end_mark start, end;
    std::vector<std::string> calls;
    const char* why;
  };
  const row rows[] = {
      {pointf(0, 0), pointf(10, 0), none, none, {"draw_line 0,0 10,0"}, "no marks: the plain line"},
      {pointf(5, 5), pointf(5, 5), arrow, disc, {"draw_line 5,5 5,5"}, "equal ends: only the degenerate line"},
      {pointf(0, 0),
       pointf(10, 0),
       none,
       arrow,
       {"draw_polygon 6,3 10,0 6,-3 stroke", "draw_line 0,0 6,0"},
       "an arrow's tip lies on the end, the line stops at its base"},
      {pointf(0, 0),
       pointf(0, 10),
       arrow,
       none,
       {"draw_polygon -3,4 0,0 3,4 stroke", "draw_line 0,4 0,10"},
       "a start arrow points backwards"},
      {pointf(0, 0),
       pointf(10, 0),
       disc,
       disc,
       {"draw_ellipse 10,0 2,6 stroke fill", "draw_ellipse 0,0 2,6 stroke fill", "draw_line 3,0 7,0"},
       "a disc shortens by half its length"},
      {pointf(0, 0), pointf(10, 0), odd, none, {"draw_line 0,0 10,0"}, "an unknown kind draws no mark"},
  };
  for (const row& r : rows) {
    recording_graphics g;
    g.draw_line_with_ends(r.p1, r.p2, r.start, r.end);
    EXPECT_EQ(g.log_lines, r.calls) << r.why;
  }
}

TEST(GraphicsShapes, StarArcAndRoundedRect) {
  recording_graphics g;
  g.draw_star(pointf(50, 50), sizef(10, 10), sizef(20, 30), 0, 5, true, false);
  ASSERT_EQ(g.last_polygon.size(), 10u);
  // The first point is on the second radii at the start angle; the second
  // on the first radii a tenth of a turn on.
  EXPECT_FLOAT_EQ(g.last_polygon[0].x, 70);
  EXPECT_FLOAT_EQ(g.last_polygon[0].y, 50);
  EXPECT_NEAR(g.last_polygon[1].x, 50 + 10 * std::cos(M_PI / 5), 1e-4);
  EXPECT_NEAR(g.last_polygon[1].y, 50 + 10 * std::sin(M_PI / 5), 1e-4);
  EXPECT_NE(g.log_lines.back().find(" stroke"), std::string::npos);
  g.draw_star(pointf(), sizef(1, 1), sizef(2, 2), 0, 0, true, true);
  EXPECT_TRUE(g.last_polygon.empty());
  // A script can ask for any count; the polygon stays bounded.
  g.draw_star(pointf(), sizef(1, 1), sizef(2, 2), 0, 2000000000, true, true);
  EXPECT_EQ(g.last_polygon.size(), size_t(2 * gool::graphics::max_star_rays));

  // draw_arc takes fill before stroke and hands them over in (stroke, fill)
  // order.
  g.log_lines.clear();
  g.draw_arc(pointf(0, 0), sizef(10, 10), 0, float(M_PI / 2), true, false);
  EXPECT_EQ(g.log_lines, std::vector<std::string>{"draw_path fill [M 10,0 R 0,0 10,10 0 1.5708 R 0,0 10,10 1.5708 0]"});

  // Radii of 80 + 80 along a 100 wide side all shrink by 100 / 160; radii
  // that fit stay.
  g.log_lines.clear();
  const sizef big[4] = {sizef(80, 10), sizef(80, 20), sizef(8, 8), sizef(16, 4)};
  g.draw_rounded_rect(pointf(0, 0), sizef(100, 50), big, false, true);
  const sizef fit[4] = {sizef(5, 5), sizef(5, 5), sizef(5, 5), sizef(5, 5)};
  g.draw_rounded_rect(pointf(0, 0), sizef(100, 50), fit, true, false);
  EXPECT_EQ(g.log_lines, (std::vector<std::string>{"draw_path fill [RR 0,0 100,50 50,6.25 50,12.5 5,5 10,2.5]",
                                                   "draw_path stroke [RR 0,0 100,50 5,5 5,5 5,5 5,5]"}));
}

TEST(GraphicsNinePart, Parts) {
  tool::handle<bitmap> img = mixed(30, 30);
  gool::expansion ex;
  ex.insets = recti(10, 10, 10, 10);
  ex.horizontal_mode = ex.vertical_mode = ex.center_mode = gool::expansion::STRETCH;

  // 15 wide: the right inset becomes 5, the middle column is empty, so the
  // top, centre and bottom middle parts are not drawn.
  recording_graphics g;
  g.draw_nine_part_image(img, recti(0, 0, 15, 40), ex, recti());
  EXPECT_EQ(g.calls("draw_image"), (std::vector<std::string>{
                                       "draw_image 0,10 10,30 src 0,10,10,20 255",    // left edge
                                       "draw_image 10,10 15,30 src 20,10,30,20 255",  // right edge
                                       "draw_image 0,0 10,10 src 0,0,10,10 255",      // corners
                                       "draw_image 10,0 15,10 src 20,0,30,10 255",
                                       "draw_image 0,30 10,40 src 0,20,10,30 255",
                                       "draw_image 10,30 15,40 src 20,20,30,30 255",
                                   }));

  // Under a fractional transform the centre grows by one pixel all round,
  // the edges along their length, the corners not at all.
  recording_graphics f;
  f.translate(0.5f, 0);
  f.draw_nine_part_image(img, recti(0, 0, 40, 40), ex, recti(0, 0, 30, 30));
  EXPECT_EQ(f.calls("draw_image"), (std::vector<std::string>{
                                       "draw_image 9,9 31,31 src 10,10,20,20 255",   // centre
                                       "draw_image 9,0 31,10 src 10,0,20,10 255",    // top
                                       "draw_image 0,9 10,31 src 0,10,10,20 255",    // left
                                       "draw_image 30,9 40,31 src 20,10,30,20 255",  // right
                                       "draw_image 9,30 31,40 src 10,20,20,30 255",  // bottom
                                       "draw_image 0,0 10,10 src 0,0,10,10 255",
                                       "draw_image 30,0 40,10 src 20,0,30,10 255",
                                       "draw_image 0,30 10,40 src 0,20,10,30 255",
                                       "draw_image 30,30 40,40 src 20,20,30,30 255",
                                   }));

  // Repeated edges centre a tile that is wider than its band: the top band
  // of a 25 wide destination is 5 wide, its 10 wide tile starts at -2.
  recording_graphics t;
  ex.horizontal_mode = 0;
  t.draw_nine_part_image(img, recti(0, 0, 25, 25), ex, recti(0, 0, 30, 30));
  const std::vector<std::string> top = t.calls("push_layer 10,0,15,10");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(t.calls("draw_image 8,0 18,10").size(), 1u);  // x = 10 + (5 - 10) / 2
}

TEST(GraphicsState, RegistersAndResolution) {
  recording_graphics g;
  tool::handle<tool::resource> a = new tool::resource();
  tool::handle<tool::resource> b = new tool::resource();
  g.set_state_resource(a);
  g.save_state();
  g.set_state_resource(b);
  EXPECT_EQ(g.state_resource(), b.ptr());
  g.restore_state();
  EXPECT_EQ(g.state_resource(), a.ptr());

  // Without a provider of its own a graphics answers the screen's.
  EXPECT_EQ(g.resolution_provider(), &gool::default_resolution_provider());
  gool::_resolution_provider mine;
  g.set_resolution_provider(&mine);
  EXPECT_EQ(g.resolution_provider(), &mine);
}

}  // namespace
