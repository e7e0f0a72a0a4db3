// The animation base on the view's injected clock: attaching, stepping,
// stopping (the order of the chain kept), the start and end events, end
// callbacks, style passing and the chain finders.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/dom/html_ui_state.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_image_animator.h"
#include "engine/html/view/html_script_animator.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

// Steps `steps` times, `period` apart, recording every call.
struct counted : html::animation {
  // The log and the tag are borrowed pointers, so both must outlive the animation: the log is the
  // fixture's vector and the tags are string literals. The period is the delay in milliseconds
  // that start and step answer while steps remain.
  counted(std::vector<std::string>* log, const char* tag, int steps, uint32_t period = 16)
      : log(log), tag(tag), steps(steps), period(period) {}
  const char* name() const override { return "counted"; }
  uint32_t start(html::view*, html::element*, const html::style*, const html::style*) override {
    log->push_back(std::string(tag) + ":start");
    // The answer is the delay until the first step. Zero means there is nothing to run, and the
    // view then ends the animation at once.
    return steps > 0 ? period : 0;
  }
  uint32_t step(html::view*, html::element*, uint64_t now) override {
    log->push_back(std::string(tag) + ":step@" + std::to_string(now));
    // The count drops before the test, so `steps` is the exact number of step calls. With 2, the
    // first call leaves 1 and answers the period, the second leaves 0 and answers 0, which ends
    // the animation.
    return --steps > 0 ? period : 0;
  }
  void stop(html::view* v, html::element* e) override {
    // The entry is written before the base runs, so anything the base sets off is logged after
    // "stop".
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
    // A native window is needed for animations to keep running; a view without one stops them all
    // on its first tick.
    v->attach_window();
    e = doc->find_by_id(u"e");
  }
  void TearDown() override {
    // Timers go first, while the view still has its document. Then the link between view and
    // document is cut from both sides.
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }

  // The announcements posted so far: "code/reason/name".
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const tool::handle<html::event>& p : v->posted) {
      // The cast is unchecked, so this helper is for tests in which the view posts nothing but
      // behavior events. A start reads "160/1/counted" and its end "160/0/counted": the reason is
      // 1 for the start and 0 for the end.
      auto* b = static_cast<html::event_behavior*>(p.ptr());
      out.push_back(std::to_string(b->code_word) + "/" + std::to_string(b->reason) + "/" +
                    tool::string(b->data.to_string()).c_str());
    }
    return out;
  }
  std::string chain() {
    std::string s;
    // Walks from the head, so the newest animation comes first. The cast to counted is unchecked:
    // call this only while every animation in the chain is a counted one.
    for (html::animation* a = e->animations(); a; a = a->next.ptr())
      s += (s.empty() ? "" : " ") + std::string(static_cast<counted*>(a)->tag);
    return s;
  }
  void run_for(int ms) {
    // Time moves in slices of 4 ms with a pump after each, so timers fire at multiples of 4 ms
    // from the start. A length that is no multiple of 4 is rounded up: 10 would run 12 ms.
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
  // False says that nothing was left running: the base animation has no first delay, so the end
  // callback has already run when the call returns.
  EXPECT_FALSE(v->on_element_animation(e, a));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(e->animations(), nullptr);
  EXPECT_FALSE(uint64_t(e->state) & html::STATE_ANIMATING);
  EXPECT_EQ(events(), std::vector<std::string>{"160/0/unknown"});  // no start event
}

