// One frame of a typical document - rounded boxes with gradient fills and
// borders, gradient bars, images and 20,000 glyphs - drawn on an 800 x 600
// ARGB32 surface through gool::graphics on the vector back end (the text
// as the engine draws it, one glyph run per line), the same frame through
// the Direct2D graphics (a DC render target over a DIB section, the text
// through the Direct2D application's glyph-run drawing), and the same frame
// drawn with direct cairo calls. Two ratios are printed: vector graphics
// time / cairo time and Direct2D time / vector graphics time; the goal of
// each is 1.2 or less.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/d2d/d2d_font.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_brush.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_style_record.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_text_analysis.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int BOXES = 300, BARS = 60, IMAGES = 80, GLYPHS = 20000, LINE = 100;

// The baseline of the line holding glyph i.
float line_y(int i) { return 14 + float(i / LINE % 40) * 14; }

struct scene {
  tool::handle<gool::bitmap> image;
  cairo_surface_t* image_surface = nullptr;
  tool::handle<xgl::font> font;
  std::vector<cairo_glyph_t> glyphs;  // lines of LINE glyphs, positioned
  // The same glyphs as a shaped flow, for the engine's glyph-run drawing.
  html::tflow::text_flow flow;
  // The Direct2D side: its application and the same face at the same size
  // (the glyph indices of one font file serve both).
  tool::handle<d2d::application> direct;
  tool::handle<d2d::font> direct_font;

  scene() {
    image = new gool::bitmap(gool::sizei(64, 64), true, true);
    std::vector<gool::argb> px(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) px[size_t(i)] = gool::argb(uint8_t(i % 64 * 4), uint8_t(i / 64 * 4), 128, 255);
    image->set_pixels(tool::slice<gool::argb>(px.data(), uint32_t(px.size())));
    image_surface = xgl::surface_copy_of(image);
    font = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 12, 400, false, 1, nullptr);
    const char16_t text[] = u"The quick brown fox jumps over the lazy dog; 0123456789 ";
    tool::array<xgl::shaped_glyph> run;
    font->text_to_glyphs(tool::slice<char16_t>(text, sizeof text / 2 - 1), false, nullptr,
                         [&](const xgl::shaped_glyph& g) { run.push(g); });
    float x = 0, y = 14;
    for (int i = 0; i < GLYPHS; ++i) {
      const xgl::shaped_glyph& g = run[i % run.size()];
      if (i % LINE == 0) {
        x = 4;
        y = line_y(i);
      }
      glyphs.push_back(cairo_glyph_t{g.glyph, double(x + g.dx), double(y + g.dy)});
      x += g.advance;
      flow.glyph_indices.push(g.glyph);
      flow.advances.push(g.advance);
      gool::tflow::glyph_offset o;
      o.advance_offset = g.dx;
      o.ascender_offset = g.dy;
      flow.glyph_offsets.push(o);
    }
    direct = d2d::application::create();
    if (direct) direct_font = direct->make_font(tool::ustring(u"DejaVu Sans"), 12, 400, false, 1);
  }
  ~scene() { cairo_surface_destroy(image_surface); }

  static gool::rectf box(int i) {
    const float x = float(i * 37 % (W - 120)), y = float(i * 53 % (H - 80));
    return gool::rectf(x, y, x + 110, y + 70);
  }
  static gool::rectf bar(int i) { return gool::rectf(0, float(i * 10 % H), float(W), float(i * 10 % H) + 8); }
  static gool::pointf at(int i) { return gool::pointf(float(i * 71 % (W - 64)), float(i * 29 % (H - 64))); }
};

scene& the_scene() {
  static scene s;
  return s;
}

gool::linear_brush gradient(const gool::rectf& r) {
  gool::linear_brush b(r.p1, gool::pointf(r.p2.x, r.p1.y));
  b.add_stop(0.0f, gool::argb(30, 90, 200, 255));
  b.add_stop(1.0f, gool::argb(240, 240, 255, 255));
  return b;
}

// The boxes, bars and images, on either back end's graphics.
void draw_shapes(gool::graphics& g, scene& s) {
  g.fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, W, H));
  g.set_stroke_color(gool::argb(20, 20, 60, 255));
  g.set_stroke_width(2);
  const gool::sizef radii[4] = {{8, 8}, {8, 8}, {8, 8}, {8, 8}};
  for (int i = 0; i < BOXES; ++i) {
    const gool::rectf r = scene::box(i);
    tool::handle<gool::path> p = g.create_path();
    p->add_rounded_rect(r.p1, gool::sizef(r.width(), r.height()), radii);
    const gool::linear_brush b = gradient(r);
    g.set_fill_linear(&b);
    g.draw_path(p, true, true);
  }
  for (int i = 0; i < BARS; ++i) {
    const gool::rectf r = scene::bar(i);
    const gool::linear_brush b = gradient(r);
    g.set_fill_linear(&b);
    g.draw_rect(r.p1, gool::sizef(r.width(), r.height()), false, true);
  }
  for (int i = 0; i < IMAGES; ++i) g.draw_image_at_point(s.image, scene::at(i), 255);
}

void draw_with_graphics(xgl::canvas& canvas, xgl::graphics& g, scene& s) {
  draw_shapes(g, s);
  // Text as the engine paints it: one glyph run per line.
  for (int i = 0; i < GLYPHS; i += LINE)
    xgl::draw_glyph_run(g, s.flow, *s.font, uint32_t(i), LINE, false, 4, line_y(i), gool::argb(0, 0, 0, 255),
                        tool::slice<xgl::text_shadow>());
  canvas.flush();
}

