// "swipe" and "swipe-touch" on the headless view and its clock: which
// strokes become swipe events (176, the direction as reason), that a press
// swipes once, that every handler leaves the events to others, and the
// inertia velocity of the newest steps.
#include "engine/html/behaviors/html_ctl_swipe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/html/behaviors/frame_fixture.h"

namespace {

using namespace html;
using behavior::swipe_touch_ctl;
using dravin_test::frames::FrameTest;

struct move {
  int x, y;     // the pointer's travel for the step
  uint32_t ms;  // the time it takes
};

class SwipeTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    behavior::init_swipe_behaviors();
  }
  ctl* behavior_of(const char* name) { return el("s")->find_behavior(tool::make_slice(name)); }
  bool mouse(ctl* b, uint32_t code, gool::geom::point_t<int> at, uint32_t buttons = 1) {
    event_mouse evt(el("t"), code, at, buttons, 0, 4);
    evt.pos = at;
    return b->on_mouse(*v, el("s"), evt);
  }
  // A press, the moves and the release; the reasons of the swipes posted.
  std::string stroke(const char* name, const std::vector<move>& moves) {
    ctl* b = behavior_of(name);
    gool::geom::point_t<int> at(200, 200);
    EXPECT_FALSE(mouse(b, 4, at));
    for (const move& m : moves) {
      v->clock->advance(m.ms);
      at = gool::geom::point_t<int>(at.x + m.x, at.y + m.y);
      EXPECT_FALSE(mouse(b, 2, at));
    }
    EXPECT_FALSE(mouse(b, 3, at));
    std::string out;
    for (const tool::handle<event>& e : v->posted)
      if (e->event_code() == 176) {
        const event_behavior& evt = static_cast<const event_behavior&>(*e);
        out +=
            (out.empty() ? "" : " ") + std::to_string(evt.reason) + "@" + dravin_test::frames::frame_id_of(evt.target);
      }
    v->posted.clear();
    return out;
  }
};

TEST_F(SwipeTest, StrokesAndSwipes) {
  const move right{20, 1, 10}, left{-20, 0, 10}, down{0, 30, 50}, up{2, -30, 50};
  struct row {
    const char* why;
    std::vector<move> moves;
    const char* swipes;
  } rows[] = {
      {"four fast straight steps right", {right, right, right, right}, "6@t"},
      {"three are not enough", {right, right, right}, ""},
      {"left", {left, left, left, left}, "4@t"},
      {"one step of 900 ms", {right, right, {20, 0, 900}, right}, ""},
      {"one step of 800 ms still counts", {right, right, {20, 0, 800}, right}, "6@t"},
      {"a diagonal step", {right, right, {20, 7, 10}, right}, ""},
      {"down", {down, down, down, down}, "2@t"},
      {"up", {up, up, up, up}, "8@t"},
      {"a vertical step of 300 ms", {down, down, {0, 30, 300}, down}, ""},
      {"one swipe a press", {right, right, right, right, right, right}, "6@t"},
  };
  for (const row& r : rows) {
    page("<div id=s><p id=t>x</p></div>", "file:///site/page.htm", {{"s", "swipe"}});
    EXPECT_EQ(stroke("swipe", r.moves), r.swipes) << r.why;
    EXPECT_EQ(v->get_capture(), nullptr) << r.why << ": the release lets the capture go";
    TearDown();
    SetUp();
    frames.clear();
  }
  // "swipe-touch" takes no input at all.
  page("<div id=s><p id=t>x</p></div>", "file:///site/page.htm", {{"s", "swipe-touch"}});
  EXPECT_EQ(stroke("swipe-touch", {right, right, right, right}), "");
}

TEST(SwipeVelocity, NewestStepsClamped) {
  struct row {
    std::vector<behavior::swipe_sample> pushed;  // oldest first
    float x, y;
  } rows[] = {
      {{}, 0, 0},
      {{{10, 0, 10}, {20, -5, 10}}, 1.5f, -0.25f},
      {{{1, 0, 1}, {100, 0, 10}, {-9, 0, 3}, {40, 40, 0}}, 1.0f, 1.0f},  // the oldest left out; 0 ms counts as 1
  };
  for (const row& r : rows) {
    swipe_touch_ctl s;
    for (const behavior::swipe_sample& p : r.pushed) s.samples.push(p);
    const gool::geom::point_t<float> vel = s.average_velocity(3);
    EXPECT_FLOAT_EQ(vel.x, r.x);
    EXPECT_FLOAT_EQ(vel.y, r.y);
  }
  // A full ring keeps the newest sixteen.
  behavior::sample_ring ring;
  for (int i = 0; i < 20; ++i) ring.push(behavior::swipe_sample{i, 0, 1});
  EXPECT_EQ(ring.size(), 16);
  EXPECT_EQ(ring[0].dx, 19);
  EXPECT_EQ(ring[15].dx, 4);
}

}  // namespace
