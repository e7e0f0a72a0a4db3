// Texture image uploads. Client memory reaches GL only when GL cannot read
// past it: the bytes GL would read under the unpack state (sizes, format,
// type, alignment, row length, skips) are counted first and a shorter
// source is refused ("GL_INVALID_OPERATION") without a GL call, as is a
// client pointer while a PIXEL_UNPACK_BUFFER is bound (GL would take it as
// an offset) and a number as an offset while none is (GL would take it as
// an address). An image source becomes one tightly packed RGBA8 image, so
// it uploads only with the type UNSIGNED_BYTE and one layer. Storage made
// without data is cleared to zero before anything reads it.
//
// Before any of it, the level, sizes and offsets are checked against the
// context's limits (webgl_limits.h), and storage that would pass the
// canvas's GL memory budget is refused (webgl_memory.h); storage GL made
// is counted per texture, face and level.
#include <cstring>

#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_gl_api.h"
#include "engine/webgl/webgl_limits.h"
#include "engine/webgl/webgl_memory.h"
#include "engine/webgl/webgl_pixel_store.h"
#include "engine/webgl/webgl_script.h"

namespace webgl {

namespace {

gool::image* image_of(const tool::value& v) {
  if (v.type() != tool::value::t_resource) return nullptr;
  tool::resource* r = v.get_resource();
  return r && r->is_of_type(gool::image::class_id()) ? static_cast<gool::image*>(r) : nullptr;
}

html::element* element_of(const tool::value& v) {
  if (v.type() != tool::value::t_resource) return nullptr;
  auto* n = dynamic_cast<html::node*>(v.get_resource());
  return n && n->is_element() ? static_cast<html::element*>(n) : nullptr;
}

bool is_integer(const tool::value& v) { return v.type() == tool::value::t_int || v.type() == tool::value::t_int64; }

// A converted image, or the text that refuses it.
struct image_pixels {
  tool::array<uint8_t> bytes;
  gool::sizei size;
  const char* refusal = nullptr;
};

// Where an upload's data comes from.
struct source {
  enum class kind : uint8_t { none, offset, memory } what = kind::none;
  int64_t offset = 0;
  const uint8_t* start = nullptr;
  size_t length = 0;
};

source none() { return source{}; }
source at_offset(int64_t o) {
  source s;
  s.what = source::kind::offset;
  s.offset = o;
  return s;
}
source in_memory(const uint8_t* start, size_t length) {
  source s;
  s.what = source::kind::memory;
  s.start = start;
  s.length = length;
  return s;
}

// The bytes of a view from `src_offset` elements on; false when the offset
// lies past the view.
bool view_from(const byte_view& b, const tool::value& src_offset, source& out) {
  const int64_t elements = src_offset.is_number() ? integer64_of(src_offset) : 0;
  const uint64_t skip = uint64_t(elements < 0 ? 0 : elements) * uint64_t(b.element_size);
  if (elements < 0 || skip > b.length) return false;
  out = in_memory(b.start + skip, size_t(b.length - skip));
  return true;
}

// (GL) Runs one upload from its source: client memory counted against what
// GL reads, offsets only into a bound unpack buffer.
template <class F> tool::value upload(WebGL* g, const source& s, int32_t w, int32_t h, int32_t d, GLenum format,
                                      GLenum type, bool three_d, F&& call) {
  const unpack_state u = read_unpack_state();
  switch (s.what) {
    case source::kind::memory: {
      if (u.buffer) return error_value("GL_INVALID_OPERATION");
      const int64_t need = upload_bytes(u, w, h, d, format, type, three_d);
      if (need < 0) return error_value("GL_INVALID_ENUM");
      if (uint64_t(need) > s.length) return error_value("GL_INVALID_OPERATION");
      call(static_cast<const void*>(s.start));
      return g->check_gl_error();
    }
    case source::kind::offset:
      if (!u.buffer) return error_value("GL_INVALID_OPERATION");
      call(reinterpret_cast<const void*>(intptr_t(s.offset)));
      return g->check_gl_error();
    case source::kind::none: break;
  }
  call(nullptr);
  return g->check_gl_error();
}

// (GL) Runs an image upload within the budget: the bytes of a
// w x h x d image of the format for the texture the target has bound (a
// target of none is left to GL, which refuses it).
template <class F> tool::value image_within_budget(WebGL* g, const char* call, uint32_t target, int32_t level,
                                                   uint64_t texel, int32_t w, int32_t h, int32_t d, F&& specify) {
  uint32_t name = 0, face = 0;
  if (!bound_texture_of(target, name, face)) return specify();
  const uint64_t bytes = texel * uint64_t(w > 0 ? w : 0) * uint64_t(h > 0 ? h : 0) * uint64_t(d > 0 ? d : 0);
  return within_budget(g->memory(), call, object_kind::texture, name,
                       memory_account::texture_part(face, uint32_t(level)), bytes, specify);
}

}  // namespace

namespace {

// argb::unpremultiplied for every alpha and channel, made once from it: a
// lookup per channel instead of a division.
const uint8_t* unpremultiply_table() {
  static const auto* table = [] {
    auto* t = new uint8_t[256 * 256];
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) t[a * 256 + c] = gool::argb(uint8_t(c), 0, 0, uint8_t(a)).unpremultiplied().r;
    return t;
  }();
  return table;
}

}  // namespace

