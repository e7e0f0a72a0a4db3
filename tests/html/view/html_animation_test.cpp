// The animation base on the view's injected clock: attaching, stepping,
// stopping (the order of the chain kept), the start and end events, end
// callbacks, style passing and the chain finders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_ui_state.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_image_animator.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

// Steps `steps` times, `period` apart, recording every call.
struct counted : html::animation {
  counted(std::vector<std::string>* log, const char* tag, int steps, uint32_t period = 16)
      : log(log), tag(tag), steps(steps), period(period) {}
  const char* name() const override { return "counted"; }
  uint32_t start(html::view*, html::element*, const html::style*, const html::style*) override {
    log->push_back(std::string(tag) + ":start");
    return steps > 0 ? period : 0;
  }
  uint32_t step(html::view*, html::element*, uint64_t now) override {
    log->push_back(std::string(tag) + ":step@" + std::to_string(now));
    return --steps > 0 ? period : 0;
  }
  void stop(html::view* v, html::element* e) override {
    log->push_back(std::string(tag) + ":stop");
    html::animation::stop(v, e);
  }
  std::vector<std::string>* log;
  const char* tag;
  int steps;
  uint32_t period;
};

struct AnimationTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  html::element* e = nullptr;
  std::vector<std::string> log;

  void SetUp() override {
    doc = dravin_test::parse("<div id=e></div>");
    v->set_doc(doc);
    e = doc->find_by_id(u"e");
  }
  void TearDown() override {
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }

  // The announcements posted so far: "code/reason/name".
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const tool::handle<html::event>& p : v->posted) {
      auto* b = static_cast<html::event_behavior*>(p.ptr());
      out.push_back(std::to_string(b->code_word) + "/" + std::to_string(b->reason) + "/" +
                    tool::string(b->data.to_string()).c_str());
    }
    return out;
  }
  std::string chain() {
    std::string s;
    for (html::animation* a = e->animations(); a; a = a->next.ptr())
      s += (s.empty() ? "" : " ") + std::string(static_cast<counted*>(a)->tag);
    return s;
  }
  void run_for(int ms) {
    for (int t = 0; t < ms; t += 4) {
      v->clock->advance(4);
      v->pump();
    }
  }
};

TEST_F(AnimationTest, ABaseAnimationStopsAtOnceWithOneEndEvent) {
  tool::handle<html::animation> a = new html::animation;
  int ran = 0;
  a->end_callbacks.push([&](html::view*, html::element* el, html::animation* self) {
    EXPECT_EQ(el, e);
    EXPECT_EQ(self, a.ptr());
    ++ran;
  });
  EXPECT_FALSE(v->add_animation(e, a));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(e->animations(), nullptr);
  EXPECT_FALSE(uint64_t(e->state) & html::STATE_ANIMATING);
  EXPECT_EQ(events(), std::vector<std::string>{"160/0/unknown"});  // no start event
}

TEST_F(AnimationTest, StepsComeOnTheClockUntilTheAnimationFinishes) {
  v->clock->advance(1000);
  tool::handle<counted> a = new counted(&log, "a", 2, 20);
  EXPECT_TRUE(v->add_animation(e, a));
  EXPECT_EQ(a->start_time, 1000u);
  EXPECT_EQ(a->next_time, 1020u);
  EXPECT_TRUE(uint64_t(e->state) & html::STATE_ANIMATING);
  run_for(100);
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:step@1020", "a:step@1040", "a:stop"}));
  EXPECT_EQ(events(), (std::vector<std::string>{"160/1/counted", "160/0/counted"}));
  EXPECT_EQ(e->animations(), nullptr);
  EXPECT_EQ(v->animating_elements.size(), 0);
}

TEST_F(AnimationTest, StoppingTheMiddleOfThreeKeepsTheOthersInOrder) {
  tool::handle<counted> a = new counted(&log, "a", 5), b = new counted(&log, "b", 5), c = new counted(&log, "c", 5);
  v->add_animation(e, a);
  v->add_animation(e, b);
  v->add_animation(e, c);
  EXPECT_EQ(chain(), "c b a");  // the newest at the head
  {
    // An animation already in the chain is not linked again.
    dravin_test::report_recorder reports;
    EXPECT_FALSE(v->add_animation(e, a));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(chain(), "c b a");
  }
  v->stop_animation(e, b);
  EXPECT_EQ(chain(), "c a");
  EXPECT_EQ(log.back(), "b:stop");
  // A stopped animation takes no more steps; the others go on.
  log.clear();
  run_for(20);
  EXPECT_EQ(log, (std::vector<std::string>{"a:step@16", "c:step@16"}));
  // All of them: the last found first.
  log.clear();
  v->stop_animation(e, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:stop", "c:stop"}));
  EXPECT_FALSE(uint64_t(e->state) & html::STATE_ANIMATING);
}

TEST_F(AnimationTest, EndCallbacksRunInOrderAndEmptyOnesArePassedOver) {
  tool::handle<counted> a = new counted(&log, "a", 5);
  a->end_callbacks.push([&](html::view*, html::element*, html::animation*) { log.push_back("first"); });
  a->end_callbacks.push(html::animation::end_callback());  // empty: must not end the process
  a->end_callbacks.push([&](html::view*, html::element*, html::animation*) { log.push_back("second"); });
  v->add_animation(e, a);
  v->stop_animation(e, a);
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:stop", "first", "second"}));
}

TEST_F(AnimationTest, StyleCallsPassDownTheChainAndFindersFindByKind) {
  tool::handle<html::animation> a = new html::animation, b = new html::animation, c = new html::animation;
  a->next = b;
  b->next = c;
  EXPECT_FALSE(a->apply_style(v, e, nullptr));
  EXPECT_FALSE(c->apply_style(v, e, nullptr));

  tool::handle<html::back_image_animator> back = new html::back_image_animator;
  tool::handle<html::animation> head = new html::animation;
  head->next = back;
  e->set_animations(head);
  EXPECT_EQ(html::find_animation(e, html::back_image_animator::class_id()), back.ptr());
  EXPECT_EQ(html::find_animation(e, html::fore_image_animator::class_id()), nullptr);
  e->set_animations(nullptr);
  EXPECT_EQ(html::find_animation(e, html::back_image_animator::class_id()), nullptr);
  a->next = nullptr;
  b->next = nullptr;
  head->next = nullptr;
}

TEST_F(AnimationTest, SuspendingStopsOnlyWhatAsksToStop) {
  tool::handle<counted> a = new counted(&log, "a", 5);
  tool::handle<html::image_animator> img = new html::image_animator;
  v->add_animation(e, a);
  EXPECT_FALSE(v->add_animation(e, img));  // no animated image: nothing to run
  v->suspend_animations(true);
  EXPECT_EQ(e->animations(), nullptr);
  EXPECT_EQ(log.back(), "a:stop");
  v->suspend_animations(false);
}

} // namespace
