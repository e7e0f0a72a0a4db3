// The state and resource groups of the WebGL canvas through scripts on the
// surfaceless llvmpipe context: rasterization and pixel-store state,
// blending and stencil, textures and their uploads (expected texels from
// the conversion's formulas), render to texture, renderbuffers, vertex
// arrays and instancing, queries and read-back, extensions and transform
// feedback. A refused call is shown to run no GL error check by the GL
// error it leaves pending, and to make no GL call by the state it leaves.
#include "tests/webgl/webgl_page.h"

#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "engine/webgl/webgl_extensions.h"
#include "engine/webgl/webgl_script.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"

namespace {

using namespace webgl_test;

// Script helpers: texture and framebuffer set-up, texels read back through
// a framebuffer, a call's result or thrown message, and the error an
// earlier call left for getError, by name ("undefined" for none).
constexpr const char* helpers = R"(
  function thrown(f) { try { return String(f()); } catch (e) { return e.message; } }
  function tex() { const t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t); return t; }
  function fbOf(t) {
    const f = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, f);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, t, 0); return f;
  }
  function texels(t, w, h) {
    const f = fbOf(t); const out = new Uint8Array(w * h * 4);
    gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, out);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null); gl.deleteFramebuffer(f); return out.join();
  }
  function pending() {
    const names = {1280: 'GL_INVALID_ENUM', 1281: 'GL_INVALID_VALUE', 1282: 'GL_INVALID_OPERATION',
                   1285: 'GL_OUT_OF_MEMORY', 1286: 'GL_INVALID_FRAMEBUFFER_OPERATION'};
    const e = gl.getError();
    return e ? names[e] || String(e) : 'undefined';
  }
  function zeros(n) { return new Array(n).fill(0).join(); }
  // storage of the size filled and deleted, so that new storage without data
  // would likely reuse its memory
  function stale(w, h) {
    const t = tex();
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(w * h * 4).fill(200));
    gl.deleteTexture(t);
  }
)";

// Each case gets its own page, so a pending GL error, a pixel-store value or a binding does not
// reach the next one. An ASSERT that fails here returns from this helper only: the remaining cases
// are skipped, but the calling test goes on.
void run_cases(const dravin_test::page_case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    pg.eval(shaders);
    pg.eval(helpers);
    // A case's result is the value of its last expression as text. Most cases therefore end in a
    // joined array, where undefined and null would become empty fields unless thrown() or String()
    // names them first.
    EXPECT_EQ(pg.eval(cases[i].src), cases[i].expected) << cases[i].src;
  }
}
// Pass a real array. With a pointer the division of sizes would give a wrong count.
#define RUN_CASES(cases) run_cases(cases, sizeof(cases) / sizeof(cases[0]))

// --- rasterization, pixel store, blending and stencil ---------------------------------------------

TEST(WebGLState, CapabilitiesPixelStoreBlendingAndStencil) {
  NEED_GL();
  // The call gl.isEnabled(12345) is a probe used throughout these tests: 12345 is no capability,
  // so GL records an error and isEnabled leaves it there. If pending() still reports it after
  // another call, that call did not read GL's error. thrown() gives "undefined" for a call that
  // returned without throwing. Numbers in the answers are the constants set before: 1028 is
  // gl.FRONT, 2304 gl.CW, 516 gl.GREATER, and 0x8008 is 32776.
  const dravin_test::page_case cases[] = {
      {"gl.enable(gl.DEPTH_TEST); const a = gl.isEnabled(gl.DEPTH_TEST); gl.disable(gl.DEPTH_TEST);"
       "[a, gl.isEnabled(gl.DEPTH_TEST)].join()",
       "true,false"},
      {"thrown(() => gl.enable(12345))", "GL_INVALID_ENUM"},
      // isEnabled runs no check: its error is left to getError, not to the
      // next checked call
      {"[gl.isEnabled(12345), thrown(() => gl.clearColor(0, 0, 0, 0)), pending()].join()",
       "false,undefined,GL_INVALID_ENUM"},
      {"gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, 2); const a = gl.getParameter(gl.UNPACK_FLIP_Y_WEBGL);"
       "gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, 0); [a, gl.getParameter(gl.UNPACK_FLIP_Y_WEBGL)].join()",
       "true,false"},
      {"const a = gl.getParameter(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL); "
       "gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, -1);"
       "[a, gl.getParameter(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL)].join()",
       "false,true"},
      // the canvas's own parameters make no GL call and no check
      {"gl.isEnabled(12345); [thrown(() => gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE)),"
       " thrown(() => gl.pixelStorei(gl.BROWSER_DEFAULT_WEBGL, 0)), thrown(() => "
       "gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, 1)),"
       " pending()].join()",
       "undefined,undefined,undefined,GL_INVALID_ENUM"},
      {"thrown(() => gl.pixelStorei(gl.CONTEXT_LOST_WEBGL, 1))", "GL_INVALID_ENUM"},
      {"[thrown(() => gl.pixelStorei(gl.UNPACK_ALIGNMENT, 3)), thrown(() => gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1)),"
       " gl.getParameter(gl.UNPACK_ALIGNMENT)].join()",
       "GL_INVALID_VALUE,undefined,1"},
      {"gl.depthRange(1, 0); gl.getParameter(gl.DEPTH_RANGE).join()", "1,0"},
      {"thrown(() => gl.lineWidth(0))", "GL_INVALID_VALUE"},
      {"gl.colorMask(true, false, true, false); gl.getParameter(gl.COLOR_WRITEMASK).join()", "true,false,true,false"},
      {"gl.polygonOffset(2, 3); [gl.getParameter(gl.POLYGON_OFFSET_FACTOR), "
       "gl.getParameter(gl.POLYGON_OFFSET_UNITS)].join()",
       "2,3"},
      {"gl.sampleCoverage(0.5, true); [gl.getParameter(gl.SAMPLE_COVERAGE_VALUE), "
       "gl.getParameter(gl.SAMPLE_COVERAGE_INVERT)].join()",
       "0.5,true"},
      {"gl.cullFace(gl.FRONT); gl.frontFace(gl.CW); gl.depthFunc(gl.GREATER); gl.depthMask(false);"
       "[gl.getParameter(gl.CULL_FACE_MODE), gl.getParameter(gl.FRONT_FACE), gl.getParameter(gl.DEPTH_FUNC),"
       " gl.getParameter(gl.DEPTH_WRITEMASK)].join()",
       "1028,2304,516,false"},
      {"[thrown(() => gl.hint(gl.GENERATE_MIPMAP_HINT, gl.NICEST)), gl.getParameter(gl.GENERATE_MIPMAP_HINT),"
       " thrown(() => gl.hint(gl.GENERATE_MIPMAP_HINT, 1))].join()",
       "undefined,4354,GL_INVALID_ENUM"},
      // blendColor clamps to 0..1 before GL
      {"gl.blendColor(2, -1, 0.5, 1.5); gl.getParameter(gl.BLEND_COLOR).join()", "1,0,0.5,1"},
      {"gl.blendColor(0.25, 0.5, 0.75, 0.125); gl.getParameter(gl.BLEND_COLOR).join()", "0.25,0.5,0.75,0.125"},
      {"gl.blendEquationSeparate(gl.FUNC_ADD, 0x8008);"
       "[gl.getParameter(gl.BLEND_EQUATION_RGB), gl.getParameter(gl.BLEND_EQUATION_ALPHA)].join()",
       "32774,32776"},
      {"gl.blendFuncSeparate(gl.ONE, gl.ZERO, gl.SRC_ALPHA, gl.DST_ALPHA);"
       "[gl.BLEND_SRC_RGB, gl.BLEND_DST_RGB, gl.BLEND_SRC_ALPHA, gl.BLEND_DST_ALPHA].map(p => "
       "gl.getParameter(p)).join()",
       "1,0,770,772"},
      {"thrown(() => gl.blendFunc(gl.ONE, 12345))", "GL_INVALID_ENUM"},
      // every bit set; GL answers the mask clamped to the integer range
      {"gl.stencilMask(-1); gl.getParameter(gl.STENCIL_WRITEMASK)", "2147483647"},
      {"gl.stencilFunc(gl.ALWAYS, -1, 255); [gl.getParameter(gl.STENCIL_FUNC), "
       "gl.getParameter(gl.STENCIL_VALUE_MASK)].join()",
       "519,255"},
      {"gl.stencilOpSeparate(gl.BACK, gl.KEEP, gl.KEEP, gl.INCR);"
       "[gl.getParameter(gl.STENCIL_PASS_DEPTH_PASS), gl.getParameter(gl.STENCIL_BACK_PASS_DEPTH_PASS)].join()",
       "7680,7682"},
      {"gl.stencilFuncSeparate(gl.FRONT, gl.LESS, 3, 7); gl.stencilMaskSeparate(gl.BACK, 5); gl.clearStencil(9);"
       "[gl.getParameter(gl.STENCIL_REF), gl.getParameter(gl.STENCIL_BACK_REF), "
       "gl.getParameter(gl.STENCIL_BACK_WRITEMASK),"
       " gl.getParameter(gl.STENCIL_CLEAR_VALUE)].join()",
       "0,0,5,9"},  // the drawing buffer has no stencil bits: GL clamps the references to 0
      {"gl.stencilOp(gl.ZERO, gl.INVERT, gl.REPLACE); gl.getParameter(gl.STENCIL_BACK_FAIL)", "0"},
  };
  RUN_CASES(cases);
}