TEST_F(AnimationTest, StepsComeOnTheClockUntilTheAnimationFinishes) {
  // Starting at 1000 rather than 0 shows that start_time is read from the clock, and that
  // next_time is that time plus the first delay, 1000 + 20.
  v->clock->advance(1000);
  tool::handle<counted> a = new counted(&log, "a", 2, 20);
  EXPECT_TRUE(v->on_element_animation(e, a));
  EXPECT_EQ(a->start_time, 1000u);
  EXPECT_EQ(a->next_time, 1020u);
  EXPECT_TRUE(uint64_t(e->state) & html::STATE_ANIMATING);
  EXPECT_TRUE(v->has_timer(0));  // the frame request armed the animation timer
  run_for(100);
  // Due within 8 ms of a tick is due: the 10 ms timer (fired at the 4 ms
  // pumps) steps at 1012 for 1020 and at 1024 for 1032.
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:step@1012", "a:step@1024", "a:stop"}));
  EXPECT_EQ(events(), (std::vector<std::string>{"160/1/counted", "160/0/counted"}));
  EXPECT_EQ(e->animations(), nullptr);
  EXPECT_EQ(v->animated_elements.size(), 0);
  EXPECT_FALSE(v->has_timer(0));  // nothing runs: the timer stopped itself
}

TEST_F(AnimationTest, AStartThatAnswersNothingPostsOnlyTheEnd) {
  // Just the name and the event code are replaced; start is inherited and gives no delay. The
  // posted event must take both values from these overrides, hence "161/0/transition".
  struct empty_transition : html::animation {
    const char* name() const override { return "transition"; }
    uint32_t event_code() const override { return 161; }
  };
  tool::handle<html::animation> t = new empty_transition;
  EXPECT_FALSE(v->on_element_animation(e, t));
  EXPECT_EQ(events(), std::vector<std::string>{"161/0/transition"});
  EXPECT_FALSE(uint64_t(e->state) & html::STATE_ANIMATING);
  EXPECT_EQ(v->animated_elements.size(), 0);
}

TEST_F(AnimationTest, TwoAnimationsStandTwiceAndAShortPeriodStepsTwiceATick) {
  tool::handle<counted> quick = new counted(&log, "quick", 3, 8), slow = new counted(&log, "slow", 2, 16);
  // "slow" is attached first, so "quick" becomes the head of the chain and is visited first in
  // every walk.
  v->on_element_animation(e, slow);
  v->on_element_animation(e, quick);
  ASSERT_EQ(v->animated_elements.size(), 2);
  EXPECT_EQ(v->animated_elements[0].ptr(), e);
  EXPECT_EQ(v->animated_elements[1].ptr(), e);
  log.clear();
  // Both were attached at 0, so "quick" is due at 8 and "slow" at 16. The first walk steps both
  // and moves them to 24 and 32. In the second walk 24 lies within 8 ms of 16, so "quick" steps
  // again, while 32 does not.
  EXPECT_EQ(v->animation_step(16), 16u);
  // The chain is walked once per entry; "quick" asks again within 8 ms.
  EXPECT_EQ(log, (std::vector<std::string>{"quick:step@16", "slow:step@16", "quick:step@16"}));
  log.clear();
  // The third step of "quick" and the second of "slow" both answer 0 in the same walk. The stops
  // follow after all steps of that walk, in reverse order.
  v->animation_step(32);
  // What finished in one chain walk stops the last found first.
  EXPECT_EQ(log, (std::vector<std::string>{"quick:step@32", "slow:step@32", "slow:stop", "quick:stop"}));
  EXPECT_EQ(e->animations(), nullptr);
  EXPECT_EQ(v->animated_elements.size(), 0);  // the stale entry drained in the same tick
}

TEST_F(AnimationTest, OneTickPerSlotOfTheClock) {
  // A period of 1 ms keeps the animation due at each call below, so a missing step can come only
  // from the slot rule. A slot is 8 ms: 17 / 8 and 23 / 8 both give 2, and 24 / 8 gives 3.
  tool::handle<counted> a = new counted(&log, "a", 10, 1);
  v->on_element_animation(e, a);
  v->clock->advance(17);  // slot 2
  log.clear();
  v->on_animation_timer();
  // The flag is cleared by hand so that finding it set further down proves the second call set it,
  // although that call made no step.
  v->animation_frame_pending = false;
  v->clock->advance(6);  // 23: still slot 2
  v->on_animation_timer();
  EXPECT_EQ(log, (std::vector<std::string>{"a:step@17"}));
  EXPECT_TRUE(v->animation_frame_pending);  // the frame request stays
  v->clock->advance(1);                     // 24: slot 3
  v->on_animation_timer();
  EXPECT_EQ(log.back(), "a:step@24");
}

