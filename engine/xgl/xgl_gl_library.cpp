/*
 * Fills one table of entry points per library through the shared load template. The name lists in
 * the header drive both the slots and the binds, so a name added there is declared and bound
 * together.
 */
#include "engine/xgl/xgl_gl_library.h"

#include "platform/base/pl_system_library.h"

namespace xgl {

namespace {

// The library's functions bound into the slots of a fresh table.
template <class Table, class Bind> Table load(const char* file_name, Bind bind_all) {
  Table t;
  platform::system_library lib(file_name);
  bind_all(lib, t);
  t.ok = lib.ok();
  return t;
}

// Expands inside the lambdas below and relies on their parameters being called lib and t.
#define XGL_GL_BIND(name) lib.bind(t.name, #name);

}  // namespace

const egl_library& egl_lib() {
  static const egl_library f = load<egl_library>(
      "libEGL.so.1", [](platform::system_library& lib, egl_library& t) { XGL_EGL_FUNCTIONS(XGL_GL_BIND) });
  return f;
}

const gl_library& gl_lib() {
  static const gl_library f = load<gl_library>(
      "libGL.so.1", [](platform::system_library& lib, gl_library& t) { XGL_GL_FUNCTIONS(XGL_GL_BIND) });
  return f;
}

}  // namespace xgl
