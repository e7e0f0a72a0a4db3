// Drop-downs, output fields and progress bars as a person sees them: dvapp
// shows a closed drop-down and a multiple one, outputs formatted for their
// languages and zones, and progress bars; keys on the closed drop-down
// change its value, which the view reports as "change" then "input", and
// the window shows the captions and texts (a stored reference).
#include <chrono>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/controls"), "controls");
  }
  std::string folder;
};

TEST_F(Controls, ClosedDropDownKeysOutputsAndProgress) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("controls: \"1\" ")) << app.caption() << app.errors();
  const dravin_test::rgb_picture first = app.settled_picture();
  EXPECT_TRUE(dravin_test::matches_reference(first, "controls"));

  // the drop-down is the first tab stop; Down moves its choice while it
  // stays closed, Up moves it back
  app.key("Tab");
  app.key("Down");
  EXPECT_TRUE(app.wait_caption("controls: \"2\" change,input")) << app.caption();
  app.key("Down");
  EXPECT_TRUE(app.wait_caption("controls: \"3\" change,input,change,input")) << app.caption();
  app.key("Up");
  EXPECT_TRUE(app.wait_caption("controls: \"2\" change,input,change,input,change,input")) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// The wheel loads records as it goes; End asks for the data set's last
// records (a request from before, -1) and shows them.
TEST_F(Controls, VirtualListWheelAndEnd) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("vlist.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  // the first fill brings the bar, which narrows the records: the list
  // fits them again and reports where it stands
  ASSERT_TRUE(app.wait_caption("vl: 100000 0 1")) << app.caption() << app.errors();
  app.wheel(100, 100, 2);
  std::string moved = app.caption();
  for (int i = 0; i < 50 && moved.rfind("vl: 100000 ", 0) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    moved = app.caption();
  }
  EXPECT_EQ(moved.rfind("vl: 100000 ", 0), 0u) << moved;
  EXPECT_NE(moved, "vl: 100000 0 1") << "the wheel did not move the list";
  app.click(100, 100);
  app.key("End");
  EXPECT_TRUE(app.wait_caption("vl: 100000 99991 1,-1")) << app.caption();
  const dravin_test::rgb_picture end = app.settled_picture();
  EXPECT_TRUE(dravin_test::matches_reference(end, "controls-vlist-end"));
  EXPECT_TRUE(app.closes_cleanly());
}

// The drop-down's list opens in a window of its own under it (the capture
// reads the screen, so the popup shows): keys move in it and Enter keeps
// the choice, a click on an option picks it, Escape after moving puts the
// value back. A closed popup is not opened again within 402 ms, hence the
// pauses.
TEST_F(Controls, DropDownPopupByKeysAndMouse) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("controls: \"1\" ")) << app.caption() << app.errors();
  ASSERT_TRUE(app.settled_picture().ok());
  const auto pause_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const dravin_test::rgb_picture closed = app.screen_area(0, 0, 260, 120);

  // a click on the caption opens the list below the drop-down, its rows
  // of 17 pixels from y = 37
  app.click(40, 23);
  dravin_test::rgb_picture open;
  for (int i = 0; i < 40 && (open = app.screen_area(0, 0, 260, 120)) == closed; ++i) pause_ms(100);
  pause_ms(400);
  EXPECT_TRUE(dravin_test::matches_reference(app.screen_area(0, 0, 260, 120), "controls-dropdown-open"));
  app.key("Down");
  app.key("Down");
  app.key("Return");
  EXPECT_TRUE(app.wait_caption("controls: \"3\" change,input")) << app.caption() << app.errors();

  // Banana, the second row, picked with the mouse
  pause_ms(500);
  app.click(40, 23);
  pause_ms(500);
  app.click(30, 62);
  EXPECT_TRUE(app.wait_caption("controls: \"2\" change,input,change,input")) << app.caption();

  // moving, then Escape: the value stays, no event
  pause_ms(500);
  app.click(40, 23);
  pause_ms(500);
  app.key("Down");
  app.key("Escape");
  pause_ms(500);
  EXPECT_EQ(app.caption(), "controls: \"2\" change,input,change,input");
  EXPECT_TRUE(app.closes_cleanly());
}

// The multiple drop-down: a click on its counter opens the list, which
// stays open while clicks on the options' marks uncheck and check them
// (the counter follows); a press outside closes it and reports the change.
TEST_F(Controls, MultipleDropDownThreeClicks) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("multi.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("multi: [\"red\",\"green\",\"blue\"] [+2] ")) << app.caption() << app.errors();
  ASSERT_TRUE(app.settled_picture().ok());
  const auto pause_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const dravin_test::rgb_picture closed = app.screen_area(0, 0, 200, 120);

  // the counter "+2" stands right of the caption; the list opens below
  // with rows of 19 pixels from y = 36, each mark at its left
  app.click(50, 20);
  dravin_test::rgb_picture open;
  for (int i = 0; i < 40 && (open = app.screen_area(0, 0, 200, 120)) == closed; ++i) pause_ms(100);
  EXPECT_FALSE(open == closed) << "a click on the counter opened nothing";
  app.click(17, 64);
  EXPECT_TRUE(app.wait_caption("multi: [\"red\",\"blue\"] [+1] ")) << app.caption();
  // a second press this soon would be a double click, which checks nothing
  pause_ms(700);
  app.click(17, 64);
  EXPECT_TRUE(app.wait_caption("multi: [\"red\",\"green\",\"blue\"] [+2] ")) << app.caption();
  pause_ms(300);
  EXPECT_TRUE(dravin_test::matches_reference(app.screen_area(0, 0, 200, 120), "controls-multi-open"));

  app.click(150, 150);
  EXPECT_TRUE(app.wait_caption("multi: [\"red\",\"green\",\"blue\"] [+2] change,input")) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
