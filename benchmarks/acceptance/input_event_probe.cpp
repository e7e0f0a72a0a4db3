// Keystroke to the page's "input" event in dvapp, for
// benchmarks/acceptance/textarea_keys.sh:
//
//   input_event_probe PAGE X Y KEYS BURST
//
// starts dvapp (this build's) on the page on the X server of $DISPLAY,
// waits for its window to paint and stay the same for two seconds, clicks
// the point (X, Y) of its client area (which puts the caret in the field
// there), then types through XTest. The page's "input" handler writes
// "input N" to the window's caption, N the characters typed so far (an
// "input" still queued is replaced by a newer one, which counts them all);
// a key is timed from its press to the caption that counts it, read when
// the window's name changes (the probe hears its property changes: asking
// every top-level window for its name over and over would load the server
// more, and the more so the more windows the desktop has, an input
// method's panel among them).
//
// First KEYS keys one at a time, each after the last one's event (and a
// pause, so that a late repaint is not the next key's); then BURST keys
// 30 ms apart, as a quick typist types, timed from the last press to the
// caption that counts them all. Prints "<median ms> <95th percentile ms>
// <burst lag ms>"; exits 1 when the window never showed or an event did
// not come within ten seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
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

// The window's caption as the desktop reads it (WM_NAME).
std::string caption_of(Display* d, Window w) {
  char* name = nullptr;
  std::string out;
  if (XFetchName(d, w, &name) && name) {
    out = name;
    XFree(name);
  }
  return out;
}

// Waits for the caption "input N" of the window, read each time its name
// changes (the window's property changes are selected); false after ten
// seconds.
bool wait_count(Display* d, Window w, int n) {
  const std::string want = "input " + std::to_string(n);
  const auto limit = steady::now() + std::chrono::seconds(10);
  for (bool changed = true;;) {
    if (changed && caption_of(d, w) == want) return true;
    changed = false;
    while (!XPending(d)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - steady::now()).count();
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      if (left <= 0 || poll(&p, 1, int(left)) <= 0) {
        std::fprintf(stderr, "input_event_probe: the window does not say \"%s\"\n", want.c_str());
        return false;
      }
    }
    XEvent e;
    XNextEvent(d, &e);
    changed = e.type == PropertyNotify && e.xproperty.window == w && e.xproperty.atom == XA_WM_NAME;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: input_event_probe PAGE X Y KEYS BURST\n");
    return 2;
  }
  const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), keys = std::atoi(argv[4]), burst = std::atoi(argv[5]);
  Display* d = open_xtest_display("input_event_probe");
  if (!d) return 1;
  const pid_t pid = spawn_quiet({DVAPP_PATH, argv[1]});
  if (pid < 0) return 1;
  int result = 1;
  std::vector<double> times;
  if (const Window w = click_when_still(d, x, y)) {
    XSelectInput(d, w, PropertyChangeMask);
    bool ok = true;
    int typed = 0;
    for (int i = 0; i < keys && ok; ++i) {
      const KeySym sym = XK_a + i % 26;
      const auto pressed = steady::now();
      key(d, sym, true);
      ok = wait_count(d, w, ++typed);
      if (ok) times.push_back(ms_since(pressed));
      key(d, sym, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    double lag = 0;
    if (ok && burst > 0) {
      auto last = steady::now();
      for (int i = 0; i < burst; ++i) {
        if (i) std::this_thread::sleep_until(last + std::chrono::milliseconds(30));
        last = steady::now();
        const KeySym sym = XK_a + i % 26;
        key(d, sym, true);
        key(d, sym, false);
      }
      typed += burst;
      ok = wait_count(d, w, typed);
      lag = ms_since(last);
    }
    if (ok && !times.empty()) {
      std::printf("%.2f %.2f %.1f\n", percentile(times, 0.5), percentile(times, 0.95), lag);
      result = 0;
    }
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  return result;
}
