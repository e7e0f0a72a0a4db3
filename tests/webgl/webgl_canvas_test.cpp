// The "webgl" behavior over a headless view whose back end answers OpenGL
// with a window context on Mesa's surfaceless EGL (llvmpipe): attach and
// sizing, the GL thread's handover, the drawing buffer and its read-back,
// the passport and its conversions, the wrappers' lifetimes, and the
// method groups through scripts, with the client-memory refusals.
// GLEW first: it must come before any GL header
#include "engine/webgl/webgl_gl_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/tool/tl_ustring.h"
#include "engine/webgl/webgl_canvas.h"
#include "engine/webgl/webgl_script.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_gl_window_context.h"
#include "tests/support/report_recorder.h"
#include "tests/support/script_page.h"
#include "tests/support/test_view.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"
#include "tests/webgl/webgl_page.h"

namespace {

using namespace webgl_test;

// --- attach and sizing ---------------------------------------------------------------------------

TEST(WebGLCanvas, AttachAndSizing) {
  NEED_GL();
  // Each row pairs canvas attributes and a back end with the state expected right after attach.
  // For a row that refuses, w, h and auto_size are placeholders: the loop moves on before it reads
  // them.
  struct row {
    const char* attrs;
    int kind;
    bool attaches;
    int w, h;  // after attach
    // Expected to stay true while width or height has no attribute. An explicit zero counts as
    // given: height='0' width='0' takes 64 by 48 from the content box at attach and turns the flag
    // off, while width='40' alone gives 40 by the default 150 and leaves it on.
    bool auto_size;
    const char* why;  // the debug output of a refusal
  };
  const char* const attrs = "style='width:64px; height:48px'";
  const row rows[] = {
      // raster lends an offscreen context
      {attrs, 4, true, 300, 150, true, ""},
      // Direct2D offers no host
      {attrs, 3, false, 0, 0, false, "WebGL is not available: the window's graphics back end makes no GL contexts.\n"},
      {attrs, -5, false, 0, 0, false, "WebGL is not available: the window's graphics back end makes no GL contexts.\n"},
      {attrs, -6, false, 0, 0, false, "WebGL is not available: the GL driver made no context.\n"},
      {attrs, 5, true, 300, 150, true, ""},  // no attributes
      {"width='40' style='width:64px; height:48px'", 5, true, 40, 150, true, ""},
      {"width='40' height='30'", 5, true, 40, 30, false, ""},
      {"height='0' width='0' style='width:64px; height:48px'", 5, true, 64, 48, false, ""},
  };
  for (const row& r : rows) {
    // A fresh page per row, so no size, thread or script variable of one row reaches the next.
    gl_page pg(r.attrs, r.kind);
    EXPECT_EQ(pg.attached, r.attaches) << r.attrs << " kind " << r.kind;
    EXPECT_EQ(pg.diagnostics(), r.why) << r.attrs << " kind " << r.kind;
    // A refusal has to leave nothing half made: no GL thread is running and the script's gl is
    // null. The size checks below make sense for an attached canvas, hence the continue.
    if (!r.attaches) {
      EXPECT_FALSE(pg.g->thread_running()) << r.attrs;
      EXPECT_EQ(pg.eval("String(gl)"), "null");
      continue;
    }
    EXPECT_EQ(pg.g->size.x, r.w) << r.attrs;
    EXPECT_EQ(pg.g->size.y, r.h) << r.attrs;
    EXPECT_EQ(pg.g->auto_size, r.auto_size) << r.attrs;
  }
  // the first command follows the content box when the size is automatic
  gl_page pg;
  // Reading the width counts as a command, so the 300 by 150 of the attach has already become the
  // 64 by 48 of the style when the answer comes back.
  EXPECT_EQ(pg.eval("[gl.drawingBufferWidth, gl.drawingBufferHeight].join()"), "64,48");
  float w = 0;
  // The setter takes a float and drops the fraction, so 12.9 is kept as 12 and not rounded to 13.
  // Setting one side is enough to end automatic sizing, and the next command sees the new width.
  pg.g->set_width_attr(*pg.v, pg.e, 12.9f);
  pg.g->get_width_attr(*pg.v, pg.e, w);
  EXPECT_EQ(w, 12.0f);
  EXPECT_FALSE(pg.g->auto_size);
  EXPECT_EQ(pg.eval("gl.drawingBufferWidth"), "12");
  // Context names match by exact case, so 'WebGL' yields null. The 'webgl2' name hands back the
  // context object the page already has, not a second one.
  EXPECT_EQ(pg.eval("c.getContext('WebGL')"), "null");
  EXPECT_EQ(pg.eval("c.getContext('webgl2') === gl && gl.canvas === c"), "true");
  // a drawing callback gets the same object
  EXPECT_EQ(pg.eval("var same = false; c.canvasUpdate(g => { same = g === gl; }); same"), "true");
}

// --- the handover --------------------------------------------------------------------------------

TEST(WebGLHandover, OrderErrorsRepaintsAndDetach) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // Filled on the GL thread and read here without a lock. That works because run() hands back the
  // command's own result, so each push has finished before the loop goes on.
  std::vector<int> seen;
  for (int i = 0; i < 1000; ++i) {
    const tool::value r = pg.g->run([&seen, i] {
      seen.push_back(i);
      return tool::value(i * 2);
    });
    // The doubled index proves that the answer belongs to this very command and not to an earlier
    // one. The -1 default makes a result that is not a number fail as well.
    ASSERT_EQ(r.get_int(-1), i * 2);
  }
  // Matching answers alone would not show a command that ran twice or out of turn; the recorded
  // sequence does. An extra run of any of the first 999 commands would shift the entries after it.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[size_t(i)], i);

