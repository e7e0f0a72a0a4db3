// The undo history's memory per keystroke: 10,000 keystrokes (words and
// spaces typed at a caret, with a Backspace now and then, each caret move
// starting a new step) into a document of about 10 KB and one of about
// 1 MB, in the same run.
//
// Prints the bytes the history keeps per keystroke for both sizes (the
// goal: at most 100 each) and their ratio (the goal: flat, about 1).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <string>

#include "benchmarks/support/bm_editing.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_delete_chars.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/behaviors/editing/html_pending_spans.h"
#include "engine/html/behaviors/editing/html_typed_text.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_headless_view.h"

namespace {

size_t heap_in_use() { return mallinfo2().uordblks; }

// Bytes the history keeps per keystroke after 10,000 of them into a
// document of `paragraphs` paragraphs of about 100 characters.
double bytes_per_key(int paragraphs) {
  tool::handle<html::headless_view> v = new html::headless_view;
  const std::u16string line(u"the quick brown fox jumps over the lazy dog and keeps on running far away from here now");
  html::element* body = dravin_bench::paragraph_document(v, paragraphs, line);
  dravin_bench::editing_ctx ctx;
  ctx.root_el = body;
  html::behavior::undo_stack history(body, ctx);
  html::behavior::pending_spans pending;
  const char16_t* word = u"typing ";
  for (int key = 0; key < 10000; ++key) {
    if (key % 40 == 0) {
      // A caret move: the next keys make a new step.
      html::element* p = body->child_element((key / 40) * 7 % paragraphs);
      ctx.set_selection(v, html::bookmark(p->first_child(), 10, false), html::bookmark());
    }
    if (key % 13 == 12) {
      html::behavior::delete_char(v, history, ctx.caret(), false);
      continue;
    }
    const char16_t c[2] = {word[key % 7], 0};
    html::behavior::insert_text_action(v, history, pending, tool::slice<char16_t>(c, 1));
  }
  // What the history holds: the heap it gives back when it forgets every
  // step (the document and the view's queues stay as they are).
  const size_t with_history = heap_in_use();
  history.clear();
  const double kept = double(with_history - heap_in_use());
  v->set_doc(nullptr);
  return kept / 10000.0;
}

void bm_undo_memory(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small = bytes_per_key(100);
    large = bytes_per_key(10000);
  }
  std::printf(
      "undo bytes per keystroke: 10 KB document %.1f, 1 MB document %.1f, ratio %.2f (goal: at most 100 each, "
      "ratio about 1)\n",
      small, large, large / small);
  state.counters["small"] = small;
  state.counters["large"] = large;
}

BENCHMARK(bm_undo_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
