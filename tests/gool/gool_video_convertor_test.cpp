// The video frame converters: the fixed values of each format, frames that
// must be declined, odd sizes and bottom-up rows, and (in the codec tests)
// frames made by ffmpeg in every format against ffmpeg's own conversion to
// 32-bit pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

#include "engine/gool/gool_video_convertor.h"

namespace {

using gool::color_space;
using bytes = std::vector<uint8_t>;

// Builds a converter for the code, size and layout, runs it once over the whole input and answers
// the pixels, four bytes each. The output starts as 0xEE everywhere, so a declined frame comes
// back as plain 0xEE. consumed, when given, receives the byte count the converter returned, which
// is 0 for a declined frame.
bytes convert(color_space code, int w, int h, const bytes& in, gool::frame_layout layout = {},
              uint32_t* consumed = nullptr) {
  tool::handle<gool::color_space_converter> c(
      gool::create_color_space_converter(code, gool::geom::size_t<int>(w, h), layout));
  // Sizes are clamped at 0 before the cast: a width of -2 turned straight into size_t would ask
  // for an enormous buffer.
  bytes out(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4, 0xEE);
  const uint32_t n = c->convert(tool::slice<uint8_t>(in.data(), uint32_t(in.size())), out.data());
  if (consumed) *consumed = n;
  return out;
}

TEST(VideoConverters, FixedValuesOfEachFormat) {
  struct row {
    color_space code;
    int w, h;
    bytes in;
    bytes out;
    const char* why;
  };
  // 76309 * 219 is 16711671, nine short of 255 * 65536, so the shift truncates white to 254. Red,
  // from Y 81 and Cr 240, is (65 * 76309 + 112 * 104597) >> 16, also 254; its green and blue sums
  // fall just below zero and clamp to 0. Pixels are stored blue, green, red, alpha.
  const bytes black = {0, 0, 0, 255}, white = {254, 254, 254, 255}, red = {0, 0, 254, 255};
  auto times = [](const bytes& px, int n) {
    bytes r;
    for (int i = 0; i < n; ++i) r.insert(r.end(), px.begin(), px.end());
    return r;
  };
  // Y 81, Cb 240, Cr 90: the red sample's chroma read the other way round.
  const bytes swapped = {255, 62, 15, 255};
  // In the YUY2 row two luma samples share one chroma pair: Y 16 adds nothing, yet Cr 240 still
  // gives red 112 * 104597 >> 16 = 178. The RGB555 and RGB565 rows expect the channel bits shifted
  // up with zeros below them, so five set bits make 248 and six make 252.
  const row rows[] = {
      {color_space::iyuv, 2, 2, {16, 16, 16, 16, 128, 128}, times(black, 4), "limited-range black"},
      {color_space::iyuv, 2, 2, {235, 235, 235, 235, 128, 128}, times(white, 4), "white is 254: 76309 * 219 >> 16"},
      {color_space::iyuv, 2, 2, {81, 81, 81, 81, 90, 240}, times(red, 4), "IYUV: Cb plane first"},
      {color_space::yv12, 2, 2, {81, 81, 81, 81, 240, 90}, times(red, 4), "YV12: Cr plane first"},
      {color_space::yv12, 2, 2, {81, 81, 81, 81, 90, 240}, times(swapped, 4), "YV12 with IYUV's bytes"},
      {color_space::nv12, 2, 2, {81, 81, 81, 81, 90, 240}, times(red, 4), "NV12: Cb, Cr pairs"},
      {color_space::yuy2, 2, 1, {81, 90, 16, 240}, {0, 0, 254, 255, 0, 0, 178, 255}, "YUY2: Y0 Cb Y1 Cr"},
      {color_space::rgb555, 1, 1, {0xFF, 0x7F}, {248, 248, 248, 255}, "RGB555 0x7FFF"},
      {color_space::rgb555, 1, 1, {0xFF, 0xFF}, {248, 248, 248, 255}, "RGB555 ignores the top bit"},
      {color_space::rgb555, 1, 1, {0x1F, 0x00}, {248, 0, 0, 255}, "RGB555 blue in the low bits"},
      {color_space::rgb565, 1, 1, {0xFF, 0xFF}, {248, 252, 248, 255}, "RGB565 0xFFFF"},
      {color_space::rgb565, 1, 1, {0xE0, 0x07}, {0, 252, 0, 255}, "RGB565 six bits of green"},
      {color_space::rgb24, 1, 1, {0x10, 0x20, 0x30}, {0x10, 0x20, 0x30, 0xFF}, "RGB24 is blue, green, red"},
      {color_space::rgb32, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, "RGB32 byte for byte"},
      {color_space::bgr32, 1, 1, {1, 2, 3, 4}, {3, 2, 1, 4}, "BGR32 exchanges red and blue"},
  };
  for (const row& r : rows) EXPECT_EQ(convert(r.code, r.w, r.h, r.in), r.out) << r.why;
}

TEST(VideoConverters, TheFactoryAndTheTables) {
  struct row {
    color_space code;
    const std::type_info& type;
    // The expected is_rgb32() with the default layout. BGR32 expects true as well, so the answer
    // says nothing about channel order.
    bool direct;
    // Bytes per pixel for the packed formats, 0 for the planar ones and the base class. YUY2
    // counts 2, although its pixels come in pairs of four bytes.
    int group;
  };
  // Codes that name no format, none and 42, get the plain base class and not a null handle.
  const row rows[] = {
      {color_space::none, typeid(gool::color_space_converter), false, 0},
      {color_space(42), typeid(gool::color_space_converter), false, 0},
      {color_space::yv12, typeid(gool::YV12_space_converter), false, 0},
      {color_space::iyuv, typeid(gool::YUV420_space_converter), false, 0},
      {color_space::nv12, typeid(gool::NV12_space_converter), false, 0},
      {color_space::yuy2, typeid(gool::YUY2_space_converter), false, 2},
      {color_space::rgb24, typeid(gool::RGB24_space_converter), false, 3},
      {color_space::rgb555, typeid(gool::RGB555_space_converter), false, 2},
      {color_space::rgb565, typeid(gool::RGB565_space_converter), false, 2},
      {color_space::rgb32, typeid(gool::RGB32_space_converter), true, 4},
      {color_space::bgr32, typeid(gool::BGR32_space_converter), true, 4},
  };
  for (const row& r : rows) {
    tool::handle<gool::color_space_converter> c(
        gool::create_color_space_converter(r.code, gool::geom::size_t<int>(4, 2)));
    ASSERT_TRUE(c);
    // typeid looks at the object's dynamic type and needs an exact match, so a converter derived
    // from the expected class would fail here.
    EXPECT_EQ(typeid(*c), r.type) << int(r.code);
    EXPECT_EQ(c->is_rgb32(), r.direct) << int(r.code);
    EXPECT_EQ(c->pixel_group_bytes(), r.group) << int(r.code);
    EXPECT_EQ(c->dim(), gool::geom::size_t<int>(4, 2));
  }
  // Bottom-up or padded 32-bit rows cannot be used as they are.
  tool::handle<gool::color_space_converter> dib(gool::create_color_space_converter(
      color_space::rgb32, gool::geom::size_t<int>(4, 2), gool::frame_layout::dib(4, 2, 4)));
  // The loop above got true for the same code and size. Four 4-byte pixels need no row padding, so
  // here it is the bottom-up order that changes the answer.
  EXPECT_FALSE(dib->is_rgb32());

  // The tables are indexed by the raw sample byte and hold products scaled by 65536. Chroma
  // entries are (byte - 128) * factor, so Cb 129 gives the bare factor 132201; luma entries are
  // (byte - 16) * 76309, so Y 16 gives 0.
  gool::yv_base_converter t(6, 4);
  const struct {
    const int* table;
    int at;
    int value;
  } entries[] = {{t.cr_to_r, 0, -128 * 104597}, {t.cr_to_r, 255, 127 * 104597}, {t.cb_to_b, 129, 132201},
                 {t.cb_to_g, 0, -128 * 25675},  {t.cr_to_g, 200, 72 * 53279},   {t.y_to_rgb, 16, 0},
                 {t.y_to_rgb, 235, 219 * 76309}};
  for (const auto& e : entries) EXPECT_EQ(e.table[e.at], e.value);
  // The clamp table is biased by 384 so that negative sums can index it: 383 stands for -1 and
  // gives 0, 639 stands for 255, and 1023 stands for 639 and still gives 255.
  EXPECT_EQ(t.clamp[0], 0);
  EXPECT_EQ(t.clamp[383], 0);
  EXPECT_EQ(t.clamp[384 + 200], 200);
  EXPECT_EQ(t.clamp[639], 255);
  EXPECT_EQ(t.clamp[1023], 255);
  // A 6 x 4 frame has 24 luma bytes, then a chroma plane of 3 x 2, which puts the second plane at
  // 24 + 6 = 30.
  EXPECT_EQ(t.chroma1_offset, 24u);
  EXPECT_EQ(t.chroma2_offset, 30u);
}

// A frame one byte short of its format and size is declined untouched;
// the exact size converts. Odd sizes round the chroma planes up, and DIB
// rows are padded to 4 bytes except after the last one.
TEST(VideoConverters, ShortFramesAreDeclined) {
  struct row {
    color_space code;
    int w, h;
    gool::frame_layout layout;
    uint64_t frame_bytes;
  };
  const row rows[] = {
      {color_space::iyuv, 4, 2, {}, 12},
      {color_space::iyuv, 3, 3, {}, 17},  // 9 + 2 * 2 * 2
      {color_space::yv12, 5, 1, {}, 11},  // 5 + 2 * 3 * 1
      {color_space::nv12, 3, 3, {}, 17},
      {color_space::yuy2, 4, 2, {}, 16},
      {color_space::yuy2, 3, 2, {}, 16},  // two pairs a row
      {color_space::rgb24, 3, 2, {}, 18},
      {color_space::rgb24, 3, 2, gool::frame_layout::dib(3, 2, 3), 21},   // 12 + 9
      {color_space::rgb555, 3, 3, gool::frame_layout::dib(3, 3, 2), 22},  // 8 + 8 + 6
      {color_space::rgb565, 2, 2, {}, 8},
      {color_space::rgb32, 2, 2, {}, 16},
  };
  for (const row& r : rows) {
    const std::string why = std::to_string(int(r.code)) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
    EXPECT_EQ(gool::color_space_frame_bytes(r.code, gool::geom::size_t<int>(r.w, r.h), r.layout), r.frame_bytes) << why;
    // Starts at a value that no row expects, so the 0 of a declined frame must have come from the
    // converter.
    uint32_t consumed = 99;
    const bytes short_frame(size_t(r.frame_bytes - 1), 0x80);
    EXPECT_EQ(convert(r.code, r.w, r.h, short_frame, r.layout, &consumed), bytes(size_t(r.w * r.h * 4), 0xEE)) << why;
    EXPECT_EQ(consumed, 0u) << why;
    const bytes whole(size_t(r.frame_bytes), 0x80);
    // An all-0x80 frame never converts to 0xEE in these formats (YUV gives grey 130, RGB24 and
    // RGB32 give 128), so any 0xEE left over marks a byte that was not written.
    const bytes out = convert(r.code, r.w, r.h, whole, r.layout, &consumed);
    EXPECT_EQ(consumed, r.frame_bytes) << why;
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), 0) << why << ": every pixel written";
  }
  // Empty, negative and huge sizes decline everything.
  uint32_t consumed = 99;
  // The buffer is not what makes these frames fail: a 0 x 4 frame works out to no bytes at all, so
  // a length check alone would accept it. The size itself has to be refused.
  const bytes some(64, 0x80);
  for (color_space code : {color_space::iyuv, color_space::yuy2, color_space::rgb24, color_space::rgb32}) {
    convert(code, 0, 4, some, {}, &consumed);
    EXPECT_EQ(consumed, 0u);
    convert(code, -2, 2, some, {}, &consumed);
    EXPECT_EQ(consumed, 0u);
  }
  // The count has to be formed in 64 bits, where 4 * (2^31 - 1)^2 = 2^64 - 2^34 + 4 just fits. In
  // 32 bits it would wrap to 4, which a tiny buffer could satisfy.
  EXPECT_EQ(gool::color_space_frame_bytes(color_space::rgb32, gool::geom::size_t<int>(0x7FFFFFFF, 0x7FFFFFFF)),
            uint64_t(0x7FFFFFFF) * 0x7FFFFFFF * 4);
}