tool::array<uint8_t> WebGL::bitmap_pixels(gool::bitmap* b) const {
  const gool::sizei s = b->dimension();
  const size_t w = size_t(s.x > 0 ? s.x : 0), h = size_t(s.y > 0 ? s.y : 0);
  tool::array<uint8_t> out;
  out.size(int(w * h * 4));
  tool::slice<uint8_t> blob = b->get_blob_or_create();
  if (blob.length < w * h * 4) {
    memset(out.head(), 0, out.size());
    return out;
  }
  const uint8_t* table = unpremultiply_table();
  const auto* px = reinterpret_cast<const gool::argb*>(blob.start);
  // the flags in locals: stores through the byte pointer could alias them
  const bool flip = unpack_flip_y, premultiplied = unpack_premultiply_alpha;
  uint8_t* dst = out.head();
  for (size_t i = 0; i < h; ++i) {
    const gool::argb* row = px + (flip ? h - 1 - i : i) * w;
    for (size_t x = 0; x < w; ++x, dst += 4) {
      const gool::argb c = row[x];
      uint8_t rgba[4] = {c.r, c.g, c.b, c.a};
      if (!premultiplied && c.a != 255) {
        const uint8_t* un = table + size_t(c.a) * 256;
        rgba[0] = un[c.r];
        rgba[1] = un[c.g];
        rgba[2] = un[c.b];
      }
      memcpy(dst, rgba, 4);
    }
  }
  return out;
}

namespace {

// The bitmap of an image at the requested size, converted.
image_pixels convert(const WebGL& g, gool::image* img, gool::sizei requested, GLenum type) {
  image_pixels r;
  if (!img) {
    r.refusal = "texImage2D: not an image";
    return r;
  }
  tool::handle<gool::bitmap> b = img->render_bitmap(nullptr, requested, 0);
  if (!b) {
    r.refusal = "texImage2D: not a bitmap";
    return r;
  }
  // the converted buffer is one RGBA8 image; GL would read more of it
  if (type != GL_UNSIGNED_BYTE) {
    r.refusal = "GL_INVALID_OPERATION";
    return r;
  }
  r.size = b->dimension();
  r.bytes = g.bitmap_pixels(b);
  return r;
}

}  // namespace

