// One text node of 1 MB (1,048,576 units of four-letter words and spaces)
// in a paragraph 800 pixels wide, DejaVu Sans at 16 pixels on 20-pixel
// lines, through the vector back end:
//
//   long_layout/N  the layout dropped and the styles resolved again outside
//                  the timing, then the page laid out: the paragraph's flow
//                  analysed, shaped and broken into lines (N units: a
//                  quarter of the text as well, to show the time grows with
//                  the length and not faster)
//   long_paint     the laid-out page painted into an 800 x 600 surface
//   markup_layout  the same 1 MB read from markup, which the reader cuts
//                  into TEXT elements of at most 32,767 units, laid out as
//                  long_layout
//   big_node/W     one text node of 10 MiB units set into the paragraph
//                  and laid out, once: in four-letter words (W = 0) or as
//                  one word without a space (W = 1); with the growth of the
//                  resident set at its peak, in bytes per unit
//
// After the runs it prints the times, the lines, height, runs and pieces
// of the paragraph, and the bytes its flow record holds per text unit. Peer:
// headless Chromium loading a page whose script sets a paragraph's
// textContent to the same text and reads its offsetHeight (style and
// layout), timed by the script with performance.now(), the best of three;
// the ratio printed is ours (long_layout of 1 MB) over that. Chromium's
// painting is not timed: a page script cannot see when its frame is
// painted, and a screenshot's time is mostly Chromium's own start.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "benchmarks/support/bm_chromium.h"
#include "benchmarks/support/bm_clock.h"
#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"
#include "tests/support/peak_memory.h"

namespace {

constexpr int kUnits = 1024 * 1024;
constexpr int kBigUnits = 10 * kUnits;
constexpr int kWidth = 800, kHeight = 600;
const char* const kBody = "<body style='margin:0; font: 16px \"DejaVu Sans\"; line-height: 20px'>";

std::string text_of(int units, bool one_word = false) {
  std::string s;
  s.reserve(size_t(units) + 5);
  while (int(s.size()) < units) s += one_word ? "abcde" : "abcd ";
  s.resize(size_t(units));
  return s;
}

// What the last layout of the 1 MB paragraph gave.
struct figures {
  int lines = 0, height = 0, runs = 0, pieces = 0;
  double bytes_per_unit = 0;
} one_node, from_markup;

// What one layout of a 10 MiB node took: its time and the resident set's
// growth at the peak, in bytes per unit (W = 0 words, 1 one word).
struct big_figures {
  double ms = 0, peak_bytes_per_unit = 0;
  int lines = 0;
} big[2];

template <class T> size_t bytes_of(const tool::array<T>& a) { return size_t(a.size()) * sizeof(T); }

// The bytes of the flow's arrays per unit of its text.
double flow_bytes_per_unit(const html::tflow::text_flow& f) {
  const size_t total = bytes_of(f.text) + bytes_of(f.runs) + bytes_of(f.breakpoints) + bytes_of(f.cluster_map) +
                       bytes_of(f.glyph_indices) + bytes_of(f.advances) + bytes_of(f.layout_advances) +
                       bytes_of(f.glyph_offsets) + bytes_of(f.glyph_runs) + bytes_of(f.lines) + bytes_of(f.nodes);
  return f.text.size() ? double(total) / double(f.text.size()) : 0;
}

struct page {
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(kWidth, kHeight));
  tool::handle<html::document> d;
  html::element* p = nullptr;

  // The text as the paragraph's one text node, or (by_markup) as markup.
  page(int units, bool by_markup) {
    v->set_app(xgl::app_instance());
    const std::string text = text_of(units);
    d = dravin_bench::parse_markup(
        v,
        std::string("<html>") + kBody + "<p id=a style='margin:0'>" + (by_markup ? text : "x") + "</p></body></html>",
        "file:///long.htm");
    p = d->find_by_id(tool::ustring(u"a"));
    if (!by_markup && p && p->children.size() == 1) {
      const tool::ustring wide = tool::utf8_to_ustring(tool::slice<char>(text.data(), uint32_t(text.size())));
      p->children[0]->set_text(wide.chars(), v);
    }
    d->ensure_subtree_styles(v);
  }
  ~page() { d->set_view(nullptr); }
  void lay_out() { d->set_height(v, d->set_width(v, kWidth)); }
  void drop() {
    d->drop_layout_tree(v, false);
    d->ensure_subtree_styles(v);
  }
  figures measured() {
    figures out;
    if (!p || p->layout_type() != html::flow_text) return out;
    const html::tflow::text_flow& f = static_cast<html::text_block*>(p)->get_flow(v);
    out.lines = f.line_count();
    out.runs = f.runs.size();
    out.pieces = f.glyph_runs.size();
    out.height = p->dim().y;
    out.bytes_per_unit = flow_bytes_per_unit(f);
    return out;
  }
};

void timed_layout(benchmark::State& st, page& pg) {
  for (auto _ : st) {
    st.PauseTiming();
    pg.drop();
    st.ResumeTiming();
    pg.lay_out();
  }
}

