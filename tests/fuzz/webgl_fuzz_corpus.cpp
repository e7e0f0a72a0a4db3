// A short, deterministic fuzzing run of the WebGL canvas: call sequences a
// page makes (a shaded triangle, render to texture, uploads under the
// unpack state, vertex arrays and transform feedback, deletes and uses
// after them) and the hostile ones (sizes at and past the limits, storage
// past the budget), written in the target's byte code, then the same cut
// short, with their first bytes set to extremes, and random mutations of
// them. Files or folders named on the command line are run as well (to
// replay what a run found).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/webgl/webgl_script.h"
#include "tests/fuzz/webgl_fuzz_code.h"
#include "tests/support/fuzz_corpus.h"

namespace {

using namespace webgl_fuzz;
using bytes = std::vector<uint8_t>;

// The seed is fixed, so the random choices come in the same order from run to run.
dravin_test::corpus_random rng(0x6E6C5F67ABCDEF01ull);

// One argument in the byte code.
struct arg {
  bytes b;
};

// The value is cut to one byte: -8 goes out as 0xF8 and the target reads -8 back, but 200 would
// come back as -56. Numbers outside -128..127 need `i32` or `e`.
arg i8(int v) { return {{tag::int8, uint8_t(int8_t(v))}}; }
arg i32(int32_t v) {
  const uint32_t u = uint32_t(v);
  return {{tag::int32, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}};
}
// The bits are copied, not converted: 0.5f is 0x3F000000 and goes out low byte first, as 00 00 00
// 3F.
arg f32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return {{tag::float32, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}};
}
// A constant by its name.
arg k(const char* name) {
  // The target takes the index modulo 379, so one found here comes through unchanged. It needs two
  // bytes because it can pass 255.
  for (uint16_t i = 0; i < 379; ++i)
    if (!std::strcmp(webgl::webgl_constants[i].name, name)) return {{tag::constant, uint8_t(i), uint8_t(i >> 8)}};
  std::fprintf(stderr, "no constant %s\n", name);
  return {{tag::undefined}};
}
// A number of the edge table.
arg e(double v) {
  // NaN is unequal to itself, so the second test finds it. The target hands an entry over as an
  // integer when it is a whole number that fits int32 (-1, 65536), and as a double otherwise
  // (2147483648, NaN, 0.5).
  for (int i = 0; i < edge_count; ++i)
    if (edges[i] == v || (v != v && edges[i] != edges[i])) return {{tag::edge, uint8_t(i)}};
  std::fprintf(stderr, "no edge %g\n", v);
  return {{tag::undefined}};
}
// Element sizes 1, 2, 4 and 4 as floats.
arg typed(int kind, uint16_t count, uint8_t fill) {
  // The fill is one byte repeated through the elements: kind 3 with 0x3E gives floats of
  // 0x3E3E3E3E, about 0.186. The target takes the count modulo 4097, so 4096 is the largest that
  // survives.
  return {{tag::typed, uint8_t(kind), uint8_t(count), uint8_t(count >> 8), fill}};
}
// Takes the slot that `program::call` answered. The -1 of a call that makes no object would go out
// as 255, which the target reads as slot 15.
arg obj(int slot) { return {{tag::object, uint8_t(slot)}}; }
arg null() { return {{tag::null}}; }
arg text(int i) { return {{tag::text, uint8_t(i)}}; }
arg yes(bool v) { return {{tag::boolean, uint8_t(v)}}; }
// Holds at most 16 items: the target takes the count modulo 17, so 17 would read as an empty list
// and the items as further arguments or calls.
arg list(std::initializer_list<int> items) {
  arg a{{tag::list, uint8_t(items.size())}};
  for (int i : items) a.b.push_back(uint8_t(int8_t(i)));
  return a;
}

// A call sequence; calls that answer an object fill the target's slots in
// turn, and `call` answers the slot.
struct program {
  bytes b;
  // A forecast of the target's own slot counter, which moves on when a call really answers an
  // object. The two start at 0 and must stay in step, or later `obj` arguments name the wrong
  // object.
  int made = 0;
  int call(const char* name, std::initializer_list<arg> args = {}) {
    int index = -1;
    // An index found here is below 169, so the target's modulo leaves it alone and it can't be
    // taken for paint_op (255).
    for (int i = 0; i < 169; ++i)
      if (!std::strcmp(webgl::webgl_methods[i].name, name)) index = i;
    if (index < 0) std::fprintf(stderr, "no method %s\n", name);
    b.push_back(uint8_t(index));
    // The target takes the count modulo 12, so a call can carry 11 arguments at most; the first
    // texImage3D in `uploads` has that many.
    b.push_back(uint8_t(args.size()));
    for (const arg& a : args) b.insert(b.end(), a.b.begin(), a.b.end());
    // Methods that make objects are told by name, so one without the create prefix has to be
    // listed here. The slot wraps as in the target: a seventeenth object replaces the first.
    const bool object = !std::strncmp(name, "create", 6) || !std::strcmp(name, "getUniformLocation");
    return object ? made++ % slots : -1;
  }
  void paint() { b.push_back(paint_op); }
};