tool::value WebGL::texImage2D(uint32_t argc, const tool::value* argv) {
  const arguments a(*this, argc, argv);
  const uint32_t target = a.u(0), internalformat = a.u(2);
  const int32_t level = a.i(1);
  uint32_t width = 0, height = 0, format = 0, type = 0;
  source data;
  image_pixels pixels;
  byte_view bytes;
  if (argc == 6) {
    format = a.u(3);
    type = a.u(4);
    gool::image* img = image_of(a.any(5));
    if (!img)
      if (html::element* e = element_of(a.any(5)))
        if (html::view* v = view.ptr()) img = e->get_animated_image(v);
    if (!img) return error_value("texImage2D: Image source expected");
    pixels = convert(*this, img, gool::sizei(0, 0), GLenum(type));
    if (pixels.refusal) return error_value(pixels.refusal);
    width = uint32_t(pixels.size.x);
    height = uint32_t(pixels.size.y);
    format = GL_RGBA;
    data = in_memory(pixels.bytes.head(), size_t(pixels.bytes.size()));
  } else if (argc == 9) {
    width = a.u(3);
    height = a.u(4);
    (void)a.u(5);  // the border reaches GL as 0 whatever it is
    format = a.u(6);
    type = a.u(7);
    const tool::value& p = a.any(8);
    bytes = bytes_of(p);
    if (is_integer(p))
      data = at_offset(integer64_of(p));
    else if (bytes.found)
      data = in_memory(bytes.start, bytes.length);
    else if (!p.is_undefined() && !p.is_null())
      return error_value("texImage2D: unrecognized image data");
  } else {
    return error_value("texImage2D: not a bitmap");
  }
  return run([=, this, &data] {
    const client_memory reach(this);
    if (!reach) return tool::value();
    gl_functions& gl = gl_api();
    call_check c("texImage2D");
    if (!c.texture_image(limits(), target, level, int32_t(width), int32_t(height), 1).ok()) return c.refusal();
    auto call = [&](const void* d) {
      gl.TexImage2D(target, level, GLint(internalformat), GLsizei(width), GLsizei(height), 0, format, type, d);
    };
    return image_within_budget(
        this, "texImage2D", target, level, memory_account::texel_bytes(internalformat, format, type), int32_t(width),
        int32_t(height), 1, [&] {
          if (data.what == source::kind::none && !read_unpack_state().buffer)
            return allocate_cleared([&] { call(nullptr); }, [&] { clear_texture_region(target, level, 0, 0, -1, -1); });
          return upload(this, data, int32_t(width), int32_t(height), 1, format, type, false, call);
        });
  });
}

tool::value WebGL::texImage3D(const arguments& a) {
  const uint32_t target = a.u(0), format = a.u(7), type = a.u(8);
  const int32_t level = a.i(1), internalformat = a.i(2), border = a.i(6);
  const int32_t width = a.i(3), height = a.i(4), depth = a.i(5);
  const tool::value& p = a.any(9);
  byte_view bytes = bytes_of(p);
  gool::image* img = image_of(p);
  return run([=, this, &bytes, &p, &a] {
    const client_memory reach(this);
    if (!reach) return tool::value();
    gl_functions& gl = gl_api();
    if (!gl.TexImage3D) return error_value("GL_INVALID_OPERATION");
    source data;
    image_pixels pixels;
    int32_t w = width, h = height;
    GLenum f = format;
    call_check c("texImage3D");
    const uint64_t texel = memory_account::texel_bytes(uint32_t(internalformat), format, type);
    if (p.is_undefined()) {
      if (!read_unpack_state().buffer) {
        if (!c.texture_image(limits(), target, level, w, h, depth).ok()) return c.refusal();
        return image_within_budget(this, "texImage3D", target, level, texel, w, h, depth, [&] {
          return allocate_cleared(
              [&] { gl.TexImage3D(target, level, internalformat, w, h, depth, border, f, type, nullptr); },
              [&] { clear_texture_region(target, level, 0, 0, -1, -1); });
        });
      }
    } else if (p.is_number()) {
      data = at_offset(integer64_of(p));
    } else if (img) {
      if (depth > 1) return error_value("GL_INVALID_OPERATION");
      pixels = convert(*this, img, gool::sizei(width, height), GLenum(type));
      if (pixels.refusal) return error_value(pixels.refusal);
      w = pixels.size.x;
      h = pixels.size.y;
      f = GL_RGBA;
      data = in_memory(pixels.bytes.head(), size_t(pixels.bytes.size()));
    } else if (bytes.found) {
      if (!view_from(bytes, a.any(10), data)) return error_value("GL_INVALID_VALUE");
    } else {
      return check_gl_error();
    }
    if (!c.texture_image(limits(), target, level, w, h, depth).ok()) return c.refusal();
    return image_within_budget(this, "texImage3D", target, level, texel, w, h, depth, [&] {
      return upload(this, data, w, h, depth, f, type, true, [&](const void* d) {
        gl.TexImage3D(target, level, internalformat, w, h, depth, border, f, type, d);
      });
    });
  });
}

