/*
 * Both steps keep their lengths as written and turn them into pixels only in apply, through
 * to_pixels. Each apply multiplies onto a copy, so the caller's matrix stays as it was, while
 * equal and hash read the stored values and need no element.
 */
#include "engine/html/html_transform_steps.h"

#include <cstring>

#include "engine/html/html_element.h"
#include "engine/html/html_element_context.h"
#include "engine/html/html_pixels.h"

namespace html {

namespace {

// Without an element the box is default-made, and without a context the view is null. With a box
// of 200 by 100, 50% and 50% give (100, 50).
gool::geom::point_t<float> to_pixels(element* e, element_context* ctx, const length_v& x, const length_v& y) {
  view* v = ctx ? ctx->get_view() : nullptr;
  const gool::geom::size_t<int> box = e ? e->dim() : gool::geom::size_t<int>();
  return gool::geom::point_t<float>(pixels(v, e, x, box).eval_x(), pixels(v, e, y, box).eval_y());
}

// Copies the bit pattern, since converting the value would cut the fraction: 0.25 and 0.5 would
// both hash as 0.
uint32_t float_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

} // namespace

bool x_rotation::equal(const transform_t& other) const {
  const x_rotation* o = dynamic_cast<const x_rotation*>(&other);
  return o && o->angle == angle && o->origin_x == origin_x && o->origin_y == origin_y;
}

uint32_t x_rotation::hash() const {
  return tool::hash_combine(tool::hash_combine(float_bits(angle), origin_x.hash()), origin_y.hash());
}

gool::affine_mtx x_rotation::apply(element* e, element_context* ctx, const gool::affine_mtx& m) const {
  gool::affine_mtx r = m;
  // With either length undefined the rotation is about (0, 0). With origin (10, 20) the shifts are
  // (-10, -20) and (10, 20), which leave that point in place.
  if (origin_x.is_defined() && origin_y.is_defined()) {
    const gool::geom::point_t<float> o = to_pixels(e, ctx, origin_x, origin_y);
    r.multiply(gool::affine_mtx::translation(-o.x, -o.y));
    r.multiply(gool::affine_mtx::rotation(angle));
    r.multiply(gool::affine_mtx::translation(o.x, o.y));
    return r;
  }
  return r.multiply(gool::affine_mtx::rotation(angle));
}

bool x_translation::equal(const transform_t& other) const {
  const x_translation* o = dynamic_cast<const x_translation*>(&other);
  return o && o->x == x && o->y == y;
}

uint32_t x_translation::hash() const { return tool::hash_combine(x.hash(), y.hash()); }

gool::affine_mtx x_translation::apply(element* e, element_context* ctx, const gool::affine_mtx& m) const {
  const gool::geom::point_t<float> p = to_pixels(e, ctx, x, y);
  gool::affine_mtx r = m;
  return r.multiply(gool::affine_mtx::translation(p.x, p.y));
}

} // namespace html
