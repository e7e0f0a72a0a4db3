// State queries and pixel read-back. VERSION and SHADING_LANGUAGE_VERSION
// answer WebGL's forms with the driver's text in parentheses. Query outputs
// start zeroed, so a pname GL refuses answers zeros rather than stale memory; a list answer is
// sized from GL's own count of it. readPixels writes only into the bytes
// of a writable script view, through GL's bounded read, and never while a
// PIXEL_PACK_BUFFER is bound (GL would take the view's address as an
// offset into it).
#include <utility>
#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"
#include "engine/webgl/webgl_script.h"

namespace webgl {

namespace {

enum class answer : uint8_t { boolean, number, text, integers2, integers4, floats2, floats4, booleans4, integer };

answer kind_of_pname(uint32_t pname) {
  switch (pname) {
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DEPTH_WRITEMASK:
    case GL_STENCIL_TEST:
    case GL_DITHER:
    case GL_BLEND:
    case GL_SCISSOR_TEST:
    case GL_POLYGON_OFFSET_FILL:
    case GL_SAMPLE_COVERAGE_INVERT: return answer::boolean;
    case GL_LINE_WIDTH:
    case GL_DEPTH_CLEAR_VALUE:
    case GL_POLYGON_OFFSET_UNITS:
    case GL_POLYGON_OFFSET_FACTOR:
    case GL_SAMPLE_COVERAGE_VALUE: return answer::number;
    case GL_VENDOR:
    case GL_RENDERER:
    case GL_VERSION:
    case GL_EXTENSIONS:
    case GL_SHADING_LANGUAGE_VERSION: return answer::text;
    case GL_MAX_VIEWPORT_DIMS: return answer::integers2;
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX: return answer::integers4;
    case GL_DEPTH_RANGE:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE: return answer::floats2;
    case GL_COLOR_CLEAR_VALUE:
    case GL_BLEND_COLOR: return answer::floats4;
    case GL_COLOR_WRITEMASK: return answer::booleans4;
    default: return answer::integer;
  }
}

// The values GL writes for a pname of the last row: at least 16 (the
// largest fixed answer, a matrix), or the count GL keeps of a list.
size_t values_written(uint32_t pname) {
  GLenum count = 0;
  switch (pname) {
    case GL_COMPRESSED_TEXTURE_FORMATS: count = GL_NUM_COMPRESSED_TEXTURE_FORMATS; break;
    case GL_SHADER_BINARY_FORMATS: count = GL_NUM_SHADER_BINARY_FORMATS; break;
    case GL_PROGRAM_BINARY_FORMATS: count = GL_NUM_PROGRAM_BINARY_FORMATS; break;
    default: return 16;
  }
  GLint n = 0;
  gl_api().GetIntegerv(count, &n);
  return n > 16 ? size_t(n) : 16;
}

// An array value of the first n values, each made by `make`.
template <class T, class F> tool::value list(const T* values, int n, F&& make) {
  tool::value r = tool::value::make_array(0);
  for (int i = 0; i < n; ++i) r.push(make(values[i]));
  return r;
}

}  // namespace

tool::value WebGL::getError() {
  // a lost context says so once, then has no error
  if (_lost) {
    const bool told = std::exchange(_lost_told, true);
    return tool::value(told ? 0 : 0x9242);
  }
  // commands leave nothing in GL: their left-over errors were recorded
  return run([this] { return tool::value(_recorded.size() ? int(_recorded.remove(0)) : 0); });
}

tool::value WebGL::getParameter(uint32_t pname) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    if (pname == 0x9240) return tool::value(unpack_flip_y);
    if (pname == 0x9241) return tool::value(unpack_premultiply_alpha);
    GLboolean b[16] = {};
    GLfloat f[16] = {};
    switch (kind_of_pname(pname)) {
      case answer::boolean: gl.GetBooleanv(pname, b); return tool::value(b[0] != 0);
      case answer::number: gl.GetFloatv(pname, f); return tool::value(double(f[0]));
      case answer::text: {
        const GLubyte* s = gl.GetString(pname);
        if (!s) return check_gl_error();
        const char* driver = reinterpret_cast<const char*>(s);
        // pages read the versions in WebGL's forms; the driver's text
        // follows in parentheses
        tool::string text(driver);
        if (pname == GL_VERSION)
          text = tool::string::format("WebGL 1.0 (OpenGL ES 2.0 %s)", driver);
        else if (pname == GL_SHADING_LANGUAGE_VERSION)
          text = tool::string::format("WebGL GLSL ES 1.0 (%s)", driver);
        return tool::value(tool::utf8_to_ustring(text.chars()));
      }
      case answer::integers2:
      case answer::integers4: {
        GLint i[16] = {};
        gl.GetIntegerv(pname, i);
        return list(i, kind_of_pname(pname) == answer::integers2 ? 2 : 4, [](GLint v) { return tool::value(int(v)); });
      }
      case answer::floats2:
      case answer::floats4: {
        gl.GetFloatv(pname, f);
        return list(f, kind_of_pname(pname) == answer::floats2 ? 2 : 4,
                    [](GLfloat v) { return tool::value(double(v)); });
      }
      case answer::booleans4: {
        gl.GetBooleanv(pname, b);
        return list(b, 4, [](GLboolean v) { return tool::value(v != 0); });
      }
      case answer::integer: break;
    }
    std::vector<GLint> values(values_written(pname), 0);
    gl.GetIntegerv(pname, values.data());
    return tool::value(int(values[0]));
  });
}

