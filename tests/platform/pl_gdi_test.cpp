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
      {4, -3, 32, BI_RGB, true, "top-down 32 bits"},
      {4, 3, 24, BI_RGB, true, "bottom-up 24 bits"},
      {9, 2, 1, BI_RGB, true, "1 bit"},
      {4, 3, 16, BI_RGB, false, "16 bits are not made"},
      {0, 3, 32, BI_RGB, false, "no width"},
      {70000, 1, 32, BI_RGB, false, "a side beyond the limit"},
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

// A memory context's viewport origin and layout go on SaveDC's stack;
// RestoreDC takes absolute and relative levels and refuses the ones that
// are not there, changing nothing; the clip box is the selected bitmap's
// area in logical coordinates.
TEST(GdiContextState, SavedOriginsLayoutsAndTheClipBox) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = dib(top_down_32(30, 20));
  ASSERT_NE(SelectObject(dc, b), nullptr);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{0, 0, 30, 20}));

  // Level 1 holds (0, 0) and no layout, level 2 (-5, 7) right to left,
  // level 3 (100, -1); the current state is (3, 3).
  EXPECT_EQ(SaveDC(dc), 1);
  POINT old{};
  ASSERT_TRUE(SetViewportOrgEx(dc, -5, 7, &old));
  EXPECT_EQ(old.x, 0);
  EXPECT_EQ(SetLayout(dc, LAYOUT_RTL), 0u);
  EXPECT_EQ(SaveDC(dc), 2);
  SetLayout(dc, 0);
  SetViewportOrgEx(dc, 100, -1, nullptr);
  EXPECT_EQ(SaveDC(dc), 3);
  SetViewportOrgEx(dc, 3, 3, nullptr);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{-3, -3, 27, 17}));

  struct row {
    int level;
    bool done;
    LONG x, y;
    DWORD layout;
    int depth_after;  // what the next SaveDC answers, less one
    const char* why;
  };
  const row rows[] = {
      {0, false, 3, 3, 0, 3, "level 0 is no level"},
      {4, false, 3, 3, 0, 3, "past the deepest save"},
      {-4, false, 3, 3, 0, 3, "further back than the first save"},
      {-1, true, 100, -1, 0, 2, "the latest save"},
      {2, true, -5, 7, LAYOUT_RTL, 1, "an absolute level drops the later ones"},
      {2, false, -5, 7, LAYOUT_RTL, 1, "a level already restored"},
      {1, true, 0, 0, 0, 0, "the first save"},
      {-1, false, 0, 0, 0, 0, "nothing saved"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(RestoreDC(dc, r.level) != FALSE, r.done) << r.why;
    POINT o{};
    ASSERT_TRUE(GetViewportOrgEx(dc, &o));
    EXPECT_EQ(o.x, r.x) << r.why;
    EXPECT_EQ(o.y, r.y) << r.why;
    EXPECT_EQ(GetLayout(dc), r.layout) << r.why;
    const int next = SaveDC(dc);
    EXPECT_EQ(next, r.depth_after + 1) << r.why;
    RestoreDC(dc, next);
  }

  HDC unknown = reinterpret_cast<HDC>(&box);
  EXPECT_EQ(GetClipBox(unknown, &box), ERROR_REGION);
  EXPECT_EQ(SaveDC(unknown), 0);
  EXPECT_FALSE(RestoreDC(unknown, -1));
  EXPECT_FALSE(SetViewportOrgEx(unknown, 1, 1, nullptr));
  EXPECT_EQ(SetLayout(unknown, LAYOUT_RTL), GDI_ERROR);
  EXPECT_EQ(GetLayout(unknown), GDI_ERROR);
  DeleteDC(dc);
  DeleteObject(b);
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
  std::memset(bits, 0, 6);                 // two black pixels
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

  for (HGDIOBJ o :
       {static_cast<HGDIOBJ>(color), static_cast<HGDIOBJ>(mask), static_cast<HGDIOBJ>(c24), static_cast<HGDIOBJ>(m1)})
    EXPECT_TRUE(DeleteObject(o));
  DestroyIcon(icon);
  DestroyIcon(icon24);
}

}  // namespace