// Asks for storage, rectangles and offsets out of range, then clears, draws and paints, so that
// the canvas is used again after those calls.
bytes hostile_sizes() {
  program p;
  const int t = p.call("createTexture");
  p.call("bindTexture", {k("TEXTURE_2D"), obj(t)});
  // At 4 bytes a pixel, 1 x 1073741824 is 2^32 bytes, which would wrap to 0 in 32-bit arithmetic,
  // and 16384 x 16384 is 1 GiB against the target's budget of 16 MiB.
  for (const auto& [w, h] :
       {std::pair{1.0, 1073741824.0}, {1.0, 2147483647.0}, {2147483647.0, 1.0}, {16384.0, 16384.0}})
    p.call("texImage2D", {k("TEXTURE_2D"), i8(0), k("RGBA"), e(w), e(h), i8(0), k("RGBA"), k("UNSIGNED_BYTE"), null()});
  p.call("texStorage2D", {k("TEXTURE_2D"), e(16), k("RGBA8"), e(65536), e(1)});
  const int b = p.call("createBuffer");
  p.call("bindBuffer", {k("ARRAY_BUFFER"), obj(b)});
  for (double n : {2147483648.0, 1e300, -1.0, __builtin_nan(""), __builtin_inf()})
    p.call("bufferData", {k("ARRAY_BUFFER"), e(n), k("STATIC_DRAW")});
  const int r = p.call("createRenderbuffer");
  p.call("bindRenderbuffer", {k("RENDERBUFFER"), obj(r)});
  p.call("renderbufferStorage", {k("RENDERBUFFER"), k("RGBA8"), e(16385), e(16385)});
  p.call("renderbufferStorageMultisample", {k("RENDERBUFFER"), e(64), k("RGBA8"), e(4096), e(4096)});
  p.call("viewport", {i8(0), i8(0), e(2147483648.0), e(-1)});
  p.call("scissor", {e(-2147483648.0), i8(0), e(4294967296.0), i8(1)});
  // The rectangle would need 1 GiB while the array has 16 bytes.
  p.call("readPixels", {i8(0), i8(0), e(16384), e(16384), k("RGBA"), k("UNSIGNED_BYTE"), typed(0, 16, 0)});
  p.call("vertexAttribPointer", {i8(0), i8(4), k("FLOAT"), yes(false), e(256), e(-1)});
  p.call("clear", {k("COLOR_BUFFER_BIT")});
  p.call("drawArrays", {k("TRIANGLES"), i8(0), i8(3)});
  p.call("getError");
  p.paint();
  return p.b;
}