  // error texts; the check reads one error each time
  EXPECT_EQ(pg.eval("try { gl.drawArrays(12345, 0, 0) } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: GL_INVALID_ENUM");
  // The whole sequence is one command, because the GL calls need the context of the GL thread and
  // no other command may run while the wrong framebuffer is bound. The error is fetched right
  // after the clear, before the later calls could add one of their own.
  const tool::value fbo = pg.g->run([&pg] {
    webgl::gl_functions& gl = webgl::gl_api();
    GLuint f = 0;
    gl.GenFramebuffers(1, &f);
    gl.BindFramebuffer(GL_FRAMEBUFFER, f);  // incomplete: no attachment
    gl.Clear(GL_COLOR_BUFFER_BIT);
    tool::value r = pg.g->check_gl_error();
    // The canvas's own framebuffer is bound again before the temporary one is deleted. Deleting a
    // bound framebuffer makes GL fall back to framebuffer 0, and later commands would then miss
    // the drawing buffer.
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(pg.g->render_target->framebuffer->name));
    gl.DeleteFramebuffers(1, &f);
    return r;
  });
  EXPECT_EQ(std::string(tool::to_utf8(fbo.get_string()).c_str()), std::string("GL_INVALID_FRAMEBUFFER_OPERATION"));
  // a call that runs no check leaves its error to getError, not to the next
  // call; errors are kept once per code
  EXPECT_EQ(pg.eval("gl.getBufferParameter(7, 7)"), "0");
  // The same failing call again on purpose. GL keeps one flag per error code, so the two invalid
  // enums leave a single 1280 (GL_INVALID_ENUM) behind, and the second getError below answers 0.
  EXPECT_EQ(pg.eval("gl.getBufferParameter(7, 7)"), "0");
  // The error is still pending here, yet clearColor must not throw it: a script would otherwise be
  // blamed for a call that did nothing wrong.
  EXPECT_EQ(pg.eval("try { gl.clearColor(0, 0, 0, 1); 'none' } catch (e) { e.message }"), "none");
  EXPECT_EQ(pg.eval("[gl.getError(), gl.getError()].join()"), "1280,0");

  // a clear repaints once, draws never
  pg.v->repaints = 0;
  EXPECT_EQ(pg.eval("String(gl.clear(gl.COLOR_BUFFER_BIT))"), "undefined");
  EXPECT_EQ(pg.v->repaints, 1);
  // A draw of zero vertices is valid and raises no error, so the unchanged counter says something
  // about draws and not about a refused call.
  pg.eval("gl.drawArrays(gl.TRIANGLES, 0, 0)");
  EXPECT_EQ(pg.v->repaints, 1);
  // The value 1 is none of the mask bits that a clear accepts, so GL answers GL_INVALID_VALUE and
  // the method throws it.
  EXPECT_EQ(pg.eval("try { gl.clear(1) } catch (e) { e.message }"), "GL_INVALID_VALUE");
  EXPECT_EQ(pg.v->repaints, 2);  // a refused clear still marks and repaints

  // a command that throws answers an error value, and the thread goes on
  const tool::value thrown = pg.g->run([]() -> tool::value { throw std::runtime_error("broken command"); });
  EXPECT_EQ(std::string(tool::to_utf8(thrown.get_string()).c_str()), std::string("broken command"));
  // The text alone could be an ordinary string result. The string_error unit is what marks the
  // value as an error.
  EXPECT_EQ(thrown.units(), uint32_t(tool::value::string_error));
  // A further command that completes shows that the exception ended the one command and not the
  // thread's loop.
  EXPECT_EQ(pg.eval("String(gl.flush())"), "undefined");

  // after detach the canvas answers at once; the thread was joined
  pg.e->detach_behavior(pg.v, pg.g);
  // The detach above went to the element directly, so the page's own flag is brought in line by
  // hand.
  pg.attached = false;
  EXPECT_FALSE(pg.g->thread_running());
  EXPECT_FALSE(pg.g->gl_thread.joinable());
  // The script still holds gl after the detach. Its methods answer undefined without throwing, and
  // they cannot wait for a thread that has already been joined.
  EXPECT_EQ(pg.eval("String(gl.clear(gl.COLOR_BUFFER_BIT))"), "undefined");
}

// --- passport and conversions --------------------------------------------------------------------

// GL_ names and values of Mesa's headers, read independently of the engine.
std::map<std::string, long> gl_header_values() {
  std::map<std::string, long> out;
  // Takes defines whose value is a bare decimal or hexadecimal integer up to the end of the line.
  // Values with a suffix such as u or ull, and names defined as other names, do not match and are
  // left out. The first group is the name without its GL_ prefix.
  const std::regex def(R"(^#define\s+GL_(\w+)\s+(0x[0-9A-Fa-f]+|\d+)\s*$)");
  // The order matters when both headers define a name: emplace keeps the first entry, so gl.h wins
  // over glext.h.
  for (const char* path : {"/usr/include/GL/gl.h", "/usr/include/GL/glext.h"}) {
    // A header that cannot be opened gives a stream that fails at once, so the loop below reads
    // nothing from it. The caller's check for more than 1000 entries catches an empty or nearly
    // empty map.
    std::ifstream in(path);
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_match(line, m, def)) out.emplace(m[1].str(), std::stol(m[2].str(), nullptr, 0));
  }
  return out;
}

