// What the input probes (keystroke_probe, click_probe) do with dvapp's
// window on the X server of $DISPLAY: capture what it shows, wait for it
// to paint and then stay the same (a large document loads meanwhile), and
// click a point of its client area through XTest. Times are read on the
// steady clock.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x11_windows.h"

namespace dravin_bench {

using steady = std::chrono::steady_clock;

// The window's pixels as they show on the screen; empty when nothing of it
// can be read.
inline std::string capture(Display* d, Window w) {
  XImage* img = dravin_test::window_screen_image(d, w);
  if (!img) return std::string();
  std::string out(size_t(img->bytes_per_line) * size_t(img->height), '\0');
  std::memcpy(out.data(), img->data, out.size());
  XDestroyImage(img);
  return out;
}

// Waits (at most a minute) for the window `find` answers (by default the
// engine's) to show and then look the same for `still`; the window, or 0
// when it never painted.
inline Window wait_until_still(Display* d, std::chrono::milliseconds still,
                               const std::function<Window(Display*)>& find = {}) {
  Window w = 0;
  std::string last;
  auto still_since = steady::now();
  for (const auto limit = steady::now() + std::chrono::seconds(60); steady::now() < limit;) {
    if (!w) w = find ? find(d) : dravin_test::find_engine_window(d, true);
    if (w) {
      const std::string now = capture(d, w);
      if (now != last || now.empty()) {
        last = now;
        still_since = steady::now();
      } else if (steady::now() - still_since > still) {
        return w;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// Moves the pointer to the point of the window's client area.
inline void move_to(Display* d, Window w, int x, int y) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, w, &a);
  Window child = 0;
  int rx = 0, ry = 0;
  XTranslateCoordinates(d, w, a.root, x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
  XFlush(d);
}

inline void button(Display* d, unsigned which, bool down) {
  XTestFakeButtonEvent(d, which, down ? True : False, CurrentTime);
  XFlush(d);
}

// The display of $DISPLAY when it has XTest; null, with a line on stderr
// naming the probe, when it does not.
inline Display* open_xtest_display(const char* probe) {
  Display* d = XOpenDisplay(nullptr);
  int ev = 0, er = 0, major = 0, minor = 0;
  if (!d || !XTestQueryExtension(d, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "%s: no display with XTest\n", probe);
    if (d) XCloseDisplay(d);
    return nullptr;
  }
  return d;
}

// Once the window painted and stayed the same for two seconds: a click at
// the point of its client area (which puts the caret in the field there)
// and half a second for it to take effect. The window, or 0 when it never
// painted.
inline Window click_when_still(Display* d, int x, int y) {
  const Window w = wait_until_still(d, std::chrono::seconds(2));
  if (!w) return 0;
  move_to(d, w, x, y);
  button(d, 1, true);
  button(d, 1, false);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return w;
}

// The value at the fraction p (0 to 1) of the sorted times; v is not empty.
inline double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

inline double ms_since(steady::time_point t) {
  return std::chrono::duration<double, std::milli>(steady::now() - t).count();
}

}  // namespace dravin_bench
