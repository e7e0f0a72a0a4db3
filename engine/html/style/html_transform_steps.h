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
  tool::handle<transform_t> neutral() const override { return new x_rotation(0, length_v(), length_v()); }
  void interpolate(element* e, element_context* ctx, const transform_t& from, const transform_t& to, double t) override;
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
  tool::handle<transform_t> neutral() const override {
    return new x_translation(length_v(0.0, unit_type::px), length_v(0.0, unit_type::px));
  }
  void interpolate(element* e, element_context* ctx, const transform_t& from, const transform_t& to, double t) override;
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
  tool::handle<transform_t> neutral() const override { return new x_scaling(1, 1); }
  void interpolate(element* e, element_context* ctx, const transform_t& from, const transform_t& to, double t) override;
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
  tool::handle<transform_t> neutral() const override { return new x_skew(0, 0); }
  void interpolate(element* e, element_context* ctx, const transform_t& from, const transform_t& to, double t) override;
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
  tool::handle<transform_t> neutral() const override { return new x_matrix(1, 0, 0, 1, 0, 0); }
  gool::affine_mtx apply(element* el, element_context* ctx, const gool::affine_mtx& m) const override;
  int kind() const override { return 4; }
  tool::ustring& to_string(tool::ustring& out) const override;
  tool::value& to_value(tool::value& out) const override;

  float a, b, c, d, e, f;
};

// A "transform" declaration: the none value first gives an empty list
// (no transform); otherwise every value must be one of the functions
// "translate" (1 or 2 lengths; y 0px with one), "scale" (1 or 2 numbers;
// sy = sx with one), "rotate" (an angle, or an angle and the two lengths of
// its origin; a bare number is degrees), "skew" (1 or 2 angles; ay = ax)
// and "matrix" (6 numbers, a non-number 0), names exact, each in the order
// written. Arguments written with spaces - one array argument - count as
// the array's items. Any other value, name, argument count or a length or
// scale that does not convert gives null: no transform at all, which is
// not "none". An empty list gives null too.
tool::handle<transforms> parse_transform_list(tool::slice<tool::value> values);

}  // namespace html
