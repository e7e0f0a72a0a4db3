// Test support: comparing the engine's decoded bitmaps with pictures that
// independent decoders made.
//
// The engine keeps premultiplied pixels; the reference is straight RGBA.
// `same_pixels` premultiplies the reference with the engine's own rule
// (each colour channel times alpha / 255, truncated; alpha 0 all zero), so
// the two must agree exactly, or within a tolerance per channel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "engine/gool/gool_bitmap.h"
#include "tests/support/image_tools.h"

namespace dravin_test {

inline gool::argb premultiplied(const uint8_t* rgba) {
  return gool::argb(rgba[0], rgba[1], rgba[2], rgba[3]).premultiplied();
}

// The engine's bitmap equals the reference picture (premultiplied), each
// channel within `tolerance`.
inline ::testing::AssertionResult same_pixels(gool::bitmap* b, const rgba_image& ref, int tolerance = 0,
                                              bool premultiply_reference = true) {
  if (!b) return ::testing::AssertionFailure() << "no bitmap";
  if (!ref.ok()) return ::testing::AssertionFailure() << "no reference picture";
  const gool::sizei s = b->dimension();
  if (s.x != ref.width || s.y != ref.height)
    return ::testing::AssertionFailure() << "size " << s.x << "x" << s.y << " against " << ref.width << "x"
                                         << ref.height;
  int bad = 0;
  std::ostringstream first;
  for (int y = 0; y < s.y; ++y)
    for (int x = 0; x < s.x; ++x) {
      const gool::argb got = b->pixel(x, y);
      const uint8_t* r = ref.at(x, y);
      const gool::argb want = premultiply_reference ? premultiplied(r) : gool::argb(r[0], r[1], r[2], r[3]);
      const bool ok = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                      std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
      if (!ok && bad++ == 0)
        first << "at " << x << "," << y << ": (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
              << int(got.a) << ") against (" << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
              << int(want.a) << ")";
    }
  if (bad) return ::testing::AssertionFailure() << bad << " pixels differ, first " << first.str();
  return ::testing::AssertionSuccess();
}

}  // namespace dravin_test
