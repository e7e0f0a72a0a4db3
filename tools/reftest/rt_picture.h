// Pictures of pages, compared as the style suite judges them: a pixel
// differs when one of its colour channels is off by more than `levels`;
// pictures of different sizes differ everywhere. A picture is opaque ARGB
// in native 32-bit words, rows without padding.
//
// A comparison also tells how far the pictures are apart in the measures a
// test's fuzzy allowance is written in (rt_fuzzy.h): the pixels that differ
// in any channel at all, and the largest difference of one channel.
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

bool pixels_differ(uint32_t p, uint32_t q, int levels = channel_levels);
long differing_pixels(const picture& a, const picture& b, int levels = channel_levels);

struct picture_difference {
  long differing = 0;  // pixels with a channel off by more than the levels
  long touched = 0;    // pixels with a channel off at all
  int largest = 0;     // the largest difference of one channel (255 for pictures of different sizes)
};
picture_difference compare_pictures(const picture& a, const picture& b, int levels = channel_levels);

// The differing pixels in red over a faded copy of `a`.
picture difference(const picture& a, const picture& b, int levels = channel_levels);

// The pixels of a cairo image surface (ARGB32 or RGB24).
picture from_surface(cairo_surface_t* s);

bool write_png(const picture& p, const std::string& path);
// False when the file is no PNG; the picture comes out opaque.
bool read_png(const std::string& path, picture* out);

}  // namespace reftest
