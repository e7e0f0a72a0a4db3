// The EGL displays the OpenGL contexts of the vector back end are made on,
// and the configuration they ask for.
//
// Each display is initialised once for the process's life with the desktop
// GL API bound; EGL_NO_DISPLAY when EGL (xgl_gl_library.h) cannot give it.
// surfaceless_display is Mesa's surfaceless platform (no window system);
// x11_display the X server the windows live on (EGL_NO_DISPLAY headless).
// Both are safe to call from any thread; the first call initialises.
//
// config_attributes fills the attribute list of a configuration with 8
// bits a channel, the sample count (none below 2) and OpenGL rendering, on
// a surface of the given kind.
#pragma once

#include <EGL/egl.h>

namespace xgl {

EGLDisplay surfaceless_display();
EGLDisplay x11_display();

void config_attributes(EGLint surface_bit, int sample_count, EGLint (&out)[17]);

}  // namespace xgl
