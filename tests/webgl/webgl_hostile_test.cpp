// The WebGL canvas against calls written as an attacker would: sizes,
// levels, offsets and counts past the context's limits are refused before
// GL sees them (a driver wrote past its stack for a null 1 x 2^30 upload),
// storage past the canvas's GL memory budget is refused, the drawing buffer
// of a huge canvas stays bounded, and errors land on the call that caused
// them. After each refusal the canvas keeps working and keeps its data.
// GLEW first: it must come before any GL header
#include "engine/webgl/webgl_gl_api.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_engine_options.h"
#include "tests/webgl/webgl_page.h"

namespace {

using namespace webgl_test;

// Defined in the page by every test before its checks. A call that returns nothing gives
// "undefined" from thrown, and one that throws gives the exception's message, so one string
// comparison tells success from a particular refusal. works() therefore reads "undefined,0" when
// the clear ran and getError had nothing queued. buf() without a size leaves the buffer with no
// data store, which keeps it out of the held bytes that the budget test expects.
constexpr const char* helpers = R"(
  function thrown(f) { try { return String(f()); } catch (e) { return e.message; } }
  // objects made and bound, kept alive (a dropped wrapper deletes its object)
  var kept = [];
  function keep(o) { kept.push(o); return o; }
  function tex(target) { const t = keep(gl.createTexture()); gl.bindTexture(target || gl.TEXTURE_2D, t); return t; }
  function buf(n) {
    const b = keep(gl.createBuffer()); gl.bindBuffer(gl.ARRAY_BUFFER, b);
    if (n !== undefined) gl.bufferData(gl.ARRAY_BUFFER, n, gl.STATIC_DRAW);
    return b;
  }
  function rb() { const r = keep(gl.createRenderbuffer()); gl.bindRenderbuffer(gl.RENDERBUFFER, r); return r; }
  // the canvas still answers: a clear runs and no error was left behind
  function works() { return thrown(() => gl.clear(gl.COLOR_BUFFER_BIT)) + ',' + gl.getError(); }
)";

// Takes long long so that byte counts past 32 bits print whole. The result is spliced both into
// script source and into expected messages, so the two show the same digits.
std::string n(long long v) { return std::to_string(v); }

// The canvas budget for one test, put back after it.
struct budget_mib {
  // The old value is read in the initializer, before the body overwrites it. The option is shared
  // by the whole process, so without this copy a later test would run under the small budget.
  explicit budget_mib(uint32_t mib) : was(html::options().webgl_memory_mib.load()) {
    html::options().webgl_memory_mib.store(mib);
  }
  // Runs on every way out of the scope, including the early return of a failed ASSERT_TRUE. Nested
  // instances unwind in reverse order, so the outermost one puts back the first value.
  ~budget_mib() { html::options().webgl_memory_mib.store(was); }
  uint32_t was;
};

