// The GDI area of the platform layer: bitmaps, DIB sections and memory
// device contexts, in memory, as the engine's icon and clipboard code uses
// them; and icons over the cursor area's records.
//
// A bitmap is a record of this layer: width, height, 1, 24 or 32 bits a
// pixel, its rows in DIB order (bottom row first unless made top-down),
// each row padded to 4 bytes. Memory device contexts select one bitmap,
// which the drawing calls write into. The screen's device context
// (GetDC(nullptr), the display area) stands for "no particular device"
// where a call takes one. Handles are checked: an unknown handle fails the
// call the Windows way.
//
// Icons are the cursor area's records (HICON is HCURSOR): premultiplied
// pixels with a hot spot, whether made as an icon, and the bit count of
// the colour bitmap they came from. Icon resources (an icon file entry's
// image: a DIB with its mask, or a PNG) are decoded by a decoder that the
// engine installs (set_icon_image_decoder), since the image codecs sit
// above this layer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/display/pl_display.h"

struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
typedef void* HGDIOBJ;
typedef uint32_t COLORREF;

// --- DIB headers -------------------------------------------------------------------
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct CIEXYZ {
  LONG ciexyzX, ciexyzY, ciexyzZ;
};
struct CIEXYZTRIPLE {
  CIEXYZ ciexyzRed, ciexyzGreen, ciexyzBlue;
};

// The version-5 header, as the clipboard carries it.
struct BITMAPV5HEADER {
  DWORD bV5Size;
  LONG bV5Width;
  LONG bV5Height;
  WORD bV5Planes;
  WORD bV5BitCount;
  DWORD bV5Compression;
  DWORD bV5SizeImage;
  LONG bV5XPelsPerMeter;
  LONG bV5YPelsPerMeter;
  DWORD bV5ClrUsed;
  DWORD bV5ClrImportant;
  DWORD bV5RedMask;
  DWORD bV5GreenMask;
  DWORD bV5BlueMask;
  DWORD bV5AlphaMask;
  DWORD bV5CSType;
  CIEXYZTRIPLE bV5Endpoints;
  DWORD bV5GammaRed;
  DWORD bV5GammaGreen;
  DWORD bV5GammaBlue;
  DWORD bV5Intent;
  DWORD bV5ProfileData;
  DWORD bV5ProfileSize;
  DWORD bV5Reserved;
};
static_assert(sizeof(BITMAPV5HEADER) == 124);

struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// What GetObjectW tells of a bitmap (this build's layout: bmBits is a
// pointer).
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;  // the pixels of a DIB section; null otherwise
};
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;  // the first 40 bytes of the header it was made with
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

// --- bitmaps and device contexts ---------------------------------------------------
// A DIB section of the header's size and bit count (1, 24 or 32; BI_RGB,
// or BI_BITFIELDS with 32 bits and the masks after a 40-byte header or in a
// version-4 or -5 header); the pixels zeroed, their address in *bits.
// `dc` may be null or any device context. File mappings (`section`) are not
// supported. Null when the header is refused or the pixels cannot be had.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A bitmap of 1 or 32 bits a pixel and one plane, from rows padded to 2
// bytes when `bits` is given, else zeroed.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bit_count, const void* bits);
// A memory device context with a 1 x 1 monochrome bitmap selected.
HDC CreateCompatibleDC(HDC dc);
// Ends a memory device context, or one another area made
// (platform::set_dc_owner); FALSE for any other handle.
BOOL DeleteDC(HDC dc);
// Selects a bitmap into a memory device context; returns the one it
// replaces, null when either handle is unknown.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Frees a bitmap; FALSE for an unknown one or one selected into a device
// context.
BOOL DeleteObject(HGDIOBJ object);
// Fills a BITMAP (size sizeof(BITMAP)) or, for a DIB section, a DIBSECTION
// (size sizeof(DIBSECTION)); returns the bytes written, 0 otherwise.
int GetObjectW(HGDIOBJ object, int size, void* out);
// Copies rows [start, start + lines) of the bitmap as 32-bit pixels (blue,
// green, red and the bitmap's fourth byte: alpha for 32 bits, 0 for fewer)
// in the order the header's height asks (negative: top-down); returns the
// rows copied, 0 on failure. With `bits` null it fills the header's size
// and bit count and returns the height.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// --- device-context state -------------------------------------------------------------
// A memory device context carries a viewport origin (where logical (0, 0)
// lands on its bitmap, (0, 0) at first) and a layout (0, or LAYOUT_RTL),
// kept on a stack by SaveDC and RestoreDC. The layer's own drawing (the
// back ends' targets over the selected bitmap) reads them; nothing here
// draws through them. Unknown handles fail the call.
constexpr int ERROR_REGION = 0;  // GetClipBox's failure
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr DWORD LAYOUT_RTL = 0x00000001;
constexpr DWORD GDI_ERROR = 0xFFFFFFFFu;

