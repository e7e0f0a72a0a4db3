// Clearing and drawing. Draws are refused before GL sees them when they
// would make GL read client memory: an enabled array without a buffer, a
// vertex or index range past an array's buffer, or indices without an
// element array buffer (GL would take the offset as an address). A
// negative first vertex, count, offset or instance count is refused
// ("GL_INVALID_VALUE") before anything else.
#include <cstring>
#include <vector>

#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"

namespace webgl {

namespace {

int type_bytes(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT: return 2;
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV: return 4;
    case GL_DOUBLE: return 8;
    default: return 4;
  }
}

int64_t buffer_size(gl_functions& gl, GLuint name) {
  GLint was = 0, size = 0;
  gl.GetIntegerv(GL_COPY_READ_BUFFER_BINDING, &was);
  gl.BindBuffer(GL_COPY_READ_BUFFER, name);
  gl.GetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
  gl.BindBuffer(GL_COPY_READ_BUFFER, GLuint(was));
  return size;
}

// Whether vertices 0..last (inclusive) of every enabled array lie in its
// buffer, and, for an array with a divisor, the elements of `instances`
// instances; `none` when no vertex is read.
bool arrays_hold(gl_functions& gl, int64_t last, bool none, int64_t instances = 1) {
  GLint count = 0;
  gl.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
  for (GLuint i = 0; i < GLuint(count); ++i) {
    GLint enabled = 0, buffer = 0, size = 4, type = GL_FLOAT, stride = 0, divisor = 0;
    gl.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    if (!enabled) continue;
    gl.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    if (!buffer) return false;
    if (none) continue;
    gl.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    gl.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    gl.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    gl.GetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
    void* pointer = nullptr;
    gl.GetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    const uint64_t element = uint64_t(size == GL_BGRA ? 4 : size > 0 ? size : 0) * uint64_t(type_bytes(GLenum(type)));
    const uint64_t step = stride > 0 ? uint64_t(stride) : element;
    const uint64_t vertex = uint64_t(divisor ? (instances > 0 ? (instances - 1) / divisor : 0) : last);
    // offsets are never negative (vertexAttribPointer refuses them), and
    // each term stays below 2^63: the sum cannot wrap
    const uint64_t offset = uint64_t(reinterpret_cast<uintptr_t>(pointer));
    const int64_t size_of = buffer_size(gl, GLuint(buffer));
    if (offset > uint64_t(size_of) || vertex * step + element > uint64_t(size_of) - offset) return false;
  }
  return true;
}

}  // namespace

tool::value WebGL::clear(uint32_t mask) {
  return run([this, mask] {
    if (render_target) render_target->drawn = true;
    repaint_requested = true;
    gl_api().Clear(mask);
    return check_gl_error();
  });
}

tool::value WebGL::clearColor(float r, float g, float b, float a) {
  return run([=, this] {
    gl_api().ClearColor(r, g, b, a);
    return check_gl_error();
  });
}

tool::value WebGL::clearDepth(float d) {
  return run([=, this] {
    gl_api().ClearDepth(double(d));
    return check_gl_error();
  });
}

namespace {

// The values GL reads for the buffer kind; 0 for a kind GL refuses.
int values_read(uint32_t buffer) {
  switch (buffer) {
    case GL_COLOR: return 4;
    case GL_DEPTH:
    case GL_STENCIL: return 1;
    default: return 0;
  }
}

template <class T, class F> tool::value clear_buffer(WebGL* g, uint32_t buffer, tool::array<T>& values, F&& call) {
  const int need = values_read(buffer);
  if (values.size() < need) return error_value("GL_INVALID_VALUE");
  // a kind GL refuses reads nothing, but never let it read past the list
  T padded[4] = {};
  for (int i = 0; i < values.size() && i < 4; ++i) padded[i] = values[i];
  call(need ? values.head() : padded);
  return g->check_gl_error();
}

}  // namespace

tool::value WebGL::clearBufferfv(uint32_t buffer, int32_t drawbuffer, tool::array<float> values) {
  return run([=, this]() mutable {
    return clear_buffer(this, buffer, values, [&](const float* v) { gl_api().ClearBufferfv(buffer, drawbuffer, v); });
  });
}

tool::value WebGL::clearBufferiv(uint32_t buffer, int32_t drawbuffer, tool::array<int32_t> values) {
  return run([=, this]() mutable {
    return clear_buffer(this, buffer, values, [&](const int32_t* v) { gl_api().ClearBufferiv(buffer, drawbuffer, v); });
  });
}

tool::value WebGL::clearBufferuiv(uint32_t buffer, int32_t drawbuffer, tool::array<uint32_t> values) {
  return run([=, this]() mutable {
    return clear_buffer(this, buffer, values,
                        [&](const uint32_t* v) { gl_api().ClearBufferuiv(buffer, drawbuffer, v); });
  });
}

