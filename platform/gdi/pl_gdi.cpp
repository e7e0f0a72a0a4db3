/*
 * Keeps bitmaps and memory device contexts as heap objects whose addresses are the handles, and
 * converts pixels between them and icons. Two sets list the live handles, and a handle is looked
 * up there under one lock before it is used. Each bitmap counts the contexts it is selected into;
 * SelectObject moves the count and DeleteObject refuses while it is not zero. get_pixel and
 * set_pixel hide depth and row order. Icon pixels are top-down with premultiplied alpha, bitmap
 * pixels straight, so the icon calls convert on the way in and out.
 */
#include "platform/gdi/pl_gdi.h"

#include <cstring>
#include <mutex>
#include <set>

// The data is height rows of stride bytes, the first being the top row only when top_down is set.
// It must not be resized once made: the pointer given out by CreateDIBSection and the one in
// dc_pixels lead straight into it.
struct HBITMAP__ {
  int width = 0, height = 0, bits = 32;
  bool top_down = false;
  bool dib = false;
  BITMAPINFOHEADER header{};  // of a DIB section: as it was made
  DWORD masks[3] = {0, 0, 0};
  size_t stride = 0;
  std::vector<uint8_t> data;
  int selected = 0;  // device contexts it is selected into
};

// SaveDC and RestoreDC copy the inner state alone. The selected bitmap lies outside it, so
// restoring does not change the selection or the bitmap's count.
struct HDC__ {
  struct state {
    POINT origin{0, 0};
    DWORD layout = 0;
  };
  HBITMAP selected = nullptr;
  HBITMAP stock = nullptr;  // the 1 x 1 monochrome bitmap it starts with
  state now;
  std::vector<state> saved;
};

