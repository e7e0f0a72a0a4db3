// The image of an area layer: sizes (cover, contain, lengths), offsets,
// repeat modes with their clips, frames of animated images and the fixed
// background of a body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_flow_values.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::len;
using dravin_test::recording_graphics;

// The members depend on their order: dom creates e, and s refers to e's own style. The layout size
// of 100 by 100 matches the area that draw() passes on.
struct ImageLayerTest : ::testing::Test {
  dravin_test::pixel_view v;
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  html::style& s = dravin_test::own_style(e);
  ImageLayerTest() {
    s.display = 3;
    e->ensure_layout(&v);
    e->ldata->dim = {100, 100};
  }
  // Each call makes a new image record, but the layer's size, position, repeat mode and frame stay
  // as they were, so a row has to set those it depends on. Callers may pass a temporary handle
  // that ends with the statement, so the record must keep the picture until draw().
  void give(html::image_layer& layer, gool::image* img) {
    layer.image = html::image_ref(new html::image_rec(), nullptr);
    layer.image.rec->img = img;
  }
  // kind selects the layer and is also passed on to the painting: 0 for the background, anything
  // else for the foreground. The recorder is new for each call, so the returned lines belong to
  // that one drawing.
  std::vector<std::string> draw(int kind = 0) {
    recording_graphics g;
    s.draw_image_layer(&v, &g, kind ? s.foreground : s.background, {0, 0, 100, 100}, kind, e);
    return g.log_lines;
  }
  // The three keywords are matched here; other text, the empty string included, goes to len(). An
  // empty size and "auto" therefore take different ways in.
  static html::length_v size_of(const char* text) {
    const std::string t(text);
    if (t == "cover") return dravin_test::keyword(html::LK_COVER);
    if (t == "contain") return dravin_test::keyword(html::LK_CONTAIN);
    if (t == "auto") return dravin_test::keyword(html::LK_AUTO);
    return len(text);
  }
  static tool::handle<gool::bitmap> picture(int w, int h) { return new gool::bitmap({w, h}, true, true); }
};

