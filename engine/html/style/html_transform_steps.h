// The five transform steps: a translation, a rotation about an optional
// origin, a scaling, a skew and a matrix. Their lengths are evaluated for
// the element (x by the horizontal rule, y by the vertical rule,
// percentages of the element's box); angles are kept in radians.
//
// Written forms, as the style parser reads them back:
//   translation  text "translate(x,y)" with CSS length texts; value
//                translate(length, length)
//   rotation     text "rotate(n)", whole degrees truncated toward zero, no
//                unit; value rotate(angle in radians)
//   scaling      text "scale(%f,%f)"; value scale(float, float)
//   skew         text "skew(n,n)", whole degrees truncated; value
//                skew(angle, angle)
//   matrix       text "matrix(a,b,c,d,e,f)" each "%f"; value matrix of six
//                floats
// A value is a function value (kind 11) named after the CSS function with
// the parameters in order.
#pragma once

#include <cstdint>

#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_parts.h"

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
  int kind() const override { return 1; }
  tool::ustring& to_string(tool::ustring& out) const override;
  tool::value& to_value(tool::value& out) const override;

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
  int kind() const override { return 0; }
  tool::ustring& to_string(tool::ustring& out) const override;
  tool::value& to_value(tool::value& out) const override;

  length_v x;
  length_v y;
};

class x_scaling : public transform_t {
 public:
  x_scaling(float sx, float sy) : sx(sx), sy(sy) {}
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  tool::handle<transform_t> clone() const override { return new x_scaling(sx, sy); }
  gool::affine_mtx apply(element* e, element_context* ctx, const gool::affine_mtx& m) const override;
  int kind() const override { return 2; }
  tool::ustring& to_string(tool::ustring& out) const override;
  tool::value& to_value(tool::value& out) const override;

  float sx;
  float sy;
};

class x_skew : public transform_t {
 public:
  // Radians.
  x_skew(float ax, float ay) : ax(ax), ay(ay) {}
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  tool::handle<transform_t> clone() const override { return new x_skew(ax, ay); }
  gool::affine_mtx apply(element* e, element_context* ctx, const gool::affine_mtx& m) const override;
  int kind() const override { return 3; }
  tool::ustring& to_string(tool::ustring& out) const override;
  tool::value& to_value(tool::value& out) const override;

  float ax;
  float ay;
};

class x_matrix : public transform_t {
 public:
  x_matrix(float a, float b, float c, float d, float e, float f) : a(a), b(b), c(c), d(d), e(e), f(f) {}
  bool equal(const transform_t& other) const override;
  uint32_t hash() const override;
  tool::handle<transform_t> clone() const override { return new x_matrix(a, b, c, d, e, f); }
  gool::affine_mtx apply(element* el, element_context* ctx, const gool::affine_mtx& m) const override;
  int kind() const override { return 4; }
  tool::ustring& to_string(tool::ustring& out) const override;
  tool::value& to_value(tool::value& out) const override;

  float a, b, c, d, e, f;
};

} // namespace html
