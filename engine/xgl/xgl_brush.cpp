#include "engine/xgl/xgl_brush.h"

#include <cmath>

#include "engine/xgl/xgl_graphics.h"

namespace xgl {

gool::affine_mtx brush_local_matrix(const gool::affine_mtx& m) {
  return gool::affine_mtx::near_equal(m, gool::affine_mtx(), 1e-7f) ? gool::affine_mtx() : m;
}

solid_brush::solid_brush(argb c)
    : color(c), _shader(cairo_pattern_create_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0)) {}

namespace {
// A pattern takes the inverse of the local matrix (user space to pattern
// space); a local matrix that cannot be inverted leaves the identity.
void set_local_matrix(cairo_pattern_t* p, const gool::affine_mtx& local) {
  cairo_matrix_t m = to_cairo(local);
  if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(p, &m);
}
}  // namespace

void gradient_brush::finish(cairo_pattern_t* p, const gool::gradient_brush& b, const gool::affine_mtx& local,
                            cairo_extend_t e) {
  for (const gool::color_stop& s : b.stops) {
    const double at = s.position.is_defined() ? double(s.position._v) : 0.0;
    cairo_pattern_add_color_stop_rgba(p, at, s.color.r / 255.0, s.color.g / 255.0, s.color.b / 255.0,
                                      s.color.a / 255.0);
  }
  set_local_matrix(p, local);
  cairo_pattern_set_extend(p, e);
  _shader = shader(p);
}

linear_gradient_brush::linear_gradient_brush(const gool::linear_brush& b) {
  finish(cairo_pattern_create_linear(b.start.x, b.start.y, b.end.x, b.end.y), b, brush_local_matrix(b.transform()),
         CAIRO_EXTEND_REFLECT);
}

radial_gradient_brush::radial_gradient_brush(const gool::radial_brush& b) {
  const float rx = b.radii.x, ry = b.radii.y;
  const float radius = rx > ry ? rx : ry;
  gool::affine_mtx local = brush_local_matrix(b.transform());
  if (rx != ry && radius > 0) {
    // The circle of the larger radius squeezed along the other axis about
    // the centre, so that it reaches rx across and ry down.
    gool::affine_mtx squeeze = gool::affine_mtx::translation(-b.center.x, -b.center.y);
    squeeze.multiply(gool::affine_mtx::scaling(rx / radius, ry / radius));
    squeeze.multiply(gool::affine_mtx::translation(b.center.x, b.center.y));
    local.premultiply(squeeze);
  }
  finish(cairo_pattern_create_radial(b.center.x, b.center.y, 0, b.center.x, b.center.y, radius), b, local,
         CAIRO_EXTEND_PAD);
}

shader image_brush::get_shader(graphics* gfx) {
  if (!image) return shader();
  tool::handle<gool::image> b = image->get_bitmap(gfx, image->dimension(), 0);
  if (!b || !b->is_bitmap()) return shader();
  cairo_surface_t* s = raster_of(static_cast<gool::bitmap*>(b.ptr()));
  if (!s) return shader();
  cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(p, gfx->sampling());
  // One image pixel over one device pixel whatever scale the graphics
  // applies: the local matrix undoes the pixel scale.
  const gool::sizef k = gfx->get_scale();
  if (k.x != 0 && k.y != 0) set_local_matrix(p, gool::affine_mtx::scaling(1 / k.x, 1 / k.y));
  return shader(p);
}

}  // namespace xgl
