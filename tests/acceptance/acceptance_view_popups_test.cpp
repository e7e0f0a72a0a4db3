// Popups and behavior libraries in dvapp: a page's library behavior runs,
// and a context menu near the screen's bottom opens above the pointer,
// inside the screen, and closes on a click outside it.
#include <chrono>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class ViewPopups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  }
};

// Whether the pixel is the menu's blue.
bool is_menu_blue(const dravin_test::rgb_picture& p, int x, int y) {
  const uint8_t* px = p.at(x, y);
  return px[0] == 0x30 && px[1] == 0x60 && px[2] == 0xC0;
}

TEST_F(ViewPopups, ALibraryBehaviorRunsAndTheContextMenuOpensInsideTheScreen) {
  dravin_test::dvapp_run app(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/view_popups"), "view_popups"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  EXPECT_TRUE(app.wait_caption("popups: clock from testlib")) << app.caption() << "\n" << app.errors();
  const dravin_test::rgb_picture shown = app.settled_picture();
  ASSERT_TRUE(shown.ok());

  // The target sits at the window's bottom right; a menu of 300 pixels has
  // no room below the pointer, so it opens above it, its bottom-left corner
  // at the pointer.
  const int x = app.width() - 30, y = app.height() - 15;
  app.right_click(x, y);
  pause_ms(500);
  const dravin_test::rgb_picture above = app.screen_area(x, y - 320, 140, 320);
  ASSERT_TRUE(above.ok());
  int blue = 0;
  for (int row = 10; row < 300; row += 10) blue += is_menu_blue(above, 70, row) ? 1 : 0;
  EXPECT_GT(blue, 20) << app.errors();

  // A click outside closes it.
  app.click(100, 100);
  pause_ms(500);
  const dravin_test::rgb_picture after = app.screen_area(x, y - 320, 140, 320);
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(is_menu_blue(after, 70, 150));
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
