// Renderbuffers. The canvas records the last bindRenderbuffer so that a
// new drawing buffer, which binds its own depth renderbuffer, can bind the
// script's again. Storage starts zeroed. Sizes past MAX_RENDERBUFFER_SIZE
// and samples past MAX_SAMPLES are refused before GL sees them, and
// storage past the canvas's GL memory budget (webgl_memory.h).
#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"
#include "engine/webgl/webgl_memory.h"
#include "engine/webgl/webgl_pixel_store.h"

namespace webgl {

tool::value WebGL::createRenderbuffer() {
  return run([this] { return generate_object<WebGLRenderbuffer>(_queue, gl_api().GenRenderbuffers); });
}

tool::value WebGL::deleteRenderbuffer(WebGLRenderbuffer* r) {
  return run([r, this] { return delete_object(this, r, "renderbuffer is null"); });
}

tool::value WebGL::isRenderbuffer(const tool::value& v) {
  WebGLRenderbuffer* o = WebGLRenderbuffer::from_value(v, _queue);
  return run([o] { return is_object(o, gl_api().IsRenderbuffer); });
}

tool::value WebGL::bindRenderbuffer(uint32_t target, WebGLRenderbuffer* r) {
  return run([=, this] {
    renderbuffer_target = target;
    bound_renderbuffer = r;
    gl_api().BindRenderbuffer(target, r ? GLuint(r->name) : 0);
    return check_gl_error();
  });
}

tool::value WebGL::getRenderbufferParameter(uint32_t target, uint32_t pname) {
  return run([=] {
    gl_functions& gl = gl_api();
    GLint v = 0;
    if (gl.GetRenderbufferParameteriv) gl.GetRenderbufferParameteriv(target, pname, &v);
    return tool::value(int(v));
  });
}

namespace {

// (GL) Storage of w x h pixels of `samples` samples for the bound
// renderbuffer, checked and within the budget.
template <class F> tool::value renderbuffer_storage(WebGL* g, const char* call, uint32_t target, uint32_t format,
                                                    uint32_t width, uint32_t height, uint32_t samples, F&& allocate) {
  const int64_t w = int32_t(width), h = int32_t(height), n = int32_t(samples);
  call_check c(call);
  if (!c.renderbuffer(g->limits(), w, h, n).ok()) return c.refusal();
  uint32_t name = 0;
  if (!bound_renderbuffer_of(target, name) || !name) return allocate();
  const uint64_t bytes =
      uint64_t(w) * uint64_t(h) * memory_account::renderbuffer_pixel_bytes(format) * uint64_t(n > 1 ? n : 1);
  return within_budget(g->memory(), call, object_kind::renderbuffer, name, 0, bytes, allocate);
}

}  // namespace

tool::value WebGL::renderbufferStorage(uint32_t target, uint32_t internalformat, uint32_t width, uint32_t height) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    return renderbuffer_storage(this, "renderbufferStorage", target, internalformat, width, height, 0, [&] {
      return allocate_cleared([&] { gl.RenderbufferStorage(target, internalformat, GLsizei(width), GLsizei(height)); },
                              [&] { clear_renderbuffer(); });
    });
  });
}

tool::value WebGL::renderbufferStorageMultisample(uint32_t target, uint32_t samples, uint32_t internalformat,
                                                  uint32_t width, uint32_t height) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    if (!gl.RenderbufferStorageMultisample) return error_value("GL_INVALID_OPERATION");
    return renderbuffer_storage(this, "renderbufferStorageMultisample", target, internalformat, width, height, samples,
                                [&] {
                                  return allocate_cleared(
                                      [&] {
                                        gl.RenderbufferStorageMultisample(target, GLsizei(samples), internalformat,
                                                                          GLsizei(width), GLsizei(height));
                                      },
                                      [&] { clear_renderbuffer(); });
                                });
  });
}

}  // namespace webgl
