// "format:toggle-list:ul" and its undo over a selection of 1,000 and of
// 2,000 paragraphs, in the same run: the list step walks the blocks,
// drops nested entries and moves every paragraph into one new list.
//
// Prints the time of one toggle plus undo for both sizes and their ratio
// (the goal: at most 2.5, the step staying about linear).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "benchmarks/support/bm_editing.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/behaviors/editing/html_list_format.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_headless_view.h"

namespace {

// Milliseconds of one toggle and its undo over `paragraphs` paragraphs,
// the best of `rounds`.
double toggle_ms(int paragraphs, int rounds) {
  tool::handle<html::headless_view> v = new html::headless_view;
  html::element* root =
      dravin_bench::paragraph_document(v, paragraphs, u"a paragraph of the document", html::tag::T_DIV);
  html::document* d = root->get_document();
  dravin_bench::editing_ctx ctx;
  ctx.root_el = root;
  html::behavior::undo_stack history(root, ctx);
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, 800));
    const html::bookmark from(root->child_element(0)->first_child(), 0, false);
    const html::bookmark to(root->child_element(paragraphs - 1)->first_child(), 3, false);
    const auto t0 = std::chrono::steady_clock::now();
    const bool done =
        html::behavior::apply_list(v, history, from, to, html::tag_id(html::tag::T_UL), html::attribute_bag());
    history.undo(v);
    const auto t1 = std::chrono::steady_clock::now();
    if (!done) std::printf("the list step refused\n");
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  v->set_doc(nullptr);
  return best;
}

void bm_list_toggle(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small = toggle_ms(1000, 15);
    large = toggle_ms(2000, 15);
  }
  std::printf(
      "toggle-list ul plus undo: 1,000 paragraphs %.2f ms, 2,000 paragraphs %.2f ms, ratio %.2f (goal: at "
      "most 2.5)\n",
      small, large, large / small);
  state.counters["small_ms"] = small;
  state.counters["large_ms"] = large;
}

BENCHMARK(bm_list_toggle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
