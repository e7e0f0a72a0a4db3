// Buffers. Byte views of the script's data are taken on the UI thread,
// where the script's buffers live, and used by the command while the script
// waits. A source range outside the view is refused ("GL_INVALID_VALUE")
// without a GL call; storage made from a size starts zeroed.
#include <cstdlib>

#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_script.h"

namespace webgl {

tool::value WebGL::createBuffer() {
  return run([this] {
    GLuint n = 0;
    gl_api().GenBuffers(1, &n);
    return (new WebGLBuffer(_queue, int32_t(n)))->to_value();
  });
}

tool::value WebGL::deleteBuffer(WebGLBuffer* b) {
  return run([b, this] {
    if (!b) return error_value("buffer is null");
    b->release_name();
    return check_gl_error();
  });
}

tool::value WebGL::isBuffer(const tool::value& v) {
  WebGLBuffer* b = WebGLBuffer::from_value(v, _queue);
  return run([b] { return tool::value(b && gl_api().IsBuffer(GLuint(b->name)) == GL_TRUE); });
}

tool::value WebGL::bindBuffer(uint32_t target, WebGLBuffer* b) {
  return run([=, this] {
    gl_api().BindBuffer(target, b ? GLuint(b->name) : 0);
    return check_gl_error();
  });
}

tool::value WebGL::bindBufferBase(uint32_t target, uint32_t index, WebGLBuffer* b) {
  return run([=, this] {
    gl_api().BindBufferBase(target, index, b ? GLuint(b->name) : 0);
    return check_gl_error();
  });
}

tool::value WebGL::bindBufferRange(uint32_t target, uint32_t index, WebGLBuffer* b, int64_t offset, int64_t size) {
  return run([=, this] {
    if (!b) return error_value("buffer is null");
    gl_api().BindBufferRange(target, index, GLuint(b->name), GLintptr(offset), GLsizeiptr(size));
    return check_gl_error();
  });
}

tool::value WebGL::bufferData(uint32_t target, const tool::value& size_or_data, const tool::value& usage,
                              const tool::value& src_offset, const tool::value& length) {
  byte_view view = bytes_of(size_or_data);
  const int use = usage.get_int(0);
  if (view.found) {
    const int64_t offset = src_offset.get_int(0);
    const int64_t count = length.type() == tool::value::t_undefined ? int64_t(view.length) : length.get_int(0);
    const bool inside = offset >= 0 && count >= 0 && uint64_t(offset) + uint64_t(count) <= view.length;
    return run([=, this, &view] {
      if (!inside) return error_value("GL_INVALID_VALUE");
      gl_api().BufferData(target, GLsizeiptr(count), view.start + offset, GLenum(use));
      return check_gl_error();
    });
  }
  if (size_or_data.is_number()) {
    const int64_t size = size_or_data.get_int(0);
    return run([=, this] {
      // calloc's pages are zero without being touched
      void* zeros = size > 0 ? calloc(size_t(size), 1) : nullptr;
      gl_api().BufferData(target, GLsizeiptr(size), zeros, GLenum(use));
      free(zeros);
      return check_gl_error();
    });
  }
  return run([this] { return check_gl_error(); });
}

tool::value WebGL::bufferSubData(uint32_t target, uint32_t offset, const tool::value& data) {
  byte_view view = bytes_of(data);
  return run([=, this, &view] {
    if (!view.found) return error_value("bufferSubData: TypedArray expected");
    gl_api().BufferSubData(target, GLintptr(offset), GLsizeiptr(view.length), view.start);
    return check_gl_error();
  });
}

tool::value WebGL::copyBufferSubData(uint32_t read_target, uint32_t write_target, int64_t read_offset,
                                     int64_t write_offset, int64_t size) {
  return run([=, this] {
    gl_api().CopyBufferSubData(read_target, write_target, GLintptr(read_offset), GLintptr(write_offset),
                               GLsizeiptr(size));
    return check_gl_error();
  });
}

tool::value WebGL::getBufferSubData(uint32_t target, int64_t src_offset, const tool::value& dst,
                                    const tool::value& dst_offset, const tool::value& length) {
  byte_view view = bytes_of(dst);
  const uint64_t element = uint64_t(view.element_size);
  const uint64_t at = uint64_t(uint32_t(dst_offset.get_int(0))) * element;
  const uint64_t wanted = uint64_t(uint32_t(length.get_int(0))) * element;
  return run([=, this, &view] {
    if (!view.found || !view.writable) return error_value("bufferSubData: TypedArray expected");
    uint64_t count = 0;
    if (at < view.length) count = wanted < view.length - at ? wanted : view.length - at;
    gl_api().GetBufferSubData(target, GLintptr(src_offset), GLsizeiptr(count), view.start + (count ? at : 0));
    return check_gl_error();
  });
}

tool::value WebGL::getBufferParameter(uint32_t target, uint32_t pname) {
  return run([=] {
    GLint v = 0;
    gl_api().GetBufferParameteriv(target, pname, &v);
    return tool::value(int(v));
  });
}

}  // namespace webgl
