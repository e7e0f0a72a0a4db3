// Device-independent bitmaps: BMP files and the images inside icons and
// cursors. Every header form (12-byte core, 40-byte info with its masks,
// and the 52 to 124-byte versions), 1, 2, 4 and 8-bit palettes, 16 and
// 32-bit masked pixels, 24-bit pixels, and RLE4 / RLE8 compression.
#include <cstring>

#include "engine/gool/gool_codecs.h"
#include "engine/tool/tl_endian.h"

namespace gool {

namespace {

// These codes also steer how the rows are unpacked. Both bit-field codes mean that the channel
// masks come from the data, while BI_RGB uses the defaults set in read_header().
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// One channel of a masked pixel: its mask, where it starts, and how many
// bits it has (at most 8 are used).
struct channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  // Finds the lowest set bit, then measures the unbroken run of ones above it: 0x03E0 gives shift
  // 5 and bits 5. A zero mask returns early because the first loop stops only at a set bit.
  void set(uint32_t m) {
    mask = m;
    shift = bits = 0;
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  // Scales the channel to 0..255. Channels wider than 8 bits keep their top 8; the others are
  // scaled with rounding: with 5 bits maxv is 31, so 31 gives 255 and 16 gives (4080 + 15) / 31 =
  // 132. A non-zero mask has at least one bit, so maxv is never 0 here.
  uint8_t get(uint32_t px) const {
    if (!mask) return 0;
    uint32_t v = (px & mask) >> shift;
    if (bits > 8) return uint8_t(v >> (bits - 8));
    const uint32_t maxv = (1u << bits) - 1;
    return uint8_t((v * 255 + maxv / 2) / maxv);
  }
};

// Filled by read_header() and read by decode(). After a successful read, width and height are
// positive and the sign of the height has moved into top_down. For an icon the height still counts
// colour rows and mask rows together.
struct dib_header {
  int32_t width = 0, height = 0;
  bool top_down = false;
  uint16_t bit_count = 0;
  uint32_t compression = BI_RGB;
  uint32_t colors_used = 0;
  channel r, g, b, a;
  uint32_t header_size = 0;
  uint32_t masks_after = 0;  // bytes of masks after a 40-byte header
};

// The slice starts at the header itself, after any file header. Bit counts and compression codes
// are not judged here; decode() refuses those it can't handle.
bool read_header(tool::slice<uint8_t> d, dib_header& h) {
  if (d.length < 12) return false;
  h.header_size = tool::get_le32(d.start);
  // The core form has unsigned 16-bit sizes and no compression field, so its height is never
  // negative and compression stays BI_RGB.
  if (h.header_size == 12) {
    h.width = tool::get_le16(d.start + 4);
    h.height = tool::get_le16(d.start + 6);
    h.bit_count = tool::get_le16(d.start + 10);
  } else {
    // Must come before the reads below: 40 bytes cover the furthest field, colors_used at 32 to
    // 35.
    if (h.header_size < 40 || h.header_size > d.length) return false;
    h.width = int32_t(tool::get_le32(d.start + 4));
    h.height = int32_t(tool::get_le32(d.start + 8));
    h.bit_count = tool::get_le16(d.start + 14);
    h.compression = tool::get_le32(d.start + 16);
    h.colors_used = tool::get_le32(d.start + 32);
  }
  if (h.height < 0) {
    // INT32_MIN has no positive counterpart in 32 bits, so the negation below would overflow.
    if (h.height == INT32_MIN) return false;
    h.top_down = true;
    h.height = -h.height;
  }
  if (h.width <= 0 || h.height <= 0) return false;
  // Masks: in the header from the 52-byte form on, else after a 40-byte
  // header when the compression says so; defaults for 16 and 32 bits.
  if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
    const uint8_t* m;
    if (h.header_size >= 52) {
      m = d.start + 40;
    } else {
      h.masks_after = h.compression == BI_ALPHABITFIELDS ? 16 : 12;
      if (d.length < 40 + h.masks_after) return false;
      m = d.start + 40;
    }
    h.r.set(tool::get_le32(m));
    h.g.set(tool::get_le32(m + 4));
    h.b.set(tool::get_le32(m + 8));
    if (h.header_size >= 56 || h.compression == BI_ALPHABITFIELDS) h.a.set(tool::get_le32(m + 12));
  } else if (h.bit_count == 16) {
    // Five bits a channel with the top bit unused. No alpha mask is set, so decode() makes these
    // pixels opaque.
    h.r.set(0x7C00);
    h.g.set(0x03E0);
    h.b.set(0x001F);
  } else if (h.bit_count == 32) {
    h.r.set(0x00FF0000);
    h.g.set(0x0000FF00);
    h.b.set(0x000000FF);
    // The 56-byte form and later carry an alpha mask even without
    // BI_BITFIELDS.
    if (h.header_size >= 56) h.a.set(tool::get_le32(d.start + 52));
  }
  return true;
}

// Decodes the colour bits; `icon` adds the transparency mask that follows
// them. Pixels not set by an RLE stream stay transparent.
tool::handle<bitmap> decode(tool::slice<uint8_t> dib, tool::slice<uint8_t> bits, const dib_header& hd, bool icon,
                            pixel_budget& budget) {
  const int w = hd.width;
  // A stored icon height of 64 means 32 picture rows. A height of 1 halves to 0 and is refused on
  // the next line.
  const int h = icon ? hd.height / 2 : hd.height;
  // The budget is charged before the bitmap is allocated, so a header that claims too many pixels
  // fails before that memory is requested.
  if (h <= 0 || !budget.take(uint32_t(w), uint32_t(h))) return nullptr;
  const uint16_t bpp = hd.bit_count;
  const bool rle = hd.compression == BI_RLE8 || hd.compression == BI_RLE4;
  if (rle && (icon || hd.top_down || bpp != (hd.compression == BI_RLE8 ? 8 : 4))) return nullptr;
  if (!rle && hd.compression != BI_RGB && hd.compression != BI_BITFIELDS && hd.compression != BI_ALPHABITFIELDS)
    return nullptr;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  if ((hd.compression == BI_BITFIELDS || hd.compression == BI_ALPHABITFIELDS) && bpp != 16 && bpp != 32) return nullptr;

  // The palette: after the header (and its masks), 3 or 4 bytes an entry.
  argb palette[256];
  uint32_t palette_count = 0;
  const uint32_t entry = hd.header_size == 12 ? 3 : 4;
  const uint32_t palette_at = hd.header_size + hd.masks_after;
  if (bpp <= 8) {
    // A count of 0, or one not below 2^bpp, means a full palette: 16 entries for 4 bits.
    // decode_icon_dib() uses the same rule to find the colour bits, so the two must change
    // together.
    palette_count = hd.colors_used && hd.colors_used < (1u << bpp) ? hd.colors_used : (1u << bpp);
    const uint32_t available = dib.length > palette_at ? (dib.length - palette_at) / entry : 0;
    if (palette_count > available) palette_count = available;
    // Pixels may index past a short palette; opaque black in every slot gives them a defined
    // colour.
    for (uint32_t i = 0; i < 256; ++i) palette[i] = argb(0, 0, 0, 255);
    for (uint32_t i = 0; i < palette_count; ++i) {
      // Entries are stored blue, green, red; a fourth byte, where present, is ignored.
      const uint8_t* p = dib.start + palette_at + i * entry;
      palette[i] = argb(p[2], p[1], p[0], 255);
    }
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes. The 64-bit
  // arithmetic keeps wide rows from wrapping.
  const uint64_t stride = (uint64_t(w) * bpp + 31) / 32 * 4;
  tool::handle<bitmap> out = new bitmap(sizei(w, h), true, true);
  const bitmap::pixel_view view = out->pixels();
  if (!view.ptr) return nullptr;
  // Maps a stored row to a bitmap row. Files normally start with the bottom row, so with h = 4
  // stored row 0 lands in row 3.
  auto dst_row = [&](int y) { return view.ptr + size_t(hd.top_down ? y : h - 1 - y) * size_t(w); };
  bool has_alpha = hd.a.mask != 0;

  if (rle) {
    // Runs fill from the bottom row up; what they skip stays transparent.
    has_alpha = true;
    const uint8_t* p = bits.start;
    const uint8_t* const end = bits.start + bits.length;
    int x = 0, y = 0;
    auto put = [&](uint32_t index) {
      // Runs and jumps may leave the picture. Such pixels are dropped, but x still advances; only
      // an end-of-line code or a jump changes the row.
      if (x < w && y < h) dst_row(y)[x] = palette[index & 0xFF];
      ++x;
    };
    bool done = false;
    while (!done && y < h && end - p >= 2) {
      // A non-zero first byte is a run length. Zero is an escape: 0 ends the line, 1 ends the
      // picture, 2 moves the position, and 3 or more counts literal pixels.
      const uint32_t n = p[0], v = p[1];
      p += 2;
      if (n) {
        // In RLE4 the two nibbles alternate, high one first: n = 3 with v = 0x12 paints 1, 2, 1.
        for (uint32_t i = 0; i < n; ++i) put(hd.compression == BI_RLE8 ? v : (i & 1 ? v & 0x0F : v >> 4));
      } else if (v == 0) {
        x = 0;
        ++y;
      } else if (v == 1) {
        done = true;
      } else if (v == 2) {
        // A cut-off stream ends the loop but not the decoding: the pixels painted so far are kept.
        if (end - p < 2) break;
        x += p[0];
        y += p[1];
        p += 2;
      } else {
        const uint32_t bytes = hd.compression == BI_RLE8 ? v : (v + 1) / 2;
        // Literal data is padded to an even byte count: 5 RLE4 pixels take 3 bytes and occupy 4.
        // Without the padding the next code would be read from the wrong place.
        const uint32_t padded = (bytes + 1) & ~1u;
        if (uint32_t(end - p) < padded) break;
        for (uint32_t i = 0; i < v; ++i)
          put(hd.compression == BI_RLE8 ? p[i] : (i & 1 ? p[i / 2] & 0x0F : p[i / 2] >> 4));
        p += padded;
      }
    }
  } else {
    // Unlike RLE, plain rows must all be present, padding included; the loop below relies on this
    // and checks no further.
    if (stride * uint64_t(h) > bits.length) return nullptr;
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = bits.start + stride * uint64_t(y);
      argb* d = dst_row(y);
      switch (bpp) {
        case 1:
        case 2:
        case 4:
        case 8: {
          const uint32_t per_byte = 8 / bpp, mask = (1u << bpp) - 1;
          for (int x = 0; x < w; ++x) {
            const uint32_t byte = s[x / per_byte];
            // The leftmost pixel sits in the highest bits: at 4 bits x = 0 shifts by 4 and x = 1
            // by 0.
            const uint32_t shift = 8 - bpp * (x % per_byte + 1);
            d[x] = palette[(byte >> shift) & mask];
          }
          break;
        }
        case 16:
          for (int x = 0; x < w; ++x) {
            const uint32_t px = tool::get_le16(s + 2 * x);
            d[x] = argb(hd.r.get(px), hd.g.get(px), hd.b.get(px), hd.a.mask ? hd.a.get(px) : 255);
          }
          break;
        case 24:
          for (int x = 0; x < w; ++x) d[x] = argb(s[3 * x + 2], s[3 * x + 1], s[3 * x], 255);
          break;
        case 32:
          for (int x = 0; x < w; ++x) {
            const uint32_t px = tool::get_le32(s + 4 * x);
            d[x] = argb(hd.r.get(px), hd.g.get(px), hd.b.get(px), 255);
            // Icons take the top byte as alpha without needing a mask; the block for icons below
            // decides whether it is meaningful.
            d[x].a = icon ? uint8_t(px >> 24) : (hd.a.mask ? hd.a.get(px) : 255);
          }
          break;
      }
    }
    if (icon && bpp == 32) has_alpha = true;
  }

  // A picture whose alpha channel is all zero means no alpha at all.
  if (has_alpha && !icon) {
    bool any = false;
    for (size_t i = 0, n = size_t(w) * h; i < n && !any; ++i) any = view.ptr[i].a != 0;
    // RLE pictures are exempt, since their zero alpha marks pixels that the stream skipped.
    if (!any && !rle)
      for (size_t i = 0, n = size_t(w) * h; i < n; ++i) view.ptr[i].a = 255;
  }

  if (icon) {
    // One non-zero alpha in a 32-bit icon makes its alpha channel count, and the 1-bit mask is
    // then ignored.
    bool alpha_used = false;
    if (bpp == 32)
      for (size_t i = 0, n = size_t(w) * h; i < n && !alpha_used; ++i) alpha_used = view.ptr[i].a != 0;
    if (!alpha_used) {
      // The transparency mask: 1 bit a pixel, set for transparent pixels.
      const uint64_t mask_stride = (uint64_t(w) + 31) / 32 * 4;
      const uint64_t mask_at = stride * uint64_t(h);
      // The mask follows the colour rows and must be complete. Otherwise m stays null and the
      // whole icon becomes opaque.
      const bool have_mask = mask_at + mask_stride * uint64_t(h) <= bits.length;
      for (int y = 0; y < h; ++y) {
        argb* d = dst_row(y);
        const uint8_t* m = have_mask ? bits.start + mask_at + mask_stride * uint64_t(y) : nullptr;
        for (int x = 0; x < w; ++x) {
          const bool transparent = m && ((m[x / 8] >> (7 - x % 8)) & 1);
          d[x] = transparent ? argb::transparent() : argb(d[x].r, d[x].g, d[x].b, 255);
        }
      }
    }
  }
  // Has to come last: the steps above may still raise a zero alpha to 255, and multiplying by zero
  // first would have lost the colours.
  out->premultiply();
  return out;
}

}  // namespace

