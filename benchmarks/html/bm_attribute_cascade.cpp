// The cascade of presentational attributes against class rules: a table of
// 2,500 rows whose cells carry bgcolor, align and valign, against the same
// table whose cells name classes that declare the same three properties,
// every element's style resolved on a parsed document whose styles were
// dropped, in the same run.
//
//   attributes   <td bgcolor=... align=... valign=...>
//   class_rules  <td class=...> under rules .cN { background-color; text-align; vertical-align }
//
// After the runs it prints both times per element and the ratio of the
// attribute table's time over the class table's; goal: at most 1.5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"

namespace {

constexpr int kRows = 2500;
constexpr int kCells = 4;

const char* const colours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00", "#00ffff"};
const char* const aligns[] = {"left", "center", "right"};
const char* const valigns[] = {"top", "middle", "bottom"};

// Cell n takes the colour, alignment and vertical alignment of its number,
// so that neighbouring cells differ as a real report's would.
std::string table(bool as_classes) {
  std::string s = "<html><head><style>\n";
  if (as_classes)
    for (int n = 0; n < 5 * 3 * 3; ++n)
      s += ".c" + std::to_string(n) + " { background-color: " + colours[n % 5] + "; text-align: " + aligns[n / 5 % 3] +
           "; vertical-align: " + valigns[n / 15 % 3] + " }\n";
  s += "</style></head><body><table>\n";
  for (int r = 0; r < kRows; ++r) {
    s += "<tr>";
    for (int c = 0; c < kCells; ++c) {
      const int n = (r * kCells + c) * 7 % 45;
      if (as_classes)
        s += "<td class=c" + std::to_string(n) + ">x</td>";
      else
        s += std::string("<td bgcolor=") + colours[n % 5] + " align=" + aligns[n / 5 % 3] +
             " valign=" + valigns[n / 15 % 3] + ">x</td>";
    }
    s += "</tr>\n";
  }
  s += "</table></body></html>\n";
  return s;
}

int count_elements(html::element* root) {
  int n = 0;
  html::each_element walk(root);
  html::element* e;
  while (walk(e)) ++n;
  return n + 1;
}

void cascade(benchmark::State& st, bool as_classes) {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = dravin_bench::parse_markup(v, table(as_classes), "file:///bench.htm");
  for (auto _ : st) {
    st.PauseTiming();
    d->reset_styles_deep();
    st.ResumeTiming();
    d->ensure_subtree_styles(v);
  }
  st.counters["elements"] = double(count_elements(d));
  d->set_view(nullptr);
}

void attributes(benchmark::State& st) { cascade(st, false); }
void class_rules(benchmark::State& st) { cascade(st, true); }

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  html::stock_style_bag();  // the master sheet is read once, before any timing
  benchmark::RegisterBenchmark("attributes", attributes)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("class_rules", class_rules)->Unit(benchmark::kMillisecond);
  return dravin_bench::run_and_print(argc, argv, true, [](const dravin_bench::timing_reporter& r) {
    const double a = r.time("attributes"), c = r.time("class_rules");
    std::printf("\ntable of %d rows, %d cells each\n", kRows, kCells);
    std::printf("  attributes   %8.2f ms\n  class rules  %8.2f ms\n", a, c);
    dravin_bench::print_ratio("attributes / class rules, goal <= 1.5", a, c, 1.5);
  });
}