// viewport marks the buffer drawn and asks no repaint; the size is there
// before any command; a scissored clear keeps to its box.
TEST(WebGLState, ViewportScissorAndTheBufferSize) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  // Attaching the canvas, getting its context and defining the helpers have not made a drawing
  // buffer yet. It comes with the first use, which is the size query on the next line.
  EXPECT_FALSE(pg.g->render_target);
  EXPECT_EQ(pg.eval("[gl.drawingBufferWidth, gl.drawingBufferHeight].join()"), "64,48");
  ASSERT_TRUE(pg.g->render_target);
  // Asking for the size makes the buffer but does not count as drawing into it.
  EXPECT_FALSE(pg.g->render_target->drawn);
  // Layout and set-up may have asked for repaints already, so the count starts over here.
  pg.v->repaints = 0;
  // The message carries the call's name and the value, unlike the bare GL error names elsewhere,
  // so this refusal comes from the canvas's own check of the argument.
  EXPECT_EQ(pg.eval("thrown(() => gl.viewport(0, 0, -1, 10))"), "GL_INVALID_VALUE: viewport width -1 is negative");
  // The refused viewport has marked the buffer too, which shows that the mark is set before the
  // width is checked.
  EXPECT_TRUE(pg.g->render_target->drawn);
  EXPECT_EQ(pg.v->repaints, 0);
  EXPECT_EQ(pg.eval("gl.viewport(1, 2, 30, 20); gl.getParameter(gl.VIEWPORT).join()"), "1,2,30,20");

  // The first clear covers the whole buffer in red, since the scissor test is off by then. The
  // second runs with the box on and may touch only 20x20 pixels.
  pg.eval(
      "gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.enable(gl.SCISSOR_TEST);"
      "gl.scissor(10, 10, 20, 20); gl.clearColor(0, 1, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT)");
  EXPECT_EQ(pg.eval("gl.getParameter(gl.SCISSOR_BOX).join()"), "10,10,20,20");
  // The colours are read from the painted view and not through readPixels, so the check includes
  // the canvas being shown the right way up.
  pg.paint();
  const gool::argb red(255, 0, 0, 255), green(0, 255, 0, 255);
  // GL rows 10..29 from the bottom are picture rows 18..37
  struct point {
    // Coordinates in the painted view, with y counted down from the top. In the 48-row canvas, GL
    // row r appears at 47 - r.
    int x, y;
    gool::argb want;
  };
  // The green points are one inside the box and two of its opposite corners. (9, 28), (30, 28),
  // (20, 17) and (20, 38) lie one pixel beyond the left, right, top and bottom edges, so a box
  // that is off by one or turned over fails. (1, 1) stands for the rest of the canvas.
  for (const point& p : {point{20, 28, green}, point{10, 37, green}, point{29, 18, green}, point{9, 28, red},
                         point{30, 28, red}, point{20, 17, red}, point{20, 38, red}, point{1, 1, red}})
    EXPECT_EQ(pg.pixel(p.x, p.y), p.want) << p.x << "," << p.y;
}

// --- textures ------------------------------------------------------------------------------------

TEST(WebGLTextures, ObjectsAndParameters) {
  NEED_GL();
  // A new name becomes a texture at its first bind, hence false and then true from isTexture.
  // Deleting twice is quiet, but a null or an object of another kind is refused with the canvas's
  // own "texture is null", before GL is asked, as the pending error shows. The 2.5 set through
  // texParameterf reads back as 3, because getTexParameter answers with a whole number.
  const dravin_test::page_case cases[] = {
      {"var t = gl.createTexture(); const a = gl.isTexture(t); gl.bindTexture(gl.TEXTURE_2D, t);"
       "const b = gl.isTexture(t); gl.deleteTexture(t);"
       "[a, b, gl.isTexture(t), thrown(() => gl.deleteTexture(t)), gl.isTexture(null), gl.isTexture(42),"
       " gl.isTexture(gl.createBuffer())].join()",
       "false,true,false,undefined,false,false,false"},
      {"thrown(() => gl.deleteTexture(null))", "texture is null"},
      {"gl.isEnabled(12345); [thrown(() => gl.deleteTexture(gl.createBuffer())), pending()].join()",
       "texture is null,GL_INVALID_ENUM"},
      {"tex(); gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);"
       "gl.getTexParameter(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER)",
       "9728"},
      {"tex(); gl.texParameterf(gl.TEXTURE_2D, 0x813B, 2.5); gl.getTexParameter(gl.TEXTURE_2D, 0x813B)", "3"},
      {"tex(); [gl.getTexParameter(gl.TEXTURE_2D, 12345), pending()].join()", "0,GL_INVALID_ENUM"},
      {"[thrown(() => gl.activeTexture(gl.TEXTURE3)), gl.getParameter(gl.ACTIVE_TEXTURE) - gl.TEXTURE0,"
       " thrown(() => gl.activeTexture(1))].join()",
       "undefined,3,GL_INVALID_ENUM"},
      {"var t = tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
       "gl.generateMipmap(gl.TEXTURE_2D); thrown(() => gl.generateMipmap(12345))",
       "GL_INVALID_ENUM"},
      {"var t = tex(); gl.bindTexture(gl.TEXTURE_2D, null); gl.getParameter(gl.TEXTURE_BINDING_2D)", "0"},
  };
  RUN_CASES(cases);
}

// The texture record: the last bindTexture is bound again over a new
// drawing buffer (which binds a texture of its own), a cube-map record
// binds nothing on TEXTURE_2D.
TEST(WebGLTextures, TheRecordIsRestoredOverAResize) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  // The name is kept in a script variable, because the evals after the resizes compare the binding
  // with it.
  pg.eval("var t = tex(); var name = gl.getParameter(gl.TEXTURE_BINDING_2D)");
  // The record is read directly from the canvas object, since a script has no way to see it.
  EXPECT_EQ(pg.g->texture_target, uint32_t(GL_TEXTURE_2D));
  // Changing the width attribute makes the canvas replace its drawing buffer. The next eval sees
  // the new width of 40 together with the restored binding.
  pg.g->set_width_attr(*pg.v, pg.e, 40);
  // The test for name > 0 matters: if no texture had been bound in the first place, both sides
  // would be 0 and the comparison would hold for nothing.
  EXPECT_EQ(pg.eval("[gl.drawingBufferWidth, gl.getParameter(gl.TEXTURE_BINDING_2D) === name, name > 0].join()"),
            "40,true,true");
  // The canvas remembers one binding, the last. Binding a cube map displaces the 2D texture from
  // the record, so after the next resize nothing puts that texture back.
  pg.eval("gl.bindTexture(gl.TEXTURE_CUBE_MAP, gl.createTexture())");
  pg.g->set_width_attr(*pg.v, pg.e, 30);
  // the new buffer's own texture stays bound on TEXTURE_2D
  EXPECT_EQ(pg.eval("[gl.drawingBufferWidth, gl.getParameter(gl.TEXTURE_BINDING_2D) !== name].join()"), "30,true");
}

// The image conversion: un-premultiplied with 256 (or kept premultiplied),
// bytes reordered, rows turned over by the flag.
TEST(WebGLUploads, TheImageConversion) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // One bitmap serves the four flag combinations, with a pixel for each case of alpha: half, zero,
  // full and in between. Colours are stored multiplied by alpha.
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(2, 2), true, true));
  // Dividing the alpha back out gives 128 * 256 / 128 = 256, which is held to 255, then 32 * 256 /
  // 128 = 64 and 64 * 256 / 128 = 128. Red is the value that needs the limit: without it the byte
  // would wrap to 0.
  b->pixel(0, 0) = gool::argb(128, 32, 64, 128);  // stored blue 64, green 32, red 128, alpha 128
  // Alpha 0 leaves nothing to divide by, so the un-premultiplied form is four zeros. With the
  // premultiply flag the stored 10, 20, 30 pass through unchanged.
  b->pixel(1, 0) = gool::argb(10, 20, 30, 0);
  b->pixel(0, 1) = gool::argb(1, 2, 3, 255);
  // The divisions are cut and not rounded: 60 * 256 / 200 is 76.8 and gives 76, and 120 * 256 /
  // 200 is 153.6 and gives 153.
  b->pixel(1, 1) = gool::argb(60, 90, 120, 200);
  struct row {
    // The two values pixelStorei sets through UNPACK_FLIP_Y_WEBGL and
    // UNPACK_PREMULTIPLY_ALPHA_WEBGL, here written straight to the canvas.
    bool flip, premultiply;
    // Bytes in upload order: red, green, blue, alpha, for row after row. Whole rows change places
    // under flip, so the last 8 bytes become the first 8. They are ints so that a failure prints
    // numbers and not characters.
    std::vector<int> bytes;
  };
  // 60 * 256 / 200 = 76, 90 * 256 / 200 = 115, 120 * 256 / 200 = 153
  const row rows[] = {
      {false, false, {255, 64, 128, 128, 0, 0, 0, 0, 1, 2, 3, 255, 76, 115, 153, 200}},
      {false, true, {128, 32, 64, 128, 10, 20, 30, 0, 1, 2, 3, 255, 60, 90, 120, 200}},
      {true, false, {1, 2, 3, 255, 76, 115, 153, 200, 255, 64, 128, 128, 0, 0, 0, 0}},
      {true, true, {1, 2, 3, 255, 60, 90, 120, 200, 128, 32, 64, 128, 10, 20, 30, 0}},
  };
  // The bitmap is not rebuilt between rows, so a conversion that changed its source in place would
  // make a later row fail.
  for (const row& r : rows) {
    pg.g->unpack_flip_y = r.flip;
    pg.g->unpack_premultiply_alpha = r.premultiply;
    tool::array<uint8_t> got = pg.g->bitmap_pixels(b);
    // The size is asserted before the contents are read, which ends the test if the conversion
    // gave nothing.
    ASSERT_EQ(size_t(got.size()), r.bytes.size());
    std::vector<int> bytes(got.head(), got.head() + got.size());
    EXPECT_EQ(bytes, r.bytes) << r.flip << r.premultiply;
  }
  // The colour type's own method must agree with the upload's arithmetic. The second check has
  // full alpha, where 200 * 256 / 255 is 200.78 and is cut to 200, so an opaque colour stays as it
  // is.
  EXPECT_EQ(gool::argb(128, 32, 64, 128).unpremultiplied(), gool::argb(255, 64, 128, 128));
  EXPECT_EQ(gool::argb(200, 0, 7, 255).unpremultiplied(), gool::argb(200, 0, 7, 255));
}

