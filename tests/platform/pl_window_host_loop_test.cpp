// The loop of a program that keeps its own, without a display: the one
// descriptor it watches becomes readable for work posted from another
// thread, a window timer fallen due, an added descriptor and what the idle
// step left, and stays quiet otherwise; a step dispatches what is ready,
// runs the idle step, never waits, gives a queue that never runs dry back,
// and reports the quit message with its code.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/window/pl_window.h"

namespace {

using steady = std::chrono::steady_clock;

std::vector<UINT> seen;  // what the procedure received, in order
bool repost = false;     // each WM_USER posts the next one

LRESULT record_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= WM_USER || m == WM_TIMER) seen.push_back(m);
  if (m == WM_USER && repost) PostMessageW(h, WM_USER, 0, 0);
  return DefWindowProcW(h, m, wp, lp);
}

// Whether the descriptor is readable within the time.
bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

// The steps a program hands over: an idle step that counts its turns, and
// the wait it asks for.
struct idle_state {
  int turns = 0;
  int wait = -1;
};
platform::loop_steps steps_of(idle_state& s) {
  platform::loop_steps steps;
  steps.idle = [](void* d) { ++static_cast<idle_state*>(d)->turns; };
  steps.wait_ms = [](void* d) { return static_cast<idle_state*>(d)->wait; };
  steps.data = &s;
  return steps;
}

class HostLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = record_proc;
    cls.lpszClassName = u"HostLoopWindow";
    ASSERT_NE(RegisterClassExW(&cls), 0);
  }
  void SetUp() override {
    seen.clear();
    repost = false;
    h = CreateWindowExW(0, u"HostLoopWindow", u"h", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                        nullptr);
    ASSERT_NE(h, nullptr);
    fd = platform::loop_descriptor();
    ASSERT_GE(fd, 0);
    // Whatever an earlier case left is done first.
    idle_state s;
    while (readable(fd, 0)) platform::loop_step(steps_of(s), nullptr);
    seen.clear();
  }
  void TearDown() override {
    DestroyWindow(h);
    idle_state s;
    while (readable(fd, 0)) platform::loop_step(steps_of(s), nullptr);
  }
  HWND h = nullptr;
  int fd = -1;
};

// The same descriptor every time; quiet while nothing waits, so that the
// program sleeps.
TEST_F(HostLoop, TheDescriptorIsQuietWhileNothingWaits) {
  EXPECT_EQ(platform::loop_descriptor(), fd);
  idle_state s;
  EXPECT_EQ(platform::loop_wait_ms(steps_of(s)), -1);
  EXPECT_FALSE(platform::loop_step(steps_of(s), nullptr));
  EXPECT_EQ(s.turns, 1);
  EXPECT_FALSE(readable(fd, 50));
}

// A post from another thread wakes the descriptor; a step dispatches it in
// order and leaves the descriptor quiet again.
TEST_F(HostLoop, WorkFromAnotherThreadWakesTheDescriptor) {
  std::thread poster([this] {
    PostMessageW(h, WM_USER + 1, 0, 0);
    PostMessageW(h, WM_USER + 2, 0, 0);
  });
  poster.join();
  ASSERT_TRUE(readable(fd, 5000));
  idle_state s;
  EXPECT_EQ(platform::loop_wait_ms(steps_of(s)), 0);
  EXPECT_FALSE(platform::loop_step(steps_of(s), nullptr));
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_FALSE(readable(fd, 0));
}

// A window timer: the wait the step leaves is the timer's, and the
// descriptor wakes when it falls due (the timer inside it), not before.
TEST_F(HostLoop, ATimerFallenDueWakesTheDescriptor) {
  ASSERT_NE(SetTimer(h, 5, 1000, nullptr), 0u);
  idle_state s;
  const auto start = steady::now();
  platform::loop_step(steps_of(s), nullptr);
  const int wait = platform::loop_wait_ms(steps_of(s));
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 1000);
  EXPECT_FALSE(readable(fd, 100));
  ASSERT_TRUE(readable(fd, 10000));
  EXPECT_GE(steady::now() - start, std::chrono::milliseconds(990));
  platform::loop_step(steps_of(s), nullptr);
  EXPECT_EQ(seen, std::vector<UINT>{WM_TIMER});
  KillTimer(h, 5);
}

// What the idle step leaves (its wait 0) is work now: the descriptor says
// so at once; its wait of a second is the longest the program may sleep.
TEST_F(HostLoop, TheIdleStepsWaitIsTheDescriptors) {
  idle_state s;
  s.wait = 0;
  platform::loop_step(steps_of(s), nullptr);
  EXPECT_EQ(platform::loop_wait_ms(steps_of(s)), 0);
  EXPECT_TRUE(readable(fd, 0));
  s.wait = 1000;
  platform::loop_step(steps_of(s), nullptr);
  EXPECT_EQ(platform::loop_wait_ms(steps_of(s)), 1000);
  EXPECT_FALSE(readable(fd, 100));
  EXPECT_TRUE(readable(fd, 10000));
}

// A descriptor the layer is told to wait on (the dispatcher's) wakes the
// set while it is readable, and no longer once it is taken out.
TEST_F(HostLoop, AnAddedDescriptorWakesTheSet) {
  const int extra = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ASSERT_GE(extra, 0);
  platform::add_wait_fd(extra);
  EXPECT_FALSE(readable(fd, 0));
  const uint64_t one = 1;
  ASSERT_EQ(write(extra, &one, sizeof one), ssize_t(sizeof one));
  EXPECT_TRUE(readable(fd, 5000));
  platform::remove_wait_fd(extra);
  idle_state s;
  platform::loop_step(steps_of(s), nullptr);
  EXPECT_FALSE(readable(fd, 0));
  close(extra);
}

// The quit message ends the loop with its code, after what was posted
// before it; the idle step does not run then.
TEST_F(HostLoop, TheQuitMessageIsReportedWithItsCode) {
  PostMessageW(h, WM_USER + 3, 0, 0);
  PostQuitMessage(7);
  idle_state s;
  int code = -1;
  EXPECT_TRUE(platform::loop_step(steps_of(s), &code));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(seen, std::vector<UINT>{WM_USER + 3});
  EXPECT_EQ(s.turns, 0);
  EXPECT_FALSE(platform::loop_step(steps_of(s), &code));
}

// A queue that never runs dry (each message posts the next) does not keep
// the step: it returns after its slice, the idle step run, and the
// descriptor says there is more.
TEST_F(HostLoop, AQueueThatNeverRunsDryGivesTheProgramItsTurn) {
  repost = true;
  PostMessageW(h, WM_USER, 0, 0);
  idle_state s;
  const auto start = steady::now();
  EXPECT_FALSE(platform::loop_step(steps_of(s), nullptr));
  EXPECT_LT(steady::now() - start, std::chrono::seconds(5));
  EXPECT_GT(seen.size(), 1u);
  EXPECT_EQ(s.turns, 1);
  EXPECT_TRUE(readable(fd, 0));
  repost = false;
}

}  // namespace
