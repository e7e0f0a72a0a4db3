// An ARGB32 cairo image surface with an xgl canvas and graphics over it, for
// the vector back end's drawing tests: pixels read back in the engine's
// byte order (premultiplied b, g, r, a) and a PNG written for looking at
// what was drawn ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
#pragma once

#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace test {

// A premultiplied pixel in the engine's byte order (b, g, r, a).
inline gool::argb bgra_pixel(const unsigned char* p) {
  gool::argb c;
  c.b = p[0];
  c.g = p[1];
  c.r = p[2];
  c.a = p[3];
  return c;
}

class xgl_surface {
 public:
  xgl_surface(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)),
        canvas(new xgl::canvas(surface)),
        gfx(new xgl::graphics(true, canvas.get())) {
    gfx->set_box(gool::recti(0, 0, w, h));
  }
  ~xgl_surface() {
    gfx = nullptr;
    canvas.reset();
    cairo_surface_destroy(surface);
  }

  // The pixel at (x, y), premultiplied.
  gool::argb pixel(int x, int y) {
    canvas->flush();
    return bgra_pixel(cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + x * 4);
  }

  // Writes the surface as <name>.png; answers the path.
  std::string write_png(const std::string& name) {
    canvas->flush();
    const char* dir = std::getenv("DRAVIN_TEST_PNG_DIR");
    if (!dir) dir = std::getenv("TMPDIR");
    const std::string path = std::string(dir ? dir : "/tmp") + "/" + name + ".png";
    cairo_surface_write_to_png(surface, path.c_str());
    return path;
  }

  cairo_surface_t* surface;
  std::unique_ptr<xgl::canvas> canvas;
  tool::handle<xgl::graphics> gfx;
};

}  // namespace test