TEST_F(AnimationTest, TheClockRunsPastThirtyTwoBits) {
  // Cut to 32 bits this time would be 5000, so both the due time and the logged step time would
  // come out wrong if any part of the path narrowed it.
  const uint64_t late = (uint64_t(1) << 32) + 5000;  // some 49.7 days on
  v->clock->advance(late);
  tool::handle<counted> a = new counted(&log, "a", 2, 16);
  v->on_element_animation(e, a);
  EXPECT_EQ(a->next_time, late + 16);
  v->clock->advance(16);
  v->on_animation_timer();
  EXPECT_EQ(log.back(), "a:step@" + std::to_string(late + 16));
  EXPECT_EQ(a->next_time, late + 32);
}

TEST_F(AnimationTest, HidingEndsFiniteAnimationsAndKeepsTheOthers) {
  struct lasting : counted {
    using counted::counted;
    // Hiding the window asks each animation this question. Answering false keeps it in the chain,
    // while "finite" uses the inherited answer and is stopped with an end event.
    bool stop_on_suspend(html::view*, html::element*) override { return false; }
  };
  tool::handle<counted> finite = new counted(&log, "finite", 50);
  tool::handle<counted> image = new lasting(&log, "image", 50);
  v->show_window(html::WINDOW_SHOWN);
  v->on_element_animation(e, finite);
  v->on_element_animation(e, image);
  v->show_window(html::WINDOW_HIDDEN);
  EXPECT_EQ(chain(), "image");
  EXPECT_EQ(log.back(), "finite:stop");
  EXPECT_EQ(events().back(), "160/0/counted");
  log.clear();
  v->clock->advance(16);
  v->on_animation_timer();
  EXPECT_TRUE(log.empty());  // hidden: no tick
  v->clock->advance(16);
  v->show_window(html::WINDOW_SHOWN);  // showing ticks at once
  // "image" was due at 16 but the hidden tick at 16 passed it over. Showing the window at 32 makes
  // one step, not one for each period missed.
  EXPECT_EQ(log, (std::vector<std::string>{"image:step@32"}));
}

TEST_F(AnimationTest, WithoutANativeWindowTheFirstTickStopsEverything) {
  // This view is deliberately left without attach_window. It has its own document, which TearDown
  // does not know, so the test cuts both links itself at the end.
  tool::handle<dravin_test::test_view> bare = new dravin_test::test_view;
  tool::handle<html::document> d = dravin_test::parse("<div id=x></div>");
  bare->set_doc(d);
  html::element* x = d->find_by_id(u"x");
  tool::handle<counted> a = new counted(&log, "a", 5);
  bare->on_element_animation(x, a);
  bare->clock->advance(16);
  bare->on_animation_timer();
  // The animation had four steps left when it was stopped, so the stop comes from the missing
  // window and not from its own count.
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:step@16", "a:stop"}));
  EXPECT_EQ(x->animations(), nullptr);
  EXPECT_EQ(bare->animated_elements.size(), 0);
  bare->set_doc(nullptr);
  d->set_view(nullptr);
}

