// The controls of an application that changes itself, driven in dvapp as
// its user drives them: menu buttons whose items are positioned, a switch,
// drop-down lists in a right-to-left page and beside a sidebar, a rich
// text between fields and in a dialog, focus events, controls the page
// sizes, the keyboard's context menu of a list, a Hebrew calendar and a
// second copy of an application opening its store. Each page (in
// tests/acceptance/pages/app_controls) reports the boxes of its parts and
// what its scripts heard in its caption; the test reads that and the
// pixels the windows show.
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"
#include "tests/support/x11_windows.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::rgb_picture;
using dravin_test::shown_window;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A box of a caption: "NAME left top right bottom".
struct box {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool found = false;
  int cx() const { return (left + right) / 2; }
  int cy() const { return (top + bottom) / 2; }
};

box box_in(const std::string& caption, const std::string& name) {
  box b;
  const size_t at = (" " + caption).find(" " + name + " ");
  if (at == std::string::npos) return b;
  std::istringstream in(caption.substr(at + name.size() + 1));
  b.found = bool(in >> b.left >> b.top >> b.right >> b.bottom);
  return b;
}

// What a caption says after its " | ".
std::string said(const std::string& caption) {
  const size_t bar = caption.find(" | ");
  return bar == std::string::npos ? std::string() : caption.substr(bar + 3);
}

bool is_dark(const uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }
// The accent of a chosen option or row: a saturated blue.
bool is_accent(const uint8_t* p) { return p[2] > 150 && p[0] < 90 && p[2] - p[1] > 50; }

int count(const rgb_picture& p, bool (*test)(const uint8_t*)) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += test(p.at(x, y)) ? 1 : 0;
  return n;
}

