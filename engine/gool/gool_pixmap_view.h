// gool::pixmap_view: the pixels of a bitmap handed to pixel-level code.
//
// A plain value that owns nothing: the first 32-bit pixel (premultiplied,
// bytes blue, green, red, alpha; rows top first, width pixels each) and the
// size. It stays valid while the pixels it was made from live and are not
// replaced. A view made from a slice must cover exactly width x height
// pixels; one that does not reports and holds no pixels, so code reading it
// never walks past the slice.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_slice.h"

namespace gool {

struct pixmap_view {
  pixmap_view() = default;
  pixmap_view(uint32_t* first, geom::size_t<int> size) : pixels(first), pixels_dim(size) {}
  pixmap_view(tool::writable_slice<uint32_t> px, geom::size_t<int> size) : pixels(px.start), pixels_dim(size) {
    // Counted in 64 bits: two large sides must not wrap into a match.
    const int64_t want = int64_t(size.x) * int64_t(size.y);
    if (size.x < 0 || size.y < 0 || want != int64_t(px.length)) {
      TOOL_REPORT("pixels_dim.x * pixels_dim.y == pixels.size()");
      pixels = nullptr;
      pixels_dim = geom::size_t<int>();
    }
  }

  uint32_t* pixels = nullptr;
  geom::size_t<int> pixels_dim;
};

}  // namespace gool
