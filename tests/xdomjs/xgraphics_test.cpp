// The script drawing context: registration, the paint hooks, pixel probes
// of the drawing members on the vector back end, the canvas behavior and
// Graphics.Path. Pixels are read from the surface the hook painted into
// (premultiplied b, g, r, a); every probe names the script that drew it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/xdomjs/graphics/xcanvas.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/script_page.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace {

using dravin_test::script_page;

// A page on the vector back end whose element "box" has the script's
// paintBackground hook; paint() runs the hook into a fresh surface.
struct hook_page {
  explicit hook_page(int dpi = 96) : p("<html><body><div id='box'></div></body></html>") {
    p.v->set_app(xgl::app_instance());
    p.v->set_ppi(gool::sizei(dpi, dpi));
    p.bind("box=#box");
    e = p.find("#box");
    // the document laid out once, as a window's first paint does
    std::unique_ptr<test::xgl_surface> first;
    test::paint_view(p.v, first, 64, 64);
  }
  // Sets the hook's body and paints it at (at, at); answers the hook's answer.
  bool paint(const std::string& body, int w = 64, int h = 64, int at = 0) {
    p.eval("box.paintBackground = function(gfx) {" + body + "}");
    surface.reset(new test::xgl_surface(w, h));
    dvjs::xcontext c(p.ctx());
    result = dvjs::call_paint_hook(c, e, surface->gfx, gool::pointi(at, at), c.atoms().paint_background);
    return result;
  }
  gool::argb px(int x, int y) { return surface->pixel(x, y); }
  script_page p;
  html::element* e;
  std::unique_ptr<test::xgl_surface> surface;
  bool result = false;
};

