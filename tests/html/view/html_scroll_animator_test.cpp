// The scroll animator on the injected clock: wheel and fling inertia, the
// softened first step and the decay, position steps at two resolutions,
// the end of the range without overscroll, and switching an axis's mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_scroll_animator.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

struct scroll_log : html::ctl {
  explicit scroll_log(std::vector<std::string>* log) : html::ctl(html::EVENT_GROUP_SCROLL), log(log) {}
  bool on_scroll(html::view&, html::element*, html::event_scroll& evt) override {
    log->push_back(std::to_string(evt.code_word & 0xFF) + (evt.code_word == 13 ? "@" + std::to_string(evt.pos) : ""));
    return false;
  }
  std::vector<std::string>* log;
};

struct ScrollAnimatorTest : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;
  std::vector<std::string> events;
  tool::handle<scroll_log> logger = new scroll_log(&events);

  void SetUp() override { show(96); }
  void show(int ppi, const char* extra = "") {
    if (doc) TearDown();
    v->set_ppi({ppi, ppi});
    v->set_client_size({800, 600});
    doc = dravin_test::parse(
        std::string("<body style='margin:0'><div id=s style='overflow-y:auto; height:400px; width:200px; ") + extra +
        "'><div style='height:2000px'></div></div></body>");
    v->set_doc(doc);
    v->attach_window();  // the animation loop runs only for a native window
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
    e = doc->find_by_id(u"s");
    e->behaviors = logger.ptr();
  }
  void TearDown() override {
    e->behaviors = nullptr;
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  int y() const { return e->stored_scroll_pos().y; }
  // One step of the driver: 16 ms on the clock.
  void tick() {
    v->clock->advance(16);
    v->pump();
  }
  // The positions after each of n steps.
  std::vector<int> steps(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
      tick();
      out.push_back(y());
    }
    return out;
  }
};

TEST_F(ScrollAnimatorTest, AWheelStepIsSoftenedAndDecays) {
  ASSERT_EQ(e->dim().y, 400);
  ASSERT_TRUE(html::can_scroll_y(v, e));
  e->set_scroll_y(v, 1000, false);
  html::scroll_inertia_y(v, e, 240.0f, 0);
  html::scroll_animator* a = html::find_scroll_animator(e);
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->velocity.y, 10.0f);  // 240 / 24 px per ms
  tick();
  // -160 softened into (-800, 800): 1600 * atan(-0.1) / pi = -50.76.
  EXPECT_EQ(y(), 1000 - 50);
  EXPECT_NEAR(a->velocity.y, 8.6f, 1e-5);
  tick();
  const float raw = -16.0f * 8.6f;  // 0.86 of the first raw step
  EXPECT_EQ(y(), 950 + int(1600.0f * std::atan(raw / 1600.0f) / 3.14159265f));
}

TEST_F(ScrollAnimatorTest, AFlingIsNotSoftened) {
  e->set_scroll_y(v, 1000, false);
  html::scroll_inertia_y(v, e, 2.0f, 2);
  EXPECT_EQ(steps(2), (std::vector<int>{968, 937}));  // -32, then -31.04 truncated
}

TEST_F(ScrollAnimatorTest, PositionStepsTakeAThirdOfTheRest) {
  struct row {
    int ppi;
    std::vector<int> want;
    const char* why;
  };
  const row rows[] = {
      {96, {100, 166, 210}, "at 96 dpi the unit is 3 px: 100, 66, 44"},
      {144, {66, 118}, "at 144 dpi the unit is 4.5 px: 66, then 52"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show(r.ppi);
    html::scroll_to_y(v, e, 300);
    EXPECT_EQ(steps(int(r.want.size())), r.want);
  }
  // To the end, the last pixels one at a time; then the animation ends.
  for (int i = 0; i < 40; ++i) tick();
  EXPECT_EQ(y(), 300);
  EXPECT_EQ(html::find_scroll_animator(e), nullptr);
}

TEST_F(ScrollAnimatorTest, ATargetAlreadyReachedEndsAtOnce) {
  html::scroll_to_y(v, e, 0);
  tick();
  EXPECT_EQ(html::find_scroll_animator(e), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"11", "12"}));
}

