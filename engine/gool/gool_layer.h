// gool::layer: one layer of a graphics for the life of a scope.
//
// A layer is a clipped or translucent group of drawing commands that the
// back end composes onto what lies below when the layer is closed. The
// object pushes its layer on construction and pops it on destruction;
// each accepted push and pop moves the layer counter of the graphics'
// current drawing state (so a graphics::state_guard can close a layer
// that is still open when its scope ends).
//
// A push the graphics refuses is remembered: the destructor then pops
// nothing, since a pop would close the enclosing layer instead.
#pragma once

#include <cstdint>

#include "engine/gool/gool_graphics.h"
#include "engine/tool/tl_handle.h"

namespace gool {

class layer : public tool::resource {
 public:
  // A layer clipped to the shape; `antialias` 255 smooths its edge.
  layer(graphics* gfx, path* clip_shape, uint8_t antialias = 255);
  // A layer over the area with the opacity (255 opaque) and, when not
  // empty, the content filter the back end runs over the layer's content
  // when it composes it.
  layer(graphics* gfx, const rectf& area, uint8_t opacity, const graphics::filter_fn& content_filter);
  ~layer() override;
  layer(const layer&) = delete;
  layer& operator=(const layer&) = delete;

  // The graphics accepted the push.
  bool is_pushed() const { return pushed; }

  graphics* gfx;

 private:
  void counted(bool accepted);
  bool pushed = false;
};

}  // namespace gool
