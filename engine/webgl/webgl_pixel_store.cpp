/*
 * Works out how many bytes GL reads for a pixel upload, and fills textures and renderbuffers with
 * zeros. The upload size follows from the unpack state, the bytes of one pixel and the dimensions.
 * The clears ask GL for the internal format of the bound object and let kind_of choose a matching
 * clear format and type. Textures are cleared directly by name, while a renderbuffer is cleared
 * through a temporary framebuffer, with the changed state put back afterwards. Everything but the
 * size arithmetic needs a current context.
 */
#include "engine/webgl/webgl_pixel_store.h"

namespace webgl {

// The result is a snapshot: a later PixelStorei or unpack buffer binding does not show in it. A
// buffer of 0 means that none is bound.
unpack_state read_unpack_state() {
  gl_functions& gl = gl_api();
  unpack_state u;
  gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &u.alignment);
  gl.GetIntegerv(GL_UNPACK_ROW_LENGTH, &u.row_length);
  gl.GetIntegerv(GL_UNPACK_IMAGE_HEIGHT, &u.image_height);
  gl.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &u.skip_pixels);
  gl.GetIntegerv(GL_UNPACK_SKIP_ROWS, &u.skip_rows);
  gl.GetIntegerv(GL_UNPACK_SKIP_IMAGES, &u.skip_images);
  gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &u.buffer);
  return u;
}

namespace {

// An unknown format gives 0, which pixel_bytes passes on as its own "unknown".
int components(GLenum format) {
  switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_RED_INTEGER:
    case GL_GREEN_INTEGER:
    case GL_BLUE_INTEGER:
    case GL_ALPHA_INTEGER:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX: return 1;
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_LUMINANCE_ALPHA:
    case GL_DEPTH_STENCIL: return 2;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB_INTEGER:
    case GL_BGR_INTEGER: return 3;
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA_INTEGER:
    case GL_BGRA_INTEGER: return 4;
    default: return 0;
  }
}

}  // namespace

// Plain types store each channel separately, so the size is channels times channel width: GL_RGB
// with GL_UNSIGNED_BYTE is 3, GL_RGBA with GL_HALF_FLOAT is 8.
int pixel_bytes(GLenum format, GLenum type) {
  const int n = components(format);
  if (!n) return 0;
  switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE: return n;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
    case 0x8D61:  // the half float of the extension, another value
      return 2 * n;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT: return 4 * n;
    // Packed types hold the whole pixel in one unit, so from here on the channel count plays no
    // part: GL_RGB with GL_UNSIGNED_SHORT_5_6_5 is 2, not 6.
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV: return 1;
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV: return 2;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_24_8:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV: return 4;
    // One 32-bit word holds the depth, and a second holds the stencil in 8 of its bits.
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV: return 8;
    default: return 0;
  }
}

int64_t upload_bytes(const unpack_state& u, int32_t width, int32_t height, int32_t depth, GLenum format, GLenum type,
                     bool three_d) {
  // An empty upload reads nothing whatever its format, so this test comes before the unknown pair
  // is answered with -1. Callers must tell that -1 from a size.
  if (width <= 0 || height <= 0 || depth <= 0) return 0;
  const int64_t bpp = pixel_bytes(format, type);
  if (!bpp) return -1;
  const int64_t align = u.alignment > 0 ? u.alignment : 1;
  // A row length of 0 means that rows in memory are as wide as the image.
  const int64_t row = u.row_length > 0 ? u.row_length : width;
  // Rounds the row up to the alignment: 3 pixels of 3 bytes are 9 bytes, which at alignment 4
  // become 12. The 64-bit operands keep large sizes from overflowing 32 bits.
  const int64_t stride = (row * bpp + align - 1) / align * align;
  const int64_t skip_pixels = u.skip_pixels > 0 ? u.skip_pixels : 0;
  const int64_t skip_rows = u.skip_rows > 0 ? u.skip_rows : 0;
  // Counts up to the last byte read, so the final row is not padded. For 3 by 2 pixels of 3 bytes
  // at alignment 4 and no skips, this is 1 * 12 + 9 = 21, not 24.
  int64_t total = (skip_rows + height - 1) * stride + (skip_pixels + width) * bpp;
  if (three_d) {
    // Image height and skipped images apply to 3D uploads only. A depth of 2 in the example above
    // adds one full image of 2 * 12 bytes, giving 45.
    const int64_t image = int64_t(u.image_height > 0 ? u.image_height : height) * stride;
    const int64_t skip_images = u.skip_images > 0 ? u.skip_images : 0;
    total += (skip_images + depth - 1) * image;
  }
  return total;
}

