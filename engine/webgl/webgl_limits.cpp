/*
 * Reads a context's size limits and checks the arguments of a call against them. largest_side maps
 * a texture target to its limit, log2_floor turns that into the highest level, and the texture
 * checks build on both. Every failure goes through call_check::refuse, which keeps the first one,
 * so checks can be chained and the outcome asked for once at the end.
 */
#include "engine/webgl/webgl_limits.h"

#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"

namespace webgl {

namespace {

// A query GL refuses leaves v at 0, and a negative answer is turned into 0 as well, so the checks
// can rely on limits that are not below zero.
int32_t integer_limit(GLenum pname) {
  GLint v = 0;
  gl_api().GetIntegerv(pname, &v);
  return v > 0 ? int32_t(v) : 0;
}

// floor(log2(n)) for n >= 1; 0 below.
int64_t log2_floor(int64_t n) {
  int64_t r = 0;
  // Counts the halvings until 1 is left: 16384 gives 14, and 1000 gives 9, rounding down.
  while (n > 1) {
    n >>= 1;
    ++r;
  }
  return r;
}

// Relies on the six face values being consecutive, from positive X to negative Z.
bool is_cube_face(uint32_t target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// The largest side of a texture target's images and its limit's name; 0
// for a target that is not a texture's.
int64_t largest_side(const context_limits& l, uint32_t target, const char*& name) {
  if (target == GL_TEXTURE_2D || target == GL_TEXTURE_2D_ARRAY) {
    name = "MAX_TEXTURE_SIZE";
    return l.max_texture_size;
  }
  if (target == GL_TEXTURE_CUBE_MAP || is_cube_face(target)) {
    name = "MAX_CUBE_MAP_TEXTURE_SIZE";
    return l.max_cube_map_texture_size;
  }
  if (target == GL_TEXTURE_3D) {
    name = "MAX_3D_TEXTURE_SIZE";
    return l.max_3d_texture_size;
  }
  // Callers test the null name, not the 0, since a known target can also have a limit of 0.
  name = nullptr;
  return 0;
}

}  // namespace

void context_limits::read() {
  max_texture_size = integer_limit(GL_MAX_TEXTURE_SIZE);
  max_cube_map_texture_size = integer_limit(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
  max_3d_texture_size = integer_limit(GL_MAX_3D_TEXTURE_SIZE);
  max_array_texture_layers = integer_limit(GL_MAX_ARRAY_TEXTURE_LAYERS);
  max_renderbuffer_size = integer_limit(GL_MAX_RENDERBUFFER_SIZE);
  max_samples = integer_limit(GL_MAX_SAMPLES);
  // This query writes two numbers, width and height, so it cannot go through integer_limit, which
  // has room for one.
  GLint dims[2] = {0, 0};
  gl_api().GetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  max_viewport_width = dims[0] > 0 ? dims[0] : 0;
  max_viewport_height = dims[1] > 0 ? dims[1] : 0;
  // what GL refused to answer must not be left for the script's next call
  while (gl_api().GetError() != GL_NO_ERROR) {
  }
}

int32_t context_limits::max_drawing_side() const {
  int32_t m = max_texture_size;
  // One limit of 0 makes the result 0. With 16384 for textures and renderbuffers and a viewport of
  // 32768 x 32768 the result is 16384.
  for (int32_t v : {max_renderbuffer_size, max_viewport_width, max_viewport_height})
    if (v < m) m = v;
  return m;
}

void call_check::refuse(const char* error, const tool::string& text) {
  // The test of ok() is what makes the first failure win; an overwrite here would report a later
  // argument instead.
  if (ok()) _refusal = error_value(tool::string::format("%s: %s %s", error, _call, text.c_str()).c_str());
}

call_check& call_check::fail(const char* error, const char* text) {
  refuse(error, tool::string(text));
  return *this;
}

call_check& call_check::not_negative(const char* what, int64_t value) {
  if (ok() && value < 0)
    refuse("GL_INVALID_VALUE", tool::string::format("%s %lld is negative", what, (long long)value));
  return *this;
}

call_check& call_check::at_most(const char* what, int64_t value, const char* bound_name, int64_t bound) {
  // A negative value is refused here under its own text, and ok() below then skips the comparison
  // with the bound.
  not_negative(what, value);
  if (ok() && value > bound)
    refuse("GL_INVALID_VALUE",
           tool::string::format("%s %lld is above %s %lld", what, (long long)value, bound_name, (long long)bound));
  return *this;
}

call_check& call_check::texture_level(const context_limits& l, uint32_t target, int64_t level) {
  const char* name = nullptr;
  const int64_t side = largest_side(l, target, name);
  // An unknown target passes unchecked, which leaves the refusal to GL.
  if (!name) return *this;
  not_negative("level", level);
  // A side of 16384 allows levels up to 14. A limit of 0 gives 0, so level 0 still passes here,
  // and texture_image then stops the sizes.
  const int64_t top = log2_floor(side);
  if (ok() && level > top)
    refuse("GL_INVALID_VALUE",
           tool::string::format("level %lld is above log2(%s) %lld", (long long)level, name, (long long)top));
  return *this;
}

call_check& call_check::texture_image(const context_limits& l, uint32_t target, int64_t level, int64_t width,
                                      int64_t height, int64_t depth) {
  const char* name = nullptr;
  const int64_t side = largest_side(l, target, name);
  if (!name) return *this;
  texture_level(l, target, level);
  // Needed before the shift below, which is undefined for a negative or too large level. A level
  // that passed is at most log2 of the side, so a side of 1 or more does not shrink below 1.
  if (!ok()) return *this;
  // Level 3 under a limit of 16384 allows 2048, and the refusal then names the bound as
  // "MAX_TEXTURE_SIZE >> 3".
  const int64_t at_level = side >> level;
  const tool::string bound = level ? tool::string::format("%s >> %lld", name, (long long)level) : tool::string(name);
  at_most("width", width, bound.c_str(), at_level);
  at_most("height", height, bound.c_str(), at_level);
  // The depth of a 3D texture shrinks with the level like the other sides, while an array keeps
  // its layer count at every level. For other targets the depth is not looked at.
  if (target == GL_TEXTURE_3D)
    at_most("depth", depth, bound.c_str(), at_level);
  else if (target == GL_TEXTURE_2D_ARRAY)
    at_most("depth", depth, "MAX_ARRAY_TEXTURE_LAYERS", l.max_array_texture_layers);
  return *this;
}

call_check& call_check::storage_levels(int64_t levels, int64_t width, int64_t height) {
  // Catches 0 and negative counts with one text, so at_most's own check for negatives has nothing
  // left to report.
  if (ok() && levels < 1) refuse("GL_INVALID_VALUE", tool::string::format("levels %lld is below 1", (long long)levels));
  // 1024 x 512 allows 11 levels: log2 of 1024 is 10, plus 1 for level 0.
  return at_most("levels", levels, "log2 of the larger side + 1", log2_floor(width > height ? width : height) + 1);
}

call_check& call_check::renderbuffer(const context_limits& l, int64_t width, int64_t height, int64_t samples) {
  at_most("width", width, "MAX_RENDERBUFFER_SIZE", l.max_renderbuffer_size);
  at_most("height", height, "MAX_RENDERBUFFER_SIZE", l.max_renderbuffer_size);
  not_negative("samples", samples);
  // Too many samples is an invalid operation, unlike a negative count or an excessive side, which
  // are invalid values; at_most would report the wrong error name.
  if (ok() && samples > l.max_samples)
    refuse("GL_INVALID_OPERATION",
           tool::string::format("samples %lld is above MAX_SAMPLES %d", (long long)samples, l.max_samples));
  return *this;
}

}  // namespace webgl