void long_layout(benchmark::State& st) {
  page pg(int(st.range(0)), false);
  timed_layout(st, pg);
  if (st.range(0) == kUnits) one_node = pg.measured();
}

void markup_layout(benchmark::State& st) {
  page pg(kUnits, true);
  timed_layout(st, pg);
  from_markup = pg.measured();
}

void big_node(benchmark::State& st) {
  const bool one_word = st.range(0) != 0;
  page pg(1, false);
  const std::string text = text_of(kBigUnits, one_word);
  const tool::ustring wide = tool::utf8_to_ustring(tool::slice<char>(text.data(), uint32_t(text.size())));
  big_figures& out = big[one_word ? 1 : 0];
  for (auto _ : st) {
    const int64_t kib = dravin_test::peak_growth_kib([&] {
      const auto t0 = std::chrono::steady_clock::now();
      if (pg.p && pg.p->children.size() == 1) pg.p->children[0]->set_text(wide.chars(), pg.v);
      pg.d->ensure_subtree_styles(pg.v);
      pg.lay_out();
      out.ms = dravin_bench::ms_since(t0);
    });
    out.peak_bytes_per_unit = kib < 0 ? -1 : double(kib) * 1024 / kBigUnits;
  }
  out.lines = pg.measured().lines;
}

void long_paint(benchmark::State& st) {
  page pg(kUnits, false);
  pg.lay_out();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(s));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, kWidth, kHeight));
    for (auto _ : st) {
      gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, kWidth, kHeight));
      gfx->painted_root = pg.d;
      pg.d->draw(pg.v, gfx, pg.d->position_in(nullptr), html::DRAW_IN_FLOW);
      canvas->flush();
    }
    // BM_LONG_TEXT_PNG names a file to look at the painted screen in.
    if (const char* png = std::getenv("BM_LONG_TEXT_PNG")) cairo_surface_write_to_png(s, png);
  }
  cairo_surface_destroy(s);
}

// Chromium's style and layout of the same paragraph in milliseconds, the
// best of three; negative when it did not run.
double chromium_layout_ms() {
  const std::string chromium = dravin_bench::find_chromium();
  if (chromium.empty()) return -1;
  const std::string page = std::string("<html>") + kBody +
                           "<p id=a style='margin:0'></p><script>\n"
                           "var s = ''; while (s.length < " +
                           std::to_string(kUnits) + ") s += 'abcd '; s = s.substring(0, " + std::to_string(kUnits) +
                           ");\n"
                           "var p = document.getElementById('a'), best = -1, h = 0;\n"
                           "for (var r = 0; r < 3; r++) {\n"
                           "  p.textContent = 'x'; h = p.offsetHeight;\n"
                           "  var t0 = performance.now(); p.textContent = s; h = p.offsetHeight;\n"
                           "  var t = performance.now() - t0; if (best < 0 || t < best) best = t;\n"
                           "}\n"
                           "document.documentElement.setAttribute('data-layout', best.toFixed(2) + ' ' + h);\n"
                           "</script></body></html>";
  const std::string got =
      dravin_bench::dumped_attribute(dravin_bench::chromium_dump_dom(chromium, page), "data-layout");
  if (got.empty()) return -1;
  std::printf("chromium: layout %s ms, paragraph height %s px\n", got.substr(0, got.find(' ')).c_str(),
              got.substr(got.find(' ') + 1).c_str());
  return std::atof(got.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
  benchmark::RegisterBenchmark("long_layout", long_layout)->Arg(kUnits / 4)->Arg(kUnits)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("markup_layout", markup_layout)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("long_paint", long_paint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("big_node", big_node)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double quarter = reporter.time("long_layout/" + std::to_string(kUnits / 4));
  const double whole = reporter.time("long_layout/" + std::to_string(kUnits));
  std::printf("\none text node of %d units:\n", kUnits);
  std::printf("  layout %.1f ms (a quarter of it %.1f ms, ratio %.2f), paint %.1f ms\n", whole, quarter,
              quarter > 0 ? whole / quarter : 0.0, reporter.time("long_paint"));
  std::printf("  %d lines, height %d px, %d runs, %d pieces, flow record %.1f bytes per unit\n", one_node.lines,
              one_node.height, one_node.runs, one_node.pieces, one_node.bytes_per_unit);
  std::printf("the same text from markup: layout %.1f ms, %d lines, height %d px\n", reporter.time("markup_layout"),
              from_markup.lines, from_markup.height);
  for (int w = 0; w < 2; ++w)
    std::printf("one text node of %d units %s: layout %.0f ms, %d lines, peak %.1f bytes per unit\n", kBigUnits,
                w ? "as one word" : "in words", big[w].ms, big[w].lines, big[w].peak_bytes_per_unit);
  const double peer = chromium_layout_ms();
  if (peer <= 0 || whole <= 0)
    std::printf("chromium: not installed or no figures, no ratio\n");
  else
    std::printf("ratio ours / chromium, layout of 1 MB: %.2f\n", whole / peer);
  return 0;
}
