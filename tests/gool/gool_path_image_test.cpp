/*
 * Checks how path data text becomes path commands, and how images built from such data scale,
 * rebuild and draw. The parser tests go through parse(), which writes into a recording path and
 * compares the commands as text. The image tests draw on a recording graphics whose log,
 * transforms and last path are then inspected; an element and a style have to be set on it before
 * draw, or no path is issued. Expected coordinates are worked out by hand from the box or
 * destination given.
 */
#include "engine/gool/gool_path_image.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::recording_graphics;
using dravin_test::recording_path;
using gool::sizef;

// What one parse leaves behind: the commands as text and the parser's return value, which tells
// whether the outcome hangs on the box and not whether the parse succeeded.
struct parsed {
  std::string path;
  bool size_dependent;
};

// The default box of 100 by 50 has unequal sides, so a length taken from the wrong side shows:
// 0.5* gives 50 from the width but would give 25 from the height.
parsed parse(const char* text, sizef box = sizef(100, 50)) {
  recording_path p;
  const bool dep = gool::parse_path_data(&p, tool::make_slice(text), box, gool::pointf());
  return {p.text(), dep};
}

TEST(PathData, Commands) {
  struct Case {
    const char* text;
    const char* path;
    bool size_dependent;
    const char* why;
  };
  // Lengths resolve against the 100 by 50 box. In the S row the reflected control is (10,10)
  // mirrored in (10,0), giving (10,-10), while the written y of -10 becomes 50 - 10 = 40. In the T
  // row (5,5) mirrored in (10,0) gives (15,-5).
  const Case cases[] = {
      {"M0 0 L10 0 10 10 Z", "M 0,0 L 10,0 L 10,10 Z", false, "the second pair after L is another line"},
      {"m10 10 5 0 0 5", "M 10,10 L 15,10 L 15,15", false, "pairs after a relative move are relative lines"},
      {"M(10+5) -5", "M 15,45", true, "a parenthesised sum; a negative y from the bottom edge"},
      {"M((1+2)-(3-4)) 0", "M 4,0", true, "sums nest"},
      {"M 0.5* 0.5*x", "M 50,50", true, "'*' takes the width for x, '*x' the width for y as well"},
      {"E M1 1", "M 1,1", true, "E only marks the path size-dependent"},
      {"M10 10 H 20 V 30 h -5 v -5", "M 10,10 L 20,10 L 20,30 L 15,30 L 15,25", false, "horizontal and vertical"},
      {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M 0,0 C 0,10 10,10 10,0 C 10,-10 20,40 20,0", false,
       "S reflects the last control; an absolute negative is measured from the far edge"},
      {"M0 0 Q 5 5 10 0 T 20 0", "M 0,0 Q 5,5 10,0 Q 15,-5 20,0", false, "T reflects the quadratic control"},
      {"M0 0 A 5 5 0 0 0 0 0", "M 0,0", false, "an arc to the current point adds nothing"},
      {"M0 0 A 5 5 90 1 0 10 0", "M 0,0 A 5,5 1.5708 10 10,0", false, "an arc, rotation in radians"},
      {"M0 0 a5,5 0 0110,0", "M 0,0 A 5,5 0 01 10,0", false, "flags are single digits, as SVG writes them"},
      {"m1 1 l2 0 z 0 2", "M 1,1 L 3,1 Z M 1,3", false, "after z the pairs move again, from the subpath start"},
      {"M0 0 L5 5 X 7 7", "M 0,0 L 5,5", false, "a letter of no command ends the data without failing"},
      {"5 5 M1 1", "", false, "a number before the first command ends it"},
      {"M0 0 L5 (3*", "M 0,0", false, "a broken coordinate fails the parse, keeping what came before"},
      {"M(1 * 2) 0", "", false, "only + and - join a sum"},
      {"M0 0 E 5", "M 0,0", true, "a command that reads nothing does not repeat"},
  };
  for (const Case& c : cases) {
    const parsed p = parse(c.text);
    EXPECT_EQ(p.path, c.path) << c.why;
    EXPECT_EQ(p.size_dependent, c.size_dependent) << c.why;
  }
}

TEST(PathData, SumNestingIsBounded) {
  auto nested = [](int depth) {
    std::string s = "M";
    for (int i = 0; i < depth; ++i) s += "(";
    s += "1";
    for (int i = 0; i < depth; ++i) s += ")";
    return s + " 2";
  };
  // Sixteen levels are the deepest accepted; one more fails the first coordinate, so not even the
  // move is issued.
  EXPECT_EQ(parse(nested(16).c_str()).path, "M 1,2");
  EXPECT_EQ(parse(nested(17).c_str()).path, "");
  EXPECT_EQ(parse(nested(100000).c_str()).path, "");  // no deep recursion on hostile text
}