namespace {

// Recursive because DrawIconEx holds it while calling selected_pixels, which takes it again.
std::recursive_mutex lock;
std::set<HBITMAP__*>& bitmaps() {
  // Not freed, so that handles can still be looked up while static objects are being destroyed.
  static std::set<HBITMAP__*>* s = new std::set<HBITMAP__*>();
  return *s;
}
std::set<HDC__*>& dcs() {
  static std::set<HDC__*>* s = new std::set<HDC__*>();
  return *s;
}
// Compares the address without reading through it, so a handle already deleted can be asked about.
// The caller must hold the lock, and keep it while using the object.
bool known(HBITMAP b) { return b && bitmaps().count(b); }
bool known(HDC dc) { return dc && dcs().count(dc); }

// Sides and sizes this layer makes bitmaps of: within 32 bits of bytes.
constexpr int64_t max_side = 1 << 16;
constexpr uint64_t max_bytes = uint64_t(1) << 30;

HBITMAP make_bitmap(int width, int height, int bits, bool top_down) {
  if (width <= 0 || height <= 0 || width > max_side || height > max_side) return nullptr;
  if (bits != 1 && bits != 24 && bits != 32) return nullptr;
  const size_t row_bits = size_t(width) * size_t(bits);
  // Rows are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32
  // * 4 = 12 bytes.
  const size_t stride = (row_bits + 31) / 32 * 4;
  // The side limit alone is not enough: 65536 x 65536 at 32 bits would need 16 GiB. The product is
  // taken in 64 bits so that it cannot wrap.
  if (uint64_t(stride) * uint64_t(height) > max_bytes) return nullptr;
  HBITMAP b = new HBITMAP__();
  b->width = width;
  b->height = height;
  b->bits = bits;
  b->top_down = top_down;
  b->stride = stride;
  b->data.assign(stride * size_t(height), 0);
  std::lock_guard<std::recursive_mutex> g(lock);
  bitmaps().insert(b);
  return b;
}

// Row y counted from the top.
uint8_t* row(HBITMAP b, int y) { return b->data.data() + b->stride * size_t(b->top_down ? y : b->height - 1 - y); }

// Pixel (x, y) as a 32-bit word 0xAARRGGBB: 32 bits as stored, 24 bits with
// alpha 0, 1 bit black or white with alpha 0.
uint32_t get_pixel(HBITMAP b, int x, int y) {
  const uint8_t* r = row(b, y);
  switch (b->bits) {
    case 32: {
      uint32_t v;
      std::memcpy(&v, r + 4 * x, 4);
      return v;
    }
    case 24: return uint32_t(r[3 * x]) | uint32_t(r[3 * x + 1]) << 8 | uint32_t(r[3 * x + 2]) << 16;
    // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1.
    default: return (r[x / 8] >> (7 - x % 8)) & 1 ? 0x00FFFFFFu : 0;
  }
}

// The reverse of get_pixel. A 24-bit bitmap loses the alpha, and in a 1-bit one any colour other
// than black sets the bit.
void set_pixel(HBITMAP b, int x, int y, uint32_t v) {
  uint8_t* r = row(b, y);
  switch (b->bits) {
    case 32: std::memcpy(r + 4 * x, &v, 4); break;
    case 24:
      r[3 * x] = uint8_t(v);
      r[3 * x + 1] = uint8_t(v >> 8);
      r[3 * x + 2] = uint8_t(v >> 16);
      break;
    default:
      if (v & 0x00FFFFFFu)
        r[x / 8] |= uint8_t(0x80 >> (x % 8));
      else
        r[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
  }
}

// Null until one is installed, which makes decode_icon_image fail. Read and written through atomic
// operations, not under the lock.
platform::icon_image_decoder installed_decoder = nullptr;

inline uint32_t premultiply(uint32_t v) {
  const uint32_t a = v >> 24;
  if (a == 255) return v;
  // Rounds down: with alpha 128 a channel of 100 becomes 12800 / 255 = 50.
  auto c = [a](uint32_t ch) { return ch * a / 255; };
  return a << 24 | c((v >> 16) & 255) << 16 | c((v >> 8) & 255) << 8 | c(v & 255);
}
// Straight alpha, rounding up, the inverse of premultiply on what it makes.
inline uint32_t demultiply(uint32_t v) {
  const uint32_t a = v >> 24;
  if (a == 255) return v;
  // Nothing of the colour is left at alpha 0, and the division below needs a nonzero divisor.
  if (a == 0) return 0;
  auto c = [a](uint32_t ch) {
    // With alpha 128 the stored 50 gives (12750 + 127) / 128 = 100 again, where rounding down
    // would give 99.
    const uint32_t x = (ch * 255 + a - 1) / a;
    // A channel above its alpha, which premultiply does not make, would pass 255 and spill into
    // the next channel.
    return x > 255 ? 255 : x;
  };
  return a << 24 | c((v >> 16) & 255) << 16 | c((v >> 8) & 255) << 8 | c(v & 255);
}

}  // namespace

// --- bitmaps and device contexts ---------------------------------------------------
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared before the checks, so that a refused call does not leave the caller an old pointer.
  if (bits) *bits = nullptr;
  if (!info || section || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize != 40 && h.biSize != 108 && h.biSize != 124) return nullptr;
  if (h.biPlanes != 1) return nullptr;
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && h.biBitCount == 32)) return nullptr;
  const bool top_down = h.biHeight < 0;
  // Widened before the sign is turned, since the lowest 32-bit height has no positive 32-bit
  // counterpart. The limit below then lets it go back to int unchanged; a height of 0 is refused
  // by make_bitmap.
  const int64_t height = top_down ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  if (height > max_side) return nullptr;
  HBITMAP b = make_bitmap(h.biWidth, int(height), h.biBitCount, top_down);
  if (!b) return nullptr;
  b->dib = true;
  b->header = h;
  if (h.biCompression == BI_BITFIELDS) {
    // The masks follow a 40-byte header, or are the header's own fields;
    // only the layout of 32-bit BI_RGB pixels is taken.
    const DWORD* m = h.biSize == 40 ? reinterpret_cast<const DWORD*>(&info->bmiColors[0])
                                    : &reinterpret_cast<const BITMAPV5HEADER*>(&h)->bV5RedMask;
    if (m[0] != 0x00FF0000 || m[1] != 0x0000FF00 || m[2] != 0x000000FF) {
      DeleteObject(b);
      return nullptr;
    }
    for (int i = 0; i < 3; ++i) b->masks[i] = m[i];
  }
  // The bitmap still owns these bytes: the pointer ends with DeleteObject. Rows lie in the order
  // the header's height asked for.
  if (bits) *bits = b->data.data();
  return b;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bit_count, const void* bits) {
  if (planes != 1 || (bit_count != 1 && bit_count != 32)) return nullptr;
  // Made top-down because the caller's rows come top row first.
  HBITMAP b = make_bitmap(width, height, int(bit_count), true);
  if (!b || !bits) return b;
  // Device bitmaps come in rows padded to 2 bytes.
  const size_t in_stride = (size_t(width) * bit_count + 15) / 16 * 2;
  // A 1-bit row of 10 pixels takes (10 + 15) / 16 * 2 = 2 bytes in the input but 4 in the bitmap,
  // so the rows are copied one by one.
  const uint8_t* in = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < height; ++y)
    std::memcpy(row(b, y), in + in_stride * size_t(y), (size_t(width) * bit_count + 7) / 8);
  return b;
}

