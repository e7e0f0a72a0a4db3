// File icons from a fixture icon theme, icon file entries chosen from
// icotool-made files, and bitmaps to and from icon and DIB handles.
#include "engine/gool/gool_icon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/gool/gool_image.h"
#include "tests/support/icon_theme_fixture.h"
#include "tests/support/image_tools.h"

namespace {

using namespace dravin_test;
using gool::argb;
using gool::bitmap;
using gool::sizei;

argb from_word(uint32_t c) { return argb(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)); }

// A PNG square of one colour (0xAARRGGBB), by the engine's writer.
std::vector<uint8_t> png_square(int size, uint32_t color) {
  tool::handle<bitmap> b = new bitmap(sizei(size, size), true, true);
  b->fill(from_word(color));
  tool::array<uint8_t> out;
  gool::image::save(b, out, gool::IMAGE_PNG, 0);
  return std::vector<uint8_t>(out.begin(), out.end());
}

TEST(FileIcons, FromTheFixtureTheme) {
  scratch_dir dir;
  icon_theme_fixture theme(dir.root(), png_square);
  auto color = [](const char* d, const char* n) { return from_word(icon_theme_fixture::color_of(d, n)); };
  struct row {
    int size_code;
    std::u16string name;
    bool real_file;
    int side;
    argb color;
    const char* why;
  };
  const std::u16string real_dir = tool::ustring(tool::string(dir.root().c_str())).c_str();
  const row rows[] = {
      {0, u"notes.txt", false, 32, color("32x32/mimetypes", "text-plain"), "a file name, large"},
      {1, u"notes.txt", false, 16, color("16x16/mimetypes", "text-plain"), "small: its own picture"},
      {3, u"unknown.bin", false, 16, color("32x32/mimetypes", "text-x-generic"), "the plain document, scaled"},
      {0, u".", false, 32, color("32x32/places", "folder"), "\".\" is a folder"},
      {0, real_dir, true, 32, color("32x32/places", "folder"), "a real folder by its attributes"},
      {2, real_dir, false, 48, color("48x48/places", "folder"), "its attributes are read for the flag too"},
      {4, u"/no/such/folder/notes.txt", true, 256, color("32x32/mimetypes", "text-plain"),
       "a path that does not exist falls back to its name; jumbo scales"},
  };
  for (const row& r : rows) {
    tool::handle<gool::icon::file_icon_list> list = new gool::icon::file_icon_list(r.size_code);
    bitmap* b = list->get(tool::ustring(r.name.c_str()), r.real_file);
    ASSERT_TRUE(b) << r.why;
    EXPECT_EQ(b->dimension(), sizei(r.side, r.side)) << r.why;
    EXPECT_EQ(b->pixel(r.side / 2, r.side / 2), r.color) << r.why;
    EXPECT_EQ(b->name, tool::string(tool::ustring(r.name.c_str()))) << r.why;
    EXPECT_EQ(list->get(tool::ustring(r.name.c_str()), r.real_file), b) << "cached";
  }
}

TEST(FileIcons, FromTheInstalledTheme) {
  if (access("/usr/share/icons/Adwaita/index.theme", R_OK) != 0 || access("/usr/share/mime/globs2", R_OK) != 0)
    GTEST_SKIP() << "the Adwaita icon theme or the MIME database is not installed";
  // A text file and a folder get pictures of the list's size.
  tool::handle<gool::icon::file_icon_list> list = new gool::icon::file_icon_list(0);
  for (const char16_t* name : {u"readme.txt", u"."}) {
    bitmap* b = list->get(tool::ustring(name), 0);
    ASSERT_TRUE(b) << tool::string(tool::ustring(name)).c_str();
    EXPECT_EQ(b->dimension(), sizei(32, 32));
    EXPECT_TRUE(b->has_alpha());
  }
}

