// The script drawing context against the engine's own graphics, and the
// Image compose loop against cairo, one run each:
//
//   paths    10,000 small closed paths, each filled and stroked, drawn by a
//            script through a Graphics object in a paint hook, and the same
//            paths drawn in C++ straight through gool::graphics, both on a
//            512 x 512 surface of the vector back end. Goal: the script
//            within 3 times the C++ time.
//   compose  "src-over" of one 2048 x 2048 bitmap onto another by the Image
//            compose loop, and cairo's OVER of the same pixels. Goal:
//            within 1.5 times cairo's time.
//
// Each side is the best of five rounds; prints both times and the ratio.
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xdomjs/graphics/xgraphics.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The script in kHook has this count written out as a literal, so a change here must be made there
// too, or the two sides draw different amounts.
constexpr int kPaths = 10000;
constexpr int kSide = 512;

double ms_since(clock_type::time_point t0) {
  return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

// The body times itself and returns milliseconds, so whatever it sets up before reading the clock
// stays out of the figure. The huge starting value makes the first round's time the first best.
template <class F> double best_of_five(F body) {
  double best = 1e300;
  for (int r = 0; r < 5; ++r) {
    const double t = body();
    if (t < best) best = t;
  }
  return best;
}

// A fresh drawing target for one round. Members are initialized in declaration order, so s must
// stay declared before canvas, which is built from it.
struct surface {
  surface() : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide)), canvas(new xgl::canvas(s)) {
    gfx = new xgl::graphics(true, canvas);
    gfx->set_box(gool::recti(0, 0, kSide, kSide));
  }
  ~surface() {
    // The handle has to let go here: as a member it would otherwise be released only after this
    // body, when the canvas it was made with is already deleted.
    gfx = nullptr;
    delete canvas;
    cairo_surface_destroy(s);
  }
  cairo_surface_t* s;
  xgl::canvas* canvas;
  tool::handle<gool::graphics> gfx;
};

// The path's corners stay inside the 512-pixel surface: x and y are at most 499, and the largest
// offsets give 509 and 510. For i = 20, x is 740 % 500 = 240 and y is 1820 % 500 = 320.
// native_paths repeats the same numbers, colors and line width.
const char* const kHook = R"JS(
box.paintBackground = function(gfx) {
  gfx.fillStyle = 'rgb(200,40,40)';
  gfx.strokeStyle = 'rgb(20,20,120)';
  gfx.lineWidth = 1.5;
  for (let i = 0; i < 10000; ++i) {
    const x = (i * 37) % 500, y = (i * 91) % 500;
    gfx.beginPath();
    gfx.moveTo(x, y);
    gfx.lineTo(x + 10, y + 2);
    gfx.lineTo(x + 6, y + 11);
    gfx.closePath();
    gfx.fill();
    gfx.stroke();
  }
  return true;
};
)JS";

double script_paths() {
  tool::handle<html::headless_view> v = new html::headless_view;
  v->set_app(xgl::app_instance());
  tool::handle<html::document> d =
      dravin_bench::parse_markup(v, "<html><body><div id='box'></div></body></html>", "file:///bench/index.htm");
  v->set_doc(d);
  dvjs::context* c = dvjs::create_context(v, d);
  JSContext* ctx = c->xcontext::context;
  // The global box must exist before the hook text runs, since that text assigns a property on it.
  const std::string code = std::string("var box = document.querySelector('#box');") + kHook;
  JS_FreeValue(ctx, JS_Eval(ctx, code.c_str(), code.size(), "<bench>", JS_EVAL_TYPE_GLOBAL));
  html::element* e = d->find_by_id(tool::ustring(u"box"));
  const double t = best_of_five([&] {
    surface s;
    dvjs::xcontext xc(ctx);
    const auto t0 = clock_type::now();
    // The hook is called directly, so no page layout or view painting enters the time.
    dvjs::call_paint_hook(xc, e, s.gfx, gool::pointi(), xc.atoms().paint_background);
    // Flushing inside the timed part counts drawing that was put off until now. The surface's
    // teardown comes after the return value is computed and is not counted.
    s.canvas->flush();
    return ms_since(t0);
  });
  d->release_context(nullptr);
  v->set_doc(nullptr);
  return t;
}