// An engine image through a script upload, read back as texels.
TEST(WebGLUploads, ImagesUploadAtTheirOwnSize) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(2, 1), true, true));
  // The same half-transparent colour as in the conversion test. It tells the two modes apart:
  // 255,64,128,128 when alpha is divided out and 128,32,64,128 when it is kept.
  b->pixel(0, 0) = gool::argb(128, 32, 64, 128);
  // Opaque blue reads the same in both modes, so a change in this texel points at byte order and
  // not at alpha.
  b->pixel(1, 0) = gool::argb(0, 0, 255, 255);
  // The image is a value of this page's script context, which is why the cases share one page here
  // instead of starting fresh.
  pg.p.set_global("img", dvjs::image_to_value(pg.p.ctx(), b));
  // In the second case the format argument is gl.RGB, yet alpha 128 comes back: an image is sent
  // as four bytes per pixel whatever the call names. The types gl.FLOAT and UNSIGNED_SHORT_4_4_4_4
  // cannot describe those bytes and are refused before GL is asked, so the planted error survives.
  // The array texture is read back through a framebuffer layer, since texels() handles 2D
  // textures.
  const dravin_test::page_case cases[] = {
      {"var t = tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, img); texels(t, 2, 1)",
       "255,64,128,128,0,0,255,255"},
      {"gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true); var t = tex();"
       "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGB, gl.UNSIGNED_BYTE, img); texels(t, 2, 1)",
       "128,32,64,128,0,0,255,255"},
      // the size comes from the bitmap; texSubImage2D's image form writes it at the offset
      {"var t = tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
       "gl.texSubImage2D(gl.TEXTURE_2D, 0, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, img); texels(t, 4, 1)",
       "0,0,0,0,0,0,0,0,255,64,128,128,0,0,255,255"},
      {"var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D_ARRAY, t);"
       "gl.texImage3D(gl.TEXTURE_2D_ARRAY, 0, gl.RGBA, 2, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, img);"
       "var f = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, f);"
       "gl.framebufferTextureLayer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, t, 0, 0);"
       "var o = new Uint8Array(8); gl.readPixels(0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, o); o.join()",
       "255,64,128,128,0,0,255,255"},
      // one RGBA8 image holds no other type and no second layer
      {"tex(); gl.isEnabled(12345); [thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.FLOAT, img)),"
       " thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_SHORT_4_4_4_4, img)),"
       " pending()].join()",
       "GL_INVALID_OPERATION,GL_INVALID_OPERATION,GL_INVALID_ENUM"},
      {"var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D_ARRAY, t);"
       "thrown(() => gl.texImage3D(gl.TEXTURE_2D_ARRAY, 0, gl.RGBA, 2, 1, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, img))",
       "GL_INVALID_OPERATION"},
      // an element that shows no image
      {"tex(); thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, c))",
       "texImage2D: Image source expected"},
  };
  // The scripts declare their names with `var`, so a later case can use `t`, `f` or `o` again on
  // the same page.
  for (const auto& c : cases) {
    // Because the page is shared, the state a case may leave behind is put back first: the
    // premultiply flag, a framebuffer still bound by the array case, and a GL error nobody has
    // read.
    pg.eval(
        "gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false); gl.bindFramebuffer(gl.FRAMEBUFFER, null);"
        "gl.getError()");
    EXPECT_EQ(pg.eval(c.src), c.expected) << c.src;
  }
}

// The sources GL must not read past, and the argument counts.
TEST(WebGLUploads, SourcesArgumentsAndRefusals) {
  // The pairs such as 15 and 16 are one byte short and just enough. With alignment 8 a row of
  // three RGB texels takes 9 bytes, padded to 16, and the last row needs no padding: 16 + 9 = 25.
  // With row length 4 and one skipped pixel it is 4 + 16 + 8 = 28. With image height 3 the second
  // layer starts at 3 * 8 = 24 and needs 16 more: 40. In the Uint16Array case 15 / 2 | 0 gives 7
  // elements, or 14 bytes.
  NEED_GL();
  // Put before a script, this binds a new 2D texture and keeps it in `t`. The cases without it
  // need another target or no texture at all.
  const std::string T = "var t = tex(); ";
  // Pairs of script and expected text, as std::string because many are put together with T. Two
  // kinds of refusal appear. Messages beginning "texImage2D:" are about the argument's type or
  // number, and bare GL names are about size, offset or state. For srcOffset, the view has 12
  // elements and the call needs 8: offset 4 fits, 5 leaves 7 and is an invalid operation, and 13
  // lies beyond the view and is an invalid value.
  const std::string cases_src[][2] = {
      // 0 to 10 arguments: only six and nine upload
      {"[0, 1, 2, 3, 7, 8, 10].map(n => thrown(() => gl.texImage2D(...[gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA,"
       " gl.UNSIGNED_BYTE, null, 0].slice(0, n)))).join('|')",
       "texImage2D: not a bitmap|texImage2D: not a bitmap|texImage2D: not a bitmap|texImage2D: not a bitmap|"
       "texImage2D: not a bitmap|texImage2D: not a bitmap|texImage2D: not a bitmap"},
      {T + "[5, 'x', null, {}].map(s => thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA,"
           " gl.UNSIGNED_BYTE, s))).join('|')",
       "texImage2D: Image source expected|texImage2D: Image source expected|texImage2D: Image source expected|"
       "texImage2D: Image source expected"},
      {T + "[1.5, 'abc', true, {}].map(s => thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA,"
           " gl.UNSIGNED_BYTE, s))).join('|')",
       "texImage2D: unrecognized image data|texImage2D: unrecognized image data|texImage2D: unrecognized image "
       "data|texImage2D: unrecognized image data"},
      // a border of 1 reaches GL as 0 (GL refuses a border of 1 around one texel)
      {T + "[thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, undefined)),"
           " texels(t, 1, 1)].join('|')",
       "undefined|0,0,0,0"},
      // a number is an offset only into a bound unpack buffer: the refusal
      // makes no GL call and runs no check
      {T + "gl.isEnabled(12345); [thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA,"
           " gl.UNSIGNED_BYTE, 4096)), pending(), gl.getParameter(gl.TEXTURE_BINDING_2D) > 0].join()",
       "GL_INVALID_OPERATION,GL_INVALID_ENUM,true"},
      {"var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_3D, t); gl.isEnabled(12345);"
       "[thrown(() => gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGBA, 2, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, 64.5)),"
       " pending()].join()",
       "GL_INVALID_OPERATION,GL_INVALID_ENUM"},
      {T + "tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
           "gl.isEnabled(12345); [thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 2, gl.RGBA,"
           " gl.UNSIGNED_BYTE, 16)), pending()].join()",
       "GL_INVALID_OPERATION,GL_INVALID_ENUM"},
      // through a bound unpack buffer the offset is read there
      {T + "var b = gl.createBuffer(); gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, b);"
           "gl.bufferData(gl.PIXEL_UNPACK_BUFFER, new Uint8Array([9, 9, 9, 9, 1, 2, 3, 4]), gl.STATIC_DRAW);"
           "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, 4);"
           "const r = thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE,"
           " new Uint8Array(4)));"
           "gl.bindBuffer(gl.PIXEL_UNPACK_BUFFER, null); [texels(t, 1, 1), r].join('|')",
       "1,2,3,4|GL_INVALID_OPERATION"},
      // byte sources as long as GL reads, under the unpack state
      {T + "[15, 16].map(n => thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA,"
           " gl.UNSIGNED_BYTE, new Uint8Array(n)))).join()",
       "GL_INVALID_OPERATION,undefined"},
      {T + "gl.pixelStorei(gl.UNPACK_ALIGNMENT, 8); [24, 25].map(n => thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0,"
           " gl.RGB, 3, 2, 0, gl.RGB, gl.UNSIGNED_BYTE, new Uint8Array(n)))).join()",
       "GL_INVALID_OPERATION,undefined"},
      {T + "gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 4); gl.pixelStorei(gl.UNPACK_SKIP_PIXELS, 1);"
           "[27, 28].map(n => thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 2, 0, gl.RGBA,"
           " gl.UNSIGNED_BYTE, new Uint8Array(n)))).join()",
       "GL_INVALID_OPERATION,undefined"},
      {T + "gl.pixelStorei(gl.UNPACK_SKIP_ROWS, 1); [15, 16].map(n => thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0,"
           " gl.RGBA, 2, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint16Array(n / 2 | 0)))).join()",
       "GL_INVALID_OPERATION,undefined"},
      {T + "[7, 8].map(n => thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.FLOAT,"
           " new Float32Array(n / 2)))).join()",
       "GL_INVALID_OPERATION,undefined"},
      {"var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_3D, t); [31, 32].map(n => thrown(() =>"
       " gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGBA, 2, 2, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(n)))).join()",
       "GL_INVALID_OPERATION,undefined"},
      {"var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_3D, t); gl.pixelStorei(gl.UNPACK_IMAGE_HEIGHT, 3);"
       "[39, 40].map(n => thrown(() => gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGBA, 2, 2, 2, 0, gl.RGBA,"
       " gl.UNSIGNED_BYTE, new Uint8Array(n)))).join()",
       "GL_INVALID_OPERATION,undefined"},
      // srcOffset counts elements of the view and stays inside it
      {T + "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
           "const d = new Uint8Array([0, 0, 0, 0, 5, 6, 7, 8, 1, 2, 3, 4]);"
           "const r = [thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, d, 4)),"
           " thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, d, 5)),"
           " thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, d, 13))];"
           "[r.join(), texels(t, 2, 1)].join('|')",
       "undefined,GL_INVALID_OPERATION,GL_INVALID_VALUE|5,6,7,8,1,2,3,4"},
      {T + "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
           "[thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, null)),"
           " thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, 'x'))].join()",
       "undefined,undefined"},
      // compressed data: GL reads exactly the view's length
      {T + "gl.texStorage2D(gl.TEXTURE_2D, 1, 0x83F1, 4, 4); [thrown(() => gl.compressedTexSubImage2D(gl.TEXTURE_2D,"
           " 0, 0, 0, 4, 4, 0x83F1, {data: new Uint8Array(8)})), thrown(() => gl.compressedTexSubImage2D(gl.TEXTURE_2D,"
           " 0, 0, 0, 4, 4, 0x83F1, new Uint8Array(8), 4)), thrown(() => gl.compressedTexSubImage2D(gl.TEXTURE_2D,"
           " 0, 0, 0, 4, 4, 0x83F1, new Uint8Array(8), 0, 9))].join()",
       "undefined,GL_INVALID_VALUE,GL_INVALID_VALUE"},
  };
  // Pixel-store values and a bound unpack buffer change how many bytes the next upload reads, so
  // the rows must not share a page.
  for (const auto& c : cases_src) {
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    pg.eval(helpers);
    // c[0] goes into the failure message because the rows carry no label.
    EXPECT_EQ(pg.eval(c[0]), c[1]) << c[0];
  }
}

