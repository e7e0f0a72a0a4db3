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
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/acceptance/probe_spawn.h"
#include "tests/support/x11_windows.h"

extern char** environ;

namespace {

using steady = std::chrono::steady_clock;

// The window's pixels as they show on the screen.
std::string capture(Display* d, Window w) {
  XImage* img = dravin_test::window_screen_image(d, w);
  if (!img) return std::string();
  std::string out(size_t(img->bytes_per_line) * size_t(img->height), '\0');
  std::memcpy(out.data(), img->data, out.size());
  XDestroyImage(img);
  return out;
}

void key(Display* d, KeySym sym, bool down) {
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down ? True : False, CurrentTime);
  XFlush(d);
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: keystroke_probe PAGE X Y KEYS\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), keys = std::atoi(argv[4]);
  Display* d = XOpenDisplay(nullptr);
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!d || !XTestQueryExtension(d, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "keystroke_probe: no display with XTest\n");
    return 1;
  }
  const pid_t pid = dravin_bench::spawn_quiet({DVAPP_PATH, argv[1]});
  if (pid < 0) return 1;
  int result = 1;
  std::vector<double> times;
  Window w = 0;
  // shown, then the same for two seconds
  std::string last;
  auto still_since = steady::now();
  for (const auto limit = steady::now() + std::chrono::seconds(60); steady::now() < limit;) {
    if (!w) w = dravin_test::find_engine_window(d, true);
    if (w) {
      const std::string now = capture(d, w);
      if (now != last || now.empty()) {
        last = now;
        still_since = steady::now();
      } else if (steady::now() - still_since > std::chrono::seconds(2)) {
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (w && !last.empty()) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    Window child = 0;
    int rx = 0, ry = 0;
    XTranslateCoordinates(d, w, a.root, x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    bool ok = true;
    for (int i = 0; i < keys && ok; ++i) {
      const std::string before = capture(d, w);
      const KeySym sym = XK_a + i % 26;
      const auto pressed = steady::now();
      key(d, sym, true);
      ok = false;
      while (steady::now() - pressed < std::chrono::seconds(1)) {
        if (capture(d, w) != before) {
          times.push_back(std::chrono::duration<double, std::milli>(steady::now() - pressed).count());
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
