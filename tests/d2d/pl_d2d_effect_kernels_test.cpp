// The effects' pixel work on fixed pixels against values worked out by
// hand: colour matrices in both alpha modes (half-transparent colour is
// unpremultiplied first), the hue and saturation matrices on pure colours,
// the blur's extent by border mode against the error function's edge
// profile, the shadow's tint and growth, and the composite's union.
#include "platform/d2d/pl_d2d_effect_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace platform::d2d;

std::string text(uint32_t p) {
  return std::to_string(red_of(p)) + "," + std::to_string(green_of(p)) + "," + std::to_string(blue_of(p)) + "," +
         std::to_string(alpha_of(p));
}

// r, g, b, a as stored (premultiplied).
uint32_t rgba(int r, int g, int b, int a) { return pack(uint8_t(b), uint8_t(g), uint8_t(r), uint8_t(a)); }

pixel_image single(uint32_t p) {
  pixel_image img(0, 0, 1, 1);
  img.px[0] = p;
  return img;
}

TEST(EffectKernels, ColourMatricesOnFixedPixels) {
  // Half-transparent red stored as (128, 0, 0, 128): unpremultiplied it is
  // (1.0039, 0, 0, 0.502), clamped to 1.
  const uint32_t half_red = rgba(128, 0, 0, 128), grey = rgba(128, 128, 128, 255);
  matrix_5x4 swap_rb = identity_5x4();  // red and blue trade places
  swap_rb[0] = 0;
  swap_rb[2] = 1;
  swap_rb[8] = 1;
  swap_rb[10] = 0;
  matrix_5x4 add_quarter = identity_5x4();  // the constant row
  add_quarter[16] = add_quarter[17] = add_quarter[18] = 0.25f;
  matrix_5x4 alpha_half = identity_5x4();
  alpha_half[15] = 0.5f;
  matrix_5x4 green_from_alpha = identity_5x4();  // G' = G + A
  green_from_alpha[13] = 1;
  struct row {
    const char* what;
    uint32_t in;
    matrix_5x4 m;
    matrix_alpha mode;
    uint32_t want;
  };
  const row rows[] = {
      {"identity keeps premultiplied colour", half_red, identity_5x4(), matrix_alpha::PREMULTIPLIED, half_red},
      {"swap", half_red, swap_rb, matrix_alpha::PREMULTIPLIED, rgba(0, 0, 128, 128)},
      // Unpremultiplied (1, 0, 0) + 0.25 = (1, 0.25, 0.25), times 0.502:
      // 0.1255 * 255 = 32.
      {"constant on straight colour", half_red, add_quarter, matrix_alpha::PREMULTIPLIED, rgba(128, 32, 32, 128)},
      // In the straight mode the constant lands on the stored bytes:
      // 0.25 * 255 = 63.75.
      {"constant on stored bytes", half_red, add_quarter, matrix_alpha::STRAIGHT, rgba(128, 64, 64, 128)},
      // Alpha 0.502 halved to 0.251 (64); colour 1 * 0.251.
      {"alpha halved", half_red, alpha_half, matrix_alpha::PREMULTIPLIED, rgba(64, 0, 0, 64)},
      {"alpha into green, clamped", grey, green_from_alpha, matrix_alpha::PREMULTIPLIED, rgba(128, 255, 128, 255)},
      {"transparent stays transparent", 0, add_quarter, matrix_alpha::PREMULTIPLIED, 0},
  };
  for (const row& r : rows) {
    pixel_image img = single(r.in);
    apply_color_matrix(img, r.m, r.mode);
    EXPECT_EQ(text(img.px[0]), text(r.want)) << r.what;
  }
}

TEST(EffectKernels, HueAndSaturationMatrices) {
  const uint32_t red = rgba(255, 0, 0, 255), white = rgba(255, 255, 255, 255);
  struct row {
    const char* what;
    matrix_5x4 m;
    uint32_t in, want;
  };
  const row rows[] = {
      {"hue 0 keeps red", hue_rotation_5x4(0), red, red},
      {"hue 360 keeps red", hue_rotation_5x4(360), red, red},
      // The red column at 180 degrees: 0.213 - 0.787, 0.213 + 0.213,
      // 0.213 + 0.213 -> (0, 0.426, 0.426) * 255 = 108.6.
      {"hue 180 on red", hue_rotation_5x4(180), red, rgba(0, 109, 109, 255)},
      {"hue turns keep white", hue_rotation_5x4(97), white, white},
      {"saturation 1 keeps red", saturation_5x4(1), red, red},
      // Saturation 0 leaves the luminance: 0.213 * 255 = 54.3.
      {"saturation 0 on red", saturation_5x4(0), red, rgba(54, 54, 54, 255)},
      // Saturation 2: 0.213 * -1 + 2 = 1.787 -> 1; others -0.213 -> 0.
      {"saturation 2 on red", saturation_5x4(2), red, red},
  };
  for (const row& r : rows) {
    pixel_image img = single(r.in);
    apply_color_matrix(img, r.m, matrix_alpha::PREMULTIPLIED);
    EXPECT_EQ(text(img.px[0]), text(r.want)) << r.what;
  }
}