// Checks the script-facing tables first (method count and order, constant values against Mesa's
// headers) and then how script arguments turn into GL arguments. All of it runs on one page, so
// bindings and script variables carry on from step to step.
TEST(WebGLPassport, MethodsConstantsAndConversions) {
  NEED_GL();
  gl_page pg;
  const dravin::om::passport* pp = pg.g->asset_get_passport();
  ASSERT_EQ(pp->n_methods, 169u);
  ASSERT_EQ(pp->n_properties, 382u);
  // A place in the method table with the name and parameter count expected there. The first and
  // the last of the 169 entries are among them, so a method inserted or removed in between shifts
  // at least one row.
  struct spot {
    int index;
    const char* name;
    uint32_t params;
  };
  const spot spots[] = {{0, "bindAttribLocation", 3}, {16, "vertexAttribIPointer", 5}, {28, "bufferData", 5},
                        {87, "texImage2D", 256},      {88, "texImage3D", 11},          {133, "clear", 1},
                        {148, "drawBuffers", 1},      {168, "getExtension", 1}};
  for (const spot& s : spots) {
    EXPECT_STREQ(webgl::webgl_methods[s.index].name, s.name);
    // The name above comes from webgl_methods and the count from the passport, both at the same
    // index. Together they check that the two tables keep the same order.
    EXPECT_EQ(pp->methods[s.index].params, s.params) << s.name;
  }
  // every constant but the marker and the WebGL-only five is the header's value
  const std::map<std::string, long> header = gl_header_values();
  ASSERT_GT(header.size(), 1000u);
  // Entry 0 is the marker, which scripts read as gl.dravin. It is no GL name, so the loop below
  // starts at 1.
  EXPECT_EQ(webgl::webgl_constants[0].value, 1);
  int compared = 0;
  for (int i = 1; i < 379; ++i) {
    const webgl::constant_entry& c = webgl::webgl_constants[i];
    const std::string n = c.name;
    // The length test has to come first: for a name shorter than six characters, size() - 6 would
    // wrap around and compare() would throw.
    if (n.size() > 6 && n.compare(n.size() - 6, 6, "_WEBGL") == 0) continue;
    auto it = header.find(n);
    // An assert and not an expect, because the next line dereferences the iterator.
    ASSERT_NE(it, header.end()) << n;
    // Going through uint32_t keeps a value with the top bit set positive. 0xFFFFFFFF is compared
    // as 4294967295, as the header has it, and not as -1.
    EXPECT_EQ(long(uint32_t(c.value)), it->second) << n;
    ++compared;
  }
  // Entries 1 to 378 make 378 constants, and the five _WEBGL names are skipped, which leaves 373.
  // The count keeps the loop from passing because it skipped more than it should.
  EXPECT_EQ(compared, 373);
  const dravin_test::page_case cases[] = {
      {"gl.dravin", "1"},
      {"gl.TRIANGLES", "4"},
      {"gl.DRAW_FRAMEBUFFER_BINDING === gl.FRAMEBUFFER_BINDING", "true"},
      {"gl.CLAMP", "10496"},
      {"[gl.UNPACK_FLIP_Y_WEBGL, gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, gl.CONTEXT_LOST_WEBGL, "
       "gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.BROWSER_DEFAULT_WEBGL].join()",
       "37440,37441,37442,37443,37444"},
      {"gl.NO_SUCH_NAME", "undefined"},
      {"try { gl.texImage2D(); } catch (e) { e.message }", "texImage2D: not a bitmap"},
  };
  for (const auto& c : cases) EXPECT_EQ(pg.eval(c.src), c.expected) << c.src;

  // a number as a buffer is null: the bound buffer goes back to 0
  pg.eval("var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b)");
  // Checks that the real buffer was bound first; without this the 0 below could simply be the
  // initial state.
  EXPECT_NE(pg.gl_int(GL_ARRAY_BUFFER_BINDING), 0);
  pg.eval("gl.bindBuffer(gl.ARRAY_BUFFER, 5)");
  EXPECT_EQ(pg.gl_int(GL_ARRAY_BUFFER_BINDING), 0);
  // extra arguments are dropped; a Uint16Array's 65535 reads as -1.0
  pg.eval(shaders);
  // The typed array is read as signed 16-bit numbers, so 65535 arrives as -1 while 2, 3 and 4 are
  // unchanged. The trailing 99 and 98 must not change the result, and slice keeps the four
  // components of tint.
  EXPECT_EQ(
      pg.eval("var p = program(vs, fs); gl.useProgram(p); var t = gl.getUniformLocation(p, 'tint');"
              "gl.uniform4fv(t, new Uint16Array([65535, 2, 3, 4]), 99, 98); gl.getUniform(p, t).slice(0, 4).join()"),
      "-1,2,3,4");
}

// Element conversions of the float lists, seen through the constant attribute value.
TEST(WebGLPassport, NumberListConversions) {
  NEED_GL();
  gl_page pg;
  // the float list through vertexAttrib4fv and getVertexAttrib
  const dravin_test::page_case cases[] = {
      {"gl.vertexAttrib4fv(1, [1, 2, 3, 4, 5]); gl.getVertexAttrib(1, gl.CURRENT_VERTEX_ATTRIB).join()", "1,2,3,4"},
      {"gl.vertexAttrib3fv(1, new Float64Array([1, 2, 3])); gl.getVertexAttrib(1, gl.CURRENT_VERTEX_ATTRIB).join()",
       "1,2,3,1"},
      {"gl.vertexAttrib4fv(1, new Int8Array([-1, 2, 3, 4])); gl.getVertexAttrib(1, gl.CURRENT_VERTEX_ATTRIB).join()",
       "-1,2,3,4"},
      {"gl.vertexAttrib2fv(1, new Uint16Array([65535, 1])); gl.getVertexAttrib(1, gl.CURRENT_VERTEX_ATTRIB).join()",
       "-1,1,0,1"},
      {"gl.vertexAttrib1fv(1, [true]); gl.getVertexAttrib(1, gl.CURRENT_VERTEX_ATTRIB).join()", "1,0,0,1"},
      {"try { gl.vertexAttrib4fv(1, [1, 2]) } catch (e) { e.message }", "GL_INVALID_VALUE"},
      {"try { gl.vertexAttrib1fv(1, 'abc') } catch (e) { e.message }", "GL_INVALID_VALUE"},
  };
  // The cases share one page and attribute 1, whose value outlives a case, so each case that reads
  // it sets it first. Components a call does not give become 0, 0 and 1: vertexAttrib2fv with
  // 65535 and 1 reads back as -1,1,0,1. A list that is too short is refused, and a longer one is
  // cut.
  for (const auto& c : cases) EXPECT_EQ(pg.eval(c.src), c.expected) << c.src;
}

}  // namespace

