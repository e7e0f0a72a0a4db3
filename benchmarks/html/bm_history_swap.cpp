// History steps against loading: a frame inside a history element shows a
// page of 5,000 elements, then another; the timed step goes back and
// forward (two document swaps, nothing parsed) against loading the same
// page's bytes into the frame again (load_document: parse, style, layout).
//
// Prints both times and the ratio of one swap over one load (the goal: the
// swap 20 times faster, a ratio of at most 0.05).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/behaviors/frames/html_ctl_history.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"

namespace {

std::string big_page(const char* title) {
  std::string s = std::string("<html><body><h1>") + title + "</h1>";
  for (int i = 0; i < 1000; ++i)
    s += "<div class=row><span>item " + std::to_string(i) + "</span><b>b</b><i>i</i><p>text of the row</p></div>";
  return s + "</body></html>";
}

struct page {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d;
  html::element* hist = nullptr;
  html::element* frame = nullptr;
  html::behavior::frame_ctl* f = nullptr;
  html::behavior::history_ctl* h = nullptr;
  std::string a = big_page("A"), b = big_page("B");
  page() {
    d = new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
    tool::handle<html::element> body = new html::element(html::tag_id(html::tag::T_BODY));
    d->append_child(body, nullptr);
    tool::handle<html::element> div = new html::element(html::tag_id(html::tag::T_DIV));
    body->append_child(div, nullptr);
    tool::handle<html::element> fr = new html::element(html::tag_id(html::tag::T_FRAME));
    div->append_child(fr, nullptr);
    hist = div;
    frame = fr;
    v->set_doc(d);
    // As a style sheet gives them.
    hist->attributes.set(html::symbol_v(html::ATTR_STYLE), tool::ustring(u"behavior: history"));
    frame->attributes.set(html::symbol_v(html::ATTR_STYLE), tool::ustring(u"behavior: frame"));
    hist->used_style(v);
    frame->used_style(v);
    h = static_cast<html::behavior::history_ctl*>(hist->find_behavior(tool::make_slice("history")));
    f = static_cast<html::behavior::frame_ctl*>(frame->find_behavior(tool::make_slice("frame")));
    load(a, "file:///a.htm");
    load(b, "file:///b.htm");
  }
  ~page() {
    hist->detach_behaviors(v);
    frame->detach_behaviors(v);
    v->set_doc(nullptr);
  }
  void load(const std::string& bytes, const char* url) {
    f->load_document(*v, frame, url,
                     tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())),
                     "utf-8");
  }
};

page* shared = nullptr;

void bm_swap(benchmark::State& st) {
  for (auto _ : st) {
    shared->h->back(*shared->v, shared->hist);
    shared->h->forward(*shared->v, shared->hist);
  }
}

void bm_reload(benchmark::State& st) {
  for (auto _ : st) {
    // The history keeps what a load leaves; taking the record back keeps
    // the list at its size.
    shared->load(shared->b, "file:///b.htm");
    st.PauseTiming();
    html::event_behavior drop(shared->frame, shared->frame, html::behavior::FRAME_NOT_SCROLLED, 0);
    shared->h->on_behavior_event(*shared->v, shared->hist, drop);
    st.ResumeTiming();
  }
}

void print_ratio(const dravin_bench::timing_reporter& r) {
  const double swap = r.time("swap") / 2, reload = r.time("reload");
  std::printf("\none document swap %.3f ms, one load of the same page %.3f ms\n", swap, reload);
  // Ours is the swap; the peer is the load it saves.
  dravin_bench::print_ratio("swap over load (goal: at most 0.05)", swap, reload, 0.05);
  if (swap > 0) std::printf("  the swap is %.1f times faster (goal: 20)\n", reload / swap);
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  html::behavior::init_frame_behaviors();
  page p;
  shared = &p;
  // The runs mean something only when the steps are made.
  if (!p.h || !p.f || p.h->length() != 1 || !p.h->back(*p.v, p.hist) || !p.h->forward(*p.v, p.hist)) {
    std::fprintf(stderr, "the history did not record the first page (length %d)\n", p.h->length());
    return 1;
  }
  benchmark::RegisterBenchmark("swap", bm_swap)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reload", bm_reload)->Unit(benchmark::kMillisecond);
  const int result = dravin_bench::run_and_print(argc, argv, true, print_ratio);
  shared = nullptr;
  return result;
}
