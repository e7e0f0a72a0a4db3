// Colour-space converters: turn pixel data of one layout into the engine's
// 32-bit pixels (gool::argb: blue, green, red, alpha in memory).
//
// gool::color_space_converter is the interface, one subclass per source
// layout; a converter is made (usually on the stack) for one conversion of
// an image of `width` by `height` pixels. gool::BGR32_space_converter is
// the byte-order bridge of 32-bit pixels: it exchanges the first and the
// third byte of every pixel, so red, green, blue, alpha becomes blue,
// green, red, alpha and back. The engine's bitmaps use it to be made from
// straight RGBA bytes and to hand their pixels out as RGBA bytes; the video
// code uses it for 32-bit frames.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace gool {

class bitmap;

class color_space_converter : public tool::resource {
 public:
  color_space_converter(int width, int height) : width(width), height(height) {}

  virtual bool is_rgb32() const { return false; }
  // Converts the source bytes into the destination, which has room for
  // width * height 32-bit pixels; answers the number of source bytes
  // consumed. A layout without a conversion reports and copies the bytes
  // unchanged (whole pixels only).
  virtual uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination);
  // The bytes of one group of pixels of the layout; 0 when it has none.
  virtual int pixel_group_bytes() const { return 0; }

  geom::size_t<int> dim() const { return geom::size_t<int>(width, height); }

  int width;
  int height;
};

class BGR32_space_converter : public color_space_converter {
 public:
  explicit BGR32_space_converter(geom::size_t<int> size) : color_space_converter(size.x, size.y) {}
  // Over straight RGBA bytes that convert_into reads.
  BGR32_space_converter(geom::size_t<int> size, tool::slice<uint8_t> rgba)
      : color_space_converter(size.x, size.y), _rgba(rgba) {}

  bool is_rgb32() const override { return true; }
  int pixel_group_bytes() const override { return 4; }
  // Every four source bytes b0 b1 b2 b3 become b2 b1 b0 b3; answers the
  // source length rounded up to whole pixels (the bytes missing from a
  // trailing part come from the slice's bounds check).
  uint32_t convert(tool::slice<uint8_t> source, uint8_t* destination) override;
  // Every 32-bit value v becomes the bytes (v >> 16), (v >> 8), v, (v >> 24),
  // each & 255; answers the number of values.
  uint32_t convert_row(tool::slice<uint32_t> values, uint8_t* destination) const;

  // The RGBA bytes given at construction into the bitmap, which must have
  // the converter's size (reported otherwise); too few bytes leave the
  // bitmap as it is.
  void convert_into(bitmap* target) const;
  // The bitmap's pixels out as RGBA bytes, as many as fit.
  static void convert_out_of(const bitmap* source, tool::writable_slice<uint8_t> rgba);

 private:
  tool::slice<uint8_t> _rgba;
};

}  // namespace gool
