// Buffers. Byte views of the script's data are taken on the UI thread,
// where the script's buffers live, and used by the command while the script
// waits. A source range outside the view is refused ("GL_INVALID_VALUE")
// without a GL call; storage made from a size starts zeroed. A negative
// size or offset is refused ("GL_INVALID_VALUE"), and storage past the
// canvas's GL memory budget ("GL_OUT_OF_MEMORY", webgl_memory.h), before
// GL or the zeroed memory sees it: a size is the script's number, so 2^31
// or 1e300 are asked for as they stand.
#include <cmath>
#include <cstdlib>

#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"
#include "engine/webgl/webgl_memory.h"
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
    call_check c("bindBufferRange");
    if (!c.not_negative("offset", offset).not_negative("size", size).ok()) return c.refusal();
    gl_api().BindBufferRange(target, index, GLuint(b->name), GLintptr(offset), GLsizeiptr(size));
    return check_gl_error();
  });
}

namespace {

// (GL) Storage of `bytes` for the buffer a target has bound, within the
// budget (a target of none is left to GL, which refuses it).
template <class F> tool::value buffer_within_budget(WebGL* g, uint32_t target, uint64_t bytes, F&& allocate) {
  uint32_t name = 0;
  if (!bound_buffer_of(target, name) || !name) return allocate();
  return within_budget(g->memory(), "bufferData", object_kind::buffer, name, 0, bytes, allocate);
}

}  // namespace

tool::value WebGL::bufferData(uint32_t target, const tool::value& size_or_data, const tool::value& usage,
                              const tool::value& src_offset, const tool::value& length) {
  byte_view view = bytes_of(size_or_data);
  const int use = usage.get_int(0);
  if (view.found) {
    const int64_t offset = src_offset.get_int(0);
    const int64_t count = length.type() == tool::value::t_undefined ? int64_t(view.length) : length.get_int(0);
    const bool inside = offset >= 0 && count >= 0 && uint64_t(offset) + uint64_t(count) <= view.length;
    return run([=, this, &view] {
      const client_memory reach(this);
      if (!reach) return tool::value();
      if (!inside) return error_value("GL_INVALID_VALUE");
      return buffer_within_budget(this, target, uint64_t(count), [&] {
        gl_api().BufferData(target, GLsizeiptr(count), view.start + offset, GLenum(use));
        return check_gl_error();
      });
    });
  }
  if (size_or_data.is_number()) {
    // the number as the script gave it (not a NaN: none is 0)
    double asked =
        size_or_data.type() == tool::value::t_int64 ? double(size_or_data.get_int64()) : size_or_data.get_double(0);
    if (std::isnan(asked)) asked = 0;
    return run([=, this] {
      if (asked < 0)
        return error_value(tool::string::format("GL_INVALID_VALUE: bufferData size %g is negative", asked).c_str());
      const uint64_t budget = memory().budget();
      if (asked > double(budget)) return memory().refusal("bufferData", asked);
      const uint64_t size = uint64_t(asked);
      return buffer_within_budget(this, target, size, [&] {
        // calloc's pages are zero without being touched
        void* zeros = size > 0 ? calloc(size_t(size), 1) : nullptr;
        if (size > 0 && !zeros) return error_value("GL_OUT_OF_MEMORY");
        gl_api().BufferData(target, GLsizeiptr(size), zeros, GLenum(use));
        free(zeros);
        return check_gl_error();
      });
    });
  }
  return run([this] { return check_gl_error(); });
}

tool::value WebGL::bufferSubData(uint32_t target, uint32_t offset, const tool::value& data) {
  byte_view view = bytes_of(data);
  return run([=, this, &view] {
    const client_memory reach(this);
    if (!reach) return tool::value();
    if (!view.found) return error_value("bufferSubData: TypedArray expected");
    call_check c("bufferSubData");
    if (!c.not_negative("offset", int32_t(offset)).ok()) return c.refusal();
    gl_api().BufferSubData(target, GLintptr(offset), GLsizeiptr(view.length), view.start);
    return check_gl_error();
  });
}

tool::value WebGL::copyBufferSubData(uint32_t read_target, uint32_t write_target, int64_t read_offset,
                                     int64_t write_offset, int64_t size) {
  return run([=, this] {
    call_check c("copyBufferSubData");
    c.not_negative("readOffset", read_offset).not_negative("writeOffset", write_offset).not_negative("size", size);
    if (!c.ok()) return c.refusal();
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
    const client_memory reach(this);
    if (!reach) return tool::value();
    if (!view.found || !view.writable) return error_value("bufferSubData: TypedArray expected");
    call_check c("getBufferSubData");
    if (!c.not_negative("srcByteOffset", src_offset).ok()) return c.refusal();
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