double native_paths() {
  return best_of_five([] {
    surface s;
    gool::graphics* g = s.gfx;
    const auto t0 = clock_type::now();
    g->set_fill_color(gool::argb(200, 40, 40, 255));
    g->set_stroke_color(gool::argb(20, 20, 120, 255));
    g->set_stroke_width(1.5f);
    for (int i = 0; i < kPaths; ++i) {
      const float x = float((i * 37) % 500), y = float((i * 91) % 500);
      tool::handle<gool::path> p = g->create_path();
      p->move_to(gool::pointf(x, y));
      p->line_to(gool::pointf(x + 10, y + 2));
      p->line_to(gool::pointf(x + 6, y + 11));
      p->close_figure();
      // Two calls, matching the script's separate fill() and stroke(), and a new path per step as
      // with beginPath().
      g->draw_path(p, false, true);
      g->draw_path(p, true, false);
    }
    s.canvas->flush();
    return ms_since(t0);
  });
}

constexpr int kBig = 2048;

// Writes premultiplied pixels: the modulo keeps each color byte at or below alpha, and alpha 0
// gives % 1, which is 0. For i = 10 and seed 1, alpha is 71 and the colors are 31, 51 and 39. Rows
// must be packed, 8192 bytes each, because the index runs straight through.
void fill_pattern(unsigned char* px, int seed) {
  for (int i = 0; i < kBig * kBig; ++i) {
    const uint8_t a = uint8_t((i * 7 + seed) & 0xFF);
    px[i * 4 + 0] = uint8_t((i * 3 + seed) % (a + 1));
    px[i * 4 + 1] = uint8_t((i * 5 + seed) % (a + 1));
    px[i * 4 + 2] = uint8_t((i * 11 + seed) % (a + 1));
    px[i * 4 + 3] = a;
  }
}

double engine_compose() {
  tool::handle<gool::bitmap> src(new gool::bitmap(gool::sizei(kBig, kBig), true, true));
  tool::handle<gool::bitmap> dst(new gool::bitmap(gool::sizei(kBig, kBig), true, true));
  fill_pattern(src->get_blob().start, 1);
  return best_of_five([&] {
    // Composing overwrites the destination, so it is refilled before the clock starts; otherwise
    // later rounds would blend onto the previous result.
    fill_pattern(dst->get_blob().start, 2);
    const auto t0 = clock_type::now();
    dvjs::compose_bitmaps(dst, src, dvjs::compose_op_of(tool::make_slice("src-over")), gool::pointi(),
                          gool::recti(0, 0, kBig, kBig));
    return ms_since(t0);
  });
}

double cairo_compose() {
  cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBig, kBig);
  cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kBig, kBig);
  cairo_surface_flush(src);
  fill_pattern(cairo_image_surface_get_data(src), 1);
  cairo_surface_mark_dirty(src);
  const double t = best_of_five([&] {
    // Cairo requires a flush before its pixels are written directly and a dirty mark afterwards,
    // so that it does not use stale contents.
    cairo_surface_flush(dst);
    fill_pattern(cairo_image_surface_get_data(dst), 2);
    cairo_surface_mark_dirty(dst);
    const auto t0 = clock_type::now();
    cairo_t* cr = cairo_create(dst);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dst);
    return ms_since(t0);
  });
  cairo_surface_destroy(src);
  cairo_surface_destroy(dst);
  return t;
}

}  // namespace

int main() {
  // The initializers run left to right, so the two measurements never overlap.
  const double script = script_paths(), native = native_paths();
  std::printf("paths   script Graphics %.1f ms, gool::graphics %.1f ms, ratio %.2f (goal <= 3)\n", script, native,
              script / native);
  const double ours = engine_compose(), theirs = cairo_compose();
  std::printf("compose Image src-over %.1f ms, cairo OVER %.1f ms, ratio %.2f (goal <= 1.5)\n", ours, theirs,
              ours / theirs);
  return 0;
}
