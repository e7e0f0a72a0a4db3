// Vertex array objects. A vertex array object holds the attribute arrays
// and the element array binding as GL defines; the canvas keeps no record
// of the bound one (a new drawing buffer leaves it bound).
#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"

namespace webgl {

tool::value WebGL::createVertexArray() {
  return run([this] { return generate_object<WebGLVertexArrayObject>(_queue, gl_api().GenVertexArrays); });
}

tool::value WebGL::deleteVertexArray(WebGLVertexArrayObject* o) {
  return run([o, this] { return delete_object(this, o, "vertex array is null"); });
}

tool::value WebGL::isVertexArray(const tool::value& v) {
  // the value is converted on the GL thread
  return run([v, this] { return is_object(WebGLVertexArrayObject::from_value(v, _queue), gl_api().IsVertexArray); });
}

tool::value WebGL::bindVertexArray(WebGLVertexArrayObject* o) {
  return run([o, this] { return call_checked(this, gl_api().BindVertexArray, o ? GLuint(o->name) : 0); });
}

tool::value WebGL::vertexAttribDivisor(uint32_t index, uint32_t divisor) {
  return run([=, this] { return call_checked(this, gl_api().VertexAttribDivisor, index, divisor); });
}

}  // namespace webgl
