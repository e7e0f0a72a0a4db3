// xgl::gl_window_context: the OpenGL kind of window context, over EGL and
// Mesa. cairo draws each frame into an image surface in memory; present
// uploads it into a texture and copies it into the context's framebuffer
// (turned over: GL rows run bottom up), then swaps it onto the window.
//
// A window of the X server gets a GL context on the X display with a
// window surface over its client area (a configuration of the window's own
// visual): present swaps the surface's buffers. Without one (headless runs,
// windows in memory, or an X display on which EGL makes no window surface)
// the context is made on EGL's surfaceless platform: the framebuffer is an
// offscreen one, and present reads it back and hands it to the window to
// show. The configuration asks for the parameters' sample count rounded up
// to a power of two; when no configuration has that many samples the count
// is halved and the context made again, down to one sample. The swap
// interval is 0 when the parameters disable vertical sync, else 1. Each
// context made notes whether a software rasteriser draws it.
//
// Shared contexts (for WebGL) share the window context's objects: made on
// the same display and configuration with the window's context as the
// share context.
#pragma once

#include <EGL/egl.h>

#include "engine/xgl/xgl_window_context.h"

namespace xgl {

class gl_window_context final : public window_context {
 public:
  gl_window_context(window_host* window, const surface_params& p);
  ~gl_window_context() override;

  // An image surface of the context's size for the frame; null without a
  // GL context or for a size whose pixels would pass 2^31 bytes.
  cairo_surface_t* acquire_surface() override;
  void present() override;
  bool usable() override { return _context != EGL_NO_CONTEXT; }
  // The display's device, its driver or the GL renderer is a software
  // rasteriser (xgl_gl_renderer.h).
  bool software_rendered() override { return _software; }
  // A non-empty size keeps the GL context; an empty one makes it again.
  void set_size(int width, int height) override;
  void set_active(bool active) override;
  void replace_params(const surface_params& p) override;

  // Contexts are made while the window's own context lives.
  bool available(tool::string* why = nullptr) override;
  void* create_shared_context() override;
  void delete_shared_context(void* context) override;
  void make_current(void* context) override;

  // The GL context in use, and how many times one was made.
  EGLContext gl_context() const { return _context; }
  int contexts_made() const { return _made; }
  int swap_interval() const { return _swap_interval; }
  // The texture the frames are uploaded into (0 before the first frame).
  unsigned frame_texture() const { return _texture; }
  // Frames are swapped onto the window (else read back and shown).
  bool on_window_surface() const { return _surface != EGL_NO_SURFACE; }

 private:
  bool create_context();
  void drop_context();
  bool create_native_context();
  // The context on the X display over a window surface of the window;
  // false (nothing kept) when EGL cannot make one.
  bool create_window_context(unsigned long x_window);
  // The context on the surfaceless platform.
  bool create_offscreen_context();
  // The context's surface made current (none offscreen).
  bool make_current();
  void destroy_native_context();
  void drop_frame();

  window_host* _window;
  EGLDisplay _display = EGL_NO_DISPLAY;
  EGLConfig _config = nullptr;
  EGLContext _context = EGL_NO_CONTEXT;
  EGLSurface _surface = EGL_NO_SURFACE;
  unsigned _texture = 0, _read_fbo = 0, _draw_fbo = 0, _draw_rb = 0;
  int _fb_width = 0, _fb_height = 0;
  int _swap_interval = -1;
  int _made = 0;
  // The window got no window surface: frames are read back.
  bool _offscreen = false;
  bool _software = false;
  tool::array<uint8_t> _pixels;
  cairo_surface_t* _frame = nullptr;
};

// A GL context for the window when EGL can make one, else nothing; nothing
// at once, without loading a driver, when the parameters do not accept a
// software rasteriser and EGL lists no device but software ones.
tool::handle<window_context> make_gl_window_context(window_host* window, const surface_params& p);

}  // namespace xgl