void draw_with_direct2d(d2d::graphics& g, scene& s) {
  draw_shapes(g, s);
  gool::tflow::glyph_run piece;
  piece.font = s.direct_font.ptr();
  piece.glyph_count = LINE;
  for (int i = 0; i < GLYPHS; i += LINE) {
    piece.first_glyph = uint32_t(i);
    s.direct->draw_glyph_run(nullptr, &g, s.flow, piece, {4, line_y(i)}, gool::argb(0, 0, 0, 255), nullptr);
  }
}

void rounded(cairo_t* cr, const gool::rectf& r, double rad) {
  const double k = 0.44771522 * rad;
  const double x1 = r.p1.x, y1 = r.p1.y, x2 = r.p2.x, y2 = r.p2.y;
  cairo_move_to(cr, x1, y1 + rad);
  cairo_line_to(cr, x1, y2 - rad);
  cairo_curve_to(cr, x1, y2 - k, x1 + k, y2, x1 + rad, y2);
  cairo_line_to(cr, x2 - rad, y2);
  cairo_curve_to(cr, x2 - k, y2, x2, y2 - k, x2, y2 - rad);
  cairo_line_to(cr, x2, y1 + rad);
  cairo_curve_to(cr, x2, y1 + k, x2 - k, y1, x2 - rad, y1);
  cairo_line_to(cr, x1 + rad, y1);
  cairo_curve_to(cr, x1 + k, y1, x1, y1 + k, x1, y1 + rad);
  cairo_close_path(cr);
}

cairo_pattern_t* cairo_gradient(const gool::rectf& r) {
  cairo_pattern_t* p = cairo_pattern_create_linear(r.p1.x, r.p1.y, r.p2.x, r.p1.y);
  cairo_pattern_add_color_stop_rgba(p, 0, 30 / 255.0, 90 / 255.0, 200 / 255.0, 1);
  cairo_pattern_add_color_stop_rgba(p, 1, 240 / 255.0, 240 / 255.0, 1, 1);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
  return p;
}

void draw_with_cairo(cairo_t* cr, scene& s) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, 2);
  for (int i = 0; i < BOXES; ++i) {
    const gool::rectf r = scene::box(i);
    rounded(cr, r, 8);
    cairo_pattern_t* p = cairo_gradient(r);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 20 / 255.0, 20 / 255.0, 60 / 255.0);
    cairo_stroke(cr);
  }
  for (int i = 0; i < BARS; ++i) {
    const gool::rectf r = scene::bar(i);
    cairo_rectangle(cr, r.p1.x, r.p1.y, r.width(), r.height());
    cairo_pattern_t* p = cairo_gradient(r);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  for (int i = 0; i < IMAGES; ++i) {
    const gool::pointf a = scene::at(i);
    cairo_set_source_surface(cr, s.image_surface, a.x, a.y);
    cairo_rectangle(cr, a.x, a.y, 64, 64);
    cairo_fill(cr);
  }
  cairo_set_scaled_font(cr, s.font->scaled_font());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_show_glyphs(cr, s.glyphs.data(), int(s.glyphs.size()));
  cairo_surface_flush(cairo_get_target(cr));
}

void BM_SceneGraphics(benchmark::State& state) {
  scene& s = the_scene();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  for (auto _ : state) {
    xgl::canvas canvas(surface);
    tool::handle<xgl::graphics> g = new xgl::graphics(true, &canvas);
    draw_with_graphics(canvas, *g, s);
  }
  // The frame, for looking at what was measured.
  if (const char* png = std::getenv("DRAVIN_BENCH_PNG")) cairo_surface_write_to_png(surface, png);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_SceneGraphics)->Unit(benchmark::kMillisecond);

// The engine's frame as a Direct2D window draws it: a target bound to the
// pixels, begun, drawn and ended.
void BM_SceneDirect2D(benchmark::State& state) {
  scene& s = the_scene();
  if (!s.direct || !s.direct_font || !s.direct_font->font_face()) {
    state.SkipWithError("the Direct2D application or its DejaVu Sans cannot be made");
    return;
  }
  gool::dib32 dib(W, H);
  for (auto _ : state) {
    tool::handle<d2d::dc_graphics> g =
        new d2d::dc_graphics(s.direct->factory_ptr(), dib.dc(), gool::recti(0, 0, W, H), true);
    ID2D1RenderTarget* t = g->render_target();
    t->BeginDraw();
    draw_with_direct2d(*g, s);
    if (FAILED(t->EndDraw(nullptr, nullptr))) state.SkipWithError("the frame did not end");
  }
  if (const char* png = std::getenv("DRAVIN_BENCH_D2D_PNG")) {
    cairo_surface_t* shot = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(dib.pixels()),
                                                                CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_surface_write_to_png(shot, png);
    cairo_surface_destroy(shot);
  }
}
BENCHMARK(BM_SceneDirect2D)->Unit(benchmark::kMillisecond);

void BM_SceneCairo(benchmark::State& state) {
  scene& s = the_scene();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    draw_with_cairo(cr, s);
    cairo_destroy(cr);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_SceneCairo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // CPU time: both sides run on one thread, and it is the steadier figure
  // on a shared machine.
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.time("BM_SceneGraphics"), peer = reporter.time("BM_SceneCairo");
  if (ours > 0 && peer > 0)
    std::printf("\nratio (graphics time / cairo time), goal <= 1.2: %.2f%s\n", ours / peer,
                ours / peer <= 1.2 ? "" : "  (above the goal)");
  const double direct = reporter.time("BM_SceneDirect2D");
  if (direct > 0 && ours > 0)
    std::printf("ratio (Direct2D time / vector graphics time), goal <= 1.2: %.2f%s\n", direct / ours,
                direct / ours <= 1.2 ? "" : "  (above the goal)");
  benchmark::Shutdown();
  return 0;
}
