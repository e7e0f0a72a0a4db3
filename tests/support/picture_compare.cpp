/*
 * Compares two RGB pictures pixel by pixel within a tolerance, and moves pictures between PNG
 * files and RGB bytes through cairo. compare_pictures can blur both inputs with smoothed first,
 * then counts the pixels with a channel too far off and paints a picture of marks as it goes.
 * compare_with_renderer runs it with the fixed limits of renderer_tolerance and saves the marks on
 * a mismatch. A file that cannot be read comes back as a default rgb_picture.
 */
#include "tests/support/picture_compare.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace dravin_test {

bool rgb_picture::uniform() const {
  // Each later pixel is compared with the first. An empty picture never enters the loop and counts
  // as uniform.
  for (size_t i = 3; i + 2 < rgb.size(); i += 3)
    if (rgb[i] != rgb[0] || rgb[i + 1] != rgb[1] || rgb[i + 2] != rgb[2]) return false;
  return true;
}

rgb_picture read_png(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  rgb_picture p;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s),
                                                      cairo_image_surface_get_height(s));
    // Transparent parts of the file stand on white, as a browser shows them.
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Drawing must be flushed before the pixel memory is read directly.
    cairo_surface_flush(rgb);
    p = rgb_picture(cairo_image_surface_get_width(rgb), cairo_image_surface_get_height(rgb));
    const unsigned char* data = cairo_image_surface_get_data(rgb);
    const int stride = cairo_image_surface_get_stride(rgb);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        // RGB24 holds a pixel as a native-endian 32-bit word with red in bits 16 to 23: 0xFF102030
        // gives 0x10, 0x20, 0x30. Rows are stepped by the stride, which may be wider than the
        // pixels.
        const uint32_t px = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
        uint8_t* o = p.at(x, y);
        o[0] = uint8_t(px >> 16);
        o[1] = uint8_t(px >> 8);
        o[2] = uint8_t(px);
      }
    cairo_surface_destroy(rgb);
  }
  cairo_surface_destroy(s);
  return p;
}

bool write_png(const std::string& path, const rgb_picture& p) {
  if (!p.ok()) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* i = p.at(x, y);
      reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride))[x] =
          0xFF000000u | uint32_t(i[0]) << 16 | uint32_t(i[1]) << 8 | uint32_t(i[2]);
    }
  // Tells cairo that the pixels were changed behind its back, before it encodes them.
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// A 3 x 3 mean for each channel, written to a separate picture so that neighbours are read
// unblurred.
rgb_picture smoothed(const rgb_picture& p) {
  rgb_picture out(p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Clamping repeats the border pixels, so the divisor stays 9 everywhere; a corner
            // pixel counts four times in its own mean.
            const int xx = std::clamp(x + dx, 0, p.width - 1), yy = std::clamp(y + dy, 0, p.height - 1);
            sum += p.at(xx, yy)[c];
          }
        // Adding 4 rounds to nearest: a sum of 13 gives 1, 14 gives 2. The largest sum, 2295,
        // still gives 255.
        out.at(x, y)[c] = uint8_t((sum + 4) / 9);
      }
  return out;
}

picture_difference compare_pictures(const rgb_picture& got, const rgb_picture& expected, picture_tolerance t) {
  picture_difference d;
  d.same_size = got.ok() && got.width == expected.width && got.height == expected.height;
  // Both pictures are indexed with the same x and y below, so a size mismatch has to stop here,
  // with no marks made.
  if (!d.same_size) return d;
  const rgb_picture smooth_got = t.smoothing ? smoothed(got) : rgb_picture();
  const rgb_picture smooth_expected = t.smoothing ? smoothed(expected) : rgb_picture();
  const rgb_picture& left = t.smoothing ? smooth_got : got;
  const rgb_picture& right = t.smoothing ? smooth_expected : expected;
  d.marks = rgb_picture(expected.width, expected.height);
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const uint8_t* a = left.at(x, y);
      const uint8_t* b = right.at(x, y);
      uint8_t* m = d.marks.at(x, y);
      bool off = false;
      // One channel over the limit marks the pixel; a difference equal to levels still passes.
      for (int c = 0; c < 3; ++c) off = off || std::abs(int(a[c]) - int(b[c])) > t.levels;
      if (off) {
        ++d.differing;
        m[0] = 255, m[1] = 0, m[2] = 0;
      } else {
        // The grey comes from the unsmoothed expected picture, squeezed into a light range so that
        // the red marks stand out.
        const uint8_t* e = expected.at(x, y);
        const int grey = 192 + (int(e[0]) + int(e[1]) + int(e[2])) / 12;  // 192..255
        m[0] = m[1] = m[2] = uint8_t(grey);
      }
    }
  d.share = double(d.differing) / (double(expected.width) * double(expected.height));
  d.matches = d.share <= t.max_share;
  return d;
}

std::string picture_difference::describe() const {
  if (!same_size) return "the pictures differ in size";
  char text[96];
  std::snprintf(text, sizeof text, "%ld pixels (%.3f%%) differ", differing, share * 100);
  return text;
}

// A lone pixel that is black in one picture and white in the other, away from the edges, smooths
// to a difference of 28 and passes the 32 levels; two side by side reach about 57 and are counted.
// At 400 x 300, max_share allows 3000 differing pixels.
picture_tolerance renderer_tolerance() {
  picture_tolerance t;
  t.levels = 32;
  t.max_share = 0.025;
  t.smoothing = true;
  return t;
}

picture_difference compare_with_renderer(const rgb_picture& got, const rgb_picture& expected, const std::string& shot) {
  picture_difference d = compare_pictures(got, expected, renderer_tolerance());
  if (!d.matches && d.marks.ok()) write_png(shot + ".diff.png", d.marks);
  return d;
}

}  // namespace dravin_test