tool::value WebGL::texSubImage2D(const arguments& a) {
  const uint32_t target = a.u(0);
  const int32_t level = a.i(1), x = a.i(2), y = a.i(3);
  const bool image_form = a.any(7).is_undefined() && image_of(a.any(6));
  const tool::value& p = image_form ? a.any(6) : a.any(8);
  byte_view bytes = bytes_of(p);
  return run([=, this, &bytes, &p, &a] {
    const client_memory reach(this);
    if (!reach) return tool::value();
    gl_functions& gl = gl_api();
    int32_t w = integer_of(a.any(4)), h = integer_of(a.any(5));
    GLenum format = GLenum(integer_of(a.any(6))), type = GLenum(integer_of(a.any(7)));
    source data;
    image_pixels pixels;
    gool::image* img = image_of(p);
    if (image_form) {
      type = GLenum(integer_of(a.any(5)));
      pixels = convert(*this, img, gool::sizei(0, 0), type);
    } else if (img) {
      pixels = convert(*this, img, gool::sizei(w, h), type);
    }
    if (pixels.refusal) return error_value(pixels.refusal);
    if (img) {
      w = pixels.size.x;
      h = pixels.size.y;
      format = GL_RGBA;
      data = in_memory(pixels.bytes.head(), size_t(pixels.bytes.size()));
    } else if (p.is_undefined()) {
      data = none();
    } else if (bytes.found) {
      if (!view_from(bytes, a.any(9), data)) return error_value("GL_INVALID_VALUE");
    } else if (p.is_number()) {
      data = at_offset(integer64_of(p));
    } else {
      return check_gl_error();
    }
    call_check c("texSubImage2D");
    c.texture_image(limits(), target, level, w, h, 1).not_negative("xoffset", x).not_negative("yoffset", y);
    if (!c.ok()) return c.refusal();
    return upload(this, data, w, h, 1, format, type, false,
                  [&](const void* d) { gl.TexSubImage2D(target, level, x, y, w, h, format, type, d); });
  });
}

tool::value WebGL::compressedTexSubImage2D(const arguments& a) {
  const uint32_t target = a.u(0), format = a.u(6);
  const int32_t level = a.i(1), x = a.i(2), y = a.i(3);
  const uint32_t width = a.u(4), height = a.u(5);
  const tool::value& p = a.any(7);
  byte_view bytes = bytes_of(p);
  if (!bytes.found && (p.is_map() || p.is_proxy_of_object())) bytes = bytes_of(p["data"]);
  const tool::value& src_offset = a.any(8);
  const tool::value& length_override = a.any(9);
  return run([=, this, &bytes] {
    const client_memory reach(this);
    if (!reach) return tool::value();
    gl_functions& gl = gl_api();
    if (!gl.CompressedTexSubImage2D) return error_value("GL_INVALID_OPERATION");
    call_check c("compressedTexSubImage2D");
    c.texture_image(limits(), target, level, int32_t(width), int32_t(height), 1)
        .not_negative("xoffset", x)
        .not_negative("yoffset", y);
    if (!c.ok()) return c.refusal();
    source data = in_memory(nullptr, 0);
    if (bytes.found) {
      if (!view_from(bytes, src_offset, data)) return error_value("GL_INVALID_VALUE");
      if (length_override.is_number()) {
        const int64_t n = integer64_of(length_override);
        if (n < 0 || uint64_t(n) > data.length) return error_value("GL_INVALID_VALUE");
        data.length = size_t(n);
      }
    }
    // GL reads exactly imageSize bytes, but takes a pointer as an offset
    // while an unpack buffer is bound
    if (data.start && read_unpack_state().buffer) return error_value("GL_INVALID_OPERATION");
    gl.CompressedTexSubImage2D(target, level, x, y, GLsizei(width), GLsizei(height), format, GLsizei(data.length),
                               data.start);
    return check_gl_error();
  });
}

