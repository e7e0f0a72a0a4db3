// File icons over a fixture data folder: MIME types by glob, the icon names
// a file gets, the theme's pictures by size, and the system image lists
// drawing them (through a decoder of the test's own picture format).
#include "platform/shell/pl_shell_icons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/file/pl_file.h"
#include "platform/shell/pl_icon_theme.h"
#include "tests/platform/env_guard.h"
#include "tests/support/icon_theme_fixture.h"

namespace {

using dravin_test::icon_theme_fixture;

// The test's picture format: "SQ", the side, then one colour word.
std::vector<uint8_t> square(int size, uint32_t color) {
  // The header is four bytes, with the side split low byte first: 48 gives 0x30 0x00, and 256
  // gives 0x00 0x01.
  std::vector<uint8_t> v = {'S', 'Q', uint8_t(size), uint8_t(size >> 8)};
  // The colour follows low byte first, which makes eight bytes in all, the only length
  // decode_square accepts.
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(color >> (8 * i)));
  return v;
}
bool decode_square(const BYTE* data, DWORD size, platform::icon_image& out) {
  // The length is checked first, so the reads of data[0] to data[7] stay inside the buffer.
  if (size != 8 || data[0] != 'S' || data[1] != 'Q') return false;
  out.width = out.height = data[2] | data[3] << 8;
  uint32_t c;
  std::memcpy(&c, data + 4, 4);
  // The whole picture has one colour, so a single drawn pixel is enough to tell which picture was
  // used.
  out.pixels.assign(size_t(out.width) * out.height, c);
  return true;
}

// The order of the members matters: theme is built from dir.path(), so dir must be declared before
// it. The decoder is set for the whole process and stays set after the fixture is gone.
struct fixture {
  dravin_test::scratch_dir dir;
  icon_theme_fixture theme{dir.path(), square};
  fixture() { platform::set_icon_image_decoder(decode_square); }
};

TEST(ShellIcons, NamesAndThemeLookups) {
  fixture f;
  struct mime_row {
    const char* name;
    const char* type;
  };
  // Upper case matches when the pattern has no better answer ("A.TXT"), yet "b.C" and "b.c"
  // differ, so a lookup that simply lowers the name would fail here. "x.notes.txt" must get its
  // own type although it ends like "a.txt".
  const mime_row mimes[] = {
      {"a.txt", "text/plain"},
      {"A.TXT", "text/plain"},
      {"x.notes.txt", "text/x-notes"},
      {"b.C", "text/x-c++src"},
      {"b.c", ""},
      {"noext", ""},
  };
  for (const mime_row& m : mimes) EXPECT_EQ(platform::mime_type_of_name(m.name), m.type) << m.name;

  using names = std::vector<std::string>;
  // Whole lists are compared, so the order counts too: the exact type first, then the wider names
  // to fall back on.
  EXPECT_EQ(platform::file_icon_names("a.txt", FILE_ATTRIBUTE_NORMAL), (names{"text-plain", "text-x-generic"}));
  EXPECT_EQ(platform::file_icon_names("p.png", FILE_ATTRIBUTE_NORMAL),
            (names{"image-png", "image-x-generic", "text-x-generic"}));
  EXPECT_EQ(platform::file_icon_names("junk", FILE_ATTRIBUTE_NORMAL),
            (names{"application-octet-stream", "application-x-generic", "text-x-generic"}));
  // The directory bit decides, even with the normal bit set and a name that ends in ".txt".
  EXPECT_EQ(platform::file_icon_names("a.txt", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL), names{"folder"});
  EXPECT_EQ(platform::file_icon_names("..", FILE_ATTRIBUTE_DEVICE), (names{"drive-harddisk", "folder"}));

  const std::string base = f.dir.path() + "/icons/hicolor/";
  EXPECT_EQ(platform::find_icon_file("text-plain", 16), base + "16x16/mimetypes/text-plain.png");
  EXPECT_EQ(platform::find_icon_file("text-plain", 32), base + "32x32/mimetypes/text-plain.png");
  // 22 is 6 away from 16 and 10 away from 32, so the smaller picture is expected.
  EXPECT_EQ(platform::find_icon_file("text-plain", 22), base + "16x16/mimetypes/text-plain.png") << "the nearest";
  EXPECT_EQ(platform::find_icon_file("folder", 256), base + "48x48/places/folder.png");
  EXPECT_EQ(platform::find_icon_file("no-such-icon", 32), "");
  // Joined as a path under 32x32/mimetypes, this name would lead to 32x32/places/folder.png, so an
  // unchecked lookup could find a file.
  EXPECT_EQ(platform::find_icon_file("../places/folder", 32), "") << "names are not paths";
}

