// Test support: screen pictures (8-bit RGB, as captured from a window or
// written by a browser) read from and written to PNG files, and compared
// with a tolerance.
//
// Two pictures match when they have the same size and at most `max_share`
// of their pixels differ, a pixel differing when one of its channels is off
// by more than `levels`. A smoothing comparison first replaces each pixel of
// both by the mean of its 3 x 3 neighbourhood, so that glyph edges two
// renderers antialias apart count for little while a missing box or picture
// still does. A comparison also draws its difference picture:
// the expected picture faded to a light grey, with every differing pixel in
// full red, so that a person sees at once where the two part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dravin_test {

struct rgb_picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top down, 3 bytes a pixel

  rgb_picture() = default;
  rgb_picture(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
  bool ok() const { return width > 0 && height > 0; }
  uint8_t* at(int x, int y) { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
  // Whether every pixel has the colour of the first one (a window that
  // shows nothing yet, or a page that drew nothing).
  bool uniform() const;
  bool operator==(const rgb_picture& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

// The picture of a PNG file (any colour type cairo reads, alpha dropped);
// an empty picture when the file cannot be read.
rgb_picture read_png(const std::string& path);
// Writes the picture as an RGB PNG; false when it cannot.
bool write_png(const std::string& path, const rgb_picture& p);

struct picture_tolerance {
  int levels = 0;          // the largest difference of a channel that still counts as equal
  double max_share = 0;    // the largest share (0 to 1) of differing pixels of a match
  bool smoothing = false;  // compare the 3 x 3 means of the pixels
};

// Each pixel the mean of its 3 x 3 neighbourhood (the edges repeated).
rgb_picture smoothed(const rgb_picture& p);

struct picture_difference {
  bool same_size = false;
  long differing = 0;  // pixels with a channel off by more than the levels
  double share = 1;    // differing / all pixels (1 when the sizes differ)
  bool matches = false;
  rgb_picture marks;             // the difference picture (empty when the sizes differ)
  std::string describe() const;  // "N pixels (S%) differ ..." for a failure message
};

picture_difference compare_pictures(const rgb_picture& got, const rgb_picture& expected, picture_tolerance t);
// The tolerance of pictures against an independent renderer's: 3 x 3
// smoothing, 32 levels, at most 2.5 % of the pixels apart.
picture_tolerance renderer_tolerance();
// compare_pictures with that tolerance; a mismatch writes its marks to
// shot + ".diff.png".
picture_difference compare_with_renderer(const rgb_picture& got, const rgb_picture& expected, const std::string& shot);

}  // namespace dravin_test