// Runs a table of calls on a single canvas and checks two things per row: the exact text of the
// exception, then that the canvas still clears without an error.
TEST(WebGLHostile, SizesPastTheLimitsNeverReachGL) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // Limits differ between drivers, so they are asked for at run time. Rows built from them step
  // just past the real limit, and the expected text quotes the same number.
  const int tex_max = pg.gl_int(GL_MAX_TEXTURE_SIZE), cube_max = pg.gl_int(GL_MAX_CUBE_MAP_TEXTURE_SIZE),
            max_3d = pg.gl_int(GL_MAX_3D_TEXTURE_SIZE), layers = pg.gl_int(GL_MAX_ARRAY_TEXTURE_LAYERS),
            rb_max = pg.gl_int(GL_MAX_RENDERBUFFER_SIZE), samples = pg.gl_int(GL_MAX_SAMPLES);
  // Finds the floor of log2 of the texture limit, which is the highest mip level. With a limit of
  // 16384 it stops at 14, because 2^15 is 32768, so level 15 is the first one refused.
  int top = 0;
  while ((1 << (top + 1)) <= tex_max) ++top;
  // Shared ends of the expected messages. The sample count row spells out its own prefix, since
  // too many samples is GL_INVALID_OPERATION and not GL_INVALID_VALUE.
  const std::string v = "GL_INVALID_VALUE: ", ts = " is above MAX_TEXTURE_SIZE " + n(tex_max);
  struct row {
    std::string call, expected;
  };
  // Most rows break one rule, so the message shows which check fired. The level 2 row takes half
  // the limit: with 16384 that is 8192, fine at level 0 but above 16384 >> 2 = 4096. The cube row
  // passes equal sides so that it isn't refused for not being square. Four texStorage2D levels are
  // one too many for 4 x 4, whose chain is 4, 2, 1.
  const row rows[] = {
      // the reproducers: null uploads of 1 x 2^30, 1 x (2^31 - 1), (2^31 - 1) x 1
      {"gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 2 ** 30, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D height 1073741824" + ts},
      {"gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 2 ** 31 - 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D height 2147483647" + ts},
      {"gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2 ** 31 - 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D width 2147483647" + ts},
      // past 32 bits a number reads as negative
      {"gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 2 ** 31, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D width -2147483648 is negative"},
      {"gl.texImage2D(gl.TEXTURE_2D, -1, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D level -1 is negative"},
      {"gl.texImage2D(gl.TEXTURE_2D, " + n(top + 1) + ", gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D level " + n(top + 1) + " is above log2(MAX_TEXTURE_SIZE) " + n(top)},
      // a level's sides shrink with it
      {"gl.texImage2D(gl.TEXTURE_2D, 2, gl.RGBA, " + n(tex_max / 2) + ", 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D width " + n(tex_max / 2) + " is above MAX_TEXTURE_SIZE >> 2 " + n(tex_max / 4)},
      {"gl.texImage2D(gl.TEXTURE_CUBE_MAP_POSITIVE_X, 0, gl.RGBA, " + n(cube_max + 1) + ", " + n(cube_max + 1) +
           ", 0, gl.RGBA, gl.UNSIGNED_BYTE, null)",
       v + "texImage2D width " + n(cube_max + 1) + " is above MAX_CUBE_MAP_TEXTURE_SIZE " + n(cube_max)},
      {"tex(gl.TEXTURE_3D); gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGBA, 1, 1, " + n(max_3d + 1) +
           ", 0, gl.RGBA, gl.UNSIGNED_BYTE)",
       v + "texImage3D depth " + n(max_3d + 1) + " is above MAX_3D_TEXTURE_SIZE " + n(max_3d)},
      {"tex(gl.TEXTURE_2D_ARRAY); gl.texImage3D(gl.TEXTURE_2D_ARRAY, 0, gl.RGBA, 1, 1, " + n(layers + 1) +
           ", 0, gl.RGBA, gl.UNSIGNED_BYTE)",
       v + "texImage3D depth " + n(layers + 1) + " is above MAX_ARRAY_TEXTURE_LAYERS " + n(layers)},
      {"gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 4, 4, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
       "gl.texSubImage2D(gl.TEXTURE_2D, 0, -1, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4))",
       v + "texSubImage2D xoffset -1 is negative"},
      {"gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 1, 2 ** 30, gl.RGBA, gl.UNSIGNED_BYTE)",
       v + "texSubImage2D height 1073741824" + ts},
      {"gl.texStorage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 4, 4)", v + "texStorage2D levels 0 is below 1"},
      {"gl.texStorage2D(gl.TEXTURE_2D, 4, gl.RGBA8, 4, 4)",
       v + "texStorage2D levels 4 is above log2 of the larger side + 1 3"},
      {"gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, 2 ** 30, 1)", v + "texStorage2D width 1073741824" + ts},
      {"gl.copyTexImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 0, 0, 2 ** 30, 1, 0)", v + "copyTexImage2D width 1073741824" + ts},
      {"gl.copyTexSubImage2D(gl.TEXTURE_2D, 0, 0, -5, 0, 0, 1, 1)", v + "copyTexSubImage2D yoffset -5 is negative"},
      {"gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex(), 99)",
       v + "framebufferTexture2D level 99 is above log2(MAX_TEXTURE_SIZE) " + n(top)},
      {"rb(); gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA8, " + n(rb_max + 1) + ", 1)",
       v + "renderbufferStorage width " + n(rb_max + 1) + " is above MAX_RENDERBUFFER_SIZE " + n(rb_max)},
      {"rb(); gl.renderbufferStorageMultisample(gl.RENDERBUFFER, " + n(samples + 1) + ", gl.RGBA8, 4, 4)",
       "GL_INVALID_OPERATION: renderbufferStorageMultisample samples " + n(samples + 1) + " is above MAX_SAMPLES " +
           n(samples)},
      {"gl.viewport(0, 0, 10, -10)", v + "viewport height -10 is negative"},
      {"gl.scissor(0, 0, -1, 10)", v + "scissor width -1 is negative"},
      {"buf(); gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 0, -4)", v + "vertexAttribPointer offset -4 is negative"},
      {"buf(); gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 256, 0)",
       v + "vertexAttribPointer stride 256 is above the largest stride 255"},
      {"gl.drawArrays(gl.TRIANGLES, -1, 3)", v + "drawArrays first -1 is negative"},
      {"gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, -2)", v + "drawElements offset -2 is negative"},
      {"buf(); gl.bufferData(gl.ARRAY_BUFFER, -1, gl.STATIC_DRAW)", v + "bufferData size -1 is negative"},
      {"buf(8); gl.bufferSubData(gl.ARRAY_BUFFER, -1, new Uint8Array(1))", v + "bufferSubData offset -1 is negative"},
      {"gl.readPixels(0, 0, 1, -1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4))",
       v + "readPixels height -1 is negative"},
  };
  // nothing of a refused call reaches GL: one canvas takes them all
  pg.eval(helpers);
  // Rows run in order and share bindings: a texture or buffer bound by one row is still bound in
  // the next.
  for (const row& r : rows) {
    // The braces let a row hold several statements and make a call that gets through read
    // "undefined". Setup such as tex() or buf() runs inside the same wrapper, so if it failed its
    // message would show up here as a mismatch.
    EXPECT_EQ(pg.eval("thrown(() => { " + r.call + " })"), r.expected) << r.call;
    // Checked after every row, so an error left in the queue is reported against the call that
    // left it and not against a later one.
    EXPECT_EQ(pg.eval("works()"), "undefined,0") << r.call;
  }
}

