// Transform feedback. GL alone holds the bound object and whether a
// capture is active or paused; GL's own rules refuse calls out of order.
#include <vector>

#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_script.h"

namespace webgl {

tool::value WebGL::createTransformFeedback() {
  return run([this] { return generate_object<WebGLTransformFeedback>(_queue, gl_api().GenTransformFeedbacks); });
}

tool::value WebGL::deleteTransformFeedback(WebGLTransformFeedback* f) {
  return run([f, this] { return delete_object(this, f, "feedback is null"); });
}

tool::value WebGL::isTransformFeedback(const tool::value& v) {
  // The value is turned into an object before run, so the lambda carries a plain pointer and does
  // not touch the script value.
  WebGLTransformFeedback* o = WebGLTransformFeedback::from_value(v, _queue);
  return run([o] { return is_object(o, gl_api().IsTransformFeedback); });
}

tool::value WebGL::bindTransformFeedback(uint32_t target, WebGLTransformFeedback* f) {
  return run([=, this] {
    // Null binds name 0, which is GL's default transform feedback object.
    return call_checked(this, gl_api().BindTransformFeedback, GLenum(target), f ? GLuint(f->name) : 0u);
  });
}

tool::value WebGL::beginTransformFeedback(uint32_t mode) {
  return run([=, this] { return call_checked(this, gl_api().BeginTransformFeedback, GLenum(mode)); });
}

tool::value WebGL::endTransformFeedback() {
  return run([this] { return call_checked(this, gl_api().EndTransformFeedback); });
}

tool::value WebGL::pauseTransformFeedback() {
  return run([this] { return call_checked(this, gl_api().PauseTransformFeedback); });
}

tool::value WebGL::resumeTransformFeedback() {
  return run([this] { return call_checked(this, gl_api().ResumeTransformFeedback); });
}

tool::value WebGL::transformFeedbackVaryings(WebGLProgram* p, tool::array<tool::string> varyings, uint32_t mode) {
  return run([=, this] {
    // These refusals come before GL is touched: the program's name could not be read from null,
    // and the empty slot has to be tested here because this method calls GL directly instead of
    // through call_checked.
    if (!p) return error_value("program is null");
    gl_functions& gl = gl_api();
    if (!gl.TransformFeedbackVaryings) return error_value("GL_INVALID_OPERATION");
    // Holds only pointers into the captured varyings, which must therefore stay unchanged until
    // the GL call below has returned.
    std::vector<const char*> names;
    for (int i = 0; i < varyings.size(); ++i) names.push_back(varyings[i].c_str());
    // An empty list is passed as count 0 with null, so nothing rests on what data() gives for an
    // empty vector. GL applies the varyings at the program's next link, not to one already linked.
    gl.TransformFeedbackVaryings(GLuint(p->name), GLsizei(names.size()), names.empty() ? nullptr : names.data(), mode);
    return check_gl_error();
  });
}

tool::value WebGL::getTransformFeedbackVarying(WebGLProgram* p, uint32_t index) {
  return run([=] {
    if (!p) return error_value("program is null");
    gl_functions& gl = gl_api();
    // GL writes nothing for an index or program it refuses
    char name[1024] = {};
    // Zeroed, so that a refused index, or a slot left null, ends in an info of size 0, type 0 and
    // an empty name instead of stray stack contents. A name longer than 1023 bytes is cut, as GL
    // keeps the last byte for the terminator.
    GLsizei length = 0, size = 0;
    GLenum type = 0;
    if (gl.GetTransformFeedbackVarying)
      gl.GetTransformFeedbackVarying(GLuint(p->name), index, sizeof name, &length, &size, &type, name);
    return active_info(size, type, name);
  });
}

}  // namespace webgl