namespace {

// Describes the clear value handed to GL, not the layout of the stored texels.
struct clear_kind {
  GLenum format, type;
};

// GL rejects an integer clear of a non-integer colour format and the reverse, so the integer
// formats are listed apart, signed and unsigned. Four channels serve each colour format, since GL
// ignores those that the storage lacks.
clear_kind kind_of(GLint internalformat) {
  switch (internalformat) {
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
    case GL_DEPTH_COMPONENT32F: return {GL_DEPTH_COMPONENT, GL_FLOAT};
    case GL_DEPTH_STENCIL:
    case GL_DEPTH24_STENCIL8:
    case GL_DEPTH32F_STENCIL8: return {GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case GL_STENCIL_INDEX:
    case GL_STENCIL_INDEX8: return {GL_STENCIL_INDEX, GL_UNSIGNED_BYTE};
    case GL_R8I:
    case GL_R16I:
    case GL_R32I:
    case GL_RG8I:
    case GL_RG16I:
    case GL_RG32I:
    case GL_RGB8I:
    case GL_RGB16I:
    case GL_RGB32I:
    case GL_RGBA8I:
    case GL_RGBA16I:
    case GL_RGBA32I: return {GL_RGBA_INTEGER, GL_INT};
    case GL_R8UI:
    case GL_R16UI:
    case GL_R32UI:
    case GL_RG8UI:
    case GL_RG16UI:
    case GL_RG32UI:
    case GL_RGB8UI:
    case GL_RGB16UI:
    case GL_RGB32UI:
    case GL_RGBA8UI:
    case GL_RGBA16UI:
    case GL_RGBA32UI:
    case GL_RGB10_A2UI: return {GL_RGBA_INTEGER, GL_UNSIGNED_INT};
    default: return {GL_RGBA, GL_FLOAT};
  }
}

// The texture bound for an image target and the layer a cube face is.
GLuint texture_of(GLenum target, GLint& layer) {
  // Stays 0 except for a cube face, where it is the offset from the first face. A target that
  // matches no branch below is looked up as 2D.
  layer = 0;
  GLenum binding = GL_TEXTURE_BINDING_2D;
  if (target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z) {
    binding = GL_TEXTURE_BINDING_CUBE_MAP;
    layer = GLint(target - GL_TEXTURE_CUBE_MAP_POSITIVE_X);
  } else if (target == GL_TEXTURE_CUBE_MAP) {
    binding = GL_TEXTURE_BINDING_CUBE_MAP;
  } else if (target == GL_TEXTURE_3D) {
    binding = GL_TEXTURE_BINDING_3D;
  } else if (target == GL_TEXTURE_2D_ARRAY) {
    binding = GL_TEXTURE_BINDING_2D_ARRAY;
  }
  GLint name = 0;
  gl_api().GetIntegerv(binding, &name);
  return GLuint(name);
}

}  // namespace

// A negative width asks for the whole level, whose size is then read from GL; the passed height is
// ignored in that case.
void clear_texture_region(GLenum target, GLint level, GLint x, GLint y, GLint width, GLint height) {
  gl_functions& gl = gl_api();
  if (!gl.ClearTexSubImage) return;
  GLint layer = 0;
  const GLuint texture = texture_of(target, layer);
  if (!texture) return;
  GLint format = 0, compressed = 0, depth = 1;
  gl.GetTexLevelParameteriv(target, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
  gl.GetTexLevelParameteriv(target, level, GL_TEXTURE_COMPRESSED, &compressed);
  // GL does not accept this kind of clear for compressed formats.
  if (compressed) return;
  if (width < 0) {
    gl.GetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
    gl.GetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY)
      gl.GetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH, &depth);
  }
  // A level without storage reports a width of 0 and ends here.
  if (width <= 0 || height <= 0 || depth <= 0) return;
  const clear_kind k = kind_of(format);
  // A null data pointer makes GL fill the region with zeros. The call takes the texture's name,
  // not a face target, so a cube face is picked as the z offset with a depth of 1.
  gl.ClearTexSubImage(texture, level, x, y, layer, width, height, depth, k.format, k.type, nullptr);
}

