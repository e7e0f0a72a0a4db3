// The shared steps of the method groups, run on the GL thread inside a
// command: one GL call through an entry point the driver may lack, then
// the error check (a missing entry point is never called and answers
// "GL_INVALID_OPERATION", as GL answers an operation it cannot do); and
// the create, delete and test steps of the wrapper classes.
#pragma once

#include "engine/webgl/webgl_canvas.h"

namespace webgl {

template <class F, class... A> tool::value call_checked(WebGL* g, F* fn, A... args) {
  if (!fn) return error_value("GL_INVALID_OPERATION");
  fn(args...);
  return g->check_gl_error();
}

// A new wrapper of class T over one name the generator makes.
template <class T, class F> tool::value generate_object(deletion_queue* q, F* gen) {
  if (!gen) return error_value("GL_INVALID_OPERATION");
  unsigned int n = 0;
  gen(1, &n);
  return (new T(q, int32_t(n)))->to_value();
}

// A script delete: the text for no object, else the name released once and
// the check.
template <class T> tool::value delete_object(WebGL* g, T* o, const char* no_object) {
  if (!o) return error_value(no_object);
  o->release_name();
  return g->check_gl_error();
}

// A script test: what GL answers for a wrapper's name, false without one.
template <class T, class F> tool::value is_object(T* o, F* is) {
  return tool::value(o && is && is(unsigned(o->name)) != 0);
}

}  // namespace webgl