HDC CreateCompatibleDC(HDC) {
  HDC dc = new HDC__();
  dc->stock = make_bitmap(1, 1, 1, true);
  dc->selected = dc->stock;
  std::lock_guard<std::recursive_mutex> g(lock);
  // Counts the selection made above, so DeleteObject refuses the stock bitmap while the context
  // still has it selected.
  dc->stock->selected = 1;
  dcs().insert(dc);
  return dc;
}

BOOL DeleteDC(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc)) {
    // A context not made here is offered to the registered owner, whose answer becomes the result;
    // without an owner the call fails.
    const platform::dc_owner* owner = platform::current_dc_owner();
    return owner && owner->destroy && owner->destroy(dc) ? TRUE : FALSE;
  }
  // Done before the stock bitmap is freed, since that may be the one selected. Without it a
  // caller's bitmap would stay counted and could not be deleted.
  if (dc->selected) --dc->selected->selected;
  bitmaps().erase(dc->stock);
  delete dc->stock;
  dcs().erase(dc);
  delete dc;
  return TRUE;
}

// Bitmaps are the one kind of object looked up, so any other handle answers null and changes
// nothing. The caller gets the previous bitmap back, to select it again before deleting its own.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> g(lock);
  HBITMAP b = static_cast<HBITMAP>(object);
  if (!known(dc) || !known(b)) return nullptr;
  HBITMAP previous = dc->selected;
  // Down first, then up: selecting the bitmap already selected leaves its count as it was.
  if (previous) --previous->selected;
  dc->selected = b;
  ++b->selected;
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  std::lock_guard<std::recursive_mutex> g(lock);
  HBITMAP b = static_cast<HBITMAP>(object);
  // Null is not known either and answers FALSE; GetIconInfo relies on this when it cleans up after
  // one of its two bitmaps could not be made.
  if (!known(b) || b->selected) return FALSE;
  bitmaps().erase(b);
  delete b;
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
  std::lock_guard<std::recursive_mutex> g(lock);
  HBITMAP b = static_cast<HBITMAP>(object);
  if (!known(b) || !out) return 0;
  BITMAP bm{};
  bm.bmWidth = b->width;
  bm.bmHeight = b->height;
  bm.bmWidthBytes = LONG(b->stride);
  bm.bmPlanes = 1;
  bm.bmBitsPixel = WORD(b->bits);
  // Only a DIB section shows its pixel address; for other bitmaps the field is null.
  bm.bmBits = b->dib ? b->data.data() : nullptr;
  if (size == int(sizeof(BITMAP))) {
    std::memcpy(out, &bm, sizeof bm);
    return size;
  }
  // The size given chooses the record. One that fits neither, or a DIBSECTION asked of a plain
  // bitmap, answers 0 with nothing written.
  if (size == int(sizeof(DIBSECTION)) && b->dib) {
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih = b->header;
    for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = b->masks[i];
    std::memcpy(out, &ds, sizeof ds);
    return size;
  }
  return 0;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(bitmap) || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // Without a buffer the call just describes the bitmap. The height is reported as positive, which
  // means bottom-up, whatever the order in memory.
  if (!bits) {
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitmap->bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(bitmap->stride * size_t(bitmap->height));
    return bitmap->height;
  }
  // Rows are copied at the bitmap's own size, without scaling; 32-bit rows need no padding, so the
  // output can be indexed by width.
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth != bitmap->width) return 0;
  const bool top_down = h.biHeight < 0;
  const int64_t height = top_down ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  if (height != bitmap->height || start >= UINT(height)) return 0;
  // start is below height here, so the subtraction cannot wrap, as start + lines could. With
  // height 10, start 8 and 5 lines asked, 2 are copied.
  if (lines > UINT(height) - start) lines = UINT(height) - start;
  uint32_t* out = static_cast<uint32_t*>(bits);
  // Scan line i of the output is row i from the top (top-down) or from the
  // bottom (bottom-up); `start` counts scan lines.
  for (UINT i = 0; i < lines; ++i) {
    const int line = int(start + i);
    const int y = top_down ? line : bitmap->height - 1 - line;
    uint32_t* dst = out + size_t(i) * size_t(bitmap->width);
    for (int x = 0; x < bitmap->width; ++x) dst[x] = get_pixel(bitmap, x, y);
  }
  return int(lines);
}