// Checks the bytes asked for, the bytes held and the budget as the message reports them, then that
// freed or replaced storage can be used again.
TEST(WebGLHostile, StoragePastTheBudgetIsRefused) {
  NEED_GL();
  // Made before any page, so that all canvases in this test are created and used under 8 MiB.
  const budget_mib small(8);
  // The budget is 8388608 bytes. The canvas takes 3072 pixels of 8 bytes, 24576 in all, and these
  // count as held before the script allocates anything.
  const long long budget = 8 << 20, canvas = 64 * 48 * 8;  // the drawing buffer's colour and depth
  // The asked size is text because 1e300 and Infinity fit no integer type.
  auto oom = [&](const std::string& call, const std::string& asked, long long held) {
    return "GL_OUT_OF_MEMORY: " + call + " of " + asked + " bytes passes the canvas's GL memory budget of " +
           n(budget) + " bytes (" + n(held) + " held)";
  };
  struct row {
    std::string code, expected;
  };
  // In the buffer row, 4 MiB held plus 4 MiB asked plus 24576 is 8413184, over the budget.
  // Deleting the first buffer makes room, and the repeated call passes because the new store
  // replaces the old in the count. generateMipmap asks for the added levels alone, a third of the
  // base: 1400 x 1400 asks for 2613333 on top of 7864576 held, while 1024 x 1024 fits.
  const row rows[] = {
      // the reproducers: 2^31 and 1e300 bytes, and a 16384 x 16384 texture
      {"buf(); thrown(() => gl.bufferData(gl.ARRAY_BUFFER, 2 ** 31, gl.STATIC_DRAW))",
       oom("bufferData", "2147483648", canvas)},
      {"buf(); thrown(() => gl.bufferData(gl.ARRAY_BUFFER, 1e300, gl.STATIC_DRAW))",
       oom("bufferData", "1e300", canvas)},
      {"buf(); thrown(() => gl.bufferData(gl.ARRAY_BUFFER, Infinity, gl.STATIC_DRAW))",
       oom("bufferData", "infinitely many", canvas)},
      {"tex(); thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 16384, 16384, 0, gl.RGBA, gl.UNSIGNED_BYTE, "
       "null))",
       oom("texImage2D", "1073741824", canvas)},
      {"tex(); thrown(() => gl.texStorage2D(gl.TEXTURE_2D, 2, gl.RGBA32F, 1024, 1024))",
       oom("texStorage2D", n(16LL * (1024 * 1024 + 512 * 512)), canvas)},
      {"tex(gl.TEXTURE_3D); thrown(() => gl.texImage3D(gl.TEXTURE_3D, 0, gl.RGBA, 256, 256, 256, 0, gl.RGBA,"
       " gl.UNSIGNED_BYTE))",
       oom("texImage3D", n(4LL << 24), canvas)},
      {"rb(); thrown(() => gl.renderbufferStorageMultisample(gl.RENDERBUFFER, 4, gl.RGBA8, 1024, 1024))",
       oom("renderbufferStorageMultisample", n(16LL << 20), canvas)},
      // storage counts at its new size, and leaves the count when deleted
      {"const a = buf(4 << 20); const b = buf(); const first = thrown(() => gl.bufferData(gl.ARRAY_BUFFER, 4 << 20,"
       " gl.STATIC_DRAW)); gl.deleteBuffer(a);"
       "[first === \"" +
           oom("bufferData", n(4 << 20), canvas + (4 << 20)) +
           "\", thrown(() => gl.bufferData(gl.ARRAY_BUFFER, 4 << 20, gl.STATIC_DRAW)),"
           " thrown(() => gl.bufferData(gl.ARRAY_BUFFER, 4 << 20, gl.STATIC_DRAW))].join()",
       "true,undefined,undefined"},
      {"const t = tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1024, 1024, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
       "const r = [thrown(() => gl.generateMipmap(gl.TEXTURE_2D))]; gl.deleteTexture(t); tex();"
       "r.push(thrown(() => gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1400, 1400, 0, gl.RGBA, gl.UNSIGNED_BYTE,"
       " null))); r.join()",
       "undefined,undefined"},
      {"tex(); gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1400, 1400, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);"
       "thrown(() => gl.generateMipmap(gl.TEXTURE_2D))",
       oom("generateMipmap", n(1400LL * 1400 * 4 / 3), canvas + 1400LL * 1400 * 4)},
  };
  for (const row& r : rows) {
    // A new page for each row starts the held count at the canvas alone. On a shared page, storage
    // kept by earlier rows would change the numbers in the messages.
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    pg.eval(helpers);
    // The row's last expression is its result, so rows call thrown themselves around the calls
    // under test and leave the setup outside it.
    EXPECT_EQ(pg.eval(r.code), r.expected) << r.code;
    EXPECT_EQ(pg.eval("works()"), "undefined,0") << r.code;
  }

  // nothing is lost: a refused new data store keeps the buffer as it was
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  // The bytes are read back from the buffer itself after the refusal. Had the old store been
  // released before the budget check, the read would fail or give other values.
  EXPECT_EQ(
      pg.eval("buf(); gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array([1, 2, 3, 4]), gl.STATIC_DRAW);"
              "const refused = thrown(() => gl.bufferData(gl.ARRAY_BUFFER, 2 ** 40, gl.STATIC_DRAW));"
              "const d = new Uint8Array(4); const g = thrown(() => gl.getBufferSubData(gl.ARRAY_BUFFER, 0, d, 0, 4));"
              "[refused.startsWith('GL_OUT_OF_MEMORY: '), g, d.join()].join()"),
      "true,undefined,1,2,3,4");
}

