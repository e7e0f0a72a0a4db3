// The GDI area: DIB sections and bitmaps read back through GetObjectW and
// GetDIBits, memory device contexts, and icons made from and turned back
// into colour and mask bitmaps.
#include "platform/gdi/pl_gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

BITMAPINFO top_down_32(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

// A DIB section of the header, its pixels filled from `px` (top row first
// for a top-down header).
HBITMAP dib(const BITMAPINFO& bi, const std::vector<uint32_t>& px = {}) {
  void* bits = nullptr;
  HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (b && !px.empty()) std::memcpy(bits, px.data(), px.size() * 4);
  return b;
}

TEST(GdiBitmaps, DibSectionsAndTheirRows) {
  struct row {
    LONG width, height;
    WORD bits;
    DWORD compression;
    bool made;
    const char* why;
  };
  const row rows[] = {
      {4, -3, 32, BI_RGB, true, "top-down 32 bits"},  {4, 3, 24, BI_RGB, true, "bottom-up 24 bits"},
      {9, 2, 1, BI_RGB, true, "1 bit"},               {4, 3, 16, BI_RGB, false, "16 bits are not made"},
      {0, 3, 32, BI_RGB, false, "no width"},          {70000, 1, 32, BI_RGB, false, "a side beyond the limit"},
      {4, 3, 24, BI_BITFIELDS, false, "bit fields need 32 bits"},
  };
  for (const row& r : rows) {
    BITMAPINFO bi = top_down_32(r.width, 1);
    bi.bmiHeader.biHeight = r.height;
    bi.bmiHeader.biBitCount = r.bits;
    bi.bmiHeader.biCompression = r.compression;
    HBITMAP b = dib(bi);
    EXPECT_EQ(b != nullptr, r.made) << r.why;
    if (!b) continue;
    BITMAP bm{};
    ASSERT_EQ(GetObjectW(b, sizeof(bm), &bm), int(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, r.width);
    EXPECT_EQ(bm.bmBitsPixel, r.bits);
    EXPECT_EQ(bm.bmWidthBytes % 4, 0) << "rows padded to 4 bytes";
    EXPECT_NE(bm.bmBits, nullptr);
    EXPECT_TRUE(DeleteObject(b));
  }

  // GetDIBits hands out the rows in the order the header asks: a bottom-up
  // section read top-down comes back upside down from its memory.
  BITMAPINFO up = top_down_32(2, 2);
  up.bmiHeader.biHeight = 2;
  HBITMAP b = dib(up, {1, 2, 3, 4});  // memory: bottom row (1, 2), then top row (3, 4)
  std::vector<uint32_t> out(4);
  BITMAPINFO want = top_down_32(2, 2);
  ASSERT_EQ(GetDIBits(nullptr, b, 0, 2, out.data(), &want, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out, (std::vector<uint32_t>{3, 4, 1, 2}));
  // A device context owns what it selects: the bitmap cannot go while it is
  // selected.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b);
  ASSERT_NE(old, nullptr);
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_EQ(SelectObject(dc, old), b);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b)) << "gone";
}

TEST(GdiIcons, FromAndBackToBitmaps) {
  // A 32-bit colour bitmap with alpha gives the transparency itself.
  HBITMAP color = dib(top_down_32(2, 1), {0x80FF0000u, 0x00000000u});  // straight half-transparent red, clear
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
  ICONINFO ii{FALSE, 1, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  platform::cursor_info ci;
  ASSERT_TRUE(platform::get_cursor_info(icon, ci));
  EXPECT_EQ(ci.pixels[0], 0x80800000u) << "kept premultiplied";
  EXPECT_FALSE(ci.icon);
  EXPECT_EQ(ci.hot_x, 1);

  // Back: the colour straight again, the mask set where clear.
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  std::vector<uint32_t> px(2);
  BITMAPINFO want = top_down_32(2, 1);
  ASSERT_EQ(GetDIBits(nullptr, back.hbmColor, 0, 1, px.data(), &want, DIB_RGB_COLORS), 1);
  EXPECT_EQ(px[0], 0x80FF0000u);
  ASSERT_EQ(GetDIBits(nullptr, back.hbmMask, 0, 1, px.data(), &want, DIB_RGB_COLORS), 1);
  EXPECT_EQ(px, (std::vector<uint32_t>{0, 0x00FFFFFFu}));
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);

  // A 24-bit colour bitmap takes its transparency from the mask, black
  // included; GetIconInfo hands a 24-bit colour bitmap back.
  BITMAPINFO bi24 = top_down_32(2, 1);
  bi24.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP c24 = CreateDIBSection(nullptr, &bi24, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memset(bits, 0, 6);  // two black pixels
  const uint8_t mask_bits[2] = {0x40, 0};  // the second pixel transparent
  HBITMAP m1 = CreateBitmap(2, 1, 1, 1, mask_bits);
  ICONINFO i24{TRUE, 0, 0, m1, c24};
  HICON icon24 = CreateIconIndirect(&i24);
  ASSERT_TRUE(platform::get_cursor_info(icon24, ci));
  EXPECT_EQ(ci.pixels[0], 0xFF000000u);
  EXPECT_EQ(ci.pixels[1], 0u);
  EXPECT_EQ(ci.color_bits, 24);
  ASSERT_TRUE(GetIconInfo(icon24, &back));
  BITMAP bm{};
  GetObjectW(back.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);

  // Drawing: the mask black where opaque, the image as stored (no alpha
  // byte for 24 bits), scaled to the size asked.
  HDC dc = CreateCompatibleDC(nullptr);
  void* target_bits = nullptr;
  BITMAPINFO tbi = top_down_32(4, 1);
  HBITMAP target = CreateDIBSection(nullptr, &tbi, DIB_RGB_COLORS, &target_bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, target);
  uint32_t* t = static_cast<uint32_t*>(target_bits);
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon24, 4, 1, 0, nullptr, DI_MASK));
  EXPECT_EQ(std::vector<uint32_t>(t, t + 4), (std::vector<uint32_t>{0, 0, 0x00FFFFFFu, 0x00FFFFFFu}));
  ASSERT_TRUE(DrawIconEx(dc, 1, 0, icon, 0, 0, 0, nullptr, DI_IMAGE));
  EXPECT_EQ(t[1], 0x80FF0000u);
  EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, icon, 0, 0, 0, nullptr, DI_IMAGE)) << "no device context";
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);

  // Resources need the engine's decoder; without one nothing decodes.
  BYTE junk[8] = {};
  platform::set_icon_image_decoder(nullptr);
  EXPECT_EQ(CreateIconFromResourceEx(junk, 8, TRUE, 0x30000, 0, 0, LR_DEFAULTCOLOR), nullptr);

  for (HGDIOBJ o : {static_cast<HGDIOBJ>(color), static_cast<HGDIOBJ>(mask), static_cast<HGDIOBJ>(c24),
                    static_cast<HGDIOBJ>(m1)})
    EXPECT_TRUE(DeleteObject(o));
  DestroyIcon(icon);
  DestroyIcon(icon24);
}

} // namespace
