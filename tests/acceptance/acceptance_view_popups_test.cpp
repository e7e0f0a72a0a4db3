// Popups and behavior libraries in dvapp: a page's library behavior runs,
// a context menu near the screen's bottom opens above the pointer, inside
// the screen, with the states its target answers for its commands, and
// closes on a click outside it; resting on an element with a title shows
// its tooltip 24 pixels below the pointer.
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

bool is_colour(const dravin_test::rgb_picture& p, int x, int y, uint32_t rgb) {
  const uint8_t* px = p.at(x, y);
  return px[0] == ((rgb >> 16) & 0xFF) && px[1] == ((rgb >> 8) & 0xFF) && px[2] == (rgb & 0xFF);
}
// The menu's blue, a checked item's green, a disabled item's grey and the
// tooltip's yellow (the page's styles).
constexpr uint32_t MENU_BLUE = 0x3060C0, CHECKED_GREEN = 0x30A050, DISABLED_GREY = 0x808080, TIP_YELLOW = 0xF0E060;
bool is_menu_blue(const dravin_test::rgb_picture& p, int x, int y) { return is_colour(p, x, y, MENU_BLUE); }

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
  // Its bottom is at the pointer: 306 pixels high (a border of 1 and a
  // padding of 2 around 300), rows of 22; the third row's command is
  // checked, the fourth's disabled.
  const int top = 320 - 306;
  EXPECT_TRUE(is_colour(above, 120, top + 3 + 22 * 2 + 11, CHECKED_GREEN));
  EXPECT_TRUE(is_colour(above, 120, top + 3 + 22 * 3 + 11, DISABLED_GREY));
  EXPECT_TRUE(is_menu_blue(above, 120, top + 3 + 22 * 1 + 11)) << "an item without a command keeps its look";

  // A click outside closes it.
  app.click(100, 100);
  pause_ms(500);
  const dravin_test::rgb_picture after = app.screen_area(x, y - 320, 140, 320);
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(is_menu_blue(after, 70, 150));

  // Resting on #tip (10, 40, 200 x 30) shows its title's tooltip, its top
  // 24 pixels below the pointer.
  app.hover(60, 50);
  dravin_test::rgb_picture tip;
  bool shown_tip = false;
  for (int i = 0; i < 40 && !shown_tip; ++i) {
    pause_ms(100);
    tip = app.screen_area(50, 50, 140, 60);
    // right of its text
    shown_tip = tip.ok() && is_colour(tip, 110, 24 + 15, TIP_YELLOW);
  }
  EXPECT_TRUE(shown_tip) << app.errors();
  EXPECT_FALSE(is_colour(tip, 110, 24 - 3, TIP_YELLOW)) << "nothing of it above the offset";
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
