// Vertex attributes and uniforms. An attribute array described with no
// ARRAY_BUFFER bound would make GL take the offset as an address, and an
// "fv" list shorter than GL reads would be read past: both are refused
// without a GL call, as is a negative offset (the draws' range checks
// take offsets as they stand) or a stride past WebGL's 255. Outputs GL may
// leave unwritten start at 0.
#include <cstring>

#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"
#include "engine/webgl/webgl_script.h"

namespace webgl {

namespace {

// The strnlen bound stops the scan at 1024 bytes, the size of the buffers the active-info getters
// pass, so a name without a terminator cannot make it read on.
tool::value name_value(const char* bytes) {
  return tool::value(tool::utf8_to_ustring(tool::slice<char>(bytes, uint32_t(strnlen(bytes, 1024)))));
}

tool::value key(const char16_t* k) { return tool::value(tool::ustring(k)); }

// Asks GL itself rather than a tracked copy of the binding, so it belongs inside a command given
// to run, as both pointer calls use it. With b starting at 0, a query that writes nothing counts
// as no buffer bound.
bool array_buffer_bound() {
  GLint b = 0;
  gl_api().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &b);
  return b != 0;
}

}  // namespace

// Shared result of getActiveAttrib and getActiveUniform. Neither checks for a GL error, so an
// index GL refuses comes back as size 0, type 0 and an empty name, taken from the callers' zeroed
// outputs.
tool::value active_info(int32_t size, uint32_t type, const char* name) {
  tool::value r = tool::value::make_map();
  r.set_item(key(u"size"), tool::value(int(size)));
  r.set_item(key(u"type"), tool::value(int(type)));
  r.set_item(key(u"name"), name_value(name));
  return r;
}

// GL applies the binding at the program's next link; a program already linked keeps its present
// locations until then.
tool::value WebGL::bindAttribLocation(WebGLProgram* p, uint32_t index, tool::string name) {
  return run([=, this] {
    if (!p) return error_value("program is null");
    gl_api().BindAttribLocation(GLuint(p->name), index, name.c_str());
    return check_gl_error();
  });
}

// The index is not checked here: GL refuses one at or past its attribute limit, and check_gl_error
// picks that up.
tool::value WebGL::enableVertexAttribArray(uint32_t index) {
  return run([=, this] {
    gl_api().EnableVertexAttribArray(index);
    return check_gl_error();
  });
}

tool::value WebGL::disableVertexAttribArray(uint32_t index) {
  return run([=, this] {
    gl_api().DisableVertexAttribArray(index);
    return check_gl_error();
  });
}

tool::value WebGL::getActiveAttrib(WebGLProgram* p, uint32_t index) {
  return run([=] {
    if (!p) return error_value("program is null");
    char name[1024] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl_api().GetActiveAttrib(GLuint(p->name), index, 1024, &length, &size, &type, name);
    // Keeps the buffer terminated whatever the driver wrote, at the cost of the last byte of a
    // name that fills it.
    name[1023] = 0;
    return active_info(size, type, name);
  });
}

// A name that is no active attribute gives GL's -1, returned as a plain number and not as an
// error.
tool::value WebGL::getAttribLocation(WebGLProgram* p, tool::string name) {
  return run([=] {
    if (!p) return error_value("program is null");
    return tool::value(int(gl_api().GetAttribLocation(GLuint(p->name), name.c_str())));
  });
}

// The parameter decides the script type of the answer: a boolean for the two flags, an integer for
// size, stride, type and buffer binding, and a list of four numbers for the current value. Any
// other parameter is refused before GL sees it.
tool::value WebGL::getVertexAttrib(uint32_t index, uint32_t pname) {
  return run([=] {
    GLint word = 0;
    switch (pname) {
      case GL_VERTEX_ATTRIB_ARRAY_ENABLED:
      case GL_VERTEX_ATTRIB_ARRAY_NORMALIZED:
        gl_api().GetVertexAttribiv(index, pname, &word);
        return tool::value(word != 0);
      case GL_VERTEX_ATTRIB_ARRAY_SIZE:
      case GL_VERTEX_ATTRIB_ARRAY_STRIDE:
      case GL_VERTEX_ATTRIB_ARRAY_TYPE:
      case GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING:
        gl_api().GetVertexAttribiv(index, pname, &word);
        return tool::value(int(word));
      case GL_CURRENT_VERTEX_ATTRIB: {
        GLfloat v[4] = {0, 0, 0, 0};
        gl_api().GetVertexAttribfv(index, pname, v);
        tool::value list = tool::value::make_array(0);
        // Each float widens to a double exactly, so a component set as 0.1 reads back as about
        // 0.100000001.
        for (GLfloat f : v) list.push(tool::value(double(f)));
        return list;
      }
      default: return error_value("GetVertexAttrib: Invalid Enum.");
    }
  });
}