TEST_F(ImageLayerTest, SizesAndOffsets) {
  struct row {
    const char* width;
    const char* height;
    const char* left;
    const char* right;
    // The two pairs after draw_image are opposite corners, not a corner and a size: "-10,0 90,50"
    // is an image 100 wide.
    std::string want;
    const char* why;
  };
  // Cover takes the larger scale, max(100 / 100, 100 / 50) = 2, hence 200 by 100 plus the half
  // pixel across; contain takes the smaller, 1. With right at 10px the right edge is 100 - 10 = 90
  // and the left one 90 - 100 = -10.
  const row rows[] = {
      {"", "", "", "", "draw_image 0,0 100,50 src 0,0,100,50 255", "the natural size at the corner"},
      {"cover", "cover", "", "", "draw_image 0,0 200.5,100 src 0,0,100,50 255",
       "cover of 100 x 50 in 100 x 100 keeps the added half pixel"},
      {"contain", "contain", "", "", "draw_image 0,0 100,50 src 0,0,100,50 255", "contain: 100 x 50"},
      {"50px", "", "", "", "draw_image 0,0 50,25 src 0,0,100,50 255", "one length: the other axis keeps the ratio"},
      {"", "", "", "10px", "draw_image -10,0 90,50 src 0,0,100,50 255",
       "right 10 alone: the right edge 10 pixels from the box's"},
      {"", "", "50%", "", "draw_image 0,0 100,50 src 0,0,100,50 255",
       "a percentage places the image in the free space (none here across)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    give(s.background, picture(100, 50));
    s.background.width = size_of(r.width);
    s.background.height = size_of(r.height);
    // Index 0 is the left offset and 2 the right one. Both are written for each row, so an empty
    // text replaces the offset of the row before.
    s.background.position[0] = len(r.left);
    s.background.position[2] = len(r.right);
    const std::vector<std::string> got = draw();
    ASSERT_FALSE(got.empty());
    // A box left by the image is drawn inside a clip of the area.
    EXPECT_EQ(got.size() == 1 ? got[0] : got[1], r.want);
  }
}

// A side left open follows the given one through the picture's natural
// sides, exactly: the tiles of a repeated 210 x 190 picture are 210 wide
// (a float ratio makes 209.99998 of 190 x 210 / 190, a tile a pixel short
// once truncated, so a column of each tile lands a pixel off).
TEST_F(ImageLayerTest, AnOpenSideFollowsTheNaturalSidesExactly) {
  struct row {
    const char* width;
    const char* height;
    std::string want;  // the first tile drawn
    const char* why;
  };
  // The open side is the given one times the natural sides' ratio, such as 105 * 190 / 210 = 95.
  const row rows[] = {
      {"auto", "auto", "draw_image 0,0 210,190 src 0,0,210,190 255", "both open: the natural size"},
      {"auto", "190px", "draw_image 0,0 210,190 src 0,0,210,190 255", "the height given: the width follows"},
      {"105px", "auto", "draw_image 0,0 105,95 src 0,0,210,190 255", "the width given: the height follows"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    give(s.background, picture(210, 190));
    s.background.repeat = html::REPEAT_BOTH;
    s.background.width = size_of(r.width);
    s.background.height = size_of(r.height);
    std::string first;
    // A clip may be logged ahead of the tiles, so the loop looks for the first line starting with
    // draw_image. If there is none, first stays empty and the comparison fails.
    for (const std::string& line : draw())
      if (line.rfind("draw_image", 0) == 0) {
        first = line;
        break;
      }
    EXPECT_EQ(first, r.want);
  }
}

TEST_F(ImageLayerTest, RepeatModesAndTheirBands) {
  struct row {
    int repeat;
    std::string first;
    const char* why;
  };
  // Keep-ratio uses the smaller of the scales 100 / 40 = 2.5 and 100 / 20 = 5, so the 40 by 20
  // picture becomes 100 by 50.
  const row rows[] = {
      {html::REPEAT_Y, "push_layer 0,0,100,100", "repeat-y clips to the area"},
      {html::REPEAT_STRETCH, "draw_image 0,0 100,100 src 0,0,40,20 255", "stretch fills the box"},
      {html::REPEAT_STRETCH | html::KEEP_RATIO, "draw_image 0,0 100,50 src 0,0,40,20 255",
       "stretch with keep-ratio fits the box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    give(s.background, picture(40, 20));
    s.background.repeat = r.repeat;
    const std::vector<std::string> got = draw();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], r.first);
  }
  // The band of repeat-y is exactly as wide as the image (its last column
  // drawn too), that of repeat-x exactly as high: the foreground's
  // recorded box is the band.
  give(s.foreground, picture(40, 20));
  // The box runs the full 100 pixels along the repeated axis and keeps the picture's own size
  // across it.
  for (int mode : {html::REPEAT_Y, html::REPEAT_X}) {
    s.foreground.repeat = mode;
    draw(1);
    const html::frame4<int16_t> b = e->ldata->fore_box();
    EXPECT_EQ(b.right - b.left, mode == html::REPEAT_Y ? 40 : 100);
    EXPECT_EQ(b.bottom - b.top, mode == html::REPEAT_Y ? 100 : 20);
  }
  // An invalid mode is reported and draws nothing.
  s.background.repeat = 7;
  // The recorder has to exist before draw() to catch the report. The background still holds the
  // picture of the last row, so a missing image cannot be why nothing is drawn.
  dravin_test::report_recorder reports;
  const std::vector<std::string> none = draw();
  EXPECT_EQ(reports.size(), 1u);
  for (const std::string& line : none) EXPECT_EQ(line.rfind("draw_image", 0), std::string::npos);
}

TEST_F(ImageLayerTest, FramesOfAnAnimatedImage) {
  tool::handle<gool::animated_image> anim = new gool::animated_image({10, 10});
  tool::handle<gool::bitmap> frames[3] = {picture(10, 10), picture(10, 10), picture(10, 10)};
  for (int i = 0; i < 3; ++i) {
    frames[i]->fill(gool::argb(uint8_t(i * 100), 0, 0, 255));
    anim->add_frame(frames[i], 100, 0, {0, 0}, 1);
  }
  struct row {
    int frame;
    int want_index;
    const char* why;
  };
  // The order of the rows matters: -2 expects index 2 because the row before it moved to the last
  // frame.
  const row rows[] = {
      {1, 0, "frame 1 shows the first frame"},
      {-1, 2, "-1 the last"},
      {-2, 2, "-2 keeps the frame shown now"},
  };
  // Given once, outside the loop, so the frame state that the image keeps for e carries over from
  // row to row.
  give(s.background, anim);
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    s.background.frame = r.frame;
    draw();
    EXPECT_EQ(anim->client_state(e).index, r.want_index);
  }
}

TEST_F(ImageLayerTest, AFixedBodyBackgroundFitsAndClipsToTheViewsClientBox) {
  html::element* body = dom.el("body", html::tag::T_BODY);
  html::style& bs = dravin_test::own_style(body);
  bs.display = 3;
  body->ensure_layout(&v);
  body->ldata->dim = {100, 100};
  // Differs from the body's 100 by 100 on purpose of the check: covering 400 by 300 with 100 by 50
  // needs the scale max(4, 6) = 6, so 600 by 300 plus the half pixel, while the body's box would
  // give 200.5 by 100.
  v.set_client_size({400, 300});
  give(bs.background, picture(100, 50));
  bs.background.attachment = 1;
  bs.background.width = size_of("cover");
  bs.background.height = size_of("cover");
  recording_graphics g;
  bs.draw_image_layer(&v, &g, bs.background, {0, 0, 100, 100}, 0, body);
  const std::vector<std::string> want = {"push_layer 0,0,400,300", "draw_image 0,0 600.5,300 src 0,0,100,50 255",
                                         "pop_layer"};
  // Comparing the whole log also checks that the clip is pushed before the image and popped after
  // it.
  EXPECT_EQ(g.log_lines, want);
}

// The recorded box is the offset plus the picture's size: 10 + 30 = 40 and 5 + 20 = 25, so right
// and bottom lie just past the last pixel.
TEST_F(ImageLayerTest, AForegroundImageRecordsWhereItWasDrawn) {
  give(s.foreground, picture(30, 20));
  s.foreground.position[0] = len("10px");
  s.foreground.position[1] = len("5px");
  draw(1);
  const html::frame4<int16_t> b = e->ldata->fore_box();
  EXPECT_EQ(b.left, 10);
  EXPECT_EQ(b.top, 5);
  EXPECT_EQ(b.right, 40);
  EXPECT_EQ(b.bottom, 25);
}

}  // namespace
