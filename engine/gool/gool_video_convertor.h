// Converters of whole video frames into the engine's 32-bit pixels
// (gool::argb: blue, green, red, alpha in memory), one class per source
// format, made by code through create_color_space_converter.
//
// Contract of every converter made here:
// - convert(source, destination) reads one whole frame and writes
//   width * height pixels, rows from the top, each row width * 4 bytes; it
//   answers the source bytes the frame takes. A source shorter than
//   frame_bytes() is declined: nothing is written and the answer is 0, so a
//   converter never reads past its source (a longer source is fine: the rest
//   is not read). A converter of an empty or negative size declines every
//   frame.
// - The 4:2:0 formats (YV12, IYUV, NV12) round their chroma planes up: a
//   frame of odd width or height carries ceil(w / 2) x ceil(h / 2) chroma
//   samples, and the last column or row takes the samples of its block.
//   YUY2 rows hold ceil(w / 2) pairs of pixels.
// - The RGB formats follow the frame_layout given at construction: the row
//   stride (0: rows tightly packed) and the row order. Device-independent
//   bitmaps store rows bottom-up at a stride rounded to 4 bytes
//   (frame_layout::dib gives that layout).
// - Converters hold no mutable state after construction: one converter may
//   convert frames on any thread; the caller keeps the destination from
//   being read or replaced meanwhile.
// Costs: one pass over the frame; the YUV conversion is table lookups, a few
// additions and a shift per channel (every multiplication is done once, when
// the tables are filled), each chroma sample read once per block.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/gool/gool_image_convertor.h"

namespace gool {

// Codes of the source formats of video frames.
enum class color_space : int {
  none = 0,
  yv12 = 1,
  iyuv = 2,  // also called I420
  nv12 = 3,
  yuy2 = 4,
  rgb24 = 5,
  rgb555 = 6,
  rgb565 = 7,
  rgb32 = 8,
  bgr32 = 9,
};

// How the rows of a packed RGB frame lie in memory.
struct frame_layout {
  uint32_t stride = 0;     // bytes from one row to the next; 0: tightly packed
  bool bottom_up = false;  // the first row in memory is the bottom one
  // The layout of a device-independent bitmap of the given height: positive
  // heights store rows bottom-up, negative ones top-down; rows run at the
  // pixel bytes of a row rounded up to 4.
  static frame_layout dib(int width, int dib_height, int pixel_bytes);
};

// The lookup tables of the YUV formats (limited-range BT.601 in 16.16 fixed
// point), filled once per converter.
class yv_base_converter : public color_space_converter {
 public:
  yv_base_converter(int width, int height);

  // One pixel from a luma and two chroma samples, written blue, green, red,
  // alpha 255.
  void yuv_pixel(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* out) const {
    const int l = y_to_rgb[y];
    out[0] = clamp[384 + ((l + cb_to_b[cb]) >> 16)];
    out[1] = clamp[384 + ((l - cb_to_g[cb] - cr_to_g[cr]) >> 16)];
    out[2] = clamp[384 + ((l + cr_to_r[cr]) >> 16)];
    out[3] = 255;
  }

  // The same with the chroma terms of a block computed once.
  struct chroma_terms {
    int b, g, r;
  };
  chroma_terms terms(uint8_t cb, uint8_t cr) const { return {cb_to_b[cb], -cb_to_g[cb] - cr_to_g[cr], cr_to_r[cr]}; }
  void yuv_pixel(uint8_t y, const chroma_terms& t, uint8_t* out) const {
    const int l = y_to_rgb[y];
    const uint32_t v = uint32_t(clamp[384 + ((l + t.b) >> 16)]) | uint32_t(clamp[384 + ((l + t.g) >> 16)]) << 8 |
                       uint32_t(clamp[384 + ((l + t.r) >> 16)]) << 16 | 0xFF000000u;
    std::memcpy(out, &v, 4);
  }

