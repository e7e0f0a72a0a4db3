// The acceptance harness: dvapp run on a sample as a person runs it, on a
// private X server, and what its window shows compared with a stored
// reference and with a headless browser's picture of the same page.
//
// The suite's server (Xvfb) runs at 1024 x 768 x 24 and 96 dpi; dvapp and
// the browser see the DejaVu families of fonts-dejavu-core and nothing else
// (a fontconfig file of the harness's own). Every run works on a copy of
// its sample in a fresh folder, so that what the sample writes goes there.
// dvapp runs in a process group of its own with its standard error in a
// file: closing its window must end the whole group with exit status 0 and
// leave no sanitizer report.
//
// References sit in tests/acceptance/references; they are written instead
// of compared when DRAVIN_UPDATE_REFERENCES is 1, and are looked at before
// they are committed. A failing comparison leaves the capture, the
// expected picture and the difference picture in the build tree
// (ACCEPTANCE_OUTPUT_DIR).
#pragma once

// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/picture_compare.h"
#include "tests/support/xvfb_server.h"

namespace dravin_test {

// The tolerances of the comparisons. A run of dvapp against its own stored
// reference: antialiasing may move a level or two, and a changed 20 x 20
// block (400 of 307200 pixels) must fail. Against the browser: the two
// antialias glyphs apart, so the comparison is of smoothed pictures with a
// wider margin; text pages then differ in about 1.5% of their pixels, and a
// missing 120 x 80 box (3%) does not pass.
constexpr picture_tolerance same_engine{8, 0.0005, false};
constexpr picture_tolerance browser_peer{32, 0.025, true};

// Paths of the source tree (DRAVIN_SOURCE_DIR) and of the build tree.
std::string source_path(const std::string& relative);
std::string output_path(const std::string& name);

// A fresh folder holding a copy of a folder of the source tree.
std::string copy_to_temp(const std::string& source_folder, const std::string& prefix);

// The suite's display: started once per process, shared by its cases.
struct acceptance_display {
  xvfb_server* server = nullptr;
  Display* own = nullptr;  // the harness's own connection
  static acceptance_display& get();
  bool ok() const { return own != nullptr; }
};

// The fontconfig file that offers the DejaVu families of fonts-dejavu-core
// alone (written once per process).
const std::string& dejavu_fonts_config();

class dvapp_run {
 public:
  explicit dvapp_run(const std::string& folder) : folder_(folder) {}
  ~dvapp_run();
  dvapp_run(const dvapp_run&) = delete;
  dvapp_run& operator=(const dvapp_run&) = delete;

  // Starts dvapp on the start document of the folder (its working folder),
  // the arguments after the document's path.
  bool start(const std::string& document = "index.htm", const std::vector<std::string>& arguments = {});
  // Waits for the window to show and paint; false at the time-out.
  bool wait_shown(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The window's picture once it has painted and stays the same for a
  // moment; empty at the time-out.
  rgb_picture settled_picture(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits until the picture differs from `before`, then until it settles.
  rgb_picture changed_picture(const rgb_picture& before, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The window's title as the desktop reads it (xdotool getwindowname).
  std::string caption();
  // Waits until the caption is the text; false at the time-out.
  bool wait_caption(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));

  // Input through xdotool, at a point of the window's client area.
  void click(int x, int y);
  // A click of the third button (the context-menu button).
  void right_click(int x, int y);
  // Two clicks of the first button close enough for a double click.
  void double_click(int x, int y);
  // Presses the first button at one point, moves to the other through
  // their middle, and releases it there.
  void drag(int x1, int y1, int x2, int y2);
  // Moves the pointer to a point of the client area and rests there.
  void hover(int x, int y) { move_pointer(x, y); }
  // A click with keys held ("ctrl", "shift", "ctrl+shift").
  // Presses the first button at (x1, y1), moves to (x2, y2) in `steps`
  // even moves a few milliseconds apart (a control that follows the
  // pointer sees each), then releases it there.
  void drag_in_steps(int x1, int y1, int x2, int y2, int steps);
  // Presses the first button at (x1, y1) of this window, carries the
  // pointer in `steps` even moves onto (x2, y2) of another run's window and
  // releases it there.
  void drag_onto(int x1, int y1, const dvapp_run& target, int x2, int y2, int steps);
  // Moves the window's top-left corner to a point of the screen.
  void move_window(int x, int y);
  void click_with(int x, int y, const std::string& keys);
  void type(const std::string& text);
  void key(const std::string& name);
  // Turns the wheel at a point of the client area: positive steps down.
  void wheel(int x, int y, int steps);
  // Resizes the window as a window manager would (xdotool windowsize).
  void resize(int width, int height);

  // Sends WM_DELETE_WINDOW and waits for the program to end: its exit
  // status, or -1 when it did not end in time (it is then killed).
  int close(std::chrono::milliseconds limit = std::chrono::seconds(15));
  // Whether a process of the program's group is still alive.
  bool group_alive() const;
  // What dvapp wrote to its standard error, and whether a sanitizer
  // reported there.
  std::string errors() const;
  bool sanitizer_reported() const;
  // Closes the window and checks what a person closing it expects: exit
  // status 0, no process of the group left, no sanitizer report.
  ::testing::AssertionResult closes_cleanly();

  // What the screen shows in a rectangle given in the window's client
  // coordinates: popup windows above the window included.
  rgb_picture screen_area(int x, int y, int width, int height);

  Window window() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // The pointer moved to a point of the client area.
  void move_pointer(int x, int y);
  rgb_picture capture();
  std::string folder_;
  pid_t pid_ = -1;
  pid_t group_ = -1;  // the process group, once the program ended
  Window window_ = 0;
  int width_ = 0, height_ = 0;
};

// A headless browser's screenshot of the page at the viewport size, or an
// empty picture when no browser is installed (`missing` says so) or it
// failed. `fragment` (with its "#") ends the page's URL.
rgb_picture browser_picture(const std::string& page, int width, int height, std::string* missing = nullptr,
                            const std::string& fragment = std::string());

// Compares a capture with the stored reference of that name (or writes the
// reference under the update switch); a failure leaves the pictures in the
// build tree.
::testing::AssertionResult matches_reference(const rgb_picture& got, const std::string& name);
// Compares with a picture of the browser, leaving the pictures in the
// build tree when they do not match (and also when they do, under
// DRAVIN_KEEP_PICTURES=1).
::testing::AssertionResult matches_browser(const rgb_picture& got, const rgb_picture& browser, const std::string& name,
                                           const picture_tolerance& tolerance = browser_peer);

}  // namespace dravin_test
