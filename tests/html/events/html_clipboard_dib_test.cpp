// Device-independent bitmaps of the clipboard: the block written for an
// image, and blocks of other programs read back or refused (row orders,
// masks, 24 bits, blocks shorter than their header says, sizes whose
// product passes 32 bits). Blocks are built byte by byte here, as another
// program would write them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/events/html_clipboard_dib.h"

namespace {

using namespace html::clipboard;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A 40-byte header and the given pixel bytes.
std::vector<uint8_t> dib(int32_t w, int32_t h, uint16_t bits, uint32_t compression, const std::vector<uint8_t>& px) {
  std::vector<uint8_t> b(40, 0);
  put32(b, 0, 40);
  put32(b, 4, uint32_t(w));
  put32(b, 8, uint32_t(h));
  b[12] = 1;
  b[14] = uint8_t(bits);
  put32(b, 16, compression);
  b.insert(b.end(), px.begin(), px.end());
  return b;
}

tool::handle<gool::bitmap> read(const std::vector<uint8_t>& b) {
  return bitmap_of_dib(tool::slice<uint8_t>(b.data(), uint32_t(b.size())));
}

// The pixel (r, g, b, a) at a point.
std::vector<int> at(gool::bitmap* b, int x, int y) {
  const gool::argb p = b->pixels().ptr[y * b->dimension().x + x];
  return {p.r, p.g, p.b, p.a};
}

// Two rows of two opaque pixels, B G R A each: top row red, green; bottom
// row blue, white (screen order).
const std::vector<uint8_t> top_rows = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
const std::vector<uint8_t> bottom_rows = {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255};

TEST(ClipboardDib, BlocksReadOrRefused) {
  std::vector<uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};  // R, G, B masks
  masks.insert(masks.end(), top_rows.begin(), top_rows.end());
  // rows of 6 bytes padded to 8, bottom row first
  const std::vector<uint8_t> rgb24 = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
  struct Row {
    const char* why;
    std::vector<uint8_t> block;
    bool read;
  } rows[] = {
      {"top-down (negative height) reads as it is", dib(2, -2, 32, 0, top_rows), true},
      {"bottom-up (positive height) is turned", dib(2, 2, 32, 0, bottom_rows), true},
      {"bit-field masks after the header are skipped", dib(2, -2, 32, 3, masks), true},
      {"24 bits with padded rows", dib(2, 2, 24, 0, rgb24), true},
      {"one byte short of its pixels",
       [] {
         std::vector<uint8_t> b = dib(2, 2, 32, 0, bottom_rows);
         b.pop_back();
         return b;
       }(),
       false},
      {"a header alone", dib(2, 2, 32, 0, {}), false},
      {"shorter than a header", std::vector<uint8_t>(39, 0), false},
      {"w * h passes 32 bits: 40 + 4wh would wrap to a small number", dib(0x10000, 0x4000, 32, 0, bottom_rows), false},
      {"the largest width times -INT_MIN", dib(0x7FFFFFFF, INT32_MIN, 32, 0, bottom_rows), false},
      {"a colour table (8 bits)", dib(2, 2, 8, 0, std::vector<uint8_t>(1024 + 8, 0)), false},
      {"a compressed block", dib(2, 2, 32, 1, bottom_rows), false},
      {"zero width", dib(0, 2, 32, 0, bottom_rows), false},
  };
  for (const Row& r : rows) {
    tool::handle<gool::bitmap> b = read(r.block);
    ASSERT_EQ(bool(b), r.read) << r.why;
    if (!b) continue;
    ASSERT_EQ(b->dimension(), gool::sizei(2, 2)) << r.why;
    EXPECT_EQ(at(b, 0, 0), (std::vector<int>{255, 0, 0, 255})) << r.why << ": top left red";
    EXPECT_EQ(at(b, 1, 0), (std::vector<int>{0, 255, 0, 255})) << r.why << ": top right green";
    EXPECT_EQ(at(b, 0, 1), (std::vector<int>{0, 0, 255, 255})) << r.why << ": bottom left blue";
    EXPECT_EQ(at(b, 1, 1), (std::vector<int>{255, 255, 255, 255})) << r.why << ": bottom right white";
  }
}

// A 32-bit block whose alpha bytes are all 0 leaves alpha unused: opaque.
TEST(ClipboardDib, UnusedAlphaReadsOpaque) {
  tool::handle<gool::bitmap> b = read(dib(1, 1, 32, 0, {10, 20, 30, 0}));
  ASSERT_TRUE(b);
  EXPECT_EQ(at(b, 0, 0), (std::vector<int>{30, 20, 10, 255}));
}

// The block written for a w x h bitmap: 40 + 4wh bytes, height -h, and it
// reads back to the same pixels.
TEST(ClipboardDib, WrittenBlockAndRoundTrip) {
  tool::handle<gool::bitmap> src = new gool::bitmap(gool::sizei(3, 2), false, true);
  std::vector<gool::argb> px;
  for (int i = 0; i < 6; ++i) px.push_back(gool::argb(uint8_t(40 * i), uint8_t(200 - 30 * i), uint8_t(7 * i), 255));
  ASSERT_TRUE(src->set_pixels(tool::slice<gool::argb>(px.data(), uint32_t(px.size()))));
  const tool::array<uint8_t> block = dib_of_image(src);
  ASSERT_EQ(block.length(), 40 + 4 * 3 * 2);
  const uint8_t* h = block.head();
  EXPECT_EQ(h[0], 40);
  EXPECT_EQ(int32_t(uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24), 3);
  EXPECT_EQ(int32_t(uint32_t(h[8]) | uint32_t(h[9]) << 8 | uint32_t(h[10]) << 16 | uint32_t(h[11]) << 24), -2);
  EXPECT_EQ(h[12], 1);
  EXPECT_EQ(h[14], 32);
  EXPECT_EQ(h[16], 0);
  tool::handle<gool::bitmap> back = bitmap_of_dib(block);
  ASSERT_TRUE(back);
  for (int i = 0; i < 6; ++i) {
    const gool::argb p = back->pixels().ptr[i];
    EXPECT_EQ((std::vector<int>{p.r, p.g, p.b, p.a}), (std::vector<int>{px[i].r, px[i].g, px[i].b, px[i].a})) << i;
  }
  EXPECT_EQ(dib_of_image(nullptr).length(), 0);
}

}  // namespace