tool::value WebGL::clearBufferfi(uint32_t buffer, int32_t drawbuffer, float depth, int32_t stencil) {
  return run([=, this] {
    gl_api().ClearBufferfi(buffer, drawbuffer, depth, stencil);
    return check_gl_error();
  });
}

namespace {

// Whether a draw of `count` vertices from `first` reads only buffers.
bool vertices_hold(gl_functions& gl, int32_t first, uint32_t count, int64_t instances) {
  if (first < 0 || int32_t(count) < 0) return true;  // GL refuses these itself
  return arrays_hold(gl, int64_t(first) + int64_t(count) - 1, count == 0 || instances == 0, instances);
}

// Whether a draw of `count` indices at `offset` reads only buffers: the
// element array buffer holds the indices, the arrays every vertex they name.
bool indices_hold(gl_functions& gl, uint32_t count, uint32_t type, int64_t offset, int64_t instances) {
  GLint elements = 0;
  gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
  if (!elements) return false;
  const int size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_INT ? 4 : 0;
  if (!size || int32_t(count) <= 0 || offset < 0) return arrays_hold(gl, 0, true);
  const int64_t bytes = int64_t(count) * size, held = buffer_size(gl, GLuint(elements));
  if (offset > held || bytes > held - offset) return false;
  std::vector<uint8_t> indices{};
  indices.resize(size_t(bytes));
  gl.GetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, bytes, indices.data());
  int64_t last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    if (size == 1)
      v = indices[i];
    else if (size == 2) {
      uint16_t s;
      memcpy(&s, &indices[size_t(i) * 2], 2);
      v = s;
    } else
      memcpy(&v, &indices[size_t(i) * 4], 4);
    if (int64_t(v) > last) last = v;
  }
  return arrays_hold(gl, last, instances == 0, instances);
}

}  // namespace

namespace {

// The sign checks of a draw; the first that fails refuses it.
tool::value draw_refusal(const char* call, int64_t first, int64_t count, int64_t offset, int64_t instances) {
  call_check c(call);
  c.not_negative("first", first).not_negative("count", count).not_negative("offset", offset);
  return c.not_negative("instanceCount", instances).refusal();
}

}  // namespace

tool::value WebGL::drawArrays(uint32_t mode, int32_t first, uint32_t count) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    if (tool::value r = draw_refusal("drawArrays", first, int32_t(count), 0, 0); !r.is_undefined()) return r;
    if (!vertices_hold(gl, first, count, 1)) return error_value("GL_INVALID_OPERATION");
    gl.DrawArrays(mode, first, GLsizei(count));
    return check_gl_error();
  });
}

tool::value WebGL::drawElements(uint32_t mode, uint32_t count, uint32_t type, int64_t offset) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    if (tool::value r = draw_refusal("drawElements", 0, int32_t(count), offset, 0); !r.is_undefined()) return r;
    if (!indices_hold(gl, count, type, offset, 1)) return error_value("GL_INVALID_OPERATION");
    gl.DrawElements(mode, GLsizei(count), type, reinterpret_cast<const void*>(intptr_t(offset)));
    return check_gl_error();
  });
}

tool::value WebGL::drawArraysInstanced(uint32_t mode, int32_t first, uint32_t count, uint32_t instances) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    if (!gl.DrawArraysInstanced) return error_value("GL_INVALID_OPERATION");
    if (tool::value r = draw_refusal("drawArraysInstanced", first, int32_t(count), 0, int32_t(instances));
        !r.is_undefined())
      return r;
    if (!vertices_hold(gl, first, count, instances)) return error_value("GL_INVALID_OPERATION");
    gl.DrawArraysInstanced(mode, first, GLsizei(count), GLsizei(instances));
    return check_gl_error();
  });
}

tool::value WebGL::drawElementsInstanced(uint32_t mode, uint32_t count, uint32_t type, int64_t offset,
                                         uint32_t instances) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    if (!gl.DrawElementsInstanced) return error_value("GL_INVALID_OPERATION");
    if (tool::value r = draw_refusal("drawElementsInstanced", 0, int32_t(count), offset, int32_t(instances));
        !r.is_undefined())
      return r;
    if (!indices_hold(gl, count, type, offset, instances)) return error_value("GL_INVALID_OPERATION");
    gl.DrawElementsInstanced(mode, GLsizei(count), type, reinterpret_cast<const void*>(intptr_t(offset)),
                             GLsizei(instances));
    return check_gl_error();
  });
}

tool::value WebGL::drawBuffers(tool::array<uint32_t> buffers) {
  return run([buffers, this] {
    gl_api().DrawBuffers(GLsizei(buffers.size()), buffers.head());
    return check_gl_error();
  });
}

tool::value WebGL::finish() {
  return run([this] {
    gl_api().Finish();
    return check_gl_error();
  });
}

tool::value WebGL::flush() {
  return run([this] {
    gl_api().Flush();
    return check_gl_error();
  });
}

}  // namespace webgl
