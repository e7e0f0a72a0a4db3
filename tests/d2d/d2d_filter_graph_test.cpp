// The filter graph builder on a device context of the layer: every colour
// step on fixed pixels against values worked out by hand (brightness
// multiplies, invert and sepia blend by their amount), the chain's shape,
// a failed step leaving the chain as it was, and a drop shadow cast by the
// blurred image under it, read back from the chain's output and from a
// target the output was drawn on.
#include "engine/d2d/d2d_filter_graph.h"

#include "tests/d2d/d2d_context_fixture.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

using d2d_test::px;
using d2d_test::text;
using step_fn = std::function<bool(d2d::d2d_filter_graph_builder&)>;

class D2dFilterGraph : public d2d_test::context_fixture {
 protected:
  com::asset<ID2D1Image> row_image(const std::vector<uint32_t>& words, int width = 0) { return image_of(words, width); }
  static d2d_test::pixels output_of(ID2D1Effect* last) {
    d2d_test::pixels r = d2d_test::output_pixels(last);
    EXPECT_TRUE(r.ok);
    return r;
  }
};

TEST_F(D2dFilterGraph, ColourStepsOnFixedPixels) {
  // Red, grey (128 = 0.50196), white, and blue at half alpha (stored
  // premultiplied as 0, 0, 128, 128: unpremultiplied 0, 0, 1.0039 -> 1).
  const uint32_t red = px(255, 0, 0, 255), grey = px(128, 128, 128, 255), white = px(255, 255, 255, 255),
                 half_blue = px(0, 0, 128, 128);
  struct row {
    const char* what;
    step_fn step;
    uint32_t on_red, on_grey, on_white, on_half_blue;
  };
  const float pi = 3.1415927f;
  const row rows[] = {
      {"brightness 1 is the identity", [](auto& b) { return b.brightness(1); }, red, grey, white, half_blue},
      // Brightness multiplies: 0.5 * 255 = 127.5 -> 128; 0.50196 * 0.5 * 255 = 64.
      {"brightness 0.5 halves", [](auto& b) { return b.brightness(0.5f); }, px(128, 0, 0, 255), px(64, 64, 64, 255),
       px(128, 128, 128, 255), px(0, 0, 64, 128)},
      {"brightness 0 is black", [](auto& b) { return b.brightness(0); }, px(0, 0, 0, 255), px(0, 0, 0, 255),
       px(0, 0, 0, 255), px(0, 0, 0, 128)},
      {"contrast 1 is the identity", [](auto& b) { return b.contrast(1); }, red, grey, white, half_blue},
      // 1.5 c - 0.25: grey 128.25 / 255, blue 1.25 clamped to 1.
      {"contrast 1.5", [](auto& b) { return b.contrast(1.5f); }, red, grey, white, half_blue},
      {"contrast 0 is middle grey", [](auto& b) { return b.contrast(0); }, px(128, 128, 128, 255),
       px(128, 128, 128, 255), px(128, 128, 128, 255), px(64, 64, 64, 128)},
      // 0.299 * 255 = 76.2; blue's 0.114 at half alpha: 0.114 * 128 = 14.6.
      {"grayscale 1", [](auto& b) { return b.grayscale(1); }, px(76, 76, 76, 255), grey, white, px(15, 15, 15, 128)},
      {"grayscale 0 is the identity", [](auto& b) { return b.grayscale(0); }, red, grey, white, half_blue},
      {"invert 1", [](auto& b) { return b.invert(1); }, px(0, 255, 255, 255), px(127, 127, 127, 255), px(0, 0, 0, 255),
       px(128, 128, 0, 128)},
      // Invert blends a quarter of the way to 1 - c: red 0.75, 0.25, 0.25
      // -> 191.25, 63.75; grey 0.5 * 128 / 255 + 0.25 -> 127.75; blue at
      // half alpha 0.25, 0.25, 0.75 times 128 -> 32, 32, 96.
      {"invert 0.25 blends", [](auto& b) { return b.invert(0.25f); }, px(191, 64, 64, 255), px(128, 128, 128, 255),
       px(191, 191, 191, 255), px(32, 32, 96, 128)},
      {"invert 0 is the identity", [](auto& b) { return b.invert(0); }, red, grey, white, half_blue},
      // Alpha halved: 127.5 -> 128, the colour with it.
      {"opacity 0.5", [](auto& b) { return b.opacity(0.5f); }, px(128, 0, 0, 128), px(64, 64, 64, 128),
       px(128, 128, 128, 128), px(0, 0, 64, 64)},
      // Sepia: R' = 0.393 R + 0.769 G + 0.189 B, G' = 0.349 R + 0.686 G +
      // 0.168 B, B' = 0.272 R + 0.534 G + 0.131 B. Red: 100.2, 89.0, 69.4;
      // grey: 128 times 1.351, 1.203, 0.937; blue at half alpha: 128 times
      // 0.189, 0.168, 0.131.
      {"sepia 1", [](auto& b) { return b.sepia(1); }, px(100, 89, 69, 255), px(173, 154, 120, 255),
       px(255, 255, 239, 255), px(24, 22, 17, 128)},
      // Sepia blends: red at 0.4 is 0.6 + 0.4 * 0.393 = 0.7572 -> 193.1,
      // 0.4 * 0.349 -> 35.6, 0.4 * 0.272 -> 27.7.
      {"sepia 0.4 blends", [](auto& b) { return b.sepia(0.4f); }, px(193, 36, 28, 255), px(146, 138, 125, 255),
       px(255, 255, 249, 255), px(10, 9, 84, 128)},
      {"sepia 0 is the identity", [](auto& b) { return b.sepia(0); }, red, grey, white, half_blue},
      // Saturation 0 leaves the luminance 0.213 R + 0.715 G + 0.072 B.
      {"saturate 0", [](auto& b) { return b.saturate(0); }, px(54, 54, 54, 255), grey, white, px(9, 9, 9, 128)},
      // A half turn: red's column 0.213 - 0.787, 0.213 + 0.213, 0.213 +
      // 0.213 -> 0, 108.6, 108.6; blue's 0.144, 0.144, -0.856 at half alpha.
      {"hue rotation pi", [=](auto& b) { return b.hue_rotate(pi); }, px(0, 109, 109, 255), grey, white,
       px(18, 18, 0, 128)},
  };
  for (const row& r : rows) {
    d2d::d2d_filter_graph_builder b;
    b.dc = dc.get();
    b.source = row_image({red, grey, white, half_blue}).get();
    ASSERT_TRUE(r.step(b)) << r.what;
    ASSERT_TRUE(b.last) << r.what;
    const d2d_test::pixels out = output_of(b.last.get());
    ASSERT_EQ(out.width, 4) << r.what;
    EXPECT_EQ(text(out.at(0, 0)), text(r.on_red)) << r.what;
    EXPECT_EQ(text(out.at(1, 0)), text(r.on_grey)) << r.what;
    EXPECT_EQ(text(out.at(2, 0)), text(r.on_white)) << r.what;
    EXPECT_EQ(text(out.at(3, 0)), text(r.on_half_blue)) << r.what;
  }
}

