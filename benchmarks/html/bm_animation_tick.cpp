// One tick of the view's animation loop with N elements (1,000 and
// 10,000) each running a three-property transition (width, opacity,
// left), headless: the clock moves 16 ms and the view steps every
// animation, writes the values into the used styles and commits the
// updates through the view's update queue, as a window's view does. The
// time per iteration is one tick (the goal: under 2 ms per 1,000
// elements, linear in the count).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"

namespace {

// The headless view only records updates for its tests; a tick is
// measured with the queue that merges and commits them.
class queueing_view : public html::headless_view {
 public:
  void add_to_update(html::element* e, html::update_kind kind) override { queue.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { queue.enqueue(this, e, kind); }
  html::update_queue* get_update_queue() override { return &queue; }
  html::update_queue queue;
};

tool::handle<html::style> transitioning(const html::style* base, int width, double opacity, int left) {
  tool::handle<html::style> s(html::style::create_unshared(base));
  for (int id : {html::CSS_WIDTH, html::CSS_OPACITY, html::CSS_LEFT}) {
    html::transition_item item;
    item.property = id;
    item.duration = 1000000;  // runs through every measured tick
    item.timing = html::ease::parse(tool::value("linear"));
    s->add_transition(item);
  }
  s->width = html::length_v(width, html::unit_type::px);
  s->opacity = int(opacity * 255);
  s->left = html::length_v(left, html::unit_type::px);
  return s;
}

struct page {
  tool::handle<queueing_view> v = new queueing_view;
  tool::handle<html::document> d;
  explicit page(int n) {
    d = new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
    tool::handle<html::element> body = new html::element(html::tag_id(html::tag::T_BODY));
    d->append_child(body, nullptr);
    v->set_doc(d);
    v->attach_window();
    for (int i = 0; i < n; ++i) {
      tool::handle<html::element> e = new html::element(html::tag_id(html::tag::T_DIV));
      body->append_child(e, v);
      html::style* base = e->get_style(v);
      tool::handle<html::style> was = transitioning(base, 10, 0.2, 0), now = transitioning(base, 300, 1.0, 200);
      e->cascaded_style = now;
      e->c_style = now;
      v->start_animation(e, new html::css_std_property_animator(was, now), now, was);
    }
  }
  ~page() {
    v->stop_animations();
    v->set_doc(nullptr);
  }
};

void bm_tick(benchmark::State& st) {
  const int n = int(st.range(0));
  page p(n);
  for (auto _ : st) {
    p.v->clock->advance(16);
    benchmark::DoNotOptimize(p.v->animation_step(p.v->clock->now()));
  }
}

}  // namespace

BENCHMARK(bm_tick)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // The name tables and the master sheet, as the application sets them up
  // before any document: without them the sheet's tag names map to no tag
  // and every element misses its tag's rules.
  html::names_and_styles_init(true);
  html::stock_style_bag();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
