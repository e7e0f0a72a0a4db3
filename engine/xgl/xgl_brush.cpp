#include "engine/xgl/xgl_brush.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

namespace {

// The stops as cairo takes them: positions held to 0-1 (an undefined one
// is 0), in order of position, stops of one position in their given order.
std::vector<gool::color_stop> ordered_stops(const gool::gradient_brush& b) {
  std::vector<gool::color_stop> out(b.stops.begin(), b.stops.end());
  for (gool::color_stop& s : out) {
    const float at = s.position.is_defined() ? float(s.position._v) : 0.0f;
    s.position = tool::float_v(std::isfinite(at) ? std::clamp(at, 0.0f, 1.0f) : 0.0f);
  }
  std::stable_sort(out.begin(), out.end(), [](const gool::color_stop& a, const gool::color_stop& b) {
    return float(a.position._v) < float(b.position._v);
  });
  return out;
}

// The colour at t of the ordered stops, interpolated between its two
// neighbours in unpremultiplied colour (as cairo's gradients are); a
// position held by several stops steps from the first to the last.
argb colour_at(const std::vector<gool::color_stop>& stops, double t, size_t& from) {
  while (from + 1 < stops.size() && double(float(stops[from + 1].position._v)) <= t) ++from;
  const gool::color_stop& a = stops[from];
  if (from + 1 >= stops.size() || t <= double(float(a.position._v))) return a.color;
  const gool::color_stop& b = stops[from + 1];
  const double span = double(float(b.position._v)) - double(float(a.position._v));
  const double k = span > 0 ? (t - double(float(a.position._v))) / span : 1;
  auto mix = [&](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (double(y) - x) * k)); };
  return argb(mix(a.color.r, b.color.r), mix(a.color.g, b.color.g), mix(a.color.b, b.color.b),
              mix(a.color.a, b.color.a));
}

// Gradients of more stops than this are not handed to cairo stop by stop:
// its patterns take each stop in time linear in those before it, and its
// per-pixel colour search is linear in the stops.
constexpr int many_stops = 64;
// The colours a linear gradient of many stops is painted from.
constexpr int ramp_size = 1024;

}  // namespace

void gradient_brush::finish(cairo_pattern_t* p, const gool::gradient_brush& b, const gool::affine_mtx& local,
                            cairo_extend_t e) {
  if (b.stops.size() > many_stops) {
    // The colour function sampled at evenly spaced stops, in order.
    const std::vector<gool::color_stop> stops = ordered_stops(b);
    size_t from = 0;
    for (int i = 0; i < many_stops; ++i) {
      const double t = double(i) / (many_stops - 1);
      const argb c = colour_at(stops, t, from);
      cairo_pattern_add_color_stop_rgba(p, t, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    }
  } else {
    for (const gool::color_stop& s : b.stops) {
      const double at = s.position.is_defined() ? double(s.position._v) : 0.0;
      cairo_pattern_add_color_stop_rgba(p, at, s.color.r / 255.0, s.color.g / 255.0, s.color.b / 255.0,
                                        s.color.a / 255.0);
    }
  }
  set_local_matrix(p, local);
  cairo_pattern_set_extend(p, e);
  _shader = shader(p);
}

linear_gradient_brush::linear_gradient_brush(const gool::linear_brush& b) {
  const double dx = double(b.end.x) - b.start.x, dy = double(b.end.y) - b.start.y;
  const double length2 = dx * dx + dy * dy;
  // A line of less than a sixteenth of a unit repeats far below a pixel:
  // its colours mix into their mean, which is what every pixel covers (and
  // neither cairo's gradient nor the ramp's image can be mapped that fine:
  // their matrices are held to fixed point).
  if (length2 > 0 && length2 < 1.0 / 256 && b.stops.size()) {
    const std::vector<gool::color_stop> stops = ordered_stops(b);
    size_t from = 0;
    double sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < ramp_size; ++i) {
      const argb c = colour_at(stops, (i + 0.5) / ramp_size, from);
      const double a = c.a / 255.0;
      sum[0] += c.r * a, sum[1] += c.g * a, sum[2] += c.b * a, sum[3] += a;
    }
    const double a = sum[3] / ramp_size;
    cairo_pattern_t* p =
        a > 0 ? cairo_pattern_create_rgba(sum[0] / sum[3] / 255, sum[1] / sum[3] / 255, sum[2] / sum[3] / 255, a)
              : cairo_pattern_create_rgba(0, 0, 0, 0);
    _shader = shader(p);
    return;
  }
  if (b.stops.size() <= many_stops || !(length2 > 0) || !std::isfinite(length2)) {
    finish(cairo_pattern_create_linear(b.start.x, b.start.y, b.end.x, b.end.y), b, brush_local_matrix(b.transform()),
           CAIRO_EXTEND_REFLECT);
    return;
  }
  // Many stops: the colours of the gradient line in a row of pixels,
  // mirrored beyond its ends as the gradient is, at a cost per pixel that
  // no count of stops changes.
  cairo_surface_t* ramp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ramp_size, 1);
  if (cairo_surface_status(ramp) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(ramp);
    return;
  }
  cairo_surface_flush(ramp);
  uint32_t* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(ramp));
  const std::vector<gool::color_stop> stops = ordered_stops(b);
  size_t from = 0;
  for (int i = 0; i < ramp_size; ++i) {
    const argb c = colour_at(stops, (i + 0.5) / ramp_size, from);
    const uint32_t a = c.a;
    px[i] = (a << 24) | (((c.r * a + 127) / 255) << 16) | (((c.g * a + 127) / 255) << 8) | ((c.b * a + 127) / 255);
  }
  cairo_surface_mark_dirty(ramp);
  cairo_pattern_t* p = cairo_pattern_create_for_surface(ramp);
  cairo_surface_destroy(ramp);
  // User space to the ramp: along the line from start (0) to end (the
  // ramp's width); across it, within the one row.
  const double sx = b.start.x, sy = b.start.y, k = ramp_size / length2;
  cairo_matrix_t to_ramp;
  cairo_matrix_init(&to_ramp, dx * k, -dy / length2, dy * k, dx / length2, -(dx * sx + dy * sy) * k,
                    (dy * sx - dx * sy) / length2);
  cairo_matrix_t m = to_cairo(brush_local_matrix(b.transform()));
  if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_identity(&m);
  cairo_matrix_t total;
  cairo_matrix_multiply(&total, &m, &to_ramp);
  cairo_pattern_set_matrix(p, &total);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
  cairo_pattern_set_filter(p, CAIRO_FILTER_BILINEAR);
  _shader = shader(p);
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
