#include "engine/gool/gool_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_reader.h"
#include "engine/tool/tl_debug_output.h"
#include "tests/support/recording_graphics.h"

namespace {

using gool::argb;
using gool::bitmap;
using gool::recti;
using gool::sizei;

// The least image: the base's answers throughout.
class plain_image : public gool::image {
 public:
  tool::handle<bitmap> render_bitmap(gool::graphics*, sizei, uint32_t) override { return nullptr; }
};

std::vector<uint8_t> bgra(uint32_t w, uint32_t h, std::vector<uint8_t> pixels) {
  std::vector<uint8_t> v = {'B', 'G', 'R', 'A'};
  for (uint32_t x : {w, h})
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
  v.insert(v.end(), pixels.begin(), pixels.end());
  return v;
}

tool::handle<gool::image> load(const std::vector<uint8_t>& v) {
  return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "mem:", nullptr);
}

std::string captured;
void capture(void*, uint32_t, uint32_t, const char16_t* text, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) captured += char(text[i]);
}

TEST(Image, BaseAnswers) {
  const int32_t before = gool::image::live_count();
  {
    tool::handle<plain_image> img = new plain_image();
    EXPECT_EQ(gool::image::live_count(), before + 1);
    EXPECT_EQ(img->dimension(), sizei());
    EXPECT_FALSE(img->is_valid());
    EXPECT_EQ(img->mirrored(), img.ptr());
    EXPECT_EQ(img->transposed(), img.ptr());
    EXPECT_EQ(img->filtered(nullptr), img.ptr());
    EXPECT_EQ(img->get_fragment(tool::make_slice("x")), img.ptr());
    EXPECT_FALSE(img->get_bitmap(nullptr, sizei(), 0));
    EXPECT_EQ(img->to_data_url(), tool::string());

    dravin_test::recording_graphics g;
    EXPECT_TRUE(img->draw(&g, gool::rectf(0, 0, 0, 5), recti(0, 0, 1, 1), 255));
    EXPECT_TRUE(img->draw(&g, recti(0, 0, 5, 5), recti(1, 1, 1, 2), 255));
    EXPECT_TRUE(g.log_lines.empty());
    EXPECT_TRUE(img->draw(&g, recti(1, 2, 5, 6), recti(0, 0, 3, 3), 200));
    img->draw_expanded(&g, gool::expansion(), recti(0, 0, 1, 1), recti(0, 0, 9, 9));
    EXPECT_TRUE(img->draw_tiled(&g, recti(0, 0, 9, 9), recti(0, 0, 0, 0), gool::pointi(), sizei()));
    EXPECT_TRUE(img->draw_tiled(&g, recti(0, 0, 9, 9), recti(0, 0, 2, 2), gool::pointi(), sizei()));
    // The nine-part drawing tiles its centre (1 x 1 tiles over 9 x 9), the
    // tiling 2 x 2 tiles (5 x 5 of them), each clipped to its area.
    EXPECT_EQ(g.log_lines.front(), "draw_image 1,2 5,6 src 0,0,3,3 200");
    EXPECT_EQ(g.calls("draw_image").size(), 1u + 81u + 25u);
    EXPECT_EQ(g.calls("push_layer"), (std::vector<std::string>{"push_layer 0,0,9,9", "push_layer 0,0,9,9"}));
  }
  EXPECT_EQ(gool::image::live_count(), before);

  void* param = nullptr;
  tool::debug_output_func saved = tool::get_debug_output(&param);
  tool::set_debug_output(nullptr, capture);
  captured.clear();
  gool::image::report_count();
  tool::set_debug_output(param, saved);
  EXPECT_EQ(captured, "number of images:" + std::to_string(before) + "\n");
}

TEST(Image, FormatTable) {
  const char* mime[] = {
      "image/unknown", "image/png", "image/jpeg", "image/gif", "image/bmp", "image/svg", "image/vnd.microsoft.icon",
      "image/webp"};
  const char* ext[] = {".unk", ".png", ".jpg", ".gif", ".bmp", ".svg", ".ico", ".webp"};
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_STREQ(gool::image::mime_type(i), mime[i]);
    EXPECT_STREQ(gool::image::file_extension(i), ext[i]);
  }
  EXPECT_EQ(gool::image::mime_type(8), nullptr);
  EXPECT_EQ(gool::image::file_extension(8), nullptr);
}

