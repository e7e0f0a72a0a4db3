// d2d::ext_graphics: the graphics over a render target a host hands in, so
// that a document draws onto the host's own Direct2D surface. The host
// begins and ends drawing; the graphics only draws.
//
// The target carries alpha (a transparent target) when its pixel format's
// alpha mode is premultiplied or straight. The box is the target's pixel
// size at construction.
#pragma once

#include "engine/d2d/d2d_graphics.h"

namespace d2d {

class ext_graphics : public graphics {
 public:
  explicit ext_graphics(ID2D1RenderTarget* host_target);
  // The target's pixel size; (0, 0) without a target.
  sizei pixel_size() const;

 private:
  static bool has_alpha(ID2D1RenderTarget* rt);
};

}  // namespace d2d
