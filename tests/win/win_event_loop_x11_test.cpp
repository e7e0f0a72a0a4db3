// The application's loop on a real X server (a private Xvfb), as dvapp
// runs it: a burst of 4,000 WebSocket messages from a loopback server is
// delivered message by message, with the page's timers and the window's
// input between them and no handler stopped by the watchdog while a key
// waits; an open socket with nothing to say, and a blank page, let the
// loop sleep (the loop's own counters of idle steps and waits).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/html/base/html_engine_options.h"
#include "engine/win/win_application.h"
#include "engine/win/win_window.h"
#include "platform/window/pl_window.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_window.h"
#include "tests/support/window_loop.h"
#include "tests/support/ws_burst_server.h"
#include "tests/support/x11_screen.h"

namespace {

using dravin_test::eval_in;
using steady = std::chrono::steady_clock;

class X11EventLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 320, 240);
    if (!own) return;
    dravin_test::use_recording_application();
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (platform::window_headless()) GTEST_SKIP() << "the layer did not reach the X server";
  }
  void TearDown() override {
    html::options().script_time_limit_ms.store(5000);
    if (h && IsWindow(h)) DestroyWindow(h);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
  }
  // A shown window with the page, mapped and painted.
  void open(const std::string& markup) {
    h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 20, 20, 240, 160, nullptr, u"loop");
    ASSERT_NE(h, nullptr);
    w = mswin::window_from_hwnd(h);
    dravin_test::load_markup(w, "file:///app/loop.htm", markup);
    ShowWindow(h, SW_SHOWNORMAL);
    run_until([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(own, platform::x_window(h), &a) && a.map_state == IsViewable &&
             !GetUpdateRect(h, nullptr, FALSE);
    });
  }
  // The application's own loop (idle step, waits and all) until `done`
  // holds or the time passes; false then. A thread timer makes the loop
  // look again every `check` ms, so that a loop with nothing else to do
  // still ends.
  template <class F>
  bool run_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(20), UINT check = 50) {
    struct state {
      F* done;
      steady::time_point end;
      bool met = false;
    } st{&done, steady::now() + limit};
    const uintptr_t timer = SetTimer(nullptr, 0, check, [](HWND, UINT, uintptr_t, DWORD) {});
    mswin::app()->run_nested(
        [](void* d) {
          state& s = *static_cast<state*>(d);
          s.met = (*s.done)();
          return !s.met && steady::now() < s.end;
        },
        &st);
    KillTimer(nullptr, timer);
    return st.met;
  }
  // Runs the loop for the time with nothing to wake it but what the page
  // and the dispatcher do (one timer ends it); the idle steps and waits it
  // made meanwhile.
  platform::loop_counters quiet_for(std::chrono::milliseconds time) {
    const platform::loop_counters before = platform::loop_counts();
    run_until([] { return false; }, time, UINT(time.count()));
    const platform::loop_counters after = platform::loop_counts();
    return platform::loop_counters{after.idle_steps - before.idle_steps, after.waits - before.waits};
  }
  std::string js(const std::string& code) { return eval_in(w, code); }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  HWND h = nullptr;
  tool::handle<mswin::window> w;
};

