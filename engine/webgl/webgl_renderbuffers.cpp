// Renderbuffers. The canvas records the last bindRenderbuffer so that a
// new drawing buffer, which binds its own depth renderbuffer, can bind the
// script's again. Storage starts zeroed.
#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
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

tool::value WebGL::renderbufferStorage(uint32_t target, uint32_t internalformat, uint32_t width, uint32_t height) {
  return run([=] {
    gl_functions& gl = gl_api();
    return allocate_cleared([&] { gl.RenderbufferStorage(target, internalformat, GLsizei(width), GLsizei(height)); },
                            [&] { clear_renderbuffer(); });
  });
}

tool::value WebGL::renderbufferStorageMultisample(uint32_t target, uint32_t samples, uint32_t internalformat,
                                                  uint32_t width, uint32_t height) {
  return run([=] {
    gl_functions& gl = gl_api();
    if (!gl.RenderbufferStorageMultisample) return error_value("GL_INVALID_OPERATION");
    return allocate_cleared(
        [&] {
          gl.RenderbufferStorageMultisample(target, GLsizei(samples), internalformat, GLsizei(width), GLsizei(height));
        },
        [&] { clear_renderbuffer(); });
  });
}

}  // namespace webgl
