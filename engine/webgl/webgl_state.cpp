// Rasterization and fragment state, blending and stencil: one GL call a
// command and the error check, GL alone holding the state. The canvas
// keeps only the two unpack flags GL has no parameter for. An entry point
// the driver lacks is never called: the method answers
// "GL_INVALID_OPERATION".
#include <cmath>

#include "engine/webgl/webgl_calls.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"

namespace webgl {

namespace {

// Parameter names that pixelStorei answers itself, without passing them to GL.
constexpr uint32_t unpack_flip_y_name = 0x9240, unpack_premultiply_name = 0x9241, colorspace_name = 0x9243,
                   browser_default_name = 0x9244;

// The clamp of blendColor: above 1 is 1, not below 0 passes, else 0 (a
// NaN fails both tests and passes unchanged).
float unit_clamp(float v) {
  // So 1.5 gives 1, 0.25 stays and -0.25 gives 0. The isnan test is needed because a NaN and a
  // negative number both reach the last line.
  if (v > 1.0f) return 1.0f;
  if (v >= 0.0f) return v;
  return std::isnan(v) ? v : 0.0f;
}

}  // namespace

// Defines one WebGL member that hands a single GL call to run(). The parameter list comes in its
// own parentheses, so its commas do not split the macro's arguments. The lambda copies the
// parameters, and both the entry point and the converted arguments are evaluated inside it, when
// the command runs. A method that must check or record something before its GL call does not fit
// this form and is written out below.
#define WEBGL_STATE_CALL(member, params, fn, ...)                                   \
  tool::value WebGL::member params {                                                \
    return run([=, this] { return call_checked(this, gl_api().fn, __VA_ARGS__); }); \
  }

WEBGL_STATE_CALL(colorMask, (bool r, bool g, bool b, bool a), ColorMask, GLboolean(r), GLboolean(g), GLboolean(b),
                 GLboolean(a))
WEBGL_STATE_CALL(cullFace, (uint32_t mode), CullFace, GLenum(mode))
WEBGL_STATE_CALL(depthFunc, (uint32_t func), DepthFunc, GLenum(func))
WEBGL_STATE_CALL(depthMask, (bool flag), DepthMask, GLboolean(flag))
WEBGL_STATE_CALL(depthRange, (float z_near, float z_far), DepthRangef, z_near, z_far)
WEBGL_STATE_CALL(enable, (uint32_t cap), Enable, GLenum(cap))
WEBGL_STATE_CALL(disable, (uint32_t cap), Disable, GLenum(cap))
WEBGL_STATE_CALL(frontFace, (uint32_t mode), FrontFace, GLenum(mode))
WEBGL_STATE_CALL(hint, (uint32_t target, uint32_t mode), Hint, GLenum(target), GLenum(mode))
WEBGL_STATE_CALL(lineWidth, (float width), LineWidth, width)
WEBGL_STATE_CALL(polygonOffset, (float factor, float units), PolygonOffset, factor, units)
WEBGL_STATE_CALL(sampleCoverage, (float value, bool invert), SampleCoverage, value, GLboolean(invert))
WEBGL_STATE_CALL(blendEquation, (uint32_t mode), BlendEquation, GLenum(mode))
WEBGL_STATE_CALL(blendEquationSeparate, (uint32_t rgb, uint32_t alpha), BlendEquationSeparate, GLenum(rgb),
                 GLenum(alpha))
WEBGL_STATE_CALL(blendFunc, (uint32_t s, uint32_t d), BlendFunc, GLenum(s), GLenum(d))
WEBGL_STATE_CALL(blendFuncSeparate, (uint32_t sr, uint32_t dr, uint32_t sa, uint32_t da), BlendFuncSeparate, GLenum(sr),
                 GLenum(dr), GLenum(sa), GLenum(da))
WEBGL_STATE_CALL(clearStencil, (uint32_t s), ClearStencil, GLint(s))
WEBGL_STATE_CALL(stencilFunc, (uint32_t func, int32_t ref, uint32_t mask), StencilFunc, GLenum(func), ref, GLuint(mask))
WEBGL_STATE_CALL(stencilFuncSeparate, (uint32_t face, uint32_t func, int32_t ref, uint32_t mask), StencilFuncSeparate,
                 GLenum(face), GLenum(func), ref, GLuint(mask))
WEBGL_STATE_CALL(stencilMask, (uint32_t mask), StencilMask, GLuint(mask))
WEBGL_STATE_CALL(stencilMaskSeparate, (uint32_t face, uint32_t mask), StencilMaskSeparate, GLenum(face), GLuint(mask))
WEBGL_STATE_CALL(stencilOp, (uint32_t f, uint32_t zf, uint32_t zp), StencilOp, GLenum(f), GLenum(zf), GLenum(zp))
WEBGL_STATE_CALL(stencilOpSeparate, (uint32_t face, uint32_t f, uint32_t zf, uint32_t zp), StencilOpSeparate,
                 GLenum(face), GLenum(f), GLenum(zf), GLenum(zp))
#undef WEBGL_STATE_CALL

tool::value WebGL::blendColor(float r, float g, float b, float a) {
  // The clamp is applied to each of the four components on its own, alpha included.
  return run([=, this] {
    return call_checked(this, gl_api().BlendColor, unit_clamp(r), unit_clamp(g), unit_clamp(b), unit_clamp(a));
  });
}

tool::value WebGL::isEnabled(uint32_t cap) {
  // The GLboolean is compared with 0 to give the script a true boolean instead of a number.
  return run([cap] { return tool::value(gl_api().IsEnabled(GLenum(cap)) != 0); });
}

tool::value WebGL::pixelStorei(uint32_t pname, int32_t param) {
  return run([=, this] {
    // The two flags are stored in the canvas, and any value but 0 turns them on, so 2 counts as
    // true.
    switch (pname) {
      case unpack_flip_y_name: unpack_flip_y = param != 0; return tool::value();
      case unpack_premultiply_name: unpack_premultiply_alpha = param != 0; return tool::value();
      // Both names are accepted without an error, but the value is ignored and nothing is stored.
      case colorspace_name:
      case browser_default_name: return tool::value();
      // Any other name goes to GL, which judges both name and value; its error, if there is one,
      // becomes the answer.
      default: gl_api().PixelStorei(GLenum(pname), param); return check_gl_error();
    }
  });
}

// A negative size is refused; GL itself keeps a viewport within
// MAX_VIEWPORT_DIMS.
tool::value WebGL::scissor(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  return run([=, this] {
    call_check c("scissor");
    // The sizes arrive unsigned, so a script's -1 is 4294967295 here; the cast back to int32_t
    // makes it -1 again and the check refuses it. The test comes before the GL call, so a refused
    // scissor leaves the GL state as it was.
    if (!c.not_negative("width", int32_t(width)).not_negative("height", int32_t(height)).ok()) return c.refusal();
    return call_checked(this, gl_api().Scissor, x, y, GLsizei(width), GLsizei(height));
  });
}

tool::value WebGL::viewport(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  return run([=, this] {
    // a viewport is drawing: the buffer is shown, though no repaint is asked
    if (render_target) render_target->drawn = true;
    // The mark above is set before this check, so a viewport refused for its size still counts as
    // drawing.
    call_check c("viewport");
    if (!c.not_negative("width", int32_t(width)).not_negative("height", int32_t(height)).ok()) return c.refusal();
    gl_api().Viewport(x, y, GLsizei(width), GLsizei(height));
    return check_gl_error();
  });
}

tool::value WebGL::drawingBufferWidth() {
  return run([this] {
    // This has to come before the read, as the size reported is that of the target itself. If
    // there is still no target afterwards, the answer is 0.
    ensure_render_target();
    return tool::value(render_target ? render_target->size.x : 0);
  });
}

tool::value WebGL::drawingBufferHeight() {
  return run([this] {
    // Same order as for the width, so a script may ask for either one first.
    ensure_render_target();
    return tool::value(render_target ? render_target->size.y : 0);
  });
}

}  // namespace webgl