TEST(PathImage, SizeDependentPathsRebuild) {
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application();
  tool::handle<gool::path_image> img = new gool::path_image("L0.5* 1*y");
  // For 40 by 20 the data give 0.5 * 40 = 20 and 1 * 20 = 20. The cast relies on the test
  // application handing out recording paths.
  auto* p = static_cast<recording_path*>(img->get_path(app, gool::sizei(40, 20), gool::pointi()));
  EXPECT_EQ(p->text(), "L 20,20");
  EXPECT_EQ(img->natural_size(), gool::sizei(10, 10));

  recording_graphics g(app);
  dravin_test::test_style style;
  g.current_element = reinterpret_cast<html::element*>(&style);  // any non-null element
  g.current_style = &style;
  // The destination is now 80 by 40, so the same text has to be resolved again: 0.5 * 80 = 40 and
  // 1 * 40 = 40.
  img->draw(&g, gool::rectf(0, 0, 80, 40), gool::recti(0, 0, 1, 1), 255);
  EXPECT_EQ(g.last_path, "L 40,40");
  EXPECT_EQ(g.depth(), 0u);  // the state was restored

  // A path that does not depend on the size is built once per back end.
  tool::handle<gool::path_image> fixed = new gool::path_image("M0 0 L10 10");
  // Asking for the size builds the path, so the count read next already includes it and the draw
  // must add none.
  fixed->natural_size();
  const int made = app->paths_made;
  fixed->draw(&g, gool::rectf(0, 0, 80, 40), gool::recti(0, 0, 1, 1), 255);
  EXPECT_EQ(app->paths_made, made);
  fixed->release_device_data();
  fixed->natural_size();
  EXPECT_EQ(app->paths_made, made + 1);
}

TEST(PathImage, DrawsScaledToTheDestination) {
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application();
  recording_graphics g(app);
  tool::handle<gool::path_image> img = new gool::path_image("M10 10 L30 20");
  EXPECT_EQ(img->dimension(), gool::sizei(20, 10));
  EXPECT_TRUE(img->is_vector() && img->has_alpha() && img->is_valid());
  EXPECT_FALSE(img->render_bitmap(&g, gool::sizei(), 0));

  // Without an element being painted nothing is drawn.
  img->draw(&g, gool::rectf(0, 0, 40, 20), gool::recti(0, 0, 1, 1), 255);
  EXPECT_TRUE(g.calls("draw_path").empty());

  dravin_test::test_style style;
  style.width = 2.0f;
  g.current_element = reinterpret_cast<html::element*>(&style);
  g.current_style = &style;
  img->draw(&g, gool::rectf(5, 5, 45, 25), gool::recti(0, 0, 1, 1), 255);
  ASSERT_EQ(g.path_transforms.size(), 1u);
  // Width 2 * (20 / 40) = 1: the scale is 40 / 21 by 20 / 11, and the
  // path's corner (10, 10) lands half a stroke inside the destination.
  const gool::affine_mtx m = g.path_transforms[0];
  const gool::pointf corner = m.apply(gool::pointf(10, 10));
  // The two scales differ because a plain path image is stretched to the destination: 20 units
  // plus a stroke of 1 across 40 pixels, 10 plus 1 down 20.
  EXPECT_NEAR(m.sx, 40.0f / 21, 1e-5);
  EXPECT_NEAR(m.sy, 20.0f / 11, 1e-5);
  EXPECT_NEAR(corner.x, 5 + 0.5f * 40 / 21, 1e-4);
  EXPECT_NEAR(corner.y, 5 + 0.5f * 20 / 11, 1e-4);
  EXPECT_EQ(g.calls("stroke_width"), std::vector<std::string>{"stroke_width 1"});

  // Tiling repeats the image over the area inside a clipped layer.
  g.log_lines.clear();
  // Four steps each way (-5, 0, 5, 10) make 4 * 4 = 16 draws, including tiles that lie wholly
  // outside the area and are left to the clip of the layer.
  img->draw_tiled(&g, gool::recti(0, 0, 10, 10), gool::recti(0, 0, 5, 5), gool::pointi(), gool::sizei());
  EXPECT_EQ(g.calls("draw_path").size(), 16u);  // x and y from -5 to 10 by 5
  EXPECT_EQ(g.log_lines.front(), "push_layer 0,0,10,10");
  EXPECT_EQ(g.log_lines.back(), "pop_layer");

  dravin_test::report_recorder rec;
  img->set_box(1, 2, 3);
  EXPECT_TRUE(rec.only("false"));
}

