// Test support: the encoded bytes of a picture of one colour, in one of
// the formats pictures arrive in. A GIF is built block by block
// (gif_builder.h); PNG, JPEG and WebP are the engine's image writers'
// (JPEG and lossy WebP at quality 95).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "tests/support/gif_builder.h"

namespace dravin_test {

inline std::string one_colour_picture(int w, int h, gool::argb c, int format) {
  if (format == gool::IMAGE_GIF) {
    gif_builder gif(w, h, {c.r, c.g, c.b, 255, 255, 255});
    gif.image(0, 0, w, h, std::vector<uint8_t>(size_t(w) * size_t(h), 0), false, {}, 2);
    const std::vector<uint8_t> b = gif.bytes();
    return std::string(b.begin(), b.end());
  }
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(w, h), false, true);
  std::vector<gool::argb> px(size_t(w) * size_t(h), c);
  b->set_pixels(tool::slice<gool::argb>(px.data(), uint32_t(px.size())));
  tool::array<uint8_t> out;
  gool::image::save(b, out, uint32_t(format), 95);
  return std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size()));
}

}  // namespace dravin_test