TEST(EffectKernels, BlurBordersDecideTheExtent) {
  // A white band 40 pixels wide in the middle of a 100 x 4 image.
  pixel_image img(10, 20, 100, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 30; x < 70; ++x) img.px[size_t(y * 100 + x)] = rgba(255, 255, 255, 255);
  const float sigma = 3;
  const pixel_image soft = gaussian_blur(img, sigma, blur_border::SOFT);
  EXPECT_EQ(soft.x, 1);  // grown by ceil(3 sigma) = 9 on every side
  EXPECT_EQ(soft.y, 11);
  EXPECT_EQ(soft.width, 118);
  EXPECT_EQ(soft.height, 22);
  const pixel_image hard = gaussian_blur(img, sigma, blur_border::HARD);
  EXPECT_EQ(hard.x, 10);
  EXPECT_EQ(hard.width, 100);
  // Across the band's left edge (at x = 40 in the image's own place) the
  // profile follows 255 * Phi((x + 0.5 - 40) / sigma), within a byte.
  int worst = 0;
  for (int x = 30; x < 50; ++x) {
    const double phi = 0.5 * std::erfc(-(x + 0.5 - 40) / (sigma * std::sqrt(2.0)));
    worst = std::max(worst, std::abs(int(alpha_of(hard.at(x, 21))) - int(std::lround(255 * phi))));
  }
  EXPECT_LE(worst, 1);
  // Rows: the hard border repeats the edge rows, so a band through the
  // whole height stays opaque top to bottom; the soft border fades it.
  EXPECT_EQ(alpha_of(hard.at(60, 20)), 255);
  EXPECT_LT(alpha_of(soft.at(60, 20)), 255);
  EXPECT_GT(alpha_of(soft.at(60, 20)), 100);
  EXPECT_EQ(alpha_of(soft.at(60, 11)), 0);
  // Premultiplied colour never exceeds its alpha.
  for (uint32_t p : soft.px) ASSERT_LE(red_of(p), alpha_of(p));
}

TEST(EffectKernels, ShadowIsTheTintedAlphaGrown) {
  pixel_image img(5, 5, 2, 2);
  img.px = {rgba(255, 0, 0, 255), rgba(0, 128, 0, 128), 0, rgba(0, 0, 255, 255)};
  // No blur: each pixel's alpha times the colour; the colour vector's
  // alpha is 128 / 255.
  const pixel_image s = shadow_of(img, 0, {0.0f, 1.0f, 0.0f, 128 / 255.0f});
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.width, 2);
  EXPECT_EQ(text(s.px[0]), text(rgba(0, 128, 0, 128)));
  EXPECT_EQ(text(s.px[1]), text(rgba(0, 64, 0, 64)));
  EXPECT_EQ(s.px[2], 0u);
  const pixel_image blurred = shadow_of(img, 1, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(blurred.x, 2);
  EXPECT_EQ(blurred.width, 8);
  for (uint32_t p : blurred.px) ASSERT_EQ(red_of(p) + green_of(p) + blue_of(p), 0) << "black shadow";
}

TEST(EffectKernels, CompositeCoversBothExtents) {
  pixel_image bottom(0, 0, 2, 1), top(1, 0, 2, 1);
  bottom.px = {rgba(255, 0, 0, 255), rgba(255, 0, 0, 255)};
  top.px = {rgba(0, 0, 128, 128), rgba(0, 0, 255, 255)};
  const pixel_image out = composite_over(bottom, top);
  EXPECT_EQ(out.x, 0);
  ASSERT_EQ(out.width, 3);
  EXPECT_EQ(text(out.px[0]), text(rgba(255, 0, 0, 255)));
  // 128 over red: red 255 * (1 - 0.502) = 127.
  EXPECT_EQ(text(out.px[1]), text(rgba(127, 0, 128, 255)));
  EXPECT_EQ(text(out.px[2]), text(rgba(0, 0, 255, 255)));
  EXPECT_EQ(composite_over(pixel_image{}, top).width, 2);
}

}  // namespace