  int cr_to_r[256];
  int cb_to_b[256];
  int cb_to_g[256];
  int cr_to_g[256];
  int y_to_rgb[256];
  uint8_t clamp[1024];  // read at 384 + v for v in -384..639
  uint64_t chroma1_offset;
  uint64_t chroma2_offset;
};

// The three 4:2:0 formats share one walk; they differ in where Cb and Cr
// are read.
class planar_420_converter : public yv_base_converter {
 public:
  planar_420_converter(int width, int height, color_space code);
  uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination) override;
  uint64_t frame_bytes() const;

 private:
  color_space _code;
};

class YV12_space_converter : public planar_420_converter {
 public:
  explicit YV12_space_converter(geom::size_t<int> s) : planar_420_converter(s.x, s.y, color_space::yv12) {}
};

class YUV420_space_converter : public planar_420_converter {
 public:
  explicit YUV420_space_converter(geom::size_t<int> s) : planar_420_converter(s.x, s.y, color_space::iyuv) {}
};

class NV12_space_converter : public planar_420_converter {
 public:
  explicit NV12_space_converter(geom::size_t<int> s) : planar_420_converter(s.x, s.y, color_space::nv12) {}
};

class YUY2_space_converter : public yv_base_converter {
 public:
  explicit YUY2_space_converter(geom::size_t<int> s) : yv_base_converter(s.x, s.y) {}
  int pixel_group_bytes() const override { return 2; }
  uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination) override;
  uint64_t frame_bytes() const;
};

// Packed RGB rows of `Bytes` bytes a pixel under a frame_layout.
class packed_rgb_converter : public color_space_converter {
 public:
  packed_rgb_converter(geom::size_t<int> s, int pixel_bytes, frame_layout layout);
  int pixel_group_bytes() const override { return _pixel_bytes; }
  uint64_t frame_bytes() const;
  uint64_t row_stride() const { return _stride; }

 protected:
  // Calls pixel(source row + column * pixel bytes, destination pixel) for
  // every pixel; answers the bytes the frame takes, or 0 when it is short.
  template <class F> uint32_t walk(tool::slice<uint8_t> source, uint8_t* destination, F pixel) const {
    return walk(source, destination, pixel, [](const uint8_t*, uint8_t*, uint32_t) { return 0u; });
  }
  // The same with `lead(source row, destination row, width)` converting
  // the first columns of each row in bulk; it answers how many it did.
  template <class F, class Lead>
  uint32_t walk(tool::slice<uint8_t> source, uint8_t* destination, F pixel, Lead lead) const;
  frame_layout _layout;

 private:
  int _pixel_bytes;
  uint64_t _stride;
};

class RGB24_space_converter : public packed_rgb_converter {
 public:
  explicit RGB24_space_converter(geom::size_t<int> s, frame_layout l = {}) : packed_rgb_converter(s, 3, l) {}
  uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination) override;
};

class RGB555_space_converter : public packed_rgb_converter {
 public:
  explicit RGB555_space_converter(geom::size_t<int> s, frame_layout l = {}) : packed_rgb_converter(s, 2, l) {}
  uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination) override;
};

class RGB565_space_converter : public packed_rgb_converter {
 public:
  explicit RGB565_space_converter(geom::size_t<int> s, frame_layout l = {}) : packed_rgb_converter(s, 2, l) {}
  uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination) override;
};

// Pixels already in the bitmap's layout; is_rgb32 (a caller may use the
// source without converting) holds only for tightly packed top-down rows.
class RGB32_space_converter : public packed_rgb_converter {
 public:
  explicit RGB32_space_converter(geom::size_t<int> s, frame_layout l = {}) : packed_rgb_converter(s, 4, l) {}
  bool is_rgb32() const override;
  uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination) override;
};

// A new converter of the code's class for frames of that size (reference
// count 0: the caller holds it in a handle), or null when memory runs out.
// Codes outside the table get the plain base converter. The layout applies
// to the RGB formats.
color_space_converter* create_color_space_converter(color_space code, geom::size_t<int> size, frame_layout layout = {});

// The bytes one frame of the code takes (0 for codes without a conversion
// or empty sizes); saturates rather than wraps.
uint64_t color_space_frame_bytes(color_space code, geom::size_t<int> size, frame_layout layout = {});

}  // namespace gool