tool::handle<bitmap> decode_bmp(tool::slice<uint8_t> data, pixel_budget& budget) {
  // 14 bytes of file header plus 12 for the smallest info header.
  if (data.length < 14 + 12 || data.start[0] != 'B' || data.start[1] != 'M') return nullptr;
  const uint32_t bits_at = tool::get_le32(data.start + 10);
  const tool::slice<uint8_t> dib(data.start + 14, data.length - 14);
  dib_header hd;
  // bits_at counts from the start of the file, hence the 14. read_header() runs first, so
  // header_size is already bounded by the data when it is added.
  if (!read_header(dib, hd) || bits_at >= data.length || bits_at < 14 + hd.header_size) return nullptr;
  return decode(dib, tool::slice<uint8_t>(data.start + bits_at, data.length - bits_at), hd, false, budget);
}

tool::handle<bitmap> decode_icon_dib(tool::slice<uint8_t> data, pixel_budget& budget) {
  dib_header hd;
  // A negative height is refused, as the stored height has to cover both the picture and its mask.
  if (!read_header(data, hd) || hd.top_down) return nullptr;
  if (hd.compression != BI_RGB) return nullptr;
  const uint32_t entry = hd.header_size == 12 ? 3 : 4;
  uint32_t palette = 0;
  if (hd.bit_count <= 8)
    palette = hd.colors_used && hd.colors_used < (1u << hd.bit_count) ? hd.colors_used : (1u << hd.bit_count);
  // There is no file header to give the position, so it is computed: a 40-byte header with 16
  // entries puts the bits at 40 + 16 * 4 = 104.
  const uint64_t bits_at = uint64_t(hd.header_size) + uint64_t(palette) * entry;
  if (bits_at > data.length) return nullptr;
  return decode(data, tool::slice<uint8_t>(data.start + bits_at, uint32_t(data.length - bits_at)), hd, true, budget);
}

