// Pictures of pages, compared as the style suite judges them: a pixel
// differs when one of its colour channels is off by more than `levels`;
// pictures of different sizes differ everywhere. A picture is opaque ARGB
// in native 32-bit words, rows without padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace reftest {

struct picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width * height
};

constexpr int channel_levels = 8;

long differing_pixels(const picture& a, const picture& b, int levels = channel_levels);

// The differing pixels in red over a faded copy of `a`.
picture difference(const picture& a, const picture& b, int levels = channel_levels);

// The pixels of a cairo image surface (ARGB32 or RGB24).
picture from_surface(cairo_surface_t* s);

bool write_png(const picture& p, const std::string& path);
// False when the file is no PNG; the picture comes out opaque.
bool read_png(const std::string& path, picture* out);

}  // namespace reftest
