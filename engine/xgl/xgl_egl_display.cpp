/*
 * Gets EGL displays through the platform extension, whose entry point is looked up at run time,
 * and writes the attribute list for choosing a configuration. Each display sits in a
 * function-local static, so a failure is remembered too: a first call that finds no display
 * settles the answer for later ones.
 */
#include "engine/xgl/xgl_egl_display.h"

#include <EGL/eglext.h>

#include <cstring>

#include "engine/xgl/xgl_gl_library.h"
#include "platform/display/pl_display.h"

namespace xgl {

namespace {

// An EGL display of a platform, initialised with the desktop GL API bound.
EGLDisplay initialised_display(EGLenum platform, void* native) {
  if (!egl_lib().ok) return EGL_NO_DISPLAY;
  auto get_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl_lib().eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) return EGL_NO_DISPLAY;
  EGLDisplay out = get_display(platform, native, nullptr);
  EGLint major = 0, minor = 0;
  if (out == EGL_NO_DISPLAY || !egl_lib().eglInitialize(out, &major, &minor)) return EGL_NO_DISPLAY;
  if (!egl_lib().eglBindAPI(EGL_OPENGL_API)) return EGL_NO_DISPLAY;
  return out;
}

}  // namespace

EGLDisplay surfaceless_display() {
  static const EGLDisplay d = initialised_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  return d;
}

EGLDisplay x11_display() {
  static const EGLDisplay d = [] {
    _XDisplay* x = platform::x_display();
    // The X connection itself is the native display handed to EGL; without one EGL is not asked.
    return x ? initialised_display(EGL_PLATFORM_X11_KHR, x) : EGL_NO_DISPLAY;
  }();
  return d;
}

// Seventeen entries are eight name and value pairs and the closing EGL_NONE; a new pair means a
// larger array here and in the declaration. A sample_count of 4 gives one sample buffer with 4
// samples, while 1 or less gives 0 and 0.
void config_attributes(EGLint surface_bit, int sample_count, EGLint (&out)[17]) {
  const EGLint samples = sample_count > 1 ? sample_count : 0;
  const EGLint attrs[17] = {EGL_SURFACE_TYPE,
                            surface_bit,
                            EGL_RENDERABLE_TYPE,
                            EGL_OPENGL_BIT,
                            EGL_RED_SIZE,
                            8,
                            EGL_GREEN_SIZE,
                            8,
                            EGL_BLUE_SIZE,
                            8,
                            EGL_ALPHA_SIZE,
                            8,
                            EGL_SAMPLE_BUFFERS,
                            samples ? 1 : 0,
                            EGL_SAMPLES,
                            samples,
                            EGL_NONE};
  std::memcpy(out, attrs, sizeof attrs);
}

}  // namespace xgl
