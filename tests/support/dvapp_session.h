// Test support: one dvapp showing a page on a private X server, seen and
// driven from the test's own Xlib connection: the window's caption (where
// test pages log), clicks and pointer moves through xdotool at window
// coordinates, the window's pixels, and screenshots written as PNGs to look
// at ($DRAVIN_TEST_PNG_DIR or $TMPDIR); the program's standard error may go
// to a file the test reads. The program ends with the session (SIGTERM,
// then SIGKILL after 5 s).
// GoogleTest comes before the X headers in the tests, whose macros would
// otherwise rename its declarations.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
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

// Keys typed by xdotool (its key names, 60 ms apart) into the window that
// has the focus.
inline program_run press_keys(const std::vector<std::string>& names) {
  std::vector<std::string> args{find_program("xdotool"), "key", "--delay", "60"};
  args.insert(args.end(), names.begin(), names.end());
  return run_program(args);
}

class dvapp_session {
 public:
  // Starts the program on the page, on the display; the options (such as
  // "dravin-gfx=d2d") come before the page. With `stderr_path` the
  // program's standard error is written to that file (made anew).
  dvapp_session(const std::string& display, std::string program, std::string page,
                std::vector<std::string> options = {}, const std::string& stderr_path = std::string()) {
    setenv("DISPLAY", display.c_str(), 1);
    own = XOpenDisplay(display.c_str());
    std::vector<char*> argv{program.data()};
    for (std::string& o : options) argv.push_back(o.data());
    argv.push_back(page.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!stderr_path.empty())
      posix_spawn_file_actions_addopen(&files, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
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
  // The program on the page, its window shown and its caption reading
  // `title` within the limit; null, with what went wrong in `fault`, when
  // either does not come.
  static std::unique_ptr<dvapp_session> titled(const std::string& display, const std::string& program,
                                               const std::string& page, const std::string& title,
                                               std::chrono::seconds limit, std::string& fault) {
    auto app = std::make_unique<dvapp_session>(display, program, page);
    if (!app->shown())
      fault = "no window";
    else if (!wait_until([&] { return app->caption() == title; }, limit))
      fault = "the caption is " + app->caption();
    else
      return app;
    return nullptr;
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
