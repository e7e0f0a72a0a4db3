// Controls as the pages around them style them, in dvapp on a private X
// server: a page's rules for its own buttons leave the range slider's knob
// as it is (the screenshot's knob, measured along the track), a dark list
// shows its options in its own light colour (the screenshot's brightest
// text), and Shift+F10 (XTest) on a pane that holds the keys opens the
// menu of its current table row. Screenshots are written as PNGs to look
// at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

class DvappStyledControls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_styled_controls");
  }
  // The page shown and its caption come to "ready"; its screenshot of
  // w x h once `settled` holds of it (saved as `png`).
  std::vector<unsigned long> shot_of(const std::string& page, int w, int h, const std::string& png) {
    std::ofstream(dir + "/page.htm") << page;
    dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm");
    std::vector<unsigned long> shot;
    if (!app.shown() || !wait_until([&] { return app.caption() == "ready"; }, std::chrono::seconds(20))) {
      ADD_FAILURE() << "no window, or its caption is " << app.caption();
      return shot;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    shot = app.grab(w, h);
    dravin_test::dvapp_session::save_png(shot, w, h, png);
    return shot;
  }
  dravin_test::xvfb_server server{500, 400};
  std::string dir;
};

// The knob's width: the run of the knob's colour (the pixel at its middle,
// where the value 50 puts it) along the track's middle line.
int knob_run(const std::vector<unsigned long>& shot, int w, int y, int middle) {
  if (shot.size() < size_t(w * (y + 1))) return -1;
  const unsigned long knob = shot[size_t(y * w + middle)];
  int left = middle, right = middle;
  while (left > 0 && shot[size_t(y * w + left - 1)] == knob) --left;
  while (right < w - 1 && shot[size_t(y * w + right + 1)] == knob) ++right;
  return right - left + 1;
}

TEST_F(DvappStyledControls, PageButtonRulesLeaveTheSliderKnob) {
  struct row {
    const char* rules;  // the page's own style rules
    const char* png;
  } rows[] = {
      {"", "dvapp_slider_plain.png"},
      {"button { min-width: 54px; padding: 0 20px; border: 3px solid red; background: red; }",
       "dvapp_slider_buttons_styled.png"},
      {"button { width: 90px; height: 40px; }", "dvapp_slider_buttons_sized.png"},
  };
  const int w = 300, h = 100;
  int plain = -1;
  for (const row& r : rows) {
    SCOPED_TRACE(r.rules);
    const std::string page = std::string(
                                 "<html window-width=300 window-height=100><head><style>"
                                 "html { background: white } body { margin: 0 }"
                                 "input { position: absolute; left: 50px; top: 40px; width: 200px; }") +
                             r.rules +
                             "</style><script>document.ready = () => { Window.this.caption = 'ready'; };</script>"
                             "</head><body><input type=range min=0 max=100 value=50>"
                             "</body></html>";
    const std::vector<unsigned long> shot = shot_of(page, w, h, r.png);
    ASSERT_EQ(shot.size(), size_t(w * h));
    // the track's vertical middle: the first row from the top at x = 60
    // that is not the page's white, plus half the track's height
    int top = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
      if (shot[size_t(y * w + 60)] != 0xFFFFFF) {
        if (!top) top = y;
        bottom = y;
      }
    ASSERT_GT(bottom, top) << "no track at x = 60";
    const int run = knob_run(shot, w, (top + bottom) / 2, 150);
    if (plain < 0) {
      plain = run;
      EXPECT_GT(run, 4) << "the knob of the plain page";
      EXPECT_LT(run, 30) << "the knob of the plain page";
    } else {
      EXPECT_NEAR(run, plain, 1) << "the knob is as wide as on a page without button rules";
    }
  }
}

TEST_F(DvappStyledControls, DarkListShowsItsOptionsInItsColour) {
  const int w = 300, h = 200;
  const std::vector<unsigned long> shot = shot_of(
      "<html window-width=300 window-height=200><head><style>"
      "html { background: #16171b } body { margin: 10px }"
      "select { background: #16171b; color: #e0e0e0; width: 200px; font-size: 16px }"
      "</style><script>document.ready = () => { Window.this.caption = 'ready'; };</script></head><body>"
      "<select size=4><option>one</option><option>two</option><option>three</option><option>four</option>"
      "</select></body></html>",
      w, h, "dvapp_dark_list.png");
  ASSERT_EQ(shot.size(), size_t(w * h));
  // the brightest pixel of the options' text: below the first option,
  // above the list's bottom border and left of its scroll bar (no option
  // is chosen, none is drawn as the current one)
  int brightest = 0;
  for (int y = 35; y < 88; ++y)
    for (int x = 14; x < 150; ++x) {
      const unsigned long p = shot[size_t(y * w + x)];
      brightest = std::max(brightest, int(std::min({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF})));
    }
  EXPECT_GT(brightest, 180) << "the options' text is the list's light colour";
}

TEST_F(DvappStyledControls, ShiftF10OpensTheMenuOfTheCurrentRow) {
  std::ofstream(dir + "/page.htm") << R"page(<html window-width=400 window-height=300><head><style>
html { background: white } body { margin: 0 }
#pane { width: 300px; height: 200px; }
tr { context-menu: selector(#rowmenu); }
tr:current { background: yellow; }
</style><script>
document.ready = function() {
  document.$("#r2").state.current = true;
  document.on("contextmenu", (evt) => { Window.this.caption = "menu for " + evt.target.id; });
  Window.this.caption = "ready";
};
</script></head><body>
<div id=pane tabindex=0><table><tbody><tr id=r1><td>one</td></tr><tr id=r2><td>two</td></tr></tbody></table></div>
<menu.context id=rowmenu><li id=kill>Kill</li><li>Stop</li></menu>
</body></html>)page";
  dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm");
  ASSERT_TRUE(app.shown());
  ASSERT_TRUE(wait_until([&] { return app.caption() == "ready"; }, std::chrono::seconds(20))) << app.caption();
  // a click in the pane gives it the focus; the second row stays current
  const dravin_test::program_run click = app.click(250, 150);
  ASSERT_EQ(click.status, 0) << click.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const dravin_test::program_run keys = dravin_test::press_keys({"shift+F10"});
  ASSERT_EQ(keys.status, 0) << keys.err;
  EXPECT_TRUE(wait_until([&] { return app.caption() == "menu for r2"; }, std::chrono::seconds(5))) << app.caption();
  // the menu is shown under the row: its first item's text is dark ink on
  // the menu below the second row
  const int w = 400, h = 300;
  std::vector<unsigned long> shot;
  int dark = 0;
  auto shown = [&] {
    shot = app.grab(w, h);
    if (shot.size() != size_t(w * h)) return false;
    dark = 0;
    for (int y = 45; y < 95; ++y)
      for (int x = 10; x < 90; ++x)
        if ((shot[size_t(y * w + x)] & 0xFF) < 100) ++dark;
    return dark > 20;
  };
  const bool menu = wait_until(shown, std::chrono::seconds(5));
  dravin_test::dvapp_session::save_png(shot, w, h, "dvapp_row_menu.png");
  EXPECT_TRUE(menu) << dark << " dark pixels where the menu's items stand; see " << dravin_test::png_dir()
                    << "/dvapp_row_menu.png";
}

}  // namespace
