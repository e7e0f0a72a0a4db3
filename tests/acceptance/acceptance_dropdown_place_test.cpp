// A drop-down in a box scrolled in the flow, as a person meets it in dvapp:
// the wheel brings it into sight, a click opens its list, and the list's
// window stands right under the drop-down (not at the top of the screen)
// while the drop-down's line keeps its place; the same in a dialog that
// the page opens. The pages report their boxes in their captions; the
// windows' places are read from the server.
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"
#include "tests/support/x11_windows.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::shown_window;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A box of a caption: "NAME left top right bottom".
struct edges {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool found = false;
};

edges edges_in(const std::string& caption, const std::string& name) {
  edges e;
  const size_t at = caption.find(name + " ");
  if (at == std::string::npos) return e;
  std::istringstream in(caption.substr(at + name.size() + 1));
  e.found = bool(in >> e.left >> e.top >> e.right >> e.bottom);
  return e;
}

// A window of the display as a person drives it: its caption, and the
// pointer moved, clicked and wheeled at points of its client area.
struct driven_window {
  Window id = 0;
  std::string caption() const {
    return dravin_test::run_program({dravin_test::find_program("xdotool"), "getwindowname", std::to_string(id)}).out;
  }
  void pointer_to(int x, int y) const {
    Display* d = dravin_test::acceptance_display::get().own;
    int sx = 0, sy = 0;
    Window child = 0;
    XTranslateCoordinates(d, id, DefaultRootWindow(d), x, y, &sx, &sy, &child);
    dravin_test::run_program(
        {dravin_test::find_program("xdotool"), "mousemove", std::to_string(sx), std::to_string(sy)});
    pause_ms(50);
  }
  void click(int x, int y) const {
    pointer_to(x, y);
    dravin_test::run_program({dravin_test::find_program("xdotool"), "click", "1"});
  }
  void wheel_down(int x, int y, int notches) const {
    pointer_to(x, y);
    dravin_test::run_program(
        {dravin_test::find_program("xdotool"), "click", "--repeat", std::to_string(notches), "--delay", "30", "5"});
  }
  // The client area's origin on the screen.
  void origin(int& x, int& y) const {
    Display* d = dravin_test::acceptance_display::get().own;
    Window child = 0;
    XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  }
};

class DropDownPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/dropdown_place"), "place");
  }
  // Turns the wheel over the window's scrolled box until the drop-down
  // stands whole inside it, and waits for the scroll to come to rest.
  static ::testing::AssertionResult scroll_into_sight(const driven_window& w) {
    std::string last;
    for (int turn = 0; turn < 20; ++turn) {
      const std::string c = w.caption();
      const edges sel = edges_in(c, "sel"), box = edges_in(c, "box");
      if (!sel.found || !box.found) return ::testing::AssertionFailure() << "no boxes in the caption: " << c;
      if (sel.top > box.top && sel.bottom < box.bottom) {
        // at rest: the caption (a tenth of a second apart) stays the same
        for (int i = 0; i < 20 && (last = w.caption()) != c; ++i) pause_ms(150);
        if (last == c) return ::testing::AssertionSuccess();
        continue;
      }
      w.wheel_down((box.left + box.right) / 2, (box.top + box.bottom) / 2, 2);
      pause_ms(400);
    }
    return ::testing::AssertionFailure() << "the wheel did not bring the drop-down into sight: " << w.caption();
  }
  // Clicks the drop-down and checks where its list's window opens: its
  // top-left corner at the drop-down's bottom-left one (within the few
  // pixels a popup window's frame may take), and the drop-down's box as
  // it was.
  static void open_at_its_place(const driven_window& w, long process) {
    Display* d = dravin_test::acceptance_display::get().own;
    const std::string before = w.caption();
    const edges sel = edges_in(before, "sel");
    ASSERT_TRUE(sel.found) << before;
    ASSERT_TRUE(dravin_test::shown_engine_windows(d, "N-CORAL-POPUP", process).empty()) << "a popup before the click";
    w.click((sel.left + sel.right) / 2, (sel.top + sel.bottom) / 2);
    std::vector<shown_window> popups;
    for (int i = 0; i < 40 && popups.empty(); ++i) {
      pause_ms(100);
      popups = dravin_test::shown_engine_windows(d, "N-CORAL-POPUP", process);
    }
    ASSERT_EQ(popups.size(), 1u) << "the list did not open";
    int ox = 0, oy = 0;
    w.origin(ox, oy);
    EXPECT_NEAR(popups[0].y, oy + sel.bottom, 4) << "the list's top against the drop-down's bottom";
    EXPECT_NEAR(popups[0].x, ox + sel.left, 4) << "the list's left against the drop-down's left";
    pause_ms(300);
    const edges open = edges_in(w.caption(), "sel");
    EXPECT_EQ(open.top, sel.top) << "opening moved the drop-down";
    EXPECT_EQ(open.bottom, sel.bottom) << "opening moved the drop-down";
  }
  std::string folder;
};

TEST_F(DropDownPlace, ListOpensUnderTheDropDownInAScrolledBoxAndInADialog) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  Display* d = dravin_test::acceptance_display::get().own;
  const long process = dravin_test::window_process(d, app.window());
  driven_window page{app.window()};
  for (int i = 0; i < 50 && !edges_in(page.caption(), "sel").found; ++i) pause_ms(100);

  ASSERT_TRUE(scroll_into_sight(page));
  open_at_its_place(page, process);
  // Down and Enter choose Canada, and the list closes
  app.key("Down");
  app.key("Return");
  EXPECT_TRUE(app.wait_caption(app.caption().substr(0, app.caption().find(" value ")) + " value Canada"))
      << app.caption();

  // the dialog: a second frame of the program, with a box of its own
  const edges open = edges_in(page.caption(), "open");
  ASSERT_TRUE(open.found);
  pause_ms(500);
  page.click((open.left + open.right) / 2, (open.top + open.bottom) / 2);
  driven_window dialog;
  for (int i = 0; i < 50 && !dialog.id; ++i) {
    pause_ms(100);
    for (const shown_window& w : dravin_test::shown_engine_windows(d, "N-CORAL-FRAME", process))
      if (w.id != app.window()) dialog.id = w.id;
  }
  ASSERT_NE(dialog.id, 0u) << "no dialog opened";
  for (int i = 0; i < 50 && !edges_in(dialog.caption(), "sel").found; ++i) pause_ms(100);
  ASSERT_TRUE(scroll_into_sight(dialog));
  open_at_its_place(dialog, process);
  // a choice closes the dialog
  dravin_test::run_program({dravin_test::find_program("xdotool"), "key", "Down", "Return"});
  bool closed = false;
  for (int i = 0; i < 50 && !closed; ++i) {
    pause_ms(100);
    closed = true;
    for (const shown_window& w : dravin_test::shown_engine_windows(d, "N-CORAL-FRAME", process))
      if (w.id == dialog.id) closed = false;
  }
  EXPECT_TRUE(closed) << "the dialog did not close";
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
