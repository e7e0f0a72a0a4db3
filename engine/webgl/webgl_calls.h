// One GL call through an entry point the driver may lack, then the error
// check: a missing entry point is never called and answers
// "GL_INVALID_OPERATION", as GL answers an operation it cannot do. Runs
// on the GL thread inside a command.
#pragma once

#include "engine/webgl/webgl_canvas.h"

namespace webgl {

template <class F, class... A> tool::value call_checked(WebGL* g, F* fn, A... args) {
  if (!fn) return error_value("GL_INVALID_OPERATION");
  fn(args...);
  return g->check_gl_error();
}

}  // namespace webgl
