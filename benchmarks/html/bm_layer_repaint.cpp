// Repainting an unchanged element that holds 2,000 text runs (spans of
// alternating colours and weights), with "layer: force" against the same
// element without it, in one run on a headless view of the vector back
// end. Each repaint draws the element alone (element::draw) into the same
// surface; the layered element's image is made before the timing starts.
// Goal: the layered repaint at least 10 times faster.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/paint/html_layer_cache.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/markup_support.h"
#include "tests/support/xgl_surface.h"

namespace {

constexpr int RUNS = 2000;
constexpr double GOAL = 10.0;
constexpr int W = 1000, H = 800;

std::string page(bool layered) {
  std::string s = "<html><body style='margin:0'><div id=box style='width:980px; height:780px; font:11px sans-serif; ";
  if (layered) s += "layer: force";
  s += "'>";
  for (int i = 0; i < RUNS; ++i) {
    s += i % 2 ? "<span style='color:#a03'>" : "<b style='color:#036'>";
    s += "run" + std::to_string(i);
    s += i % 2 ? "</span> " : "</b> ";
  }
  return s + "</div></body></html>";
}

struct shown_page {
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, H));
  tool::handle<html::document> d;
  test::xgl_surface surface{W, H};
  html::element* box = nullptr;
  explicit shown_page(bool layered) {
    v->set_app(xgl::app_instance());
    d = dravin_test::parse(page(layered), v);
    v->set_doc(d);
    box = d->find_by_id(tool::ustring(u"box"));
    v->graphics = surface.gfx.ptr();
    v->invalidate(html::recti(0, 0, W, H));
    v->paint(nullptr, true);
  }
  ~shown_page() {
    v->graphics = nullptr;
    v->set_doc(nullptr);
  }
  void repaint() {
    html::current_view_guard current(v);
    v->paint_root = d;
    box->draw(v, surface.gfx.ptr(), box->view_position(v), html::DRAW_APART);
    v->paint_root = nullptr;
  }
};

void bm_repaint(benchmark::State& st, bool layered) {
  shown_page p(layered);
  if (layered && !html::layer_cache::of(p.box)) {
    st.SkipWithError("the layered element kept no image");
    return;
  }
  for (auto _ : st) p.repaint();
}

void print_figures(const dravin_bench::timing_reporter& r) {
  const double plain = r.time("repaint/plain");
  const double layered = r.time("repaint/layered");
  // The reporter keeps each time in the benchmark's unit, microseconds.
  std::printf("\nrepainting an unchanged element of %d text runs (milliseconds): plain %.3f, layered %.3f\n", RUNS,
              plain * 1e-3, layered * 1e-3);
  if (layered > 0)
    std::printf("plain over layered: %.1f times (goal: at least %.0f)%s\n", plain / layered, GOAL,
                plain / layered >= GOAL ? "" : "  (below the goal)");
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  benchmark::RegisterBenchmark("repaint/plain", bm_repaint, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("repaint/layered", bm_repaint, true)->Unit(benchmark::kMicrosecond);
  return dravin_bench::run_and_print(argc, argv, true, print_figures);
}
