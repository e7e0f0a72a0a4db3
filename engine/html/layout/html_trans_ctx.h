// html::trans_ctx: the transform of an element whose used style has a
// "transform", kept by its layout data.
//
// It is made on first use (by layout or painting) and kept until the
// layout data goes; painting resets it to the identity and recomputes it
// for each drawing.
#pragma once

#include "engine/gool/gool_affine.h"
#include "engine/tool/tl_handle.h"

namespace html {

class trans_ctx : public tool::resource {
 public:
  trans_ctx() = default;
  // The transform functions of the style applied in turn; the identity on
  // construction.
  gool::affine_mtx matrix;
};

}  // namespace html
