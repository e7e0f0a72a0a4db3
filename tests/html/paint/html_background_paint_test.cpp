// The background and foreground layers of an element's box on the
// recording graphics: which box each clip code selects, the order of
// colour, image and gradient, and when a rounded box is filled as a path
// or clipped by a layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_gradient.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"

namespace {

using dravin_test::len;
using dravin_test::recording_graphics;

// Records the drawing calls of one element's background and foreground passes and compares them
// with the expected text, so the order of calls counts as well as their geometry. The fixture lays
// out a single box with known padding, border and margin, and each test sets style fields on it
// before calling draw_background or draw_foreground. Tests that loop over rows reuse the same
// element and style: a field set by one row stays set for the next unless the loop assigns it
// again, while the recording graphics is new for each row.
struct BackgroundPaintTest : ::testing::Test {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  // The initialisers of e and s use the members above them, and members are built in declaration
  // order, so dom has to stay before e and e before s.
  html::element* e = dom.el("e");
  html::style& s = dravin_test::own_style(e);
  BackgroundPaintTest() {
    s.display = 3;
    // Has to come before the next line, which dereferences ldata.
    e->ensure_layout(&v);
    html::layout_data& d = *e->ldata;
    // The content is 100 x 50 at the origin, so each outer box follows by adding widths: padding 5
    // gives -5,-5,105,55, border 2 more gives -7,-7,107,57, and margin 10 more gives
    // -17,-17,117,67. Changing any of these four values changes the expected strings of the tests
    // below.
    d.dim = {100, 50};
    d.outer_padding = {5, 5, 5, 5};
    d.outer_border = {2, 2, 2, 2};
    d.margin = {10, 10, 10, 10};
  }
  static tool::handle<html::gradient> left_to_right() {
    tool::handle<html::linear_gradient> g = new html::linear_gradient();
    g->add_stop(tool::float_v(), gool::color_v(gool::argb(255, 0, 0, 255)));
    g->add_stop(tool::float_v(), gool::color_v(gool::argb(0, 0, 255, 255)));
    // At angle 0 the gradient line runs from the left edge to the right edge at half the height:
    // 0,25 to 100,25 for the 100 x 50 box.
    g->angle = 0.0f;
    return g.ptr();
  }
  void round_corners(const char* r) {
    for (int i = 0; i < 8; ++i) s.border_radius[i] = len(r);
  }
  // The image record is new and has no content, so no row expects an image call; what counts is
  // that the layer has an image at all.
  void give_image(html::image_layer& layer) { layer.image = html::image_ref(new html::image_rec(), nullptr); }
};

TEST_F(BackgroundPaintTest, ClipCodeSelectsTheBox) {
  struct row {
    int clip;
    const char* box;
    const char* why;
  };
  const row rows[] = {
      {0, "-7,-7,107,57", "the border box by default"},
      {1, "-5,-5,105,55", "1: the padding box"},
      {2, "-17,-17,117,67", "2: the margin box, under the margins"},
      {3, "0,0,100,50", "3: the dimension box only"},
  };
  s.background_color = gool::color_v(gool::argb(1, 2, 3, 255));
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    s.background.clip = r.clip;
    recording_graphics g;
    e->draw_background(&v, &g, {0, 0});
    EXPECT_EQ(g.log_lines, std::vector<std::string>{std::string("fill_rect 1,2,3,255 ") + r.box});
  }
}

TEST_F(BackgroundPaintTest, SquareBackgroundStacksColourThenGradient) {
  s.background.clip = 3;
  s.background_color = gool::color_v(gool::argb(1, 2, 3, 255));
  s.background_gradient = left_to_right();
  recording_graphics g;
  // A drawing position other than zero shows that both layers move with it: the box becomes
  // 10,20,110,70, and the gradient line lies at y = 20 + 25 = 45.
  e->draw_background(&v, &g, {10, 20});
  const std::vector<std::string> expected = {"fill_rect 1,2,3,255 10,20,110,70",
                                             "fill_brush linear 10,45 110,45 10,20,110,70"};
  EXPECT_EQ(g.log_lines, expected);
}

