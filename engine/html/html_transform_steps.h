// The transform steps that turn into matrix steps here: a rotation about
// an optional origin and a translation. Their lengths are evaluated for the
// element (x by the horizontal rule, y by the vertical rule, percentages
// of the element's box).
#pragma once

#include <cstdint>

#include "engine/html/html_length.h"
#include "engine/html/html_style_parts.h"

namespace html {

class x_rotation : public transform_t {
 public:
  // Radians; the origin is used only when both of its lengths are defined.
  x_rotation(float a, const length_v& ox, const length_v& oy) : angle(a), origin_x(ox), origin_y(oy) {}
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  tool::handle<transform_t> clone() const override { return new x_rotation(angle, origin_x, origin_y); }
  // Translated by minus the origin, rotated, translated back.
  gool::affine_mtx apply(element* e, element_context* ctx, const gool::affine_mtx& m) const override;

  float angle;
  length_v origin_x;
  length_v origin_y;
};

class x_translation : public transform_t {
 public:
  x_translation(const length_v& x, const length_v& y) : x(x), y(y) {}
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  tool::handle<transform_t> clone() const override { return new x_translation(x, y); }
  gool::affine_mtx apply(element* e, element_context* ctx, const gool::affine_mtx& m) const override;

  length_v x;
  length_v y;
};

} // namespace html
