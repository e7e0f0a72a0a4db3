// A click to its whole repaint in dvapp, for benchmarks/acceptance/
// table_sort.sh:
//
//   click_probe PAGE X Y CLICKS [ARG...]
//
// starts dvapp (this build's) on the page, with the further arguments (a
// back-end switch), on the X server of $DISPLAY,
// waits for its window to paint and stay the same for two seconds, then
// clicks the point (X, Y) of its client area CLICKS times through XTest.
// Each click is timed from its press to the last change of the window's
// captures before they stay the same for half a second: a click may
// repaint in steps (a caption first, the rows later), and the repaint the
// user waits for is the last one. Prints "<median ms> <largest ms>"; exits
// 1 when the window never showed or a click changed nothing within five
// seconds.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/acceptance/probe_spawn.h"
#include "benchmarks/acceptance/probe_window.h"

namespace {

using namespace dravin_bench;

constexpr auto settled_after = std::chrono::milliseconds(500);

// The time from `pressed` to the window's last change before it settled;
// a negative value when nothing changed within five seconds.
double until_settled(Display* d, Window w, const std::string& before, steady::time_point pressed) {
  std::string last = before;
  double changed_at = -1;
  auto still_since = steady::now();
  while (steady::now() - pressed < std::chrono::seconds(5)) {
    const std::string now = capture(d, w);
    if (now != last) {
      last = now;
      changed_at = ms_since(pressed);
      still_since = steady::now();
    } else if (changed_at >= 0 && steady::now() - still_since > settled_after) {
      break;
    }
  }
  return changed_at;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: click_probe PAGE X Y CLICKS [ARG...]\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), clicks = std::atoi(argv[4]);
  Display* d = open_xtest_display("click_probe");
  if (!d) return 1;
  std::vector<std::string> args = {DVAPP_PATH, argv[1]};
  for (int i = 5; i < argc; ++i) args.push_back(argv[i]);
  const pid_t pid = spawn_quiet(args);
  if (pid < 0) return 1;
  int result = 1;
  std::vector<double> times;
  if (const Window w = wait_until_still(d, std::chrono::seconds(2))) {
    move_to(d, w, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bool ok = true;
    for (int i = 0; i < clicks && ok; ++i) {
      const std::string before = capture(d, w);
      const auto pressed = steady::now();
      button(d, 1, true);
      button(d, 1, false);
      const double ms = until_settled(d, w, before, pressed);
      ok = ms >= 0;
      if (ok) times.push_back(ms);
    }
    if (ok && !times.empty()) {
      std::printf("%.1f %.1f\n", percentile(times, 0.5), *std::max_element(times.begin(), times.end()));
      result = 0;
    }
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  return result;
}
