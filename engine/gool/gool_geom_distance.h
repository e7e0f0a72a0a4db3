// Distances in integer pixels from a point to a segment and to a
// rectangle, as hit testing measures how near a box lies to a click.
//
// Both answer the integer square root (rounded down) of dx² + dy², where
// (dx, dy) leads from the point to the nearest point found. The squares
// are summed in 64 bits, so points far apart never overflow; a distance
// beyond what an int holds answers INT32_MAX. The nearest point of a segment is found
// in 32-bit float and placed at thousandths of the segment, truncated, so
// results are reproducible on every build. Nothing allocates.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/gool/gool_geom.h"

namespace gool::geom {

// The largest r with r * r <= n; 0 for n <= 0.
constexpr int64_t isqrt_floor(int64_t n) {
  if (n <= 0) return 0;
  // Newton's method from above: x falls monotonically to floor(sqrt(n)).
  int64_t x = n, y = (x + 1) / 2;
  while (y < x) {
    x = y;
    y = (x + n / x) / 2;
  }
  return x;
}

// The distance between two points.
inline int distance(point_t<int> a, point_t<int> b) {
  int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
  if (dx < 0) dx = -dx;
  if (dy < 0) dy = -dy;
  // A side of 2^31 or more is farther than an int holds; below it the sum
  // of the squares stays under 2^63.
  if (dx >= (int64_t(1) << 31) || dy >= (int64_t(1) << 31)) return INT32_MAX;
  const int64_t r = isqrt_floor(dx * dx + dy * dy);
  return r > INT32_MAX ? INT32_MAX : int(r);
}

// The distance from p to the segment a-b (to a when a equals b).
inline int distance_to_segment(point_t<int> a, point_t<int> b, point_t<int> p) {
  if (a == b) return distance(a, p);
  const float abx = float(int64_t(b.x) - a.x), aby = float(int64_t(b.y) - a.y);
  const float apx = float(int64_t(p.x) - a.x), apy = float(int64_t(p.y) - a.y);
  const float t = (apx * abx + apy * aby) / (abx * abx + aby * aby);
  if (t < 0) return distance(a, p);
  if (t > 1) return distance(b, p);
  const int64_t k = int64_t(t * 1000.0f);
  const point_t<int> q(int(a.x + (int64_t(b.x) - a.x) * k / 1000), int(a.y + (int64_t(b.y) - a.y) * k / 1000));
  return distance(q, p);
}

// 0 when r contains p; otherwise the least distance from p to the four
// edges of r.
inline int distance_to_rect(const rect_t<int>& r, point_t<int> p) {
  if (r.contains(p)) return 0;
  const point_t<int> tl = r.p1, br = r.p2, bl(r.p1.x, r.p2.y), tr(r.p2.x, r.p1.y);
  int d = distance_to_segment(tl, bl, p);
  for (int e : {distance_to_segment(bl, br, p), distance_to_segment(br, tr, p), distance_to_segment(tr, tl, p)})
    if (e < d) d = e;
  return d;
}

}  // namespace gool::geom