std::string rgba(gool::argb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

TEST(XGraphics, RegistrationPublishesTheClassAndItsMembers) {
  script_page p;
  const dravin_test::page_case cases[] = {
      {"Object.keys(globalThis).includes('Graphics')", "false"},
      {"typeof Graphics", "function"},
      {"['Color','Path','Rect','Point','Size'].every(n => typeof Graphics[n] == 'function')", "true"},
      {"Path2D === Graphics.Path", "true"},
      {"Object.prototype.toString.call(new Graphics())", "[object Graphics2D]"},
      {"Graphics()", "throw: TypeError: must be called with new"},
      // an object without a context draws nothing and fails nothing
      {"new Graphics().fillRect(0, 0, 5, 5)", "undefined"},
      {"new Graphics().canvas", "null"},
  };
  for (const auto& pc : cases) EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
}

// Each row draws on a cleared 64 x 64 surface in a hook and probes one
// pixel: paints, caps, joins, dashes, alpha, composites, clips, transforms,
// arcs and fill rules.
TEST(XGraphics, PixelProbes) {
  struct row {
    const char* script;
    int x, y;
    const char* expected;  // r,g,b,a premultiplied
  };
  const row rows[] = {
      {"gfx.fillStyle = 'red'; gfx.fillRect(10, 10, 20, 20)", 20, 20, "255,0,0,255"},
      {"gfx.fillStyle = 'red'; gfx.fillRect(10, 10, 20, 20)", 5, 5, "0,0,0,0"},
      // negative sizes fill the same rectangle
      {"gfx.fillStyle = 'blue'; gfx.fillRect(30, 30, -20, -20)", 20, 20, "0,0,255,255"},
      {"gfx.fillStyle = 'not a colour'; gfx.fillRect(0, 0, 64, 64)", 20, 20, "0,0,0,0"},
      {"gfx.globalAlpha = 0.5; gfx.fillStyle = 'white'; gfx.fillRect(0, 0, 64, 64)", 20, 20, "128,128,128,128"},
      {"gfx.globalAlpha = 1.5; gfx.fillStyle = 'white'; gfx.fillRect(0, 0, 64, 64)", 20, 20, "255,255,255,255"},
      // butt caps end at the point, square caps reach half the width on
      {"gfx.strokeStyle = 'lime'; gfx.lineWidth = 10; gfx.lineCap = 'butt';"
       "gfx.beginPath(); gfx.moveTo(10, 30); gfx.lineTo(40, 30); gfx.stroke()",
       7, 30, "0,0,0,0"},
      {"gfx.strokeStyle = 'lime'; gfx.lineWidth = 10; gfx.lineCap = 'SQUARE';"
       "gfx.beginPath(); gfx.moveTo(10, 30); gfx.lineTo(40, 30); gfx.stroke()",
       7, 30, "0,255,0,255"},
      // a miter join fills the outer corner a bevel cuts off
      {"gfx.strokeStyle = 'lime'; gfx.lineWidth = 10; gfx.lineJoin = 'miter';"
       "gfx.beginPath(); gfx.moveTo(10, 40); gfx.lineTo(40, 40); gfx.lineTo(40, 10); gfx.stroke()",
       44, 44, "0,255,0,255"},
      {"gfx.strokeStyle = 'lime'; gfx.lineWidth = 10; gfx.lineJoin = 'bevel';"
       "gfx.beginPath(); gfx.moveTo(10, 40); gfx.lineTo(40, 40); gfx.lineTo(40, 10); gfx.stroke()",
       44, 44, "0,0,0,0"},
      // dashes of 10 on, 10 off
      {"gfx.strokeStyle = 'red'; gfx.lineWidth = 4; gfx.setLineDash([10, 10]);"
       "gfx.beginPath(); gfx.moveTo(0, 20); gfx.lineTo(64, 20); gfx.stroke()",
       5, 20, "255,0,0,255"},
      {"gfx.strokeStyle = 'red'; gfx.lineWidth = 4; gfx.setLineDash([10, 10]);"
       "gfx.beginPath(); gfx.moveTo(0, 20); gfx.lineTo(64, 20); gfx.stroke()",
       15, 20, "0,0,0,0"},
      {"gfx.strokeStyle = 'red'; gfx.lineWidth = 4; gfx.setLineDash([10, 10]); gfx.setLineDash([]);"
       "gfx.beginPath(); gfx.moveTo(0, 20); gfx.lineTo(64, 20); gfx.stroke()",
       15, 20, "255,0,0,255"},
      // composites: "copy" replaces what lies below, "destination-out" erases
      {"gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 64, 64); gfx.globalCompositeOperation = 'destination-out';"
       "gfx.fillStyle = 'blue'; gfx.fillRect(0, 0, 32, 64)",
       10, 10, "0,0,0,0"},
      {"gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 64, 64); gfx.globalCompositeOperation = 'copy';"
       "gfx.fillStyle = 'rgba(0,0,255,0.5)'; gfx.fillRect(0, 0, 32, 64)",
       10, 10, "0,0,127,127"},
      // a clip lasts until its restore
      {"gfx.save(); gfx.beginPath(); gfx.rect(0, 0, 20, 20); gfx.clip(); gfx.restore();"
       "gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 64, 64)",
       40, 40, "255,0,0,255"},
      {"gfx.save(); gfx.beginPath(); gfx.rect(0, 0, 20, 20); gfx.clip();"
       "gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 64, 64); gfx.restore()",
       40, 40, "0,0,0,0"},
      // points keep the transform of their time
      {"gfx.scale(2, 2); gfx.beginPath(); gfx.rect(0, 0, 20, 20); gfx.resetTransform();"
       "gfx.fillStyle = 'red'; gfx.fill()",
       35, 35, "255,0,0,255"},
      {"gfx.beginPath(); gfx.scale(2, 2); gfx.moveTo(0, 0); gfx.lineTo(20, 0); gfx.lineTo(20, 20); gfx.lineTo(0, 20);"
       "gfx.resetTransform(); gfx.fillStyle = 'red'; gfx.fill()",
       35, 35, "255,0,0,255"},
      {"gfx.translate(30, 30); gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 5, 5)", 32, 32, "255,0,0,255"},
      {"gfx.setTransform(1, 0, 0, 1, 40, 0); gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 5, 5)", 42, 2, "255,0,0,255"},
      // arc sweeps: clockwise from 0 to pi/2 covers the lower right quarter only
      {"gfx.fillStyle = 'red'; gfx.beginPath(); gfx.moveTo(32, 32); gfx.arc(32, 32, 30, 0, Math.PI / 2); gfx.fill()",
       42, 42, "255,0,0,255"},
      {"gfx.fillStyle = 'red'; gfx.beginPath(); gfx.moveTo(32, 32); gfx.arc(32, 32, 30, 0, Math.PI / 2); gfx.fill()",
       22, 22, "0,0,0,0"},
      {"gfx.fillStyle = 'red'; gfx.beginPath(); gfx.moveTo(32, 32);"
       "gfx.arc(32, 32, 30, 0, Math.PI / 2, true); gfx.fill()",
       22, 22, "255,0,0,255"},
      {"gfx.fillStyle = 'red'; gfx.beginPath(); gfx.arc(32, 32, 30, 0, 0); gfx.fill()", 10, 32, "255,0,0,255"},
      // the anticlockwise ellipse turns as the arc does
      {"gfx.fillStyle = 'red'; gfx.beginPath(); gfx.moveTo(32, 32);"
       "gfx.ellipse(32, 32, 30, 20, 0, 0, Math.PI / 2, true); gfx.fill()",
       22, 22, "255,0,0,255"},
      // fill rules: the inner square of two nested ones is a hole only for even-odd
      {"gfx.fillStyle = 'red'; gfx.beginPath(); gfx.rect(0, 0, 60, 60); gfx.rect(20, 20, 20, 20); gfx.fill('evenodd')",
       30, 30, "0,0,0,0"},
      {"gfx.fillStyle = 'red'; gfx.beginPath(); gfx.rect(0, 0, 60, 60); gfx.rect(20, 20, 20, 20); gfx.fill('nonzero');"
       "gfx.clearRect(0, 0, 64, 64); gfx.fill('EvenOdd')",
       30, 30, "255,0,0,255"},
      {"gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 64, 64); gfx.clearRect(0.5, 0.5, 10.4, 10.6)", 5, 11, "0,0,0,0"},
      {"gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 64, 64); gfx.clearRect(0.5, 0.5, 10.4, 10.6)", 11, 5, "255,0,0,255"},
      // a Path object, filled and stroked
      {"const p = new Graphics.Path('M0 0 H40 V40 H0 Z'); gfx.fillStyle = 'blue'; gfx.fill(p)", 20, 20, "0,0,255,255"},
      // layers: a half transparent layer, and a path clip layer
      {"gfx.pushLayer(0, 0, 64, 64, 0.5); gfx.fillStyle = 'white'; gfx.fillRect(0, 0, 64, 64); gfx.popLayer()", 20, 20,
       "127,127,127,127"},
      {"const p = new Path2D(); p.rect(0, 0, 10, 10); gfx.pushLayer(p); gfx.fillStyle = 'red';"
       "gfx.fillRect(0, 0, 64, 64); gfx.popLayer()",
       20, 20, "0,0,0,0"},
      {"gfx.pushLayer(0, 0, 64, 64, 2); gfx.fillStyle = 'white'; gfx.fillRect(0, 0, 64, 64)", 20, 20,
       "255,255,255,255"},
  };
  for (const row& r : rows) {
    hook_page h;
    h.paint(r.script);
    EXPECT_EQ(rgba(h.px(r.x, r.y)), r.expected) << r.script << " at " << r.x << "," << r.y;
  }
}

TEST(XGraphics, HooksAnswerReportAndCloseWhatTheScriptLeftOpen) {
  hook_page h;
  EXPECT_TRUE(h.paint("gfx.fillRect(0, 0, 1, 1); return true"));
  EXPECT_FALSE(h.paint("return 0"));
  // a throw is reported each time the hook runs and counts as false
  h.p.v->debug_lines->lines.clear();
  EXPECT_FALSE(h.paint("throw new Error('hook failed')"));
  EXPECT_FALSE(h.paint("throw new Error('hook failed')"));
  const std::string lines = h.p.lines();
  EXPECT_NE(lines.find("hook failed"), std::string::npos);
  EXPECT_NE(lines.find("hook failed", lines.find("hook failed") + 1), std::string::npos) << lines;
  // three pushes, two pops: the hook closes the third, and the states
  EXPECT_TRUE(
      h.paint("gfx.pushLayer(0,0,10,10); gfx.pushLayer(0,0,10,10); gfx.pushLayer(0,0,10,10);"
              "gfx.popLayer(); gfx.popLayer(); gfx.save(); return true"));
  EXPECT_EQ(h.surface->gfx->layer_depth(), 0);
  EXPECT_EQ(h.surface->gfx->saved_state_count(), 0);
  // popLayer with nothing counted closes none of the painting's own layers
  h.surface.reset(new test::xgl_surface(16, 16));
  ASSERT_TRUE(h.surface->gfx->push_layer(gool::rectf(0, 0, 16, 16), 255, {}));
  dvjs::xcontext c(h.p.ctx());
  h.p.eval("box.paintBackground = function(gfx) { gfx.popLayer(); gfx.popLayer(); return true }");
  EXPECT_TRUE(dvjs::call_paint_hook(c, h.e, h.surface->gfx, gool::pointi(), c.atoms().paint_background));
  EXPECT_EQ(h.surface->gfx->layer_depth(), 1);
  h.surface->gfx->pop_layer();
  // a property that is no function draws nothing
  h.p.eval("box.paintBackground = 5");
  EXPECT_FALSE(dvjs::call_paint_hook(c, h.e, h.surface->gfx, gool::pointi(), c.atoms().paint_background));
}

// Hooks draw in DIPs at the element's origin: 10 x 10 covers 10 x 10 DIPs
// at any resolution.
TEST(XGraphics, HookUnitsAreDipsAtTheElementOrigin) {
  for (int dpi : {96, 192}) {
    hook_page h(dpi);
    h.paint("gfx.fillStyle = 'red'; gfx.fillRect(0, 0, 10, 10)", 64, 64, 8);
    const int edge = 8 + 10 * dpi / 96;
    EXPECT_EQ(rgba(h.px(8, 8)), "255,0,0,255") << dpi;
    EXPECT_EQ(rgba(h.px(edge - 1, edge - 1)), "255,0,0,255") << dpi;
    EXPECT_EQ(rgba(h.px(edge, edge)), "0,0,0,0") << dpi;
    EXPECT_EQ(rgba(h.px(7, 7)), "0,0,0,0") << dpi;
  }
}

TEST(XGraphics, DrawingStateMembers) {
  struct row {
    const char* script;
    const char* expected;
  };
  const row rows[] = {
      {"gfx.fillStyle = 'red'; gfx.fillStyle", ""},
      {"gfx.lineWidth = 3; gfx.lineWidth", "0"},
      {"gfx.lineCap = 'ROUND'; gfx.lineCap", "round"},
      {"gfx.lineCap = 'no such cap'; gfx.lineCap", "butt"},
      {"gfx.lineJoin = 'Bevel'; gfx.strokeJoin", "bevel"},
      {"gfx.textAlign = 'no such'; gfx.textAlign", "auto"},
      {"gfx.textAlign = 'inherit'; gfx.textAlign", "inherit"},
      {"gfx.textAlign", "left"},
      {"gfx.textBaseline", "baseline"},
      {"gfx.textBaseline = 'middle'; gfx.textBaseline", "middle"},
      {"gfx.globalCompositeOperation", ""},
      {"gfx.globalCompositeOperation = 'no such'; gfx.globalCompositeOperation", ""},
      {"gfx.globalCompositeOperation = 'XOR'; gfx.globalCompositeOperation", "xor"},
      {"gfx.globalAlpha = 0.25; gfx.globalAlpha = NaN; gfx.globalAlpha = -0.5; gfx.globalAlpha", "0.25"},
      {"gfx.setLineDash([])", "true"},
      {"gfx.setLineDash(5)", "throw: TypeError: Array expected"},
      {"gfx.setLineDash([1, Symbol()])", "throw: TypeError: number expected"},
      {"gfx.translate('x')", "throw: TypeError: Cannot coerce the value to point"},
      {"gfx.fillRect(1, 2, 3)", "throw: TypeError: Cannot coerce paremters to rect"},
      {"gfx.pushLayer('10', 0, 100, 100)", "throw: TypeError: x shall be a number"},
      {"gfx.pushLayer(0, 0, 100, {})", "throw: TypeError: height shall be a number"},
      {"gfx.pushLayer(new Path2D(), 'half')", "throw: TypeError: opacity shall be a float"},
      {"gfx.pushLayer()", "throw: TypeError: unrecognized parameters"},
      {"gfx.pushLayer(5)", "throw: TypeError: unrecognized parameters"},
      {"gfx.pushLayer('box')", "throw: TypeError: unknown box specifier"},
      {"gfx.strokeStyle = {color: 5, width: Symbol()}", "throw: TypeError: number expected"},
      // chained members answer a new object over the same context
      {"const r = gfx.save(); r !== gfx && r.canvas === gfx.canvas", "true"},
      {"gfx.canvas === box", "true"},
  };
  for (const row& r : rows) {
    hook_page h;
    h.p.eval("var out");
    h.paint(std::string("try { out = String((() => { ") + "return eval(" + "`" + r.script + "`" +
            ") })()) } catch (e) { out = 'throw: ' + e.name + ': ' + e.message }");
    EXPECT_EQ(h.p.eval("out"), r.expected) << r.script;
  }
}

TEST(XGraphics, PathClass) {
  const dravin_test::page_case cases[] = {
      {"new Path2D().bounds().join()", "0,0,0,0"},
      {"new Graphics.Path('M0 0 L10 0 L10 10 Z').bounds().join()", "0,0,10,10"},
      {"new Graphics.Path('M0 0 L10 0 L10 10 Z', 1).bounds().join()", "0,0,0,0"},
      {"new Path2D('not path data')", "throw: TypeError: wrong path initialization format"},
      {"Graphics.Path()", "throw: TypeError: must be called with new"},
      {"const p = new Path2D(); p.moveTo(10, 20, 30).lineTo(40, 40).bounds().join()", "10,10,40,40"},
      {"const p = new Path2D(); p.moveTo(1, 1) !== p", "true"},
      {"const p = new Path2D(); p.rect(0, 0, 10, 10); [p.isPointInside(5, 5), p.isPointInside(15, 5)].join()",
       "true,false"},
      {"const p = new Path2D(); p.moveTo(0, 0); p.lineTo(10, 0); [p.isPointOnStroke(2, 5, 0.5), p.isPointOnStroke(2, "
       "5, 3)].join()",
       "true,false"},
      {"const p = new Path2D(); p.rect(0,0,10,10); p.box.toString() == new Graphics.Rect(0,0,10,10).toString()",
       "true"},
      {"const p = new Path2D(); p.fillEvenOdd = true; String(p.fillEvenOdd)", "undefined"},
      {"new Path2D().combine('Union', new Path2D())", "throw: TypeError: wrong path combining mode"},
      {"new Path2D().combine('union', 5)", "throw: TypeError: Path expected"},
  };
  for (const auto& pc : cases) {
    hook_page fresh;
    EXPECT_EQ(fresh.p.eval(pc.src), pc.expected) << pc.src;
  }
  // combine modes on two overlapping squares: which of three points each keeps
  struct mode_row {
    const char* mode;
    const char* inside;  // a only, both, b only
  };
  const mode_row modes[] = {{"union", "true,true,true"},
                            {"intersect", "false,true,false"},
                            {"xor", "true,false,true"},
                            {"exclude", "true,false,false"}};
  for (const mode_row& m : modes) {
    hook_page h;
    const std::string src = std::string(
                                "const a = new Path2D(); a.rect(0, 0, 20, 20); const b = new Path2D();"
                                "b.rect(10, 10, 20, 20); const c = a.combine('") +
                            m.mode +
                            "', b); [c.isPointInside(5, 5), c.isPointInside(15, 15), c.isPointInside(25, 25)].join()";
    EXPECT_EQ(h.p.eval(src), m.inside) << m.mode;
    // neither input changes
    EXPECT_EQ(h.p.eval("a.isPointInside(25, 25) || b.isPointInside(5, 5)"), "false") << m.mode;
  }
}

// The canvas behavior over a div of the page.
struct canvas_page {
  explicit canvas_page(const char* attrs)
      : p(std::string("<html><body><div id='cv' ") + attrs + "></div></body></html>") {
    p.v->set_app(xgl::app_instance());
    p.bind("cv=#cv");
    e = p.find("#cv");
    b = new dvjs::canvas(p.v, e);
    e->append_behavior(p.v, b);
  }
  ~canvas_page() {
    if (e->behaviors) e->detach_behavior(p.v, b);
  }
  gool::argb pixel(int x, int y) {
    gool::image* img = b->context ? b->context->image.ptr() : nullptr;
    if (!img || !img->is_bitmap()) return gool::argb::gray();
    return static_cast<gool::bitmap*>(img)->row(y)[x];
  }
  script_page p;
  html::element* e;
  tool::handle<dvjs::canvas> b;
};

TEST(XGraphics, CanvasSizesAndScales) {
  struct row {
    const char* attrs;
    int w, h;
    float sx, sy;
  };
  const row rows[] = {
      {"", 300, 150, 1, 1},
      {"width='120.5'", 120, 150, 120 / 120.5f, 1},
      {"width='200px' height='80'", 200, 80, 1, 1},
      {"width='abc'", 300, 150, 1, 1},
      // sizes of no area fall back to 300 x 150 at scale 1, never infinite or negative
      {"width='0'", 300, 150, 1, 1},
      {"height='-5'", 300, 150, 1, 1},
  };
  for (const row& r : rows) {
    canvas_page cp(r.attrs);
    EXPECT_EQ(cp.p.eval("cv.getContext('2d').fillRect(0, 0, 1, 1) !== null"), "true") << r.attrs;
    ASSERT_TRUE(cp.b->context && cp.b->context->image) << r.attrs;
    const gool::sizei dim = cp.b->context->image->dimension();
    EXPECT_EQ(dim.x, r.w) << r.attrs;
    EXPECT_EQ(dim.y, r.h) << r.attrs;
    const gool::sizef s = cp.b->drawing_scale(dim);
    EXPECT_FLOAT_EQ(s.x, r.sx) << r.attrs;
    EXPECT_FLOAT_EQ(s.y, r.sy) << r.attrs;
  }
}

TEST(XGraphics, CanvasContextAndPasses) {
  canvas_page cp("width='40' height='20'");
  EXPECT_EQ(cp.p.eval("cv.getContext('2D')"), "null");
  // a size beyond the decoders' budget is refused before anything is made
  {
    canvas_page huge("width='100000' height='100000'");
    EXPECT_EQ(huge.p.eval("cv.getContext('2d').fillRect(0, 0, 1, 1)"), "throw: RangeError: image is too large");
    EXPECT_FALSE(huge.b->context && huge.b->context->image);
  }
  EXPECT_EQ(cp.p.eval("const a = cv.getContext('2d'), b = cv.getContext('2d'); a !== b && a.canvas === cv"), "true");
  EXPECT_EQ(cp.p.eval("cv.canvasUpdate(5)"), "throw: TypeError: function expected");
  // several draws ask one repaint
  EXPECT_EQ(
      cp.p.eval("cv.canvasUpdate(g => { g.fillStyle = 'red'; g.fillRect(0, 0, 10, 10); g.fillRect(0, 0, 2, 2) })"),
      "true");
  EXPECT_TRUE(cp.b->repaint_pending);
  EXPECT_EQ(cp.p.lines(), "");
  // the painting pass ends; the next draw keeps the earlier picture
  test::xgl_surface s(40, 20);
  EXPECT_TRUE(cp.b->draw_content(cp.p.v, cp.e, s.gfx, gool::pointi()));
  EXPECT_FALSE(cp.b->repaint_pending);
  EXPECT_EQ(rgba(cp.pixel(5, 5)), "255,0,0,255");
  cp.p.eval("cv.getContext('2d').fillRect(20, 0, 5, 5)");
  EXPECT_EQ(rgba(cp.pixel(5, 5)), "255,0,0,255");
  // a new size starts an empty picture
  cp.p.eval("cv.width = 30; cv.getContext('2d').fillRect(20, 0, 1, 1)");
  EXPECT_EQ(rgba(cp.pixel(5, 5)), "0,0,0,0");
  EXPECT_EQ(cp.p.eval("cv.width"), "30");
  // a thrown painter is reported, and canvasUpdate still answers true
  EXPECT_EQ(cp.p.eval("cv.canvasUpdate(g => { throw new Error('painter failed') })"), "true");
  EXPECT_NE(cp.p.lines().find("painter failed"), std::string::npos);
}

// A Graphics object kept after its canvas behavior went draws nothing and
// reaches no freed behavior.
TEST(XGraphics, ContextOutlivingItsCanvasDrawsNothing) {
  script_page p("<html><body><div id='cv'></div></body></html>");
  p.v->set_app(xgl::app_instance());
  p.bind("cv=#cv");
  html::element* e = p.find("#cv");
  {
    tool::handle<dvjs::canvas> b(new dvjs::canvas(p.v, e));
    e->append_behavior(p.v, b);
    p.eval("var kept = cv.getContext('2d')");
    e->detach_behavior(p.v, b);
  }
  EXPECT_EQ(p.eval("kept.fillRect(0, 0, 5, 5); kept.lineCap"), "");
  EXPECT_EQ(p.eval("cv.getContext('2d')"), "null");
}

}  // namespace