namespace {

// --- the drawing buffer and its presentation -----------------------------------------------------

// Colours the lower `rows` rows of the bound framebuffer (GL's bottom) blue
// over a red clear.
tool::value paint_bands(int rows) {
  webgl::gl_functions& gl = webgl::gl_api();
  gl.ClearColor(1, 0, 0, 1);
  // This clear runs before the scissor test is enabled, so it covers the full buffer and not just
  // the band.
  gl.Clear(GL_COLOR_BUFFER_BIT);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(0, 0, 64, rows);
  gl.ClearColor(0, 0, 1, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  // Scissoring also limits later clears. Left on, it would keep every following clear inside the
  // blue band.
  gl.Disable(GL_SCISSOR_TEST);
  return tool::value();
}

// Follows one canvas from its first frame through a resize. The steps build on each other: the
// bands painted early are the old frame that the resize has to go on showing, and the image
// generation tells whether a paint read the buffer again.
TEST(WebGLDrawingBuffer, ReadBackResizeAndBindings) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // a new buffer starts zeroed, shown opaque
  EXPECT_EQ(pg.eval("gl.drawingBufferWidth"), "64");
  pg.paint();
  // The buffer holds zero alpha at this point, but the page shows it as opaque black.
  EXPECT_EQ(pg.pixel(10, 10), gool::argb(0, 0, 0, 255));

  pg.eval("gl.clearColor(0, 1, 0, 0.5); gl.clear(gl.COLOR_BUFFER_BIT)");
  pg.paint();
  EXPECT_EQ(pg.pixel(10, 10), gool::argb(0, 255, 0, 255));  // the drawn alpha is not shown

  // the read-back equals glReadPixels turned over: GL's bottom rows at the
  // bottom of the picture
  pg.g->run([] { return paint_bands(8); });
  std::vector<uint8_t> gl_rows(64 * 48 * 4);
  // The pixels are read through a command because the context belongs to the GL thread. Filling a
  // local by reference is fine, since run() comes back after the command is done. With four bytes
  // a pixel, the rows have no padding, so 64 * 48 * 4 bytes are enough.
  pg.g->run([&gl_rows] {
    webgl::gl_api().ReadPixels(0, 0, 64, 48, GL_RGBA, GL_UNSIGNED_BYTE, gl_rows.data());
    return tool::value();
  });
  // The paint has to come before the image is looked at, as it is what reads the drawing buffer
  // back into it.
  pg.paint();
  WebGL::GLRenderTarget* t = pg.g->render_target;
  ASSERT_TRUE(t && t->image);
  int differences = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      // Turns the row over: picture row 0 is compared with GL row 47, at byte 47 * 64 * 4 = 12032,
      // and picture row 47 with GL row 0.
      const uint8_t* want = &gl_rows[size_t((47 - y) * 64 + x) * 4];
      const gool::argb got = t->image->pixel(x, y);
      // Mismatches are counted so that a wrong picture gives one failure and not up to 3072. Alpha
      // is held against 255 and not against the GL value, because the image is opaque whatever was
      // drawn.
      differences += got.r != want[0] || got.g != want[1] || got.b != want[2] || got.a != 255;
    }
  EXPECT_EQ(differences, 0);
  // a paint with no command since reads nothing again
  const uint32_t generation = t->image->generation();
  pg.paint();
  EXPECT_EQ(t->image->generation(), generation);
  // A flush draws nothing, but it is a command, and after a command the next paint reads the
  // buffer again.
  pg.eval("gl.flush()");
  pg.paint();
  EXPECT_NE(t->image->generation(), generation);
  // The band is 8 rows high at GL's bottom, which is rows 40 to 47 of the picture. Row 45 is
  // therefore blue and row 5 still red.
  EXPECT_EQ(pg.pixel(5, 45), gool::argb(0, 0, 255, 255));
  EXPECT_EQ(pg.pixel(5, 5), gool::argb(255, 0, 0, 255));

  // a resize keeps the drawn frame for one paint; a script framebuffer
  // recorded as bound stays bound over the new buffer
  tool::handle<webgl::WebGLFramebuffer> own;
  pg.g->run([&pg, &own] {
    GLuint f = 0;
    webgl::gl_api().GenFramebuffers(1, &f);
    own = new webgl::WebGLFramebuffer(pg.g->objects(), int32_t(f));
    return tool::value();
  });
  // The two fields are set by hand, as a record of a binding, while GL itself is not told. If the
  // framebuffer turns up as bound below, the resize must have bound it from this record.
  pg.g->framebuffer_target = GL_FRAMEBUFFER;
  pg.g->bound_framebuffer = own;
  pg.g->set_width_attr(*pg.v, pg.e, 32);
  // The setter alone does not rebuild the buffer. This command does, so it has to come before the
  // binding and the shown target are checked.
  EXPECT_EQ(pg.eval("gl.drawingBufferWidth"), "32");
  EXPECT_EQ(pg.gl_int(GL_FRAMEBUFFER_BINDING), own->name);
  ASSERT_TRUE(pg.g->shown_target());
  EXPECT_EQ(pg.g->shown_target()->size.x, 64);  // the old, drawn frame
  pg.paint();
  EXPECT_EQ(pg.pixel(5, 45), gool::argb(0, 0, 255, 255));
  ASSERT_TRUE(pg.g->shown_target());
  // The paint above used up the old frame. The new buffer has no drawing in it yet, so the next
  // paint shows black.
  EXPECT_EQ(pg.g->shown_target()->size.x, 32);  // then the new one
  pg.paint();
  EXPECT_EQ(pg.pixel(5, 45), gool::argb(0, 0, 0, 255));
  // The record and the local handle both hold the wrapper, so both are cleared before the test
  // ends, while the page is still there.
  pg.g->bound_framebuffer = nullptr;
  pg.g->framebuffer_target = 0;
  own = nullptr;
}

// --- wrappers ------------------------------------------------------------------------------------