TEST(Image, RawBgraReader) {
  // Blue 0, green 0, red 255, alpha 128 is stored premultiplied.
  tool::handle<gool::image> img = load(bgra(2, 1, {0, 0, 255, 128, 1, 2, 3, 255}));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->format, uint32_t(gool::IMAGE_BMP));
  EXPECT_EQ(img->url, tool::string("mem:"));
  bitmap* b = static_cast<bitmap*>(img.ptr());
  EXPECT_TRUE(b->has_alpha());
  EXPECT_EQ(b->pixel(0, 0), argb(128, 0, 0, 128));
  EXPECT_EQ(b->pixel(1, 0), argb(3, 2, 1, 255));

  struct Case {
    std::vector<uint8_t> bytes;
    bool loads;
    const char* why;
  };
  const Case cases[] = {
      {bgra(2, 1, {0, 0, 255, 128, 1, 2, 3, 255, 9}), false, "one byte too many"},
      {bgra(2, 1, {0, 0, 255, 128, 1, 2, 3}), false, "one byte too few"},
      {{'B', 'G', 'R', 'A'}, false, "four bytes never reach a reader"},
      {{'B', 'G', 'R', 'A', 0}, false, "five bytes reach the chain and are declined"},
      {bgra(0x40000001, 4, {}), false, "a size whose byte count wraps 32 bits"},
      {bgra(24001, 0, {}), false, "a side above the limit"},
      {bgra(0, 5, {}), true, "an empty size is a (0 x 5) bitmap"},
  };
  for (const Case& c : cases) EXPECT_EQ(bool(load(c.bytes)), c.loads) << c.why;
  EXPECT_EQ(load(bgra(0, 5, {}))->dimension(), sizei(0, 5));
}

TEST(Image, PixelBudgetBoundsOneImage) {
  gool::image_limits saved = gool::decode_limits();
  gool::decode_limits().max_pixels = 100;
  gool::pixel_budget budget;
  EXPECT_TRUE(budget.take(10, 6));
  EXPECT_FALSE(budget.take(10, 5));  // 60 + 50 > 100
  EXPECT_TRUE(budget.take(8, 5));
  EXPECT_EQ(budget.left(), 0u);
  EXPECT_FALSE(load(bgra(11, 10, std::vector<uint8_t>(440, 7))));
  gool::decode_limits() = saved;
  EXPECT_TRUE(load(bgra(11, 10, std::vector<uint8_t>(440, 7))));
}

TEST(Image, OrientationTransforms) {
  // A 4 x 3 picture whose pixel (x, y) carries x and y; each orientation's
  // upright pixel (u, v) comes from the stored pixel the EXIF rule names.
  struct Case {
    int orientation, w, h;
    int (*sx)(int u, int v, int w, int h);
    int (*sy)(int u, int v, int w, int h);
  };
  const Case cases[] = {
      {1, 4, 3, [](int u, int, int, int) { return u; }, [](int, int v, int, int) { return v; }},
      {2, 4, 3, [](int u, int, int w, int) { return w - 1 - u; }, [](int, int v, int, int) { return v; }},
      {3, 4, 3, [](int u, int, int w, int) { return w - 1 - u; }, [](int, int v, int, int h) { return h - 1 - v; }},
      {4, 4, 3, [](int u, int, int, int) { return u; }, [](int, int v, int, int h) { return h - 1 - v; }},
      {5, 3, 4, [](int, int v, int, int) { return v; }, [](int u, int, int, int) { return u; }},
      {6, 3, 4, [](int, int v, int, int) { return v; }, [](int u, int, int w, int) { return w - 1 - u; }},
      {7, 3, 4, [](int, int v, int, int h) { return h - 1 - v; }, [](int u, int, int w, int) { return w - 1 - u; }},
      {8, 3, 4, [](int, int v, int, int h) { return h - 1 - v; }, [](int u, int, int, int) { return u; }},
      {9, 4, 3, [](int u, int, int, int) { return u; }, [](int, int v, int, int) { return v; }},
  };
  for (const Case& c : cases) {
    tool::handle<bitmap> b = new bitmap(sizei(4, 3), true, true);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) b->pixel(x, y) = argb(uint8_t(x), uint8_t(y), 0, 255);
    gool::apply_orientation(b, c.orientation);
    ASSERT_EQ(b->dimension(), sizei(c.w, c.h)) << c.orientation;
    for (int v = 0; v < c.h; ++v)
      for (int u = 0; u < c.w; ++u) {
        const argb p = b->pixel(u, v);
        EXPECT_EQ(p.r, c.sx(u, v, c.w, c.h)) << c.orientation << " at " << u << "," << v;
        EXPECT_EQ(p.g, c.sy(u, v, c.w, c.h)) << c.orientation << " at " << u << "," << v;
      }
  }
}

TEST(Image, FromBytesKeepsTheSourceBytes) {
  tool::array<uint8_t> none;
  EXPECT_FALSE(gool::image::from_bytes(none, "", nullptr));
  const std::vector<uint8_t> raw = bgra(1, 1, {1, 2, 3, 255});
  tool::array<uint8_t> bytes(tool::slice<uint8_t>(raw.data(), uint32_t(raw.size())));
  tool::handle<gool::image> img = gool::image::from_bytes(bytes, "", nullptr);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->encoded_bytes.get_block(), bytes.get_block());  // shared, not copied
  // A bitmap with stored bytes of a known format hands them out as they are.
  EXPECT_EQ(img->get_encoded_bytes().start, bytes.head());
  EXPECT_EQ(std::string(img->to_data_url().c_str()).substr(0, 22), "data:image/bmp;base64,");
}

}  // namespace
