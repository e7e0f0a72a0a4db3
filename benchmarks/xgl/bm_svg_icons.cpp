// 100 img elements of one 32 x 32 SVG icon against 100 of the same icon as
// a PNG (rsvg-convert's picture of the SVG file, so both show the same
// pixels), in the same run: one painted frame of a page whose images are
// loaded and drawn once before timing, so the SVG image draws from its
// kept renderings as it does in a running application. The goal: SVG
// icons within 1.2 times the PNG icons.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "benchmarks/support/bm_surface.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"

namespace {

constexpr int kCount = 100, kWidth = 800, kHeight = 600;

const char* const kIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32' viewBox='0 0 32 32'>"
    "<rect x='2' y='2' width='28' height='28' rx='5' fill='rgb(40,120,200)'/>"
    "<circle cx='16' cy='16' r='8' fill='white' stroke='rgb(200,60,40)' stroke-width='3'/></svg>";

// The folder with the icon in both forms and the two pages, made once.
const std::string& folder() {
  static const std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    const std::string d = std::string(t ? t : "/tmp") + "/bm_svg_icons";
    std::system(("mkdir -p " + d).c_str());
    std::ofstream(d + "/icon.svg") << kIcon;
    std::system(("rsvg-convert " + d + "/icon.svg -o " + d + "/icon.png").c_str());
    for (const char* ext : {"svg", "png"}) {
      std::string page = "<html><body style='margin:0'>";
      for (int i = 0; i < kCount; ++i)
        page += std::string("<img src='icon.") + ext + "' style='width:32px; height:32px'>";
      std::ofstream(d + "/" + ext + ".html") << page << "</body></html>";
    }
    return d;
  }();
  return dir;
}

void paint(benchmark::State& st, const char* ext) {
  html::names_and_styles_init(true);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(kWidth, kHeight));
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(folder().c_str()));
  if (!v->load_file(tool::string(ext) + ".html")) {
    st.SkipWithError("the page did not load");
    return;
  }
  v->pump();
  dravin_bench::surface s(kWidth, kHeight);
  v->graphics = s.gfx;
  v->paint(nullptr, false);
  for (auto _ : st) {
    v->invalidate(html::recti(0, 0, kWidth, kHeight));
    v->paint(nullptr, false);
    s.canvas->flush();
  }
  v->graphics = nullptr;
  if (const char* png = std::getenv("BM_SVG_ICONS_PNG"))
    cairo_surface_write_to_png(s.s, (std::string(png) + "." + ext + ".png").c_str());
  v->set_doc(nullptr);
}

void svg_icons(benchmark::State& st) { paint(st, "svg"); }
void png_icons(benchmark::State& st) { paint(st, "png"); }

BENCHMARK(svg_icons)->Unit(benchmark::kMillisecond);
BENCHMARK(png_icons)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return dravin_bench::run_and_print(argc, argv, true, [](const dravin_bench::timing_reporter& r) {
    std::printf("\n%d icons painted: SVG %.3f ms, PNG %.3f ms\n", kCount, r.time("svg_icons"), r.time("png_icons"));
    dravin_bench::print_ratio("paint, SVG over PNG (goal 1.2)", r.time("svg_icons"), r.time("png_icons"), 1.2);
  });
}
