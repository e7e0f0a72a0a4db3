// xgl::backend_device: the drawing device of one window of the vector back
// end. It chooses the window context that turns the client area into a
// surface, keeps it at the client size, and runs a frame: acquire the
// surface, build a graphics on it, call the window's draw function, close
// what the drawing left open and present.
//
// The context is chosen by the kind the window asks for, trying kinds in
// this order and keeping the first context a factory answers: 8 or 9
// Direct3D 12 (8), then as 6; 6 the shared Vulkan context on the host's GPU
// device (only when the host has one), then Vulkan (both 6), then as 5;
// 5 OpenGL, then as 4; 4 raster. Any other kind makes no context. The
// factories come in a table: this platform's has Direct3D 12 (over the
// platform's software adapter, so only when software is accepted), the
// shared Vulkan context, Vulkan (over the system's loader), OpenGL (over
// EGL) and raster; each kind falls to the next where it makes no context.
// Tests give tables of their own.
//
// A GPU kind's context that a software rasteriser draws
// (window_context::software_rendered) gives no GPU and draws slower than
// raster: it counts as no context, and the choice goes on to the next kind,
// unless the device was made accepting software. The surface parameters
// carry that acceptance to the factories, so that one which can tell
// beforehand that only software would draw answers nothing at once.
#pragma once

#include <functional>

#include "engine/gool/gool_graphics.h"
#include "engine/xgl/xgl_window_context.h"

namespace xgl {

class graphics;

class backend_device : public tool::resource {
 public:
  struct factories {
    context_factory d3d12, shared_vulkan, vulkan, opengl, raster;
  };
  // The kinds this platform can make.
  static const factories& platform_factories();

  using draw_fn = std::function<bool(graphics* gfx)>;
  using draw_element_fn = std::function<bool(graphics* gfx, tool::resource* element)>;

  backend_device(window_host* window, int requested_kind, bool accept_software = false,
                 const factories& f = platform_factories());
  ~backend_device() override = default;

  void activate();
  window_context* context() const { return _context.ptr(); }
  bool is_raster() const { return !_context || !_context->gpu_backed(); }
  bool is_gpu() const { return !is_raster(); }
  bool has_context() const { return !_context.is_null(); }
  // Chooses and makes the context; false when every kind tried failed (or
  // the kind asks for none and there is none).
  bool create_context();
  bool drop_context();
  // The kind in use; 0 without a context.
  int kind() const { return _context ? _kind : 0; }
  bool query_native_handle(uintptr_t* out);
  bool query_native_info(void* out);

  // One presented frame for the rectangle; false for an empty rectangle,
  // without a surface or a canvas, or when the drawing ended the window
  // (nothing is presented then). The device lives to the end of the frame
  // even when the drawing lets the window's hold on it go.
  bool paint(const draw_fn& draw, const gool::recti& area);
  bool paint_all(const draw_fn& draw);
  // One frame drawn for an element into the back buffer, not presented.
  bool paint_element(tool::resource* element, const draw_element_fn& draw, const gool::recti& area);

  bool accepts_software() const { return _accept_software; }

  int client_width() const { return _window->get_client_size().x; }
  int client_height() const { return _window->get_client_size().y; }
  uintptr_t native_window() const { return _window->get_native_window(); }
  bool fit_to_window() { return resize(client_width(), client_height()); }
  bool resize(int width, int height);
  bool present();
  float scale_factor() const { return 1.0f; }

 private:
  // The surface of the next frame, the context held at the client size.
  cairo_surface_t* acquire_surface();
  bool try_kind(const context_factory& make, int kind, const surface_params& p);
  bool draw_frame(const gool::recti& area, bool host_colors, const std::function<void(graphics*)>& body);

  int _requested;
  int _kind = 0;
  tool::handle<window_context> _context;
  window_host* _window;
  bool _transparent;
  bool _accept_software;
  factories _factories;
};

}  // namespace xgl
