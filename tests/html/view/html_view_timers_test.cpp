// Element timers: uid numbering, re-arming, the keep-firing rule, the
// overdue sweep, timers of elements that are gone, and a clock that passes
// 2^32 milliseconds.
#include <gtest/gtest.h>

#include "engine/tool/tl_assert.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

class ViewTimers : public InputFixture {
 public:
  void SetUp() override {
    show("<div id=a></div><div id=b></div>");
    log_on({"a", "b"}, EVENT_GROUP_TIMER);
  }
  int fired(const std::string& entry) { return int(std::count(log.begin(), log.end(), entry)); }
};

// Uids start after 1000 and wrap back to 1001, never into the platform's
// own range.
TEST(TimerUids, StartAndWrap) {
  struct row {
    uint32_t last;
    uint32_t next;
  } rows[] = {
      {TIMER_UID_BASE, 1001},  // the first uid of a process
      {1001, 1002},
      {0xFFFFFFFEu, 0xFFFFFFFFu},  // the largest value is used
      {0xFFFFFFFFu, 1001},         // then back past the platform's ids
      {500, 1001},                 // never below the base
  };
  for (const row& r : rows) {
    set_last_timer_uid(r.last);
    EXPECT_EQ(next_timer_uid(), r.next) << r.last;
  }
}

TEST_F(ViewTimers, FirstTimerOfTheCounterIs1001) {
  set_last_timer_uid(TIMER_UID_BASE);
  EXPECT_EQ(v->set_element_timer(el("a"), 20, 1, 0, DEFAULT_TIMER)->uid, 1001u);
}

// Re-arming keeps one record, with the second period.
TEST_F(ViewTimers, RearmingReplaces) {
  v->set_element_timer(el("a"), 50, 7, 0, DEFAULT_TIMER);
  v->set_element_timer(el("a"), 80, 7, 0, DEFAULT_TIMER);
  ASSERT_EQ(v->element_timers.size(), 1);
  EXPECT_EQ(v->element_timers[0].period, 80u);
  advance(50);
  EXPECT_EQ(fired("timer:7@a"), 0);
  advance(30);
  EXPECT_EQ(fired("timer:7@a"), 1);
}

// A handler that answers true is called again each period; false fires
// once and the record goes.
TEST_F(ViewTimers, KeepsFiringWhileHandled) {
  for (auto* b : loggers) b->timer_answer = [](uint32_t id) { return id == 1; };
  v->set_element_timer(el("a"), 20, 1, 0, DEFAULT_TIMER);
  v->set_element_timer(el("b"), 20, 2, 0, DEFAULT_TIMER);
  for (int i = 0; i < 3; ++i) advance(20);
  EXPECT_EQ(fired("timer:1@a"), 3);
  EXPECT_EQ(fired("timer:2@b"), 1);
  EXPECT_EQ(v->element_timers.size(), 1);
}

// The sweep fires every overdue timer once, re-armed ones included.
TEST_F(ViewTimers, SweepFiresOverdueOnce) {
  for (auto* b : loggers) b->timer_answer = [](uint32_t) { return true; };
  v->set_element_timer(el("a"), 10, 1, 0, DEFAULT_TIMER);
  v->set_element_timer(el("b"), 10, 2, 0, DEFAULT_TIMER);
  v->set_element_timer(el("b"), 500, 3, 0, DEFAULT_TIMER);
  v->clock->advance(100);  // no pump: the timer messages starved
  v->fire_overdue_timers();
  EXPECT_EQ(fired("timer:1@a"), 1);
  EXPECT_EQ(fired("timer:2@b"), 1);
  EXPECT_EQ(fired("timer:3@b"), 0);
}

// The paints' driver sweeps the registered views of the calling thread on
// every 16th call only.
TEST_F(ViewTimers, ThreadSweepEverySixteenthCall) {
  for (auto* b : loggers) b->timer_answer = [](uint32_t) { return true; };
  v->attach_window();
  v->set_element_timer(el("a"), 10, 1, 0, DEFAULT_TIMER);
  v->clock->advance(100);
  int calls = 0;
  while (fired("timer:1@a") == 0 && calls < 40) {
    view::fire_overdue_timers_of_thread();
    ++calls;
  }
  EXPECT_EQ(fired("timer:1@a"), 1);
  EXPECT_LE(calls, 16);
  // The next sweep is sixteen calls away.
  v->clock->advance(100);
  for (int i = 0; i < 15; ++i) view::fire_overdue_timers_of_thread();
  EXPECT_EQ(fired("timer:1@a"), 1);
  view::fire_overdue_timers_of_thread();
  EXPECT_EQ(fired("timer:1@a"), 2);
  v->destroy_window();
}

