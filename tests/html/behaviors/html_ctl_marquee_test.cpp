// The "marquee" behavior: the one-pixel rule of each style, direction and
// play limit (an independent walk of the positions), the pointer's zones,
// the step delays, the settings read at attach, and whole runs of steps on
// an element of the headless view.
#include "engine/html/behaviors/html_ctl_marquee.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/html/behaviors/frame_fixture.h"

namespace {

using namespace html;
using behavior::marquee_advance;
using behavior::marquee_ctl;
using dravin_test::frames::FrameTest;

// Positions of n steps from p (extent 10, window 4), with the plays counted
// at the end: "1 2 ... |plays".
std::string walk(int p, bool forward, int style, int n, tool::int_v limit = tool::int_v()) {
  std::string out;
  int plays = 0;
  for (int i = 0; i < n; ++i) {
    const bool go_on = marquee_advance(p, 10, 4, forward, style, plays, limit);
    out += std::to_string(p) + (go_on ? " " : "! ");
    if (!go_on) break;
  }
  return out + "|" + std::to_string(plays);
}

TEST(MarqueeRule, OnePixelSteps) {
  struct row {
    const char* why;
    int from;
    bool forward;
    int style;
    int steps;
    tool::int_v limit;
    const char* walk;
  } rows[] = {
      {"scroll wraps to -W once past E", 9, true, behavior::MARQUEE_SCROLL, 3, tool::int_v(), "10 -4 -3 |1"},
      {"slide wraps once past E-W", 5, true, behavior::MARQUEE_SLIDE, 3, tool::int_v(), "6 -4 -3 |1"},
      {"alternate turns past E-W", 5, true, behavior::MARQUEE_ALTERNATE, 3, tool::int_v(), "6 7 6 |1"},
      {"scroll backward wraps to E below -W", -3, false, behavior::MARQUEE_SCROLL, 3, tool::int_v(), "-4 10 9 |1"},
      {"slide backward wraps to E below 0", 1, false, behavior::MARQUEE_SLIDE, 3, tool::int_v(), "0 10 9 |1"},
      {"alternate backward turns below 0", 1, false, behavior::MARQUEE_ALTERNATE, 3, tool::int_v(), "0 -1 0 |1"},
      {"the last play puts p back", 5, true, behavior::MARQUEE_SLIDE, 3, tool::int_v(1), "6 6! |1"},
      {"no limit while steered", 5, true, behavior::MARQUEE_SLIDE, 12, tool::int_v(), "6 -4 -3 -2 -1 0 1 2 3 4 5 6 |1"},
  };
  for (const row& r : rows) EXPECT_EQ(walk(r.from, r.forward, r.style, r.steps, r.limit), r.walk) << r.why;
}

TEST(MarqueeRule, ZonesAndDelays) {
  struct row {
    int pos, size, zone;
  } rows[] = {{0, 80, 0},  {9, 80, 0},  {10, 80, 1},   {39, 80, 3}, {40, 80, 4}, {79, 80, 7},
              {80, 80, 8}, {-1, 80, 0}, {-10, 80, -1}, {5, 0, 4},   {5, -3, 4}};
  for (const row& r : rows) EXPECT_EQ(behavior::marquee_zone(r.pos, r.size), r.zone) << r.pos << "/" << r.size;
  EXPECT_EQ(behavior::marquee_delay(1), 48u);
  EXPECT_EQ(behavior::marquee_delay(2), 32u);
  EXPECT_EQ(behavior::marquee_delay(3), 16u);
  EXPECT_EQ(behavior::marquee_delay(0), 0u);
}

class MarqueeTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    behavior::init_marquee_behaviors();
  }
  marquee_ctl* marquee() { return static_cast<marquee_ctl*>(el("m")->find_behavior(tool::make_slice("marquee"))); }
};

