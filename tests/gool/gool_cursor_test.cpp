// Cursors without a display: the records the platform keeps for stock
// cursors, images and cursor files.
#include "engine/gool/gool_cursor.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gool/gool_image.h"
#include "engine/gool/gool_resources.h"

namespace {

using gool::cursor;

platform::cursor_info info_of(cursor* c) {
  platform::cursor_info i;
  EXPECT_TRUE(c && platform::get_cursor_info(c->handle, i));
  return i;
}

// A 2 x 2 cursor file (32-bit colours) with its hot spot at (1, 0).
std::vector<uint8_t> small_cur() {
  std::vector<uint8_t> dib = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
  dib.resize(40, 0);
  // Bottom row, then top row, blue, green, red, alpha.
  dib.insert(dib.end(), {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 128});
  dib.insert(dib.end(), 8, 0);  // the mask, unused with alpha
  std::vector<uint8_t> cur = {0, 0, 2, 0, 1, 0, 2, 2, 0, 0, 1, 0, 0, 0};
  for (uint32_t v : {uint32_t(dib.size()), 22u})
    for (int s = 0; s < 32; s += 8) cur.push_back(uint8_t(v >> s));
  cur.insert(cur.end(), dib.begin(), dib.end());
  return cur;
}

TEST(Cursor, StockTable) {
  EXPECT_EQ(cursor::stock(17), nullptr);
  EXPECT_EQ(cursor::stock(-1), nullptr);
  cursor* none = cursor::stock(16);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->handle, nullptr);
  EXPECT_EQ(none->stock_index, 16);
  cursor* arrow = cursor::stock(0);
  EXPECT_EQ(cursor::stock(0), arrow);
  EXPECT_EQ(info_of(arrow).system_id, 32512);
  EXPECT_EQ(info_of(cursor::stock(13)).system_id, 32649);
  EXPECT_EQ(arrow->class_name(), tool::make_slice("cursor"));
  EXPECT_TRUE(tool::is_of_class<cursor>(arrow));
  EXPECT_FALSE(arrow->is_of_type(nullptr));
  // The engine's drag cursors come from its built-in resources.
  for (int i : {14, 15}) {
    const platform::cursor_info d = info_of(cursor::stock(i));
    EXPECT_EQ(d.width, 32) << i;
    EXPECT_EQ(d.hot_x, 1) << i;
    EXPECT_EQ(d.hot_y, 1) << i;
    ASSERT_NE(d.pixels, nullptr);
    EXPECT_EQ(d.pixels[0], 0u);                    // transparent corner
    EXPECT_EQ(d.pixels[3 + 8 * 32], 0xFFFFFFFFu);  // white inside the pointer
    EXPECT_EQ(d.pixels[1 + 2 * 32], 0xFF000000u);  // its black outline
  }
  EXPECT_EQ(platform::x_cursor(arrow->handle), 0u);  // headless: never realised
}

TEST(Cursor, FromImageAndBytes) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(3, 2), true, true);
  b->pixel(2, 1) = gool::argb(128, 0, 0, 128);
  tool::handle<cursor> c = cursor::from_image(b, "mem:c", 2, 1);
  platform::cursor_info i = info_of(c);
  EXPECT_EQ(i.width, 3);
  EXPECT_EQ(i.hot_x, 2);
  EXPECT_EQ(i.hot_y, 1);
  EXPECT_EQ(i.pixels[5], 0x80800000u);  // premultiplied ARGB
  EXPECT_EQ(c->url, tool::string("mem:c"));

  const std::vector<uint8_t> cur = small_cur();
  tool::handle<cursor> from_cur = cursor::from_bytes(tool::slice<uint8_t>(cur.data(), uint32_t(cur.size())), "c.cur");
  ASSERT_TRUE(from_cur);
  i = info_of(from_cur);
  EXPECT_EQ(i.hot_x, 1);
  EXPECT_EQ(i.hot_y, 0);
  EXPECT_EQ(i.pixels[0], 0xFF0000FFu);  // blue: the top row is the last stored
  EXPECT_EQ(i.pixels[1], 0x80000000u);

  // The first frame of an animated cursor.
  std::vector<uint8_t> ani = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'C', 'O', 'N', 'L', 'I', 'S', 'T'};
  const uint32_t list = uint32_t(4 + 8 + cur.size());
  for (int s = 0; s < 32; s += 8) ani.push_back(uint8_t(list >> s));
  ani.insert(ani.end(), {'f', 'r', 'a', 'm', 'i', 'c', 'o', 'n'});
  for (int s = 0; s < 32; s += 8) ani.push_back(uint8_t(cur.size() >> s));
  ani.insert(ani.end(), cur.begin(), cur.end());
  const uint32_t riff = uint32_t(ani.size() - 8);
  for (int s = 0; s < 32; s += 8) ani[size_t(4 + s / 8)] = uint8_t(riff >> s);
  tool::handle<cursor> from_ani = cursor::from_bytes(tool::slice<uint8_t>(ani.data(), uint32_t(ani.size())), "");
  ASSERT_TRUE(from_ani);
  EXPECT_EQ(info_of(from_ani).hot_x, 1);

  // Image bytes: the decoded picture with its hot spot at the corner.
  tool::array<uint8_t> png;
  ASSERT_GT(gool::image::save(b, png, gool::IMAGE_PNG, 0), 0);
  tool::handle<cursor> from_png = cursor::from_bytes(png, "p.png");
  ASSERT_TRUE(from_png);
  i = info_of(from_png);
  EXPECT_EQ(i.width, 3);
  EXPECT_EQ(i.hot_x, 0);
  EXPECT_EQ(i.hot_y, 0);

  const uint8_t junk[] = "not a cursor at all";
  EXPECT_EQ(cursor::from_bytes(tool::slice<uint8_t>(junk, sizeof junk), ""), nullptr);
}

}  // namespace