// Frames wide enough for the converters' many-pixels-a-step paths, with a
// tail column and odd rows, against a pixel-by-pixel reference of each
// format (the YUV ones through the converter's own tables).
TEST(VideoConverters, WideFramesMatchThePixelByPixelReference) {
  // 53 is odd, so steps of 2, 4, 8 or 16 pixels all leave a tail, and the chroma planes round up
  // to 27 x 3.
  const int w = 53, h = 5;
  uint32_t seed = 7;
  // Repeatable noise from a fixed seed. Each byte is the top one of the 32-bit state, because the
  // low bits of such a generator repeat after short periods.
  auto noise = [&](size_t n) {
    bytes v(n);
    for (uint8_t& b : v) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    return v;
  };
  gool::yv_base_converter tables(w, h);
  // Sharing the converter's tables means this test checks which samples are combined and where
  // they land, not the factors; the fixed values and table entries above cover those.
  auto yuv = [&](uint8_t y, uint8_t cb, uint8_t cr, uint8_t* out) { tables.yuv_pixel(y, cb, cr, out); };
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (color_space code : {color_space::iyuv, color_space::yv12, color_space::nv12}) {
    const bytes in = noise(size_t(w) * h + size_t(cw) * ch * 2);
    bytes want(size_t(w) * h * 4);
    const uint8_t* luma = in.data();
    const uint8_t* p1 = luma + size_t(w) * h;
    const uint8_t* p2 = p1 + size_t(cw) * ch;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        // One chroma sample serves a 2 x 2 block. The last pixel, r 4 and c 52, gives 2 * 27 + 26
        // = 80, the last of the 81 samples in a plane.
        const size_t k = size_t(r / 2) * cw + c / 2;
        uint8_t cb = p1[k], cr = p2[k];
        if (code == color_space::yv12) std::swap(cb, cr);
        // NV12 has a single plane of Cb, Cr pairs, so sample k starts at byte 2 * k and the two
        // values read above are replaced.
        if (code == color_space::nv12) cb = p1[2 * k], cr = p1[2 * k + 1];
        yuv(luma[size_t(r) * w + c], cb, cr, &want[(size_t(r) * w + c) * 4]);
      }
    EXPECT_EQ(convert(code, w, h, in), want) << int(code);
  }
  const struct {
    color_space code;
    int pixel_bytes;
    void (*pixel)(const uint8_t* s, uint8_t* d);
  } packed[] = {
      {color_space::rgb24, 3, [](const uint8_t* s, uint8_t* d) { d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255; }},
      {color_space::rgb565, 2,
       [](const uint8_t* s, uint8_t* d) {
         const int p = s[0] | s[1] << 8;
         d[0] = uint8_t((p & 31) * 8), d[1] = uint8_t(((p >> 5) & 63) * 4), d[2] = uint8_t((p >> 11) * 8), d[3] = 255;
       }},
      {color_space::rgb555, 2,
       [](const uint8_t* s, uint8_t* d) {
         // Noise often sets bit 15, so the red field needs its mask here, while in RGB565 the
         // shift by 11 already leaves just five bits.
         const int p = s[0] | s[1] << 8;
         d[0] = uint8_t((p & 31) * 8), d[1] = uint8_t(((p >> 5) & 31) * 8), d[2] = uint8_t(((p >> 10) & 31) * 8),
         d[3] = 255;
       }},
  };
  for (const auto& f : packed) {
    // bottom-up rows with their padding, the frame ending at its last pixel
    const gool::frame_layout layout = gool::frame_layout::dib(w, h, f.pixel_bytes);
    const size_t row = size_t(w) * f.pixel_bytes;
    // For RGB24 a row is 159 bytes and the stride 160, which makes 4 * 160 + 159 = 799 bytes. A
    // converter that read the last row's padding would run past the end.
    const bytes in = noise(size_t(layout.stride) * (h - 1) + row);
    bytes want(size_t(w) * h * 4);
    // Picture row r is stored at row h - 1 - r, so the top row of the result comes from the end of
    // the frame.
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        f.pixel(&in[size_t(h - 1 - r) * layout.stride + size_t(c) * f.pixel_bytes], &want[(size_t(r) * w + c) * 4]);
    EXPECT_EQ(convert(f.code, w, h, in, layout), want) << int(f.code);
  }
}