// --- icons -------------------------------------------------------------------------------
// --- device-context state -------------------------------------------------------------
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc)) return FALSE;
  if (old) *old = dc->now.origin;
  dc->now.origin = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* out) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc) || !out) return FALSE;
  *out = dc->now.origin;
  return TRUE;
}

int GetClipBox(HDC dc, RECT* out) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc) || !out) return ERROR_REGION;
  const int w = dc->selected ? dc->selected->width : 0, h = dc->selected ? dc->selected->height : 0;
  // The box is the whole selected bitmap seen from the viewport origin: 100 x 50 with origin (10,
  // 20) gives (-10, -20, 90, 30).
  const POINT o = dc->now.origin;
  *out = RECT{-o.x, -o.y, w - o.x, h - o.y};
  return w > 0 && h > 0 ? SIMPLEREGION : NULLREGION;
}

int SaveDC(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc)) return 0;
  dc->saved.push_back(dc->now);
  // The new depth is the level to hand to RestoreDC, counted from 1; 0 is left to mean failure.
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc)) return FALSE;
  const int depth = int(dc->saved.size());
  // A relative level counts back from the latest save.
  const int target = level < 0 ? depth + 1 + level : level;
  // With three saves, level -1 is target 3 and -3 is target 1, while -4 comes to 0 and is refused.
  if (level == 0 || target < 1 || target > depth) return FALSE;
  dc->now = dc->saved[size_t(target - 1)];
  // The restored level goes too, with those saved after it: restoring level 2 of 3 leaves one.
  dc->saved.resize(size_t(target - 1));
  return TRUE;
}

DWORD SetLayout(HDC dc, DWORD layout) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc)) return GDI_ERROR;
  const DWORD previous = dc->now.layout;
  dc->now.layout = layout;
  return previous;
}

DWORD GetLayout(HDC dc) {
  std::lock_guard<std::recursive_mutex> g(lock);
  return known(dc) ? dc->now.layout : GDI_ERROR;
}

// Gathers straight pixels from the bitmaps under the lock, then premultiplies the copy and makes
// the icon with the lock released. The caller's bitmaps are left unchanged.
HICON CreateIconIndirect(ICONINFO* info) {
  if (!info) return nullptr;
  std::vector<uint32_t> px;
  int w = 0, h = 0, bits = 0;
  {
    std::lock_guard<std::recursive_mutex> g(lock);
    HBITMAP color = info->hbmColor, mask = info->hbmMask;
    if (!known(color) || (mask && !known(mask))) return nullptr;
    w = color->width;
    h = color->height;
    bits = color->bits;
    px.resize(size_t(w) * size_t(h));
    bool any_alpha = false;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        px[size_t(y) * w + x] = get_pixel(color, x, y);
        // One pixel with nonzero alpha in a 32-bit bitmap makes the whole image keep its own
        // alpha, and the mask is then ignored.
        any_alpha = any_alpha || (bits == 32 && px[size_t(y) * w + x] >> 24);
      }
    if (!any_alpha)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Without alpha the mask decides: a set bit is transparent, a clear one opaque. Pixels
          // outside a smaller mask, or all of them when there is no mask, are opaque.
          const bool clear = mask && x < mask->width && y < mask->height && (get_pixel(mask, x, y) & 0xFFFFFF);
          uint32_t& p = px[size_t(y) * w + x];
          p = clear ? 0 : (p & 0x00FFFFFFu) | 0xFF000000u;
        }
  }
  for (uint32_t& p : px) p = premultiply(p);
  return platform::create_icon(px.data(), w, h, int(info->xHotspot), int(info->yHotspot), info->fIcon != FALSE, bits);
}