namespace {

TEST(XGraphics, BrushClass) {
  const dravin_test::page_case cases[] = {
      {"try { new Graphics.Brush() } catch (e) { String(e) }", "null"},
      {"Graphics.Brush()", "throw: TypeError: must be called with new"},
      {"Graphics.Brush.createLinearGradient().type", "2"},
      {"Graphics.Brush.createRadialGradient(10, 20).type", "3"},
      {"Graphics.Brush.createSolid().type", "1"},
      {"Graphics.Brush.createTile().type", "4"},
      {"[Graphics.Brush.HOLLOW, Graphics.Brush.EXPAND].join()", "0,5"},
      {"Graphics.Brush.createSolid('red').addColorStop(0, 'blue')", "throw: TypeError: not a gradient brush"},
      {"Graphics.Brush.createSolid({})", "throw: TypeError: Cannot coerce value to color"},
      {"const b = Graphics.Brush.createLinearGradient(0, 0, 1, 1); const r = b.addColorStop(0.5); r !== b && r.type",
       "2"},
      {"Object.prototype.toString.call(Graphics.Brush.createSolid())", "[object Brush]"},
  };
  for (const auto& pc : cases) {
    script_page p;
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

// Brushes as paints: a horizontal gradient from red to blue, a tile
// without an image paints nothing, a tile as a stroke changes nothing.
TEST(XGraphics, BrushPaints) {
  struct row {
    const char* script;
    int x, y;
    const char* expected;
  };
  const row rows[] = {
      {"const b = gfx.createLinearGradient(0, 0, 64, 0); b.addColorStop(0, 'red'); b.addColorStop(1, 'blue');"
       "gfx.fillStyle = b; gfx.fillRect(0, 0, 64, 64)",
       1, 10, "249,0,6,255"},
      {"const b = gfx.createLinearGradient(0, 0, 64, 0); b.addColorStop(0, 'red'); b.addColorStop(1, 'blue');"
       "gfx.fillStyle = b; gfx.fillRect(0, 0, 64, 64)",
       62, 10, "6,0,249,255"},
      {"gfx.fillStyle = 'red'; gfx.fillStyle = Graphics.Brush.createTile(); gfx.fillRect(0, 0, 64, 64)", 10, 10,
       "0,0,0,0"},
      {"gfx.strokeStyle = 'lime'; gfx.strokeStyle = Graphics.Brush.createTile(); gfx.lineWidth = 8;"
       "gfx.strokeRect(10, 10, 40, 40)",
       10, 10, "0,255,0,255"},
      {"gfx.fillStyle = Graphics.Brush.createSolid('blue'); gfx.fillRect(0, 0, 64, 64)", 10, 10, "0,0,255,255"},
  };
  for (const row& r : rows) {
    hook_page h;
    h.paint(r.script);
    EXPECT_EQ(rgba(h.px(r.x, r.y)), r.expected) << r.script;
  }
}

// The constructor: sizes, unit scales, fills and the order of its errors.
TEST(XGraphics, ImageConstructor) {
  const dravin_test::page_case cases[] = {
      {"const i = new Graphics.Image(100, 50, g => {}); [i.width, i.height, i.colorAt(5, 5).toString()].join()",
       "100,50,#00000000"},
      {"let s; const i = new Graphics.Image('2in', '1in', g => { s = g; g.fillStyle = 'red'; g.fillRect(0, 0, 1, 1) });"
       "[i.width, i.height, i.colorAt(95, 95).toString(), i.colorAt(96, 5).toString(), s.lineCap === ''].join()",
       "192,96,#ff0000,#00000000,true"},
      {"new Graphics.Image(100, 50)", "throw: TypeError: no element and no painter callback provided"},
      {"new Graphics.Image(g => {})", "throw: RangeError: dimensions are less or equal to zero"},
      {"new Graphics.Image(0, 50)", "throw: RangeError: dimensions are less or equal to zero"},
      {"new Graphics.Image(100000, 100000, g => {})", "throw: RangeError: image is too large"},
      {"new Graphics.Image(4, 4, 'blue', g => {}).colorAt(1, 1).toString()", "#0000ff"},
      {"let self; new Graphics.Image(4, 4, function(g) { self = this }); self === document", "true"},
      {"new Graphics.Image(4, 4, g => { throw new Error('painter') })", "throw: Error: painter"},
      {"const i = new Graphics.Image(4, 4, g => {}); [String(i.colorAt(4, 0)), String(i.colorAt(-1, 0))].join()",
       "undefined,undefined"},
      {"Graphics.Image.prototype.colorAt.call({}, 0, 0)", "undefined"},
      {"const i = new Graphics.Image(4, 4, g => {}); i.update(g => { g.fillStyle = 'red'; g.fillRect(0, 0, 2, 2) });"
       "[i.colorAt(1, 1).toString(), i.colorAt(3, 3).toString()].join()",
       "#ff0000,#00000000"},
      {"const i = new Graphics.Image(4, 4, 'red', g => {}); i.update(g => {}, 'blue'); i.colorAt(3, 3).toString()",
       "#0000ff"},
      {"new Graphics.Image(4, 4, g => {}).update(5)", "throw: TypeError: painter is not a function"},
  };
  for (const auto& pc : cases) {
    hook_page h;
    EXPECT_EQ(h.p.eval(pc.src), pc.expected) << pc.src;
  }
}

// The ten compositions on one pair of premultiplied pixels, against the
// formulas written out per channel here.
TEST(XGraphics, ComposeFormulas) {
  // premultiplied pairs over the alpha range, opaque and clear included
  std::vector<std::pair<gool::argb, gool::argb>> pairs;
  const int alphas[] = {0, 1, 77, 128, 200, 254, 255};
  for (int da : alphas)
    for (int sa : alphas) {
      gool::argb d, s;
      d.a = uint8_t(da), s.a = uint8_t(sa);
      d.r = uint8_t(da * 7 / 8), d.g = uint8_t(da / 3), d.b = uint8_t(da);
      s.r = uint8_t(sa / 5), s.g = uint8_t(sa), s.b = uint8_t(sa * 2 / 3);
      pairs.push_back({d, s});
    }
  auto m = [](int a, int b) { return a * b / 255; };
  struct row {
    const char* op;
    int (*color)(int dc, int sc, int da, int sa);
    int (*alpha)(int da, int sa);
  };
  static int (*mm)(int, int) = [](int a, int b) { return a * b / 255; };
  const row rows[] = {
      {"src-over", [](int dc, int sc, int da, int sa) { return sc + mm(dc, 255 - sa); },
       [](int da, int sa) { return sa + da - mm(sa, da); }},
      {"dst-over", [](int dc, int sc, int da, int sa) { return dc + mm(sc, 255 - da); },
       [](int da, int sa) { return da + sa - mm(sa, da); }},
      {"src-in", [](int dc, int sc, int da, int sa) { return mm(sc, da); }, [](int da, int sa) { return mm(sa, da); }},
      {"dst-in", [](int dc, int sc, int da, int sa) { return mm(dc, sa); }, [](int da, int sa) { return mm(da, sa); }},
      {"src-out", [](int dc, int sc, int da, int sa) { return mm(sc, 255 - da); },
       [](int da, int sa) { return mm(sa, 255 - da); }},
      {"dst-out", [](int dc, int sc, int da, int sa) { return mm(dc, 255 - sa); },
       [](int da, int sa) { return mm(da, 255 - sa); }},
      {"src-atop", [](int dc, int sc, int da, int sa) { return mm(sc, da) + mm(dc, 255 - sa); },
       [](int da, int sa) { return da; }},
      {"dst-atop", [](int dc, int sc, int da, int sa) { return mm(sc, 255 - da) + mm(dc, sa); },
       [](int da, int sa) { return mm(sa, 255 - da) + mm(sa, da); }},
      {"xor", [](int dc, int sc, int da, int sa) { return mm(sc, 255 - da) + mm(dc, 255 - sa); },
       [](int da, int sa) { return sa + da - 2 * mm(sa, da); }},
      {"copy", [](int dc, int sc, int da, int sa) { return sc; }, [](int da, int sa) { return sa; }},
  };
  (void)m;
  for (const auto& [d, s] : pairs)
    for (const row& r : rows) {
      // thirteen source pixels into a row of fifteen: the wide loops of
      // eight and of four pixels and the pixel left after them
      tool::handle<gool::bitmap> dst(new gool::bitmap(gool::sizei(15, 1), true, true));
      tool::handle<gool::bitmap> src(new gool::bitmap(gool::sizei(13, 1), true, true));
      auto* dp = reinterpret_cast<gool::argb*>(dst->get_blob().start);
      for (int i = 0; i < 15; ++i) dp[i] = d;
      auto* sp = reinterpret_cast<gool::argb*>(src->get_blob().start);
      for (int i = 0; i < 13; ++i) sp[i] = s;
      const uint32_t gen = dst->generation();
      dvjs::compose_bitmaps(dst, src, dvjs::compose_op_of(tool::make_slice(r.op)), gool::pointi(1, 0),
                            gool::recti(0, 0, 13, 1));
      const gool::argb* out = reinterpret_cast<const gool::argb*>(dst->get_blob_or_create().start);
      gool::argb want;
      want.r = uint8_t(r.color(d.r, s.r, d.a, s.a));
      want.g = uint8_t(r.color(d.g, s.g, d.a, s.a));
      want.b = uint8_t(r.color(d.b, s.b, d.a, s.a));
      want.a = uint8_t(r.alpha(d.a, s.a));
      for (int i = 1; i <= 13; ++i)
        EXPECT_EQ(rgba(out[i]), rgba(want)) << r.op << " over " << rgba(d) << " with " << rgba(s) << " at " << i;
      // nothing outside the area
      EXPECT_EQ(rgba(out[0]), rgba(d)) << r.op;
      EXPECT_EQ(rgba(out[14]), rgba(d)) << r.op;
      EXPECT_NE(dst->generation(), gen) << r.op;
    }
  EXPECT_EQ(dvjs::compose_op_of(tool::make_slice("Src-Over")), -1);
}

TEST(XGraphics, ImageComposeAndCrop) {
  const dravin_test::page_case cases[] = {
      // compose at a negative x writes from column 0 with source column 10 on
      {"const d = new Graphics.Image(20, 1, g => {}); const s = new Graphics.Image(20, 1, g => {"
       "g.fillStyle = 'red'; g.fillRect(10, 0, 1, 1) }); const r = d.compose(s, 'copy', -10, 0);"
       "[r !== d, d.colorAt(0, 0).toString(), d.colorAt(1, 0).toString()].join()",
       "true,#ff0000,#00000000"},
      // dx without dy composes at (0, 0)
      {"const d = new Graphics.Image(4, 1, g => {}); const s = new Graphics.Image(1, 1, 'red', g => {});"
       "d.compose(s, 'src-over', 2); d.colorAt(0, 0).toString()",
       "#ff0000"},
      {"const d = new Graphics.Image(4, 1, g => {}); d.compose(d, 'Copy')", "throw: TypeError: unknown operation"},
      {"const d = new Graphics.Image(4, 1, g => {}); d.compose(d)", "throw: TypeError: unknown operation"},
      {"const d = new Graphics.Image(4, 1, g => {}); d.compose({}, 'copy')", "throw: TypeError: not an image"},
  };
  for (const auto& pc : cases) {
    hook_page h;
    EXPECT_EQ(h.p.eval(pc.src), pc.expected) << pc.src;
  }
  // crops are moved into the bitmap rather than cut; a negative size gives null
  struct crop_row {
    const char* args;
    const char* expected;  // x of the red marker in the crop, width, height
  };
  const crop_row crops[] = {
      {"90, 90, 20, 20", "80,80:20x20"},
      {"-10, -10, 20, 20", "0,0:20x20"},
      {"0, 0, 500, 10", "0,0:100x10"},
      {"10, 10, -5, 5", "null"},
  };
  for (const crop_row& cr : crops) {
    hook_page h;
    // every pixel holds its own coordinates in red and green
    h.p.eval(
        "var img = new Graphics.Image(100, 100, g => {"
        "for (let y = 0; y < 100; ++y) for (let x = 0; x < 100; ++x) {"
        "  g.fillStyle = `rgb(${x},${y},0)`; g.fillRect(x, y, 1, 1) } })");
    const std::string got = h.p.eval(std::string("{ const c = img.crop(") + cr.args +
                                     "); c ? (Math.round(c.colorAt(0, 0).r * 255) + ',' + Math.round(c.colorAt(0, 0).g "
                                     "* 255) + ':' + c.width + 'x' +"
                                     " c.height) : 'null' }");
    EXPECT_EQ(got, cr.expected) << cr.args;
  }
}

// Encodings: PNG, JPEG and WebP files the Debian checkers accept, the raw
// byte order, and the decoders' refusals.
TEST(XGraphics, ImageBytes) {
  hook_page h;
  h.p.eval(
      "var img = new Graphics.Image(2, 1, g => { g.fillStyle = 'rgb(10,20,30)'; g.fillRect(0, 0, 1, 1);"
      "g.fillStyle = 'rgb(40,50,60)'; g.fillRect(1, 0, 1, 1) })");
  EXPECT_EQ(h.p.eval("Array.from(new Uint8Array(img.toBytes('raw'))).join()"), "30,20,10,255,60,50,40,255");
  EXPECT_EQ(h.p.eval("Array.from(new Uint8Array(img.toBytes('bgra'))).join()"), "30,20,10,255,60,50,40,255");
  EXPECT_EQ(h.p.eval("img.toBytes('PNG')"), "throw: TypeError: unknown packaging");
  EXPECT_EQ(h.p.eval("Graphics.Image.prototype.toBytes.call({}).byteLength"), "0");
  EXPECT_EQ(h.p.eval("{ const i = Graphics.Image.fromBytes(img.toBytes()); [i.packaging, i.src, i.width].join() }"),
            "image/png,,2");
  EXPECT_EQ(h.p.eval("Graphics.Image.fromBytes(new Uint8Array([1, 2, 3, 4]))"), "null");
  // the raw BGRA container: straight alpha, refused at any other length
  EXPECT_EQ(h.p.eval("{ const b = new Uint8Array([66, 71, 82, 65, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 255, 128]);"
                     "const i = Graphics.Image.fromBytes(b); [i.width, i.colorAt(0, 0).toString()].join() }"),
            "1,#80000080");
  EXPECT_EQ(h.p.eval("Graphics.Image.fromBytes(new Uint8Array([66, 71, 82, 65, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 255]))"),
            "null");
  // image data shorter than its size leaves the rest transparent
  EXPECT_EQ(h.p.eval("{ const i = createImageBitmap({width: 2, height: 1, data: new Uint8Array([255, 0, 0, 255])});"
                     "[i.colorAt(0, 0).toString(), i.colorAt(1, 0).toString()].join() }"),
            "#ff0000,#00000000");
  EXPECT_EQ(h.p.eval("createImageBitmap('x')"), "throw: TypeError: createImageBitmap: cannot get an image from source");
  EXPECT_EQ(h.p.eval("createImageBitmap(img, 1, 0, 1, 1).colorAt(0, 0).toString()"), "#28323c");
  struct checker {
    const char* packaging;
    const char* command;
  };
  const checker checkers[] = {{"png", "pngcheck -q"},
                              {"jpeg", "djpeg -outfile /dev/null"},
                              {"webp", "webpinfo -quiet"},
                              {"webp', 0, '", "webpinfo -quiet"}};
  for (const checker& ck : checkers) {
    const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/dvjs_image_" +
                             std::to_string(&ck - checkers) + ".bin";
    h.p.eval(std::string("var bytes = new Uint8Array(new Graphics.Image(32, 16, 'teal', g => {}).toBytes('") +
             ck.packaging + "'))");
    const int n = std::stoi(h.p.eval("bytes.length"));
    ASSERT_GT(n, 8) << ck.packaging;
    std::string data;
    for (int i = 0; i < n; ++i) data += char(std::stoi(h.p.eval(("bytes[" + std::to_string(i) + "]").c_str())));
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    EXPECT_EQ(std::system((std::string(ck.command) + " " + file + " >/dev/null 2>&1").c_str()), 0) << ck.packaging;
    std::remove(file.c_str());
  }
}

}  // namespace

namespace {

// Text placement and measurement at 96 and 192 dpi: metrics come in the
// context's drawing units, and the drawn text covers the measured box.
TEST(XGraphics, TextMeasureAndPlacement) {
  for (int dpi : {96, 192}) {
    hook_page h(dpi);
    h.p.eval("var m = {}");
    h.paint(
        "const a = gfx.measureText('Hello'); gfx.textAlign = 'center'; const b = gfx.measureText('Hello');"
        "gfx.textBaseline = 'top'; const t = gfx.measureText('Hello'); gfx.textAlign = 'end';"
        "const e = gfx.measureText('Hello');"
        "m = {w: a.width, l: a.actualBoundingBoxLeft, r: a.actualBoundingBoxRight, asc: a.actualBoundingBoxAscent,"
        " bl: b.actualBoundingBoxLeft, br: b.actualBoundingBoxRight, ta: t.actualBoundingBoxAscent,"
        " td: t.actualBoundingBoxDescent, el: e.actualBoundingBoxLeft, er: e.actualBoundingBoxRight,"
        " zero: a.alphabeticBaseline + a.hangingBaseline + a.ideographicBaseline}",
        200, 100);
    const double w = std::stod(h.p.eval("m.w"));
    EXPECT_GT(w, 10) << dpi;
    EXPECT_EQ(h.p.eval("m.l"), "0") << dpi;
    EXPECT_EQ(std::stod(h.p.eval("m.r")), w) << dpi;
    EXPECT_GT(std::stod(h.p.eval("m.asc")), 2) << dpi;
    EXPECT_EQ(h.p.eval("m.bl == -m.br && m.br == m.w / 2"), "true") << dpi;
    EXPECT_EQ(h.p.eval("m.ta"), "0") << dpi;
    EXPECT_GT(std::stod(h.p.eval("m.td")), std::stod(h.p.eval("m.asc"))) << dpi;
    // "end" of a left-to-right element is its right side: the box ends at x
    EXPECT_EQ(h.p.eval("m.er == 0 && m.el == -m.w"), "true") << dpi;
    EXPECT_EQ(h.p.eval("m.zero"), "0") << dpi;
    // the same widths at both resolutions, in drawing units
    static double width_at_96 = 0;
    if (dpi == 96)
      width_at_96 = w;
    else
      EXPECT_NEAR(w, width_at_96, 2.0);
  }
}

TEST(XGraphics, TextClassAndCache) {
  const dravin_test::page_case cases[] = {
      {"new Graphics.Text()", "throw: TypeError: wrong text initialization parameters"},
      {"new Graphics.Text('a', 1)", "throw: TypeError: wrong text initialization parameters"},
      {"new Graphics.Text('a', 'b', 'c')", "throw: TypeError: wrong text initialization parameters"},
      {"new Graphics.Text('a', 'big').class", "big"},
      {"const t = new Graphics.Text('abc'); t.chars = 'xyz'; t.chars", "xyz"},
      {"const t = new Graphics.Text('abc'); t.width('100').length", "3"},
      {"const t = new Graphics.Text('abc'); const r = t.width(200); r !== t && r.chars == 'abc'", "true"},
      {"const t = new Graphics.Text('abc'); [t.lineMetrics(-1).length, t.lineChars(5)].join()", "0,"},
      {"const t = new Graphics.Text('abc'); t.lineChars(0)", "abc"},
      {"const t = new Graphics.Text('abc'); t.font", ""},
      {"Object.prototype.toString.call(new Graphics.TextMetrics())", "[object Graphics.TextMetrics]"},
  };
  for (const auto& pc : cases) {
    hook_page h;
    EXPECT_EQ(h.p.eval(pc.src), pc.expected) << pc.src;
  }
}

// drawImage forms, draw of an Image with its opacity held in 0-1, draw
// of a Path and the image mask layer.
TEST(XGraphics, DrawMembers) {
  struct row {
    const char* script;
    int x, y;
    const char* expected;
  };
  const char* red4 =
      "const im = new Graphics.Image(4, 4, 'red', g => {});"
      "const half = new Graphics.Image(4, 4, g => { g.fillStyle = 'red'; g.fillRect(0, 0, 2, 4) });";
  const row rows[] = {
      {"drawImage(im, 5, 5)", 6, 6, "255,0,0,255"},
      {"drawImage(im, 5, 5)", 10, 10, "0,0,0,0"},
      {"drawImage(im, 5)", 6, 6, "0,0,0,0"},
      {"drawImage(im, '5', '5')", 6, 6, "0,0,0,0"},
      {"drawImage(im, 0, 0, 20, 20)", 18, 18, "255,0,0,255"},
      {"globalAlpha = 0.5; gfx.drawImage(im, 0, 0)", 1, 1, "127,0,0,127"},
      {"draw(im, {x: 10, y: 10, opacity: 0.5})", 11, 11, "127,0,0,127"},
      {"draw(im, {x: 10, y: 10, opacity: 2})", 11, 11, "255,0,0,255"},
      {"draw(im, {x: 10, y: 10, opacity: -1})", 11, 11, "0,0,0,0"},
      {"fillStyle = 'blue'; const p = new Path2D(); p.rect(0, 0, 10, 10); gfx.draw(p, {x: 20, y: 20})", 25, 25,
       "0,0,255,255"},
      {"fillStyle = 'red'; gfx.pushLayer(im, true); gfx.fillRect(0, 0, 64, 64); gfx.popLayer()", 2, 2, "255,0,0,255"},
      {"fillStyle = 'red'; gfx.pushLayer(im, true); gfx.fillRect(0, 0, 64, 64); gfx.popLayer()", 10, 10, "0,0,0,0"},
      {"fillStyle = 'blue'; gfx.pushLayer(half, false); gfx.fillRect(0, 0, 64, 64); gfx.popLayer()", 1, 1, "0,0,0,0"},
      {"fillStyle = 'blue'; gfx.pushLayer(half, false); gfx.fillRect(0, 0, 64, 64); gfx.popLayer()", 3, 1,
       "0,0,255,255"},
  };
  for (const row& r : rows) {
    hook_page h;
    h.paint(std::string(red4) + "gfx." + r.script);
    EXPECT_EQ(rgba(h.px(r.x, r.y)), r.expected) << r.script;
  }
  hook_page h;
  h.p.eval("var out");
  h.paint("try { gfx.pushLayer(new Graphics.Image(4, 4, g => {})) } catch (e) { out = e.message }");
  EXPECT_EQ(h.p.eval("out"), "unrecognized parameters");
}

}  // namespace

namespace {

// The context keeps 256 laid-out texts: the 257th distinct one replaces
// the oldest, the others stay.
TEST(XGraphics, LayoutCacheKeeps256Texts) {
  hook_page h;
  test::xgl_surface s(8, 8);
  dvjs::xcontext c(h.p.ctx());
  tool::handle<dvjs::xgraphics> g(new dvjs::xgraphics(h.p.v, h.e, s.gfx));
  auto text = [](int i) { return tool::ustring(tool::string(("t" + std::to_string(i)).c_str())); };
  tool::handle<gool::text_layout> first = g->layout_for(c, text(0));
  tool::handle<gool::text_layout> second = g->layout_for(c, text(1));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(g->layout_for(c, text(0)).ptr(), first.ptr());
  for (int i = 2; i <= 256; ++i) g->layout_for(c, text(i));
  EXPECT_EQ(g->layout_for(c, text(1)).ptr(), second.ptr());
  EXPECT_NE(g->layout_for(c, text(0)).ptr(), first.ptr());
}

}  // namespace

namespace {

// A snapshot laid out at 400 x 300 and fitted into 200 x 200: a 200 x 150
// bitmap at scale 0.5 showing the element, which has its own size again
// afterwards.
TEST(XGraphics, ElementSnapshot) {
  script_page p(
      "<html><body><div id='snap' style='width: 100px; height: 60px; background: rgb(0,0,255)'></div>"
      "</body></html>");
  p.v->set_app(xgl::app_instance());
  std::unique_ptr<test::xgl_surface> first;
  test::paint_view(p.v, first, 200, 200);
  p.bind("snap=#snap");
  EXPECT_EQ(p.eval("var i = new Graphics.Image(400, 300, 200, 200, snap); [i.width, i.height].join()"), "200,150");
  EXPECT_EQ(p.eval("i.colorAt(100, 70).toString()"), "#0000ff");
  html::element* e = p.find("#snap");
  const gool::recti box = e->box_pos_in(p.v, html::SPACE_VIEW);
  EXPECT_EQ(box.width(), 100);
  EXPECT_EQ(box.height(), 60);
  // an element alone is taken at its own box size
  EXPECT_EQ(p.eval("const j = new Graphics.Image(snap); [j.width, j.height, j.colorAt(50, 30).toString()].join()"),
            "100,60,#0000ff");
}

}  // namespace

namespace {

// A path begun under a transform that cannot be inverted takes no points
// (no division by zero, no infinite coordinates) until the next beginPath.
// The recording back end keeps the singular matrix as it is given.
TEST(XGraphics, SingularTransformLeavesThePathEmpty) {
  hook_page h;
  tool::handle<dravin_test::test_application> app(new dravin_test::test_application());
  tool::handle<dravin_test::recording_graphics> g(new dravin_test::recording_graphics(app));
  h.p.eval(
      "box.paintBackground = function(gfx) { gfx.setTransform(0, 0, 0, 0, 0, 0); gfx.beginPath();"
      "gfx.rect(0, 0, 10, 10); gfx.lineTo(5, 5); gfx.fill(); gfx.resetTransform(); gfx.beginPath();"
      "gfx.rect(1, 1, 2, 2); gfx.fill(); return true }");
  dvjs::xcontext c(h.p.ctx());
  EXPECT_TRUE(dvjs::call_paint_hook(c, h.e, g, gool::pointi(), c.atoms().paint_background));
  int paths = 0;
  for (const std::string& line : g->log_lines) {
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    if (line.compare(0, 9, "draw_path") == 0) {
      ++paths;
      EXPECT_NE(line.find("1,1"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(paths, 1);
}

}  // namespace