// GL hands the attribute's offset back in the form of a pointer. It is turned into an integer and
// never dereferenced; a refused query leaves it null and gives 0.
tool::value WebGL::getVertexAttribOffset(uint32_t index, uint32_t pname) {
  return run([=] {
    void* pointer = nullptr;
    gl_api().GetVertexAttribPointerv(index, pname, &pointer);
    return tool::value::make_int64(int64_t(reinterpret_cast<intptr_t>(pointer)));
  });
}

// The count n picks the GL entry point, and components past n are ignored. GL then fills the
// missing ones itself: 0 for y and z, 1 for w.
tool::value WebGL::vertexAttribNf(int n, uint32_t index, float x, float y, float z, float w) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    switch (n) {
      case 1: gl.VertexAttrib1f(index, x); break;
      case 2: gl.VertexAttrib2f(index, x, y); break;
      case 3: gl.VertexAttrib3f(index, x, y, z); break;
      default: gl.VertexAttrib4f(index, x, y, z, w); break;
    }
    return check_gl_error();
  });
}

tool::value WebGL::vertexAttribNfv(int n, uint32_t index, tool::array<float> values) {
  return run([=, this] {
    // GL reads n floats from the bare pointer without knowing the list's length, so this must come
    // before the call. Extra values are harmless: with n = 3 and five values, the first three are
    // used.
    if (values.size() < n) return error_value("GL_INVALID_VALUE");
    gl_functions& gl = gl_api();
    const float* v = values.head();
    switch (n) {
      case 1: gl.VertexAttrib1fv(index, v); break;
      case 2: gl.VertexAttrib2fv(index, v); break;
      case 3: gl.VertexAttrib3fv(index, v); break;
      default: gl.VertexAttrib4fv(index, v); break;
    }
    return check_gl_error();
  });
}

tool::value WebGL::vertexAttribPointer(uint32_t index, uint32_t size, uint32_t type, bool normalized, uint32_t stride,
                                       int64_t offset) {
  return run([=, this] {
    call_check c("vertexAttribPointer");
    if (!c.at_most("stride", int32_t(stride), "the largest stride", 255).not_negative("offset", offset).ok())
      return c.refusal();
    // The binding is looked up only once stride and offset have passed, so a stride of 256 is
    // refused as such even with no buffer bound, while 255 goes on to this test.
    if (!array_buffer_bound()) return error_value("GL_INVALID_OPERATION");
    // With a buffer bound, GL takes this pointer argument as a byte offset into that buffer. Size
    // and type go through as given, for GL to judge.
    gl_api().VertexAttribPointer(index, GLint(size), type, normalized ? GL_TRUE : GL_FALSE, GLsizei(stride),
                                 reinterpret_cast<const void*>(intptr_t(offset)));
    return check_gl_error();
  });
}

// The integer form: values reach the shader without conversion to float, hence no normalized flag.
// Its stride, offset and binding checks must stay in step with vertexAttribPointer.
tool::value WebGL::vertexAttribIPointer(uint32_t index, uint32_t size, uint32_t type, uint32_t stride, int64_t offset) {
  return run([=, this] {
    call_check c("vertexAttribIPointer");
    if (!c.at_most("stride", int32_t(stride), "the largest stride", 255).not_negative("offset", offset).ok())
      return c.refusal();
    if (!array_buffer_bound()) return error_value("GL_INVALID_OPERATION");
    gl_api().VertexAttribIPointer(index, GLint(size), type, GLsizei(stride),
                                  reinterpret_cast<const void*>(intptr_t(offset)));
    return check_gl_error();
  });
}

// --- uniforms ----------------------------------------------------------------------------------

tool::value WebGL::getActiveUniform(WebGLProgram* p, uint32_t index) {
  return run([=] {
    if (!p) return error_value("program is null");
    char name[1024] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl_api().GetActiveUniform(GLuint(p->name), index, 1024, &length, &size, &type, name);
    name[1023] = 0;
    return active_info(size, type, name);
  });
}

tool::value WebGL::getUniform(WebGLProgram* p, WebGLUniformLocation* l) {
  return run([=] {
    if (!p) return error_value("program is null");
    if (!l) return error_value("location is null");
    // A location of -1 stands for a name GL did not find, and asking for its value would be a GL
    // error, so the answer is an empty value instead.
    if (l->name < 0) return tool::value();
    // Sixteen floats are the most one uniform can fill, a 4x4 matrix, so GL cannot write past the
    // array; smaller types leave the tail at 0.
    GLfloat v[16] = {};
    gl_api().GetUniformfv(GLuint(p->name), l->name, v);
    tool::value list = tool::value::make_array(0);
    for (GLfloat f : v) list.push(tool::value(double(f)));
    return list;
  });
}