TEST(WebGLWrappers, DeletesOnceOnTheGlThread) {
  NEED_GL();
  gl_page pg;
  ASSERT_TRUE(pg.attached);
  // Asks GL itself and not the wrapper. The question is also a command, so asking it makes the GL
  // thread carry out deletes that are still waiting.
  auto is_buffer = [&pg](int name) {
    return pg.g->run([name] { return tool::value(webgl::gl_api().IsBuffer(GLuint(name)) == GL_TRUE); }).get_bool();
  };
  // a script delete deletes; dropping the wrapper later deletes nothing more
  tool::value a = pg.g->createBuffer();
  auto* buffer = webgl::WebGLBuffer::from_value(a, pg.g->objects());
  ASSERT_TRUE(buffer);
  // Creating a buffer merely reserves its name. GL reports it as a buffer after its first bind, so
  // without this line is_buffer would be false from the start.
  pg.g->bindBuffer(GL_ARRAY_BUFFER, buffer);
  // Copied now because the delete sets the wrapper's own name to 0, and the number is needed
  // afterwards to ask GL.
  const int name = buffer->name;
  EXPECT_TRUE(is_buffer(name));
  EXPECT_TRUE(pg.g->deleteBuffer(buffer).is_undefined());
  EXPECT_EQ(buffer->name, 0);
  EXPECT_FALSE(is_buffer(name));
  a = tool::value();
  // The wrapper's name was already 0 when it was dropped, so no second delete is queued. GL may
  // reuse a freed name, and a second delete could then hit another buffer.
  EXPECT_EQ(pg.g->objects()->pending(), 0u);

  // a wrapper dropped on the UI thread is deleted on the GL thread, before
  // the next command
  tool::value b = pg.g->createBuffer();
  // Keeps the number and no pointer, because the wrapper is gone two lines further down.
  const int second = webgl::WebGLBuffer::from_value(b, pg.g->objects())->name;
  pg.g->bindBuffer(GL_ARRAY_BUFFER, webgl::WebGLBuffer::from_value(b, pg.g->objects()));
  b = tool::value();
  EXPECT_EQ(pg.g->objects()->pending(), 1u);
  // Just before this the delete was still pending. The command inside is_buffer runs after the
  // queued delete, so GL no longer knows the name and the queue is empty again.
  EXPECT_FALSE(is_buffer(second));
  EXPECT_EQ(pg.g->objects()->pending(), 0u);

  // a recorded binding keeps its wrapper alive
  tool::handle<webgl::WebGLFramebuffer> f;
  pg.g->run([&pg, &f] {
    GLuint n = 0;
    webgl::gl_api().GenFramebuffers(1, &n);
    f = new webgl::WebGLFramebuffer(pg.g->objects(), int32_t(n));
    return tool::value();
  });
  pg.g->bound_framebuffer = f;
  // A plain pointer that holds no reference. It stays valid after f is cleared for as long as
  // bound_framebuffer keeps the wrapper, and it must not be used after that is cleared.
  webgl::WebGLFramebuffer* kept = f;
  f = nullptr;
  EXPECT_NE(kept->name, 0);
  EXPECT_EQ(pg.g->objects()->pending(), 0u);
  pg.g->bound_framebuffer = nullptr;
  EXPECT_EQ(pg.g->objects()->pending(), 1u);

  // another canvas's wrapper converts as null
  gl_page other;
  ASSERT_TRUE(other.attached);
  tool::value foreign = other.g->createBuffer();
  // Bound once so that GL counts it as a buffer; otherwise the last check in this group would be
  // false for the wrong reason.
  other.g->bindBuffer(GL_ARRAY_BUFFER, webgl::WebGLBuffer::from_value(foreign, other.g->objects()));
  // A wrapper belongs to the objects() it was made with, and the conversion compares that owner.
  // GL names are small numbers that can repeat between canvases, so the name alone could hit an
  // unrelated buffer here.
  EXPECT_FALSE(webgl::WebGLBuffer::from_value(foreign, pg.g->objects()));
  EXPECT_TRUE(webgl::WebGLBuffer::from_value(foreign, other.g->objects()));
  EXPECT_FALSE(pg.g->isBuffer(foreign).get_bool());
  EXPECT_TRUE(other.g->isBuffer(foreign).get_bool());

  // attached-shader wrappers own nothing: dropping them keeps the shader
  tool::value prog = pg.g->createProgram(), sh = pg.g->createShader(GL_VERTEX_SHADER);
  auto* program = webgl::WebGLProgram::from_value(prog, pg.g->objects());
  auto* shader = webgl::WebGLShader::from_value(sh, pg.g->objects());
  EXPECT_TRUE(pg.g->attachShader(program, shader).is_undefined());
  {
    // The inner block ends the life of the list and of the wrappers in it. The checks after the
    // block then show that this queued no delete and that the shader still exists.
    const tool::value list = pg.g->getAttachedShaders(program);
    ASSERT_EQ(list.type(), tool::value::t_array);
    EXPECT_EQ(list.get_array()->elements.size(), 1);
  }
  EXPECT_EQ(pg.g->objects()->pending(), 0u);
  EXPECT_TRUE(pg.g->isShader(sh).get_bool());
}

}  // namespace