// The shaded triangle of the canvas tests, drawn three ways.
bytes triangle() {
  program p;
  // Slots go by order of creation: program 0, vertex shader 1, fragment shader 2, vertex buffer 3,
  // the location of tint 4, index buffer 5.
  const int prog = p.call("createProgram");
  const int vs = p.call("createShader", {k("VERTEX_SHADER")});
  p.call("shaderSource", {obj(vs), text(0)});
  p.call("compileShader", {obj(vs)});
  p.call("attachShader", {obj(prog), obj(vs)});
  const int fs = p.call("createShader", {k("FRAGMENT_SHADER")});
  p.call("shaderSource", {obj(fs), text(1)});
  p.call("compileShader", {obj(fs)});
  p.call("attachShader", {obj(prog), obj(fs)});
  // A bound location takes effect at the next link, so this has to stand before linkProgram.
  p.call("bindAttribLocation", {obj(prog), i8(0), text(3)});
  p.call("linkProgram", {obj(prog)});
  p.call("useProgram", {obj(prog)});
  const int b = p.call("createBuffer");
  p.call("bindBuffer", {k("ARRAY_BUFFER"), obj(b)});
  // Three vertices of 5 floats: two for pos and three for col, hence the stride of 20 bytes and
  // the offset of 8 for the second attribute below.
  p.call("bufferData", {k("ARRAY_BUFFER"), typed(3, 15, 0x3E), k("STATIC_DRAW")});
  p.call("vertexAttribPointer", {i8(0), i8(2), k("FLOAT"), yes(false), i8(20), i8(0)});
  p.call("vertexAttribPointer", {i8(1), i8(3), k("FLOAT"), yes(false), i8(20), i8(8)});
  p.call("enableVertexAttribArray", {i8(0)});
  p.call("enableVertexAttribArray", {i8(1)});
  const int tint = p.call("getUniformLocation", {obj(prog), text(5)});
  p.call("uniform4f", {obj(tint), f32(1), f32(0.5f), f32(1), f32(1)});
  p.call("uniform4fv", {obj(tint), list({1, 2, 3, 4})});
  p.call("clearColor", {f32(0.2f), f32(0.4f), f32(0.6f), f32(1)});
  p.call("clear", {k("COLOR_BUFFER_BIT")});
  p.call("drawArrays", {k("TRIANGLES"), i8(0), i8(3)});
  p.paint();
  const int eb = p.call("createBuffer");
  p.call("bindBuffer", {k("ELEMENT_ARRAY_BUFFER"), obj(eb)});
  // The fill makes each 16-bit index 0x0101, that is 257, so the indexed draws ask for vertices
  // far past the three in the buffer.
  p.call("bufferData", {k("ELEMENT_ARRAY_BUFFER"), typed(1, 3, 1), k("STATIC_DRAW")});
  p.call("drawElements", {k("TRIANGLES"), i8(3), k("UNSIGNED_SHORT"), i8(0)});
  p.call("vertexAttribDivisor", {i8(1), i8(1)});
  p.call("drawArraysInstanced", {k("POINTS"), i8(0), i8(3), i8(2)});
  p.call("drawElementsInstanced", {k("TRIANGLES"), i8(3), k("UNSIGNED_SHORT"), i8(0), i8(1)});
  p.call("getActiveAttrib", {obj(prog), i8(0)});
  p.call("getActiveUniform", {obj(prog), i8(0)});
  p.call("getUniform", {obj(prog), obj(tint)});
  p.call("getProgramInfoLog", {obj(prog)});
  p.call("validateProgram", {obj(prog)});
  p.paint();
  return p.b;
}

bytes render_to_texture() {
  program p;
  const int f = p.call("createFramebuffer");
  p.call("bindFramebuffer", {k("FRAMEBUFFER"), obj(f)});
  const int t = p.call("createTexture");
  p.call("bindTexture", {k("TEXTURE_2D"), obj(t)});
  p.call("texImage2D",
         {k("TEXTURE_2D"), i8(0), k("RGBA"), i8(16), i8(16), i8(0), k("RGBA"), k("UNSIGNED_BYTE"), null()});
  p.call("framebufferTexture2D", {k("FRAMEBUFFER"), k("COLOR_ATTACHMENT0"), k("TEXTURE_2D"), obj(t), i8(0)});
  const int r = p.call("createRenderbuffer");
  p.call("bindRenderbuffer", {k("RENDERBUFFER"), obj(r)});
  p.call("renderbufferStorage", {k("RENDERBUFFER"), k("DEPTH_COMPONENT16"), i8(16), i8(16)});
  p.call("framebufferRenderbuffer", {k("FRAMEBUFFER"), k("DEPTH_ATTACHMENT"), k("RENDERBUFFER"), obj(r)});
  p.call("checkFramebufferStatus", {k("FRAMEBUFFER")});
  p.call("clearColor", {f32(1), f32(0), f32(0), f32(1)});
  p.call("clear", {k("COLOR_BUFFER_BIT")});
  p.call("readPixels", {i8(0), i8(0), i8(16), i8(16), k("RGBA"), k("UNSIGNED_BYTE"), typed(0, 1024, 7)});
  // The same framebuffer is source and destination, and the destination rectangle runs to the end
  // of int32 in x and backwards to -1 in y.
  p.call("blitFramebuffer",
         {i8(0), i8(0), i8(16), i8(16), i8(0), i8(0), e(2147483647.0), e(-1), k("COLOR_BUFFER_BIT"), k("NEAREST")});
  p.call("getFramebufferAttachmentParameter",
         {k("FRAMEBUFFER"), k("COLOR_ATTACHMENT0"), k("FRAMEBUFFER_ATTACHMENT_OBJECT_NAME")});
  p.call("bindFramebuffer", {k("FRAMEBUFFER"), null()});
  // With null bound above, the copy reads from the canvas, from 8 pixels outside its corner. The
  // level is asked for at 32 x 32, which leaves room for the 8 x 8 copy at (4, 4).
  p.call("copyTexImage2D", {k("TEXTURE_2D"), i8(0), k("RGBA"), i8(-8), i8(-8), i8(32), i8(32), i8(0)});
  p.call("copyTexSubImage2D", {k("TEXTURE_2D"), i8(0), i8(4), i8(4), i8(0), i8(0), i8(8), i8(8)});
  p.call("generateMipmap", {k("TEXTURE_2D")});
  p.call("texParameteri", {k("TEXTURE_2D"), k("TEXTURE_MIN_FILTER"), k("LINEAR_MIPMAP_LINEAR")});
  const int t2 = p.call("createTexture");
  p.call("bindTexture", {k("TEXTURE_2D"), obj(t2)});
  p.call("texStorage2D", {k("TEXTURE_2D"), i8(3), k("RGBA8"), i8(8), i8(8)});
  p.call("renderbufferStorageMultisample", {k("RENDERBUFFER"), i8(4), k("RGBA8"), i8(8), i8(8)});
  p.call("invalidateFramebuffer", {k("FRAMEBUFFER"), list({0})});
  p.call("deleteFramebuffer", {obj(f)});
  p.call("deleteTexture", {obj(t)});
  // The target's slot still holds the script object, so this names a texture that was deleted one
  // call earlier.
  p.call("framebufferTexture2D", {k("FRAMEBUFFER"), k("COLOR_ATTACHMENT0"), k("TEXTURE_2D"), obj(t), i8(0)});
  p.paint();
  return p.b;
}