// Storage made without data reads back zero, even where freed storage
// held other bytes.
TEST(WebGLUploads, FreshStorageReadsBackZero) {
  // Arrays that receive pixels are filled with 7 where a case reads for itself, since a new
  // Uint8Array is zero already and would look right even if readPixels had written nothing.
  NEED_GL();
  // zeros(256) is 8 * 8 texels of 4 bytes. The copy from (60, 44) has 4 columns and 4 rows inside
  // the 64x48 buffer: texel 0 is white, while texel 4, the first column outside, and texel 60, in
  // the last row, are zero. The copy from x = 62 takes columns 62 and 63 and finds nothing at 64.
  // It starts at texel 1, so the 9s of texel 0 stay. A border of 2.9 is cut to 2, which GL
  // refuses.
  const std::string cases_src[][2] = {
      {"stale(8, 8); var t = tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 8, 8, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
       "texels(t, 8, 8) === zeros(256)",
       "true"},
      {"stale(8, 8); var t = tex(); gl.texStorage2D(gl.TEXTURE_2D, 2, gl.RGBA8, 8, 8); texels(t, 8, 8) === zeros(256)",
       "true"},
      {"stale(8, 8); var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D_ARRAY, t);"
       "gl.texImage3D(gl.TEXTURE_2D_ARRAY, 0, gl.RGBA, 8, 8, 2, 0, gl.RGBA, gl.UNSIGNED_BYTE, undefined);"
       "var f = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, f);"
       "gl.framebufferTextureLayer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, t, 0, 1);"
       "var o = new Uint8Array(256).fill(7); gl.readPixels(0, 0, 8, 8, gl.RGBA, gl.UNSIGNED_BYTE, o); o.join() === "
       "zeros(256)",
       "true"},
      {"stale(8, 8); var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);"
       "gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA8, 8, 8); var f = gl.createFramebuffer();"
       "gl.bindFramebuffer(gl.FRAMEBUFFER, f); gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0,"
       " gl.RENDERBUFFER, r); var o = new Uint8Array(256).fill(7);"
       "gl.readPixels(0, 0, 8, 8, gl.RGBA, gl.UNSIGNED_BYTE, o); o.join() === zeros(256)",
       "true"},
      // a copy from beyond the framebuffer: the texels outside are zero
      {"gl.clearColor(1, 1, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT); stale(8, 8); var t = tex();"
       "gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 60, 44, 8, 8, 0);"
       "const px = texels(t, 8, 8).split(',').map(Number); [px.slice(0, 4).join(), px.slice(4 * 4, 4 * 5).join(),"
       " px.slice(4 * 60, 4 * 61).join()].join('|')",
       "255,255,255,255|0,0,0,0|0,0,0,0"},
      {"gl.clearColor(1, 1, 1, 1); gl.clear(gl.COLOR_BUFFER_BIT); var t = tex();"
       "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(16).fill(9));"
       "gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 1, 0, 62, 0, 3, 1); texels(t, 4, 1)",
       "9,9,9,9,255,255,255,255,255,255,255,255,0,0,0,0"},
      // border: a number's integer, anything else 0
      {"var t = tex(); [thrown(() => gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 2, 2)),"
       " thrown(() => gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 2, 2, 'x')),"
       " thrown(() => gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 2, 2, 2.9))].join()",
       "undefined,undefined,GL_INVALID_VALUE"},
  };
  for (const auto& c : cases_src) {
    // A fresh page makes stale() the first to allocate in most rows, so the freed block it leaves
    // is the likeliest place for the storage that follows.
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    pg.eval(helpers);
    EXPECT_EQ(pg.eval(c[0]), c[1]) << c[0];
  }
}

// SVG images render at the requested size; the empty size asks none.
TEST(WebGLUploads, SvgSourcesAtTheRequestedSize) {
  NEED_GL();
  // The picture's own size is 10x10, much smaller than the 64x64 asked for below. An upload that
  // used the picture's size would not fill the texture.
  const char svg[] =
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='red'/></svg>";
  // The page comes before the image because loading needs an element of a view, here pg.e.
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // An SVG file becomes an image for a node its view shows.
  tool::handle<gool::image> img = gool::image::load(
      tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(svg), uint32_t(sizeof svg - 1)), tool::string(), pg.e);
  // A bitmap would go through the upload at its own size, so the rest of the test means something
  // only if the loader produced a vector image.
  ASSERT_TRUE(img && img->is_vector());
  pg.eval(helpers);
  pg.p.set_global("svg", dvjs::image_to_value(pg.p.ctx(), img));
  // slice(-4) takes the last texel, at (63, 63): red there shows that the drawing was scaled to
  // the whole 64x64 and not placed in a corner. The short forms of both calls carry no width or
  // height, so a vector image has no size to render at and is refused as "not a bitmap".
  EXPECT_EQ(
      pg.eval("var t = tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 64, 64, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
              "[thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 64, 64, gl.RGBA, gl.UNSIGNED_BYTE, svg)),"
              " texels(t, 64, 64).split(',').slice(-4).join(),"
              " thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, svg)),"
              " thrown(() => gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, gl.RGBA, gl.UNSIGNED_BYTE, svg))].join('|')"),
      "undefined|255,0,0,255|texImage2D: not a bitmap|texImage2D: not a bitmap");
}

// --- framebuffers and renderbuffers --------------------------------------------------------------

TEST(WebGLFramebuffers, ObjectsAttachmentsAndRenderbuffers) {
  NEED_GL();
  // As with textures, a name is a framebuffer or renderbuffer after its first bind, deleting twice
  // is quiet, and a wrong or null object is refused without asking GL. 36053 is
  // FRAMEBUFFER_COMPLETE, 33189 is DEPTH_COMPONENT16 and 36161 is RENDERBUFFER, which turns to 0
  // once null is attached in its place. The multisample case asks for at least 4 samples because
  // GL may give more than requested.
  const dravin_test::page_case cases[] = {
      {"var f = gl.createFramebuffer(); const a = gl.isFramebuffer(f); gl.bindFramebuffer(gl.FRAMEBUFFER, f);"
       "const b = gl.isFramebuffer(f); gl.deleteFramebuffer(f);"
       "[a, b, gl.isFramebuffer(f), thrown(() => gl.deleteFramebuffer(f)), gl.isFramebuffer(42), "
       "gl.isFramebuffer(null)].join()",
       "false,true,false,undefined,false,false"},
      {"gl.isEnabled(12345); [thrown(() => gl.deleteFramebuffer(null)), thrown(() => "
       "gl.deleteFramebuffer(gl.createTexture())),"
       " pending()].join()",
       "framebuffer is null,framebuffer is null,GL_INVALID_ENUM"},
      {"var t = tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); fbOf(t);"
       "[gl.checkFramebufferStatus(gl.FRAMEBUFFER),"
       " gl.getFramebufferAttachmentParameter(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, "
       "gl.FRAMEBUFFER_ATTACHMENT_OBJECT_NAME)"
       " === gl.getParameter(gl.TEXTURE_BINDING_2D),"
       " gl.getFramebufferAttachmentParameter(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, 12345), pending()].join()",
       "36053,true,0,GL_INVALID_ENUM"},
      {"fbOf(null); gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE", "false"},
      {"[thrown(() => gl.bindFramebuffer(12345, null)), gl.getError()].join()", "GL_INVALID_ENUM,0"},
      {"var f = gl.createFramebuffer(); gl.bindFramebuffer(gl.FRAMEBUFFER, f);"
       "[thrown(() => gl.invalidateFramebuffer(gl.FRAMEBUFFER, [])), thrown(() => "
       "gl.invalidateFramebuffer(gl.FRAMEBUFFER, 'x')),"
       " thrown(() => gl.invalidateFramebuffer(12345, [gl.COLOR_ATTACHMENT0]))].join()",
       "undefined,undefined,GL_INVALID_ENUM"},
      {"var r = gl.createRenderbuffer(); const a = gl.isRenderbuffer(r); gl.bindRenderbuffer(gl.RENDERBUFFER, r);"
       "gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT16, 64, 32);"
       "[a, gl.isRenderbuffer(r), gl.getRenderbufferParameter(gl.RENDERBUFFER, gl.RENDERBUFFER_WIDTH),"
       " gl.getRenderbufferParameter(gl.RENDERBUFFER, gl.RENDERBUFFER_HEIGHT),"
       " gl.getRenderbufferParameter(gl.RENDERBUFFER, gl.RENDERBUFFER_INTERNAL_FORMAT),"
       " gl.isRenderbuffer(gl.createFramebuffer())].join()",
       "false,true,64,32,33189,false"},
      {"var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);"
       "[gl.getRenderbufferParameter(gl.RENDERBUFFER, 12345), pending(),"
       " thrown(() => gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA8, -1, 4))].join()",
       "0,GL_INVALID_ENUM,GL_INVALID_VALUE: renderbufferStorage width -1 is negative"},
      {"var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);"
       "gl.renderbufferStorageMultisample(gl.RENDERBUFFER, 4, gl.RGBA8, 8, 8);"
       "[gl.getRenderbufferParameter(gl.RENDERBUFFER, 0x8CAB) >= 4, thrown(() => gl.deleteRenderbuffer(r)),"
       " gl.isRenderbuffer(r), thrown(() => gl.deleteRenderbuffer(r)), thrown(() => "
       "gl.deleteRenderbuffer(null))].join()",
       "true,undefined,false,undefined,renderbuffer is null"},
      {"var r = gl.createRenderbuffer(); gl.bindRenderbuffer(gl.RENDERBUFFER, r);"
       "gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT16, 4, 4); var t = tex();"
       "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null); fbOf(t);"
       "gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, r);"
       "const a = gl.getFramebufferAttachmentParameter(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT,"
       " gl.FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE);"
       "gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, null);"
       "[a, gl.getFramebufferAttachmentParameter(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT,"
       " gl.FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE)].join()",
       "36161,0"},
  };
  RUN_CASES(cases);
}