TEST(VideoConverters, OddSizesAndBottomUpRows) {
  // 3 x 3 IYUV: the last column and row take their block's chroma.
  const bytes luma = {81, 81, 16, 81, 81, 16, 16, 16, 235};
  bytes iyuv = luma;
  iyuv.insert(iyuv.end(), {90, 128, 128, 128});   // Cb of the four blocks
  iyuv.insert(iyuv.end(), {240, 128, 128, 128});  // Cr
  const bytes red = {0, 0, 254, 255}, black = {0, 0, 0, 255}, white = {254, 254, 254, 255};
  bytes want;
  // The first block, Cb 90 and Cr 240, colours the four top-left pixels red. The other three
  // blocks are neutral, so their pixels follow luma alone: 16 is black and 235 white.
  for (const bytes* p : {&red, &red, &black, &red, &red, &black, &black, &black, &white})
    want.insert(want.end(), p->begin(), p->end());
  EXPECT_EQ(convert(color_space::iyuv, 3, 3, iyuv), want);

  // Odd-width YUY2: the last pair's second pixel is not written.
  EXPECT_EQ(convert(color_space::yuy2, 3, 1, {81, 90, 81, 240, 16, 128, 99, 128}),
            (bytes{0, 0, 254, 255, 0, 0, 254, 255, 0, 0, 0, 255}));

  // A DIB of 2 x 2 RGB24 rows, bottom row first, padded to 8 bytes.
  const bytes dib = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  // The frame needs 8 + 6 = 14 bytes. The two padding bytes after the last row are surplus and do
  // not make it fail.
  EXPECT_EQ(convert(color_space::rgb24, 2, 2, dib, gool::frame_layout::dib(2, 2, 3)),
            (bytes{7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
  // A negative DIB height stores the rows top-down.
  EXPECT_EQ(convert(color_space::rgb24, 2, 2, dib, gool::frame_layout::dib(2, -2, 3)),
            (bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
  // Bottom-up 32-bit rows are turned, not copied.
  EXPECT_EQ(convert(color_space::rgb32, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, gool::frame_layout::dib(1, 2, 4)),
            (bytes{5, 6, 7, 8, 1, 2, 3, 4}));
  // A stride shorter than a row is taken as packed rows.
  gool::frame_layout narrow;
  narrow.stride = 1;
  // Taken literally, a stride of 1 would read the second pixel from the bytes 0x00, 0xE0 and give
  // a red of 224 instead of the green 252.
  EXPECT_EQ(convert(color_space::rgb565, 1, 2, {0x1F, 0x00, 0xE0, 0x07}, narrow),
            (bytes{248, 0, 0, 255, 0, 252, 0, 255}));
}

}  // namespace