// Across 2^32 ms a timer neither fires early nor stalls: due times are
// 64-bit.
TEST_F(ViewTimers, ClockPassing32Bits) {
  v->clock->advance((uint64_t(1) << 32) - 5);
  v->set_element_timer(el("a"), 20, 1, 0, DEFAULT_TIMER);
  v->clock->advance(10);
  v->fire_overdue_timers();
  EXPECT_EQ(fired("timer:1@a"), 0);
  v->clock->advance(10);
  v->fire_overdue_timers();
  EXPECT_EQ(fired("timer:1@a"), 1);
}

// A script timer whose element is gone is dropped at its next firing
// without calling anything; an engine timer stays for its owner.
TEST_F(ViewTimers, ElementGone) {
  tool::handle<element> e = create_element(tag::T_DIV);
  const uint32_t script = v->set_element_timer(e, 10, 1, 0, SCRIPT_TIMEOUT)->uid;
  const uint32_t engine = v->set_element_timer(e, 10, 2, 0, INTERNAL_TIMER)->uid;
  e = nullptr;
  EXPECT_FALSE(v->on_timer(script));
  EXPECT_FALSE(v->on_timer(engine));
  ASSERT_EQ(v->element_timers.size(), 1);
  EXPECT_EQ(v->element_timers[0].uid, engine);
  EXPECT_FALSE(v->on_timer(999));  // the platform's own
}

// Killing by predicate takes only the matching timers of that element.
TEST_F(ViewTimers, KillIf) {
  v->set_element_timer(el("a"), 10, 1, 0, SCRIPT_ELEMENT_TIMER);
  v->set_element_timer(el("a"), 10, 2, 0, SCRIPT_ELEMENT_TIMER);
  v->set_element_timer(el("b"), 10, 1, 0, SCRIPT_ELEMENT_TIMER);
  v->kill_element_timers_if(el("a"),
                            [](uint64_t id, uint32_t kind) { return id == 1 && kind == SCRIPT_ELEMENT_TIMER; });
  ASSERT_EQ(v->element_timers.size(), 2);
  EXPECT_EQ(v->element_timers[0].id, 2u);
  EXPECT_EQ(v->element_timers[1].element.ptr(), el("b"));
}

int reports = 0;
void count_report(const char*, const char*, unsigned) { ++reports; }

// Past the limit a new timer is refused, cleanly: a null answer, no
// report, nothing armed; re-arming a pending one still works, and a place
// that frees up can be taken again.
TEST_F(ViewTimers, HundredthTimerRefused) {
  const tool::assert_hook_t previous = tool::set_assert_hook(count_report);
  reports = 0;
  for (uint32_t i = 0; i < ELEMENT_TIMER_LIMIT; ++i)
    ASSERT_NE(v->set_element_timer(el("a"), 10, i, 0, DEFAULT_TIMER), nullptr);
  EXPECT_EQ(v->set_element_timer(el("a"), 10, 99, 0, DEFAULT_TIMER), nullptr);
  EXPECT_EQ(v->set_element_timer(nullptr, 10, 7, 0, INTERNAL_TIMER), nullptr);
  EXPECT_EQ(v->element_timers.size(), ELEMENT_TIMER_LIMIT);
  ASSERT_NE(v->set_element_timer(el("a"), 30, 5, 0, DEFAULT_TIMER), nullptr) << "re-arming takes no new place";
  v->kill_element_timer(el("a"), 0, 0, DEFAULT_TIMER);
  EXPECT_NE(v->set_element_timer(el("b"), 10, 99, 0, DEFAULT_TIMER), nullptr);
  tool::set_assert_hook(previous);
  EXPECT_EQ(reports, 0);
  advance(10);
  EXPECT_EQ(fired("timer:98@a"), 1);
  EXPECT_EQ(fired("timer:99@a"), 0);
  EXPECT_EQ(fired("timer:99@b"), 1);
}

}  // namespace