// A framebuffer with a texture takes the draws; binding null draws into
// the drawing buffer again, which the element shows; a blit copies.
TEST(WebGLFramebuffers, RenderToTextureAndBlit) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(shaders);
  // The vertices (-1, -1), (3, -1) and (-1, 3) form one triangle that covers the whole clip
  // square. Each takes 5 floats, 2 for position and 3 for colour, hence the stride of 20 and the
  // colour's offset of 8. The vertex colour is white, so the tint alone decides the pixel.
  pg.eval(helpers);
  // a triangle over the whole canvas in the tint colour
  pg.eval(
      "var p = program(vs, fs); gl.useProgram(p); var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
      "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, 1, 1, 3, -1, 1, 1, 1, -1, 3, 1, 1, 1]),"
      " gl.STATIC_DRAW);"
      "var pos = gl.getAttribLocation(p, 'pos'), col = gl.getAttribLocation(p, 'col');"
      "gl.vertexAttribPointer(pos, 2, gl.FLOAT, false, 20, 0); gl.vertexAttribPointer(col, 3, gl.FLOAT, false, 20, 8);"
      "gl.enableVertexAttribArray(pos); gl.enableVertexAttribArray(col); var tint = gl.getUniformLocation(p, 'tint');"
      "function draw(r, g, b) { gl.uniform4f(tint, r, g, b, 1); return thrown(() => gl.drawArrays(gl.TRIANGLES, 0, "
      "3)); }");
  // The texture has the canvas's 64x48, so the viewport set for the canvas fits it and the red
  // triangle fills it. The drawing buffer keeps its black.
  EXPECT_EQ(pg.eval("gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); var t = tex();"
                    "gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 64, 48, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
                    "var f = fbOf(t); draw(1, 0, 0)"),
            "undefined");
  // Blue now goes to the drawing buffer. The two colours differ so that a draw landing in the
  // wrong target is seen in one of the two checks below.
  EXPECT_EQ(pg.eval("gl.bindFramebuffer(gl.FRAMEBUFFER, null); draw(0, 0, 1)"), "undefined");
  pg.paint();
  EXPECT_EQ(pg.pixel(10, 10), gool::argb(0, 0, 255, 255));
  // The texture is still red after the blue draw, which shows that binding null really moved the
  // drawing away from it.
  EXPECT_EQ(pg.eval("gl.bindFramebuffer(gl.FRAMEBUFFER, f); const o = new Uint8Array(4);"
                    "gl.readPixels(5, 5, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, o); o.join()"),
            "255,0,0,255");
  // the red texture blitted over the left half of the drawing buffer
  EXPECT_EQ(pg.eval("gl.bindFramebuffer(gl.READ_FRAMEBUFFER, f); gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);"
                    "thrown(() => gl.blitFramebuffer(0, 0, 32, 48, 0, 0, 32, 48, gl.COLOR_BUFFER_BIT, gl.NEAREST))"),
            "undefined");
  // GL forbids linear filtering when depth is copied, and that is the refusal expected here. The
  // source's -4 is legal in a blit, so it must reach GL and not be stopped with an "is negative"
  // message as a viewport's width is.
  EXPECT_EQ(pg.eval("thrown(() => gl.blitFramebuffer(-4, 0, 32, 48, 0, 0, 32, 48, gl.DEPTH_BUFFER_BIT, gl.LINEAR))"),
            "GL_INVALID_OPERATION");
  // The blit needs its own paint before the pixels are compared, since pixel() reads the surface
  // as last painted.
  pg.paint();
  pg.surface->write_png("webgl_render_to_texture");  // to look at
  // The copied area ends at column 32: x = 10 lies in it and has turned red, while x = 50 keeps
  // the blue of the earlier draw.
  EXPECT_EQ(pg.pixel(10, 10), gool::argb(255, 0, 0, 255));
  EXPECT_EQ(pg.pixel(50, 10), gool::argb(0, 0, 255, 255));
  // the record of a READ_FRAMEBUFFER binding restores nothing over a resize
  pg.g->set_width_attr(*pg.v, pg.e, 32);
  // The binding is not 0 although the script bound null, because the canvas draws into a
  // framebuffer of its own and null stands for that one.
  EXPECT_EQ(pg.eval("[gl.drawingBufferWidth, gl.getParameter(gl.FRAMEBUFFER_BINDING) !== 0].join()"), "32,true");
  // Before the resize reading was from `f` and drawing went to the canvas. Equal names now mean
  // that both point at the new drawing buffer.
  EXPECT_EQ(pg.eval("gl.getParameter(0x8CAA) === gl.getParameter(gl.DRAW_FRAMEBUFFER_BINDING)"), "true");
}

// --- vertex arrays and instancing -----------------------------------------------------------------

constexpr const char* instanced = R"(
  var ivs = '#version 100\nattribute vec2 pos; attribute vec2 off;' +
            'void main() { gl_Position = vec4(pos * 0.3 + off, 0.0, 1.0); }';
  var ifs = '#version 100\nprecision mediump float; void main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }';
  var ip = program(ivs, ifs); gl.useProgram(ip);
  var pb = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, pb);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, 0, 1]), gl.STATIC_DRAW);
  var ipos = gl.getAttribLocation(ip, 'pos'), ioff = gl.getAttribLocation(ip, 'off');
  gl.vertexAttribPointer(ipos, 2, gl.FLOAT, false, 0, 0); gl.enableVertexAttribArray(ipos);
  var ob = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, ob);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-0.5, -0.5, 0.5, -0.5, -0.5, 0.5, 0.5, 0.5]), gl.STATIC_DRAW);
  gl.vertexAttribPointer(ioff, 2, gl.FLOAT, false, 0, 0); gl.enableVertexAttribArray(ioff);
  function frame(draw) {
    gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); const r = thrown(draw);
    const o = new Uint8Array(64 * 48 * 4); gl.readPixels(0, 0, 64, 48, gl.RGBA, gl.UNSIGNED_BYTE, o);
    return [r, o];
  }
  function lit(o, x, y) { return o[(y * 64 + x) * 4] > 0; }
)";

// The last checks in this test cover the bounds. The offset buffer holds 8 floats, which is 4
// instances, so 5 or 6 are refused before GL could read beyond it, for plain and for indexed
// draws. A negative count gets the canvas's own message, with the name of the call in it.
TEST(WebGLVertexArrays, InstancingThroughTheCoreAndTheExtension) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(shaders);
  pg.eval(helpers);
  // The order matters: this script calls program() from `shaders` while it loads, and its frame()
  // uses thrown() from `helpers`. Offsets of -0.5 and 0.5 put the instances around x = 16 and 48
  // and y = 12 and 36 of the 64x48 buffer. Scaled by 0.3, the triangles reach less than 10 pixels
  // to either side, so the middle at (32, 24) stays dark.
  pg.eval(instanced);
  // each instance at its offset: the four quadrant centres lit, the middle not
  EXPECT_EQ(
      pg.eval(
          "gl.vertexAttribDivisor(ioff, 1); var [r1, a] = frame(() => gl.drawArraysInstanced(gl.TRIANGLES, 0, 3, 4));"
          "[r1, lit(a, 16, 12), lit(a, 48, 12), lit(a, 16, 36), lit(a, 48, 36), lit(a, 32, 24)].join()"),
      "undefined,true,true,true,true,false");
  // The extension's draw must give the same picture byte for byte, so the whole read-back is
  // compared with the core call's and not just a few points. The arrays `a` and `ext` stay in
  // script variables for the indexed draws that follow.
  EXPECT_EQ(pg.eval("var ext = gl.getExtension('ANGLE_instanced_arrays'); ext.vertexAttribDivisorANGLE(ioff, 1);"
                    "var [r2, b] = frame(() => ext.drawArraysInstancedANGLE(gl.TRIANGLES, 0, 3, 4));"
                    "[r2, a.join() === b.join(), ext.VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE].join()"),
            "undefined,true,35070");
  // indexed, both ways
  EXPECT_EQ(
      pg.eval("var eb = gl.createBuffer(); gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, eb);"
              "gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2]), gl.STATIC_DRAW);"
              "var [r3, c] = frame(() => gl.drawElementsInstanced(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0, 4));"
              "var [r4, d] = frame(() => ext.drawElementsInstancedANGLE(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0, 4));"
              "[r3, r4, c.join() === a.join(), d.join() === a.join()].join()"),
      "undefined,undefined,true,true");
  // the instance attribute holds four instances; six would read past it
  EXPECT_EQ(pg.eval("[thrown(() => gl.drawArraysInstanced(gl.TRIANGLES, 0, 3, 6)),"
                    " thrown(() => gl.drawElementsInstanced(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0, 5)),"
                    " thrown(() => ext.drawArraysInstancedANGLE()), thrown(() => gl.drawArraysInstanced(gl.TRIANGLES, "
                    "0, -1, 1))].join()"),
            "GL_INVALID_OPERATION,GL_INVALID_OPERATION,undefined,GL_INVALID_VALUE: drawArraysInstanced count -1 is "
            "negative");
}

TEST(WebGLVertexArrays, ObjectsAndTheirExtension) {
  NEED_GL();
  // Here too an object exists for GL after its first bind. Binding a deleted array is quiet. In
  // the attribute case, slot 3 enabled in `o` is off again under the default array and returns
  // with `o`, so the switch belongs to the array. The last case makes an object through the
  // extension and uses it through the core calls, which shows that both work on the same kind of
  // object.
  const dravin_test::page_case cases[] = {
      {"var o = gl.createVertexArray(); const a = gl.isVertexArray(o); gl.bindVertexArray(o); const b = "
       "gl.isVertexArray(o);"
       "gl.deleteVertexArray(o); [a, b, gl.isVertexArray(o), thrown(() => gl.deleteVertexArray(o)),"
       " [null, 5, 'x', gl.createBuffer()].map(v => gl.isVertexArray(v)).join(' ')].join()",
       "false,true,false,undefined,false false false false"},
      {"gl.isEnabled(12345); [thrown(() => gl.deleteVertexArray(null)), pending()].join()",
       "vertex array is null,GL_INVALID_ENUM"},
      {"var o = gl.createVertexArray(); gl.deleteVertexArray(o); [thrown(() => gl.bindVertexArray(o)),"
       " thrown(() => gl.bindVertexArray(null)), gl.getParameter(gl.VERTEX_ARRAY_BINDING)].join()",
       "undefined,undefined,0"},
      // a vertex array keeps its attribute state
      {"var o = gl.createVertexArray(); gl.bindVertexArray(o); gl.enableVertexAttribArray(3);"
       "gl.bindVertexArray(null); const off = gl.getVertexAttrib(3, gl.VERTEX_ATTRIB_ARRAY_ENABLED);"
       "gl.bindVertexArray(o); [off, gl.getVertexAttrib(3, gl.VERTEX_ATTRIB_ARRAY_ENABLED)].join()",
       "false,true"},
      {"var x = gl.getExtension('OES_vertex_array_object'); var o = x.createVertexArrayOES();"
       "const a = x.isVertexArrayOES(o); x.bindVertexArrayOES(o);"
       "const b = gl.getParameter(x.VERTEX_ARRAY_BINDING_OES) > 0; gl.bindVertexArray(null); gl.bindVertexArray(o);"
       "[a, b, x.isVertexArrayOES(o), gl.isVertexArray(o), String(x.deleteVertexArrayOES(o)), x.isVertexArrayOES(o),"
       " thrown(() => x.deleteVertexArrayOES()), x.isVertexArrayOES()].join()",
       "false,true,true,true,undefined,false,vertex array is null,false"},
  };
  RUN_CASES(cases);
}

