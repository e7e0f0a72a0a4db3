// The pixel operations of the image filters, on small bitmaps whose every
// pixel the cases name.
#include "engine/gool/gool_image_transformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"

namespace {

using gool::argb;
using gool::bitmap;
using gool::sizei;

// A bitmap with alpha of the given premultiplied pixels in one row.
tool::handle<bitmap> row_of(std::vector<argb> px) {
  tool::handle<bitmap> b = new bitmap(sizei(int(px.size()), 1), true, true);
  for (size_t i = 0; i < px.size(); ++i) b->pixel(int(i), 0) = px[i];
  return b;
}

std::string text(argb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

TEST(PixelFilters, ColourOperations) {
  static const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    const char* what;
    void (*op)(bitmap*);
    argb in, out;
  };
  const row rows[] = {
      {"colorize red: black becomes red times 255/256",
       [](bitmap* b) { gool::colorize_pixels(b, argb(255, 0, 0, 255)); }, argb(0, 0, 0, 255), argb(254, 0, 0, 255)},
      {"colorize red: white stays", [](bitmap* b) { gool::colorize_pixels(b, argb(255, 0, 0, 255)); },
       argb(255, 255, 255, 255), argb(255, 255, 255, 255)},
      {"colorize red: mid grey", [](bitmap* b) { gool::colorize_pixels(b, argb(255, 0, 0, 255)); },
       argb(128, 128, 128, 255), argb(254, 128, 128, 255)},
      {"neutral contrast and brightness change nothing", [](bitmap* b) { gool::adjust_pixels(b, 0.5f, 0.5f, 1.0f); },
       argb(10, 100, 250, 255), argb(10, 100, 250, 255)},
      {"contrast 1.0: 100 to 72, 200 to 272 clamped", [](bitmap* b) { gool::adjust_pixels(b, 1.0f, 0.5f, 1.0f); },
       argb(100, 200, 128, 255), argb(72, 255, 128, 255)},
      {"brightness 0.75 adds 64", [](bitmap* b) { gool::adjust_pixels(b, 0.5f, 0.75f, 1.0f); }, argb(10, 200, 0, 255),
       argb(74, 255, 64, 255)},
      {"gamma 2 darkens through the curve", [](bitmap* b) { gool::adjust_pixels(b, 0.5f, 0.5f, 2.0f); },
       argb(128, 255, 0, 255), argb(64, 254, 0, 255)},
      {"a huge contrast saturates instead of overflowing",
       [](bitmap* b) { gool::adjust_pixels(b, 3e38f, -3e38f, 1.0f); }, argb(100, 128, 200, 255), argb(0, 0, 0, 255)},
      {"NaN parameters are 0", [](bitmap* b) { gool::adjust_pixels(b, nan, nan, nan); }, argb(100, 128, 200, 255),
       argb(0, 0, 0, 255)},
      {"the semi-transparent pixel goes through unpremultiply and back",
       [](bitmap* b) { gool::adjust_pixels(b, 0.5f, 0.5f, 1.0f); }, argb(50, 20, 0, 128), argb(50, 20, 0, 128)},
      {"hue 120 turns red green", [](bitmap* b) { gool::set_pixels_hue(b, 120); }, argb(255, 0, 0, 255),
       argb(0, 255, 0, 255)},
      {"hue of a grey pixel changes nothing", [](bitmap* b) { gool::set_pixels_hue(b, 200); }, argb(90, 90, 90, 255),
       argb(90, 90, 90, 255)},
      {"saturation 0 makes grey", [](bitmap* b) { gool::set_pixels_saturation(b, 0); }, argb(255, 0, 0, 255),
       argb(255, 255, 255, 255)},
      {"saturation 0.5 on red", [](bitmap* b) { gool::set_pixels_saturation(b, 0.5f); }, argb(200, 0, 0, 255),
       argb(200, 100, 100, 255)},
      {"a saturation above 1 stays in range", [](bitmap* b) { gool::set_pixels_saturation(b, 3); },
       argb(200, 100, 100, 255), argb(200, 0, 0, 255)},
      {"opacity 0.5 halves alpha minus rounding", [](bitmap* b) { gool::set_pixels_opacity(b, 0.5f); },
       argb(255, 255, 255, 255), argb(126, 126, 126, 126)},
      {"opacity NaN is 0", [](bitmap* b) { gool::set_pixels_opacity(b, nan); }, argb(255, 255, 255, 255),
       argb(0, 0, 0, 0)},
  };
  for (const row& r : rows) {
    tool::handle<bitmap> b = row_of({r.in});
    r.op(b);
    EXPECT_EQ(text(b->pixel(0, 0)), text(r.out)) << r.what;
  }
}

TEST(PixelFilters, OpacityAndFlips) {
  // Opacity 1 leaves the bitmap as it was, alpha flag included.
  tool::handle<bitmap> opaque = new bitmap(sizei(2, 1), false, true);
  const uint32_t gen = opaque->generation();
  gool::set_pixels_opacity(opaque, 1.0f);
  EXPECT_FALSE(opaque->has_alpha());
  EXPECT_EQ(opaque->generation(), gen);
  gool::set_pixels_opacity(opaque, 0.25f);
  EXPECT_TRUE(opaque->has_alpha());
  EXPECT_EQ(opaque->pixel(0, 0).a, 62);  // o = 63, 255 * 63 >> 8

  // Flip y of an odd number of rows keeps the middle row; flip x reverses.
  tool::handle<bitmap> b = new bitmap(sizei(2, 3), true, true);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) b->pixel(x, y) = argb(uint8_t(x), uint8_t(y), 0, 255);
  gool::flip_pixels_y(b);
  EXPECT_EQ(b->pixel(0, 0), argb(0, 2, 0, 255));
  EXPECT_EQ(b->pixel(1, 1), argb(1, 1, 0, 255));
  EXPECT_EQ(b->pixel(0, 2), argb(0, 0, 0, 255));
  gool::flip_pixels_x(b);
  EXPECT_EQ(b->pixel(0, 0), argb(1, 2, 0, 255));
}

