// The budget of decoded pixels: the account's rules, and the chain charging
// every kind of decoded picture to it for as long as the picture lives.
#include "engine/gool/gool_pixel_account.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_reader.h"
#include "tests/support/gif_builder.h"
#include "tests/support/report_recorder.h"

namespace {

using gool::decode_options;
using gool::pixel_account;
using gool::pixel_charge;

TEST(PixelAccount, ChargesFitOrAreRefusedWhole) {
  tool::handle<pixel_account> a = new pixel_account(100);
  struct row {
    char op;  // 'c' charge, 'r' refund
    uint64_t n;
    bool ok;
    uint64_t used;
    const char* why;
  };
  const row rows[] = {
      {'c', 60, true, 60, "within the limit"},         {'c', 41, false, 60, "one pixel too many: refused whole"},
      {'c', 40, true, 100, "up to the limit exactly"}, {'c', 0, true, 100, "nothing always fits"},
      {'r', 30, true, 70, "a refund makes room"},      {'c', ~uint64_t(0), false, 70, "a huge charge does not wrap"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    if (r.op == 'c')
      EXPECT_EQ(a->charge(r.n), r.ok);
    else
      a->refund(r.n);
    EXPECT_EQ(a->used(), r.used);
    EXPECT_EQ(a->available(), 100 - r.used);
  }
  // Giving back more than is charged empties the account and reports.
  dravin_test::report_recorder rec;
  a->refund(71);
  EXPECT_EQ(a->used(), 0u);
  EXPECT_TRUE(rec.only("n <= u"));
}

TEST(PixelAccount, AChargeGoesBackWithItsHolder) {
  tool::handle<pixel_account> a = new pixel_account(100);
  {
    pixel_charge c;
    EXPECT_TRUE(c.take(a, 30));
    EXPECT_EQ(a->used(), 30u);
    // Taking again gives back what was held first.
    EXPECT_TRUE(c.take(a, 50));
    EXPECT_EQ(a->used(), 50u);
    // A copy holds nothing of its own.
    pixel_charge copy(c);
    EXPECT_EQ(copy.account(), nullptr);
    EXPECT_EQ(copy.pixels(), 0u);
    // Refused: holds nothing, and what it held went back.
    pixel_charge other;
    EXPECT_TRUE(other.take(a, 40));
    EXPECT_FALSE(c.take(a, 61));
    EXPECT_EQ(c.pixels(), 0u);
    EXPECT_EQ(a->used(), 40u);
  }
  EXPECT_EQ(a->used(), 0u);
}

std::vector<uint8_t> encoded(int w, int h, uint32_t format) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(w, h), true, true);
  b->fill(gool::argb(10, 200, 30, 255));
  tool::array<uint8_t> out;
  gool::image::save(b, out, format, 90);
  return std::vector<uint8_t>(out.head(), out.head() + out.size());
}

std::vector<uint8_t> bgra(uint32_t w, uint32_t h) {
  std::vector<uint8_t> v = {'B', 'G', 'R', 'A'};
  for (uint32_t x : {w, h})
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
  v.resize(v.size() + size_t(w) * h * 4, 0x80);
  return v;
}

// Two pictures on an 8 x 6 screen: the canvas and both frames are kept.
std::vector<uint8_t> two_frame_gif() {
  return dravin_test::gif_builder(8, 6, {0, 0, 0, 255, 255, 255})
      .control(0, 10)
      .image(0, 0, 8, 6, std::vector<uint8_t>(48, 1), false, {}, 2)
      .control(0, 10)
      .image(2, 2, 3, 2, std::vector<uint8_t>(6, 0), false, {}, 2)
      .bytes();
}

tool::handle<gool::image> load(const std::vector<uint8_t>& v, decode_options* o) {
  return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "mem:", nullptr, o);
}

TEST(PixelAccount, DecodedPicturesAreChargedWhileTheyLive) {
  struct row {
    const char* kind;
    std::vector<uint8_t> data;
    uint64_t pixels;
  };
  const row rows[] = {
      {"PNG", encoded(30, 20, gool::IMAGE_PNG), 600},   {"JPEG", encoded(30, 20, gool::IMAGE_JPG), 600},
      {"WebP", encoded(30, 20, gool::IMAGE_WEBP), 600}, {"raw BGRA", bgra(7, 3), 21},
      {"animated GIF", two_frame_gif(), 48 + 48 + 6},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    tool::handle<pixel_account> a = new pixel_account(10000);
    decode_options o;
    o.account = a;
    tool::handle<gool::image> img = load(r.data, &o);
    ASSERT_TRUE(img);
    EXPECT_FALSE(o.over_budget);
    EXPECT_EQ(gool::held_pixels(img), r.pixels);
    EXPECT_EQ(a->used(), r.pixels);
    // A copy of a bitmap is no second charge.
    if (img->is_bitmap()) {
      tool::handle<gool::bitmap> copy = new gool::bitmap(*static_cast<gool::bitmap*>(img.ptr()));
      copy = nullptr;
      EXPECT_EQ(a->used(), r.pixels);
    }
    img = nullptr;
    EXPECT_EQ(a->used(), 0u);

    // An account without room for it: refused, and said so; the account
    // stays as it was.
    tool::handle<pixel_account> full = new pixel_account(r.pixels - 1);
    decode_options tight;
    tight.account = full;
    EXPECT_FALSE(load(r.data, &tight));
    EXPECT_TRUE(tight.over_budget);
    EXPECT_EQ(full->used(), 0u);
  }
}

TEST(PixelAccount, OnlyTheAccountsRefusalIsCalledOverBudget) {
  tool::handle<pixel_account> a = new pixel_account(uint64_t(1) << 40);
  decode_options o;
  o.account = a;
  // Past the side limit of one image: refused, but not for the account.
  EXPECT_FALSE(load(bgra(30000, 1), &o));
  EXPECT_FALSE(o.over_budget);
  // Junk is no picture at all.
  EXPECT_FALSE(load({1, 2, 3, 4, 5, 6}, &o));
  EXPECT_FALSE(o.over_budget);
  EXPECT_EQ(a->used(), 0u);
  // Without options, or an account in them, only the limits of one image
  // hold.
  EXPECT_TRUE(load(bgra(4, 4), nullptr));
  decode_options none;
  EXPECT_TRUE(load(bgra(4, 4), &none));
}

}  // namespace