// --- queries and read-back ------------------------------------------------------------------------

TEST(WebGLQueries, ParametersFormatsAttributes) {
  NEED_GL();
  // Object bindings are answered as GL's numbers, 0 for none, and not as script objects. A checked
  // call that throws has used up its error, so getError then gives 0 twice; an unchecked one
  // leaves 1280, which is INVALID_ENUM, for the first getError. loseContext() does nothing here,
  // so the context is still not lost after it. Sample counts must come in falling order, and a
  // format or target without an answer gives null, while R32UI with a pname of 0 gives an empty
  // list.
  const dravin_test::page_case cases[] = {
      {"const v = gl.getParameter(gl.VIEWPORT); [Array.isArray(v), v.join()].join('|')", "true|0,0,64,48"},
      {"const v = gl.getParameter(gl.MAX_VIEWPORT_DIMS); [v.length, v[0] >= 4096].join()", "2,true"},
      {"gl.getParameter(gl.DEPTH_RANGE).join()", "0,1"},
      {"gl.clearColor(0.25, 0.5, 0.75, 1); gl.getParameter(gl.COLOR_CLEAR_VALUE).join()", "0.25,0.5,0.75,1"},
      {"[gl.getParameter(gl.BLEND), gl.getParameter(gl.DITHER), typeof gl.getParameter(gl.LINE_WIDTH),"
       " gl.getParameter(gl.LINE_WIDTH)].join()",
       "false,true,number,1"},
      {"var p = program(vs, fs); gl.useProgram(p); const n = gl.getParameter(gl.CURRENT_PROGRAM);"
       "[typeof n, n > 0, gl.getParameter(gl.ARRAY_BUFFER_BINDING)].join()",
       "number,true,0"},
      {"var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b); typeof gl.getParameter(gl.ARRAY_BUFFER_BINDING)",
       "number"},
      // not a row of the table: GL refuses it, the error waits, the answer is 0
      {"[gl.getParameter(0x9243), pending()].join()", "0,GL_INVALID_ENUM"},
      // lists longer than any fixed answer are sized from GL's count
      {"[0x86A3, 0x8DF8, 0x87FF].map(p => typeof gl.getParameter(p)).join()", "number,number,number"},
      {"typeof gl.getParameter(gl.MAX_TEXTURE_SIZE) === 'number' && gl.getParameter(gl.MAX_TEXTURE_SIZE) >= 2048",
       "true"},
      {"const e = gl.getParameter(gl.EXTENSIONS); [typeof e, e.indexOf('GL_') === 0].join()", "string,true"},
      {"const r = gl.getInternalformatParameter(gl.RENDERBUFFER, gl.RGBA, gl.SAMPLES); [Array.isArray(r), "
       "r.length].join()",
       "true,0"},
      {"const r = gl.getInternalformatParameter(gl.RENDERBUFFER, gl.RGBA8, gl.SAMPLES);"
       "[Array.isArray(r), r.length > 0, r.every(n => n > 0), r.slice().sort((a, b) => b - a).join() === "
       "r.join()].join()",
       "true,true,true,true"},
      {"[gl.getInternalformatParameter(gl.TEXTURE_2D, gl.RGBA8, gl.SAMPLES),"
       " gl.getInternalformatParameter(gl.RENDERBUFFER, gl.RGBA16F, gl.SAMPLES),"
       " gl.getInternalformatParameter(gl.RENDERBUFFER, gl.RGBA8, 0),"
       " gl.getInternalformatParameter(gl.RENDERBUFFER, gl.R32UI, 0).length].map(String).join()",
       "null,null,null,0"},
      {"const a = gl.getContextAttributes(); [JSON.stringify(a), a !== gl.getContextAttributes()].join('|')",
       "{\"alpha\":true,\"antialias\":true,\"depth\":true,\"failIfMajorPerformanceCaveat\":false,"
       "\"powerPreference\":\"high-performance\",\"premultipliedAlpha\":true,\"preserveDrawingBuffer\":false,"
       "\"stencil\":true,\"desynchronized\":false}|true"},
      {"[gl.isContextLost(), gl.getExtension('WEBGL_lose_context').loseContext(), "
       "gl.isContextLost()].map(String).join()",
       "false,undefined,false"},
      {"thrown(() => gl.enable(12345)); [gl.getError(), gl.getError()].join()", "0,0"},
      {"gl.isEnabled(12345); [gl.getError(), gl.getError()].join()", "1280,0"},
  };
  RUN_CASES(cases);
}

// String rows answer the context's own texts, read from the same context;
// the two versions in WebGL's forms, the driver's text in parentheses.
TEST(WebGLQueries, StringsAndExtensionsAreTheDrivers) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // The expected texts come from the driver at run time, because they differ from one Mesa to the
  // next. The query goes through the canvas's run(), since GL answers on the thread where the
  // context is current.
  auto gl_text = [&pg](GLenum name) {
    return pg.g
        ->run([name] {
          // GetString may give null, for instance for a name the context does not take in this
          // form. An empty string stands in for that, and the check for emptiness below reports
          // it.
          const GLubyte* s = webgl::gl_api().GetString(name);
          return tool::value(tool::ustring(tool::utf8_to_ustring(tool::make_slice(s ? (const char*)s : ""))));
        })
        .get_string();
  };
  struct row {
    GLenum pname;
    const char* name;
    // A template whose "%s" is replaced by hand below, not a printf format. Each row must contain
    // it once: without it find() gives npos and replace() throws.
    const char* form;  // around the driver's text
  };
  for (const row& r : {row{GL_VENDOR, "VENDOR", "%s"},
                       {GL_RENDERER, "RENDERER", "%s"},
                       {GL_VERSION, "VERSION", "WebGL 1.0 (OpenGL ES 2.0 %s)"},
                       {GL_SHADING_LANGUAGE_VERSION, "SHADING_LANGUAGE_VERSION", "WebGL GLSL ES 1.0 (%s)"}}) {
    const std::string driver = tool::to_utf8(gl_text(r.pname)).c_str();
    // Without this check an empty driver text could go unnoticed, because the expected text built
    // from it would be just as empty.
    EXPECT_FALSE(driver.empty()) << r.name;
    std::string want = r.form;
    want.replace(want.find("%s"), 2, driver);
    EXPECT_EQ(pg.eval(std::string("gl.getParameter(gl.") + r.name + ")"), want) << r.name;
  }
  // The test splits the driver's list itself, independently of split_extensions, and then compares
  // the two results as joined text.
  const std::string all = tool::to_utf8(gl_text(GL_EXTENSIONS)).c_str();
  std::string joined;
  for (size_t at = 0; at < all.size();) {
    // The piece up to the next blank is taken as it is. When the text ends in a blank, the new
    // position equals the size and the loop stops, so a closing blank adds no empty name.
    const size_t blank = all.find(' ', at);
    const std::string piece = all.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
    joined += (joined.empty() ? "" : "|") + piece;
    // No further blank: this was the last name, and adding 1 to npos would start again from the
    // front.
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  EXPECT_EQ(pg.eval("gl.getSupportedExtensions().join('|')"), joined);
  // The list holds the driver's names, while getExtension looks names up in its own table of WebGL
  // names. No listed name is in that table, so the number of objects found is 0.
  EXPECT_EQ(pg.eval("gl.getSupportedExtensions().filter(n => gl.getExtension(n) !== undefined).length"), "0");
}

// This needs no context and no skip. It fixes the edge cases a real driver's list may or may not
// show.
TEST(WebGLQueries, ExtensionTextsSplitAtEachBlank) {
  // A blank ends a name. One at the very end therefore adds nothing, while a leading blank or two
  // in a row give an empty name: "GL_A  GL_B" has three pieces, the middle one empty. Two blanks
  // alone are two empty names, and null counts as an empty text.
  const std::pair<const char*, const char*> rows[] = {
      {"GL_A GL_B ", "GL_A|GL_B"},
      {"GL_A  GL_B", "GL_A||GL_B"},
      {" GL_A", "|GL_A"},
      {"GL_A", "GL_A"},
      {"", ""},
      {nullptr, ""},
      {"  ", "|"},
      {"a b c", "a|b|c"},
  };
  for (const auto& [text, want] : rows) {
    tool::value list = webgl::split_extensions(text);
    std::string got;
    // A result that is not an array becomes -1. The loop then adds nothing, and the count check
    // below fails, even for the rows whose expected text is empty.
    const int n = list.type() == tool::value::t_array ? int(list.get_array()->elements.size()) : -1;
    for (int i = 0; i < n; ++i) got += (i ? "|" : "") + std::string(tool::to_utf8(list.nth(i).get_string()).c_str());
    EXPECT_EQ(got, want) << (text ? text : "null");
    // The joined text cannot tell an empty list from a list with one empty name, so the length is
    // checked too. It is the number of bars plus 1, with the 1 left out when the expected text and
    // the input are both empty: "a b c" gives 2 + 1 = 3, "  " gives 1 + 1 = 2, and "" gives 0.
    EXPECT_EQ(n, int(std::count(want, want + strlen(want), '|')) + (*want || (text && *text) ? 1 : 0))
        << (text ? text : "null");
  }
}

