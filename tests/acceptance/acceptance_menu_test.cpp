// A document's menu bar as a person uses it: dvapp on a page whose list is
// a sys-menu-bar shows the bar above the page; clicking a bar item opens
// its menu, a click on an item (or Down and Enter) chooses it, and the
// item's "click" handler names it in the caption. Then the engine's own
// menus: a menu bar, menu buttons in every placement, and what their
// popups show.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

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

namespace {

// Menu buttons as an author writes them (<button type=menu> holding a
// <menu>, no style of the page's own), in the page, a table cell, a
// scrolled pane and a toolbar: each opens its menu by the mouse and by
// every key that should (Enter, Space, Down, Alt+Down, F4), a choice by
// the mouse or the keys reaches the item's "click", Escape closes without
// one, and the button draws the arrow its padding keeps room for.
class MenuButtons : public MenuBar {
 protected:
  void SetUp() override {
    MenuBar::SetUp();
    if (IsSkipped()) return;
    app = std::make_unique<dravin_test::dvapp_run>(
        dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/menu_buttons"), "menu_buttons"));
    ASSERT_TRUE(app->start());
    ASSERT_TRUE(app->wait_shown()) << app->errors();
    ASSERT_TRUE(app->wait_caption("ready")) << app->caption() << "\n" << app->errors();
    shown = app->settled_picture();
    ASSERT_TRUE(shown.ok());
  }
  // Keys one after the other, a moment apart.
  void keys(std::initializer_list<const char*> names) {
    for (const char* k : names) {
      app->key(k);
      pause_ms(120);
    }
  }
  std::unique_ptr<dravin_test::dvapp_run> app;
  dravin_test::rgb_picture shown;
};

// Whether a pixel is as dark as a caption's text or an arrow's stroke.
bool dark(const uint8_t* px) { return px[0] < 0x70 && px[1] < 0x70 && px[2] < 0x70; }

// The page's buttons (client coordinates): "Actions" from (10, 10), about
// 82 x 21; its menu opens right below it, rows of about 21 pixels after
// the menu's border and padding.
constexpr int actions_x = 50, actions_y = 20, actions_right = 92, actions_bottom = 31;
constexpr int row_height = 21;
constexpr int menu_row(int bottom, int row) { return bottom + 1 + 2 + row_height * row + row_height / 2; }

TEST_F(MenuButtons, OpenByTheMouseAndEveryKeyAndChoose) {
  // the arrow: dark strokes in the right padding, none in the same place of
  // the caption's row above the text
  int arrow = 0;
  for (int y = actions_y - 5; y <= actions_y + 5; ++y)
    for (int x = actions_right - 16; x < actions_right - 3; ++x) arrow += dark(shown.at(x, y));
  EXPECT_GT(arrow, 4) << "no arrow in the button's right padding";

  // a click opens the menu below the button, a click on its second row
  // chooses Paste
  app->click(actions_x, actions_y);
  pause_ms(400);
  const dravin_test::rgb_picture open = app->screen_area(0, 0, 200, 100);
  int changed = 0;
  for (int y = actions_bottom + 2; y < actions_bottom + 40; ++y)
    for (int x = 12; x < 80; ++x) changed += std::memcmp(open.at(x, y), shown.at(x, y), 3) != 0;
  EXPECT_GT(changed, 500) << "no menu below the button";
  app->click(actions_x, menu_row(actions_bottom, 1));
  EXPECT_TRUE(app->wait_caption("1 paste actions")) << app->caption();

  // The focus is back on the button: every opening key, then the arrows
  // and Enter (the first item is current when a menu opens).
  keys({"Down", "Down", "Return"});
  EXPECT_TRUE(app->wait_caption("2 paste actions")) << app->caption();
  keys({"Return", "Return"});
  EXPECT_TRUE(app->wait_caption("3 copy actions")) << app->caption();
  keys({"space", "Up", "Return"});  // Up from the first item wraps to the last
  EXPECT_TRUE(app->wait_caption("4 paste actions")) << app->caption();
  keys({"F4", "Return"});
  EXPECT_TRUE(app->wait_caption("5 copy actions")) << app->caption();
  keys({"alt+Down", "Down", "Return"});
  EXPECT_TRUE(app->wait_caption("6 paste actions")) << app->caption();
  // Escape closes the menu without a choice, and the button opens it again
  keys({"Down", "Escape"});
  pause_ms(300);
  EXPECT_EQ(app->caption(), "6 paste actions");
  keys({"Down", "Return"});
  EXPECT_TRUE(app->wait_caption("7 copy actions")) << app->caption();
  EXPECT_TRUE(app->closes_cleanly());
}

TEST_F(MenuButtons, InATableCellAScrolledPaneAndAToolbar) {
  // in the cell: the mouse
  app->click(90, 48);
  pause_ms(400);
  app->click(90, menu_row(59, 1));
  EXPECT_TRUE(app->wait_caption("1 two cell")) << app->caption();
  // in the pane, scrolled by the wheel until the button shows whole
  app->wheel(150, 100, 1);
  pause_ms(500);
  const dravin_test::rgb_picture scrolled = app->settled_picture();
  int top = -1;  // the button's top border: the first row of the pane with a long grey run
  for (int y = 66; y < 146 && top < 0; ++y) {
    int run = 0;
    for (int x = 12; x < 90; ++x) run = (scrolled.at(x, y)[0] < 0xE0 && scrolled.at(x, y)[0] > 0x90) ? run + 1 : 0;
    if (run > 60) top = y;
  }
  ASSERT_GT(top, 0) << "the pane's button is not in view";
  app->click(50, top + 10);
  pause_ms(400);
  keys({"Down", "Return"});
  EXPECT_TRUE(app->wait_caption("2 down scrolled")) << app->caption();
  // the toolbar by keys alone: Tab to its first button, Right to the next,
  // Down opens, Down and Enter choose; Right and F4 open the third, whose
  // nested menu Right opens; Escape closes both, Left goes back
  keys({"Tab", "Right", "Down", "Down", "Return"});
  EXPECT_TRUE(app->wait_caption("3 paste2 edit")) << app->caption();
  keys({"Right", "F4", "Down", "Right", "Return"});
  EXPECT_TRUE(app->wait_caption("4 deep view")) << app->caption();
  keys({"F4", "Escape"});
  pause_ms(300);
  keys({"Left", "Left", "Return", "Return"});
  EXPECT_TRUE(app->wait_caption("5 new file")) << app->caption();
  // and by the mouse: the second button's menu, then a click on the first
  // button closes it and opens its own
  app->click(85, 166);
  pause_ms(400);
  app->click(36, 166);
  pause_ms(400);
  keys({"Down", "Return"});
  EXPECT_TRUE(app->wait_caption("6 open file")) << app->caption();
  EXPECT_TRUE(app->closes_cleanly());
}

}  // namespace

namespace {

// A menu bar of the engine's look over a text area that has the focus: a
// menu opened by a press on the bar and closed by Escape gives the focus
// back to the text area (the next letter goes there); the menu's item that
// opens a menu of its own shows an arrow, the others none; and the popup
// stands on the screen without a dark frame round it (the server has no
// compositor: a shadow would need pixels with alpha).
TEST_F(MenuBar, EscapeGivesTheFocusBackAndThePopupShowsItsArrowsAndNoFrame) {
  dravin_test::dvapp_run app(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/menu_bar_focus"), "menu_bar_focus"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("ready")) << app.caption() << "\n" << app.errors();
  app.settled_picture();
  app.type("a");
  ASSERT_TRUE(app.wait_caption("text a")) << app.caption();

  app.click(20, 12);
  pause_ms(400);
  app.key("Escape");
  pause_ms(200);
  app.type("b");
  EXPECT_TRUE(app.wait_caption("text ab")) << app.caption();

  app.click(20, 12);
  pause_ms(400);
  const dravin_test::rgb_picture menu = app.screen_area(0, 24, 200, 120);
  ASSERT_TRUE(menu.ok());
  // no run of dark pixels as long as a frame's edge, in any row
  int longest = 0;
  for (int y = 0; y < menu.height; ++y)
    for (int x = 0, run = 0; x < menu.width; ++x) {
      run = dark(menu.at(x, y)) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  EXPECT_LT(longest, 20) << "a dark frame round the popup";
  // The menu's rows of text (rows with a dark pixel of a letter, not a
  // frame's long run), then its right edge (its light grey border, the
  // first such pixel from the right beside its first row): the last row
  // (Recent) has an arrow near that edge, the first none.
  std::vector<std::pair<int, int>> rows;  // first and last y of each band of text
  for (int y = 0; y < menu.height; ++y) {
    int letters = 0, run = 0, longest_here = 0;
    for (int x = 8; x < 60; ++x) {
      run = dark(menu.at(x, y)) ? run + 1 : 0;
      letters += run == 1;
      longest_here = std::max(longest_here, run);
    }
    const bool text = letters > 0 && longest_here < 20;
    if (text && (rows.empty() || rows.back().second != y - 1))
      rows.emplace_back(y, y);
    else if (text)
      rows.back().second = y;
  }
  ASSERT_EQ(rows.size(), 3u) << "New, Open and Recent";
  const int first_row = (rows[0].first + rows[0].second) / 2;
  int right = 0;
  for (int x = menu.width - 1; x > 0 && !right; --x) {
    const uint8_t* px = menu.at(x, first_row);
    const bool grey = px[0] > 0x90 && px[0] < 0xF0 && std::abs(px[0] - px[1]) < 8 && std::abs(px[1] - px[2]) < 8;
    if (grey) right = x;
  }
  ASSERT_GT(right, 60);
  const auto arrow_pixels = [&](const std::pair<int, int>& row) {
    int n = 0;
    for (int y = row.first - 3; y <= row.second + 3; ++y)
      for (int x = right - 20; x < right - 1; ++x) n += dark(menu.at(x, y));
    return n;
  };
  EXPECT_GT(arrow_pixels(rows[2]), 4) << "no arrow on the item that opens a menu";
  EXPECT_EQ(arrow_pixels(rows[0]), 0);
  app.key("Escape");
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
