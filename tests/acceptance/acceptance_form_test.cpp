// The sign-up form as a person fills it: dvapp runs samples/form with the
// address of a loopback peer on its command line. Every control is filled
// through xdotool (typing, the calendar's day clicked, the drop-down chosen
// by mouse and by keys, a radio clicked, space on a check box), Enter
// posts the form as multipart data, and the peer prints the fields it
// received: the "maxlength" cuts applied, the filtered characters refused,
// the password's real characters sent. Reset puts every value back, and
// Tab visits the controls in the order of the page.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::matches_reference;
using dravin_test::rgb_picture;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The values the page starts with, as its caption lists them, and after a
// reset: a check box the page leaves unchecked has no state and gives no
// value until it has one; a reset unchecks it.
const std::string initial_values =
    "name=Ann|user=|password=|age=30|born=2000-05-16|country=de|plan=free|terms=true|about=";
const std::string reset_values =
    "name=Ann|user=|password=|age=30|born=2000-05-16|country=de|plan=free|news=false|terms=true|about=";

// Points of the controls in the 640 x 480 window: a row of 30 pixels each
// from y = 45, the controls from x = 130. The drop-down opens from its
// caption, the text it shows, so it is clicked there.
struct point {
  int x, y;
};
constexpr point name_field{230, 60}, user_field{230, 90}, password_field{230, 120}, age_field{230, 150},
    date_button{325, 180}, country{160, 210}, plan_pro{199, 236}, about{280, 320}, reset_button{194, 383};

class Form : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    port = dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("fetch_peer.py")});
    ASSERT_GT(port, 0) << "python3 could not start the peer";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("samples/form"), "form");
  }
  void TearDown() override { peer.stop(); }

  ::testing::AssertionResult started(dvapp_run& app) {
    if (!app.start("index.htm", {"http://127.0.0.1:" + std::to_string(port) + "/fields"}))
      return ::testing::AssertionFailure() << "dvapp did not start";
    if (!app.wait_shown()) return ::testing::AssertionFailure() << app.errors();
    if (!app.wait_caption("form: ready " + initial_values))
      return ::testing::AssertionFailure() << app.caption() << "\n" << app.errors();
    return ::testing::AssertionSuccess();
  }
  // Waits for a popup to show over an area of the window, then for it to
  // finish painting.
  static rgb_picture opened(dvapp_run& app, const rgb_picture& closed, int x, int y, int w, int h) {
    rgb_picture open;
    for (int i = 0; i < 40 && (open = app.screen_area(x, y, w, h)) == closed; ++i) pause_ms(100);
    pause_ms(400);
    return app.screen_area(x, y, w, h);
  }
  // Fills the text fields by typing: each runs past its limits.
  static void type_text_fields(dvapp_run& app) {
    app.click(name_field.x, name_field.y);
    app.key("End");
    app.type("abelle Lee-Smith");  // 19 characters, 12 kept
    app.click(user_field.x, user_field.y);
    app.type("Ann_Lee42");  // capitals and "_" refused
    app.click(password_field.x, password_field.y);
    app.type("secret-pass1");  // 12 characters, 8 kept
    app.click(age_field.x, age_field.y);
    app.key("End");
    app.key("BackSpace");
    app.key("BackSpace");
    app.type("41");
  }

  dravin_test::child peer;
  int port = -1;
  std::string folder;
};

TEST_F(Form, EveryControlFilledAndPosted) {
  dvapp_run app(folder);
  ASSERT_TRUE(started(app));
  EXPECT_TRUE(matches_reference(app.settled_picture(), "form-empty"));

  type_text_fields(app);

  // The calendar opens below the date; a click on the 23rd chooses it. Its
  // footer, which shows the real today, is left out of the picture.
  const int cx = 120, cy = 190, cw = 260, ch = 182;
  const rgb_picture no_calendar = app.screen_area(cx, cy, cw, ch);
  app.click(date_button.x, date_button.y);
  EXPECT_TRUE(matches_reference(opened(app, no_calendar, cx, cy, cw, ch), "form-calendar"));
  app.click(184, 316);  // May 2000, Monday first: Tuesday the 23rd
  pause_ms(500);

  // The drop-down: a click opens its list, a click on Spain chooses it,
  // then Up on the closed drop-down goes to Italy.
  const int dx = 120, dy = 195, dw = 260, dh = 110;
  const rgb_picture no_list = app.screen_area(dx, dy, dw, dh);
  app.click(country.x, country.y);
  pause_ms(500);
  rgb_picture list = opened(app, no_list, dx, dy, dw, dh);
  if (list == no_list) {  // the first click gave the drop-down the focus only
    app.click(country.x, country.y);
    list = opened(app, no_list, dx, dy, dw, dh);
  }
  EXPECT_TRUE(matches_reference(list, "form-dropdown"));
  app.click(150, 291);  // Spain
  pause_ms(500);
  app.key("Up");

  // A radio clicked, then Tab to the first check box and space on it.
  app.click(plan_pro.x, plan_pro.y);
  app.key("Tab");
  EXPECT_TRUE(app.wait_caption("form: focus news")) << app.caption();
  app.key("space");
  app.click(about.x, about.y);
  app.type("Hello there");
  pause_ms(300);
  EXPECT_TRUE(matches_reference(app.settled_picture(), "form-filled"));

  // Enter in a text field presses the default button.
  app.click(name_field.x, name_field.y);
  app.key("Return");
  const std::string expected =
      "FIELDS POST name=Annabelle Le|user=nnee42|password=secret-p|age=41|born=2000-05-23+00:00|country=it|"
      "plan=pro|news=true|terms=true|about=Hello there\n";
  EXPECT_TRUE(peer.wait_for(expected, 10000)) << "the peer received:\n" << peer.output;
  EXPECT_TRUE(app.closes_cleanly());
}

// Reset puts back every value the page started with (the drop-down's
// chosen option and a box checked since included); Tab then walks the
// controls in the order of the page.
TEST_F(Form, ResetRestoresAndTabWalksInOrder) {
  dvapp_run app(folder);
  ASSERT_TRUE(started(app));
  type_text_fields(app);
  app.click(plan_pro.x, plan_pro.y);
  app.key("Tab");
  app.key("space");
  app.click(about.x, about.y);
  app.type("words");
  app.click(country.x, country.y);
  pause_ms(600);
  app.key("Escape");
  pause_ms(500);
  app.click(reset_button.x, reset_button.y);
  EXPECT_TRUE(app.wait_caption("form: reset " + reset_values)) << app.caption();

  app.click(name_field.x, name_field.y);
  EXPECT_TRUE(app.wait_caption("form: focus name")) << app.caption();
  // Every press reaches the next field: the parts the number and date
  // inputs make for themselves are no stops of their own, and the plan's
  // radios are one stop, at the one checked (free, after the reset).
  std::vector<std::string> visited;
  for (int i = 0; i < 20 && (visited.empty() || visited.back() != "Reset"); ++i) {
    app.key("Tab");
    pause_ms(300);
    const std::string c = app.caption();
    visited.push_back(c.rfind("form: focus ", 0) == 0 ? c.substr(12) : "(" + c + ")");
  }
  const std::vector<std::string> expected = {"user", "password", "age",   "born",    "country", "plan:free",
                                             "news", "terms",    "about", "Sign up", "Reset"};
  EXPECT_EQ(visited, expected);
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