tool::value WebGL::texStorage2D(uint32_t target, int32_t levels, uint32_t internalformat, uint32_t width,
                                uint32_t height) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    if (!gl.TexStorage2D) return error_value("GL_INVALID_OPERATION");
    const int64_t w = int32_t(width), h = int32_t(height);
    call_check c("texStorage2D");
    if (!c.texture_image(limits(), target, 0, w, h, 1).storage_levels(levels, w, h).ok()) return c.refusal();
    auto allocate = [&] {
      return allocate_cleared([&] { gl.TexStorage2D(target, levels, internalformat, GLsizei(width), GLsizei(height)); },
                              [&] { clear_texture_storage(target, levels); });
    };
    uint32_t name = 0, face = 0;
    if (!bound_texture_of(target, name, face)) return allocate();
    // every level, and six faces for a cube map; the storage replaces any
    // image the texture had
    uint64_t bytes = 0;
    for (int32_t i = 0; i < levels; ++i) bytes += uint64_t(w >> i > 0 ? w >> i : 1) * uint64_t(h >> i > 0 ? h >> i : 1);
    bytes *= memory_account::texel_bytes(internalformat, 0, 0) * (target == GL_TEXTURE_CUBE_MAP ? 6 : 1);
    memory_account& m = memory();
    if (!m.fits_object(object_kind::texture, name, bytes)) return m.refusal("texStorage2D", bytes);
    tool::value r = allocate();
    if (r.is_undefined()) {
      m.forget(object_kind::texture, name);
      m.hold(object_kind::texture, name, 0, bytes);
    }
    return r;
  });
}

// The copies: GL leaves the texels whose source lies outside the read
// framebuffer undefined, so the copied region is cleared and copied again
// once GL accepted the copy.
tool::value WebGL::copyTexImage2D(uint32_t target, int32_t level, uint32_t internalformat, int32_t x, int32_t y,
                                  uint32_t width, uint32_t height, int32_t border) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    call_check c("copyTexImage2D");
    if (!c.texture_image(limits(), target, level, int32_t(width), int32_t(height), 1).ok()) return c.refusal();
    // the copy's pixels take the internal format's size (an unsized one
    // holds 8 bits a channel)
    return image_within_budget(
        this, "copyTexImage2D", target, level, memory_account::texel_bytes(internalformat, GL_RGBA, GL_UNSIGNED_BYTE),
        int32_t(width), int32_t(height), 1, [&] {
          return allocate_cleared(
              [&] { gl.CopyTexImage2D(target, level, internalformat, x, y, GLsizei(width), GLsizei(height), border); },
              [&] {
                clear_texture_region(target, level, 0, 0, -1, -1);
                gl.CopyTexSubImage2D(target, level, 0, 0, x, y, GLsizei(width), GLsizei(height));
              });
        });
  });
}

tool::value WebGL::copyTexSubImage2D(uint32_t target, int32_t level, int32_t xoffset, int32_t yoffset, int32_t x,
                                     int32_t y, uint32_t width, uint32_t height) {
  return run([=, this] {
    gl_functions& gl = gl_api();
    call_check c("copyTexSubImage2D");
    c.texture_image(limits(), target, level, int32_t(width), int32_t(height), 1)
        .not_negative("xoffset", xoffset)
        .not_negative("yoffset", yoffset);
    if (!c.ok()) return c.refusal();
    return allocate_cleared(
        [&] { gl.CopyTexSubImage2D(target, level, xoffset, yoffset, x, y, GLsizei(width), GLsizei(height)); },
        [&] {
          clear_texture_region(target, level, xoffset, yoffset, GLint(width), GLint(height));
          gl.CopyTexSubImage2D(target, level, xoffset, yoffset, x, y, GLsizei(width), GLsizei(height));
        });
  });
}

}  // namespace webgl