namespace {

enum class sampling : uint8_t { counted, none, unknown };

sampling sampling_of(uint32_t format) {
  switch (format) {
    case GL_RGB8:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_R8:
    case GL_RG8:
    case GL_DEPTH24_STENCIL8:
    case GL_SRGB8_ALPHA8:
    case GL_DEPTH_COMPONENT32F:
    case GL_DEPTH32F_STENCIL8:
    case GL_STENCIL_INDEX8:
    case GL_RGB565: return sampling::counted;
    case GL_RGB:
    case GL_RGBA:
    case GL_R8I:
    case GL_R8UI:
    case GL_R16I:
    case GL_R16UI:
    case GL_R32I:
    case GL_R32UI:
    case GL_RG8I:
    case GL_RG8UI:
    case GL_RG16I:
    case GL_RG16UI:
    case GL_RG32I:
    case GL_RG32UI:
    case GL_RGBA32UI:
    case GL_RGBA16UI:
    case GL_RGBA8UI:
    case GL_RGBA32I:
    case GL_RGBA16I:
    case GL_RGBA8I:
    case GL_RGB10_A2UI: return sampling::none;
    default: return sampling::unknown;
  }
}

}  // namespace

tool::value WebGL::getInternalformatParameter(uint32_t target, uint32_t internalformat, uint32_t pname) {
  return run([=] {
    if (target != GL_RENDERBUFFER) return tool::value::make_null();
    const sampling s = sampling_of(internalformat);
    const tool::value empty = tool::value::make_array(0);
    if (s == sampling::none) return empty;
    if (s == sampling::unknown || pname != GL_SAMPLES) return tool::value::make_null();
    gl_functions& gl = gl_api();
    if (!gl.GetInternalformativ) return empty;
    GLint count = -1;
    gl.GetInternalformativ(target, internalformat, GL_NUM_SAMPLE_COUNTS, 1, &count);
    if (count <= 0) return empty;
    std::vector<GLint> samples(size_t(count), 0);
    gl.GetInternalformativ(target, internalformat, GL_SAMPLES, count, samples.data());
    return list(samples.data(), count, [](GLint v) { return tool::value(int(v)); });
  });
}

tool::value WebGL::getContextAttributes() {
  return run([] {
    tool::value r = tool::value::make_map();
    auto set = [&](const char16_t* k, tool::value v) { r.set_item(tool::value(tool::ustring(k)), v); };
    set(u"alpha", tool::value(true));
    set(u"antialias", tool::value(true));
    set(u"depth", tool::value(true));
    set(u"failIfMajorPerformanceCaveat", tool::value(false));
    set(u"powerPreference", tool::value(tool::ustring(u"high-performance")));
    set(u"premultipliedAlpha", tool::value(true));
    set(u"preserveDrawingBuffer", tool::value(false));
    set(u"stencil", tool::value(true));
    set(u"desynchronized", tool::value(false));
    return r;
  });
}

tool::value WebGL::isContextLost() {
  if (_lost) return tool::value(true);
  return run([this] { return tool::value(!element.ptr() || !view.ptr() || !render_target); });
}

tool::value WebGL::readPixels(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t format, uint32_t type,
                              const tool::value& pixels) {
  byte_view view_bytes = bytes_of(pixels);
  return run([=, this, &view_bytes] {
    const client_memory reach(this);
    if (!reach) return tool::value();
    // a byte string is a copy: what GL wrote would reach no one
    if (!view_bytes.found || !view_bytes.writable) return error_value("readPixels: TypedArray or ArrayBuffer expected");
    gl_functions& gl = gl_api();
    GLint pack_buffer = 0;
    gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    if (pack_buffer || !gl.ReadnPixels) return error_value("GL_INVALID_OPERATION");
    call_check c("readPixels");
    if (!c.not_negative("width", int32_t(width)).not_negative("height", int32_t(height)).ok()) return c.refusal();
    gl.ReadnPixels(x, y, GLsizei(width), GLsizei(height), format, type, GLsizei(view_bytes.length), view_bytes.start);
    return check_gl_error();
  });
}

}  // namespace webgl
