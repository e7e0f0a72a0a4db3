#include "engine/xgl/xgl_window_context.h"

#include <cstring>

namespace xgl {

namespace {

// The largest bitmap a window context allocates.
constexpr uint64_t max_frame_bytes = uint64_t(1) << 31;

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

raster_window_context::raster_window_context(window_host* window, const surface_params& p)
    : window_context(p), _window(window) {
  const gool::geom::size_t<int> sz = window ? window->get_client_size() : gool::geom::size_t<int>();
  set_size(sz.x, sz.y);
}

raster_window_context::~raster_window_context() { drop_surface(); }

void raster_window_context::drop_surface() {
  if (_surface) cairo_surface_destroy(_surface);
  _surface = nullptr;
}

void raster_window_context::set_size(int width, int height) {
  _width = width;
  _height = height;
  drop_surface();
  _memory.clear();
  if (width <= 0 || height <= 0) return;
  // In 64 bits: a client size read from outside must not wrap the size.
  const uint64_t pixels = uint64_t(width) * uint64_t(height) * 4;
  if (pixels + header_bytes > max_frame_bytes) return;
  _memory.size(int(pixels + header_bytes));
  if (_memory.size() != int(pixels + header_bytes)) {
    _memory.clear();
    return;
  }
  uint8_t* h = _memory.head();
  std::memset(h, 0, header_bytes + 4);
  put32(h, header_bytes);
  put32(h + 4, uint32_t(width));
  put32(h + 8, uint32_t(-height));  // negative: rows top down
  h[12] = 1;                        // planes
  h[14] = 32;                       // bits per pixel
  _surface = cairo_image_surface_create_for_data(h + header_bytes, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  if (cairo_surface_status(_surface) != CAIRO_STATUS_SUCCESS) drop_surface();
}

void raster_window_context::replace_params(const surface_params& p) {
  params = p;
  const gool::geom::size_t<int> sz = _window ? _window->get_client_size() : gool::geom::size_t<int>();
  set_size(sz.x, sz.y);
}

void raster_window_context::present() {
  if (!_surface || !_window) return;
  cairo_surface_flush(_surface);
  const uint8_t* pixels = _memory.head() + header_bytes;
  if (!_window->is_layered()) {
    _window->show_frame(pixels, _width, _height, _width * 4);
    return;
  }
  if (_width <= 0 || _height <= 0) return;
  _window->update_layered(pixels, _width, _height, _width * 4);
}

tool::handle<window_context> make_raster_window_context(window_host* window, const surface_params& p) {
  tool::handle<window_context> c = new raster_window_context(window, p);
  if (!c->usable()) return nullptr;
  return c;
}

}  // namespace xgl
