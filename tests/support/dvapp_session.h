// Test support: one dvapp showing a page on a private X server, seen and
// driven from the test's own Xlib connection: the window's caption (where
// test pages log), clicks and pointer moves through xdotool at window
// coordinates, the window's pixels, and screenshots written as PNGs to look
// at ($DRAVIN_TEST_PNG_DIR or $TMPDIR). The program ends with the session
// (SIGTERM, then SIGKILL after 5 s).
// GoogleTest comes before the X headers in the tests, whose macros would
// otherwise rename its declarations.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/x11_windows.h"

extern char** environ;

namespace dravin_test {

// Polls `done` every 25 ms until it holds or the time is up.
template <class F> bool wait_until(F done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return done();
}

inline std::string png_dir() {
  const char* d = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!d) d = std::getenv("TMPDIR");
  return d ? d : "/tmp";
}

// The desktop's resolution setting as the platform reads it (the root's
// resource database, "Xft.dpi"), for the programs started after it.
inline void set_desktop_dpi(Display* d, int dpi) {
  const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
  XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.c_str()), int(resources.size()));
  XSync(d, False);
}

class dvapp_session {
 public:
  // Starts the program on the page, on the display; the options (such as
  // "dravin-gfx=d2d") come before the page.
  dvapp_session(const std::string& display, std::string program, std::string page,
                std::vector<std::string> options = {}) {
    setenv("DISPLAY", display.c_str(), 1);
    own = XOpenDisplay(display.c_str());
    std::vector<char*> argv{program.data()};
    for (std::string& o : options) argv.push_back(o.data());
    argv.push_back(page.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
  }
  ~dvapp_session() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      if (!wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    if (own) XCloseDisplay(own);
  }
  dvapp_session(const dvapp_session&) = delete;
  dvapp_session& operator=(const dvapp_session&) = delete;

  // Waits for the engine's window to be shown; its origin on the screen.
  bool shown(std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (!own || pid <= 0) return false;
    const bool ok = wait_until(
        [&] {
          win = find_engine_window(own);
          XWindowAttributes a{};
          return win && XGetWindowAttributes(own, win, &a) && a.map_state == IsViewable;
        },
        limit);
    Window child = 0;
    if (ok) XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
    return ok;
  }
  std::string caption() {
    char* name = nullptr;
    std::string t;
    if (XFetchName(own, win, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  }
  // A left click at the window's point; the tool's error text when it fails.
  program_run click(int x, int y) {
    return run_program(
        {find_program("xdotool"), "mousemove", std::to_string(ox + x), std::to_string(oy + y), "click", "1"});
  }
  // The pointer moved to the window's point, no button pressed (hover).
  program_run move(int x, int y) {
    return run_program({find_program("xdotool"), "mousemove", std::to_string(ox + x), std::to_string(oy + y)});
  }
  // The window's pixels from (0, 0), w x h of them, 0xRRGGBB; empty when
  // they cannot be read.
  std::vector<unsigned long> grab(int w, int h) {
    std::vector<unsigned long> shot;
    XImage* img = XGetImage(own, DefaultRootWindow(own), ox, oy, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) return shot;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) shot.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return shot;
  }
  // Writes the pixels grab made as a PNG under png_dir().
  static void save_png(const std::vector<unsigned long>& shot, int w, int h, const std::string& name) {
    if (shot.size() != size_t(w) * size_t(h)) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned long p = shot[size_t(y * w + x)];
        unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
        d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF, d[3] = 255;
      }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, (png_dir() + "/" + name).c_str());
    cairo_surface_destroy(s);
  }

  Display* own = nullptr;
  Window win = 0;
  pid_t pid = -1;
  int ox = 0, oy = 0;
};

}  // namespace dravin_test
