/*
 * Turns GL formats into byte counts and keeps a running total of them for one canvas. An
 * allocation is sized from its format, tested against the budget next to what is already held,
 * run, and only then recorded. The total and the per-object part lists change together, so the
 * total equals the sum of the recorded parts whenever a method returns. The budget tests change
 * nothing, so a refused or failed allocation leaves the account as it was.
 */
#include "engine/webgl/webgl_memory.h"

#include <cmath>

#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_pixel_store.h"

namespace webgl {

namespace {

// The width of the largest entries in the table below: four channels of 32 bits.
constexpr uint64_t widest_texel = 16;

// The bytes of a texel of a sized internal format; 0 for any other.
uint64_t sized_bytes(uint32_t f) {
  // Here 0 is a signal to the callers to try their next rule, never a real size.
  switch (f) {
    case GL_R8:
    case GL_R8I:
    case GL_R8UI:
    case GL_R8_SNORM:
    case GL_ALPHA8:
    case GL_LUMINANCE8:
    case GL_STENCIL_INDEX8: return 1;
    case GL_RG8:
    case GL_RG8I:
    case GL_RG8UI:
    case GL_RG8_SNORM:
    case GL_R16F:
    case GL_R16I:
    case GL_R16UI:
    case GL_RGB565:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_DEPTH_COMPONENT16:
    case GL_LUMINANCE8_ALPHA8: return 2;
    case GL_RGB8:
    case GL_SRGB8:
    case GL_RGB8I:
    case GL_RGB8UI:
    case GL_RGB8_SNORM: return 3;
    case GL_RGBA8:
    case GL_SRGB8_ALPHA8:
    case GL_RGBA8I:
    case GL_RGBA8UI:
    case GL_RGBA8_SNORM:
    case GL_RGB10_A2:
    case GL_RGB10_A2UI:
    case GL_RG16F:
    case GL_RG16I:
    case GL_RG16UI:
    case GL_R32F:
    case GL_R32I:
    case GL_R32UI:
    case GL_R11F_G11F_B10F:
    case GL_RGB9_E5:
    // 24 bits of depth are charged as a full 32-bit word, the same as when 8 stencil bits share
    // it.
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
    case GL_DEPTH_COMPONENT32F:
    case GL_DEPTH24_STENCIL8: return 4;
    case GL_RGB16F:
    case GL_RGB16I:
    case GL_RGB16UI: return 6;
    case GL_RGBA16F:
    case GL_RGBA16I:
    case GL_RGBA16UI:
    case GL_RG32F:
    case GL_RG32I:
    case GL_RG32UI:
    case GL_DEPTH32F_STENCIL8: return 8;
    case GL_RGB32F:
    case GL_RGB32I:
    case GL_RGB32UI: return 12;
    case GL_RGBA32F:
    case GL_RGBA32I:
    case GL_RGBA32UI: return 16;
    default: return 0;
  }
}

// An internal format without a size of its own: its texels are as wide as
// the upload's pixels.
bool unsized(uint32_t f) {
  // Compressed formats are in neither table, so they give false and texel_bytes charges them the
  // widest size.
  switch (f) {
    case GL_RED:
    case GL_RG:
    case GL_RGB:
    case GL_RGBA:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL:
    case GL_STENCIL_INDEX: return true;
    default: return false;
  }
}

// Asks GL for the binding, so a context must be current. With nothing bound the name is 0 and the
// result is still true; the constant result lets the callers return the lookup in one expression.
bool bound_name(GLenum binding, uint32_t& name) {
  GLint n = 0;
  gl_api().GetIntegerv(binding, &n);
  name = uint32_t(n);
  return true;
}

}  // namespace

// The six face targets are consecutive values, so the offset from the first is the face:
// GL_TEXTURE_CUBE_MAP_NEGATIVE_X, the second, gives 1. The faces share one cube map binding. On
// false, name is left untouched.
bool bound_texture_of(uint32_t target, uint32_t& name, uint32_t& face) {
  face = 0;
  switch (target) {
    case GL_TEXTURE_2D: return bound_name(GL_TEXTURE_BINDING_2D, name);
    case GL_TEXTURE_3D: return bound_name(GL_TEXTURE_BINDING_3D, name);
    case GL_TEXTURE_2D_ARRAY: return bound_name(GL_TEXTURE_BINDING_2D_ARRAY, name);
    case GL_TEXTURE_CUBE_MAP: return bound_name(GL_TEXTURE_BINDING_CUBE_MAP, name);
    default:
      if (target < GL_TEXTURE_CUBE_MAP_POSITIVE_X || target > GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) return false;
      face = target - GL_TEXTURE_CUBE_MAP_POSITIVE_X;
      return bound_name(GL_TEXTURE_BINDING_CUBE_MAP, name);
  }
}

bool bound_buffer_of(uint32_t target, uint32_t& name) {
  switch (target) {
    case GL_ARRAY_BUFFER: return bound_name(GL_ARRAY_BUFFER_BINDING, name);
    case GL_ELEMENT_ARRAY_BUFFER: return bound_name(GL_ELEMENT_ARRAY_BUFFER_BINDING, name);
    case GL_COPY_READ_BUFFER: return bound_name(GL_COPY_READ_BUFFER_BINDING, name);
    case GL_COPY_WRITE_BUFFER: return bound_name(GL_COPY_WRITE_BUFFER_BINDING, name);
    case GL_PIXEL_PACK_BUFFER: return bound_name(GL_PIXEL_PACK_BUFFER_BINDING, name);
    case GL_PIXEL_UNPACK_BUFFER: return bound_name(GL_PIXEL_UNPACK_BUFFER_BINDING, name);
    case GL_UNIFORM_BUFFER: return bound_name(GL_UNIFORM_BUFFER_BINDING, name);
    case GL_TRANSFORM_FEEDBACK_BUFFER: return bound_name(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, name);
    default: return false;
  }
}

// The && keeps GL from being asked, and name from being written, for another target.
bool bound_renderbuffer_of(uint32_t target, uint32_t& name) {
  return target == GL_RENDERBUFFER && bound_name(GL_RENDERBUFFER_BINDING, name);
}

// Format and type matter only for an unsized internal format: GL_RGBA8 is 4 whatever they are,
// while GL_RGBA is 2 with GL_UNSIGNED_SHORT_4_4_4_4 and 16 with GL_FLOAT.
uint64_t memory_account::texel_bytes(uint32_t internalformat, uint32_t format, uint32_t type) {
  if (const uint64_t n = sized_bytes(internalformat)) return n;
  if (!unsized(internalformat)) return widest_texel;
  const int n = pixel_bytes(GLenum(format), GLenum(type));
  return n > 0 ? uint64_t(n) : widest_texel;
}

// A renderbuffer has no upload to take a size from, so its unsized formats are settled by name.
uint64_t memory_account::renderbuffer_pixel_bytes(uint32_t internalformat) {
  if (const uint64_t n = sized_bytes(internalformat)) return n;
  // the unsized forms a driver stores as 32 bits a pixel
  if (internalformat == GL_DEPTH_COMPONENT || internalformat == GL_DEPTH_STENCIL || internalformat == GL_RGBA ||
      internalformat == GL_RGB)
    return 4;
  return widest_texel;
}

uint64_t memory_account::held(object_kind kind, uint32_t name, uint32_t id) const {
  auto it = _objects.find(key(kind, name));
  if (it == _objects.end()) return 0;
  for (const part& p : it->second)
    if (p.id == id) return p.bytes;
  return 0;
}

bool memory_account::fits(object_kind kind, uint32_t name, uint32_t id, uint64_t bytes) const {
  const uint64_t rest = _used - held(kind, name, id);
  // Testing bytes first keeps the subtraction from wrapping, and no sum is formed that could
  // overflow. With a budget of 100 and 90 used, 40 of them by this part, the rest is 50: a request
  // for 50 fits, one for 60 does not.
  return bytes <= _budget && rest <= _budget - bytes;
}

bool memory_account::fits_object(object_kind kind, uint32_t name, uint64_t bytes) const {
  uint64_t all = 0;
  auto it = _objects.find(key(kind, name));
  if (it != _objects.end())
    for (const part& p : it->second) all += p.bytes;
  return bytes <= _budget && _used - all <= _budget - bytes;
}

void memory_account::hold(object_kind kind, uint32_t name, uint32_t id, uint64_t bytes) {
  // The lookup creates an empty entry for a new object; the erase calls below remove it again when
  // no part remains.
  tool::array<part>& parts = _objects[key(kind, name)];
  for (int i = 0; i < parts.size(); ++i) {
    if (parts[i].id != id) continue;
    _used -= parts[i].bytes;
    if (bytes)
      parts[i].bytes = bytes;
    else
      parts.remove(i);
    _used += bytes;
    // parts refers into the entry erased here, so it must not be used afterwards.
    if (!parts.size()) _objects.erase(key(kind, name));
    return;
  }
  if (bytes) {
    parts.push(part{id, bytes});
    _used += bytes;
  } else if (!parts.size()) {
    _objects.erase(key(kind, name));
  }
}

void memory_account::forget(object_kind kind, uint32_t name) {
  auto it = _objects.find(key(kind, name));
  // delete_now also comes here for kinds without storage, such as shaders, which have nothing to
  // subtract.
  if (it == _objects.end()) return;
  for (const part& p : it->second) _used -= p.bytes;
  _objects.erase(it);
}

tool::value memory_account::refusal(const char* call, double bytes) const {
  tool::string asked;
  if (bytes < 9007199254740992.0) {
    asked = tool::string::format("%llu", (unsigned long long)bytes);
  } else if (std::isinf(bytes)) {
    asked = "infinitely many";
  } else {
    // 2^53 and up: three digits and the power of ten
    const int exponent = int(std::floor(std::log10(bytes)));
    // Infinity is handled earlier because its exponent has no int value. 2^53 itself has exponent
    // 15 and prints as 9.01e15.
    asked = tool::string::format("%ge%d", std::round(bytes / std::pow(10.0, exponent) * 100) / 100, exponent);
  }
  const tool::string text = tool::string::format(
      "GL_OUT_OF_MEMORY: %s of %s bytes passes the canvas's GL memory budget of %llu bytes (%llu held)", call,
      asked.c_str(), (unsigned long long)_budget, (unsigned long long)_used);
  return error_value(text.c_str());
}

}  // namespace webgl
