// The vector back end's CSS filters: a layer's "filter" list turned into a
// chain of pixel steps (xgl::filter_paint) that the layer code runs over the
// layer's pixels when it composes the layer.
//
// xgl::filter_graph_builder takes the calls the CSS side makes, one per
// filter function, and appends one step per call, so the steps run in the
// list's order whatever their kind:
//
//   colour steps   a 4 x 5 matrix (rows r, g, b, a; columns multiply r, g,
//                  b, a, the fifth adds a constant in 0-1) applied to the
//                  unpremultiplied colour, the result clamped to 0-1
//   blur           a Gaussian of the given sigma in device pixels (at most
//                  max_blur_sigma; past sigma 4, three box blurs that make
//                  it up), samples past the edges taking the edge pixel
//   drop shadow    the input's alpha blurred by sigma, moved by the offset
//                  (rounded to whole pixels), tinted with the colour, and
//                  the input drawn over it
//
// Every builder operation answers true. A description that calls nothing
// gives an empty chain: the layer is composed unfiltered.
//
// Costs: a colour step is one pass over the pixels; a blur of sigma 4 or
// less is two passes of (2 * ceil(3 sigma) + 1) taps each; a larger one is
// three box passes each way (a running sum along each line, whatever the
// sigma), past sigma 32 on the pixels shrunk by a power of two (the mean
// of each block, blurred, stretched back bilinearly): linear in the pixels.
// The chain's steps never allocate more than one copy of the pixels.
#pragma once

#include <array>

#include "engine/gool/gool_filter_graph.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace xgl {

using gool::argb;
using gool::rectf;

// Larger sigmas blur as this one: the reach of a blur grows with its sigma.
inline constexpr float max_blur_sigma = 256;
// The most work (filter_paint::work) one filtered layer may ask for: a
// window's worth of pixels through some dozens of steps. Past it the layer
// is composed unfiltered.
inline constexpr double max_filter_work = double(1 << 27);

// Rows r, g, b, a; each row the factors of r, g, b, a and the constant.
using color_matrix = std::array<float, 20>;

// The matrices of the colour steps. Amounts are as CSS gives them (1 the
// full effect) and are not clamped; the angle is in radians.
color_matrix brightness_matrix(float x);  // each channel times x
color_matrix contrast_matrix(float x);    // about the middle grey
color_matrix grayscale_matrix(float x);   // weights 0.299, 0.587, 0.114
color_matrix hue_rotate_matrix(float t);  // a rotation about the grey axis
color_matrix invert_matrix(float x);      // 1 - c, blended by the amount
color_matrix opacity_matrix(float a);     // the alpha times a
color_matrix saturate_matrix(float s);    // weights 0.213, 0.715, 0.072
color_matrix sepia_matrix(float x);       // the sepia tone, blended by x

struct filter_step {
  enum kind_t : uint8_t { COLOR_MATRIX, BLUR, DROP_SHADOW };
  kind_t kind = COLOR_MATRIX;
  color_matrix matrix{};  // COLOR_MATRIX
  float sigma = 0;        // BLUR, DROP_SHADOW
  float dx = 0, dy = 0;   // DROP_SHADOW
  argb color;             // DROP_SHADOW
};

// A layer's filter chain.
class filter_paint : public tool::resource {
 public:
  tool::array<filter_step> steps;

  bool empty() const { return steps.size() == 0; }
  // The area the chain's output can cover when its input covers `area`:
  // each blur grows it by 3 sigma, each shadow adds its moved, grown copy.
  rectf reach(const rectf& area) const;
  // The work of running the chain over that many pixels: a colour step
  // counts 1 a pixel, a blur or a shadow 4.
  double work(double pixels) const;
  // Runs the steps in order over premultiplied pixels (ARGB32, the
  // engine's byte order), `stride` pixels apart from row to row.
  void apply(argb* pixels, int width, int height, int stride) const;
};

class filter_graph_builder : public gool::filter_graph_builder {
 public:
  filter_graph_builder() : chain(new filter_paint()) {}

  bool blur(float sigma) override;
  bool brightness(float amount) override { return add(brightness_matrix(amount)); }
  bool contrast(float amount) override { return add(contrast_matrix(amount)); }
  bool grayscale(float amount) override { return add(grayscale_matrix(amount)); }
  bool hue_rotate(float angle) override { return add(hue_rotate_matrix(angle)); }
  bool invert(float amount) override { return add(invert_matrix(amount)); }
  bool opacity(float amount) override { return add(opacity_matrix(amount)); }
  bool saturate(float amount) override { return add(saturate_matrix(amount)); }
  bool sepia(float amount) override { return add(sepia_matrix(amount)); }
  // The spread is not drawn.
  bool drop_shadow(float dx, float dy, float sigma, float spread, argb color) override;

  tool::handle<filter_paint> chain;

 private:
  bool add(const color_matrix& m);
};

// Runs the description against a fresh builder (its answer is not looked
// at) and answers the chain it built; an empty chain without a description.
tool::handle<filter_paint> make_filter_paint(const gool::graphics::filter_fn& description);

}  // namespace xgl