TEST(FileIcons, IconDirectorySelection) {
  if (!have_tool("icotool") || !have_tool("convert")) GTEST_SKIP() << "icotool or convert is not installed";
  scratch_dir dir;
  for (auto [name, size, color] : {std::tuple{"r16", 16, "red"}, {"g32", 32, "lime"}, {"b32", 32, "blue"}})
    ASSERT_EQ(run("convert -size " + std::to_string(size) + "x" + std::to_string(size) + " xc:" + color + " " +
                  dir.path(std::string(name) + ".png")),
              0);
  // 16 x 16 at 32 bits, 32 x 32 at 8 bits, 32 x 32 at 32 bits.
  ASSERT_EQ(run("icotool -c -o " + dir.path("t.ico") + " -b 32 " + dir.path("r16.png") + " -b 8 " +
                dir.path("g32.png") + " -b 32 " + dir.path("b32.png")),
            0);
  const std::vector<uint8_t> ico = read_file(dir.path("t.ico"));
  const tool::slice<uint8_t> bytes(ico.data(), uint32_t(ico.size()));
  struct row {
    sizei largest, exact;
    int side;
    argb color;
    const char* why;
  };
  const row rows[] = {
      {sizei(32, 32), sizei(), 32, argb(0, 0, 255, 255), "at most 32: the second 32 x 32, the deeper one"},
      {sizei(16, 16), sizei(), 16, argb(255, 0, 0, 255), "at most 16"},
      {sizei(256, 256), sizei(), 32, argb(0, 0, 255, 255), "the largest there is"},
      {sizei(8, 8), sizei(32, 32), 32, argb(0, 0, 255, 255), "nothing fits: the deepest of the exact size"},
      {sizei(8, 8), sizei(16, 16), 16, argb(255, 0, 0, 255), "nothing fits: the exact size"},
  };
  for (const row& r : rows) {
    tool::handle<bitmap> b = gool::bitmap_from_icon_directory(r.largest, r.exact, bytes);
    ASSERT_TRUE(b) << r.why;
    EXPECT_EQ(b->dimension(), sizei(r.side, r.side)) << r.why;
    EXPECT_EQ(b->pixel(1, 1), r.color) << r.why;
  }
  EXPECT_FALSE(gool::bitmap_from_icon_directory(sizei(8, 8), sizei(24, 24), bytes)) << "neither";
  // A directory whose entry's image lies outside the bytes is refused.
  std::vector<uint8_t> cut = ico;
  cut[6 + 16 * 2 + 15] = 0x7F;  // the third entry's offset far beyond the end
  EXPECT_FALSE(
      gool::bitmap_from_icon_directory(sizei(32, 32), sizei(), tool::slice<uint8_t>(cut.data(), uint32_t(cut.size()))));
  tool::handle<bitmap> b;
  EXPECT_FALSE(gool::bitmap_from_icon_directory(sizei(32, 32), sizei(), tool::slice<uint8_t>(ico.data(), 20)));

  // A 24-bit entry takes its alpha from the mask, black pixels included.
  ASSERT_EQ(run("convert -size 8x8 xc:black -alpha set -region 4x8+4+0 -alpha transparent " + dir.path("half.png") +
                " && icotool -c -o " + dir.path("h.ico") + " -b 24 " + dir.path("half.png")),
            0);
  const std::vector<uint8_t> half = read_file(dir.path("h.ico"));
  b = gool::bitmap_from_icon_directory(sizei(8, 8), sizei(), tool::slice<uint8_t>(half.data(), uint32_t(half.size())));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pixel(1, 3), argb(0, 0, 0, 255));
  EXPECT_EQ(b->pixel(6, 3), argb(0, 0, 0, 0));
}

TEST(FileIcons, IconAndDibHandles) {
  // A half-transparent premultiplied red pixel goes into the icon straight.
  tool::handle<bitmap> b = new bitmap(sizei(2, 1), true, true);
  b->pixel(0, 0) = argb(128, 0, 0, 128);
  b->pixel(1, 0) = argb(10, 20, 30, 255);
  HICON icon = gool::icon_from_bitmap(b, 1, 0);
  ASSERT_TRUE(icon);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(icon, &ii));
  EXPECT_FALSE(ii.fIcon) << "a cursor-type handle";
  uint32_t px[2];
  BITMAPINFO bi{};
  bi.bmiHeader = {DWORD(sizeof(BITMAPINFOHEADER)), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_EQ(GetDIBits(nullptr, ii.hbmColor, 0, 1, px, &bi, DIB_RGB_COLORS), 1);
  EXPECT_EQ(px[0], 0x80FF0000u);
  DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  // And back, with the hot spot.
  gool::pointi hot;
  tool::handle<bitmap> back = gool::bitmap_from_icon(icon, hot);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pixel(0, 0), argb(128, 0, 0, 128));
  EXPECT_EQ(back->pixel(1, 0), argb(10, 20, 30, 255));
  EXPECT_EQ(hot, gool::pointi(1, 0));
  DestroyIcon(icon);

  // The DIB for the clipboard: a version-5 header, top-down, bit fields,
  // the pixels as stored.
  HBITMAP dib = gool::dib_from_image(b);
  ASSERT_TRUE(dib);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectW(dib, sizeof(ds), &ds), int(sizeof(ds)));
  EXPECT_EQ(ds.dsBmih.biSize, 124u);
  EXPECT_EQ(ds.dsBmih.biWidth, 2);
  EXPECT_EQ(ds.dsBmih.biHeight, -1);
  EXPECT_EQ(ds.dsBmih.biBitCount, 32);
  EXPECT_EQ(ds.dsBmih.biCompression, BI_BITFIELDS);
  EXPECT_EQ(ds.dsBitfields[0], 0x00FF0000u);
  EXPECT_EQ(static_cast<const uint32_t*>(ds.dsBm.bmBits)[0], 0x80800000u);
  DeleteObject(dib);
  tool::handle<bitmap> empty = new bitmap(sizei(0, 0), true, false);
  EXPECT_FALSE(gool::dib_from_image(empty));
  EXPECT_FALSE(gool::icon_from_bitmap(empty, 0, 0));
}

}  // namespace
