// Window contexts of the vector back end: what turns a window's client area
// into a drawing surface and shows what was drawn.
//
// xgl::window_host is what a context and the backend device see of their
// window: its client size, native handle, the GPU device its host may
// share, its transparency, and the platform's ways of showing a finished
// frame (copied onto the window, or as the whole picture of a layered
// window with per-pixel alpha). The platform window implements it; tests
// implement it over memory.
//
// xgl::gl_host is the interface through which WebGL asks a window's context
// for GL contexts that share its objects; only a GL-backed context offers
// them, every other kind answers null (its window lends standalone contexts
// instead, xgl_offscreen_gl.h).
//
// xgl::raster_window_context draws with the CPU into a top-down 32-bit
// bitmap in memory (a 40-byte bitmap header, then the premultiplied BGRA
// rows) and hands it to the window to show. A size whose pixels would not
// fit in 2^31 bytes is refused: the context then has no surface.
#pragma once

#include <cairo.h>

#include <functional>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_gl_host.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "sdk/include/dravin_vulkan.h"

namespace xgl {

class window_host {
 public:
  virtual ~window_host() = default;
  virtual gool::geom::size_t<int> get_client_size() = 0;
  // The platform's window; 0 when the window has none (yet).
  virtual uintptr_t get_native_window() = 0;
  // The window system's id of the client area that GL frames are swapped
  // onto; 0 when there is none (headless runs, windows in memory).
  virtual unsigned long get_x_window() { return 0; }
  // The GPU device the host application shares with the window, if any.
  virtual host_gpu_device* get_host_gpu_device() { return nullptr; }
  virtual bool is_transparent() { return false; }
  // Whether the window is shown with per-pixel alpha (a layered window).
  virtual bool is_layered() { return false; }
  // Copies the frame (premultiplied BGRA rows, top row first, `stride`
  // bytes apart) onto the client area.
  virtual void show_frame(const uint8_t* pixels, int width, int height, int stride) = 0;
  // Replaces the whole picture of a layered window with the frame, at the
  // window's place on the screen.
  virtual void update_layered(const uint8_t* pixels, int width, int height, int stride) = 0;
};

using gl_host = gool::gl_host;

// What a context is made with.
struct surface_params {
  int color_type = 6;  // 32-bit BGRA
  int sample_count = 1;
  bool disable_vsync = false;
  // A GPU kind may be drawn by a software rasteriser. Without it a factory
  // that can tell beforehand that only software would draw answers nothing,
  // and the backend device refuses a context that answers
  // software_rendered.
  bool accept_software = false;
};

class window_context : public tool::resource, public gl_host {
 public:
  explicit window_context(const surface_params& p) : params(p) {}
  ~window_context() override = default;

  // The surface to draw the next frame on (owned by the context; null when
  // there is none).
  virtual cairo_surface_t* acquire_surface() = 0;
  virtual void present() = 0;
  virtual bool usable() = 0;
  virtual void set_size(int width, int height) = 0;
  virtual void set_active(bool) {}
  // Whether the frame is shown by the host application rather than the
  // window.
  virtual bool presents_on_host() { return false; }
  virtual void replace_params(const surface_params& p) = 0;
  virtual bool gpu_backed() { return true; }
  // A GPU kind whose frames a software rasteriser draws (no GPU at all).
  virtual bool software_rendered() { return false; }
  virtual bool native_handle(uintptr_t& out) { return false; }
  virtual bool native_info(void* out) { return false; }

  int width() const { return _width; }
  int height() const { return _height; }

  surface_params params;
  int sample_count = 1;
  int stencil_bits = 0;

 protected:
  int _width = 0, _height = 0;
};

class raster_window_context final : public window_context {
 public:
  static constexpr int header_bytes = 40;

  raster_window_context(window_host* window, const surface_params& p);
  ~raster_window_context() override;

  cairo_surface_t* acquire_surface() override { return _surface; }
  void present() override;
  // The window has a native handle.
  bool usable() override { return _window && _window->get_native_window() != 0; }
  void set_size(int width, int height) override;
  void replace_params(const surface_params& p) override;
  bool gpu_backed() override { return false; }

  // The bitmap: header and pixels (empty without a surface).
  const tool::array<uint8_t>& memory() const { return _memory; }

 private:
  void drop_surface();

  window_host* _window;
  tool::array<uint8_t> _memory;
  cairo_surface_t* _surface = nullptr;
};

// Makes a context of one kind for the window, or nothing.
using context_factory = std::function<tool::handle<window_context>(window_host*, const surface_params&)>;

// The raster factory: a context when it is usable, else nothing.
tool::handle<window_context> make_raster_window_context(window_host* window, const surface_params& p);

}  // namespace xgl
