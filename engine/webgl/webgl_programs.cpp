// Programs and shaders.
#include <cstring>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_script.h"

namespace webgl {

namespace {

tool::value text_value(const char* bytes, size_t max) {
  return tool::value(tool::utf8_to_ustring(tool::slice<char>(bytes, uint32_t(strnlen(bytes, max)))));
}

template <class Get> tool::value info_log(Get&& get) {
  char log[1024] = {};
  GLsizei length = 0;
  get(GLsizei(sizeof log), &length, log);
  log[sizeof log - 1] = 0;
  return text_value(log, sizeof log);
}

}  // namespace

// --- programs ----------------------------------------------------------------------------------

tool::value WebGL::createProgram() {
  return run([this] { return (new WebGLProgram(_queue, int32_t(gl_api().CreateProgram())))->to_value(); });
}

tool::value WebGL::deleteProgram(WebGLProgram* p) {
  return run([p, this] {
    if (!p) return error_value("program is null");
    p->release_name();
    return check_gl_error();
  });
}

tool::value WebGL::isProgram(const tool::value& v) {
  WebGLProgram* p = WebGLProgram::from_value(v, _queue);
  return run([p] { return tool::value(p && gl_api().IsProgram(GLuint(p->name)) == GL_TRUE); });
}

tool::value WebGL::getProgramInfoLog(WebGLProgram* p) {
  return run([p] {
    if (!p) return error_value("program is null");
    return info_log(
        [p](GLsizei n, GLsizei* len, char* log) { gl_api().GetProgramInfoLog(GLuint(p->name), n, len, log); });
  });
}

tool::value WebGL::getProgramParameter(WebGLProgram* p, uint32_t pname) {
  return run([=] {
    if (!p) return error_value("program is null");
    bool boolean = false;
    switch (pname) {
      case GL_DELETE_STATUS:
      case GL_LINK_STATUS:
      case GL_VALIDATE_STATUS: boolean = true; break;
      case GL_ACTIVE_UNIFORM_BLOCKS:
      case GL_INFO_LOG_LENGTH:
      case GL_ATTACHED_SHADERS:
      case GL_ACTIVE_UNIFORMS:
      case GL_ACTIVE_ATTRIBUTES:
      case GL_TRANSFORM_FEEDBACK_BUFFER_MODE:
      case GL_TRANSFORM_FEEDBACK_VARYINGS: break;
      default: return error_value("GetProgramParameter: Invalid Enum.");
    }
    GLint word = 0;
    gl_api().GetProgramiv(GLuint(p->name), pname, &word);
    return boolean ? tool::value(word != 0) : tool::value(int(word));
  });
}

tool::value WebGL::linkProgram(WebGLProgram* p) {
  return run([p, this] {
    if (!p) return error_value("program is null");
    gl_api().LinkProgram(GLuint(p->name));
    return check_gl_error();
  });
}

tool::value WebGL::useProgram(WebGLProgram* p) {
  return run([p, this] {
    gl_api().UseProgram(p ? GLuint(p->name) : 0);
    return check_gl_error();
  });
}

tool::value WebGL::validateProgram(WebGLProgram* p) {
  return run([p, this] {
    if (!p) return error_value("program is null");
    gl_api().ValidateProgram(GLuint(p->name));
    return check_gl_error();
  });
}

// --- shaders -----------------------------------------------------------------------------------

tool::value WebGL::deleteShader(WebGLShader* s) {
  return run([s, this] {
    if (!s) return error_value("shader is null");
    s->release_name();
    return check_gl_error();
  });
}

tool::value WebGL::createShader(uint32_t type) {
  return run([type, this] { return (new WebGLShader(_queue, int32_t(gl_api().CreateShader(type))))->to_value(); });
}

tool::value WebGL::isShader(const tool::value& v) {
  WebGLShader* s = WebGLShader::from_value(v, _queue);
  return run([s] { return tool::value(s && gl_api().IsShader(GLuint(s->name)) == GL_TRUE); });
}

tool::value WebGL::attachShader(WebGLProgram* p, WebGLShader* s) {
  return run([=, this] {
    if (!p) return error_value("program is null");
    if (!s) return error_value("shader is null");
    gl_api().AttachShader(GLuint(p->name), GLuint(s->name));
    return check_gl_error();
  });
}

tool::value WebGL::compileShader(WebGLShader* s) {
  return run([s, this] {
    if (!s) return error_value("shader is null");
    gl_api().CompileShader(GLuint(s->name));
    return check_gl_error();
  });
}

tool::value WebGL::detachShader(WebGLProgram* p, WebGLShader* s) {
  return run([=, this] {
    if (!p) return error_value("program is null");
    if (!s) return error_value("shader is null");
    gl_api().DetachShader(GLuint(p->name), GLuint(s->name));
    return check_gl_error();
  });
}

tool::value WebGL::getAttachedShaders(WebGLProgram* p) {
  return run([p, this] {
    tool::value list = tool::value::make_array(0);
    if (!p) return list;
    std::vector<GLuint> names(1024, 0);
    GLsizei count = 0;
    gl_api().GetAttachedShaders(GLuint(p->name), 1024, &count, names.data());
    for (GLsizei i = 0; i < count && i < 1024; ++i) {
      // the shader belongs to the wrapper createShader made
      auto* s = new WebGLShader(_queue, int32_t(names[size_t(i)]));
      s->owns = false;
      list.push(s->to_value());
    }
    return list;
  });
}

tool::value WebGL::getShaderInfoLog(WebGLShader* s) {
  return run([s] {
    if (!s) return tool::value(tool::ustring(u"shader is null"));
    return info_log(
        [s](GLsizei n, GLsizei* len, char* log) { gl_api().GetShaderInfoLog(GLuint(s->name), n, len, log); });
  });
}

tool::value WebGL::getShaderParameter(WebGLShader* s, uint32_t pname) {
  return run([=] {
    if (!s) return error_value("shader is null");
    bool boolean = false;
    switch (pname) {
      case GL_DELETE_STATUS:
      case GL_COMPILE_STATUS: boolean = true; break;
      case GL_SHADER_TYPE:
      case GL_INFO_LOG_LENGTH:
      case GL_SHADER_SOURCE_LENGTH: break;
      default: return error_value("GetShaderParameter: Invalid Enum.");
    }
    GLint word = 0;
    gl_api().GetShaderiv(GLuint(s->name), pname, &word);
    return boolean ? tool::value(word != 0) : tool::value(int(word));
  });
}

tool::value WebGL::getShaderSource(WebGLShader* s) {
  return run([s] {
    if (!s) return tool::value(tool::ustring(u"shader is null"));
    GLint length = 0;
    gl_api().GetShaderiv(GLuint(s->name), GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 0) return tool::value(tool::ustring());
    std::vector<char> text(size_t(length) + 1, 0);
    gl_api().GetShaderSource(GLuint(s->name), length, nullptr, text.data());
    return text_value(text.data(), size_t(length));
  });
}

tool::value WebGL::getShaderPrecisionFormat(uint32_t shader_type, uint32_t precision_type) {
  return run([=] {
    GLint range[2] = {0, 0}, precision = 0;
    gl_api().GetShaderPrecisionFormat(shader_type, precision_type, range, &precision);
    tool::value r = tool::value::make_map();
    r.set_item(tool::value(tool::ustring(u"rangeMin")), tool::value(int(range[0])));
    r.set_item(tool::value(tool::ustring(u"rangeMax")), tool::value(int(range[1])));
    r.set_item(tool::value(tool::ustring(u"precision")), tool::value(int(precision)));
    return r;
  });
}

tool::value WebGL::shaderSource(WebGLShader* s, tool::string source) {
  return run([=, this] {
    if (!s) return error_value("shader is null");
    const GLchar* text = source.c_str();
    const GLint length = GLint(source.length());
    gl_api().ShaderSource(GLuint(s->name), 1, &text, &length);
    return check_gl_error();
  });
}

}  // namespace webgl
