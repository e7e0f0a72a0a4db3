// The comparer of the acceptance tests: equal pictures and small level
// changes match, a changed 20 x 20 block in a window-sized picture fails
// the same-engine tolerance and is marked in the difference picture, a box
// of 120 x 80 in the wrong colours fails even the browser's tolerance, and
// pictures of other sizes never match.
#include "tests/support/picture_compare.h"

#include <gtest/gtest.h>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"

namespace {

using dravin_test::rgb_picture;

// The stored showcase reference when there is one (a real window), else a
// made-up picture of the same size with bands and a gradient.
rgb_picture window_picture() {
  rgb_picture p = dravin_test::read_png(dravin_test::source_path("tests/acceptance/references/showcase.png"));
  if (p.ok()) return p;
  p = rgb_picture(640, 480);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      uint8_t* o = p.at(x, y);
      o[0] = uint8_t(x * 255 / 639), o[1] = uint8_t((y / 40) % 2 ? 230 : 40), o[2] = uint8_t(y * 255 / 479);
    }
  return p;
}

TEST(PictureCompare, EqualAndNearlyEqualPicturesMatch) {
  const rgb_picture ref = window_picture();
  ASSERT_TRUE(ref.ok());
  dravin_test::picture_difference d = compare_pictures(ref, ref, dravin_test::same_engine);
  EXPECT_TRUE(d.matches);
  EXPECT_EQ(d.differing, 0);
  // Every channel moved by the tolerance's own levels still matches.
  rgb_picture near = ref;
  for (uint8_t& c : near.rgb)
    c = uint8_t(c < 128 ? c + dravin_test::same_engine.levels : c - dravin_test::same_engine.levels);
  d = compare_pictures(near, ref, dravin_test::same_engine);
  EXPECT_TRUE(d.matches) << d.describe();
  EXPECT_EQ(d.differing, 0);
}

TEST(PictureCompare, OneChangedBlockFails) {
  const rgb_picture ref = window_picture();
  ASSERT_TRUE(ref.ok());
  rgb_picture changed = ref;
  for (int y = 200; y < 220; ++y)
    for (int x = 300; x < 320; ++x)
      for (int c = 0; c < 3; ++c) changed.at(x, y)[c] = uint8_t(255 - ref.at(x, y)[c]);
  // Inverting a pixel moves some channel by more than 8 unless all three
  // sit near the middle; count what the block really changed.
  long expected = 0;
  for (int y = 200; y < 220; ++y)
    for (int x = 300; x < 320; ++x) {
      bool off = false;
      for (int c = 0; c < 3; ++c) off = off || std::abs(int(ref.at(x, y)[c]) - int(changed.at(x, y)[c])) > 8;
      expected += off;
    }
  ASSERT_GT(expected, 350) << "the block must change the picture";
  const dravin_test::picture_difference d = compare_pictures(changed, ref, dravin_test::same_engine);
  EXPECT_FALSE(d.matches) << d.describe();
  EXPECT_EQ(d.differing, expected);
  // The difference picture marks the block in red and nothing else.
  ASSERT_TRUE(d.marks.ok());
  const uint8_t* in = d.marks.at(310, 210);
  EXPECT_EQ(in[0], 255);
  EXPECT_EQ(in[1], 0);
  const uint8_t* out = d.marks.at(100, 100);
  EXPECT_EQ(out[0], out[1]) << "outside the block the picture is grey";
  // The browser's looser tolerance lets one block pass.
  EXPECT_TRUE(compare_pictures(changed, ref, dravin_test::browser_peer).matches);
}

// One 120 x 80 box (3% of the window) far from the expected colours, as a
// box left out or drawn elsewhere leaves it: the smoothed comparison with
// the browser's wide margin still sees it.
TEST(PictureCompare, AMissingBoxFailsTheBrowserTolerance) {
  const rgb_picture ref = window_picture();
  ASSERT_TRUE(ref.ok());
  rgb_picture missing = ref;
  for (int y = 250; y < 330; ++y)
    for (int x = 100; x < 220; ++x) {
      uint8_t* o = missing.at(x, y);
      const uint8_t* r = ref.at(x, y);
      const bool dark = int(r[0]) + r[1] + r[2] < 384;
      o[0] = o[1] = o[2] = dark ? 255 : 0;
    }
  const dravin_test::picture_difference d = compare_pictures(missing, ref, dravin_test::browser_peer);
  EXPECT_FALSE(d.matches) << d.describe();
  EXPECT_GT(d.share, dravin_test::browser_peer.max_share);
}

TEST(PictureCompare, PicturesOfOtherSizesNeverMatch) {
  const rgb_picture a(640, 480), b(640, 479);
  const dravin_test::picture_difference d = compare_pictures(a, b, dravin_test::picture_tolerance{255, 1.0});
  EXPECT_FALSE(d.same_size);
  EXPECT_FALSE(d.matches);
  EXPECT_FALSE(compare_pictures(rgb_picture(), rgb_picture(), dravin_test::browser_peer).matches);
}

// A picture written as PNG reads back the same.
TEST(PictureCompare, PngRoundTrip) {
  const rgb_picture ref = window_picture();
  const std::string dir = dravin_test::temp_dir("picture_compare");
  ASSERT_TRUE(dravin_test::write_png(dir + "/p.png", ref));
  EXPECT_TRUE(dravin_test::read_png(dir + "/p.png") == ref);
  EXPECT_FALSE(dravin_test::read_png(dir + "/missing.png").ok());
  std::remove((dir + "/p.png").c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
