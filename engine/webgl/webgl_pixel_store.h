// What an upload reads from client memory, and the clearing of storage GL
// makes without data, for the texture and renderbuffer groups of the WebGL
// canvas.
//
// `upload_bytes` is the byte count GL reads for an upload of the sizes,
// format and type under the unpack state: rows rounded up to the
// alignment, the row length and image height when set, the skipped
// pixels, rows and images. A format and type pair it does not know
// answers -1 (the caller refuses the upload: GL would read an unknown
// amount). Sizes GL rejects (a negative one) answer 0: GL reads nothing.
//
// Storage GL makes without data holds whatever the driver's memory held
// (on a software driver, the process's own stale memory), so every such
// allocation is cleared to zero before a script can read or sample it:
// through GL (no client memory), the clear format chosen by the kind of
// the storage's internal format (depth, depth and stencil, stencil, signed
// or unsigned integer, else colour). Compressed storage is left as GL made
// it (GL refuses to clear it). All run on the GL thread with the canvas's
// context current, only after GL accepted the allocation, so that their
// calls are valid and leave no GL error. Cost: one pass of GL over the
// storage.
#pragma once

#include <cstdint>

#include "engine/tool/tl_value.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"

namespace webgl {

struct unpack_state {
  GLint alignment = 4, row_length = 0, image_height = 0, skip_pixels = 0, skip_rows = 0, skip_images = 0;
  GLint buffer = 0;  // the PIXEL_UNPACK_BUFFER binding
};
unpack_state read_unpack_state();

// Bytes one pixel of the pair takes; 0 when the pair is unknown.
int pixel_bytes(GLenum format, GLenum type);
int64_t upload_bytes(const unpack_state& u, int32_t width, int32_t height, int32_t depth, GLenum format, GLenum type,
                     bool three_d);

// Zeros over a region of one level of the texture bound to `target` (a
// 2D, cube face, 3D or 2D array image target); a negative width means the
// whole level, every layer included.
void clear_texture_region(GLenum target, GLint level, GLint x, GLint y, GLint width, GLint height);
// Zeros over every level of the storage texStorage2D made for `target`.
void clear_texture_storage(GLenum target, GLint levels);
// Zeros over the renderbuffer bound to RENDERBUFFER.
void clear_renderbuffer();

// An allocation without data and its clearing: the error pending before
// is taken first, so that the clear runs exactly when `allocate` itself
// succeeded; the answer is the error check's value (the earlier error
// first, as GL reports the first one).
template <class A, class C> tool::value allocate_cleared(A&& allocate, C&& clear) {
  gl_functions& gl = gl_api();
  const GLenum earlier = gl.GetError();
  allocate();
  const GLenum now = gl.GetError();
  if (now == GL_NO_ERROR) clear();
  return gl_error_value(earlier != GL_NO_ERROR ? earlier : now);
}

}  // namespace webgl