// A drawing buffer too large for its share of the budget is scaled down with its proportions kept,
// and a small one is left at the size asked for.
TEST(WebGLHostile, AHugeCanvasGetsABoundedDrawingBuffer) {
  NEED_GL();
  const budget_mib small(8);
  struct row {
    const char* attrs;
    int w, h;
  };
  // A quarter of 8 MiB is 2097152 bytes, which at 8 bytes a pixel gives 262144 pixels. The square
  // canvas gets 512 x 512, and the 4:1 canvas gets 1024 x 256, the same area. At 1200 pixels, 40 x
  // 30 is under the bound and stays unchanged.
  const row rows[] = {
      // colour and depth within a quarter of the budget: 262144 pixels
      {"width='100000' height='100000'", 512, 512},
      {"width='100000' height='25000'", 1024, 256},
      {"width='40' height='30'", 40, 30},
  };
  for (const row& r : rows) {
    gl_page pg(r.attrs);
    ASSERT_TRUE(pg.attached);
    // The script reads the real size from drawingBufferWidth and drawingBufferHeight, so a page
    // can see that it got fewer pixels than its attributes asked for.
    EXPECT_EQ(pg.eval("[gl.drawingBufferWidth, gl.drawingBufferHeight].join()"), n(r.w) + "," + n(r.h)) << r.attrs;
    pg.eval(helpers);
    EXPECT_EQ(pg.eval("works()"), "undefined,0") << r.attrs;
  }
}

// A page's "ready" handler runs before the first layout: its calls get a
// drawing buffer of the element's size, not none (which answered every
// clear and draw with GL_INVALID_FRAMEBUFFER_OPERATION).
TEST(WebGLHostile, CallsBeforeTheFirstLayoutDraw) {
  NEED_GL();
  // The size comes from the style and not from width and height attributes, so the drawing buffer
  // has to follow the styled 64 x 48 box.
  gl_page pg("style='width:64px; height:48px'", 5, false);
  ASSERT_TRUE(pg.attached);
  pg.eval(helpers);
  // The clear inside works() is also the drawing under test: it uses the green set just before it.
  // It must run before paint().
  EXPECT_EQ(pg.eval("gl.clearColor(0, 1, 0, 1); [works(), gl.drawingBufferWidth, gl.drawingBufferHeight].join()"),
            "undefined,0,64,48");
  pg.paint();
  // Green here shows that what was drawn before the first paint was kept and reached the screen,
  // not just that the calls raised no error.
  EXPECT_EQ(pg.pixel(10, 10), gool::argb(0, 255, 0, 255));
}

}  // namespace