// A straight line along an axis has no extent across it: it is still
// drawn, scaled along its length and through the middle of the box across.
TEST(PathImage, AxisLinesDrawThroughTheMiddle) {
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application();
  dravin_test::test_style style;
  style.width = 2.0f;
  struct row {
    const char* data;
    gool::pointf at, lands;  // a point of the path and where it lands
    const char* why;
  } rows[] = {
      // The length and a stroke of 2 fit into 10 pixels: the scale is 10 / 12
      // both ways, and the end lies half a stroke (1 * 10 / 12) inside.
      {"M3 8 L13 8", {3, 8}, {10.0f / 12, 5}, "horizontal: half a stroke in, halfway down"},
      {"M8 3 L8 13", {8, 3}, {5, 10.0f / 12}, "vertical: halfway across, half a stroke down"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    recording_graphics g(app);
    g.current_element = reinterpret_cast<html::element*>(&style);
    g.current_style = &style;
    tool::handle<gool::path_image> img = new gool::path_image(r.data);
    img->draw(&g, gool::rectf(0, 0, 10, 10), gool::recti(0, 0, 1, 1), 255);
    ASSERT_EQ(g.path_transforms.size(), 1u);
    const gool::pointf p = g.path_transforms[0].apply(r.at);
    EXPECT_NEAR(p.x, r.lands.x, 1e-4);
    EXPECT_NEAR(p.y, r.lands.y, 1e-4);
    // The stroke's width converts by 10 units of length over 10 pixels, so 2 stays 2, unlike the 1
    // in the test above.
    EXPECT_EQ(g.calls("stroke_width"), std::vector<std::string>{"stroke_width 2"});
  }
  // A single point draws nothing.
  recording_graphics g(app);
  g.current_element = reinterpret_cast<html::element*>(&style);
  g.current_style = &style;
  tool::handle<gool::path_image> dot = new gool::path_image("M0 0");
  dot->draw(&g, gool::rectf(0, 0, 10, 10), gool::recti(0, 0, 1, 1), 255);
  EXPECT_TRUE(g.calls("draw_path").empty());
}

TEST(PathImage, BoxedImagesKeepTheirAspect) {
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application();
  recording_graphics g(app);
  dravin_test::test_style style;
  g.current_element = reinterpret_cast<html::element*>(&style);
  g.current_style = &style;
  tool::handle<gool::boxed_path_image> icon =
      new gool::boxed_path_image("M0 0 L480 480", gool::pointi(0, 0), gool::sizei(480, 480));
  EXPECT_EQ(icon->natural_size(), gool::sizei(24, 24));
  EXPECT_EQ(icon->dimension(), gool::sizei(24, 24));
  EXPECT_EQ(icon->class_name(), tool::make_slice("stock_icon"));
  EXPECT_TRUE(tool::is_of_class<gool::path_image>(icon));
  icon->draw(&g, gool::rectf(0, 0, 24, 48), gool::recti(0, 0, 1, 1), 255);
  ASSERT_EQ(g.path_transforms.size(), 1u);
  const gool::affine_mtx m = g.path_transforms[0];
  // The smaller of 24 / 480 = 0.05 and 48 / 480 = 0.1 is used both ways, so a square stays square
  // and takes 24 of the 48 pixels in height.
  EXPECT_NEAR(m.sx, 0.05f, 1e-6);
  EXPECT_NEAR(m.sy, 0.05f, 1e-6);
  EXPECT_NEAR(m.ty, 12.0f, 1e-5);  // centred: 12 pixels above and below
  EXPECT_NEAR(m.tx, 0.0f, 1e-5);
  EXPECT_EQ(g.depth(), 0u);
  // The source puts the box's origin and size and a semicolon before the data; a plain path image
  // gives back the data alone.
  EXPECT_EQ(icon->source().to_string(), tool::ustring(u"0 0 480 480;M0 0 L480 480"));
  EXPECT_EQ(tool::handle<gool::path_image>(new gool::path_image("M1 1"))->source().to_string(), tool::ustring(u"M1 1"));
}

}  // namespace
