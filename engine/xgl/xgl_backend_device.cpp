/*
 * Makes a window's rendering context by falling through a table of factories, then draws frames on
 * the surface that context hands out. Until create_context succeeds, and again after drop_context,
 * resizing, presenting and drawing all answer false. paint and paint_element share draw_frame,
 * which sets up a canvas and a graphics for a single frame; only paint goes on to present.
 */
#include "engine/xgl/xgl_backend_device.h"

#include "engine/tool/tl_assert.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_d3d12_window_context.h"
#include "engine/xgl/xgl_gl_window_context.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_vulkan_shared_window_context.h"
#include "engine/xgl/xgl_vulkan_window_context.h"

namespace xgl {

const backend_device::factories& backend_device::platform_factories() {
  static const factories f = [] {
    factories out;
    out.d3d12 = make_d3d12_window_context;
    out.shared_vulkan = make_vulkan_shared_window_context;
    out.vulkan = make_vulkan_window_context;
    out.opengl = make_gl_window_context;
    out.raster = make_raster_window_context;
    return out;
  }();
  return f;
}

// Makes no context yet. The window is dereferenced here, so it must not be null, and its
// transparency is read once: a later change does not reach this device.
backend_device::backend_device(window_host* window, int requested_kind, bool accept_software, const factories& f)
    : _requested(requested_kind),
      _window(window),
      _transparent(window->is_transparent()),
      _accept_software(accept_software),
      _factories(f) {}

void backend_device::activate() {
  if (_context) _context->set_active(true);
}

bool backend_device::try_kind(const context_factory& make, int kind, const surface_params& p) {
  // Every attempt replaces the context: a failed one leaves none.
  _context = make ? make(_window, p) : tool::handle<window_context>();
  if (_context && !_context->usable()) _context = nullptr;
  // Raster (4) is exempt from the software test, so the last fallback is not refused for drawing
  // in software.
  if (_context && kind != 4 && !p.accept_software && _context->software_rendered()) _context = nullptr;
  if (!_context) return false;
  // Written on success only; after a failure the old number stays, and kind() hides it by testing
  // _context first.
  _kind = kind;
  return true;
}

bool backend_device::create_context() {
  surface_params p;
  p.accept_software = _accept_software;
  int k = _requested;
  // The Direct2D kinds ("dravin-gfx=d2d", "d2d-warp") have no device of
  // this back end: they draw in raster.
  if (k == 2 || k == 3) k = 4;
  // Each failed step rewrites k so that a later test catches it, which makes the order of these
  // blocks matter. A request for 9 where only OpenGL works goes 9, 6, 5 and ends with kind 5.
  if (k == 8 || k == 9) {
    if (try_kind(_factories.d3d12, 8, p)) return true;
    k = 6;
  }
  if (k == 6) {
    if (_window->get_host_gpu_device() && try_kind(_factories.shared_vulkan, 6, p)) return true;
    if (try_kind(_factories.vulkan, 6, p)) return true;
    k = 5;
  }
  if (k == 5) {
    if (try_kind(_factories.opengl, 5, p)) return true;
    k = 4;
  }
  if (k == 4) return try_kind(_factories.raster, 4, p);
  // Reached only by kinds that match no step, such as 0 or 7: nothing was tried, so a context made
  // earlier is still in place and decides the answer.
  return has_context();
}

bool backend_device::drop_context() {
  _context = nullptr;
  return true;
}

bool backend_device::query_native_handle(uintptr_t* out) { return out && _context && _context->native_handle(*out); }

bool backend_device::query_native_info(void* out) { return out && _context && _context->native_info(out); }

bool backend_device::resize(int width, int height) {
  if (!_context) return false;
  _context->set_size(width, height);
  return true;
}

bool backend_device::present() {
  if (!_context) return false;
  _context->present();
  return true;
}

cairo_surface_t* backend_device::acquire_surface() {
  if (!_context) return nullptr;
  _context->set_active(true);
  const gool::geom::size_t<int> sz = _window->get_client_size();
  if (sz.x != _context->width() || sz.y != _context->height()) _context->set_size(sz.x, sz.y);
  return _context->acquire_surface();
}

bool backend_device::draw_frame(const gool::recti& area, bool host_colors, const std::function<void(graphics*)>& body) {
  cairo_surface_t* surface = acquire_surface();
  if (!surface) return false;
  canvas c(surface);
  c.save();
  // The clip covers the whole client area; the frame's own rectangle reaches the graphics only
  // through set_box.
  c.clip_rect(gool::rectf(0, 0, float(client_width()), float(client_height())), false);
  tool::handle<graphics> g = host_colors ? new graphics(&c, argb(0, 0, 0, 0)) : new graphics(_transparent, &c);
  g->set_box(area);
  g->reset_state();
  body(g);
  // The graphics was built on the address of the local canvas, so it is let go first, and body
  // must not keep it.
  g = nullptr;
  c.restore_to_count(0);
  c.flush();
  return true;
}

bool backend_device::paint(const draw_fn& draw, const gool::recti& area) {
  if (area.empty()) return false;
  // The drawing runs the document's handlers, which may end the window and
  // with it the window's hold on this device: the device lives to the end
  // of the frame, and a window that has gone is presented nothing.
  const tool::handle<backend_device> self(this);
  // A surface here proves that _context is set, which the next use of it relies on.
  cairo_surface_t* surface = acquire_surface();
  if (!TOOL_ASSERT(surface)) return false;
  const bool host = _context->presents_on_host();
  if (!draw_frame(area, host, [&](graphics* g) {
        // A window's frame leaves shapes it cannot afford to a worker and
        // is drawn again when they are ready.
        g->defers_costly_shapes = true;
        // The result of draw is dropped: a drawing that answers false is still presented.
        draw(g);
        g->unwind();
      }))
    return false;
  if (!native_window()) return false;
  // present tests _context again, since the drawing may have dropped it.
  return present();
}

bool backend_device::paint_all(const draw_fn& draw) {
  return paint(draw, gool::recti(0, 0, client_width(), client_height()));
}

bool backend_device::paint_element(tool::resource* element, const draw_element_fn& draw, const gool::recti& area) {
  return draw_frame(area, false, [&](graphics* g) { draw(g, element); });
}

}  // namespace xgl
