/*
 * Loads libGL and GLEW at run time and keeps one process-wide table of GL function pointers. The
 * OpenGL 1.1 slots are filled on first use; the later ones stay null until glew_init has run with
 * a current context.
 */
#include "engine/webgl/webgl_gl_api.h"

#include <dlfcn.h>

#include <mutex>

namespace webgl {

namespace {

struct loaded {
  gl_functions f;
  void* gl = nullptr;
  void* glew = nullptr;
  GLenum (*init)() = nullptr;
  std::mutex lock;
};

loaded& library() {
  // Allocated once and not deleted, so the table remains usable while other static objects are
  // destroyed at exit.
  static loaded* l = [] {
    auto* r = new loaded();
    r->gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    r->glew = dlopen("libGLEW.so.2.2", RTLD_NOW | RTLD_GLOBAL);
    // With a library missing, ok stays false and glew_init answers -1.
    if (!r->gl || !r->glew) return r;
    r->init = reinterpret_cast<GLenum (*)()>(dlsym(r->glew, "glewInit"));
    bool all = r->init != nullptr;
#define WEBGL_BIND_GL11(name)                                                  \
  r->f.name = reinterpret_cast<decltype(r->f.name)>(dlsym(r->gl, "gl" #name)); \
  all = all && r->f.name;
    WEBGL_GL11_FUNCTIONS(WEBGL_BIND_GL11)
#undef WEBGL_BIND_GL11
    r->f.ok = all;
    return r;
  }();
  return *l;
}

}  // namespace

gl_functions& gl_api() { return library().f; }

int glew_init() {
  loaded& l = library();
  if (!l.f.ok) return -1;
  std::lock_guard<std::mutex> guard(l.lock);
  // GLEW otherwise skips the entry points of extensions a core context
  // does not list
  if (auto* experimental = static_cast<GLboolean*>(dlsym(l.glew, "glewExperimental"))) *experimental = GL_TRUE;
  // Must precede the copying below: glewInit is what fills the variables the slots are copied
  // from.
  const int r = int(l.init());
// The symbol is GLEW's pointer variable, not the function, hence the extra dereference.
#define WEBGL_COPY_GLEW(name) \
  if (void* slot = dlsym(l.glew, "__glew" #name)) l.f.name = *reinterpret_cast<decltype(l.f.name)*>(slot);
  WEBGL_GLEW_FUNCTIONS(WEBGL_COPY_GLEW)
#undef WEBGL_COPY_GLEW
  return r;
}

}  // namespace webgl
