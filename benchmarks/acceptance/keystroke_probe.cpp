// Keystroke to repaint in dvapp, for benchmarks/acceptance/keystrokes.sh:
//
//   keystroke_probe PAGE X Y KEYS
//
// starts dvapp (this build's) on the page on the X server of $DISPLAY,
// waits for its window to paint and stay the same for two seconds (a large
// document loads meanwhile), then
// clicks the point (X, Y) of its client area (which puts the caret in the
// field there) and types KEYS characters through XTest, one at a time:
// each is timed from its key press to the first capture of the window
// that differs from the one before it. Prints "<median ms> <95th
// percentile ms>"; exits 1 when the window never showed or a key changed
// nothing within a second.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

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

void key(Display* d, KeySym sym, bool down) {
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
  XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: keystroke_probe PAGE X Y KEYS\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), keys = std::atoi(argv[4]);
  Display* d = open_xtest_display("keystroke_probe");
  if (!d) return 1;
  const pid_t pid = spawn_quiet({DVAPP_PATH, argv[1]});
  if (pid < 0) return 1;
  int result = 1;
  std::vector<double> times;
  if (const Window w = click_when_still(d, x, y)) {
    bool ok = true;
    for (int i = 0; i < keys && ok; ++i) {
      const std::string before = capture(d, w);
      const KeySym sym = XK_a + i % 26;
      const auto pressed = steady::now();
      key(d, sym, true);
      ok = false;
      while (steady::now() - pressed < std::chrono::seconds(1)) {
        if (capture(d, w) != before) {
          times.push_back(ms_since(pressed));
          ok = true;
          break;
        }
      }
      key(d, sym, false);
      // the caret's blink or a late repaint of the same key is not the next key's
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    if (ok && !times.empty()) {
      std::printf("%.2f %.2f\n", percentile(times, 0.5), percentile(times, 0.95));
      result = 0;
    }
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  return result;
}