class AppControls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/app_controls"), "app");
  }
  // Starts dvapp on a page of the folder and waits for its first report.
  ::testing::AssertionResult start(dvapp_run& app, const std::string& page, const std::string& first) {
    if (!app.start(page)) return ::testing::AssertionFailure() << "dvapp did not start";
    if (!app.wait_shown()) return ::testing::AssertionFailure() << app.errors();
    for (int i = 0; i < 100; ++i) {
      if (box_in(app.caption(), first).found) return ::testing::AssertionSuccess();
      pause_ms(100);
    }
    return ::testing::AssertionFailure() << "no report: " << app.caption() << "\n" << app.errors();
  }
  // The popup windows of the run shown now, waiting a while for one.
  static std::vector<shown_window> popups_of(dvapp_run& app, bool wait_for_one = true) {
    Display* d = dravin_test::acceptance_display::get().own;
    const long process = dravin_test::window_process(d, app.window());
    std::vector<shown_window> shown;
    for (int i = 0; i < (wait_for_one ? 40 : 1); ++i) {
      shown = dravin_test::shown_engine_windows(d, "N-CORAL-POPUP", process);
      if (!shown.empty()) break;
      pause_ms(100);
    }
    return shown;
  }
  // The client area's origin on the screen.
  static void origin(dvapp_run& app, int& x, int& y) {
    Display* d = dravin_test::acceptance_display::get().own;
    Window child = 0;
    XTranslateCoordinates(d, app.window(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  }
  // Waits until the caption's report ends with the text.
  static bool wait_said(dvapp_run& app, const std::string& text, int tenths = 50) {
    for (int i = 0; i < tenths; ++i) {
      const std::string s = said(app.caption());
      if (s.size() >= text.size() && s.compare(s.size() - text.size(), text.size(), text) == 0) return true;
      pause_ms(100);
    }
    return false;
  }
  // Waits until the caption's report holds the text.
  static bool wait_contains(dvapp_run& app, const std::string& text, int tenths = 50) {
    for (int i = 0; i < tenths; ++i) {
      if (said(app.caption()).find(text) != std::string::npos) return true;
      pause_ms(100);
    }
    return false;
  }
  std::string folder;
};

// A menu whose items are relative boxes opens showing them, wherever its
// button stands, and a click on the second item chooses it.
TEST_F(AppControls, MenuItemsPositionedRelativeAreDrawnAndChosen) {
  dvapp_run app(folder);
  ASSERT_TRUE(start(app, "menus.htm", "body_b"));
  const struct {
    const char* button;
    const char* second;
  } rows[] = {{"body_b", "b2"}, {"cell_b", "c2"}, {"bar_b", "t2"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.button);
    const box b = box_in(app.caption(), row.button);
    ASSERT_TRUE(b.found) << app.caption();
    app.click(b.cx(), b.cy());
    const std::vector<shown_window> menus = popups_of(app);
    ASSERT_EQ(menus.size(), 1u) << "the menu did not open";
    pause_ms(300);
    int ox = 0, oy = 0;
    origin(app, ox, oy);
    const shown_window& m = menus[0];
    const rgb_picture shown = app.screen_area(m.x - ox, m.y - oy, m.width, m.height);
    ASSERT_TRUE(shown.ok());
    // three captions of dark text, not an empty box (its one-pixel frame
    // is grey, lighter than text)
    EXPECT_GT(count(shown, is_dark), 60) << "the menu shows no items";
    // the second of three rows, in the middle of the menu
    app.click(m.x - ox + m.width / 2, m.y - oy + m.height / 2);
    EXPECT_TRUE(wait_said(app, std::string("chose ") + row.second)) << app.caption();
  }
  EXPECT_TRUE(app.closes_cleanly());
}

// A switch starts on its first option (or its selected one); a click on
// another turns that one on and sends "input", Left turns the one before
// on; the option on shows in the accent.
TEST_F(AppControls, SwitchTurnsOneOptionOnAtATime) {
  dvapp_run app(folder);
  ASSERT_TRUE(start(app, "switch.htm", "a1"));
  EXPECT_EQ(said(app.caption()), "a=Off/Off/0 c=Grid/Grid/0");
  const auto accent_at = [&](const char* option) {
    const box o = box_in(app.caption(), option);
    return o.found &&
           count(app.screen_area(o.left + 2, o.top + 2, o.right - o.left - 4, o.bottom - o.top - 4), is_accent) > 20;
  };
  EXPECT_TRUE(accent_at("a1"));
  EXPECT_FALSE(accent_at("a2"));
  const struct {
    const char* click;  // an option to click, or null for the key
    const char* key;
    const char* after;
  } steps[] = {
      {"a2", nullptr, "a=On/On/1 c=Grid/Grid/0"},
      {"a3", nullptr, "a=auto/Auto/2 c=Grid/Grid/0"},
      {nullptr, "Left", "a=On/On/3 c=Grid/Grid/0"},
      {"c1", nullptr, "a=On/On/3 c=List/List/1"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.after);
    if (s.click) {
      const box o = box_in(app.caption(), s.click);
      ASSERT_TRUE(o.found);
      app.click(o.cx(), o.cy());
    } else {
      app.key(s.key);
    }
    EXPECT_TRUE(wait_said(app, s.after)) << app.caption();
  }
  EXPECT_TRUE(accent_at("a2"));
  EXPECT_FALSE(accent_at("a1"));
  EXPECT_TRUE(accent_at("c1"));
  EXPECT_TRUE(app.closes_cleanly());
}

// A drop-down's list opens against its drop-down: under its right edge in
// a right-to-left page, under its left edge beside a sidebar, and showing
// the chosen option (in the accent) rather than the first.
TEST_F(AppControls, DropDownListOpensUnderItsSelectAtTheChosenOption) {
  const struct {
    const char* page;
    bool right_aligned;
  } rows[] = {{"dropdown_rtl.htm", true}, {"dropdown_side.htm", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.page);
    // a run takes its folder with it when it ends: each page has a copy
    dvapp_run app(dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/app_controls"), "app"));
    ASSERT_TRUE(start(app, row.page, "sel"));
    const box sel = box_in(app.caption(), "sel");
    app.click(sel.cx(), sel.cy());
    const std::vector<shown_window> lists = popups_of(app);
    ASSERT_EQ(lists.size(), 1u) << "the list did not open";
    pause_ms(300);
    int ox = 0, oy = 0;
    origin(app, ox, oy);
    const shown_window& l = lists[0];
    EXPECT_NEAR(l.y, oy + sel.bottom, 4) << "the list's top against the drop-down's bottom";
    if (row.right_aligned)
      EXPECT_NEAR(l.x + l.width, ox + sel.right, 4) << "the list's right against the drop-down's right";
    else
      EXPECT_NEAR(l.x, ox + sel.left, 4) << "the list's left against the drop-down's left";
    EXPECT_LT(l.width, sel.right - sel.left + 60) << "the list is as wide as the page, not its drop-down";
    const rgb_picture shown = app.screen_area(l.x - ox, l.y - oy, l.width, l.height);
    EXPECT_GT(count(shown, is_accent), 200) << "the chosen option is not in sight";
    EXPECT_TRUE(app.closes_cleanly());
  }
}

// The focus leaves a rich text by the keyboard as it leaves every field,
// nothing typed into it; Down and Up move its caret a line through
// paragraphs scrolled inside its border, and nothing is drawn below it;
// Escape in a dialog reaches the dialog.
TEST_F(AppControls, RichTextLetsTheFocusGoAndMovesByLines) {
  dvapp_run app(folder);
  ASSERT_TRUE(start(app, "richtext.htm", "r"));
  const std::string text = "<p>one</p><p>two</p><p>three</p><p>four</p><p>five</p><p>six</p>";
  const box r = box_in(app.caption(), "r");
  const auto focus_is = [&](const char* id) {
    return wait_said(app, std::string("focus ") + id + " dialog none value " + text, 30);
  };
  const struct {
    const char* key;
    const char* focus;
  } walk[] = {{"Tab", "b"},      {"shift+Tab", "r"}, {"shift+Tab", "open"},     {"Tab", "r"},
              {"ctrl+Tab", "b"}, {"shift+Tab", "r"}, {"ctrl+shift+Tab", "open"}};
  app.click(r.left + 10, r.top + 12);
  ASSERT_TRUE(focus_is("r")) << app.caption();
  for (const auto& step : walk) {
    SCOPED_TRACE(step.key);
    app.key(step.key);
    EXPECT_TRUE(focus_is(step.focus)) << app.caption();
  }
  // nothing of the paragraphs below the border: the line under the box
  // and above "after" is the page's white
  const rgb_picture below = app.screen_area(r.left, r.bottom + 1, r.right - r.left, 12);
  EXPECT_EQ(count(below, is_dark), 0) << "the rich text draws over what follows it";
  // Down five times from the first line reaches the last paragraph,
  // scrolled into the box; Up three times comes back to the third
  app.click(r.left + 8, r.top + 12);
  for (int i = 0; i < 5; ++i) {
    app.key("Down");
    pause_ms(150);
  }
  app.type("X");
  EXPECT_TRUE(wait_said(app, "<p>sixX</p>") || wait_said(app, "<p>Xsix</p>")) << app.caption();
  for (int i = 0; i < 3; ++i) {
    app.key("Up");
    pause_ms(150);
  }
  app.type("Y");
  EXPECT_TRUE(wait_contains(app, "<p>Ythree</p>") || wait_contains(app, "<p>threeY</p>", 5)) << app.caption();
  // Escape in the dialog's rich text cancels the dialog
  const box open = box_in(app.caption(), "open");
  app.click(open.cx(), open.cy());
  EXPECT_TRUE(wait_contains(app, "dialog open")) << app.caption();
  pause_ms(1000);
  app.key("Escape");
  EXPECT_TRUE(wait_contains(app, "dialog cancelled")) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// The document hears focusin and the body focusout at every change of the
// focus, by Tab, Shift+Tab and the mouse, for fields in the body, a table
// cell and a scrolled pane.
TEST_F(AppControls, FocusInAndOutReachTheDocumentOnEveryChange) {
  dvapp_run app(folder);
  ASSERT_TRUE(start(app, "focus.htm", "a"));
  const struct {
    const char* key;  // null: click the first field
    const char* log;
  } steps[] = {
      {"Tab", "in:a"},
      {"Tab", "in:a out:a in:b"},
      {"Tab", "in:a out:a in:b out:b in:c"},
      {"shift+Tab", "in:a out:a in:b out:b in:c out:c in:b"},
      {nullptr, "in:a out:a in:b out:b in:c out:c in:b out:b in:a"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.log);
    if (s.key) {
      app.key(s.key);
    } else {
      const box a = box_in(app.caption(), "a");
      app.click(a.cx(), a.cy());
    }
    EXPECT_TRUE(wait_said(app, s.log, 30)) << app.caption();
  }
  EXPECT_TRUE(app.closes_cleanly());
}

// The width and height a page gives a control are its border box, axis
// by axis, as browsers size controls; a control the page pads but does not
// size grows by the padding. The drawn border spans the box.
TEST_F(AppControls, ControlsSizedByTheAuthorAreDrawnAtThatSize) {
  dvapp_run app(folder);
  ASSERT_TRUE(start(app, "sizes.htm", "s"));
  pause_ms(300);
  const std::string c = app.caption();
  const box plain = box_in(c, "plain");
  const int plain_w = plain.right - plain.left, plain_h = plain.bottom - plain.top;
  const struct {
    const char* id;
    int width, height;  // 0: the unsized field's
  } rows[] = {{"s", 200, 28}, {"t", 200, 28}, {"n", 200, 28}, {"d", 200, 28}, {"w", 150, 0}, {"h", 0, 40}};
  const rgb_picture shot = app.settled_picture();
  ASSERT_TRUE(shot.ok());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    const box b = box_in(c, row.id);
    ASSERT_TRUE(b.found) << c;
    EXPECT_EQ(b.right - b.left, row.width ? row.width : plain_w);
    EXPECT_EQ(b.bottom - b.top, row.height ? row.height : plain_h);
    // the border as drawn: across the middle row, from the first to the
    // last pixel darker than the page's white
    int first = -1, last = -1;
    for (int x = b.left - 3; x < b.right + 3; ++x) {
      const uint8_t* p = shot.at(x, b.cy());
      if (p[0] < 235 || p[1] < 235 || p[2] < 235) {
        if (first < 0) first = x;
        last = x;
      }
    }
    EXPECT_NEAR(last - first + 1, b.right - b.left, 1) << "the drawn width";
  }
  const box p = box_in(c, "p");
  EXPECT_EQ(p.right - p.left, plain_w + 10) << "padding 8px instead of the field's 3";
  EXPECT_EQ(p.bottom - p.top, plain_h + 12) << "padding 8px instead of the field's 2";
  EXPECT_TRUE(app.closes_cleanly());
}

// Shift+F10 and the menu key open a list's context menu at its current
// row, in the body and in a scrolled pane; the open menu owns the keys:
// Down moves in it and Enter chooses, while the list, which takes every
// key it hears, hears none of them.
TEST_F(AppControls, KeyboardContextMenuOpensAtTheRowAndOwnsTheKeys) {
  dvapp_run app(folder);
  ASSERT_TRUE(start(app, "context.htm", "l5"));
  const struct {
    const char* row5;
    const char* menu_key;
    const char* chose;
  } rows[] = {{"l5", "shift+F10", "chose:rename"}, {"p5", "Menu", "chose:rename chose:rename"}};
  int ox = 0, oy = 0;
  origin(app, ox, oy);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.menu_key);
    const box row5 = box_in(app.caption(), row.row5);
    ASSERT_TRUE(row5.found) << app.caption();
    // the third row by a click, the fifth by Down twice
    app.click(row5.left + 10, row5.cy() - 2 * (row5.bottom - row5.top));
    app.key("Down");
    app.key("Down");
    pause_ms(200);
    app.key(row.menu_key);
    const std::vector<shown_window> menus = popups_of(app);
    ASSERT_EQ(menus.size(), 1u) << "the menu did not open";
    EXPECT_NEAR(menus[0].y, oy + row5.bottom, 4) << "the menu's top against the current row's bottom";
    EXPECT_NEAR(menus[0].x, ox + row5.left, 4);
    // the menu opens on its first item; Down goes on to the second
    app.key("Down");
    app.key("Return");
    EXPECT_TRUE(wait_said(app, row.chose)) << app.caption();
    EXPECT_EQ(said(app.caption()).find("list:"), std::string::npos) << "the list heard the menu's keys";
    EXPECT_TRUE(popups_of(app, false).empty());
  }
  EXPECT_TRUE(app.closes_cleanly());
}

