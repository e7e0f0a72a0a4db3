/*
 * Converts pictures between bitmaps and CF_DIB byte blocks, one function for each direction.
 * Writing obtains a bitmap, checks its size and puts a header in front of its pixel bytes. Reading
 * validates the header completely before it allocates or touches a pixel, then copies row by row
 * into top-down order. Neither direction keeps state, and failure shows as an empty array or a
 * null handle.
 */
#include "engine/html/events/html_clipboard_dib.h"

#include <cstring>

namespace html::clipboard {

namespace {

uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

}  // namespace

tool::array<uint8_t> dib_of_image(gool::image* img) {
  tool::array<uint8_t> out;
  if (!img) return out;
  tool::handle<gool::bitmap> b =
      img->is_bitmap() ? static_cast<gool::bitmap*>(img) : img->render_bitmap(nullptr, img->dimension(), 0).ptr();
  if (!b) return out;
  const gool::sizei size = b->dimension();
  const uint64_t bytes = uint64_t(size.x) * uint64_t(size.y) * 4;
  // The array is sized with an int, so header and pixels together must fit in INT32_MAX. A 2 x 3
  // image gives 24 + 40 = 64 bytes.
  if (size.x <= 0 || size.y <= 0 || bytes + 40 > uint64_t(INT32_MAX)) return out;
  const tool::slice<uint8_t> pixels = b->get_blob_or_create();
  // The copy below takes exactly this many bytes from the blob, so any other length is refused.
  if (pixels.length != bytes) return out;
  out.size(int(40 + bytes), 0);
  uint8_t* h = out.head();
  put32(h, 40);
  put32(h + 4, uint32_t(size.x));
  put32(h + 8, uint32_t(-size.y));
  h[12] = 1;   // planes
  h[14] = 32;  // bits per pixel
  memcpy(h + 40, pixels.start, size_t(bytes));
  return out;
}

tool::handle<gool::bitmap> bitmap_of_dib(tool::slice<uint8_t> block) {
  if (block.length < 40) return nullptr;
  const uint8_t* h = block.start;
  const uint32_t header = u32(h);
  const int32_t width = int32_t(u32(h + 4)), height = int32_t(u32(h + 8));
  const uint16_t bits = u16(h + 14);
  const uint32_t compression = u32(h + 16);
  if (header < 40 || header > block.length || width <= 0 || height == 0 || height == INT32_MIN) return nullptr;
  const uint64_t w = uint64_t(width), rows = uint64_t(height < 0 ? -int64_t(height) : height);
  if (w * rows > max_dib_pixels) return nullptr;
  uint64_t offset = header;
  uint64_t stride = 0;
  if (bits == 32 && (compression == BI_RGB || compression == BI_BITFIELDS)) {
    // Masks follow a 40-byte header (later headers hold them inside).
    if (compression == BI_BITFIELDS && header == 40) offset += 12;
    stride = 4 * w;
  } else if (bits == 24 && compression == BI_RGB) {
    // Rounds the row up to a multiple of 4: 5 pixels take 15 bytes, stored as 16.
    stride = (3 * w + 3) & ~uint64_t(3);
  } else {
    return nullptr;
  }
  // The offset is tested first because the unsigned subtraction would wrap if it exceeded the
  // block length.
  if (offset > block.length || stride * rows > block.length - offset) return nullptr;
  tool::array<gool::argb> px(int(w * rows));
  bool any_alpha = false;
  for (uint64_t y = 0; y < rows; ++y) {
    // bottom-up rows when the height is positive
    const uint64_t source_row = height > 0 ? rows - 1 - y : y;
    const uint8_t* src = block.start + offset + source_row * stride;
    gool::argb* dst = px.head() + y * w;
    for (uint64_t x = 0; x < w; ++x) {
      if (bits == 32) {
        dst[x] = gool::argb(src[4 * x + 2], src[4 * x + 1], src[4 * x], src[4 * x + 3]);
        any_alpha = any_alpha || src[4 * x + 3];
      } else {
        dst[x] = gool::argb(src[3 * x + 2], src[3 * x + 1], src[3 * x], 255);
      }
    }
  }
  // Known only after the whole picture is read: a single non-zero alpha byte keeps every alpha
  // value as stored.
  if (bits == 32 && !any_alpha)
    for (gool::argb& p : px.target()) p.a = 255;
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(int(w), int(rows)), bits == 32 && any_alpha, false);
  if (!b->set_pixels(px)) return nullptr;
  return b;
}

}  // namespace html::clipboard
