// gool::affine_mtx: a 2D affine transform of six 32-bit floats in the
// order sx, shy, shx, sy, tx, ty. A point (x, y) maps to
//   (x * sx + y * shx + tx, x * shy + y * sy + ty)
// (points as row vectors). The default is the identity (1, 0, 0, 1, 0, 0).
//
// multiply (other) makes this matrix "this, then other": the result maps a
// point through this matrix first and through the other one after it.
#pragma once

#include <cmath>

#include "engine/gool/gool_geom.h"

namespace gool {

struct affine_mtx {
  float sx = 1, shy = 0, shx = 0, sy = 1, tx = 0, ty = 0;

  constexpr affine_mtx() = default;
  constexpr affine_mtx(float a, float b, float c, float d, float e, float f)
      : sx(a), shy(b), shx(c), sy(d), tx(e), ty(f) {}

  static constexpr affine_mtx translation(float x, float y) { return affine_mtx(1, 0, 0, 1, x, y); }
  static constexpr affine_mtx scaling(float x, float y) { return affine_mtx(x, 0, 0, y, 0, 0); }
  // Radians, from the x axis towards the y axis.
  static affine_mtx rotation(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return affine_mtx(c, s, -s, c, 0, 0);
  }

  constexpr bool is_identity() const { return sx == 1 && shy == 0 && shx == 0 && sy == 1 && tx == 0 && ty == 0; }
  constexpr float determinant() const { return sx * sy - shy * shx; }

  // this = this, then o.
  constexpr affine_mtx& multiply(const affine_mtx& o) {
    const float a = sx * o.sx + shy * o.shx;
    const float b = sx * o.shy + shy * o.sy;
    const float c = shx * o.sx + sy * o.shx;
    const float d = shx * o.shy + sy * o.sy;
    const float e = tx * o.sx + ty * o.shx + o.tx;
    const float f = tx * o.shy + ty * o.sy + o.ty;
    sx = a, shy = b, shx = c, sy = d, tx = e, ty = f;
    return *this;
  }
  // this = o, then this: the new step applies before the existing ones,
  // which is what a graphics' translate and scale do to its transform.
  constexpr affine_mtx& premultiply(const affine_mtx& o) {
    affine_mtx r = o;
    r.multiply(*this);
    return *this = r;
  }

  constexpr geom::point_t<float> apply(geom::point_t<float> p) const {
    return geom::point_t<float>(p.x * sx + p.y * shx + tx, p.x * shy + p.y * sy + ty);
  }
  // The point that maps to p; a singular matrix gives (0, 0).
  geom::point_t<float> inverse_apply(geom::point_t<float> p) const {
    const float det = determinant();
    if (det == 0) return geom::point_t<float>();
    const float d = 1 / det;
    const float u = p.x - tx, v = p.y - ty;
    return geom::point_t<float>((u * sy - v * shx) * d, (v * sx - u * shy) * d);
  }

  constexpr bool operator==(const affine_mtx& o) const {
    return sx == o.sx && shy == o.shy && shx == o.shx && sy == o.sy && tx == o.tx && ty == o.ty;
  }
  static bool near_equal(const affine_mtx& a, const affine_mtx& b, float tolerance) {
    return std::fabs(a.sx - b.sx) <= tolerance && std::fabs(a.shy - b.shy) <= tolerance &&
           std::fabs(a.shx - b.shx) <= tolerance && std::fabs(a.sy - b.sy) <= tolerance &&
           std::fabs(a.tx - b.tx) <= tolerance && std::fabs(a.ty - b.ty) <= tolerance;
  }
};

// Maps a box onto a destination: the box's top-left corner to the origin,
// both axes scaled by the smaller of the two ratios, the result centred in
// the destination on both axes. An empty box gives the identity.
inline affine_mtx view_box_transform(const geom::rect_t<float>& box, const geom::rect_t<float>& dst) {
  const float bw = box.p2.x - box.p1.x, bh = box.p2.y - box.p1.y;
  if (bw <= 0 || bh <= 0) return affine_mtx();
  const float dw = dst.p2.x - dst.p1.x, dh = dst.p2.y - dst.p1.y;
  const float s = std::fmin(dw / bw, dh / bh);
  const float ox = dst.p1.x + (dw - bw * s) / 2;
  const float oy = dst.p1.y + (dh - bh * s) / 2;
  affine_mtx m = affine_mtx::translation(-box.p1.x, -box.p1.y);
  m.multiply(affine_mtx::scaling(s, s));
  m.multiply(affine_mtx::translation(ox, oy));
  return m;
}

}  // namespace gool