// Makes two new bitmaps on each successful call, which the caller has to delete.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  platform::cursor_info ci;
  if (!info || !platform::get_cursor_info(icon, ci) || !ci.pixels) return FALSE;
  const int bits = ci.color_bits == 32 ? 32 : 24;
  HBITMAP color = make_bitmap(ci.width, ci.height, bits, false);
  HBITMAP mask = make_bitmap(ci.width, ci.height, 1, false);
  if (!color || !mask) {
    DeleteObject(color);
    DeleteObject(mask);
    return FALSE;
  }
  for (int y = 0; y < ci.height; ++y)
    for (int x = 0; x < ci.width; ++x) {
      const uint32_t p = ci.pixels[size_t(y) * ci.width + x];
      set_pixel(color, x, y, bits == 32 ? demultiply(p) : demultiply(p) & 0x00FFFFFFu);
      // The mask bit is set for fully transparent pixels alone, the sense in which
      // CreateIconIndirect reads it; partly transparent ones count as opaque.
      set_pixel(mask, x, y, p >> 24 ? 0 : 0x00FFFFFFu);
    }
  info->fIcon = ci.icon ? TRUE : FALSE;
  info->xHotspot = DWORD(ci.hot_x);
  info->yHotspot = DWORD(ci.hot_y);
  info->hbmColor = color;
  info->hbmMask = mask;
  return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, void* brush, UINT flags) {
  platform::cursor_info ci;
  if (step || brush || !(flags & DI_NORMAL) || !platform::get_cursor_info(icon, ci) || !ci.pixels) return FALSE;
  if (cx <= 0) cx = ci.width;
  if (cy <= 0) cy = ci.height;
  std::lock_guard<std::recursive_mutex> g(lock);
  platform::dc_pixels d;
  if (!platform::selected_pixels(dc, d)) return FALSE;
  for (int j = 0; j < cy; ++j)
    for (int i = 0; i < cx; ++i) {
      // Added in 64 bits, since a position near the int limit would overflow; pixels outside the
      // bitmap are skipped.
      const int64_t dx = int64_t(x) + i, dy = int64_t(y) + j;
      if (dx < 0 || dy < 0 || dx >= d.width || dy >= d.height) continue;
      // Takes the nearest source pixel, rounding down, so the index stays inside: an icon 32 wide
      // drawn 48 wide reads column 47 * 32 / 48 = 31 at the right edge.
      const uint32_t p = ci.pixels[size_t(int64_t(j) * ci.height / cy) * ci.width + size_t(int64_t(i) * ci.width / cx)];
      uint32_t& out = *d.at(int(dx), int(dy));
      const uint32_t a = p >> 24;
      // Mask alone and image alone overwrite the destination, transparent pixels included.
      // Blending is done only when both flags are given.
      if ((flags & DI_NORMAL) == DI_MASK) {
        out = a ? 0 : 0x00FFFFFFu;
      } else if ((flags & DI_NORMAL) == DI_IMAGE) {
        out = ci.color_bits == 32 ? demultiply(p) : demultiply(p) & 0x00FFFFFFu;
      } else if (a == 255) {
        // At full alpha the premultiplied and straight forms are the same, so no conversion is
        // needed.
        out = p;
      } else if (a) {  // "over" the destination, whose colours are straight
        const uint32_t dp = premultiply(out);
        // Both values are premultiplied. Half-transparent white (a = 128) over opaque black gives
        // 128 + 0 per colour and 128 + 255 * 127 / 255 = 255 for alpha, that is 0xFF808080.
        auto mix = [a](uint32_t s, uint32_t t) { return s + t * (255 - a) / 255; };
        const uint32_t r = mix((p >> 16) & 255, (dp >> 16) & 255), gg = mix((p >> 8) & 255, (dp >> 8) & 255),
                       b = mix(p & 255, dp & 255), aa = mix(a, dp >> 24);
        out = demultiply(aa << 24 | r << 16 | gg << 8 | b);
      }
    }
  return TRUE;
}