TEST_F(AnimationTest, AScriptAnimatorSeesZeroThenOneOnce) {
  tool::handle<html::script_animator> s = new html::script_animator;
  std::vector<double> seen;
  s->step_fn = [&](html::view*, html::element*, double p) {
    seen.push_back(p);
    return true;
  };
  s->duration = 100;
  v->clock->advance(1000);
  EXPECT_TRUE(v->on_element_animation(e, s));
  // Twelve ticks of 16 ms cover 192 ms, well past the duration of 100, so a second call with 1.0
  // would show up in the count.
  for (int t = 0; t < 12; ++t) {
    v->clock->advance(16);
    v->on_animation_timer();
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0.0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0), 1);
  EXPECT_EQ(seen.back(), 1.0);
  // Progress must grow strictly from call to call. The last value is outside the loop because it
  // is already pinned to 1.0 above.
  for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(e->animations(), nullptr);
}

TEST_F(AnimationTest, StoppingTheMiddleOfThreeKeepsTheOthersInOrder) {
  tool::handle<counted> a = new counted(&log, "a", 5), b = new counted(&log, "b", 5), c = new counted(&log, "c", 5);
  v->on_element_animation(e, a);
  v->on_element_animation(e, b);
  v->on_element_animation(e, c);
  EXPECT_EQ(chain(), "c b a");  // the newest at the head
  {
    // An animation already in the chain is not linked again.
    dravin_test::report_recorder reports;
    // Attaching twice is refused with false and one report. Linking "a" again at the head would
    // make the chain run into itself.
    EXPECT_FALSE(v->on_element_animation(e, a));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(chain(), "c b a");
  }
  v->stop_animation(e, b);
  EXPECT_EQ(chain(), "c a");
  EXPECT_EQ(log.back(), "b:stop");
  // A stopped animation takes no more steps; the others go on, once each
  // although the element stands three times in the list.
  log.clear();
  // After its step each is due at 32, which is more than 8 ms beyond 16, so the later walks of
  // this tick find nothing to do.
  v->animation_step(16);
  EXPECT_EQ(log, (std::vector<std::string>{"c:step@16", "a:step@16"}));
  // All of them: the last found first.
  log.clear();
  // A null animation means the whole chain. It reads "c a" at this point, so "a" stops before "c",
  // and the animating state is cleared once the chain is empty.
  v->stop_animation(e, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:stop", "c:stop"}));
  EXPECT_FALSE(uint64_t(e->state) & html::STATE_ANIMATING);
}

TEST_F(AnimationTest, EndCallbacksRunInOrderAndEmptyOnesArePassedOver) {
  tool::handle<counted> a = new counted(&log, "a", 5);
  a->end_callbacks.push([&](html::view*, html::element*, html::animation*) { log.push_back("first"); });
  a->end_callbacks.push(html::animation::end_callback());  // empty: must not end the process
  a->end_callbacks.push([&](html::view*, html::element*, html::animation*) { log.push_back("second"); });
  v->on_element_animation(e, a);
  v->stop_animation(e, a);
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:stop", "first", "second"}));
}

TEST_F(AnimationTest, StyleCallsPassDownTheChainAndFindersFindByKind) {
  tool::handle<html::animation> a = new html::animation, b = new html::animation, c = new html::animation;
  a->next = b;
  // The links are set directly, without the view, so no start or step takes part. The call on `a`
  // has to pass through `b` to `c` and come back with the false of the chain's end.
  b->next = c;
  EXPECT_FALSE(a->apply_style(v, e, nullptr));
  EXPECT_FALSE(c->apply_style(v, e, nullptr));

  tool::handle<html::back_image_animator> back = new html::back_image_animator;
  tool::handle<html::animation> head = new html::animation;
  head->next = back;
  e->set_animations(head);
  // The animator sits behind a head of another class, so the finder must follow `next`. Looking
  // for the fore image class must not match the back image one.
  EXPECT_EQ(html::find_animation(e, html::back_image_animator::class_id()), back.ptr());
  EXPECT_EQ(html::find_animation(e, html::fore_image_animator::class_id()), nullptr);
  e->set_animations(nullptr);
  EXPECT_EQ(html::find_animation(e, html::back_image_animator::class_id()), nullptr);
  a->next = nullptr;
  b->next = nullptr;
  head->next = nullptr;
}

}  // namespace
