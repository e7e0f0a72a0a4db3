// The stack blur against a direct computation of the same weighted window
// (each output the weighted sum of the 2r + 1 pixels around it, ends
// repeated, weights r + 1 - |k|, divided by (r + 1)^2), radius 5000 included.
#include "engine/gool/gool_stack_blur.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "tests/support/fuzz_corpus.h"

namespace {

using gool::argb;
using gool::bitmap;
using gool::sizei;

// One pass of the reference over a line of channel values.
std::vector<int> reference_line(const std::vector<int>& in, int r) {
  const int n = int(in.size());
  std::vector<int> out(in.size());
  const int64_t divisor = int64_t(r + 1) * (r + 1);
  for (int x = 0; x < n; ++x) {
    int64_t sum = 0;
    for (int k = -r; k <= r; ++k) {
      const int i = x + k < 0 ? 0 : x + k > n - 1 ? n - 1 : x + k;
      sum += int64_t(in[size_t(i)]) * (r + 1 - (k < 0 ? -k : k));
    }
    out[size_t(x)] = int(sum / divisor);
  }
  return out;
}

// The reference blur of one channel of a w x h picture.
std::vector<int> reference(std::vector<int> px, int w, int h, int rx, int ry) {
  if (rx > 0)
    for (int y = 0; y < h; ++y) {
      std::vector<int> line(px.begin() + y * w, px.begin() + (y + 1) * w);
      line = reference_line(line, rx);
      std::copy(line.begin(), line.end(), px.begin() + y * w);
    }
  if (ry > 0)
    for (int x = 0; x < w; ++x) {
      std::vector<int> line;
      for (int y = 0; y < h; ++y) line.push_back(px[size_t(y * w + x)]);
      line = reference_line(line, ry);
      for (int y = 0; y < h; ++y) px[size_t(y * w + x)] = line[size_t(y)];
    }
  return px;
}

TEST(StackBlur, EqualsTheDirectSum) {
  dravin_test::corpus_random rnd(77);
  struct row {
    int w, h, rx, ry;
    const char* why;
  };
  const row rows[] = {
      {9, 7, 0, 0, "radius 0 changes nothing"},
      {9, 7, 3, 0, "horizontal only"},
      {9, 7, 0, 2, "vertical only"},
      {9, 7, 1, 1, "the smallest window"},
      {13, 11, 4, 6, "both"},
      {5, 3, 20, 9, "windows far wider than the lines"},
      {40, 3, 5000, 1, "radius 5000, past where 32-bit sums overflow"},
      {1, 1, 7, 7, "a single pixel"},
      {6, 4, -3, 2, "a negative radius is 0"},
  };
  for (const row& r : rows) {
    tool::handle<bitmap> b = new bitmap(sizei(r.w, r.h), true, true);
    std::vector<int> ch[4];
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x) {
        const uint8_t a = uint8_t(rnd.next(2) ? 255 : rnd.next(256));
        const argb p = argb(uint8_t(rnd.next(256)), uint8_t(rnd.next(256)), uint8_t(rnd.next(256)), a).premultiplied();
        b->pixel(x, y) = p;
        ch[0].push_back(p.r), ch[1].push_back(p.g), ch[2].push_back(p.b), ch[3].push_back(p.a);
      }
    for (auto& c : ch) c = reference(c, r.w, r.h, r.rx, r.ry);
    gool::stack_blur(b, r.rx, r.ry);
    int bad = 0;
    for (int i = 0; i < r.w * r.h; ++i) {
      const argb p = b->pixel(i % r.w, i / r.w);
      bad += p.r != ch[0][size_t(i)] || p.g != ch[1][size_t(i)] || p.b != ch[2][size_t(i)] || p.a != ch[3][size_t(i)];
    }
    EXPECT_EQ(bad, 0) << r.why;
  }
}

TEST(StackBlur, Cases) {
  // One white pixel in a transparent row, radius 1: weights 1, 2, 1 over 4.
  tool::handle<bitmap> b = new bitmap(sizei(5, 1), true, true);
  b->pixel(2, 0) = argb(255, 255, 255, 255);
  gool::stack_blur(b, 1, 0);
  EXPECT_EQ(b->pixel(2, 0), argb(127, 127, 127, 127));
  EXPECT_EQ(b->pixel(1, 0), argb(63, 63, 63, 63));
  EXPECT_EQ(b->pixel(0, 0), argb(0, 0, 0, 0));

  // A uniform row stays as it is at any radius.
  for (int r : {1, 2, 7, 100, 5000, 1 << 30}) {
    tool::handle<bitmap> u = new bitmap(sizei(17, 3), true, true);
    u->fill(argb(255, 200, 9, 255));
    gool::stack_blur(u, r, r);
    EXPECT_EQ(u->pixel(0, 0), argb(255, 200, 9, 255)) << r;
    EXPECT_EQ(u->pixel(16, 2), argb(255, 200, 9, 255)) << r;
  }
}

}  // namespace
