// The limits of one canvas's GL context, and the checks of a call's sizes,
// levels, offsets and counts against them that run before GL sees the
// call. Drivers do not all stay safe past their own limits (one wrote past
// its stack for a null upload of 1 x 2^30 texels), and WebGL answers
// INVALID_VALUE for such calls, so nothing outside them reaches GL.
//
// `context_limits::read` takes the limits from GL on the GL thread, once,
// when the thread starts; a limit GL does not answer stays 0 and lets no
// size but 0 through. The checks only read them, from the GL thread.
//
// `call_check` gathers the checks of one call: the first that fails is kept
// and the later ones do nothing. Its refusal is an error value whose text
// starts with the GL error's name, so that a script comparing the name
// still can, and goes on to name the call, the argument, its value and the
// bound ("GL_INVALID_VALUE: texImage2D height 1073741824 is above
// MAX_TEXTURE_SIZE 16384"). A value that came from a script number too
// large for 32 bits arrives as a negative one and is refused as negative.
//
// The texture checks take an image target: TEXTURE_2D (MAX_TEXTURE_SIZE),
// the six cube map faces (MAX_CUBE_MAP_TEXTURE_SIZE), TEXTURE_3D
// (MAX_3D_TEXTURE_SIZE, depth included) and TEXTURE_2D_ARRAY
// (MAX_TEXTURE_SIZE, the depth within MAX_ARRAY_TEXTURE_LAYERS), and
// TEXTURE_CUBE_MAP itself for the storage of all faces; a level
// lies in 0 .. log2 of the largest side, and the sides of a level within
// the largest side shifted right by the level. Any other target is left to
// GL, which refuses it (INVALID_ENUM) before it looks at a size.
#pragma once

#include <cstdint>

#include "engine/tool/tl_value.h"

namespace webgl {

struct context_limits {
  int32_t max_texture_size = 0, max_cube_map_texture_size = 0, max_3d_texture_size = 0, max_array_texture_layers = 0,
          max_renderbuffer_size = 0, max_viewport_width = 0, max_viewport_height = 0, max_samples = 0;
  // (GL) Reads them all.
  void read();
  // The largest side a drawing buffer may have: the smallest of the
  // texture, renderbuffer and viewport limits.
  int32_t max_drawing_side() const;
};

class call_check {
 public:
  explicit call_check(const char* call) : _call(call) {}
  bool ok() const { return _refusal.is_undefined(); }
  // The first failed check's error value (undefined while every check held).
  const tool::value& refusal() const { return _refusal; }

  // 0 <= value.
  call_check& not_negative(const char* what, int64_t value);
  // 0 <= value <= bound.
  call_check& at_most(const char* what, int64_t value, const char* bound_name, int64_t bound);
  // A level and the sizes of one image of a texture image target.
  call_check& texture_image(const context_limits& l, uint32_t target, int64_t level, int64_t width, int64_t height,
                            int64_t depth);
  // A level of a texture target (TEXTURE_2D, TEXTURE_CUBE_MAP, a face,
  // TEXTURE_3D, TEXTURE_2D_ARRAY), for copies and attachments.
  call_check& texture_level(const context_limits& l, uint32_t target, int64_t level);
  // The level count of texture storage: 1 to log2 of the larger side + 1.
  call_check& storage_levels(int64_t levels, int64_t width, int64_t height);
  // Renderbuffer sizes, and the samples within MAX_SAMPLES.
  call_check& renderbuffer(const context_limits& l, int64_t width, int64_t height, int64_t samples = 0);
  // Refuses with a text of the caller's: "<error>: <call> <text>".
  call_check& fail(const char* error, const char* text);

 private:
  void refuse(const char* error, const tool::string& text);
  const char* _call;
  tool::value _refusal;
};

}  // namespace webgl