namespace {

// --- the groups on llvmpipe ----------------------------------------------------------------------

constexpr const char* buffer_setup =
    "var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
    "const size = () => gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);";

// Covers sizes, copies and refusals of the buffer calls. Note the units: bufferData takes its
// offset and length in bytes, so a 16-byte Float32Array with 4 and 8 gives a buffer of 8, while
// getBufferSubData counts both in elements of the destination.
TEST(WebGLGroups, Buffers) {
  NEED_GL();
  const std::string s = buffer_setup;
  // In the getBufferSubData cases, a length that runs past the array is cut: offset 2 with length
  // 4 into four floats fills the last two and gives 0,0,1,2. With no length given nothing is
  // copied, so the array stays 0,0.
  const std::string cases_src[][2] = {
      {s + "gl.bufferData(gl.ARRAY_BUFFER, 1024, gl.STATIC_DRAW); size()", "1024"},
      {s + "gl.bufferData(gl.ARRAY_BUFFER, 16.7, gl.STATIC_DRAW, 4, 4); size()", "16"},
      {s + "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(4), gl.STATIC_DRAW, 4, 8); size()", "8"},
      {s + "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(4), gl.STATIC_DRAW); size()", "16"},
      {s + "String(gl.bufferData(gl.ARRAY_BUFFER, 'text', gl.STATIC_DRAW))", "undefined"},
      {s + "try { gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(4)) } catch (e) { e.message }", "GL_INVALID_ENUM"},
      // the size form starts zeroed
      {s + "gl.bufferData(gl.ARRAY_BUFFER, 8, gl.STATIC_DRAW); const d = new Uint8Array([9, 9, 9, 9]);"
           "gl.getBufferSubData(gl.ARRAY_BUFFER, 2, d, 0, 4); d.join()",
       "0,0,0,0"},
      {s + "gl.bufferData(gl.ARRAY_BUFFER, new Uint16Array([1, 2, 3, 4, 5, 6, 7, 8]), gl.STATIC_DRAW);"
           "gl.bufferSubData(gl.ARRAY_BUFFER, 8, new Uint16Array([70, 80, 90]));"
           "const d = new Uint16Array(8); gl.getBufferSubData(gl.ARRAY_BUFFER, 0, d, 0, 8); d.join()",
       "1,2,3,4,70,80,90,8"},
      {s + "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([1, 2, 3, 4]), gl.STATIC_DRAW);"
           "const d = new Float32Array(4); gl.getBufferSubData(gl.ARRAY_BUFFER, 0, d, 2, 4); d.join()",
       "0,0,1,2"},
      {s + "gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([1, 2]), gl.STATIC_DRAW);"
           "const d = new Float32Array(2); gl.getBufferSubData(gl.ARRAY_BUFFER, 0, d); d.join()",
       "0,0"},
      {s + "try { gl.getBufferSubData(gl.ARRAY_BUFFER, 0, [1, 2]) } catch (e) { e.message }",
       "bufferSubData: TypedArray expected"},
      {s + "try { gl.bufferSubData(gl.ARRAY_BUFFER, 0, 5) } catch (e) { e.message }",
       "bufferSubData: TypedArray expected"},
      {s + "try { gl.bindBufferRange(gl.UNIFORM_BUFFER, 0, null, 0, 4) } catch (e) { e.message }", "buffer is null"},
      {s + "try { gl.deleteBuffer(null) } catch (e) { e.message }", "buffer is null"},
      {s + "gl.deleteBuffer(b); [gl.isBuffer(b), String(gl.deleteBuffer(b)), gl.isBuffer(null), gl.isBuffer(7)].join()",
       "false,undefined,false,false"},
      {s + "gl.getBufferParameter(gl.ARRAY_BUFFER, 1234) + ' ' + (() => { try { gl.flush(); return 'none' } "
           "catch (e) { return e.message } })() + ' ' + gl.getError()",
       "0 none 1280"},
      // ranges outside the view never reach GL
      // the default length is the whole view, so any offset passes its end
      {s + "try { gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(4), gl.STATIC_DRAW, 2) } catch (e) { e.message }",
       "GL_INVALID_VALUE"},
      {s + "try { gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(4), gl.STATIC_DRAW, 1, 4) } catch (e) { e.message }",
       "GL_INVALID_VALUE"},
      {s + "try { gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(4), gl.STATIC_DRAW, -1, 2) } catch (e) { e.message }",
       "GL_INVALID_VALUE"},
      {s + "gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(4), gl.STATIC_DRAW, 2, 2); size()", "2"},
  };
  for (const auto& c : cases_src) {
    // Every case starts with buffer_setup, which declares size as a const, and some declare d as
    // well. A new page per case avoids declaring them twice and starts without a bound buffer or a
    // pending error.
    gl_page pg;
    ASSERT_TRUE(pg.attached);
    EXPECT_EQ(pg.eval(c[0]), c[1]) << c[0];
  }
}

// Failed compiles and links are not exceptions: the status reads false and the log has text. The
// exception comes later, when useProgram is given the unlinked program. With several bad arguments
// the first one is reported, so attachShader(null, null) names the program.
TEST(WebGLGroups, ProgramsAndShaders) {
  NEED_GL();
  const dravin_test::page_case cases[] = {
      {"var p = program(vs, fs); [gl.getProgramParameter(p, gl.LINK_STATUS), gl.getProgramParameter(p, "
       "gl.ATTACHED_SHADERS),"
       " gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS), gl.getProgramParameter(p, gl.ACTIVE_ATTRIBUTES)].join()",
       "true,2,1,2"},
      {"var p = program(vs, 'void main() { nonsense }'); [gl.getProgramParameter(p, gl.LINK_STATUS),"
       " gl.getProgramInfoLog(p).length > 0].join()",
       "false,true"},
      {"var s = gl.createShader(gl.FRAGMENT_SHADER); gl.shaderSource(s, 'void main() { x }'); gl.compileShader(s);"
       "[gl.getShaderParameter(s, gl.COMPILE_STATUS), gl.getShaderInfoLog(s).length > 0,"
       " gl.getShaderParameter(s, gl.SHADER_TYPE) === gl.FRAGMENT_SHADER].join()",
       "false,true,true"},
      {"var s = gl.createShader(gl.VERTEX_SHADER); gl.shaderSource(s, vs + '// é'); gl.getShaderSource(s) === vs + '// "
       "é'",
       "true"},
      {"var s = gl.createShader(gl.VERTEX_SHADER); gl.getShaderSource(s) === '' && gl.getShaderInfoLog(null)",
       "shader is null"},
      {"try { gl.getProgramParameter(gl.createProgram(), gl.ACTIVE_UNIFORM_MAX_LENGTH) } catch (e) { e.message }",
       "GetProgramParameter: Invalid Enum."},
      {"try { gl.getShaderParameter(gl.createShader(gl.VERTEX_SHADER), 0) } catch (e) { e.message }",
       "GetShaderParameter: Invalid Enum."},
      {"try { gl.getProgramInfoLog(null) } catch (e) { e.message }", "program is null"},
      {"try { gl.attachShader(null, null) } catch (e) { e.message }", "program is null"},
      {"try { gl.attachShader(gl.createProgram(), gl.createProgram()) } catch (e) { e.message }", "shader is null"},
      {"var p = gl.createProgram(); [gl.isProgram(p), gl.isProgram(null), gl.isProgram(42),"
       " gl.isProgram(gl.createShader(gl.VERTEX_SHADER))].join()",
       "true,false,false,false"},
      {"var p = gl.createProgram(); gl.deleteProgram(p); [gl.isProgram(p), String(gl.deleteProgram(p))].join()",
       "false,undefined"},
      {"var s = gl.createShader(0); gl.getError()", "1280"},
      {"var p = program(vs, 'void main() { nonsense }'); try { gl.useProgram(p) } catch (e) { e.message }",
       "GL_INVALID_OPERATION"},
      {"String(gl.useProgram(null))", "undefined"},
      {"var f = gl.getShaderPrecisionFormat(gl.FRAGMENT_SHADER, gl.HIGH_FLOAT); [f.rangeMin, f.rangeMax, "
       "f.precision].join()",
       "127,127,23"},
  };
  RUN_GL_CASES(cases);
}

// Two kinds of failure appear here. Some queries leave their error pending and answer zeros, such
// as index 16, which gives 0 and leaves 1281 (GL_INVALID_VALUE) for getError. Other calls throw a
// text of their own before reaching GL.
TEST(WebGLGroups, AttributesAndUniforms) {
  NEED_GL();
  // A list longer than the uniform is cut, but uniform4fv with three numbers changes nothing and
  // does not throw, so tint stays 9,9,9,9. The matrix calls do throw: they need 4, 9 and 16
  // numbers and get 3, 8 and 15. The location is checked before the data, so a null location is
  // reported even with a short list.
  const dravin_test::page_case cases[] = {
      {"gl.enableVertexAttribArray(2); const a = gl.getVertexAttrib(2, gl.VERTEX_ATTRIB_ARRAY_ENABLED);"
       "gl.disableVertexAttribArray(2); [a, gl.getVertexAttrib(2, gl.VERTEX_ATTRIB_ARRAY_ENABLED)].join()",
       "true,false"},
      {"gl.vertexAttrib2f(1, 1, 2); gl.getVertexAttrib(1, gl.CURRENT_VERTEX_ATTRIB).join()", "1,2,0,1"},
      {"try { gl.getVertexAttrib(0, gl.VERTEX_ATTRIB_ARRAY_POINTER) } catch (e) { e.message }",
       "GetVertexAttrib: Invalid Enum."},
      {"var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b); gl.vertexAttribPointer(3, 4, gl.FLOAT, false, "
       "16, 8);"
       "[gl.getVertexAttribOffset(3, gl.VERTEX_ATTRIB_ARRAY_POINTER), gl.getVertexAttrib(3, "
       "gl.VERTEX_ATTRIB_ARRAY_STRIDE),"
       " gl.getVertexAttrib(3, gl.VERTEX_ATTRIB_ARRAY_BUFFER_BINDING) > 0].join()",
       "8,16,true"},
      {"[gl.getVertexAttrib(16, gl.VERTEX_ATTRIB_ARRAY_SIZE),"
       " (() => { try { gl.enableVertexAttribArray(0); return 'none' } catch (e) { return e.message } })(),"
       " gl.getError()].join()",
       "0,none,1281"},
      {"var p = gl.createProgram(); [gl.getAttribLocation(p, 'pos')].join()", "-1"},
      // outputs GL leaves unwritten read as 0
      {"var p = program(vs, fs); const a = gl.getActiveAttrib(p, 99); [a.size, a.type, a.name === ''].join()",
       "0,0,true"},
      {"gl.getVertexAttrib(99, gl.CURRENT_VERTEX_ATTRIB).join()", "0,0,0,0"},
      {"var f = gl.getShaderPrecisionFormat(0, 0); [f.rangeMin, f.rangeMax, f.precision].join()", "0,0,0"},
      {"var p = gl.createProgram(); for (const [t, x] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]]) {"
       " const s = gl.createShader(t); gl.shaderSource(s, x); gl.compileShader(s); gl.attachShader(p, s); }"
       "gl.bindAttribLocation(p, 3, 'col'); gl.linkProgram(p); gl.getAttribLocation(p, 'col')",
       "3"},
      {"try { gl.bindAttribLocation(gl.createShader(gl.VERTEX_SHADER), 0, 'x') } catch (e) { e.message }",
       "program is null"},
      {"var p = program(vs, fs); const a = gl.getActiveAttrib(p, gl.getAttribLocation(p, 'pos') === 0 ? 0 : 1);"
       "[a.size, a.type, a.name].join()",
       "1,35664,pos"},
      {"var p = program(vs, fs); const u = gl.getActiveUniform(p, 0); [u.size, u.type, u.name].join()", "1,35666,tint"},
      {"try { gl.getActiveUniform(null, 0) } catch (e) { e.message }", "program is null"},
      {"var p = program(vs, fs); gl.useProgram(p); var t = gl.getUniformLocation(p, 'tint');"
       "gl.uniform4f(t, 1, 0.5, 0, 1); gl.getUniform(p, t).slice(0, 4).join()",
       "1,0.5,0,1"},
      {"var p = program(vs, fs); gl.useProgram(p); const a = gl.getUniformLocation(p, 'nothing'), b = "
       "gl.getUniformLocation(p, 'tint');"
       "[a !== null, b !== gl.getUniformLocation(p, 'tint'), String(gl.getUniform(p, a)), String(gl.uniform1f(a, "
       "1))].join()",
       "true,true,undefined,undefined"},
      {"try { gl.uniform1f(null, 1) } catch (e) { e.message }", "location is null"},
      {"var p = program(vs, fs); try { gl.getUniform(p, null) } catch (e) { e.message }", "location is null"},
      {"var p = program(vs, fs); var t = gl.getUniformLocation(p, 'tint'); gl.useProgram(null);"
       "try { gl.uniform4f(t, 1, 1, 1, 1) } catch (e) { e.message }",
       "GL_INVALID_OPERATION"},
      {"var p = program(vs, fs); gl.useProgram(p); var t = gl.getUniformLocation(p, 'tint');"
       "gl.uniform4fv(t, [1, 2, 3, 4, 5]); gl.getUniform(p, t).slice(0, 4).join()",
       "1,2,3,4"},
      {"var p = program(vs, fs); gl.useProgram(p); var t = gl.getUniformLocation(p, 'tint');"
       "gl.uniform4f(t, 9, 9, 9, 9); gl.uniform4fv(t, [1, 2, 3]); gl.getUniform(p, t).slice(0, 4).join()",
       "9,9,9,9"},
      {"try { gl.uniformMatrix2fv(null, false, [1, 2, 3]) } catch (e) { e.message }", "location is null"},
      {"var p = program(vs, fs); var t = gl.getUniformLocation(p, 'tint');"
       "[[2, 3], [3, 8], [4, 15]].map(([n, k]) => { try { gl['uniformMatrix' + n + 'fv'](t, false, new "
       "Array(k).fill(1)); "
       "return 'none' } catch (e) { return e.message } }).join('|')",
       "Not enough data for UniformMatrix2fv.|Not enough data for uniformMatrix3fv.|Not enough data for "
       "uniformMatrix4fv."},
  };
  RUN_GL_CASES(cases);
}

// Calls that would make GL read client memory are refused before GL sees
// them.
TEST(WebGLGroups, ClientMemoryIsNeverRead) {
  NEED_GL();
  // A vertex here takes 8 bytes, so drawing 3 from vertex 1 ends at byte 32 of 24 and is refused.
  // The four indices 0, 1, 2, 9 take 8 bytes: offset 0 reads 0, 1, 2 and fits, offset 2 reaches
  // index 9, which is beyond the three vertices, and offset 4 would read up to byte 10.
  const dravin_test::page_case cases[] = {
      {"try { gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 0, 4096) } catch (e) { e.message }",
       "GL_INVALID_OPERATION"},
      {"try { gl.vertexAttribIPointer(0, 4, gl.INT, 0, 4096) } catch (e) { e.message }", "GL_INVALID_OPERATION"},
      {"try { gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, 0) } catch (e) { e.message }",
       "GL_INVALID_OPERATION"},
      // an enabled array with no buffer
      {"var p = program(vs, fs); gl.useProgram(p); gl.enableVertexAttribArray(0);"
       "try { gl.drawArrays(gl.TRIANGLES, 0, 3) } catch (e) { e.message }",
       "GL_INVALID_OPERATION"},
      // a vertex range past the buffer: 2 floats a vertex, 3 vertices need 24 bytes
      {"var p = program(vs, fs); gl.useProgram(p); var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
       "gl.bufferData(gl.ARRAY_BUFFER, 16, gl.STATIC_DRAW); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);"
       "gl.enableVertexAttribArray(0); try { gl.drawArrays(gl.TRIANGLES, 0, 3) } catch (e) { e.message }",
       "GL_INVALID_OPERATION"},
      {"var p = program(vs, fs); gl.useProgram(p); var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
       "gl.bufferData(gl.ARRAY_BUFFER, 24, gl.STATIC_DRAW); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);"
       "gl.enableVertexAttribArray(0); String(gl.drawArrays(gl.TRIANGLES, 0, 3))",
       "undefined"},
      {"var p = program(vs, fs); gl.useProgram(p); var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
       "gl.bufferData(gl.ARRAY_BUFFER, 24, gl.STATIC_DRAW); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);"
       "gl.enableVertexAttribArray(0); try { gl.drawArrays(gl.TRIANGLES, 1, 3) } catch (e) { e.message }",
       "GL_INVALID_OPERATION"},
      // indices past their buffer, and an index past the vertex buffer
      {"var p = program(vs, fs); gl.useProgram(p); var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);"
       "gl.bufferData(gl.ARRAY_BUFFER, 24, gl.STATIC_DRAW); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);"
       "gl.enableVertexAttribArray(0); var e = gl.createBuffer(); gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, e);"
       "gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 9]), gl.STATIC_DRAW);"
       "[0, 2, 4].map(o => { try { return String(gl.drawElements(gl.TRIANGLES, 3, gl.UNSIGNED_SHORT, o)) }"
       " catch (x) { return x.message } }).join()",
       "undefined,GL_INVALID_OPERATION,GL_INVALID_OPERATION"},
      {"try { gl.clearBufferfv(gl.COLOR, 0, [1, 0]) } catch (e) { e.message }", "GL_INVALID_VALUE"},
      {"try { gl.clearBufferiv(0x1802, 0, []) } catch (e) { e.message }", "GL_INVALID_VALUE"},  // STENCIL
      {"try { gl.clearBufferuiv(gl.COLOR, 0, new Uint32Array(3)) } catch (e) { e.message }", "GL_INVALID_VALUE"},
      {"String(gl.clearBufferfv(gl.COLOR, 0, new Float32Array([1, 0, 0, 1]), 5))", "undefined"},
      {"try { gl.clearBufferfv(12345, 0, []) } catch (e) { e.message }", "GL_INVALID_ENUM"},
      {"String(gl.drawBuffers([]))", "undefined"},
  };
  RUN_GL_CASES(cases);
}

}  // namespace

