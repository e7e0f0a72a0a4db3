// Vertex array objects. A vertex array object holds the attribute arrays
// and the element array binding as GL defines; the canvas keeps no record
// of the bound one (a new drawing buffer leaves it bound).
#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"

namespace webgl {

tool::value WebGL::createVertexArray() {
  return run([this] {
    gl_functions& gl = gl_api();
    if (!gl.GenVertexArrays) return error_value("GL_INVALID_OPERATION");
    GLuint n = 0;
    gl.GenVertexArrays(1, &n);
    return (new WebGLVertexArrayObject(_queue, int32_t(n)))->to_value();
  });
}

tool::value WebGL::deleteVertexArray(WebGLVertexArrayObject* o) {
  return run([o, this] {
    if (!o) return error_value("vertex array is null");
    o->release_name();
    return check_gl_error();
  });
}

tool::value WebGL::isVertexArray(const tool::value& v) {
  return run([v, this] {
    WebGLVertexArrayObject* o = WebGLVertexArrayObject::from_value(v, _queue);
    gl_functions& gl = gl_api();
    return tool::value(o && gl.IsVertexArray && gl.IsVertexArray(GLuint(o->name)) != 0);
  });
}

tool::value WebGL::bindVertexArray(WebGLVertexArrayObject* o) {
  return run([o, this] {
    return call_checked(this, gl_api().BindVertexArray, o ? GLuint(o->name) : 0);
  });
}

tool::value WebGL::vertexAttribDivisor(uint32_t index, uint32_t divisor) {
  return run([=, this] {
    return call_checked(this, gl_api().VertexAttribDivisor, index, divisor);
  });
}

}  // namespace webgl
