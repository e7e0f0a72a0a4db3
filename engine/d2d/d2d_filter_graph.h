// d2d::d2d_filter_graph_builder: a CSS filter list as one chain of Direct2D
// effects. Each call makes one effect (three for a drop shadow) on the
// device context, wires it behind the effect made last (the first one reads
// `source`) and sets its properties; `last` is then the chain's end, whose
// output is the filtered image.
//
// Colour steps are colour matrices over unpremultiplied colour (the row
// vector (R, G, B, A, 1) times the matrix); amounts and angles are used as
// given, without clamping:
//   brightness x   each colour channel times x
//   contrast x     c x + (1 - x) / 2
//   grayscale a    towards the luma 0.299 R + 0.587 G + 0.114 B by a
//   invert a       towards 1 - c by a
//   opacity x      alpha times x
//   sepia a        towards the sepia tone by a
// hue_rotate and saturate use the hue-rotation and saturation effects (the
// angle turned into degrees); blur is a Gaussian blur with hard borders; a
// drop shadow is the shadow of the chain so far (its colour, blurred),
// moved by the offset, under the chain's image (the spread is not drawn).
//
// A call that fails (an effect not made, its main property refused)
// answers false and leaves the chain as it was, so the next call attaches
// to the last effect that was added. The builder lives on the stack of the
// layer code that reads `last`.
#pragma once

#include <array>

#include "engine/gool/gool_filter_graph.h"
#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_effect.h"

namespace d2d {

// The matrices of the colour steps, row by row (five rows of four).
using color_matrix = std::array<float, 20>;
color_matrix brightness_matrix(float x);
color_matrix contrast_matrix(float x);
color_matrix grayscale_matrix(float a);
color_matrix invert_matrix(float a);
color_matrix opacity_matrix(float x);
color_matrix sepia_matrix(float a);

class d2d_filter_graph_builder : public gool::filter_graph_builder {
 public:
  bool blur(float sigma) override;
  bool brightness(float amount) override { return matrix_step(brightness_matrix(amount)); }
  bool contrast(float amount) override { return matrix_step(contrast_matrix(amount)); }
  bool grayscale(float amount) override { return matrix_step(grayscale_matrix(amount)); }
  bool hue_rotate(float angle) override;
  bool invert(float amount) override { return matrix_step(invert_matrix(amount)); }
  bool opacity(float amount) override { return matrix_step(opacity_matrix(amount)); }
  bool saturate(float amount) override;
  bool sepia(float amount) override { return matrix_step(sepia_matrix(amount)); }
  bool drop_shadow(float dx, float dy, float blur, float spread, gool::argb color) override;

  com::asset<ID2D1DeviceContext> dc;
  com::asset<ID2D1Image> source;
  com::asset<ID2D1Effect> last;

 private:
  // A new effect of the class with input 0 on the chain's end; null when it
  // cannot be made.
  com::asset<ID2D1Effect> make(REFCLSID id);
  // Sets input `index` of e to the chain's end (the last effect's output,
  // else the source).
  void connect(ID2D1Effect* e, UINT32 index);
  bool matrix_step(const color_matrix& m);
  // The effect becomes the chain's end when its main property was taken.
  bool finish(com::asset<ID2D1Effect>& e, HRESULT main_property);
};

}  // namespace d2d
