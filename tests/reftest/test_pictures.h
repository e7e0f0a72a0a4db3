// Pictures the runner's tests are made of: one colour, and a rectangle of
// another colour on a picture.
#pragma once

#include "tools/reftest/rt_picture.h"

namespace reftest_test {

inline reftest::picture filled(int w, int h, uint32_t argb) {
  reftest::picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(size_t(w) * size_t(h), argb);
  return p;
}

// The picture with [x, x + w) x [y, y + h) in `argb`.
inline reftest::picture with_box(const reftest::picture& base, int x, int y, int w, int h, uint32_t argb) {
  reftest::picture p = base;
  for (int r = y; r < y + h; ++r)
    for (int c = x; c < x + w; ++c) p.pixels[size_t(r) * size_t(p.width) + size_t(c)] = argb;
  return p;
}

}  // namespace reftest_test
