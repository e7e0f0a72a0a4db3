// Child-list edits against a headless view: N children (N = 10,000 and
// 100,000) appended to one element of a shown document, then taken out
// one at a time for good, from the front and from the back.
//
// After the runs it prints each edit's time per operation at both sizes
// and the ratio of the time per operation at 100,000 over that at 10,000
// (the goal: flat, about 1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"

namespace {

// A shown document whose body holds one empty DIV, the parent of the edits.
struct page {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d;
  html::element* parent = nullptr;
  page() {
    d = new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
    tool::handle<html::element> body = new html::element(html::tag_id(html::tag::T_BODY));
    d->append_child(body, nullptr);
    tool::handle<html::element> div = new html::element(html::tag_id(html::tag::T_DIV));
    body->append_child(div, nullptr);
    parent = div;
    v->set_doc(d);
  }
  ~page() { v->set_doc(nullptr); }
  void fill(int n, html::view* shown) {
    for (int i = 0; i < n; ++i) parent->append_child(new html::element(html::tag_id(html::tag::T_P)), shown);
  }
};

void bm_append(benchmark::State& st) {
  const int n = int(st.range(0));
  for (auto _ : st) {
    st.PauseTiming();
    {
      page p;
      st.ResumeTiming();
      p.fill(n, p.v);
      st.PauseTiming();
    }
    st.ResumeTiming();
  }
}

void remove_all(benchmark::State& st, bool from_front) {
  const int n = int(st.range(0));
  for (auto _ : st) {
    st.PauseTiming();
    {
      page p;
      p.fill(n, nullptr);
      st.ResumeTiming();
      while (html::node* c = from_front ? p.parent->first_child() : p.parent->last_child()) c->detach(true, p.v);
      st.PauseTiming();
    }
    st.ResumeTiming();
  }
}

void bm_remove_front(benchmark::State& st) { remove_all(st, true); }
void bm_remove_back(benchmark::State& st) { remove_all(st, false); }

void print_ratios(const dravin_bench::timing_reporter& r) {
  std::printf(
      "\ntime per operation (microseconds) at 10,000 and 100,000 children, and their ratio (goal: flat, about 1):\n");
  for (const char* name : {"append", "remove_front", "remove_back"}) {
    // Each runs three fixed iterations, which the run's name carries.
    const double small = r.time(std::string(name) + "/10000/iterations:3") / 10000,
                 large = r.time(std::string(name) + "/100000/iterations:3") / 100000;
    std::printf("  %-14s %10.3f %10.3f\n", name, small * 1e3, large * 1e3);
    dravin_bench::print_ratio(name, large, small, 1.25);
  }
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  for (int n : {10000, 100000}) {
    benchmark::RegisterBenchmark("append", bm_append)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("remove_front", bm_remove_front)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("remove_back", bm_remove_back)->Arg(n)->Unit(benchmark::kMillisecond)->Iterations(3);
  }
  return dravin_bench::run_and_print(argc, argv, true, print_ratios);
}
