// Image writers: PNG, JPEG and WebP encoders over libpng, libjpeg and
// libwebp, dispatched by gool::image::save.
//
// A writer appends to the caller's byte array and answers the array's
// length after writing, or 0 when nothing was written; a failed encoding
// leaves the array as it was. Bitmaps hold premultiplied pixels; every
// writer encodes them demultiplied (straight alpha), as the formats store
// them.
#pragma once

#include <cstdint>

#include "engine/gool/gool_image.h"
#include "engine/tool/tl_array.h"

namespace gool {

class image_writer {
 public:
  explicit image_writer(tool::array<uint8_t>& out) : out(&out) {}
  virtual ~image_writer() = default;
  image_writer(const image_writer&) = delete;
  image_writer& operator=(const image_writer&) = delete;

  virtual int write(image* img, int param) = 0;

  tool::array<uint8_t>* out;
};

// 8-bit RGBA, not interlaced; the parameter is not used.
class png_writer : public image_writer {
 public:
  using image_writer::image_writer;
  int write(image* img, int param) override;
};

// Baseline RGB at the quality given by the parameter.
class jpg_writer : public image_writer {
 public:
  using image_writer::image_writer;
  int write(image* img, int param) override;
};

// Lossless for a parameter of 0, otherwise lossy at the parameter's
// quality (limited to 0-100). Bitmaps only.
class webp_writer : public image_writer {
 public:
  using image_writer::image_writer;
  int write(image* img, int param) override;
};

}  // namespace gool