tool::value WebGL::getUniformLocation(WebGLProgram* p, tool::string name) {
  return run([=, this] {
    if (!p) return error_value("program is null");
    const GLint at = gl_api().GetUniformLocation(GLuint(p->name), name.c_str());
    // An object is made even when GL answers -1. The uniform setters can then pass it on, since GL
    // silently ignores location -1, and getUniform tests for it.
    return (new WebGLUniformLocation(_queue, at))->to_value();
  });
}

// GL sets the uniform on the program in use at the time, not on the one the location was looked up
// in. A null location is refused here, whereas one holding -1 sets nothing.
tool::value WebGL::uniformNf(int n, WebGLUniformLocation* l, float x, float y, float z, float w) {
  return run([=, this] {
    if (!l) return error_value("location is null");
    gl_functions& gl = gl_api();
    switch (n) {
      case 1: gl.Uniform1f(l->name, x); break;
      case 2: gl.Uniform2f(l->name, x, y); break;
      case 3: gl.Uniform3f(l->name, x, y, z); break;
      default: gl.Uniform4f(l->name, x, y, z, w); break;
    }
    return check_gl_error();
  });
}

// Integer counterpart of uniformNf; samplers are also set this way, with the texture unit as the
// value.
tool::value WebGL::uniformNi(int n, WebGLUniformLocation* l, int32_t x, int32_t y, int32_t z, int32_t w) {
  return run([=, this] {
    if (!l) return error_value("location is null");
    gl_functions& gl = gl_api();
    switch (n) {
      case 1: gl.Uniform1i(l->name, x); break;
      case 2: gl.Uniform2i(l->name, x, y); break;
      case 3: gl.Uniform3i(l->name, x, y, z); break;
      default: gl.Uniform4i(l->name, x, y, z, w); break;
    }
    return check_gl_error();
  });
}

namespace {

// The vector family: count = elements / n, a list shorter than n sets
// nothing (count 0).
template <class T, class Setter> tool::value uniform_vector(WebGL* g, int n, WebGLUniformLocation* l,
                                                            const tool::array<T>& values, const Setter (&setters)[4]) {
  if (!l) return error_value("location is null");
  // The division drops a partial vector at the end: seven floats with n = 3 give count 2, and the
  // seventh is never read. The table is indexed by n - 1, so n must be 1 to 4.
  setters[n - 1](l->name, GLsizei(values.size() / n), values.head());
  return g->check_gl_error();
}

}  // namespace

tool::value WebGL::uniformNfv(int n, WebGLUniformLocation* l, tool::array<float> values) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    // The order matters, as entry n - 1 must be the setter for n components. The table is filled
    // inside the command, from the same function table the other calls use.
    const decltype(gl.Uniform1fv) setters[4] = {gl.Uniform1fv, gl.Uniform2fv, gl.Uniform3fv, gl.Uniform4fv};
    return uniform_vector(this, n, l, values, setters);
  });
}

tool::value WebGL::uniformNiv(int n, WebGLUniformLocation* l, tool::array<int32_t> values) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    const decltype(gl.Uniform1iv) setters[4] = {gl.Uniform1iv, gl.Uniform2iv, gl.Uniform3iv, gl.Uniform4iv};
    return uniform_vector(this, n, l, values, setters);
  });
}

tool::value WebGL::uniformMatrixNfv(int n, WebGLUniformLocation* l, bool transpose, tool::array<float> values) {
  return run([=, this] {
    if (!l) return error_value("location is null");
    const int size = n * n;
    // Unlike the vector setters, which pass a count of 0 for a short list, this refuses a list
    // without one whole matrix: n = 3 needs nine floats, so eight are refused. The message index n
    // - 2 limits n to 2, 3 or 4.
    if (values.size() < size) {
      static const char* const messages[] = {"Not enough data for UniformMatrix2fv.",
                                             "Not enough data for uniformMatrix3fv.",
                                             "Not enough data for uniformMatrix4fv."};
      return error_value(messages[n - 2]);
    }
    gl_functions& gl = gl_api();
    // Several matrices may come in one list, and a partial one at the end is dropped: 20 floats
    // with n = 3 give 20 / 9 = 2 matrices, leaving two floats unread.
    const GLsizei count = GLsizei(values.size() / size);
    const GLboolean t = transpose ? GL_TRUE : GL_FALSE;
    switch (n) {
      case 2: gl.UniformMatrix2fv(l->name, count, t, values.head()); break;
      case 3: gl.UniformMatrix3fv(l->name, count, t, values.head()); break;
      default: gl.UniformMatrix4fv(l->name, count, t, values.head()); break;
    }
    return check_gl_error();
  });
}

}  // namespace webgl
