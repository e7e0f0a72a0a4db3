// The EGL and OpenGL entry points of the OpenGL window contexts, loaded at
// first use rather than linked.
//
// A program that draws through raster (any machine whose only GL is a
// software rasteriser, such as an X server without a GPU) then never loads
// libGL and what it pulls in, and libEGL only where its device list is
// asked for (gl_hardware_device_possible); a machine without either library
// runs with raster windows. egl_lib() loads "libEGL.so.1" once per process
// and binds the EGL functions below, gl_lib() loads "libGL.so.1" and binds
// the GL ones; ok tells whether the library was found and every function
// bound. Both are safe to call from any thread; the first call loads. Each
// slot has the name and type of the function it holds.
#pragma once

#include <EGL/egl.h>
#include <GL/gl.h>

// clang-format off
#define XGL_EGL_FUNCTIONS(F)                                                                                 \
  F(eglBindAPI) F(eglChooseConfig) F(eglCreateContext) F(eglCreateWindowSurface) F(eglDestroyContext)      \
  F(eglDestroySurface) F(eglGetConfigAttrib) F(eglGetError) F(eglGetProcAddress) F(eglInitialize)          \
  F(eglMakeCurrent) F(eglQueryString) F(eglSwapBuffers) F(eglSwapInterval)

#define XGL_GL_FUNCTIONS(F)                                                                                  \
  F(glBindTexture) F(glDeleteTextures) F(glGenTextures) F(glGetString) F(glPixelStorei) F(glReadPixels)    \
  F(glTexImage2D) F(glTexParameteri) F(glViewport)
// clang-format on

#define XGL_GL_SLOT(name) decltype(&::name) name = nullptr;

namespace xgl {

struct egl_library {
  XGL_EGL_FUNCTIONS(XGL_GL_SLOT)
  bool ok = false;
};

struct gl_library {
  XGL_GL_FUNCTIONS(XGL_GL_SLOT)
  bool ok = false;
};

const egl_library& egl_lib();
const gl_library& gl_lib();

}  // namespace xgl