// Sets the viewport origin; the previous one in *old when given.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
// The selected bitmap's area in logical coordinates (its extent less the
// viewport origin): SIMPLEREGION, NULLREGION for an empty bitmap,
// ERROR_REGION (out untouched) for an unknown context.
int GetClipBox(HDC dc, RECT* out);
// Pushes the origin and the layout; answers the new depth (1 for the
// first save), 0 on failure.
int SaveDC(HDC dc);
// A positive level restores the state that SaveDC answered with that
// level and drops it and every later one; a negative one counts back from
// the latest (-1: the latest). FALSE, changing nothing, for a level that
// is not on the stack (0 included).
BOOL RestoreDC(HDC dc, int level);
// Sets the layout (LAYOUT_RTL or 0; other bits are kept as given) and
// answers the previous one, GDI_ERROR for an unknown context.
DWORD SetLayout(HDC dc, DWORD layout);
DWORD GetLayout(HDC dc);

// --- icons -------------------------------------------------------------------------------
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;

// An icon or cursor record from a colour bitmap and a 1-bit mask (bits set
// where the picture is transparent). A 32-bit colour bitmap with any alpha
// gives the transparency; otherwise the mask does. Null without a colour
// bitmap or for unknown handles.
HICON CreateIconIndirect(ICONINFO* info);
// The record's kind and hot spot, a new colour bitmap (straight alpha for
// 32 bits, of the record's bit count) and a new 1-bit mask; the caller
// deletes both.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
// Draws the icon at (x, y), scaled to cx x cy (0: its own size), into the
// bitmap selected in the device context (32 bits a pixel): DI_MASK writes
// the mask (black where opaque, white where transparent), DI_IMAGE the
// colour as stored (no alpha byte for fewer than 32 bits), both together
// compose the icon over what is there. `step` and `brush` must be 0/null.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, void* brush, UINT flags);
// An icon (or, with `icon` false, a cursor whose resource starts with its
// hot spot) from the bytes of one icon image resource, through the
// installed decoder, scaled to cx x cy when those are given and differ.
// Version 0x30000 (or 0x20000). Null when the bytes do not decode.
HICON CreateIconFromResourceEx(BYTE* bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags);

namespace platform {

// A decoded icon image: premultiplied ARGB words (0xAARRGGBB), rows top
// first, and the bit count of the colour data it came from.
struct icon_image {
  int width = 0, height = 0, color_bits = 32;
  std::vector<uint32_t> pixels;
};
// Decodes an icon image resource or a picture file; false when it cannot.
using icon_image_decoder = bool (*)(const BYTE* data, DWORD size, icon_image& out);
// Installs the decoder (the engine does, once, before it asks for icons).
void set_icon_image_decoder(icon_image_decoder decoder);
// Through the installed decoder; false when there is none.
bool decode_icon_image(const BYTE* data, DWORD size, icon_image& out);

// The image nearest-neighbour scaled to w x h (the same image when it has
// that size already).
icon_image scaled(const icon_image& img, int w, int h);

// The 32-bit bitmap selected in a memory device context, for the layer's
// own drawing: its top row, the step in pixels between rows (negative for
// a bottom-up bitmap), its size. False for other contexts.
struct dc_pixels {
  uint32_t* top = nullptr;
  ptrdiff_t row_step = 0;
  int width = 0, height = 0;
  uint32_t* at(int x, int y) const { return top + y * row_step + x; }
};
bool selected_pixels(HDC dc, dc_pixels& out);

}  // namespace platform
