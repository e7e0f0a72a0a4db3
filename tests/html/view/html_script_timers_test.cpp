// The script-timer queue against an oracle (a std::vector scanned for the
// earliest due time, then the earliest arming), and the view firing script
// timers through the queue's one platform timer.
#include "engine/html/view/html_script_timers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/html/view/html_timers.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;

// What the queue must do, the slow and obvious way.
struct oracle {
  struct timer {
    uintptr_t owner;
    uint64_t id;
    uint32_t kind;
    uint64_t due;
    uint64_t order;
  };
  std::vector<timer> timers;
  uint64_t order = 0;

  void arm(uintptr_t owner, uint64_t id, uint32_t kind, uint32_t period, uint64_t now) {
    kill(owner, id, kind);
    timers.push_back({owner, id, kind, now + std::max<uint32_t>(period, 1), order++});
  }
  bool kill(uintptr_t owner, uint64_t id, uint32_t kind) {
    for (size_t i = 0; i < timers.size(); ++i)
      if (timers[i].owner == owner && timers[i].id == id && timers[i].kind == kind) {
        timers.erase(timers.begin() + long(i));
        return true;
      }
    return false;
  }
  bool take_due(uint64_t now, timer& out) {
    auto first = std::min_element(timers.begin(), timers.end(), [](const timer& a, const timer& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (first == timers.end() || first->due > now) return false;
    out = *first;
    timers.erase(first);
    return true;
  }
};

class ScriptTimerQueue : public dravin_test::InputFixture {
 public:
  void SetUp() override { show("<div id=a></div><div id=b></div><div id=c></div>"); }
};

// Random arming, killing and taking, with ids and periods from small
// ranges so that names repeat and due times tie.
TEST_F(ScriptTimerQueue, AgreesWithTheOracle) {
  element* owners[3] = {el("a"), el("b"), el("c")};
  std::mt19937 random(7);
  script_timer_queue q;
  oracle o;
  uint64_t now = 1000;
  for (int step = 0; step < 20000; ++step) {
    const int what = int(random() % 10);
    element* e = owners[random() % 3];
    const uint64_t id = random() % 40;
    const uint32_t kind = random() % 2 ? SCRIPT_TIMEOUT : SCRIPT_INTERVAL;
    if (what < 5) {
      const uint32_t period = random() % 50;
      q.arm(e, id, kind, period, now, nullptr);
      o.arm(uintptr_t(e), id, kind, period, now);
    } else if (what < 7) {
      ASSERT_EQ(q.kill(e, id, kind), o.kill(uintptr_t(e), id, kind)) << step;
    } else if (what < 9) {
      now += random() % 20;
      for (;;) {
        script_timer got;
        oracle::timer want{};
        const bool has = o.take_due(now, want);
        ASSERT_EQ(q.take_due(now, got), has) << step;
        if (!has) break;
        ASSERT_EQ(got.element.ptr(), reinterpret_cast<element*>(want.owner)) << step;
        ASSERT_EQ(got.id, want.id) << step;
        ASSERT_EQ(got.kind, want.kind) << step;
        ASSERT_EQ(got.due, want.due) << step;
      }
    } else {
      ASSERT_EQ(q.contains(e, id, kind), std::any_of(o.timers.begin(), o.timers.end(),
                                                     [&](const oracle::timer& t) {
                                                       return t.owner == uintptr_t(e) && t.id == id && t.kind == kind;
                                                     }))
          << step;
    }
    ASSERT_EQ(q.size(), int(o.timers.size())) << step;
    const auto first = std::min_element(o.timers.begin(), o.timers.end(),
                                        [](const oracle::timer& a, const oracle::timer& b) { return a.due < b.due; });
    ASSERT_EQ(q.next_due(), first == o.timers.end() ? UINT64_MAX : first->due) << step;
  }
}

TEST_F(ScriptTimerQueue, NamesAndOrder) {
  script_timer_queue q;
  q.arm(el("a"), 1, SCRIPT_TIMEOUT, 10, 0, nullptr);
  q.arm(el("a"), 1, SCRIPT_INTERVAL, 10, 0, nullptr);  // another kind: another timer
  q.arm(el("b"), 1, SCRIPT_TIMEOUT, 10, 0, nullptr);   // another element: another timer
  q.arm(el("a"), 2, SCRIPT_TIMEOUT, 0, 0, nullptr);    // 0 ms is 1 ms
  q.arm(el("a"), 1, SCRIPT_TIMEOUT, 10, 0, nullptr);   // re-armed: behind the others due then
  EXPECT_EQ(q.size(), 4);
  std::string order;
  script_timer t;
  while (q.take_due(100, t))
    order += std::to_string(t.due) + (t.element.ptr() == el("a") ? "a" : "b") + std::to_string(t.id) +
             (t.kind == SCRIPT_TIMEOUT ? "t " : "i ");
  EXPECT_EQ(order, "1a2t 10a1i 10b1t 10a1t ");
  EXPECT_FALSE(q.kill(el("a"), 1, SCRIPT_TIMEOUT));
}

// A timer whose element went stays named by the element's address until it
// is taken, and comes out with an empty handle.
TEST_F(ScriptTimerQueue, ElementGone) {
  script_timer_queue q;
  tool::handle<element> gone = create_element(tag::T_DIV);
  element* const address = gone.ptr();
  q.arm(gone, 3, SCRIPT_TIMEOUT, 5, 0, nullptr);
  gone = nullptr;
  EXPECT_TRUE(q.contains(address, 3, SCRIPT_TIMEOUT));
  script_timer t;
  ASSERT_TRUE(q.take_due(5, t));
  EXPECT_EQ(t.element.ptr(), nullptr);
  EXPECT_EQ(q.size(), 0);
}

// The function a test's script timer runs: it counts its runs in the log
// and keeps its timer while `keep` says so.
class counted : public timer_function {
 public:
  counted(std::vector<std::string>* log, std::string name, int keep) : log(log), name(std::move(name)), keep(keep) {}
  bool fire(view* v, element*) override {
    log->push_back(name + "@" + std::to_string(v->get_ticks()));
    return keep-- > 0;
  }
  std::vector<std::string>* log;
  std::string name;
  int keep;
};

class ViewScriptTimers : public dravin_test::InputFixture {
 public:
  void SetUp() override { show("<div id=a></div>"); }
  void arm(const char* name, uint32_t ms, uint64_t id, uint32_t kind, int keep = 0) {
    v->set_script_timer(v->doc(), ms, id, kind, new counted(&runs, name, keep));
  }
  std::string ran() {
    std::string s;
    for (const std::string& r : runs) s += r + " ";
    return s;
  }
  std::vector<std::string> runs;
};

// One platform timer for the queue, armed for the earliest timer; each
// fires at its own due time (at the window's 10 ms tick at the soonest),
// a kept interval a period after its run.
TEST_F(ViewScriptTimers, FireInTheirOrderThroughOnePlatformTimer) {
  const int element_timers = v->element_timers.size();
  const uint64_t t0 = v->get_ticks();
  arm("late", 50, 1, SCRIPT_TIMEOUT);
  arm("soon", 20, 2, SCRIPT_TIMEOUT);
  arm("every", 30, 3, SCRIPT_INTERVAL, 1);
  arm("cleared", 25, 4, SCRIPT_TIMEOUT);
  v->kill_script_timer(v->doc(), 4, SCRIPT_TIMEOUT);
  v->kill_script_timer(v->doc(), 3, SCRIPT_TIMEOUT);  // another kind: nothing
  EXPECT_EQ(v->element_timers.size(), element_timers);
  EXPECT_EQ(v->script_timers.size(), 3);
  for (int i = 0; i < 10; ++i) advance(10);
  const auto at = [&](int ms) { return std::to_string(t0 + uint64_t(ms)); };
  EXPECT_EQ(ran(), "soon@" + at(20) + " every@" + at(30) + " late@" + at(50) + " every@" + at(60) + " ");
  EXPECT_EQ(v->script_timers.size(), 0);
}

// The sweep of starved timer messages fires due script timers too, and
// the view's shutdown of its timers takes the queue with them.
TEST_F(ViewScriptTimers, SweepAndShutdown) {
  arm("a", 10, 1, SCRIPT_TIMEOUT);
  arm("b", 500, 2, SCRIPT_TIMEOUT);
  v->clock->advance(100);  // no pump
  v->fire_overdue_timers();
  EXPECT_EQ(runs.size(), 1u);
  v->kill_all_element_timers();
  EXPECT_EQ(v->script_timers.size(), 0);
  for (int i = 0; i < 60; ++i) advance(10);
  EXPECT_EQ(runs.size(), 1u);
}

}  // namespace
