// Framebuffers. The canvas records the last bindFramebuffer (one record
// whatever the target) so that a new drawing buffer can bind the script's
// framebuffer again; binding null binds the drawing buffer's own.
#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"

namespace webgl {

tool::value WebGL::createFramebuffer() {
  return run([this] { return generate_object<WebGLFramebuffer>(_queue, gl_api().GenFramebuffers); });
}

tool::value WebGL::deleteFramebuffer(WebGLFramebuffer* f) {
  return run([f, this] { return delete_object(this, f, "framebuffer is null"); });
}

tool::value WebGL::invalidateFramebuffer(uint32_t target, tool::array<uint32_t> attachments) {
  return run([target, attachments, this] {
    // The count and the pointer come from the same captured array, so they agree with each other.
    return call_checked(this, gl_api().InvalidateFramebuffer, target, GLsizei(attachments.size()), attachments.head());
  });
}

tool::value WebGL::isFramebuffer(const tool::value& v) {
  WebGLFramebuffer* o = WebGLFramebuffer::from_value(v, _queue);
  return run([o] { return is_object(o, gl_api().IsFramebuffer); });
}

// Picks the GL name in three steps: the script's framebuffer if one is given, else the drawing
// buffer's own, else 0 when there is no drawing buffer or it has no framebuffer.
tool::value WebGL::bindFramebuffer(uint32_t target, WebGLFramebuffer* f) {
  return run([=, this] {
    // recorded before GL sees the target, as a rejected one is kept too
    framebuffer_target = target;
    // Null is recorded too; it means that the drawing buffer's framebuffer is wanted, not that
    // nothing is bound.
    bound_framebuffer = f;
    GLuint name = 0;
    if (f)
      name = GLuint(f->name);
    else if (render_target && render_target->framebuffer)
      name = GLuint(render_target->framebuffer->name);
    gl_api().BindFramebuffer(target, name);
    return check_gl_error();
  });
}

tool::value WebGL::blitFramebuffer(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t dx0, uint32_t dy0,
                                   uint32_t dx1, uint32_t dy1, uint32_t mask, uint32_t filter) {
  return run([=, this] {
    // Coordinates arrive unsigned but GL takes signed ones. The casts bring negative values back:
    // 0xFFFFFFFF becomes -1.
    return call_checked(this, gl_api().BlitFramebuffer, GLint(x0), GLint(y0), GLint(x1), GLint(y1), GLint(dx0),
                        GLint(dy0), GLint(dx1), GLint(dy1), mask, filter);
  });
}

tool::value WebGL::checkFramebufferStatus(uint32_t target) {
  // The status is the whole answer, as a plain number; GL gives 0 when the call itself is in
  // error, for example for a bad target.
  return run([target] { return tool::value(int(gl_api().CheckFramebufferStatus(target))); });
}

tool::value WebGL::framebufferRenderbuffer(uint32_t target, uint32_t attachment, uint32_t rb_target,
                                           WebGLRenderbuffer* r) {
  return run([=, this] {
    // Name 0 for a null renderbuffer detaches whatever the attachment point held.
    gl_api().FramebufferRenderbuffer(target, attachment, rb_target, r ? GLuint(r->name) : 0);
    return check_gl_error();
  });
}

tool::value WebGL::framebufferTexture2D(uint32_t target, uint32_t attachment, uint32_t tex_target, WebGLTexture* t,
                                        int32_t level) {
  return run([=, this] {
    call_check c("framebufferTexture2D");
    // The level is checked against tex_target, not target, because that one tells which size limit
    // applies. With MAX_TEXTURE_SIZE 16384, levels 0 to 14 pass for TEXTURE_2D. The check also
    // runs for a null texture, which otherwise detaches through name 0.
    if (!c.texture_level(limits(), tex_target, level).ok()) return c.refusal();
    return call_checked(this, gl_api().FramebufferTexture2D, target, attachment, tex_target, t ? GLuint(t->name) : 0,
                        level);
  });
}

tool::value WebGL::framebufferTextureLayer(uint32_t target, uint32_t attachment, WebGLTexture* t, int32_t level,
                                           int32_t layer) {
  return run([=, this] {
    call_check c("framebufferTextureLayer");
    // Only the sign is checked: the call names no texture target, so there is no telling which
    // limit would bound the level or layer. Upper bounds are left to GL.
    if (!c.not_negative("level", level).not_negative("layer", layer).ok()) return c.refusal();
    return call_checked(this, gl_api().FramebufferTextureLayer, target, attachment, t ? GLuint(t->name) : 0, level,
                        layer);
  });
}

tool::value WebGL::getFramebufferAttachmentParameter(uint32_t target, uint32_t attachment, uint32_t pname) {
  return run([=] {
    gl_functions& gl = gl_api();
    // Stays 0 when the slot is null or GL refuses the query, and the script then receives 0.
    GLint v = 0;
    if (gl.GetFramebufferAttachmentParameteriv) gl.GetFramebufferAttachmentParameteriv(target, attachment, pname, &v);
    return tool::value(int(v));
  });
}

}  // namespace webgl