bytes uploads() {
  program p;
  const int t = p.call("createTexture");
  p.call("bindTexture", {k("TEXTURE_2D"), obj(t)});
  p.call("pixelStorei", {k("UNPACK_ALIGNMENT"), i8(1)});
  p.call("pixelStorei", {k("UNPACK_ROW_LENGTH"), i8(64)});
  p.call("pixelStorei", {k("UNPACK_FLIP_Y_WEBGL"), i8(1)});
  // A row length of 64 pixels makes the source 3 * 256 + 16 = 784 bytes long, but the array has
  // 64. The same call after the reset to 0 needs 4 * 4 * 4 = 64 and fits exactly.
  p.call("texImage2D",
         {k("TEXTURE_2D"), i8(0), k("RGBA"), i8(4), i8(4), i8(0), k("RGBA"), k("UNSIGNED_BYTE"), typed(0, 64, 9)});
  p.call("pixelStorei", {k("UNPACK_ROW_LENGTH"), i8(0)});
  p.call("texImage2D",
         {k("TEXTURE_2D"), i8(0), k("RGBA"), i8(4), i8(4), i8(0), k("RGBA"), k("UNSIGNED_BYTE"), typed(0, 64, 9)});
  p.call("texSubImage2D",
         {k("TEXTURE_2D"), i8(0), i8(1), i8(1), i8(2), i8(2), k("RGBA"), k("UNSIGNED_BYTE"), typed(0, 16, 3)});
  p.call("texImage2D",
         {k("TEXTURE_2D"), i8(1), k("RGB"), i8(2), i8(2), i8(0), k("RGB"), k("UNSIGNED_SHORT_5_6_5"), typed(1, 4, 1)});
  const int t3 = p.call("createTexture");
  p.call("bindTexture", {k("TEXTURE_3D"), obj(t3)});
  p.call("texImage3D", {k("TEXTURE_3D"), i8(0), k("RGBA8"), i8(4), i8(4), i8(4), i8(0), k("RGBA"), k("UNSIGNED_BYTE"),
                        typed(0, 256, 5), i8(0)});
  p.call("texImage3D",
         {k("TEXTURE_3D"), i8(0), k("RGBA8"), i32(2048), i32(2048), i32(2048), i8(0), k("RGBA"), k("UNSIGNED_BYTE")});
  p.call("compressedTexSubImage2D", {k("TEXTURE_2D"), i8(0), i8(0), i8(0), i8(4), i8(4), k("RGBA"), typed(0, 16, 0)});
  const int pb = p.call("createBuffer");
  // While a buffer is bound here, the last argument of texImage2D is a byte offset into it, not
  // pixels. The 4 x 4 image needs all 64 bytes from offset 0; the second call starts 1 GiB in.
  p.call("bindBuffer", {k("PIXEL_UNPACK_BUFFER"), obj(pb)});
  p.call("bufferData", {k("PIXEL_UNPACK_BUFFER"), i8(64), k("STREAM_DRAW")});
  p.call("texImage2D", {k("TEXTURE_2D"), i8(0), k("RGBA"), i8(4), i8(4), i8(0), k("RGBA"), k("UNSIGNED_BYTE"), i8(0)});
  p.call("texImage2D",
         {k("TEXTURE_2D"), i8(0), k("RGBA"), i8(4), i8(4), i8(0), k("RGBA"), k("UNSIGNED_BYTE"), e(1073741824.0)});
  p.call("getTexParameter", {k("TEXTURE_2D"), k("TEXTURE_MAG_FILTER")});
  p.call("getError");
  return p.b;
}

