// Texture objects and parameters. The canvas records the last bindTexture
// (target and texture, whatever the unit) so that a new drawing buffer,
// which binds a texture of its own, can bind it again.
#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"

namespace webgl {

tool::value WebGL::createTexture() {
  return run([this] { return generate_object<WebGLTexture>(_queue, gl_api().GenTextures); });
}

tool::value WebGL::deleteTexture(WebGLTexture* t) {
  return run([t, this] { return delete_object(this, t, "texture is null"); });
}

tool::value WebGL::isTexture(const tool::value& v) {
  WebGLTexture* o = WebGLTexture::from_value(v, _queue);
  return run([o] { return is_object(o, gl_api().IsTexture); });
}

tool::value WebGL::bindTexture(uint32_t target, WebGLTexture* t) {
  return run([=, this] {
    // recorded before GL sees the target, as a rejected one is kept too
    texture_target = target;
    bound_texture = t;
    gl_api().BindTexture(target, t ? GLuint(t->name) : 0);
    return check_gl_error();
  });
}

tool::value WebGL::activeTexture(uint32_t unit) {
  return run([=, this] { return call_checked(this, gl_api().ActiveTexture, unit); });
}

tool::value WebGL::generateMipmap(uint32_t target) {
  return run([=, this] { return call_checked(this, gl_api().GenerateMipmap, target); });
}

tool::value WebGL::getTexParameter(uint32_t target, uint32_t pname) {
  return run([=] {
    GLint v = 0;
    gl_api().GetTexParameteriv(target, pname, &v);
    return tool::value(int(v));
  });
}

tool::value WebGL::texParameterf(uint32_t target, uint32_t pname, float param) {
  return run([=, this] {
    gl_api().TexParameterf(target, pname, param);
    return check_gl_error();
  });
}

tool::value WebGL::texParameteri(uint32_t target, uint32_t pname, int32_t param) {
  return run([=, this] {
    gl_api().TexParameteri(target, pname, param);
    return check_gl_error();
  });
}

}  // namespace webgl