TEST_F(ScrollAnimatorTest, WithoutOverscrollTheEndHoldsAndTheAnimationEnds) {
  e->set_scroll_y(v, 10, false);
  html::scroll_inertia_y(v, e, 240.0f, 0);
  tick();
  EXPECT_EQ(y(), 0);  // held at the top
  tick();
  EXPECT_EQ(html::find_scroll_animator(e), nullptr);  // nothing moved: ended
  EXPECT_EQ(events, (std::vector<std::string>{"11", "13@0", "12"}));
}

TEST_F(ScrollAnimatorTest, APositionRequestSwitchesARunningAxis) {
  e->set_scroll_y(v, 1000, false);
  html::scroll_inertia_y(v, e, 240.0f, 0);
  tick();
  html::scroll_animator* a = html::find_scroll_animator(e);
  html::scroll_to_y(v, e, 800);
  EXPECT_EQ(html::find_scroll_animator(e), a);  // the same animator goes on
  EXPECT_EQ(a->mode_y, html::scroll_animator::POSITION);
  tick();
  EXPECT_EQ(y(), 950 - 50);  // 150 to go: 50
  int starts = 0;
  for (const std::string& s : events) starts += s == "11";
  EXPECT_EQ(starts, 1);
}

// Which elements let their content pass the end: contain always, none
// never, auto or unset only for direct scrolling of a scroll-indicator
// axis.
TEST_F(ScrollAnimatorTest, OverscrollIsAllowedByBehaviorOverflowAndDirectness) {
  const struct {
    const char* style;
    bool wheel;  // direct false
    bool fling;  // direct true
  } rows[] = {
      {"overscroll-behavior-y: contain", true, true},
      {"overscroll-behavior-y: none", false, false},
      {"overscroll-behavior-y: auto", false, false},
      {"", false, false},
      {"overscroll-behavior-y: auto; overflow-y: scroll-indicator", false, true},
      {"overflow-y: scroll-indicator", false, true},
      {"overscroll-behavior-y: none; overflow-y: scroll-indicator", false, false},
      {"overscroll-behavior-y: contain; overflow-y: hidden", true, true},
  };
  for (const auto& r : rows) {
    show(96, r.style);
    EXPECT_EQ(html::allows_overscroll_y(v, e, false), r.wheel) << r.style;
    EXPECT_EQ(html::allows_overscroll_y(v, e, true), r.fling) << r.style;
    EXPECT_FALSE(html::allows_overscroll_x(v, e, true)) << r.style;  // x keeps its own (unset) value
  }
  show(96, "overscroll-behavior: none contain");
  EXPECT_FALSE(html::allows_overscroll_x(v, e, true));
  EXPECT_TRUE(html::allows_overscroll_y(v, e, false));
}

// A fling toward the top stops at the edge of an "auto" element; on a
// "contain" one it passes the edge and comes back into the range.
TEST_F(ScrollAnimatorTest, AFlingStopsAtAnAutoEdgeAndOvershootsAContainOne) {
  const struct {
    const char* style;
    bool overshoots;
  } rows[] = {
      {"overscroll-behavior: auto", false},
      {"overscroll-behavior: contain", true},
  };
  for (const auto& r : rows) {
    show(96, r.style);
    e->set_scroll_y(v, 40, false);
    html::scroll_inertia_y(v, e, 4.0f, 2);  // 64 px a step toward the top
    int lowest = y();
    for (int i = 0; i < 300 && html::find_scroll_animator(e); ++i) {
      tick();
      lowest = std::min(lowest, y());
    }
    EXPECT_EQ(html::find_scroll_animator(e), nullptr) << r.style;
    EXPECT_EQ(lowest < 0, r.overshoots) << r.style << ": lowest " << lowest;
    EXPECT_GE(lowest, r.overshoots ? -400 : 0) << r.style;
    EXPECT_EQ(y(), 0) << r.style;  // back in (or held at) the range's start
  }
}

}  // namespace
