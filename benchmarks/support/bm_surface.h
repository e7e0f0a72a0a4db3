// An ARGB32 image surface of the cairo back end with a graphics over it,
// for the benchmarks that paint documents off screen.
#pragma once

#include <cairo.h>

#include <memory>

#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace dravin_bench {

struct surface {
  surface(int width, int height)
      : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        canvas(new xgl::canvas(s)),
        gfx(new xgl::graphics(false, canvas.get())) {
    gfx->set_box(gool::recti(0, 0, width, height));
  }
  ~surface() {
    gfx = nullptr;
    canvas.reset();
    cairo_surface_destroy(s);
  }
  surface(const surface&) = delete;
  surface& operator=(const surface&) = delete;

  cairo_surface_t* s;
  std::unique_ptr<xgl::canvas> canvas;
  tool::handle<xgl::graphics> gfx;
};

}  // namespace dravin_bench
