/*
 * Turns filter calls into a chain of Direct2D effects, with most colour steps worked out
 * beforehand as matrices. A simple step calls make(), which creates the effect and wires it to the
 * chain's end, then sets the property and lets finish() move `last` on if that succeeded. `dc` and
 * `source` have to be set before the first step; without `dc` each step answers false.
 */
#include "engine/d2d/d2d_filter_graph.h"

#include <cstring>

namespace d2d {

namespace {

constexpr float pi_f = 3.1415927f;

color_matrix identity() {
  color_matrix m{};
  // The diagonal steps by 5 because rows are four wide. Entries 16 to 19 form the constant row,
  // added to R, G, B and A.
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

// (1 - a) times the identity plus a times the target.
color_matrix towards(const color_matrix& target, float a) {
  const color_matrix id = identity();
  color_matrix m;
  // The blend is worked in double and rounded once, so a = 0 gives exactly the identity and a = 1
  // exactly the target.
  for (size_t i = 0; i < m.size(); ++i) m[i] = float(double(id[i]) * (1 - double(a)) + double(target[i]) * a);
  return m;
}

}  // namespace

color_matrix brightness_matrix(float x) {
  color_matrix m = identity();
  m[0] = m[5] = m[10] = x;
  return m;
}

color_matrix contrast_matrix(float x) {
  color_matrix m = identity();
  // The offset keeps mid-grey in place: for x = 2 it is -0.5, so 0.5 stays 0.5 while 0.75 becomes
  // 1.
  const float c = (1 - x) / 2;
  m[0] = m[5] = m[10] = x;
  m[16] = m[17] = m[18] = c;
  return m;
}

color_matrix grayscale_matrix(float a) {
  // The weights add up to 1, so greys keep their value at any amount. At a = 1, i is 0 and the
  // three colour columns are equal, each giving the luma.
  const float i = 1 - a, r = 0.299f * a, g = 0.587f * a, b = 0.114f * a;
  return {r + i, r, r, 0, g, g + i, g, 0, b, b, b + i, 0, 0, 0, 0, 1, 0, 0, 0, 0};
}

color_matrix invert_matrix(float a) {
  // For a = 0.25 the diagonal is 0.75 - 0.25 = 0.5 and the offset 0.25, so 1 becomes 0.75 and 0
  // becomes 0.25.
  return towards({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 1, 1, 1, 0}, a);
}

color_matrix opacity_matrix(float x) {
  color_matrix m = identity();
  m[15] = x;
  return m;
}

color_matrix sepia_matrix(float a) {
  // Each row lists what one input channel adds to the outputs, so output red reads down the first
  // column: 0.393 R + 0.769 G + 0.189 B.
  return towards(
      {0.393f, 0.349f, 0.272f, 0, 0.769f, 0.686f, 0.534f, 0, 0.189f, 0.168f, 0.131f, 0, 0, 0, 0, 1, 0, 0, 0, 0}, a);
}

void d2d_filter_graph_builder::connect(ID2D1Effect* e, UINT32 index) {
  if (last) {
    com::asset<ID2D1Image> out;
    last->GetOutput(&out);
    e->SetInput(index, out.get(), TRUE);
  } else {
    e->SetInput(index, source.get(), TRUE);
  }
}

com::asset<ID2D1Effect> d2d_filter_graph_builder::make(REFCLSID id) {
  com::asset<ID2D1Effect> e;
  if (!dc || FAILED(dc->CreateEffect(id, &e))) return com::asset<ID2D1Effect>();
  connect(e.get(), 0);
  return e;
}

bool d2d_filter_graph_builder::finish(com::asset<ID2D1Effect>& e, HRESULT main_property) {
  if (FAILED(main_property)) return false;
  last = e.get();
  return true;
}

bool d2d_filter_graph_builder::matrix_step(const color_matrix& m) {
  com::asset<ID2D1Effect> e = make(CLSID_D2D1ColorMatrix);
  if (!e) return false;
  D2D1_MATRIX_5X4_F v;
  static_assert(sizeof(v) == sizeof(m));
  // Both sides hold 20 floats row by row, so a block copy keeps each entry in place. The assert
  // checks the size only, not the order.
  std::memcpy(&v, m.data(), sizeof(v));
  return finish(e, e->SetValue(D2D1_COLORMATRIX_PROP_COLOR_MATRIX, v));
}

bool d2d_filter_graph_builder::blur(float sigma) {
  com::asset<ID2D1Effect> e = make(CLSID_D2D1GaussianBlur);
  if (!e) return false;
  const HRESULT hr = e->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
  e->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
  // Only the deviation's result decides whether the blur joins the chain.
  return finish(e, hr);
}

bool d2d_filter_graph_builder::hue_rotate(float angle) {
  com::asset<ID2D1Effect> e = make(CLSID_D2D1HueRotation);
  if (!e) return false;
  // The angle comes in radians: pi / 2 gives 90.
  return finish(e, e->SetValue(D2D1_HUEROTATION_PROP_ANGLE, angle / pi_f * 180));
}

bool d2d_filter_graph_builder::saturate(float amount) {
  com::asset<ID2D1Effect> e = make(CLSID_D2D1Saturation);
  if (!e) return false;
  return finish(e, e->SetValue(D2D1_SATURATION_PROP_SATURATION, amount));
}

bool d2d_filter_graph_builder::drop_shadow(float dx, float dy, float blur, float, gool::argb color) {
  com::asset<ID2D1Effect> shadow = make(CLSID_D2D1Shadow);
  if (!shadow) return false;
  const D2D1_VECTOR_4F c{color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
  if (FAILED(shadow->SetValue(D2D1_SHADOW_PROP_COLOR, c)) ||
      FAILED(shadow->SetValue(D2D1_SHADOW_PROP_BLUR_STANDARD_DEVIATION, blur)))
    return false;
  com::asset<ID2D1Effect> moved;
  if (!dc || FAILED(dc->CreateEffect(CLSID_D2D12DAffineTransform, &moved))) return false;
  moved->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F{1, 0, 0, 1, dx, dy});
  moved->SetInputEffect(0, shadow.get());
  com::asset<ID2D1Effect> over;
  if (FAILED(dc->CreateEffect(CLSID_D2D1Composite, &over))) return false;
  // The moved shadow below, the image so far on top.
  over->SetInputEffect(0, moved.get());
  // `last` has not moved since the shadow was made, so this input and the shadow's read the same
  // image. Moving it earlier would lose the picture above its shadow, and the early returns would
  // no longer leave the chain unchanged.
  connect(over.get(), 1);
  last = over.get();
  return true;
}

}  // namespace d2d
