// The pictures of a drag: where the dragged image, the cursor and the sign
// land in the bounds (against rectangles worked out by hand), the opacity
// of the dragged image, the mouse point inside the pictures, and the
// refusals.
#include "engine/win/win_drag_images.h"

#include <gtest/gtest.h>

namespace {

using gool::argb;
using gool::pointi;
using gool::sizei;

tool::handle<gool::bitmap> solid(sizei size, argb c) {
  tool::handle<gool::bitmap> b = new gool::bitmap(size, true, true);
  for (int y = 0; y < size.y; ++y)
    for (int x = 0; x < size.x; ++x) b->pixel(x, y) = c;
  return b;
}

bool same(argb a, argb b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST(DragImages, LayoutOfTheParts) {
  const argb red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255);
  // A 20 x 10 image, the mouse 5 pixels left of it and 2 down from its top;
  // a 4 x 6 cursor with its hot spot at (1, 1); a 2 x 2 sign.
  tool::handle<gool::bitmap> image = solid(sizei(20, 10), red), cursor = solid(sizei(4, 6), blue),
                             sign = solid(sizei(2, 2), green);
  const struct row {
    const char* what;
    pointi offset;
    sizei bounds;
    pointi mouse;  // the mouse point in the pictures
  } rows[] = {
      // image from (5, -2), cursor from (-1, -1): bounds from the cursor's
      // left edge and the image's top
      {"image right of the cursor", pointi(-5, 2), sizei(26, 10), pointi(1, 2)},
      // image from (-3, -3) to (17, 7) holds the cursor
      {"cursor inside the image", pointi(3, 3), sizei(20, 10), pointi(3, 3)},
      // image from (-30, -20) to (-10, -10): apart from the cursor
      {"image above left", pointi(30, 20), sizei(33, 25), pointi(30, 20)},
  };
  for (const row& r : rows) {
    const mswin::drag_images d = mswin::compose_drag_images(image, r.offset, cursor, pointi(1, 1), sign, sign);
    ASSERT_TRUE(d.plain && d.copy && d.none) << r.what;
    EXPECT_EQ(d.plain->dimension(), r.bounds) << r.what;
    EXPECT_EQ(d.offset, r.mouse) << r.what;
    // The cursor's top-left pixel sits up and left of the mouse point by
    // the hot spot, opaque.
    EXPECT_TRUE(same(d.plain->pixel(r.mouse.x - 1, r.mouse.y - 1), blue)) << r.what;
    // The sign's top-left corner at the middle of the cursor (2, 3 from its
    // corner) in the copy and none pictures only.
    const pointi centre(r.mouse.x - 1 + 2, r.mouse.y - 1 + 3);
    EXPECT_TRUE(same(d.copy->pixel(centre.x, centre.y), green)) << r.what;
    EXPECT_TRUE(same(d.none->pixel(centre.x + 1, centre.y + 1), green)) << r.what;
    EXPECT_TRUE(same(d.plain->pixel(centre.x, centre.y), blue)) << r.what;
    // The image's far corner, clear of the cursor: red at 96 of 255.
    const pointi corner(r.mouse.x - r.offset.x + 19, r.mouse.y - r.offset.y + 9);
    EXPECT_TRUE(same(d.plain->pixel(corner.x, corner.y), argb(96, 0, 0, 96))) << r.what;
  }
}

TEST(DragImages, Refusals) {
  tool::handle<gool::bitmap> image = solid(sizei(8, 8), argb(0, 0, 0, 255)), cursor = solid(sizei(4, 4), argb());
  // No sign: the three pictures are alike.
  mswin::drag_images d = mswin::compose_drag_images(image, pointi(0, 0), cursor, pointi(0, 0), nullptr, nullptr);
  ASSERT_TRUE(d.copy);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(same(d.copy->pixel(x, y), d.plain->pixel(x, y)));
  // Without a cursor, or for pictures beyond the largest side, none; the
  // offset stays.
  d = mswin::compose_drag_images(image, pointi(2, 3), nullptr, pointi(0, 0), nullptr, nullptr);
  EXPECT_FALSE(d.plain);
  EXPECT_EQ(d.offset, pointi(2, 3));
  d = mswin::compose_drag_images(image, pointi(mswin::max_drag_image_side, 0), cursor, pointi(0, 0), nullptr, nullptr);
  EXPECT_FALSE(d.plain);
  d = mswin::compose_drag_images(image, pointi(mswin::max_drag_image_side - 4, 0), cursor, pointi(0, 0), nullptr,
                                 nullptr);
  EXPECT_TRUE(d.plain) << "bounds of exactly the largest side";
}

// Translucent layers compose as premultiplied pixels over what is there.
TEST(DragImages, BlendOver) {
  tool::handle<gool::bitmap> target = solid(sizei(2, 1), argb(0, 0, 200, 200));
  tool::handle<gool::bitmap> source = solid(sizei(1, 1), argb(100, 0, 0, 100));
  mswin::blend_over(target, source, pointi(1, 0), 255);
  // 100 + 200 * 155 / 255 = 221.6 of alpha, blue 200 * 155 / 255 = 121.6
  EXPECT_TRUE(same(target->pixel(1, 0), argb(100, 0, 122, 222)));
  EXPECT_TRUE(same(target->pixel(0, 0), argb(0, 0, 200, 200))) << "outside the source";
  mswin::blend_over(target, source, pointi(-1, 0), 255);
  mswin::blend_over(target, source, pointi(2, 0), 255);
  EXPECT_TRUE(same(target->pixel(0, 0), argb(0, 0, 200, 200))) << "clipped away";
}

}  // namespace
