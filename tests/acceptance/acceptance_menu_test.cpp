// A document's menu bar as a person uses it: dvapp on a page whose list is
// a sys-menu-bar shows the bar above the page; clicking a bar item opens
// its menu, a click on an item (or Down and Enter) chooses it, and the
// item's "click" handler names it in the caption.
#include <chrono>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class MenuBar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  }
};

// Whether a row of the picture is mostly the bar's light grey, with the
// dark pixels of a caption in it.
bool looks_like_bar(const dravin_test::rgb_picture& p, int y) {
  int grey = 0, dark = 0;
  for (int x = 0; x < p.width; ++x) {
    const uint8_t* px = p.at(x, y);
    if (px[0] == px[1] && px[1] == px[2] && px[0] >= 0xF0 && px[0] <= 0xF4) ++grey;  // the page's own is bluish
    if (px[0] < 0x80 && px[1] < 0x80 && px[2] < 0x80) ++dark;
  }
  return grey > p.width / 2 && dark > 0;
}

TEST_F(MenuBar, ItemsChosenByMouseAndKeysClickTheirElements) {
  dravin_test::dvapp_run app(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/menu_bar"), "menu_bar"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("menu: ready")) << app.caption() << "\n" << app.errors();
  const dravin_test::rgb_picture shown = app.settled_picture();
  ASSERT_TRUE(shown.ok());
  // the bar across the top (rows of 24 pixels, text in the middle), the page below it
  EXPECT_TRUE(looks_like_bar(shown, 12));
  EXPECT_FALSE(looks_like_bar(shown, 60));
  EXPECT_TRUE(dravin_test::matches_reference(shown, "menu_bar"));

  // a click on the bar item at x opens its menu
  const auto open_menu = [&](int x) {
    app.click(x, 12);
    pause_ms(300);
  };

  // File, then Open: the pop-up opens under the bar item, its first row
  // 24 pixels high after a one-pixel border
  open_menu(15);
  app.click(40, 24 + 1 + 12);
  EXPECT_TRUE(app.wait_caption("menu: open")) << app.caption();

  // File, Recent (the fourth row, after a 9-pixel separator) opens its
  // submenu to the right; Right enters it and Enter chooses Old notes
  open_menu(15);
  app.click(40, 24 + 1 + 24 + 24 + 9 + 12);
  pause_ms(200);
  app.key("Right");
  app.key("Return");
  EXPECT_TRUE(app.wait_caption("menu: old")) << app.caption();

  // View by the mouse, then the keys: Down twice reaches Zoom in the
  // second column, Enter chooses it
  open_menu(60);
  app.key("Down");
  app.key("Down");
  app.key("Return");
  EXPECT_TRUE(app.wait_caption("menu: zoom")) << app.caption();

  // Escape closes the menu without a choice
  open_menu(15);
  app.key("Escape");
  pause_ms(300);
  EXPECT_EQ(app.caption(), "menu: zoom");
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace

namespace {

// The engine's own menus on a page: a menu bar whose File menu nests a
// Recent menu, a button with a popup menu and a popup selector. Popups are
// windows of their own over the page; the capture reads the screen where
// the window is, so the open menus show in it.
class Menus : public MenuBar {};

TEST_F(Menus, HoverOpensTheSubMenuAndChoicesReachTheScript) {
  dravin_test::dvapp_run app(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/menus"), "menus"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("menu: ready")) << app.caption() << "\n" << app.errors();
  const dravin_test::rgb_picture shown = app.settled_picture();
  ASSERT_TRUE(shown.ok());

  // a press on File opens its menu below the bar; resting on Recent (the
  // third row) opens the nested menu to its right
  app.click(20, 12);
  pause_ms(300);
  app.hover(40, 24 + 1 + 2 + 22 * 2 + 11);
  pause_ms(400);
  const dravin_test::rgb_picture chain = app.changed_picture(shown);
  ASSERT_TRUE(chain.ok());
  EXPECT_TRUE(dravin_test::matches_reference(chain, "menus-chain")) << app.errors();

  // across to Letters, the nested menu's second row, and a click chooses it
  app.hover(160, 24 + 1 + 2 + 22 * 2 + 11);
  app.click(190, 24 + 1 + 2 + 22 * 2 + 1 + 2 + 22 + 11);
  EXPECT_TRUE(app.wait_caption("menu: letters")) << app.caption() << "\n" << app.errors();

  // the button's menu opens below it; Paste is its second row
  app.click(90, 213);
  pause_ms(300);
  app.click(90, 227 + 1 + 2 + 22 + 11);
  EXPECT_TRUE(app.wait_caption("menu: paste")) << app.caption() << "\n" << app.errors();

  // the selector opens on Medium; Large takes its place in the caption
  app.click(360, 213);
  pause_ms(300);
  app.click(360, 227 + 1 + 2 + 22 * 2 + 11);
  EXPECT_TRUE(app.wait_caption("selector: 3")) << app.caption() << "\n" << app.errors();
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