TEST_F(D2dFilterGraph, TheChainAndItsFailures) {
  d2d::d2d_filter_graph_builder b;
  b.dc = dc.get();
  b.source = row_image({px(255, 0, 0, 255)}).get();
  EXPECT_FALSE(b.last) << "an empty list leaves no effect";
  ASSERT_TRUE(b.blur(2));
  com::asset<ID2D1Image> input;
  b.last->GetInput(0, &input);
  EXPECT_EQ(input.get(), b.source.get()) << "blur alone reads the source";
  EXPECT_EQ(b.last->GetValue<int32_t>(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE), int32_t(D2D1_BORDER_MODE_HARD));
  const com::asset<ID2D1Effect> blur = b.last;
  // A deviation the effect refuses: the step fails and the chain stays.
  EXPECT_FALSE(b.blur(-1));
  EXPECT_EQ(b.last.get(), blur.get());
  ASSERT_TRUE(b.hue_rotate(3.1415927f));
  EXPECT_NEAR(b.last->GetValue<float>(D2D1_HUEROTATION_PROP_ANGLE), 180, 1e-4);
  b.last->GetInput(0, &input);
  com::asset<ID2D1Image> blur_out;
  blur->GetOutput(&blur_out);
  EXPECT_EQ(input.get(), blur_out.get()) << "each step reads the one before";
  // A shadow colour of alpha 128 under an opaque pixel, neither blurred
  // nor moved: the shadow shows where the image is not, at 128.
  d2d::d2d_filter_graph_builder shadow;
  shadow.dc = dc.get();
  shadow.source = row_image({px(255, 0, 0, 255), 0}).get();
  ASSERT_TRUE(shadow.drop_shadow(1, 0, 0, 0, gool::argb(0, 0, 255, 128)));
  const d2d_test::pixels cast = output_of(shadow.last.get());
  EXPECT_EQ(text(cast.at(0, 0)), text(px(255, 0, 0, 255)));
  EXPECT_EQ(text(cast.at(1, 0)), text(px(0, 0, 128, 128)));
  // Without a device context nothing is made.
  d2d::d2d_filter_graph_builder none;
  EXPECT_FALSE(none.brightness(1));
  EXPECT_FALSE(none.drop_shadow(1, 1, 0, 0, gool::argb(0, 0, 0, 255)));
}

