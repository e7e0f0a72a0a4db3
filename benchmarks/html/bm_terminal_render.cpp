// The terminal behavior's rendering: 100,000 lines of coloured program
// output (SGR colours, bold, CR LF) in 1,000 writes to a 512-row terminal of
// 80 columns on a headless view. Each write is followed by the queued work
// it caused (one rendering of the rows into the element, marks included,
// and one caret update); the time of that work per write is the time per
// rendering, bound: 8 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_terminal.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view_registry.h"

namespace {

constexpr int WRITES = 1000;
constexpr int LINES_PER_WRITE = 100;
constexpr double BOUND_MS = 8.0;

// A shown document whose body holds one 512 x 80 terminal.
struct page {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d;
  html::element* term = nullptr;
  tool::handle<html::behavior::terminal_ctl> ctl = new html::behavior::terminal_ctl;
  page() {
    d = new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
    tool::handle<html::element> body = new html::element(html::tag_id(html::tag::T_BODY));
    d->append_child(body, nullptr);
    tool::handle<html::element> t = new html::element(html::tag_id(html::tag::T_TERMINAL));
    t->attributes.set(tool::make_slice("rows"), tool::make_slice(u"512"));
    t->attributes.set(tool::make_slice("columns"), tool::make_slice(u"80"));
    body->append_child(t, nullptr);
    term = t;
    v->set_doc(d);
    d->set_view(v);
    {
      html::current_view_guard current(v);
      d->ensure_subtree_styles(v);
      d->set_height(v, d->set_width(v, 800));
    }
    ctl->attach(*v, term);
  }
  ~page() {
    ctl->detach(*v, term);
    v->set_doc(nullptr);
  }
};

// The output of one write: numbered lines with a colour per word.
std::vector<std::string> make_output() {
  std::vector<std::string> out;
  int line = 0;
  for (int w = 0; w < WRITES; ++w) {
    std::string s;
    for (int i = 0; i < LINES_PER_WRITE; ++i, ++line) {
      s += "\x1b[1;3" + std::to_string(1 + line % 7) + "m" + std::to_string(line) + "\x1b[0m ";
      s += "\x1b[32mok\x1b[0m build step \x1b[33m" + std::to_string(line * 7 % 1000) + "\x1b[0m of the run";
      s += " \x1b[7m done \x1b[0m\r\n";
    }
    out.push_back(s);
  }
  return out;
}

double worst_ms = 0;

void bm_render(benchmark::State& st) {
  const std::vector<std::string> output = make_output();
  for (auto _ : st) {
    st.PauseTiming();
    page p;
    // The first rendering of the blank screen is not one of the writes'.
    p.v->pump();
    double total = 0;
    for (const std::string& s : output) {
      p.ctl->write(tool::value(tool::string(s.c_str())));
      const auto t0 = std::chrono::steady_clock::now();
      st.ResumeTiming();
      p.v->pump();
      st.PauseTiming();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      total += ms;
      if (ms > worst_ms) worst_ms = ms;
    }
    st.counters["ms_per_rendering"] = total / WRITES;
    st.ResumeTiming();
  }
}

void print_figures(const dravin_bench::timing_reporter& r) {
  const double whole = r.time("render/iterations:3");
  const double each = whole / WRITES;
  std::printf(
      "\n100,000 lines in 1,000 writes to 512 x 80 (milliseconds): %.1f in all, %.2f per rendering, worst %.2f\n",
      whole, each, worst_ms);
  std::printf("per rendering against the bound of %.0f ms: %s\n", BOUND_MS, each <= BOUND_MS ? "within" : "above");
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  benchmark::RegisterBenchmark("render", bm_render)->Unit(benchmark::kMillisecond)->Iterations(3);
  return dravin_bench::run_and_print(argc, argv, true, print_figures);
}