TEST(WebGLQueries, ReadPixels) {
  NEED_GL();
  // The buffer is red with one green pixel at (0, 0), the bottom left in GL, so a read that starts
  // in the wrong corner or takes the rows in the wrong order is noticed. The scissor test is
  // switched off again so that a case's own commands are not limited by it.
  const std::string setup =
      "gl.clearColor(1, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.enable(gl.SCISSOR_TEST); gl.scissor(0, 0, 1, 1);"
      "gl.clearColor(0, 1, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); gl.disable(gl.SCISSOR_TEST);";
  // Bytes the read must not touch are preset to 7 or 9. The view that starts 8 bytes into a
  // 24-byte buffer changes bytes 8 to 15 and no others. With pack alignment 8, a row of one RGB
  // pixel takes 3 bytes and the next starts at 8, so 11 bytes are written into and the 7s at 3 to
  // 7 remain. A 2x2 read needs 16 bytes: an array of 4 is refused and keeps its 9s.
  const std::string cases_src[][2] = {
      {setup + "var o = new Uint8Array(4); [String(gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, o)), "
               "o.join()].join('|')",
       "undefined|0,255,0,255"},
      {setup + "var o = new Uint8Array(4); gl.readPixels(63, 47, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, o); o.join()",
       "255,0,0,255"},
      {setup + "var o = new Uint8Array([9, 9, 9, 9]); [thrown(() => gl.readPixels(0, 0, 2, 2, gl.RGBA, "
               "gl.UNSIGNED_BYTE, o)),"
               " o.join()].join('|')",
       "GL_INVALID_OPERATION|9,9,9,9"},
      {setup + "var buf = new ArrayBuffer(24); new Uint8Array(buf).fill(7);"
               "gl.readPixels(0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(buf, 8, 8)); new "
               "Uint8Array(buf).join()",
       "7,7,7,7,7,7,7,7,0,255,0,255,255,0,0,255,7,7,7,7,7,7,7,7"},
      {setup + "var buf = new ArrayBuffer(4); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, buf); new "
               "Uint8Array(buf).join()",
       "0,255,0,255"},
      {setup + "[[0, 0, 0, 0], 'x', 5, null].map(v => thrown(() => gl.readPixels(0, 0, 1, 1, gl.RGBA, "
               "gl.UNSIGNED_BYTE, v))).join('|')",
       "readPixels: TypedArray or ArrayBuffer expected|readPixels: TypedArray or ArrayBuffer expected|"
       "readPixels: TypedArray or ArrayBuffer expected|readPixels: TypedArray or ArrayBuffer expected"},
      // with a pack buffer bound GL would take the view's address as an offset
      {setup +
           "var b = gl.createBuffer(); gl.bindBuffer(gl.PIXEL_PACK_BUFFER, b); gl.bufferData(gl.PIXEL_PACK_BUFFER, 64,"
           " 0x88E1); gl.isEnabled(12345); var o = new Uint8Array([9, 9, 9, 9]);"
           "[thrown(() => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, o)), o.join(), pending()].join('|')",
       "GL_INVALID_OPERATION|9,9,9,9|GL_INVALID_ENUM"},
      {setup + "gl.pixelStorei(gl.PACK_ALIGNMENT, 8); var o = new Uint8Array(12).fill(7);"
               "[thrown(() => gl.readPixels(0, 0, 1, 2, gl.RGB, gl.UNSIGNED_BYTE, o)), o.join()].join('|')",
       "undefined|0,255,0,7,7,7,7,7,255,0,0,7"},
      {setup + "thrown(() => gl.readPixels(0, 0, -1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4)))",
       "GL_INVALID_VALUE: readPixels width -1 is negative"},
  };
  // Fresh pages again: a pack buffer or pack alignment left from one row would change what the
  // next one reads.
  for (const auto& c : cases_src) {
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    pg.eval(helpers);
    EXPECT_EQ(pg.eval(c[0]), c[1]) << c[0];
  }
}

// A canvas whose content box is empty keeps the canvas size: its calls
// draw into a drawing buffer rather than into no framebuffer at all
// (GL_INVALID_FRAMEBUFFER_OPERATION).
TEST(WebGLQueries, AnEmptyBoxKeepsADrawingBuffer) {
  NEED_GL();
  // The style gives the box no area at all, while the attributes that set a canvas's size are
  // absent.
  gl_page pg("style='width:0px; height:0px'");
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  // 300x150 is the size HTML gives a canvas without width and height. The clear must neither throw
  // nor leave an error, which means a complete framebuffer is bound although nothing of the canvas
  // can be seen.
  EXPECT_EQ(pg.eval("[gl.isContextLost(), gl.drawingBufferWidth, gl.drawingBufferHeight,"
                    " thrown(() => gl.clear(gl.COLOR_BUFFER_BIT)), pending()].join()"),
            "false,300,150,undefined,undefined");
}

// --- extensions ----------------------------------------------------------------------------------

TEST(WebGLExtensions, TheTableOfNamesAndConstants) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  struct row {
    const char* name;
    // The count takes in constants and methods together, as Object.keys lists them.
    int properties;
    // Being first is part of the check: the properties come in the table's order, and the checks
    // further down pick constants and methods by position. The value is written in decimal. It is
    // empty for an extension whose object has no properties.
    const char* first;  // the first property and its value ("fn" for a method)
  };
  // An extension with 0 properties still gives an object and not undefined, which is how a page
  // learns that it is there. Larger counts add up from their parts: WEBGL_draw_buffers has 16
  // attachments, 16 draw buffers, 2 limits and 1 method, 35 in all, and the ASTC one has 1 method
  // and two runs of 14 block formats, 29.
  const row rows[] = {
      {"ANGLE_instanced_arrays", 4, "VERTEX_ATTRIB_ARRAY_DIVISOR_ANGLE=35070"},
      {"EXT_blend_minmax", 2, "MIN_EXT=32775"},
      {"EXT_color_buffer_float", 0, ""},
      {"EXT_color_buffer_half_float", 4, "RGBA16F_EXT=34842"},
      {"EXT_disjoint_timer_query", 15, "QUERY_COUNTER_BITS_EXT=34916"},
      {"EXT_frag_depth", 0, ""},
      {"EXT_sRGB", 4, "SRGB_EXT=35904"},
      {"EXT_shader_texture_lod", 0, ""},
      {"EXT_texture_filter_anisotropic", 2, "MAX_TEXTURE_MAX_ANISOTROPY_EXT=34047"},
      {"OES_element_index_uint", 0, ""},
      {"OES_standard_derivatives", 1, "FRAGMENT_SHADER_DERIVATIVE_HINT_OES=35723"},
      {"OES_texture_float", 0, ""},
      {"OES_texture_float_linear", 0, ""},
      {"OES_texture_half_float", 1, "HALF_FLOAT_OES=36193"},
      {"OES_texture_half_float_linear", 0, ""},
      {"OES_vertex_array_object", 5, "VERTEX_ARRAY_BINDING_OES=34229"},
      {"WEBGL_color_buffer_float", 4, "RGBA32F_EXT=34836"},
      {"WEBGL_compressed_texture_astc", 29, "getSupportedProfiles=fn"},
      {"WEBGL_compressed_texture_atc", 3, "COMPRESSED_RGB_ATC_WEBGL=35986"},
      {"WEBGL_compressed_texture_etc", 10, "COMPRESSED_R11_EAC=37488"},
      {"WEBGL_compressed_texture_etc1", 1, "COMPRESSED_RGB_ETC1_WEBGL=36196"},
      {"WEBGL_compressed_texture_pvrtc", 4, "COMPRESSED_RGB_PVRTC_4BPPV1_IMG=35840"},
      {"WEBGL_compressed_texture_s3tc", 4, "COMPRESSED_RGB_S3TC_DXT1_EXT=33776"},
      {"WEBGL_compressed_texture_s3tc_srgb", 4, "COMPRESSED_SRGB_S3TC_DXT1_EXT=35916"},
      {"WEBGL_debug_renderer_info", 2, "UNMASKED_VENDOR_WEBGL=37445"},
      {"WEBGL_debug_shaders", 1, "getTranslatedShaderSource=fn"},
      {"WEBGL_depth_texture", 1, "UNSIGNED_INT_24_8_WEBGL=34042"},
      {"WEBGL_draw_buffers", 35, "COLOR_ATTACHMENT0_WEBGL=36064"},
      {"WEBGL_lose_context", 2, "loseContext=fn"},
  };
  // shape() puts the count and the first property into one text, such as "2:MIN_EXT=32775". A
  // missing extension gives "undefined", which no expected text matches, and an empty object gives
  // "0:".
  pg.eval(
      "function shape(n) { const x = gl.getExtension(n); if (x === undefined) return 'undefined';"
      " const k = Object.keys(x); return k.length + ':' + (k.length ? k[0] + '=' +"
      " (typeof x[k[0]] === 'function' ? 'fn' : x[k[0]]) : ''); }");
  for (const row& r : rows)
    EXPECT_EQ(pg.eval(std::string("shape('") + r.name + "')"), std::to_string(r.properties) + ":" + r.first) << r.name;
  // the ASTC block sizes in order, the draw-buffer runs, the last constants
  EXPECT_EQ(pg.eval("const a = gl.getExtension('WEBGL_compressed_texture_astc'); Object.keys(a).slice(1).map((k, i) =>"
                    " a[k] === (i < 14 ? 0x93B0 + i : 0x93D0 + i - 14)).every(x => x) &&"
                    " Object.keys(a).slice(1, 15).map(k => k.split('_')[3]).join()"),
            "4x4,5x4,5x5,6x5,6x6,8x5,8x6,8x8,10x5,10x6,10x8,10x10,12x10,12x12");
  // The runs are checked at their ends: 36064 + 15 = 36079 for the attachments and 34853 + 15 =
  // 34868 for the draw buffers. Position 34 is the last of the 35 properties, where the method
  // stands after the constants.
  EXPECT_EQ(
      pg.eval("const d = gl.getExtension('WEBGL_draw_buffers');"
              "[d.COLOR_ATTACHMENT15_WEBGL, d.DRAW_BUFFER0_WEBGL, d.DRAW_BUFFER15_WEBGL, d.MAX_COLOR_ATTACHMENTS_WEBGL,"
              " d.MAX_DRAW_BUFFERS_WEBGL, typeof d.drawBuffersWEBGL, Object.keys(d)[34]].join()"),
      "36079,34853,34868,36063,34852,function,drawBuffersWEBGL");
  // The first 7 of the 15 properties are constants, so slice(7) leaves the 8 methods in their
  // order.
  EXPECT_EQ(pg.eval("const t = gl.getExtension('EXT_disjoint_timer_query'); Object.keys(t).slice(7).join()"),
            "createQueryEXT,deleteQueryEXT,isQueryEXT,beginQueryEXT,endQueryEXT,queryCounterEXT,getQueryEXT,"
            "getQueryObjectEXT");
  // exact names only; a driver's name is not a table name
  EXPECT_EQ(pg.eval("['angle_instanced_arrays', ' ANGLE_instanced_arrays', 'ANGLE_instanced_arrays ',"
                    " 'GL_ARB_instanced_arrays', '', 5].map(n => String(gl.getExtension(n))).join()"),
            "undefined,undefined,undefined,undefined,undefined,undefined");
  // getExtension makes a new object with new method functions on every call. Code on either side
  // must not use identity to recognise an extension object.
  EXPECT_EQ(
      pg.eval("const e1 = gl.getExtension('EXT_color_buffer_float'), e2 = gl.getExtension('EXT_color_buffer_float');"
              "[!!e1, e1 !== e2, gl.getExtension('ANGLE_instanced_arrays').drawArraysInstancedANGLE !=="
              " gl.getExtension('ANGLE_instanced_arrays').drawArraysInstancedANGLE].join()"),
      "true,true,true");
}

