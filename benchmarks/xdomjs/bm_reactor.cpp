// Patching a keyed list of 1,000 rows against rebuilding it: each step
// moves one row, inserts one, removes one and changes one row's text,
// then brings the list back, so every iteration makes the same eight
// changes. Patching morphs the list in place (`patch`); rebuilding makes
// every row anew (`content`). Both build the same virtual nodes, in the
// same run, in a headless view's document. Prints how many times faster
// patching is; the goal is at least 10.
#include <benchmark/benchmark.h>

#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"

namespace {

class bench_view : public html::headless_view {
 public:
  html::media_var_table& get_media_vars() override { return media; }
  html::media_var_table media;
};

const char* const setup = R"(
  var base = []; for (var i = 0; i < 1000; i++) base.push({key: 'k' + i, text: 'row ' + i});
  // moved row 10 to the end, a new row at 500, row 700 gone, row 3's text changed
  var other = base.slice(); var moved = other.splice(10, 1)[0]; other.push(moved);
  other.splice(500, 0, {key: 'new', text: 'new row'}); other.splice(700, 1);
  other[3] = {key: other[3].key, text: 'changed'};
  var rows = (items) => items.map((it) => <li key={it.key}>{it.text}</li>);
  var list = document.$('#list'); var flip = false;
  list.patch(<ul id='list'>{rows(base)}</ul>);
  function patchStep() { flip = !flip; list.patch(<ul id='list'>{rows(flip ? other : base)}</ul>); }
  function rebuildStep() { flip = !flip; list.content(rows(flip ? other : base)); }
)";

struct page {
  page() {
    html::names_and_styles_init(true);
    v = new bench_view();
    d = new html::document(tool::string("file:///bench/index.htm"), html::tag_id(html::tag::T_HTML));
    d->set_view(v);
    const std::string markup = "<html><body><ul id=\"list\"></ul></body></html>";
    html::istream in(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
        tool::ustring(d->get_url().src));
    html::parse_document(v, in, d);
    v->set_doc(d);
    c = dvjs::create_context(v, d);
    run(setup);
  }
  ~page() {
    d->release_context(nullptr);
    v->set_doc(nullptr);
  }
  void run(const char* code) {
    tool::value out;
    dvjs::eval_in_view(v, tool::slice<char>(code, uint32_t(strlen(code))), &out);
  }
  tool::handle<bench_view> v;
  tool::handle<html::document> d;
  dvjs::context* c;
};

void BM_Patch(benchmark::State& state) {
  page p;
  for (auto _ : state) p.run("patchStep()");
}
void BM_Rebuild(benchmark::State& state) {
  page p;
  for (auto _ : state) p.run("rebuildStep()");
}
BENCHMARK(BM_Patch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double patch = reporter.time("BM_Patch"), rebuild = reporter.time("BM_Rebuild");
  if (patch > 0 && rebuild > 0)
    std::printf(
        "patching a 1,000-row keyed list against rebuilding it (goal: at least 10 times faster):\n"
        "  patch %.3f ms, rebuild %.3f ms, patching %.2f times faster%s\n",
        patch, rebuild, rebuild / patch, rebuild / patch >= 10 ? "" : "  (below the goal)");
  benchmark::Shutdown();
  return 0;
}
