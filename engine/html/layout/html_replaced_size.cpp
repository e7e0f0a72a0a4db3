/*
 * Works by cases: it finds which limits the natural size breaks, fixes the side that decides, and
 * scales the other by the natural ratio within its remaining limit. The limits are put in order
 * first, with each maximum at least its minimum, and the later branches rely on that.
 */
#include "engine/html/layout/html_replaced_size.h"

#include <climits>
#include <cmath>

namespace html {

namespace {

// b * num / den, rounded to the nearest pixel.
int scaled(int b, int num, int den) { return int(std::lround(double(b) * double(num) / double(den))); }

}  // namespace

gool::geom::size_t<int> constrained_replaced_size(gool::geom::size_t<int> natural, const replaced_limits& l) {
  const int min_w = l.min_width > 0 ? l.min_width : 0, min_h = l.min_height > 0 ? l.min_height : 0;
  const int max_w = l.max_width.is_defined() ? (l.max_width.val() > min_w ? l.max_width.val() : min_w) : INT_MAX;
  const int max_h = l.max_height.is_defined() ? (l.max_height.val() > min_h ? l.max_height.val() : min_h) : INT_MAX;
  const int w = natural.x, h = natural.y;
  auto held = [](int n, int lo, int hi) { return n < lo ? lo : n > hi ? hi : n; };
  if (w <= 0 || h <= 0) return gool::geom::size_t<int>(held(w, min_w, max_w), held(h, min_h, max_h));
  const bool wide = w > max_w;
  const bool narrow = w < min_w;
  const bool tall = h > max_h;
  const bool low = h < min_h;
  using size = gool::geom::size_t<int>;
  // Natural 400x200 with both maxima 100: 100*200 <= 100*400, so the width decides and the result
  // is 100x50. The products use 64 bits because two int sides can overflow 32.
  if (wide && tall) {
    // max_w / w <= max_h / h, cross-multiplied.
    if (int64_t(max_w) * h <= int64_t(max_h) * w) return size(max_w, held(scaled(max_w, h, w), min_h, INT_MAX));
    return size(held(scaled(max_h, w, h), min_w, INT_MAX), max_h);
  }
  if (narrow && low) {
    // min_w / w <= min_h / h.
    if (int64_t(min_w) * h <= int64_t(min_h) * w) return size(held(scaled(min_h, w, h), 0, max_w), min_h);
    return size(min_w, held(scaled(min_w, h, w), 0, max_h));
  }
  // No side can be over its maximum and under its minimum at once, so only these mixed pairs
  // remain before the single breaches.
  if (narrow && tall) return size(min_w, max_h);
  if (wide && low) return size(max_w, min_h);
  if (wide) return size(max_w, held(scaled(max_w, h, w), min_h, INT_MAX));
  if (narrow) return size(min_w, held(scaled(min_w, h, w), 0, max_h));
  if (tall) return size(held(scaled(max_h, w, h), min_w, INT_MAX), max_h);
  if (low) return size(held(scaled(min_h, w, h), 0, max_w), min_h);
  return natural;
}

}  // namespace html