namespace {

// A shaded triangle from a buffer with two attributes and a uniform: the
// corners keep the clear colour, the centroid shows the mean of the three
// vertex colours.
constexpr const char* triangle = R"(
  var p = program(vs, fs); gl.useProgram(p);
  var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([
    -0.6, -0.6, 1, 0, 0,
     0.6, -0.6, 0, 1, 0,
     0.0,  0.6, 0, 0, 1]), gl.STATIC_DRAW);
  var pos = gl.getAttribLocation(p, 'pos'), col = gl.getAttribLocation(p, 'col');
  gl.vertexAttribPointer(pos, 2, gl.FLOAT, false, 20, 0);
  gl.vertexAttribPointer(col, 3, gl.FLOAT, false, 20, 8);
  gl.enableVertexAttribArray(pos); gl.enableVertexAttribArray(col);
  gl.uniform4f(gl.getUniformLocation(p, 'tint'), 1, 1, 1, 1);
  gl.clearColor(0.2, 0.4, 0.6, 1); gl.clear(gl.COLOR_BUFFER_BIT);
  String(gl.drawArrays(gl.TRIANGLES, 0, 3));
)";

// The same on the OpenGL back end (a context sharing the window's) and on
// raster (an offscreen context); both read their frames back.
TEST(WebGLDrawing, AShadedTriangle) {
  NEED_GL();
  for (int kind : {5, 4}) {
    gl_page pg("style='width:64px; height:48px'", kind);
    ASSERT_TRUE(pg.attached) << kind;
    // Has to run before the triangle script, which uses program, vs and fs from it.
    pg.eval(shaders);
    // Reset after the page is set up, so that the count below covers the triangle script alone.
    pg.v->repaints = 0;
    EXPECT_EQ(pg.eval(triangle), "undefined");
    EXPECT_EQ(pg.v->repaints, 1);  // the clear's, not the draw's
    pg.paint();
    // Written before the colour checks, so the picture exists even when they fail.
    pg.surface->write_png(kind == 5 ? "webgl_triangle" : "webgl_triangle_raster");  // to look at
    // The clear colour 0.2, 0.4, 0.6 times 255.
    const gool::argb clear(51, 102, 153, 255);
    // Each point lies one pixel in from a corner. The triangle spans -0.6 to 0.6 both ways and
    // reaches none of them.
    for (const auto& [x, y] : {std::pair{1, 1}, {62, 1}, {1, 46}, {62, 46}})
      EXPECT_EQ(pg.pixel(x, y), clear) << x << "," << y << " kind " << kind;
    // the centroid (0, -0.2) lies on row (1 + 0.2) / 2 * 48 = 28.8 from the top
    const gool::argb mid = pg.pixel(32, 28);
    // The mean of pure red, green and blue is 255 / 3 = 85 per channel. The centre of pixel (32,
    // 28) is slightly off the centroid, which gives about 80, 87 and 88, so the checks allow a
    // margin of 12.
    EXPECT_NEAR(mid.r, 85, 12);
    EXPECT_NEAR(mid.g, 85, 12);
    EXPECT_NEAR(mid.b, 85, 12);
    // a second frame, as a click handler draws it
    EXPECT_EQ(pg.eval("gl.clearColor(0.8, 0.2, 0.1, 1); gl.clear(gl.COLOR_BUFFER_BIT);"
                      "String(gl.drawArrays(gl.TRIANGLES, 0, 3))"),
              "undefined");
    pg.paint();
    // The second script sets up no program, buffer or attributes, so the triangle below also shows
    // that this state outlives a script run and a paint. 0.1 * 255 is 25.5, which is stored as 26.
    EXPECT_EQ(pg.pixel(1, 1), gool::argb(204, 51, 26, 255));
    EXPECT_NEAR(pg.pixel(32, 28).g, 85, 12);
  }
}

}  // namespace
