/*
 * Finds an EGL display that works without a window and hands out OpenGL contexts that are made
 * current with no surface. Requests for a context pass through prepare, which searches once and
 * remembers success or failure alike. The availability check goes further and tries out one
 * context, keeping that answer separately, so creating a context depends on the search alone. One
 * mutex guards the shared state: the public methods take it, while prepare and make_context expect
 * it to be held already.
 */
#include "engine/xgl/xgl_offscreen_gl.h"

#include "engine/xgl/xgl_egl_display.h"
#include "engine/xgl/xgl_gl_library.h"

namespace xgl {

bool offscreen_gl_host::prepare() {
  if (_prepared) return _display != EGL_NO_DISPLAY && _config;
  // Set before the search, so a failure is final too and is not tried again.
  _prepared = true;
  if (!egl_lib().ok || !gl_lib().ok) {
    _why = "the system's EGL and OpenGL libraries (libEGL.so.1, libGL.so.1) could not be loaded";
    return false;
  }
  EGLint attrs[17];
  config_attributes(EGL_PBUFFER_BIT, 1, attrs);
  for (EGLDisplay d : {surfaceless_display(), x11_display()}) {
    EGLint found = 0;
    EGLConfig c = nullptr;
    // EGL can report success with no matching configuration, so the count is tested as well.
    if (d == EGL_NO_DISPLAY || !egl_lib().eglChooseConfig(d, attrs, &c, 1, &found) || found < 1) continue;
    _display = d;
    _config = c;
    return true;
  }
  _why =
      "EGL offers no display without a window (neither Mesa's surfaceless platform nor the X display) with an "
      "8-bit RGBA OpenGL configuration";
  return false;
}

EGLContext offscreen_gl_host::make_context() {
  return egl_lib().eglCreateContext(_display, _config, EGL_NO_CONTEXT, nullptr);
}

bool offscreen_gl_host::available(tool::string* why) {
  std::lock_guard<std::mutex> g(_lock);
  if (!_probed) {
    _probed = true;
    if (prepare()) {
      const EGLContext c = make_context();
      _ok = c != EGL_NO_CONTEXT;
      if (_ok)
        egl_lib().eglDestroyContext(_display, c);
      else
        _why = tool::string::format("EGL made no OpenGL context (EGL error 0x%04x)", unsigned(egl_lib().eglGetError()));
    }
  }
  if (!_ok && why) *why = _why;
  return _ok;
}

void* offscreen_gl_host::create_shared_context() {
  std::lock_guard<std::mutex> g(_lock);
  if (!prepare()) return nullptr;
  const EGLContext c = make_context();
  return c == EGL_NO_CONTEXT ? nullptr : c;
}

void offscreen_gl_host::delete_shared_context(void* context) {
  std::lock_guard<std::mutex> g(_lock);
  if (context && _display != EGL_NO_DISPLAY) egl_lib().eglDestroyContext(_display, static_cast<EGLContext>(context));
}

void offscreen_gl_host::make_current(void* context) {
  EGLDisplay d = EGL_NO_DISPLAY;
  {
    // The lock covers only the reading of the display, which does not change once chosen, and is
    // not held during the driver call.
    std::lock_guard<std::mutex> g(_lock);
    d = _display;
  }
  if (d == EGL_NO_DISPLAY) return;
  egl_lib().eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE,
                           context ? static_cast<EGLContext>(context) : EGL_NO_CONTEXT);
}

offscreen_gl_host& offscreen_gl() {
  // Never deleted, so the host stays usable while other static objects are destroyed at exit.
  static offscreen_gl_host* h = new offscreen_gl_host();
  return *h;
}

}  // namespace xgl