TEST(PixelFilters, ColourSchemes) {
  const argb c[5] = {argb(200, 0, 0, 255), argb(0, 200, 0, 255), argb(0, 0, 200, 255), argb(100, 100, 100, 200),
                     argb(255, 255, 255, 255)};
  argb palette[256];
  gool::scheme5_palette(c, palette);
  EXPECT_EQ(palette[0], argb(0, 0, 0, 0));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(palette[51 * (i + 1)], c[i]) << i;
  EXPECT_EQ(palette[25], argb(98, 0, 0, 125));   // 200 * 25 / 51, 255 * 25 / 51
  EXPECT_EQ(palette[52], argb(197, 3, 0, 255));  // 200 + (0 - 200) / 51 truncates toward zero

  // Grey pixels take palette[Y] exactly; strongly coloured ones (q > 16)
  // keep their colour; a little colour moves part of the way.
  tool::handle<bitmap> b = row_of({argb(100, 100, 100, 255), argb(250, 10, 10, 255), argb(150, 100, 100, 255)});
  gool::map_pixels_to_scheme5(b, c);
  EXPECT_EQ(b->pixel(0, 0), argb(palette[100].r, palette[100].g, palette[100].b, 255));  // alpha stays the pixel's
  EXPECT_EQ(b->pixel(1, 0), argb(250, 10, 10, 255));
  const argb s = palette[(77 * 150 + 151 * 100 + 28 * 100) >> 8];
  const int w = (2500 + 0 + 2500) / 768 * 16;  // q = 6
  EXPECT_EQ(b->pixel(2, 0).r, uint8_t(s.r + (((150 - s.r) * w) >> 8)));
  EXPECT_EQ(b->pixel(2, 0).g, uint8_t(s.g + (((100 - s.g) * w) >> 8)));

  // One colour: five shades of it, from dark to light, the last the
  // lightest.
  tool::handle<bitmap> grey = row_of({argb(255, 255, 255, 255), argb(0, 0, 0, 255)});
  gool::map_pixels_to_scheme1(grey, argb(0, 0, 255, 255));
  const argb light = grey->pixel(0, 0), dark = grey->pixel(1, 0);
  EXPECT_EQ(dark, argb(0, 0, 0, 255));     // palette entry 0, the pixel's alpha
  EXPECT_EQ(light, argb(0, 0, 254, 255));  // value (1 + 255/256) / 2 of pure blue
}

}  // namespace
