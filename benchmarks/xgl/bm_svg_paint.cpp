// One SVG picture of 2,000 paths (curves and lines, filled with ten linear
// and radial gradients, half of them stroked) drawn into an 800 x 600
// ARGB32 image on the vector back end, against the independent renderer
// rsvg-convert rendering the same file in the same run.
//
//   engine_draw       the page laid out once, its SVG drawn again (shapes
//                     and paint already built)
//   engine_first_draw the markup parsed, laid out and drawn once (shapes,
//                     paint and gradients built on the way)
//   peer              rsvg-convert on the file, less its start-up (the same
//                     program on a one-pixel file, measured apart)
//
// Prints the three times and the ratio of the first draw to the peer
// (goal: within 1.5). Without rsvg-convert the peer is not run.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_process.h"
#include "benchmarks/support/bm_surface.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"

namespace {

constexpr int kPaths = 2000;
constexpr int kWidth = 800, kHeight = 600;

const std::string& svg_text() {
  static const std::string text = [] {
    std::mt19937 rng(7);
    auto n = [&](int lo, int hi) { return std::to_string(lo + int(rng() % unsigned(hi - lo + 1))); };
    std::string s =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"600\" viewBox=\"0 0 800 600\"><defs>";
    for (int g = 0; g < 10; ++g) {
      const bool radial = g % 2;
      s += radial ? "<radialGradient id=\"g" + std::to_string(g) + "\">"
                  : "<linearGradient id=\"g" + std::to_string(g) + "\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">";
      s += "<stop offset=\"0\" stop-color=\"rgb(" + n(0, 255) + "," + n(0, 255) + "," + n(0, 255) + ")\"/>";
      s += "<stop offset=\"1\" stop-color=\"rgb(" + n(0, 255) + "," + n(0, 255) + "," + n(0, 255) + ")\"/>";
      s += radial ? "</radialGradient>" : "</linearGradient>";
    }
    s += "</defs>";
    for (int i = 0; i < kPaths; ++i) {
      const int x = int(rng() % 760), y = int(rng() % 560);
      s += "<path d=\"M" + std::to_string(x) + " " + std::to_string(y) + " q" + n(-20, 40) + " " + n(-40, 0) + " " +
           n(10, 40) + " 0 c" + n(0, 20) + " " + n(0, 20) + " " + n(-20, 0) + " " + n(10, 40) + " " + n(-30, -10) +
           " " + n(0, 10) + " z\" fill=\"url(#g" + std::to_string(i % 10) + ")\"" +
           (i % 2 ? " stroke=\"rgb(20,20,20)\" stroke-width=\"1.5\"" : "") + "/>";
    }
    return s + "</svg>\n";
  }();
  return text;
}

std::string page_text() { return "<html><body style='margin:0'>" + svg_text() + "</body></html>"; }

struct page {
  const bool ready = (html::names_and_styles_init(true), xgl::app_instance(), true);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(kWidth, kHeight));
  tool::handle<html::document> d;
  page() {
    v->set_app(xgl::app_instance());
    d = dravin_bench::parse_markup(v, page_text(), "file:///svg.htm");
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, kWidth));
  }
  ~page() { d->set_view(nullptr); }
  void paint(gool::graphics* gx) {
    gx->painted_root = d;
    d->draw(v, gx, d->position_in(nullptr), html::draw_flag(0));
  }
};

void engine_draw(benchmark::State& st) {
  page p;
  dravin_bench::surface s(kWidth, kHeight);
  p.paint(s.gfx);
  for (auto _ : st) {
    p.paint(s.gfx);
    s.canvas->flush();
  }
  if (const char* png = std::getenv("BM_SVG_PNG")) cairo_surface_write_to_png(s.s, png);
}

void engine_first_draw(benchmark::State& st) {
  dravin_bench::surface s(kWidth, kHeight);
  for (auto _ : st) {
    page p;
    p.paint(s.gfx);
    s.canvas->flush();
  }
}

std::string rsvg;
std::string svg_file, tiny_file;

double run_peer_ms(const std::string& file) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = dravin_bench::spawn_quiet({rsvg, file, "-o", "/dev/null"});
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void peer(benchmark::State& st) {
  for (auto _ : st) {
    const double full = run_peer_ms(svg_file);
    const double start = run_peer_ms(tiny_file);
    st.SetIterationTime((full > start ? full - start : 0) / 1000.0);
  }
}

BENCHMARK(engine_draw)->Unit(benchmark::kMillisecond);
BENCHMARK(engine_first_draw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  rsvg = dravin_bench::find_program("rsvg-convert");
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp ? tmp : "/tmp";
  svg_file = dir + "/bm_svg_paint.svg";
  tiny_file = dir + "/bm_svg_paint_tiny.svg";
  std::ofstream(svg_file) << svg_text();
  std::ofstream(tiny_file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"/>\n";
  if (!rsvg.empty()) benchmark::RegisterBenchmark("peer", peer)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  dravin_bench::timing_reporter reporter(false);  // wall time: the peer runs as another process
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double first = reporter.time("engine_first_draw"), again = reporter.time("engine_draw");
  if (rsvg.empty()) {
    std::printf("\nengine first draw %.3f ms, redraw %.3f ms; rsvg-convert is not installed: no peer\n", first, again);
    return 0;
  }
  const double p = reporter.time("peer/manual_time");
  std::printf(
      "\nengine first draw %.3f ms, redraw %.3f ms, rsvg-convert %.3f ms (start-up subtracted); "
      "ratio first draw / peer %.3f (goal 1.5 at most)\n",
      first, again, p, p > 0 ? first / p : 0.0);
  return 0;
}