TEST_F(MarqueeTest, SettingsAtAttach) {
  struct row {
    const char* attrs;
    const char* settings;  // "h|v forward|reverse speed count style"
  } rows[] = {
      {"", "h forward 2 inf -"},
      {"marquee=vertical marquee-direction=reverse marquee-speed=fast", "v reverse 3 inf -"},
      {"marquee-speed=medium marquee-play-count=3 marquee-style=alternate", "h forward 2 3 2"},
      {"marquee-play-count=x marquee-style=bounce", "h forward 2 0 -"},
      {"marquee-play-count=infinite marquee-speed=slow marquee-style=slide", "h forward 1 inf 1"},
  };
  for (const row& r : rows) {
    page(std::string("<div id=m ") + r.attrs + ">content</div>", "file:///site/page.htm", {{"m", "marquee"}});
    marquee_ctl* m = marquee();
    const std::string got = std::string(m->horizontal ? "h" : "v") + (m->forward ? " forward " : " reverse ") +
                            std::to_string(m->speed) + " " +
                            (m->play_count.is_defined() ? std::to_string(m->play_count.val()) : "inf") + " " +
                            (m->run_style.is_defined() ? std::to_string(m->run_style.val()) : "-");
    EXPECT_EQ(got, r.settings) << r.attrs;
    EXPECT_TRUE(el("m")->runtime_style()) << "the overflow is set at run time";
    TearDown();
    SetUp();
    frames.clear();
  }
}

// Steps on an element with nothing laid out: every step wraps, so every
// step is a play. The run ends at the play limit: 3, or 100 when
// "infinite"; a count of 0 never starts.
TEST_F(MarqueeTest, RunsEndAtTheirPlayLimit) {
  struct row {
    const char* attrs;
    int steps_until_end;  // 0: it never starts
  } rows[] = {{"marquee-play-count=3", 3}, {"", 100}, {"marquee-play-count=0", 0}};
  for (const row& r : rows) {
    page(std::string("<div id=m ") + r.attrs + ">content</div>", "file:///site/page.htm", {{"m", "marquee"}});
    marquee_ctl* m = marquee();
    m->draw_content(v, el("m"), nullptr, gool::geom::point_t<int>());
    v->run_tasks();
    EXPECT_EQ(m->is_running(el("m")), r.steps_until_end > 0) << r.attrs;
    int steps = 0;
    while (m->is_running(el("m")) && steps < 1000) {
      ++steps;
      const uint32_t delay = m->step(v, el("m"), 0);
      if (delay == 0) break;
      EXPECT_EQ(delay, 32u);
    }
    EXPECT_EQ(steps, r.steps_until_end) << r.attrs;
    EXPECT_FALSE(m->is_running(el("m"))) << r.attrs;
    TearDown();
    SetUp();
    frames.clear();
  }
}

// The pointer over the middle pauses (48 ms, no move); over the first
// eighth it runs backward fast; leaving restores the settings; an element
// of no width takes a move without fault and pauses.
TEST_F(MarqueeTest, PointerZones) {
  page("<div id=m marquee-style=alternate>content</div>", "file:///site/page.htm", {{"m", "marquee"}});
  marquee_ctl* m = marquee();
  auto move = [&](int x) {
    event_mouse evt(el("m"), 2, gool::geom::point_t<int>(x, 0), 0, 0, 4);
    evt.pos = gool::geom::point_t<int>(x, 0);
    EXPECT_FALSE(m->on_mouse(*v, el("m"), evt));
  };
  move(10);  // the element has no width: the middle zone
  EXPECT_EQ(m->hover_speed.val(), 0);
  EXPECT_EQ(m->step(v, el("m"), 0), 48u);
  m->hover_speed = 3;
  m->hover_forward = 0;
  EXPECT_EQ(m->step(v, el("m"), 0), 16u);
  event_mouse leave(el("m"), 1, gool::geom::point_t<int>(0, 0), 0, 0, 4);
  m->on_mouse(*v, el("m"), leave);
  EXPECT_TRUE(m->hover_speed.is_undefined());
  EXPECT_TRUE(m->hover_forward.is_undefined());
  EXPECT_EQ(m->step(v, el("m"), 0), 32u);
}

}  // namespace
