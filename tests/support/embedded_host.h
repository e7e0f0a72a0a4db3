// Test support: the fixture of a test that runs a host program showing the
// engine inside a window of its own toolkit (docs/EMBEDDING.md's GTK and
// SDL hosts) on a private X server. The test looks at the screen through a
// connection of its own and drives the host with XTest (xdotool), waiting
// for what the host prints and what the server shows, never for a fixed
// time.
//
// A derived fixture's SetUp points DISPLAY at `server`, opens `own` on it,
// starts `host` and finds the host's window (`top`, by window_named);
// TearDown stops a host still running and closes `own`. One server serves
// a whole suite.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "tests/support/image_tools.h"
#include "tests/support/peer_process.h"
#include "tests/support/x11_requests.h"
#include "tests/support/xvfb_server.h"

namespace dravin_test {

class embedded_host_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new xvfb_server(800, 600); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void TearDown() override {
    if (host.pid > 0) host.stop();
    if (own) XCloseDisplay(own);
    own = nullptr;
  }

  // Until `done` holds, looking every 20 ms, at most `limit`; false then.
  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The shown top-level window of that title, or 0.
  Window window_named(const char* name) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(own, DefaultRootWindow(own), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* title = nullptr;
      if (XFetchName(own, children[i], &title) && title) {
        if (std::string(title) == name && viewable(children[i])) found = children[i];
        XFree(title);
      }
    }
    if (children) XFree(children);
    return found;
  }
  bool viewable(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(own, w, &a) && a.map_state == IsViewable;
  }
  // The window's corner on the screen.
  std::pair<int, int> origin_of(Window w) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(own, w, DefaultRootWindow(own), 0, 0, &x, &y, &child);
    return {x, y};
  }
  // The screen's pixel at a point of the window.
  unsigned long pixel_in(Window w, int x, int y) {
    const auto [ox, oy] = origin_of(w);
    XImage* img = XGetImage(own, DefaultRootWindow(own), ox + x, oy + y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long p = XGetPixel(img, 0, 0) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
  }
  // xdotool's click at a point of the window.
  void click_in(Window w, int x, int y) {
    const auto [ox, oy] = origin_of(w);
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(ox + x) + " " + std::to_string(oy + y) + " click 1"), 0);
  }
  void keys(const std::string& what) { ASSERT_EQ(run("xdotool " + what), 0); }
  // The host prints the line after what an earlier wait found (a line
  // said again counts anew); false when it does not in time.
  bool wait_for_next(const std::string& line) {
    const bool found = wait_until([&] {
      host.pump();
      return host.output.find(line, read_up_to) != std::string::npos;
    });
    if (found) read_up_to = host.output.find(line, read_up_to) + line.size();
    return found;
  }
  // The host ends at its window's close, with 0 and nothing a sanitizer
  // would say.
  void close_host() {
    send_close_request(own, top);
    int status = -1;
    ASSERT_TRUE(wait_until([&] { return waitpid(host.pid, &status, WNOHANG) == host.pid; })) << host.output;
    host.pid = -1;
    host.pump();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << host.output;
    EXPECT_EQ(host.output.find("Sanitizer"), std::string::npos) << host.output;
    EXPECT_EQ(host.output.find("runtime error"), std::string::npos) << host.output;
  }

  static inline xvfb_server* server = nullptr;
  Display* own = nullptr;
  child host;
  size_t read_up_to = 0;  // what wait_for_next has found so far
  Window top = 0;         // the host's top-level window
};

}  // namespace dravin_test