// The server writes 4,000 messages at once; each handler takes 2 ms and
// has two steps (it counts the message, then shows it). A key is pressed
// again and again while they come, and the watchdog's limit is short: no
// handler is stopped (every message is counted and shown, in order), and
// the page's 16 ms interval keeps ticking through the burst.
TEST_F(X11EventLoop, ABurstOfMessagesTakesTurnsWithTheTimersAndTheInput) {
  dravin_test::ws_burst_server peer;
  ASSERT_GT(peer.port(), 0);
  html::options().script_time_limit_ms.store(1000);
  open("<html><body><p id=line>none</p></body></html>");
  js("globalThis.r = {got: 0, shown: 0, wrong: 0, split: 0, beats: 0, gap: 0, keys: 0, done: false};"
     "let last = 0;"
     "setInterval(() => { const n = Date.now(); if (last) r.gap = Math.max(r.gap, n - last); last = n; ++r.beats;"
     "  if (r.got != r.shown) ++r.split }, 16);"
     "document.on('keydown', () => { ++r.keys });"
     "const line = document.getElementById('line');"
     "const ws = new WebSocket('" +
     peer.url() +
     "');"
     "ws.onopen = () => { last = Date.now(); ws.send('burst 4000') };"
     "ws.onmessage = e => {"
     "  if (e.data != 'line ' + r.got) ++r.wrong;"
     "  ++r.got;"
     "  const s = Date.now(); while (Date.now() - s < 2) {}"
     "  line.textContent = e.data; ++r.shown;"
     "  if (r.shown == 4000) { r.gap = Math.max(r.gap, Date.now() - last); r.done = true; ws.send('done') }"
     "};"
     "'ok'");
  // presses wait in the queue all through the burst
  std::atomic<bool> pressing{true};
  std::thread presser([&] {
    while (pressing) {
      PostMessageW(h, WM_KEYDOWN, 'A', 1);
      PostMessageW(h, WM_KEYUP, 'A', 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const bool done = run_until([&] { return js("r.done") == "true"; }, std::chrono::seconds(90));
  pressing = false;
  presser.join();
  EXPECT_TRUE(done) << js("JSON.stringify(r)");
  EXPECT_EQ(js("r.got + '/' + r.shown + '/' + r.wrong"), "4000/4000/0") << "every message counted and shown, in order";
  EXPECT_EQ(js("r.split"), "0") << "no handler stopped between its steps";
  EXPECT_EQ(js("line.textContent"), "line 3999");
  // a 2-core machine under the sanitizers paints this page in well under
  // a second; the burst held everything for its whole length before
  EXPECT_LT(std::stoi(js("r.gap")), 1500) << "the interval kept ticking: " << js("JSON.stringify(r)");
  EXPECT_GT(std::stoi(js("r.beats")), 20) << js("JSON.stringify(r)");
  EXPECT_GT(std::stoi(js("r.keys")), 0) << "the presses reached the page during the burst";
  EXPECT_TRUE(run_until([&] { return !peer.received().empty(); }, std::chrono::seconds(10)));
  js("ws.close()");
}

// Once open, a socket whose server says nothing costs the loop no turns:
// it sleeps on the dispatcher's descriptor instead of looking at it.
TEST_F(X11EventLoop, AnOpenSocketLetsTheLoopSleep) {
  dravin_test::ws_burst_server peer;
  ASSERT_GT(peer.port(), 0);
  open("<html><body>socket</body></html>");
  js("globalThis.ws = new WebSocket('" + peer.url() + "'); 'ok'");
  ASSERT_TRUE(run_until([&] { return js("ws.readyState") == "1"; })) << "the socket opened";
  run_until([] { return false; }, std::chrono::milliseconds(300));  // the open's own work settles
  const platform::loop_counters seen = quiet_for(std::chrono::seconds(2));
  EXPECT_LT(seen.waits, 100u) << "under 50 wake-ups a second; idle steps " << seen.idle_steps;
  EXPECT_LT(seen.idle_steps, 100u) << "waits " << seen.waits;
  js("ws.close()");
}

// A blank page asks nothing of the loop: over two seconds it hardly wakes.
TEST_F(X11EventLoop, ABlankPageLetsTheLoopSleep) {
  open("<html><body></body></html>");
  run_until([] { return false; }, std::chrono::milliseconds(300));
  const platform::loop_counters seen = quiet_for(std::chrono::seconds(2));
  EXPECT_LE(seen.waits, 6u) << "idle steps " << seen.idle_steps;
  EXPECT_LE(seen.idle_steps, 6u) << "waits " << seen.waits;
}

}  // namespace