void clear_texture_storage(GLenum target, GLint levels) {
  // A cube map's levels are queried and cleared face by face, so two levels take 12 calls. The -1
  // sizes let each call read its own level's dimensions.
  const GLenum image = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target;
  const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  for (GLint level = 0; level < levels; ++level)
    for (int f = 0; f < faces; ++f) clear_texture_region(GLenum(image + f), level, 0, 0, -1, -1);
}

void clear_renderbuffer() {
  gl_functions& gl = gl_api();
  GLint renderbuffer = 0, format = 0;
  gl.GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  if (!renderbuffer) return;
  gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
  const clear_kind k = kind_of(format);
  // The attachment point must suit the format, or the framebuffer would be incomplete and the
  // clear skipped.
  GLenum attachment = GL_COLOR_ATTACHMENT0;
  if (k.format == GL_DEPTH_COMPONENT) attachment = GL_DEPTH_ATTACHMENT;
  if (k.format == GL_DEPTH_STENCIL) attachment = GL_DEPTH_STENCIL_ATTACHMENT;
  if (k.format == GL_STENCIL_INDEX) attachment = GL_STENCIL_ATTACHMENT;
  // a framebuffer of our own, with the state a clear obeys set aside
  GLint draw_fb = 0, stencil_front = -1, stencil_back = -1;
  GLboolean colour[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}, depth_mask = GL_TRUE;
  // Masks, scissor test and rasterizer discard all limit a clear, so they are saved here and
  // opened up below. The two stencil faces are saved separately because their masks can differ.
  gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fb);
  gl.GetBooleanv(GL_COLOR_WRITEMASK, colour);
  gl.GetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  gl.GetIntegerv(GL_STENCIL_WRITEMASK, &stencil_front);
  gl.GetIntegerv(GL_STENCIL_BACK_WRITEMASK, &stencil_back);
  const GLboolean scissor = gl.IsEnabled(GL_SCISSOR_TEST);
  const GLboolean discard = gl.IsEnabled(GL_RASTERIZER_DISCARD);
  GLuint fb = 0;
  gl.GenFramebuffers(1, &fb);
  // Only the draw binding is replaced, so the read framebuffer stays as it was.
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
  gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, GLuint(renderbuffer));
  if (scissor) gl.Disable(GL_SCISSOR_TEST);
  if (discard) gl.Disable(GL_RASTERIZER_DISCARD);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.DepthMask(GL_TRUE);
  gl.StencilMask(~0u);
  // An incomplete framebuffer skips only the clear; the restoring below still runs. The clear call
  // must match the storage: fv for float and normalized colour, iv and uiv for signed and unsigned
  // integers, fi for depth and stencil together.
  if (gl.CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    const GLfloat zeros_f[4] = {0, 0, 0, 0};
    const GLint zeros_i[4] = {0, 0, 0, 0};
    const GLuint zeros_u[4] = {0, 0, 0, 0};
    if (k.format == GL_DEPTH_COMPONENT)
      gl.ClearBufferfv(GL_DEPTH, 0, zeros_f);
    else if (k.format == GL_DEPTH_STENCIL)
      gl.ClearBufferfi(GL_DEPTH_STENCIL, 0, 0.0f, 0);
    else if (k.format == GL_STENCIL_INDEX)
      gl.ClearBufferiv(GL_STENCIL, 0, zeros_i);
    else if (k.type == GL_INT)
      gl.ClearBufferiv(GL_COLOR, 0, zeros_i);
    else if (k.type == GL_UNSIGNED_INT)
      gl.ClearBufferuiv(GL_COLOR, 0, zeros_u);
    else
      gl.ClearBufferfv(GL_COLOR, 0, zeros_f);
  }
  gl.ColorMask(colour[0], colour[1], colour[2], colour[3]);
  gl.DepthMask(depth_mask);
  gl.StencilMaskSeparate(GL_FRONT, GLuint(stencil_front));
  gl.StencilMaskSeparate(GL_BACK, GLuint(stencil_back));
  if (scissor) gl.Enable(GL_SCISSOR_TEST);
  if (discard) gl.Enable(GL_RASTERIZER_DISCARD);
  // Rebinding comes before the delete, because deleting the bound framebuffer would switch the
  // binding to 0.
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fb));
  gl.DeleteFramebuffers(1, &fb);
}

}  // namespace webgl
