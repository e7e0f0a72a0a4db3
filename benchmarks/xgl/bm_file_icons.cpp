// 1,000 "file-icon" elements (files of five types in a folder the run
// makes, at the large size) against 1,000 plain images of the same size
// (elements of the same style whose behavior hands over one decoded 32 x 32
// PNG with transparent corners, as the theme's icons have, drawn the same
// way), in the same run: the page laid out
// afresh (style, layout and the icons asked for; the icon lists keep their
// pictures after the first pass, as in a running application) and one
// painted frame. The goal: icons within 1.5 times the images.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_surface.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_ctl_fileicon.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"

namespace {

constexpr int kCount = 1000, kWidth = 1000, kHeight = 1400;

std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The folder of the icon files, made once.
const std::string& folder() {
  static const std::string dir = [] {
    const char* t = std::getenv("TMPDIR");
    const std::string d = std::string(t ? t : "/tmp") + "/bm_file_icons";
    std::string cmd = "mkdir -p " + d + " && cd " + d +
                      " && for i in $(seq 0 199); do for e in txt png html pdf zip; do "
                      ": > f$i.$e; done; done";
    std::system(cmd.c_str());
    return d;
  }();
  return dir;
}

std::string page_text(bool icons) {
  static const char* const types[] = {"txt", "png", "html", "pdf", "zip"};
  std::string s =
      "<html><head><style>body { margin: 0 } span.i { behavior: file-icon; display: inline-block; width: 32px; height: "
      "32px }"
      "span.p { behavior: plain-image; display: inline-block; width: 32px; height: 32px }"
      "</style></head><body>";
  for (int i = 0; i < kCount; ++i) {
    if (icons)
      s += "<span class=i icon-size=large filename='" + folder() + "/f" + std::to_string(i / 5) + "." + types[i % 5] +
           "'></span>";
    else
      s += "<span class=p></span>";
  }
  return s + "</body></html>";
}

// The plain image: one decoded picture, whatever the element says.
class plain_image : public html::ctl {
 public:
  tool::string get_behavior_name() const override { return tool::string("plain-image"); }
  gool::image* get_content_image(html::view&, html::element*) override {
    static const std::string png =
        run_output("convert -size 32x32 xc:none -fill 'rgb(40,120,200)' -draw 'roundrectangle 2,2,29,29,4,4' png:-");
    static const tool::handle<gool::image> picture =
        gool::image::load(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), uint32_t(png.size())),
                          tool::string("icon.png"), nullptr);
    return picture.ptr();
  }
};
class plain_image_factory : public html::ctl_factory {
 public:
  plain_image_factory() : html::ctl_factory("plain-image") {}
  html::ctl* create(html::element*) override { return new plain_image(); }
};
// Registers the behaviors once.
bool registered() {
  static const bool done = [] {
    html::behavior::init_file_icon_behaviors();
    html::ctl_factory::add(new plain_image_factory());
    return true;
  }();
  return done;
}

struct page {
  const bool ready = (html::names_and_styles_init(true), xgl::app_instance(), registered());
  tool::handle<html::headless_view> v = [] {
    tool::handle<html::headless_view> made = new html::headless_view(html::sizei(kWidth, kHeight));
    made->set_app(xgl::app_instance());
    return made;
  }();
  tool::handle<html::document> d;
  // With a state, handing the images their picture is left out of its time.
  page(bool icons, benchmark::State*) : d(dravin_bench::parse_markup(v, page_text(icons), "file:///icons.htm")) {
    v->set_doc(d);
    v->layout_document();
    v->commit_updates(false);
  }
  ~page() { v->set_doc(nullptr); }
};

void layout(benchmark::State& st, bool icons) {
  for (auto _ : st) {
    page p(icons, &st);
    benchmark::DoNotOptimize(p.d.ptr());
  }
}

void paint(benchmark::State& st, bool icons) {
  page p(icons, nullptr);
  dravin_bench::surface s(kWidth, kHeight);
  p.v->graphics = s.gfx;
  p.v->paint(nullptr, false);
  for (auto _ : st) {
    p.v->paint(nullptr, false);
    s.canvas->flush();
  }
  p.v->graphics = nullptr;
  if (const char* png = std::getenv("BM_ICONS_PNG"); png && icons) cairo_surface_write_to_png(s.s, png);
}

void icons_layout(benchmark::State& st) { layout(st, true); }
void images_layout(benchmark::State& st) { layout(st, false); }
void icons_paint(benchmark::State& st) { paint(st, true); }
void images_paint(benchmark::State& st) { paint(st, false); }

BENCHMARK(icons_layout)->Unit(benchmark::kMillisecond);
BENCHMARK(images_layout)->Unit(benchmark::kMillisecond);
BENCHMARK(icons_paint)->Unit(benchmark::kMillisecond);
BENCHMARK(images_paint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return dravin_bench::run_and_print(argc, argv, true, [](const dravin_bench::timing_reporter& r) {
    std::printf("\n%d elements: layout icons %.3f ms, images %.3f ms; paint icons %.3f ms, images %.3f ms\n", kCount,
                r.time("icons_layout"), r.time("images_layout"), r.time("icons_paint"), r.time("images_paint"));
    dravin_bench::print_ratio("layout, icons over images (goal 1.5)", r.time("icons_layout"), r.time("images_layout"),
                              1.5);
    dravin_bench::print_ratio("paint, icons over images (goal 1.5)", r.time("icons_paint"), r.time("images_paint"),
                              1.5);
  });
}
