// Programs and shaders.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_script.h"
#include "engine/webgl/webgl_shader_source.h"

namespace webgl {

namespace {

// strnlen stops at the first NUL or at `max`, so bytes without a terminator are not read past
// their end: 1024 bytes holding "ok" and zeros give two characters.
tool::value text_value(const char* bytes, size_t max) {
  return tool::value(tool::utf8_to_ustring(tool::slice<char>(bytes, uint32_t(strnlen(bytes, max)))));
}

// The buffer starts zeroed, so a query GL refuses gives an empty text; a log longer than 1023
// characters is cut there. `length` only receives GL's count, the text ends at its NUL.
template <class Get> tool::value info_log(Get&& get) {
  char log[1024] = {};
  GLsizei length = 0;
  get(GLsizei(sizeof log), &length, log);
  log[sizeof log - 1] = 0;
  return text_value(log, sizeof log);
}

tool::value log_value(const std::string& log) { return text_value(log.c_str(), log.size()); }

void set_source(GLuint name, const std::string& text) {
  const GLchar* start = text.c_str();
  const GLint length = GLint(text.size());
  gl_api().ShaderSource(name, 1, &start, &length);
}

// The source GL holds for the shader.
std::string source_of(GLuint name) {
  // GL's length counts the terminator: for "abc" it is 4, and the resize below cuts the text back
  // to 3. It is 0 for a shader without source and stays 0 when GL refuses the name.
  GLint length = 0;
  gl_api().GetShaderiv(name, GL_SHADER_SOURCE_LENGTH, &length);
  if (length <= 0) return std::string();
  std::string text(size_t(length), '\0');
  gl_api().GetShaderSource(name, length, nullptr, text.data());
  text.resize(strnlen(text.data(), text.size()));
  return text;
}

// A compile or link, its time charged to the document's budget.
template <class F> void timed_build(document_budget* b, F&& build) {
  // The charge follows the build, so a slow one is paid in full but not cut short here. Without a
  // budget the build runs uncharged.
  const auto started = std::chrono::steady_clock::now();
  build();
  if (b) b->charge_build(std::chrono::steady_clock::now() - started);
}

// What a refused compile leaves in GL: a source that fails, so that GL's
// own status (and a link of the shader) says no as well.
const std::string refused_source = "#version 100\n#error the canvas refused this source\n";

}  // namespace

// --- programs ----------------------------------------------------------------------------------

tool::value WebGL::createProgram() {
  return run([this] {
    std::string refusal;
    if (!_budget->take(object_kind::program, "createProgram", refusal)) return error_value(refusal.c_str());
    const GLuint name = gl_api().CreateProgram();
    // The slot was taken before GL was asked. When GL answers 0 it goes back, or failed creations
    // would use up the budget.
    if (name)
      _queue->counted(object_kind::program, name);
    else
      _budget->give_back(object_kind::program);
    // GL may hand out a deleted program's number again, and deleteProgram leaves this map alone.
    // Without the erase the new program would report the refused link of the former one.
    _program_logs.erase(name);
    return (new WebGLProgram(_queue, int32_t(name)))->to_value();
  });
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
  return run([p, this] {
    if (!p) return error_value("program is null");
    // linkProgram does not call GL for a refused link, so GL's own log would describe an earlier
    // link or none.
    if (auto refused = _program_logs.find(uint32_t(p->name)); refused != _program_logs.end())
      return log_value(refused->second);
    return info_log(
        [p](GLsizei n, GLsizei* len, char* log) { gl_api().GetProgramInfoLog(GLuint(p->name), n, len, log); });
  });
}

tool::value WebGL::getProgramParameter(WebGLProgram* p, uint32_t pname) {
  return run([=, this] {
    if (!p) return error_value("program is null");
    // GL may still report the success of an earlier link, so these two answers are replaced; other
    // names go on to GL. The 1 is the terminator, which GL counts too: a refusal of 20 characters
    // answers 21.
    if (auto refused = _program_logs.find(uint32_t(p->name)); refused != _program_logs.end()) {
      if (pname == GL_LINK_STATUS) return tool::value(false);
      if (pname == GL_INFO_LOG_LENGTH) return tool::value(int(refused->second.size() + 1));
    }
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
    // the name only: the wrapper may be let go while an abandoned link runs
    const GLuint name = GLuint(p->name);
    std::string refusal;
    // The refusal leaves GL untouched: only the map entry marks the program as unlinked for the
    // queries and useProgram. The call answers an empty value, so the page learns of it from the
    // link status and the log.
    if (!_budget->may_build(refusal)) {
      _program_logs[name] = refusal;
      return tool::value();
    }
    _program_logs.erase(name);
    timed_build(_budget.ptr(), [name] { gl_api().LinkProgram(name); });
    return check_gl_error();
  });
}

tool::value WebGL::useProgram(WebGLProgram* p) {
  return run([p, this] {
    // GL may still hold a good executable from an earlier link and would accept the program, so
    // the refusal is enforced here. A link that failed in GL itself is left to GL's own error.
    // Null skips the check and unbinds with name 0.
    if (p && _program_logs.count(uint32_t(p->name)))
      return error_value("GL_INVALID_OPERATION: useProgram: the program did not link");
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
    _shader_logs.erase(uint32_t(s->name));
    s->release_name();
    return check_gl_error();
  });
}

tool::value WebGL::createShader(uint32_t type) {
  return run([type, this] {
    std::string refusal;
    // An invalid `type` makes GL answer 0; the slot taken here is then given back below.
    if (!_budget->take(object_kind::shader, "createShader", refusal)) return error_value(refusal.c_str());
    const GLuint name = gl_api().CreateShader(type);
    if (name)
      _queue->counted(object_kind::shader, name);
    else
      _budget->give_back(object_kind::shader);
    _shader_logs.erase(name);
    return (new WebGLShader(_queue, int32_t(name)))->to_value();
  });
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

// The page's text is read back from GL, overwritten with its translation for the compile, and
// restored last. Without the restore a second compile would translate text already translated, and
// getShaderSource would show it.
tool::value WebGL::compileShader(WebGLShader* s) {
  return run([s, this] {
    if (!s) return error_value("shader is null");
    // the name only: the wrapper may be let go while an abandoned compile runs
    const GLuint name = GLuint(s->name);
    const std::string written = source_of(name);
    translated_shader t = translate_shader(written, _shader_extensions);
    std::string refusal;
    // The budget is asked only once the translation has succeeded, so a faulty source reports its
    // own log and not the budget's. A budget refusal is turned into a failed translation, and both
    // then take the same path below.
    if (t.ok && !_budget->may_build(refusal)) t = translated_shader{false, {}, refusal};
    if (t.ok) {
      set_source(name, t.text);
      timed_build(_budget.ptr(), [name] { gl_api().CompileShader(name); });
      _shader_logs.erase(name);
    } else {
      // Compiling a source that must fail replaces the status of an earlier good compile. It is
      // not charged to the budget, and GL's log of it is hidden by the stored one.
      set_source(name, refused_source);
      gl_api().CompileShader(name);
      _shader_logs[name] = t.log;
    }
    // the source stays what the page wrote (getShaderSource)
    set_source(name, written);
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
    // At most 1024 shaders are listed. `count` stays 0 when GL refuses the program, which gives an
    // empty list.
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
  return run([s, this] {
    if (!s) return tool::value(tool::ustring(u"shader is null"));
    if (auto refused = _shader_logs.find(uint32_t(s->name)); refused != _shader_logs.end())
      return log_value(refused->second);
    return info_log(
        [s](GLsizei n, GLsizei* len, char* log) { gl_api().GetShaderInfoLog(GLuint(s->name), n, len, log); });
  });
}

tool::value WebGL::getShaderParameter(WebGLShader* s, uint32_t pname) {
  return run([=, this] {
    if (!s) return error_value("shader is null");
    // Only the log length needs replacing. The compile status can come from GL, because
    // compileShader made GL fail on the substitute source; a refused link leaves no such trace, so
    // getProgramParameter replaces the status too.
    if (auto refused = _shader_logs.find(uint32_t(s->name));
        refused != _shader_logs.end() && pname == GL_INFO_LOG_LENGTH)
      return tool::value(int(refused->second.size() + 1));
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
    // GL's length already counts the terminator: for "void" it is 5, the buffer gets 6 zeroed
    // bytes, and text_value stops after 4 characters.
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
    // Compared in 64 bits, before the length is narrowed to GLint below; a source of exactly the
    // bound passes.
    if (uint64_t(source.length()) > _source_bound)
      return error_value(tool::string::format("GL_INVALID_VALUE: shaderSource: the source is %llu bytes, above the "
                                              "%llu a shader may hold",
                                              (unsigned long long)source.length(), (unsigned long long)_source_bound)
                             .c_str());
    const GLchar* text = source.c_str();
    const GLint length = GLint(source.length());
    // The text is only stored here. Translation waits for compileShader, which reads it back from
    // GL.
    gl_api().ShaderSource(GLuint(s->name), 1, &text, &length);
    return check_gl_error();
  });
}

}  // namespace webgl
