// gool::filter_graph_builder: what the CSS side calls to build a back end's
// filter graph from an element's "filter" list, one call per filter
// function in list order (html::build_filter_graph).
//
// Each operation answers whether it added its step to the graph. This
// interface supports none of them: every operation answers false, and a
// back end overrides the ones it can draw.
#pragma once

#include "engine/gool/gool_types.h"

namespace gool {

class filter_graph_builder {
 public:
  virtual ~filter_graph_builder() = default;

  // Gaussian blur, the standard deviation in device pixels.
  virtual bool blur(float sigma) { return false; }
  virtual bool brightness(float amount) { return false; }
  virtual bool contrast(float amount) { return false; }
  virtual bool grayscale(float amount) { return false; }
  // Radians.
  virtual bool hue_rotate(float angle) { return false; }
  // Amounts are CSS's: 1 the full effect, 0 none.
  virtual bool invert(float amount) { return false; }
  virtual bool opacity(float amount) { return false; }
  virtual bool saturate(float amount) { return false; }
  virtual bool sepia(float amount) { return false; }
  // Offsets, blur and spread in device pixels.
  virtual bool drop_shadow(float dx, float dy, float blur, float spread, argb color) { return false; }
};

}  // namespace gool