TEST_F(BackgroundPaintTest, RoundedBoxesFillPathsAndClipOnlyForImages) {
  struct row {
    bool image;
    bool transparent_colour;
    std::vector<std::string> expected;
    const char* why;
  };
  // The text gives the top-left corner, the size, then a pair of radii for each of the four
  // corners.
  const std::string rr = "[RR 0,0 100,50 10,10 10,10 10,10 10,10]";
  const row rows[] = {
      {false,
       false,
       {"save", "fill_color 1,2,3,255", "draw_path fill " + rr, "restore"},
       "colour only: one antialiased path, no clip layer"},
      {false, true, {}, "a fully transparent colour is not filled"},
      {true,
       false,
       {"open_clip_layer " + rr, "fill_rect 1,2,3,255 0,0,100,50", "close_layer"},
       "with an image the colour (and the image) are drawn inside one clip layer on the rounded path"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    s.background.clip = 3;
    round_corners("10px");
    s.background_color = gool::color_v(gool::argb(1, 2, 3, r.transparent_colour ? 0 : 255));
    // Nothing takes the image away again, so the row with an image has to stay last; a colour-only
    // row after it would still get the clip layer.
    if (r.image) give_image(s.background);
    recording_graphics g;
    e->draw_background(&v, &g, {0, 0});
    EXPECT_EQ(g.log_lines, r.expected);
    // Each layer opened while drawing must also be closed, or later drawing would stay clipped.
    EXPECT_EQ(g.layer_depth(), 0);
  }
}

TEST_F(BackgroundPaintTest, RoundedGradientIsAPathFilledWithTheBrush) {
  s.background.clip = 3;
  round_corners("10px");
  s.background_gradient = left_to_right();
  recording_graphics g;
  e->draw_background(&v, &g, {0, 0});
  EXPECT_EQ(g.calls("draw_path"), std::vector<std::string>{"draw_path fill [RR 0,0 100,50 10,10 10,10 10,10 10,10]"});
  // Only the number of these calls is checked, so the brush's geometry is left to the square test.
  EXPECT_EQ(g.calls("fill_linear").size(), 1u) << "the brush became the path's fill";
  EXPECT_TRUE(g.calls("open_clip_layer").empty());
}

TEST_F(BackgroundPaintTest, ForegroundStacksColourAndGradientAndClipsOnlyWhenAsked) {
  struct row {
    bool clip_set;
    std::vector<std::string> expected;
    const char* why;
  };
  const std::string colour = "fill_rect 4,5,6,255 0,0,100,50";
  const std::string gradient = "fill_brush linear 0,25 100,25 0,0,100,50";
  const row rows[] = {
      {false,
       {"fill_rect 4,5,6,255 -7,-7,107,57", "fill_brush linear -7,25 107,25 -7,-7,107,57"},
       "without foreground-clip the border box, not clipped to the corners"},
      {true,
       {"open_clip_layer [RR 0,0 100,50 10,10 10,10 10,10 10,10]", colour, gradient, "close_layer"},
       "with foreground-clip it is clipped to the rounded box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    round_corners("10px");
    s.foreground_color = gool::color_v(gool::argb(4, 5, 6, 255));
    s.foreground_gradient = left_to_right();
    // An undefined value, not 0, stands for no foreground-clip. The corners are rounded in both
    // rows, so the clip value alone decides between a plain border box and a rounded layer.
    s.foreground.clip = r.clip_set ? tool::int_v(3) : tool::int_v();
    recording_graphics g;
    e->draw_foreground(&v, &g, {0, 0});
    EXPECT_EQ(g.log_lines, r.expected);
  }
}

TEST_F(BackgroundPaintTest, NothingToDrawDrawsNothing) {
  recording_graphics g;
  e->draw_background(&v, &g, {0, 0});
  e->draw_foreground(&v, &g, {0, 0});
  // The shared null gradient is a set value, unlike the untouched field of the first call, and
  // must paint nothing either. All three calls write to one log, which has to be empty at the end.
  s.background_gradient = html::shared_null_gradient();
  e->draw_background(&v, &g, {0, 0});
  EXPECT_TRUE(g.log_lines.empty());
}

}  // namespace

namespace {

// A ::shade box of 20 x 10 at (4, 4) in the element, filled with blue and
// drawn in the passes its z-index chooses: below zero (or undefined) with
// the background (inside a rounded background's clip), zero and above
// with the foreground.
TEST_F(BackgroundPaintTest, PseudoBoxesDrawInTheLayerOfTheirZIndexSign) {
  html::element* shade = dom.el("shade");
  html::style& ss = dravin_test::filled_box(&v, shade, "20px", "10px", gool::argb(0, 0, 255, 255), {4, 4});
  e->set_generated_content(new html::css_content);
  // The content object must be set on the element first, because the shade box is attached through
  // it.
  e->generated_content()->shade = shade;
  s.background_color = gool::color_v(gool::argb(1, 2, 3, 255));
  // The background clip is left at its default here, so the colour covers the border box; the
  // shade box at 4,4 with size 20 x 10 ends at 24,14.
  const std::string bg = "fill_rect 1,2,3,255 -7,-7,107,57", box = "fill_rect 0,0,255,255 4,4,24,14";
  struct row {
    int z;
    bool rounded;
    std::vector<std::string> background, foreground;
    const char* why;
  } rows[] = {
      {-1, false, {bg, box}, {}, "below zero: after the background colour"},
      {0, false, {bg}, {box}, "zero: with the foreground"},
      {-1,
       true,
       {"open_layer", "fill_rect 1,2,3,255 -7,-7,107,57", box, "close_layer"},
       {},
       "below zero in a rounded box: inside one clip layer on the shape"},
      {1, false, {bg}, {box}, "above zero: with the foreground"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    ss.z_index = r.z;
    // The 0px case is needed because the row after the rounded one would otherwise keep its 4px
    // corners.
    round_corners(r.rounded ? "4px" : "0px");
    recording_graphics g;
    e->draw_background(&v, &g, {0, 0});
    std::vector<std::string> got;
    // Reduces the log to fills and layer boundaries: a line starting with open_ becomes
    // open_layer, so the rows need not spell out the clip shape, and other calls are dropped.
    for (const std::string& l : g.log_lines)
      if (l.rfind("fill_rect", 0) == 0 || l == "close_layer")
        got.push_back(l);
      else if (l.rfind("open_", 0) == 0)
        got.push_back("open_layer");
    EXPECT_EQ(got, r.background);
    // A second recording keeps the foreground calls apart, so a box drawn in both passes or in the
    // wrong one fails the row.
    recording_graphics f;
    e->draw_foreground(&v, &f, {0, 0});
    EXPECT_EQ(f.calls("fill_rect"), r.foreground);
  }
  // A box with nothing to show (no content, no background: what a rule
  // naming the pseudo-element makes) changes nothing: the rounded
  // background stays one path fill without a clip layer.
  ss.z_index = -1;
  // With the z-index below zero the box belongs to the background pass, and its colour was the
  // only thing it had to paint there.
  ss.background_color = gool::color_v();
  round_corners("4px");
  recording_graphics g;
  e->draw_background(&v, &g, {0, 0});
  EXPECT_TRUE(g.calls("open_").empty());
  EXPECT_EQ(g.calls("draw_path").size(), 1u);
}

}  // namespace