bytes arrays_feedback_queries() {
  program p;
  const int a = p.call("createVertexArray");
  p.call("bindVertexArray", {obj(a)});
  const int b = p.call("createBuffer");
  p.call("bindBuffer", {k("ARRAY_BUFFER"), obj(b)});
  p.call("bufferData", {k("ARRAY_BUFFER"), e(4096), k("DYNAMIC_DRAW")});
  // 16 bytes at offset 4095 would end at 4111, past the 4096 of the buffer; the copy after it ends
  // exactly at 4096.
  p.call("bufferSubData", {k("ARRAY_BUFFER"), i32(4095), typed(2, 4, 1)});
  p.call("copyBufferSubData", {k("ARRAY_BUFFER"), k("ARRAY_BUFFER"), i8(0), i32(2048), i32(2048)});
  p.call("getBufferSubData", {k("ARRAY_BUFFER"), e(-1), typed(0, 16, 0), i8(0), i8(16)});
  p.call("bindBufferRange", {k("UNIFORM_BUFFER"), i8(0), obj(b), e(4096), e(16)});
  p.call("vertexAttribIPointer", {i8(2), i8(4), k("INT"), i8(16), e(1073741824.0)});
  p.call("enableVertexAttribArray", {i8(2)});
  // The target lowers this count to 65536. The attribute offset of 1 GiB set above lies far
  // outside the buffer.
  p.call("drawArrays", {k("POINTS"), i8(0), e(2147483647.0)});
  const int f = p.call("createTransformFeedback");
  p.call("bindTransformFeedback", {k("TRANSFORM_FEEDBACK"), obj(f)});
  p.call("bindBufferBase", {k("TRANSFORM_FEEDBACK_BUFFER"), i8(0), obj(b)});
  p.call("beginTransformFeedback", {k("POINTS")});
  p.call("pauseTransformFeedback");
  p.call("resumeTransformFeedback");
  p.call("endTransformFeedback");
  for (const char* name : {"MAX_TEXTURE_SIZE", "MAX_VIEWPORT_DIMS", "VIEWPORT", "VERSION", "SHADING_LANGUAGE_VERSION",
                           "COMPRESSED_TEXTURE_FORMATS", "COLOR_WRITEMASK", "UNPACK_COLORSPACE_CONVERSION_WEBGL"})
    p.call("getParameter", {k(name)});
  p.call("getExtension", {text(8)});
  p.call("getExtension", {text(9)});
  p.call("getSupportedExtensions");
  p.call("getContextAttributes");
  p.call("getShaderPrecisionFormat", {k("FRAGMENT_SHADER"), k("HIGH_FLOAT")});
  p.call("getInternalformatParameter", {k("RENDERBUFFER"), k("RGBA8"), k("SAMPLES")});
  p.call("drawBuffers", {list({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})});
  p.call("clearBufferfv", {k("COLOR"), i8(0), list({1, 0})});
  p.call("deleteVertexArray", {obj(a)});
  p.call("deleteBuffer", {obj(b)});
  // Binds the vertex array deleted two calls earlier, whose object is still in its slot.
  p.call("bindVertexArray", {obj(a)});
  p.call("isContextLost");
  return p.b;
}

std::vector<bytes> seeds() {
  return {hostile_sizes(), triangle(), render_to_texture(), uploads(), arrays_feedback_queries()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::printf("%d inputs replayed\n", dravin_test::replay_arguments(argc, argv));
    return 0;
  }
  // each input makes a canvas and its GL context (tens of milliseconds):
  // few cuts and header variants, then mutations for a fixed time
  const int count = dravin_test::run_byte_corpus(seeds(), rng, 100000, 8, 8, dravin_test::fuzz_seconds(3));
  std::printf("%d inputs run\n", count);
  return 0;
}
