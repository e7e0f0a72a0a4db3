// Texture objects and parameters. The canvas records the last bindTexture
// (target and texture, whatever the unit) so that a new drawing buffer,
// which binds a texture of its own, can bind it again. A mipmap chain
// counts in the canvas's GL memory budget as a third of its base images (a
// seventh for 3D textures), and is refused past it.
#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_memory.h"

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
  return run([=, this] {
    auto make = [&] { return call_checked(this, gl_api().GenerateMipmap, target); };
    uint32_t name = 0, face = 0;
    const bool texture_target = target == GL_TEXTURE_2D || target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY ||
                                target == GL_TEXTURE_CUBE_MAP;
    if (!texture_target || !bound_texture_of(target, name, face)) return make();
    memory_account& m = memory();
    uint64_t base = 0;
    for (uint32_t f = 0; f < 6; ++f) base += m.held(object_kind::texture, name, memory_account::texture_part(f, 0));
    const uint64_t chain = base / (target == GL_TEXTURE_3D ? 7 : 3);
    return within_budget(m, "generateMipmap", object_kind::texture, name, memory_account::mipmap_part, chain, make);
  });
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