// The Hebrew calendar names its seven weekdays apart and shows today in
// the locale's short date, without a stray colon.
TEST_F(AppControls, HebrewCalendarNamesItsWeekdays) {
  dvapp_run app(folder);
  ASSERT_TRUE(start(app, "hebrew_date.htm", "d"));
  const box d = box_in(app.caption(), "d");
  // the button at the field's start (its left, right to left)
  app.click(d.left + 8, d.cy());
  ASSERT_EQ(popups_of(app).size(), 1u) << "the calendar did not open";
  std::string c, days;
  for (int i = 0; i < 30 && days.empty(); ++i) {
    pause_ms(100);
    c = app.caption();
    const size_t at = c.find("| days ");
    if (at != std::string::npos) days = c.substr(at + 7, c.find(" | ", at + 7) - at - 7);
  }
  std::set<std::string> names;
  std::istringstream in(days);
  for (std::string n; std::getline(in, n, ',');) names.insert(n);
  EXPECT_EQ(names.size(), 7u) << days;
  EXPECT_EQ(names.count("\xD7\x99\xD7\x95\xD7\x9D"), 0u) << "a weekday named only for the word day: " << days;
  const std::string footer = c.substr(c.find("footer [") + 8);
  EXPECT_EQ(footer.find(':'), std::string::npos) << footer;
  EXPECT_NE(footer.find('.'), std::string::npos) << "the short date of the locale (day.month.year): " << footer;
  EXPECT_TRUE(app.closes_cleanly());
}

// A second copy of an application opening the store the first holds is
// told that the file is in use, not that it could not be made; once the
// first closed, the second opens it.
TEST_F(AppControls, ASecondCopyIsToldTheStoreIsInUse) {
  // Both runs work in one folder, which the run declared last removes
  // when the test ends.
  dvapp_run first(folder), second(folder);
  ASSERT_TRUE(first.start("store.htm"));
  ASSERT_TRUE(first.wait_shown()) << first.errors();
  ASSERT_TRUE(first.wait_caption("store: open")) << first.caption() << "\n" << first.errors();
  ASSERT_TRUE(second.start("store.htm"));
  ASSERT_TRUE(second.wait_shown()) << second.errors();
  EXPECT_TRUE(second.wait_caption("store: 6 Database file is in use by another program")) << second.caption();
  EXPECT_TRUE(second.closes_cleanly());
  EXPECT_TRUE(first.closes_cleanly());
  ASSERT_TRUE(second.start("store.htm"));
  ASSERT_TRUE(second.wait_shown()) << second.errors();
  EXPECT_TRUE(second.wait_caption("store: open")) << second.caption();
  EXPECT_TRUE(second.closes_cleanly());
}

}  // namespace
