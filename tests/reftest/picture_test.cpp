// The judge of pictures: a pixel differs when a channel is off by more than
// eight levels; the difference picture and the PNG round trip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tools/reftest/rt_picture.h"

#include "tests/reftest/test_pictures.h"

using namespace reftest;

using reftest_test::filled;

TEST(ReftestPicture, CountsPixelsOffByMoreThanEightLevels) {
  struct row {
    uint32_t a, b;
    long differing;
  } rows[] = {
      {0xFF808080u, 0xFF808080u, 0},  {0xFF808080u, 0xFF888080u, 0},   // red +8
      {0xFF808080u, 0xFF898080u, 12}, {0xFF808080u, 0xFF808089u, 12},  // red +9, blue +9
      {0xFF808080u, 0xFF807780u, 12}, {0xFF000000u, 0xFFFFFFFFu, 12},  // green -9
      {0xFF808080u, 0x00808080u, 0},                                   // alpha is no channel of an opaque page
  };
  for (const row& r : rows) {
    picture a = filled(4, 3, r.a), b = filled(4, 3, r.b);
    EXPECT_EQ(differing_pixels(a, b), r.differing) << std::hex << r.a << " " << r.b;
  }
  picture a = filled(4, 3, 0xFF000000u), b = filled(4, 3, 0xFF000000u);
  b.pixels[5] = 0xFF00FF00u;
  EXPECT_EQ(differing_pixels(a, b), 1);
  EXPECT_EQ(differing_pixels(a, filled(3, 4, 0xFF000000u)), 12);  // another size differs everywhere

  const picture d = difference(a, b);
  EXPECT_EQ(d.pixels[5], 0xFFFF0000u);
  EXPECT_EQ(d.pixels[0], 0xFFC0C0C0u);  // black faded
}

TEST(ReftestPicture, WritesAndReadsPng) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("reftest_picture_" + std::to_string(getpid()) + ".png")).string();
  picture p = filled(5, 2, 0xFF102030u);
  p.pixels[7] = 0xFFFFFF00u;
  ASSERT_TRUE(write_png(p, path));
  picture back;
  ASSERT_TRUE(read_png(path, &back));
  std::filesystem::remove(path);
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, p.pixels);
  EXPECT_FALSE(read_png(path, &back));
}
