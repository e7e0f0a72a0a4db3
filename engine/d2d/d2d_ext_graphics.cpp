/*
 * Wraps a host's render target as a graphics, taking the alpha flag from its pixel format and
 * fixing the box once from its size, while pixel_size() asks the target anew on each call.
 */
#include "engine/d2d/d2d_ext_graphics.h"

namespace d2d {

// Static because the base-class initializer calls it, before this object's own state exists.
bool ext_graphics::has_alpha(ID2D1RenderTarget* rt) {
  if (!rt) return false;
  const D2D1_ALPHA_MODE a = rt->GetPixelFormat().alphaMode;
  return a == D2D1_ALPHA_MODE_PREMULTIPLIED || a == D2D1_ALPHA_MODE_STRAIGHT;
}

ext_graphics::ext_graphics(ID2D1RenderTarget* host_target) : graphics(has_alpha(host_target)) {
  if (!host_target) return;
  set_render_target(host_target);
  const sizei s = pixel_size();
  set_box(recti(0, 0, s.x, s.y));
}

sizei ext_graphics::pixel_size() const {
  ID2D1RenderTarget* rt = render_target();
  if (!rt) return sizei();
  const D2D1_SIZE_U s = rt->GetPixelSize();
  return sizei(int(s.width), int(s.height));
}

}  // namespace d2d
