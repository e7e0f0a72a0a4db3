/*
 * Copies cairo image surfaces and PNG files into plain arrays of pixels, compares two such arrays
 * channel by channel, and draws where they part. Both comparison paths look at the three colour
 * channels alone, at shifts 16, 8 and 0, so alpha never makes a pixel differ. The PNG functions
 * own the surfaces they create and destroy them on every path.
 */
#include "tools/reftest/rt_picture.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace reftest {

// The bound is exclusive: at 8 levels, 100 against 108 is alike and 100 against 109 differs.
bool pixels_differ(uint32_t p, uint32_t q, int levels) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > levels) return true;
  return false;
}

// The caller keeps the surface and may destroy it afterwards, as the pixels are copied. Flushing
// first completes pending drawing; rows are copied one by one because the stride may be wider than
// the row.
picture from_surface(cairo_surface_t* s) {
  picture p;
  cairo_surface_flush(s);
  p.width = cairo_image_surface_get_width(s);
  p.height = cairo_image_surface_get_height(s);
  p.pixels.resize(size_t(p.width) * size_t(p.height));
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < p.height; ++y)
    std::memcpy(&p.pixels[size_t(y) * size_t(p.width)], data + size_t(y) * size_t(stride), size_t(p.width) * 4);
  return p;
}

long differing_pixels(const picture& a, const picture& b, int levels) {
  return compare_pictures(a, b, levels).differing;
}

picture_difference compare_pictures(const picture& a, const picture& b, int levels) {
  picture_difference d;
  if (a.width != b.width || a.height != b.height) {
    // The larger picture sets the count, so an empty picture against a painted one still differs.
    d.differing = d.touched = long(std::max(a.pixels.size(), b.pixels.size()));
    d.largest = 255;
    return d;
  }
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const uint32_t p = a.pixels[i], q = b.pixels[i];
    if (p == q) continue;
    int most = 0;
    for (int shift : {16, 8, 0}) most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
    if (most == 0) continue;  // alpha only
    // Touched includes differing: a channel off by 3 at 8 levels raises `touched` and `largest`,
    // but not `differing`.
    ++d.touched;
    if (most > levels) ++d.differing;
    d.largest = std::max(d.largest, most);
  }
  return d;
}

// The result has a's size; when b's differs it is red throughout and b's pixels are not read.
picture difference(const picture& a, const picture& b, int levels) {
  picture d;
  d.width = a.width;
  d.height = a.height;
  d.pixels.resize(a.pixels.size());
  const bool same_size = a.width == b.width && a.height == b.height;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const uint32_t p = a.pixels[i];
    if (!same_size || pixels_differ(p, b.pixels[i], levels)) {
      d.pixels[i] = 0xFFFF0000u;
      continue;
    }
    // a quarter of the original's contrast, so that the red stands out
    uint32_t faded = 0xFF000000u;
    // Maps 0 to 192 and 255 to 255, so no channel can spill into the next.
    for (int shift : {16, 8, 0}) faded |= uint32_t(192 + ((p >> shift) & 0xFF) / 4) << shift;
    d.pixels[i] = faded;
  }
  return d;
}

bool write_png(const picture& p, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
  // Cairo reports failure by an error surface, not by null, hence the status check.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < p.height; ++y)
    std::memcpy(data + size_t(y) * size_t(stride), &p.pixels[size_t(y) * size_t(p.width)], size_t(p.width) * 4);
  // Tells cairo that the pixels were written behind its back, before it reads them for the file.
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

bool read_png(const std::string& path, picture* out) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  if (ok) {
    *out = from_surface(s);
    // A PNG without alpha may load as RGB24, whose top byte is undefined.
    for (uint32_t& px : out->pixels) px |= 0xFF000000u;
  }
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace reftest
