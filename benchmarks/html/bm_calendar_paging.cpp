// Turning a calendar's day page to the next month: 1,000 PageDowns, which
// rewrite the existing cells in place, against 1,000 page turns that
// write the page's markup anew and have the view parse it (the way every
// other page change goes), in the same run. Each turn is followed by what
// the next frame does first: the styles resolved and the page laid out.
//
// After the runs it prints both times per 1,000 turns and the ratio of the
// rebuild's time over the refresh's (the goal: at least 3).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "benchmarks/support/bm_times.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/calendar/html_ctl_calendar.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view_registry.h"

namespace {

constexpr int TURNS = 1000;
constexpr uint32_t KEY_PAGE_DOWN = 267;

// A shown document whose body holds one calendar on May 2024.
struct page {
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d;
  html::element* cal = nullptr;
  tool::handle<html::behavior::calendar_ctl> ctl = new html::behavior::calendar_ctl;
  page() {
    d = new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
    tool::handle<html::element> body = new html::element(html::tag_id(html::tag::T_BODY));
    d->append_child(body, nullptr);
    tool::handle<html::element> w = new html::element(html::tag_id(html::tag::T_WIDGET));
    w->attributes.set(html::symbol_v(html::ATTR_VALUE), tool::ustring(u"2024-05-16"));
    w->attributes.set(tool::make_slice("lang"), tool::make_slice(u"en-GB"));
    body->append_child(w, nullptr);
    cal = w;
    v->set_doc(d);
    d->set_view(v);
    {
      html::current_view_guard current(v);
      d->ensure_subtree_styles(v);
      d->set_height(v, d->set_width(v, 800));
    }
    ctl->attach(*v, cal);
  }
  ~page() { v->set_doc(nullptr); }
  // What the next frame does first: styles resolved and the page laid out.
  void lay_out() {
    html::current_view_guard current(v);
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, 800));
  }
};

void bm_refresh(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    {
      page p;
      st.ResumeTiming();
      for (int i = 0; i < TURNS; ++i) {
        html::event_key k(p.cal, 0, KEY_PAGE_DOWN, 0);
        p.ctl->on_key(*p.v, p.cal, k);
        p.lay_out();
      }
      st.PauseTiming();
    }
    st.ResumeTiming();
  }
}

void bm_rebuild(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    {
      page p;
      html::behavior::time_view* days = p.ctl->views[0].ptr();
      st.ResumeTiming();
      for (int i = 0; i < TURNS; ++i) {
        html::behavior::calendar_date next = p.ctl->date;
        if (++next.month > 12) {
          next.month = 1;
          ++next.year;
        }
        days->rebuild(*p.v, p.cal, next);
        days->select(*p.v, p.cal, next, 1);
        p.lay_out();
      }
      st.PauseTiming();
    }
    st.ResumeTiming();
  }
}

void print_ratio(const dravin_bench::timing_reporter& r) {
  const double refresh = r.time("refresh/iterations:3"), rebuild = r.time("rebuild/iterations:3");
  std::printf("\n1,000 page turns (milliseconds): refreshed in place %.1f, rebuilt %.1f\n", refresh, rebuild);
  std::printf("rebuild over refresh (goal: at least 3):\n");
  if (refresh > 0 && rebuild > 0)
    std::printf("  %-40s %8.2f%s\n", "day page, next month", rebuild / refresh,
                rebuild / refresh >= 3 ? "" : "  (below the goal)");
}

}  // namespace

int main(int argc, char** argv) {
  html::names_and_styles_init(true);
  benchmark::RegisterBenchmark("refresh", bm_refresh)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("rebuild", bm_rebuild)->Unit(benchmark::kMillisecond)->Iterations(3);
  return dravin_bench::run_and_print(argc, argv, true, print_ratio);
}