TEST_F(D2dFilterGraph, DropShadowAfterBlurLiesUnderTheBlurredImage) {
  // An opaque white 4 x 4 square in the middle of a clear 12 x 12 image.
  std::vector<uint32_t> pixels(144, 0);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) pixels[size_t(y * 12 + x)] = px(255, 255, 255, 255);
  d2d::d2d_filter_graph_builder b;
  b.dc = dc.get();
  b.source = row_image(pixels, 12).get();
  ASSERT_TRUE(b.blur(1));
  const com::asset<ID2D1Effect> blur = b.last;
  // A hard-edged black shadow at alpha 128, 20 pixels down and right, so it
  // lies clear of the image.
  ASSERT_TRUE(b.drop_shadow(20, 20, 0, 3, gool::argb(0, 0, 0, 128)));
  ASSERT_NE(b.last.get(), blur.get());
  EXPECT_EQ(b.last->GetInputCount(), 2u) << "the chain ends with the composite";
  com::asset<ID2D1Image> top, blur_out;
  b.last->GetInput(1, &top);
  blur->GetOutput(&blur_out);
  EXPECT_EQ(top.get(), blur_out.get()) << "the blurred image is drawn on top";
  const d2d_test::pixels out = output_of(b.last.get());
  const d2d_test::pixels blurred = output_of(blur.get());
  // The blurred square is the blur's own output, pixel for pixel.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(text(out.at(x, y)), text(blurred.at(x, y))) << x << "," << y;
  // Its shadow is the blurred square's alpha times 128 / 255 in black,
  // moved by the offset.
  int worst = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const uint32_t s = out.at(x + 20, y + 20);
      ASSERT_EQ(s & 0xffffff, 0u) << "black";
      const int want = int(std::lround((blurred.at(x, y) >> 24) * 128 / 255.0));
      worst = std::max(worst, std::abs(int(s >> 24) - want));
    }
  EXPECT_LE(worst, 1);
  EXPECT_GT(out.at(25, 25) >> 24, 100u);
  EXPECT_EQ(out.at(16, 16), 0u) << "between them nothing";

  // Drawn on a target, the output looks the same.
  com::asset<ID2D1Bitmap1> target = target_of(40, 40);
  dc->BeginDraw();
  dc->Clear(nullptr);
  dc->DrawImage(b.last.get(), D2D1_POINT_2F{0, 0});
  ASSERT_EQ(dc->EndDraw(nullptr, nullptr), S_OK);
  const d2d_test::pixels drawn = d2d_test::pixels_of(target.get());
  EXPECT_EQ(text(drawn.at(25, 25)), text(out.at(25, 25)));
  EXPECT_EQ(text(drawn.at(5, 5)), text(out.at(5, 5)));
}

}  // namespace