// The no-op methods make no GL call (an error left pending survives them);
// the forwarding ones run their core member and keep the canvas alive.
TEST(WebGLExtensions, NoOpAndForwardingMethods) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  // The methods are called with arguments they do not expect and must still give undefined. 8 + 1
  // + 1 + 2 make 12 calls, and a set of size 1 means they answered alike. The error planted at the
  // start is still there at the end, so none of them looked at GL's error.
  EXPECT_EQ(
      pg.eval("gl.isEnabled(12345); const calls = [];"
              "for (const [n, ms] of [['EXT_disjoint_timer_query', ['createQueryEXT', 'deleteQueryEXT', 'isQueryEXT',"
              " 'beginQueryEXT', 'endQueryEXT', 'queryCounterEXT', 'getQueryEXT', 'getQueryObjectEXT']],"
              " ['WEBGL_compressed_texture_astc', ['getSupportedProfiles']], ['WEBGL_debug_shaders',"
              " ['getTranslatedShaderSource']], ['WEBGL_lose_context', ['loseContext', 'restoreContext']]]) {"
              " const x = gl.getExtension(n); for (const m of ms) calls.push(String(x[m](1, 2, 3))); }"
              "[new Set(calls).size, calls.length, calls[0], pending()].join()"),
      "1,12,undefined,GL_INVALID_ENUM");
  // The value read back is 36064, the attachment passed in, so the call did reach GL. A call
  // without an argument throws nothing, and an array holding 1 brings back GL's own refusal.
  EXPECT_EQ(
      pg.eval("const d = gl.getExtension('WEBGL_draw_buffers'); var f = gl.createFramebuffer();"
              "gl.bindFramebuffer(gl.FRAMEBUFFER, f); [String(d.drawBuffersWEBGL([d.COLOR_ATTACHMENT0_WEBGL])),"
              " gl.getParameter(0x8825), String(d.drawBuffersWEBGL()), thrown(() => d.drawBuffersWEBGL([1]))].join()"),
      "undefined,36064,undefined,GL_INVALID_ENUM");
  // a forwarding method holds the canvas; a constant or a no-op holds nothing
  auto refs = [&pg] {
    // release() returns the count that is left, so taking a reference and dropping it again reads
    // the counter without changing it.
    pg.g->add_ref();
    return pg.g->release();
  };
  // The count is compared with this starting value, because the page, the element and the script
  // context hold references of their own, whose number is not the test's concern.
  const int32_t before = refs();
  pg.eval("var x = gl.getExtension('OES_vertex_array_object'); var keep = x.createVertexArrayOES;");
  // Of the extension's 5 properties one is a constant, which holds nothing. Each of the 4 methods
  // holds its own reference to the canvas.
  EXPECT_EQ(refs(), before + 4);  // the object's four methods
  pg.eval("x = undefined");
  // The object has gone and released three methods, but the one stored in `keep` lives on. Its
  // reference is what keeps the canvas there for a page that stores a method and calls it later.
  EXPECT_EQ(refs(), before + 1);
  pg.eval("keep = undefined; var y = gl.getExtension('WEBGL_lose_context')");
  // Back at the start: dropping the last method freed its reference, and the WEBGL_lose_context
  // object now held in `y` has added none, since its methods do not forward to the canvas.
  EXPECT_EQ(refs(), before);
}

// --- transform feedback --------------------------------------------------------------------------

constexpr const char* feedback = R"(
  var fvs = '#version 300 es\nin float x; out float y; out vec2 z;' +
            'void main() { y = x * 2.0; z = vec2(x, -x); gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }';
  var ffs = '#version 300 es\nprecision mediump float; out vec4 c; void main() { c = vec4(1.0); }';
  function feedbackProgram(names, mode) {
    const p = gl.createProgram();
    for (const [type, text] of [[gl.VERTEX_SHADER, fvs], [gl.FRAGMENT_SHADER, ffs]]) {
      const s = gl.createShader(type); gl.shaderSource(s, text); gl.compileShader(s); gl.attachShader(p, s);
    }
    gl.transformFeedbackVaryings(p, names, mode); gl.linkProgram(p); return p;
  }
)";

TEST(WebGLFeedback, CaptureAndTheRulesOfOrder) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  // In this script feedbackProgram() names the varyings before it links. The choice of what to
  // capture takes effect at the link, so naming them afterwards would leave nothing to capture.
  pg.eval(feedback);
  // The shader doubles x, so the inputs 1, 2, 3 come out as 2, 4, 6, and the buffer's 12 bytes
  // hold exactly these three floats. The order of calls is tested on the way: a second begin, a
  // resume without a pause and a second end are refused, and the capture goes on undisturbed after
  // the first two. The result is read after the end, when the buffer is no longer being written.
  EXPECT_EQ(
      pg.eval(
          "var p = feedbackProgram(['y'], gl.INTERLEAVED_ATTRIBS); gl.useProgram(p);"
          "var vb = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, vb);"
          "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([1, 2, 3]), gl.STATIC_DRAW);"
          "var x = gl.getAttribLocation(p, 'x'); gl.vertexAttribPointer(x, 1, gl.FLOAT, false, 0, 0);"
          "gl.enableVertexAttribArray(x); var tb = gl.createBuffer();"
          "gl.bindBuffer(gl.TRANSFORM_FEEDBACK_BUFFER, tb); gl.bufferData(gl.TRANSFORM_FEEDBACK_BUFFER, 12, 0x88E5);"
          "var tf = gl.createTransformFeedback(); const a = gl.isTransformFeedback(tf);"
          "gl.bindTransformFeedback(gl.TRANSFORM_FEEDBACK, tf); gl.bindBufferBase(gl.TRANSFORM_FEEDBACK_BUFFER, 0, tb);"
          "gl.enable(0x8C89); const r = [a, gl.isTransformFeedback(tf),"
          " thrown(() => gl.beginTransformFeedback(gl.POINTS)),"
          " thrown(() => gl.beginTransformFeedback(gl.POINTS)), thrown(() => gl.resumeTransformFeedback()),"
          " thrown(() => gl.drawArrays(gl.POINTS, 0, 3)), thrown(() => gl.pauseTransformFeedback()),"
          " thrown(() => gl.resumeTransformFeedback()), thrown(() => gl.endTransformFeedback()),"
          " thrown(() => gl.endTransformFeedback())];"
          "gl.disable(0x8C89); const out = new Float32Array(3);"
          "gl.getBufferSubData(gl.TRANSFORM_FEEDBACK_BUFFER, 0, out, 0, 3); r.concat([out.join(' ')]).join()"),
      "false,true,undefined,GL_INVALID_OPERATION,GL_INVALID_OPERATION,undefined,undefined,undefined,undefined,"
      "GL_INVALID_OPERATION,2 4 6");
  // 5126 is gl.FLOAT and the size is 1, since `y` is a single float and not an array.
  EXPECT_EQ(pg.eval("const v = gl.getTransformFeedbackVarying(p, 0); [v.size, v.type, v.name].join()"), "1,5126,y");
  // The index follows the order of the names given, not the order of declaration in the shader:
  // `z` was named first and is therefore 0, with type 35664, FLOAT_VEC2.
  EXPECT_EQ(pg.eval("var q = feedbackProgram(['z', 'y'], gl.SEPARATE_ATTRIBS);"
                    "[0, 1].map(i => { const v = gl.getTransformFeedbackVarying(q, i); return [v.size, v.type, "
                    "v.name].join(' '); })"
                    ".concat([gl.getProgramParameter(q, gl.TRANSFORM_FEEDBACK_VARYINGS)]).join()"),
            "1 35664 z,1 5126 y,2");
  // an index GL refuses writes nothing: the answer is zeros and an empty name
  EXPECT_EQ(
      pg.eval("const w = gl.getTransformFeedbackVarying(p, 7); [w.size, w.type, w.name === '', pending()].join()"),
      "0,0,true,GL_INVALID_VALUE");
  // A missing program, and a missing or wrong feedback object, are refused with the canvas's own
  // messages. A buffer passed as a feedback object is treated as null, the same as for textures
  // and framebuffers.
  EXPECT_EQ(pg.eval("[thrown(() => gl.getTransformFeedbackVarying(null, 0)), thrown(() => "
                    "gl.transformFeedbackVaryings(null, ['y'],"
                    " gl.INTERLEAVED_ATTRIBS)), thrown(() => gl.deleteTransformFeedback(null)),"
                    " thrown(() => gl.deleteTransformFeedback(gl.createBuffer()))].join()"),
            "program is null,program is null,feedback is null,feedback is null");
  // no names from an empty array or a plain string: nothing is captured
  EXPECT_EQ(pg.eval("[feedbackProgram([], gl.INTERLEAVED_ATTRIBS), feedbackProgram('y', gl.INTERLEAVED_ATTRIBS)]"
                    ".map(q => gl.getProgramParameter(q, gl.TRANSFORM_FEEDBACK_VARYINGS)).join()"),
            "0,0");
  // The object is unbound before it is deleted. After that its wrapper is harmless to use: binding
  // it and deleting it once more are quiet, and isTransformFeedback gives false for it as it does
  // for null, a number and a buffer.
  EXPECT_EQ(pg.eval("gl.bindTransformFeedback(gl.TRANSFORM_FEEDBACK, null); gl.deleteTransformFeedback(tf);"
                    "[gl.isTransformFeedback(tf), thrown(() => gl.bindTransformFeedback(gl.TRANSFORM_FEEDBACK, tf)),"
                    " thrown(() => gl.deleteTransformFeedback(tf)), [null, 3, gl.createBuffer()].map(v => "
                    "gl.isTransformFeedback(v)).join(' ')].join()"),
            "false,undefined,undefined,false false false");
}

}  // namespace