// --- icons and cursors ------------------------------------------------------------------------
bool read_icon_directory(tool::slice<uint8_t> data, icon_directory& out) {
  if (data.length < 6 || tool::get_le16(data.start) != 0) return false;
  const uint16_t type = tool::get_le16(data.start + 2);
  const uint16_t count = tool::get_le16(data.start + 4);
  // The whole directory must be present before the loop reads its 16-byte entries.
  if ((type != 1 && type != 2) || count == 0 || data.length < 6 + uint32_t(count) * 16) return false;
  out.type = type;
  out.entries.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data.start + 6 + i * 16;
    icon_entry ie;
    ie.width = e[0] ? e[0] : 256;
    ie.height = e[1] ? e[1] : 256;
    ie.hot_x = tool::get_le16(e + 4);
    ie.hot_y = tool::get_le16(e + 6);
    ie.size = tool::get_le32(e + 8);
    ie.offset = tool::get_le32(e + 12);
    // The sum is taken in 64 bits so that a large offset can't wrap past the check. One bad entry
    // rejects the directory, and out may then hold the entries before it.
    if (ie.size == 0 || uint64_t(ie.offset) + ie.size > data.length || ie.offset < 6 + uint32_t(count) * 16)
      return false;
    out.entries.push(ie);
  }
  return true;
}

tool::handle<bitmap> decode_icon_entry(tool::slice<uint8_t> data, const icon_entry& e, pixel_budget& budget) {
  // The entry comes from the caller and may not belong to this data, so its range is tested again.
  if (uint64_t(e.offset) + e.size > data.length) return nullptr;
  const tool::slice<uint8_t> img(data.start + e.offset, e.size);
  static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Entries carry no format tag; the PNG signature decides, and anything else is tried as a DIB.
  if (img.length >= 8 && std::memcmp(img.start, png_signature, 8) == 0) return decode_png(img, budget);
  return decode_icon_dib(img, budget);
}

}  // namespace gool