HICON CreateIconFromResourceEx(BYTE* bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags) {
  if (!bits || (version != 0x30000 && version != 0x20000)) return nullptr;
  int hot_x = 0, hot_y = 0;
  if (!icon) {  // a cursor's resource starts with its hot spot
    if (size < 4) return nullptr;
    // Two 16-bit values, low byte first: the bytes 5 and 1 make 5 + 256 = 261.
    hot_x = bits[0] | bits[1] << 8;
    hot_y = bits[2] | bits[3] << 8;
    bits += 4;
    size -= 4;
  }
  platform::icon_image img;
  if (!platform::decode_icon_image(bits, size, img) || img.width <= 0 || img.height <= 0) return nullptr;
  if ((cx > 0 && cx != img.width) || (cy > 0 && cy != img.height))
    img = platform::scaled(img, cx > 0 ? cx : img.width, cy > 0 ? cy : img.height);
  // An icon's hot spot is its centre, taken after scaling so that it fits the final size.
  if (icon) {
    hot_x = img.width / 2;
    hot_y = img.height / 2;
  }
  return platform::create_icon(img.pixels.data(), img.width, img.height, hot_x, hot_y, icon != FALSE, img.color_bits);
}

namespace platform {

void set_icon_image_decoder(icon_image_decoder decoder) {
  // The release store pairs with the acquire load in decode_icon_image, so a thread that sees the
  // decoder also sees what was set up before it was installed.
  __atomic_store_n(&installed_decoder, decoder, __ATOMIC_RELEASE);
}

bool decode_icon_image(const BYTE* data, DWORD size, icon_image& out) {
  const icon_image_decoder d = __atomic_load_n(&installed_decoder, __ATOMIC_ACQUIRE);
  if (!d || !data || !size) return false;
  out = icon_image();
  if (!d(data, size, out)) return false;
  // The decoder's answer is checked against its own size, so that callers can index pixels by
  // width and height. On failure out may already have been changed.
  return out.width > 0 && out.height > 0 && out.pixels.size() == size_t(out.width) * size_t(out.height);
}

icon_image scaled(const icon_image& img, int w, int h) {
  if (w == img.width && h == img.height) return img;
  icon_image out;
  // A size out of range or an empty source gives a default image, not an error.
  if (w <= 0 || h <= 0 || w > max_side || h > max_side || img.pixels.empty()) return out;
  out.width = w;
  out.height = h;
  out.color_bits = img.color_bits;
  out.pixels.resize(size_t(w) * size_t(h));
  // Nearest pixel, rounding down: 4 columns scaled to 2 take columns 0 and 2.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.pixels[size_t(y) * w + x] =
          img.pixels[size_t(int64_t(y) * img.height / h) * img.width + size_t(int64_t(x) * img.width / w)];
  return out;
}

// Hands out pointers into the bitmap's own storage, and its lock ends on return. DrawIconEx
// therefore keeps the lock itself while it draws.
bool selected_pixels(HDC dc, dc_pixels& out) {
  std::lock_guard<std::recursive_mutex> g(lock);
  if (!known(dc) || !dc->selected || dc->selected->bits != 32) return false;
  HBITMAP b = dc->selected;
  out.width = b->width;
  out.height = b->height;
  out.top = reinterpret_cast<uint32_t*>(row(b, 0));
  // Counted in 32-bit pixels from one row to the row below: a bottom-up bitmap 100 wide has top at
  // its last stored row and a step of -100.
  out.row_step = (b->top_down ? 1 : -1) * ptrdiff_t(b->stride / 4);
  return true;
}

}  // namespace platform
