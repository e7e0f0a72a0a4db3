// An input to its first frame, in dvapp or in headful Chromium (a black-box
// peer on the same X server), for benchmarks/acceptance/positioned_boxes.sh:
//
//   frame_probe dvapp|chromium PAGE key|wheel X Y COUNT
//
// starts the program on the page on the X server of $DISPLAY (dvapp: this
// build's; Chromium: an application window of 640 x 480 at the screen's
// corner, a profile of its own in a temporary folder), waits for its
// window to paint and stay the same for two seconds, moves the pointer to
// the point (X, Y) of its client area and then sends COUNT inputs through
// XTest, one at a time: a press of the Right key, or a notch of the wheel
// down. Each is timed from its press to the first capture of the window
// that differs from the one before it, and followed by a pause, so that a
// late repaint of one input is not the next one's. Prints "<median ms>
// <95th percentile ms>"; exits 1 when the window never showed or an input
// changed nothing within two seconds.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The first mapped top-level window of class "Chromium" big enough to be
// the page's (the browser also maps tiny helper windows), or 0.
Window find_chromium_window(Display* d) {
  Window root_ret, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) continue;
    XWindowAttributes a{};
    if (hint.res_class && std::string(hint.res_class) == "Chromium" && XGetWindowAttributes(d, children[i], &a) &&
        a.map_state == IsViewable && a.width >= 100 && a.height >= 100)
      found = children[i];
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  if (children) XFree(children);
  return found;
}

int usage() {
  std::fprintf(stderr, "usage: frame_probe dvapp|chromium PAGE key|wheel X Y COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) return usage();
  const std::string program = argv[1], page = argv[2], input = argv[3];
  const int x = std::atoi(argv[4]), y = std::atoi(argv[5]), count = std::atoi(argv[6]);
  if ((program != "dvapp" && program != "chromium") || (input != "key" && input != "wheel")) return usage();
  Display* d = open_xtest_display("frame_probe");
  if (!d) return 1;
  std::string profile;
  std::vector<std::string> args;
  if (program == "dvapp") {
    args = {DVAPP_PATH, page};
  } else {
    char dir_template[] = "/tmp/frame_probe_XXXXXX";
    profile = mkdtemp(dir_template);
    args = {"/usr/bin/chromium",
            "--no-first-run",
            "--no-default-browser-check",
            "--test-type",
            "--disable-features=Translate",
            "--password-store=basic",
            "--force-device-scale-factor=1",
            "--window-position=0,0",
            "--window-size=640,480",
            "--user-data-dir=" + profile + "/profile",
            "--app=file://" + page};
    if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
  }
  const pid_t pid = spawn_quiet(args);
  if (pid < 0) return 1;
  int result = 1;
  std::vector<double> times;
  const std::function<Window(Display*)> find =
      program == "chromium" ? std::function<Window(Display*)>(find_chromium_window) : std::function<Window(Display*)>();
  if (const Window w = wait_until_still(d, std::chrono::seconds(2), find)) {
    move_to(d, w, x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
      const std::string before = capture(d, w);
      const auto pressed = steady::now();
      if (input == "key")
        key(d, XK_Right, true);
      else
        button(d, 5, true);
      ok = false;
      while (steady::now() - pressed < std::chrono::seconds(2)) {
        if (capture(d, w) != before) {
          times.push_back(ms_since(pressed));
          ok = true;
          break;
        }
      }
      if (input == "key")
        key(d, XK_Right, false);
      else
        button(d, 5, false);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (ok && !times.empty()) {
      std::printf("%.2f %.2f\n", percentile(times, 0.5), percentile(times, 0.95));
      result = 0;
    }
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (!profile.empty()) std::system(("rm -rf '" + profile + "'").c_str());
  XCloseDisplay(d);
  return result;
}
