// The colour-space converters: the 32-bit byte exchange in both forms, and
// the base that has no conversion.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_convertor.h"
#include "tests/support/report_recorder.h"

namespace {

TEST(ColorSpaceConverter, Bgr32Convert) {
  struct row {
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    uint32_t consumed;
    const char* why;
  };
  const row rows[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}, 8, "first and third byte of every pixel exchange"},
      {{}, {}, 0, "nothing to convert"},
      {{9, 8, 7, 6}, {7, 8, 9, 6}, 4, "one pixel"},
  };
  for (const row& r : rows) {
    gool::BGR32_space_converter c(gool::sizei(int(r.in.size() / 4), 1));
    std::vector<uint8_t> out(r.in.size(), 0xEE);
    EXPECT_EQ(c.convert(tool::slice<uint8_t>(r.in.data(), uint32_t(r.in.size())), out.data()), r.consumed) << r.why;
    EXPECT_EQ(out, r.out) << r.why;
  }
}

TEST(ColorSpaceConverter, Bgr32ConvertRow) {
  // The value whose bytes in memory are 10, 11, 12, 13 (little-endian).
  const uint32_t v = 0x0D0C0B0Au;
  uint8_t out[4] = {};
  gool::BGR32_space_converter c(gool::sizei(1, 1));
  EXPECT_EQ(c.convert_row(tool::slice<uint32_t>(&v, 1u), out), 1u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{12, 11, 10, 13}));
  // An empty row writes nothing.
  uint8_t untouched[4] = {1, 2, 3, 4};
  EXPECT_EQ(c.convert_row(tool::slice<uint32_t>(), untouched), 0u);
  EXPECT_EQ(untouched[0], 1);
}

TEST(ColorSpaceConverter, Answers) {
  gool::BGR32_space_converter bgr(gool::sizei(2, 2));
  gool::color_space_converter base(2, 2);
  EXPECT_TRUE(bgr.is_rgb32());
  EXPECT_EQ(bgr.pixel_group_bytes(), 4);
  EXPECT_FALSE(base.is_rgb32());
  EXPECT_EQ(base.pixel_group_bytes(), 0);
}

TEST(ColorSpaceConverter, BaseReportsAndCopies) {
  dravin_test::report_recorder rec;
  gool::color_space_converter base(1, 1);
  const uint8_t in[4] = {1, 2, 3, 4};
  uint8_t out[4] = {};
  EXPECT_EQ(base.convert(tool::slice<uint8_t>(in, 4u), out), 4u);
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(ColorSpaceConverter, BitmapRoundTrip) {
  // RGBA bytes into a bitmap and back give the same bytes (opaque pixels
  // are not changed by premultiplying).
  const uint8_t rgba[8] = {10, 20, 30, 255, 200, 100, 50, 255};
  gool::bitmap b(gool::sizei(2, 1), true, true);
  gool::BGR32_space_converter(gool::sizei(2, 1), tool::slice<uint8_t>(rgba, 8u)).convert_into(&b);
  EXPECT_EQ(b.pixel(0, 0), gool::argb(10, 20, 30, 255));
  uint8_t back[8] = {};
  gool::BGR32_space_converter::convert_out_of(&b, tool::writable_slice<uint8_t>(back, 8u));
  EXPECT_EQ(std::vector<uint8_t>(back, back + 8), std::vector<uint8_t>(rgba, rgba + 8));
}

}  // namespace
