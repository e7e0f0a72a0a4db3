// Paints whose cost the page chooses, on the vector back end, into a
// 640 x 480 ARGB32 image, in the same run as cairo doing the same where
// cairo finishes at all:
//
//   fill_crossing/N      a self-crossing path of N commands (lines, curves
//                        and arcs) inside a 400 x 400 box, filled through
//                        xgl::graphics (the back end's scan converter)
//   cairo_crossing/N     the same path filled by cairo_fill (N up to
//                        16,000: at 64,000 it takes seconds, at 200,000
//                        minutes)
//   stroke_chart         a line of a million points (a slow wave, a little
//                        noise) stroked one pixel wide
//   blur_300             a 640 x 480 layer through blur(300px)
//   dash_count_curves    the count of dashes the drawing thread makes of a
//                        dashed stroke before it draws it, over 100,000
//                        curves each far larger than the window
//
// Prints the times and the ratio of cairo's fill to the converter's.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

#include "benchmarks/support/bm_surface.h"
#include "benchmarks/support/bm_times.h"
#include "engine/xgl/xgl_filter_graph.h"
#include "engine/xgl/xgl_graphics.h"
#include "engine/xgl/xgl_outline.h"
#include "engine/xgl/xgl_path.h"
#include "engine/xgl/xgl_raster_cache.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

// The path of the hostile page: commands at random in a box of 400.
void crossing(int commands, const std::function<void(int kind, const double* p)>& to) {
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> at(20, 420);
  for (int i = 0; i < commands; ++i) {
    double p[6];
    for (double& v : p) v = at(rng);
    to(i % 3, p);
  }
}

xgl::path crossing_path(int commands) {
  xgl::path p;
  p.reset();
  p.move_to(gool::pointf(200, 200));
  crossing(commands, [&](int kind, const double* q) {
    if (kind == 0)
      p.line_to(gool::pointf(float(q[0]), float(q[1])));
    else if (kind == 1)
      p.cubic_to(gool::pointf(float(q[4]), float(q[5])), gool::pointf(float(q[0]), float(q[1])),
                 gool::pointf(float(q[2]), float(q[3])));
    else
      p.arc_to(gool::pointf(float(q[0]), float(q[1])), gool::sizef(float(q[2] / 4), float(q[3] / 4)), 0, true, false);
  });
  p.close_figure();
  return p;
}

void fill_crossing(benchmark::State& st) {
  const xgl::path p = crossing_path(int(st.range(0)));
  dravin_bench::surface s(kWidth, kHeight);
  s.gfx->set_fill_color(gool::argb(0, 0, 0, 255));
  for (auto _ : st) {
    // Converted each time: no mask kept from the time before.
    xgl::raster_cache::get().clear();
    s.gfx->draw_path(const_cast<xgl::path*>(&p), false, true);
    s.canvas->flush();
  }
  st.counters["work"] = double(s.gfx->shape_work()) / double(st.iterations());
}

void cairo_crossing(benchmark::State& st) {
  const xgl::path p = crossing_path(int(st.range(0)));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : st) {
    p.emit(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void stroke_chart(benchmark::State& st) {
  xgl::path p;
  p.reset();
  uint32_t seed = 5;
  for (int i = 0; i < 1000000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const gool::pointf q(float(i) * kWidth / 1e6f, float(200 + 80 * std::sin(i * 1e-5) + (seed >> 30)));
    if (i)
      p.line_to(q);
    else
      p.move_to(q);
  }
  dravin_bench::surface s(kWidth, kHeight);
  s.gfx->set_stroke_color(gool::argb(0, 0x33, 0x66, 255));
  s.gfx->set_stroke_width(1);
  for (auto _ : st) {
    xgl::raster_cache::get().clear();
    s.gfx->draw_path(&p, true, false);
    s.canvas->flush();
  }
}

void blur_300(benchmark::State& st) {
  dravin_bench::surface s(kWidth, kHeight);
  for (auto _ : st) {
    s.gfx->push_layer(gool::rectf(0, 0, kWidth, kHeight), 255, [](gool::filter_graph_builder* b) {
      b->blur(300);
      return true;
    });
    s.gfx->fill_rect(gool::argb(0, 120, 255, 255), gool::recti(200, 200, 300, 260));
    s.gfx->pop_layer();
    s.canvas->flush();
  }
}

void dash_count_curves(benchmark::State& st) {
  xgl::path p;
  p.reset();
  p.move_to(gool::pointf(0, 0));
  for (int i = 0; i < 100000; ++i)
    p.cubic_to(gool::pointf(float(i % 2) * 1e5f, 0), gool::pointf(0, 1e5f), gool::pointf(1e5f, -1e5f));
  xgl::stroke_style s;
  s.dashes = {5, 5};
  const xgl::path_view view{p.verbs(), p.points(), false};
  double dashes = 0;
  for (auto _ : st) benchmark::DoNotOptimize(dashes = xgl::dash_count(view, s));
  st.counters["dashes"] = dashes;
}

BENCHMARK(fill_crossing)->Arg(16000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(cairo_crossing)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(stroke_chart)->Unit(benchmark::kMillisecond);
BENCHMARK(blur_300)->Unit(benchmark::kMillisecond);
BENCHMARK(dash_count_curves)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return dravin_bench::run_and_print(argc, argv, true, [](const dravin_bench::timing_reporter& r) {
    std::printf("\nself-crossing path of 16,000 commands, cairo / the converter:\n");
    const double ours = r.time("fill_crossing/16000"), theirs = r.time("cairo_crossing/16000");
    if (ours > 0 && theirs > 0) std::printf("  %.2fx\n", theirs / ours);
    std::printf("of 200,000 commands: the converter %.1f ms (cairo: minutes)\n", r.time("fill_crossing/200000"));
  });
}