TEST(ShellIcons, ImageListsAndFileInfo) {
  fixture f;
  struct row {
    std::u16string path;
    DWORD attributes;
    UINT flags;
    const char* dir;  // the picture expected, at 32 pixels
    const char* icon;
  };
  const std::u16string real_dir = platform::to_utf16(f.dir.path());
  const row rows[] = {
      {u"notes.txt", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES, "32x32/mimetypes", "text-plain"},
      {u"/no/such/dir/notes.txt", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES, "32x32/mimetypes", "text-plain"},
      {u"photo.png", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES, "32x32/mimetypes", "image-x-generic"},
      {u"unknown", FILE_ATTRIBUTE_NORMAL, SHGFI_USEFILEATTRIBUTES, "32x32/mimetypes", "text-x-generic"},
      {u".", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES, "32x32/places", "folder"},
      {real_dir, FILE_ATTRIBUTE_NORMAL, 0, "32x32/places", "folder"},  // real attributes: a folder
  };
  void* p = nullptr;
  ASSERT_EQ(SHGetImageList(SHIL_LARGE, IID_IImageList, &p), S_OK);
  HIMAGELIST large = reinterpret_cast<HIMAGELIST>(p);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(large, &cx, &cy));
  EXPECT_EQ(cx, 32);

  HDC dc = CreateCompatibleDC(nullptr);
  for (const row& r : rows) {
    SHFILEINFOW info{};
    const DWORD_PTR list =
        SHGetFileInfoW(r.path.c_str(), r.attributes, &info, sizeof(info), SHGFI_SYSICONINDEX | r.flags);
    ASSERT_NE(list, 0u) << platform::to_utf8(r.path);
    // The returned handle must be the very list fetched above, because info.iIcon is drawn from
    // that one below.
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(list), large);
    // Draw it and look at the colour.
    BITMAPINFO bi{};
    // The negative height puts the top row first, and 32-bit pixels need no row padding, so pixel
    // (x, y) is at 32 * y + x.
    bi.bmiHeader = {DWORD(sizeof(BITMAPINFOHEADER)), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, target);
    ASSERT_TRUE(ImageList_DrawEx(large, info.iIcon, dc, 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL));
    // Index 32 * 31 + 31 = 1023 is the bottom right pixel, which only a picture covering the full
    // 32 x 32 reaches.
    EXPECT_EQ(static_cast<uint32_t*>(bits)[32 * 31 + 31], icon_theme_fixture::color_of(r.dir, r.icon))
        << platform::to_utf8(r.path);
    // The bitmap has to leave the DC before it is deleted, and its pixels go with it, so the check
    // comes earlier.
    SelectObject(dc, old);
    DeleteObject(target);
  }
  DeleteDC(dc);

  SHFILEINFOW info{};
  EXPECT_EQ(SHGetFileInfoW(u"/no/such/file.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), SHGFI_SYSICONINDEX), 0u)
      << "without the attributes flag the path must exist";
  // A structure size one byte short is refused, although the name and flags would do.
  EXPECT_EQ(SHGetFileInfoW(u"a.txt", 0, &info, sizeof(info) - 1, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES), 0u);
  EXPECT_EQ(SHGetFileInfoW(u"a.txt", 0, &info, sizeof(info), SHGFI_USEFILEATTRIBUTES | 0x100), 0u) << "other flags";
  EXPECT_EQ(SHGetImageList(5, IID_IImageList, &p), E_INVALIDARG);
  const GUID other{};
  EXPECT_EQ(SHGetImageList(0, other, &p), E_NOINTERFACE);
}

}  // namespace
