/*
 * Carries cairo frames from memory to a window through EGL and GL. acquire_surface hands out an
 * image surface over _pixels, and present uploads those pixels, then either swaps them onto the
 * window surface or reads them back for the window to show. Which way is taken depends on
 * _surface, settled when create_context tries a window surface first and falls back to an
 * offscreen context. GL objects are made lazily in present and released in drop_context, which has
 * to run before the context is replaced. GL calls need the context current, so the methods that
 * issue them call make_current first.
 */
#include "engine/xgl/xgl_gl_window_context.h"

#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <cstring>

#include "engine/xgl/xgl_egl_display.h"
#include "engine/xgl/xgl_gl_library.h"
#include "engine/xgl/xgl_gl_renderer.h"
#include "platform/display/pl_display.h"

namespace xgl {

namespace {

// Limit on one frame's pixel bytes, kept in 64 bits so that the product of width, height and 4 can
// be compared without wrapping.
constexpr uint64_t max_frame_bytes = uint64_t(1) << 31;

// The framebuffer functions past GL 1.1, found once through EGL.
struct gl_functions {
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;
  bool ok = false;

  // Looks every function up by name; ok holds only when none of them came back null, so callers
  // test one flag instead of ten pointers. The EGL table must be complete by now, since the lookup
  // goes through its slot.
  gl_functions() {
    auto get = [](const char* name) { return egl_lib().eglGetProcAddress(name); };
    gen_framebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
    delete_framebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    bind_framebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
    framebuffer_texture = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(get("glFramebufferTexture2D"));
    gen_renderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
    delete_renderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
    bind_renderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
    renderbuffer_storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
    framebuffer_renderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
    blit_framebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
    ok = gen_framebuffers && delete_framebuffers && bind_framebuffer && framebuffer_texture && gen_renderbuffers &&
         delete_renderbuffers && bind_renderbuffer && renderbuffer_storage && framebuffer_renderbuffer &&
         blit_framebuffer;
  }
};

// Built at the first call and kept for the process; make_gl_window_context checks the EGL table
// before anything gets here.
const gl_functions& gl() {
  static const gl_functions f;
  return f;
}

// Rounds up by doubling: 6 gives 8, 8 stays 8, and zero or a negative count gives 1. The bound on
// p stops the shift before it would overflow int.
int power_of_two_at_least(int n) {
  int p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

}  // namespace

gl_window_context::gl_window_context(window_host* window, const surface_params& p)
    : window_context(p), _window(window) {
  // A power of two lets create_context halve the count step by step and end exactly at 1.
  params.sample_count = power_of_two_at_least(params.sample_count);
  create_context();
}

gl_window_context::~gl_window_context() {
  // a lost canvas's thread that still holds one of its contexts lets go of
  // it through this host no more
  retire_host();
  drop_context();
}

// Works on locals and stores them in the members only once surface and context both exist, so a
// failure leaves the members as they were.
bool gl_window_context::create_window_context(unsigned long x_window) {
  const EGLDisplay d = x11_display();
  XWindowAttributes a{};
  if (d == EGL_NO_DISPLAY || !XGetWindowAttributes(platform::x_display(), x_window, &a) || !a.visual) return false;
  // A window surface needs a configuration of the window's own visual.
  const VisualID visual = XVisualIDFromVisual(a.visual);
  EGLint attrs[17];
  config_attributes(EGL_WINDOW_BIT, params.sample_count, attrs);
  EGLint count = 0;
  // Called without an array, eglChooseConfig reports how many configurations match; the second
  // call fetches them.
  if (!egl_lib().eglChooseConfig(d, attrs, nullptr, 0, &count) || count < 1) return false;
  tool::array<EGLConfig> configs;
  configs.size(count);
  if (!egl_lib().eglChooseConfig(d, attrs, configs.head(), count, &count)) return false;
  EGLConfig chosen = nullptr;
  // Takes the first configuration whose native visual is the window's, which keeps the order of
  // preference in which EGL sorted them.
  for (int i = 0; i < count && !chosen; ++i) {
    EGLint id = 0;
    if (egl_lib().eglGetConfigAttrib(d, configs[i], EGL_NATIVE_VISUAL_ID, &id) && VisualID(id) == visual)
      chosen = configs[i];
  }
  if (!chosen) return false;
  const EGLSurface surface = egl_lib().eglCreateWindowSurface(d, chosen, EGLNativeWindowType(x_window), nullptr);
  if (surface == EGL_NO_SURFACE) return false;
  const EGLContext context = egl_lib().eglCreateContext(d, chosen, EGL_NO_CONTEXT, nullptr);
  // The surface is not yet held by a member, so it has to be destroyed here or it would leak.
  if (context == EGL_NO_CONTEXT) {
    egl_lib().eglDestroySurface(d, surface);
    return false;
  }
  _display = d;
  _config = chosen;
  _surface = surface;
  _context = context;
  return true;
}

// Leaves _surface unset, which is what later sends present down the read-back path. A single
// configuration is enough, as there is no window visual to match.
bool gl_window_context::create_offscreen_context() {
  _display = surfaceless_display();
  if (_display == EGL_NO_DISPLAY) return false;
  EGLint attrs[17];
  config_attributes(EGL_PBUFFER_BIT, params.sample_count, attrs);
  EGLint found = 0;
  if (!egl_lib().eglChooseConfig(_display, attrs, &_config, 1, &found) || found < 1) return false;
  _context = egl_lib().eglCreateContext(_display, _config, EGL_NO_CONTEXT, nullptr);
  return _context != EGL_NO_CONTEXT;
}

// Passing _surface for both drawing and reading also serves the offscreen case, where it is
// EGL_NO_SURFACE.
bool gl_window_context::make_current() {
  return _context != EGL_NO_CONTEXT && egl_lib().eglMakeCurrent(_display, _surface, _surface, _context);
}

// Makes one attempt with the current sample count; create_context decides what to try after a
// failure. A context that exists but cannot be made current still counts as made, with the size,
// sample and stencil values left untouched.
bool gl_window_context::create_native_context() {
  if (!gl().ok) return false;
  // Zero stands for no X window: no host, a host without one, or an earlier fall back to
  // offscreen.
  const unsigned long x_window = _window && !_offscreen ? _window->get_x_window() : 0;
  if (x_window ? !create_window_context(x_window) : !create_offscreen_context()) return false;
  ++_made;
  if (make_current()) {
    // The interval applies to the surface the frames are swapped on.
    _swap_interval = params.disable_vsync ? 0 : 1;
    egl_lib().eglSwapInterval(_display, _swap_interval);
    // The configuration may differ from what was asked for, so the values actually granted are
    // read back. EGL reports 0 samples without multisampling, which is stored as 1.
    EGLint stencil = 0, got_samples = 0;
    egl_lib().eglGetConfigAttrib(_display, _config, EGL_STENCIL_SIZE, &stencil);
    egl_lib().eglGetConfigAttrib(_display, _config, EGL_SAMPLES, &got_samples);
    stencil_bits = stencil;
    sample_count = got_samples > 1 ? got_samples : 1;
    const gool::geom::size_t<int> sz = _window ? _window->get_client_size() : gool::geom::size_t<int>();
    _width = sz.x;
    _height = sz.y;
    gl_lib().glViewport(0, 0, _width, _height);
  }
  // Without a current context the renderer string is not there; the
  // display's device and driver still tell.
  _software = gl_context_is_software(_display);
  return true;
}

// Tries ever fewer samples, then the offscreen path. A request for 6 is rounded to 8 and tried as
// 8, 4, 2 and 1. The lowered count stays in params, so a later call starts from it until
// replace_params sets a new one.
bool gl_window_context::create_context() {
  for (;;) {
    if (create_native_context()) return true;
    destroy_native_context();
    if (params.sample_count <= 1) break;
    params.sample_count /= 2;
  }
  // Without an X window the attempts above were offscreen already, so there is nothing left to
  // try. This test also ends the recursion below, because _offscreen is set by then.
  if (_offscreen || !_window || !_window->get_x_window()) return false;
  // No window surface at any sample count: the frames are read back.
  _offscreen = true;
  return create_context();
}

void gl_window_context::destroy_native_context() {
  if (_context == EGL_NO_CONTEXT && _surface == EGL_NO_SURFACE) return;
  // EGL puts off destroying a context or surface that is still current, so it is released from
  // this thread first.
  egl_lib().eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (_context != EGL_NO_CONTEXT) egl_lib().eglDestroyContext(_display, _context);
  if (_surface != EGL_NO_SURFACE) egl_lib().eglDestroySurface(_display, _surface);
  _context = EGL_NO_CONTEXT;
  _surface = EGL_NO_SURFACE;
}

// The cairo surface draws into the memory of _pixels, so it is destroyed before that memory goes.
void gl_window_context::drop_frame() {
  if (_frame) cairo_surface_destroy(_frame);
  _frame = nullptr;
  _pixels.clear();
}

// Releases the frame, the GL objects and then the context. Safe order matters: the object names
// belong to this context and can be deleted only while it is current.
void gl_window_context::drop_context() {
  drop_frame();
  if (make_current()) {
    if (_texture) gl_lib().glDeleteTextures(1, &_texture);
    if (_read_fbo) gl().delete_framebuffers(1, &_read_fbo);
    if (_draw_fbo) gl().delete_framebuffers(1, &_draw_fbo);
    if (_draw_rb) gl().delete_renderbuffers(1, &_draw_rb);
  }
  // The names mean nothing in the next context, so they are zeroed even when the deletes were
  // skipped; present then makes new objects. The zeroed size makes it allocate renderbuffer
  // storage again.
  _texture = _read_fbo = _draw_fbo = _draw_rb = 0;
  _fb_width = _fb_height = 0;
  destroy_native_context();
}

void gl_window_context::set_active(bool active) {
  if (active) make_current();
}

// A usable size only drops the frame, and the next acquire_surface allocates one that fits. With
// an empty size the context is made again and takes its size from the window's client area.
void gl_window_context::set_size(int width, int height) {
  set_active(true);
  if (width > 0 && height > 0) {
    _width = width;
    _height = height;
    drop_frame();
    return;
  }
  drop_context();
  create_context();
}

void gl_window_context::replace_params(const surface_params& p) {
  params = p;
  // Repeats the constructor's rounding, since the new parameters replace the count that was
  // rounded before.
  params.sample_count = power_of_two_at_least(params.sample_count);
  drop_context();
  create_context();
}

// The surface stays owned by this object and is valid until drop_frame runs, for instance on a
// resize. Repeated calls return the same surface with its earlier contents.
cairo_surface_t* gl_window_context::acquire_surface() {
  if (_context == EGL_NO_CONTEXT || _width <= 0 || _height <= 0) return nullptr;
  if (_frame) return _frame;
  // Widened before multiplying: 40000 by 40000 pixels need 6.4 billion bytes, which int cannot
  // hold. 1920 by 1080 takes 8294400.
  const uint64_t bytes = uint64_t(_width) * uint64_t(_height) * 4;
  if (bytes > max_frame_bytes) return nullptr;
  _pixels.size(int(bytes));
  if (_pixels.size() != int(bytes)) return nullptr;
  _frame = cairo_image_surface_create_for_data(_pixels.head(), CAIRO_FORMAT_ARGB32, _width, _height, _width * 4);
  // cairo reports failure through an error surface rather than null; drop_frame destroys it and
  // resets _frame, so null is returned.
  if (cairo_surface_status(_frame) != CAIRO_STATUS_SUCCESS) drop_frame();
  return _frame;
}

void gl_window_context::present() {
  if (!_frame || !make_current()) return;
  // Finishes any drawing cairo still holds back, so that the upload below reads complete pixels.
  cairo_surface_flush(_frame);
  const gl_functions& f = gl();
  // The texture and the read framebuffer are made together, so one test covers both.
  if (!_texture) {
    gl_lib().glGenTextures(1, &_texture);
    f.gen_framebuffers(1, &_read_fbo);
  }
  gl_lib().glBindTexture(GL_TEXTURE_2D, _texture);
  // The default minifying filter expects mipmaps, and only level 0 is uploaded here.
  gl_lib().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_lib().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_lib().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // cairo's premultiplied ARGB32 is b, g, r, a in memory on this machine.
  gl_lib().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_BGRA, GL_UNSIGNED_BYTE, _pixels.head());
  f.bind_framebuffer(GL_READ_FRAMEBUFFER, _read_fbo);
  f.framebuffer_texture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
  if (_surface != EGL_NO_SURFACE) {
    // The window surface's back buffer, then the swap shows it.
    f.bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_lib().glViewport(0, 0, _width, _height);
    // The image's first row is the top: turned over onto GL's bottom-up rows.
    f.blit_framebuffer(0, 0, _width, _height, 0, _height, _width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Leaves the default framebuffer bound for both drawing and reading.
    f.bind_framebuffer(GL_FRAMEBUFFER, 0);
    egl_lib().eglSwapBuffers(_display, _surface);
    return;
  }
  if (!_draw_fbo) {
    f.gen_framebuffers(1, &_draw_fbo);
    f.gen_renderbuffers(1, &_draw_rb);
  }
  // Storage is allocated anew only when the size has changed since the last frame.
  if (_fb_width != _width || _fb_height != _height) {
    f.bind_renderbuffer(GL_RENDERBUFFER, _draw_rb);
    f.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
    _fb_width = _width;
    _fb_height = _height;
  }
  f.bind_framebuffer(GL_DRAW_FRAMEBUFFER, _draw_fbo);
  f.framebuffer_renderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _draw_rb);
  gl_lib().glViewport(0, 0, _width, _height);
  // The destination's y runs from _height down to 0, so in a 3-row frame image row 0 lands in GL
  // row 2.
  f.blit_framebuffer(0, 0, _width, _height, 0, _height, _width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // No window surface: the frame is read back and shown by the window.
  f.bind_framebuffer(GL_READ_FRAMEBUFFER, _draw_fbo);
  gl_lib().glPixelStorei(GL_PACK_ALIGNMENT, 4);
  tool::array<uint8_t> bottom_up, shown;
  bottom_up.size(_pixels.size());
  shown.size(_pixels.size());
  // GL returns its lowest row first, which after the blit is the image's last row.
  gl_lib().glReadPixels(0, 0, _width, _height, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.head());
  f.bind_framebuffer(GL_FRAMEBUFFER, 0);
  const int stride = _width * 4;
  // Puts the rows back top first: with 3 rows, y = 0 copies row 2, y = 1 row 1 and y = 2 row 0.
  for (int y = 0; y < _height; ++y)
    std::memcpy(shown.head() + size_t(y) * stride, bottom_up.head() + size_t(_height - 1 - y) * stride, size_t(stride));
  if (!_window) return;
  if (_window->is_layered())
    _window->update_layered(shown.head(), _width, _height, stride);
  else
    _window->show_frame(shown.head(), _width, _height, stride);
}

bool gl_window_context::available(tool::string* why) {
  if (_context != EGL_NO_CONTEXT) return true;
  if (why) *why = "the window's OpenGL context is gone";
  return false;
}

void* gl_window_context::create_shared_context() {
  // The window's context is the share partner, so without it there is nothing to share with.
  if (_context == EGL_NO_CONTEXT) return nullptr;
  const EGLContext c = egl_lib().eglCreateContext(_display, _config, _context, nullptr);
  return c == EGL_NO_CONTEXT ? nullptr : c;
}

void gl_window_context::delete_shared_context(void* context) {
  if (context) egl_lib().eglDestroyContext(_display, static_cast<EGLContext>(context));
}

// Binds the given context without a surface, so its user draws into framebuffers of its own. Null
// releases whatever context is current on the calling thread.
void gl_window_context::make_current(void* context) {
  if (_display == EGL_NO_DISPLAY) return;
  egl_lib().eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                           context ? static_cast<EGLContext>(context) : EGL_NO_CONTEXT);
}

tool::handle<window_context> make_gl_window_context(window_host* window, const surface_params& p) {
  // Where EGL lists only software devices the driver is not even loaded.
  if (!p.accept_software && !gl_hardware_device_possible()) return nullptr;
  // The constructor calls through the slots of both tables, so they must be complete before an
  // object is made.
  if (!egl_lib().ok || !gl_lib().ok) return nullptr;
  tool::handle<window_context> c = new gl_window_context(window, p);
  // The constructor cannot return a failure, so usable tells whether a context came out of it. One
  // drawn by software is still returned; software_rendered lets the caller decide.
  if (!c->usable()) return nullptr;
  return c;
}

}  // namespace xgl
