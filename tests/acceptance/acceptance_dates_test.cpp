// The date, time and calendar controls as a person uses them: dvapp shows
// a German and an American date input, a time input and a calendar; the
// popup calendar opens from the date's button in a window of its own,
// PageDown in it moves the field a month on, a time is typed, a date field
// is stepped, and the caption shows what each field holds.
#include <chrono>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/dates"), "dates");
  }
  // Starts dvapp on the page and waits for the caption of its first values.
  ::testing::AssertionResult shown_as_loaded(dvapp_run& app) {
    if (!app.start("index.htm")) return ::testing::AssertionFailure() << "dvapp did not start";
    if (!app.wait_shown()) return ::testing::AssertionFailure() << app.errors();
    if (!app.wait_caption("dates: de=16.05.2024 us=05/16/2024 t=09:30 cal=2024-05-16 de-inputs=0"))
      return ::testing::AssertionFailure() << app.caption() << app.errors();
    return ::testing::AssertionSuccess();
  }
  std::string folder;
};

// Rows of 34 pixels from y = 10: the German date, the American date, the
// time, the calendar.
constexpr int row_y(int row) { return 10 + 34 * row + 11; }

TEST_F(Dates, PopupCalendarTypingAndSteps) {
  dvapp_run app(folder);
  ASSERT_TRUE(shown_as_loaded(app));
  const dravin_test::rgb_picture page = app.settled_picture();
  ASSERT_TRUE(page.ok());

  // The German field's button opens the popup below it, in German (the
  // footer, which shows the real today, is left out of the picture).
  const dravin_test::rgb_picture closed = app.screen_area(0, 30, 260, 185);
  app.click(155, row_y(0));
  dravin_test::rgb_picture open;
  for (int i = 0; i < 40 && (open = app.screen_area(0, 30, 260, 185)) == closed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_TRUE(dravin_test::matches_reference(app.screen_area(0, 30, 260, 185), "dates-popup"));
  // PageDown goes to the calendar: a month on, the day kept.
  app.key("Next");
  EXPECT_TRUE(app.wait_caption("dates: de=16.06.2024 us=05/16/2024 t=09:30 cal=2024-05-16 de-inputs=1"))
      << app.caption();
  app.key("Escape");

  // A time typed into the cleared field.
  app.click(22, row_y(2));
  app.key("Delete");
  app.type("1145");
  EXPECT_TRUE(app.wait_caption("dates: de=16.05.2024 us=05/16/2024 t=11:45 cal=2024-05-16 de-inputs=1") ||
              app.wait_caption("dates: de=16.06.2024 us=05/16/2024 t=11:45 cal=2024-05-16 de-inputs=1"))
      << app.caption();
  // The American month stepped up by a key.
  app.click(20, row_y(1));
  app.key("Up");
  // the caption follows the key once the page has handled it
  for (int i = 0; i < 100 && app.caption().find("us=06/16/2024") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(app.caption().find("us=06/16/2024"), std::string::npos) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// The popup shows the next month after PageDown, and a click on one of its
// days chooses it: the field shows the day and the popup closes, leaving
// the rows below the field as they were.
TEST_F(Dates, PopupDayChosenByAClick) {
  dvapp_run app(folder);
  ASSERT_TRUE(shown_as_loaded(app));
  ASSERT_TRUE(app.settled_picture().ok());
  const auto pause_ms = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const dravin_test::rgb_picture below = app.screen_area(0, 45, 260, 170);

  app.click(155, row_y(0));
  dravin_test::rgb_picture may;
  for (int i = 0; i < 40 && (may = app.screen_area(0, 45, 260, 170)) == below; ++i) pause_ms(100);
  pause_ms(400);
  may = app.screen_area(0, 45, 260, 170);
  app.key("Next");
  ASSERT_TRUE(app.wait_caption("dates: de=16.06.2024 us=05/16/2024 t=09:30 cal=2024-05-16 de-inputs=1"))
      << app.caption();
  // the popup painted June over May
  dravin_test::rgb_picture june;
  for (int i = 0; i < 40 && (june = app.screen_area(0, 45, 260, 170)) == may; ++i) pause_ms(100);
  EXPECT_FALSE(june == may) << "the popup did not repaint after PageDown";

  // June 2024, Monday first: the fourth week (17 to 23) lies at y = 157,
  // Thursday's column at x = 127
  app.click(127, 157);
  // One "input" for the month paged and one for the day chosen, none
  // more once the popup has closed.
  const char* chosen = "dates: de=20.06.2024 us=05/16/2024 t=09:30 cal=2024-05-16 de-inputs=2";
  EXPECT_TRUE(app.wait_caption(chosen)) << app.caption();
  dravin_test::rgb_picture after;
  for (int i = 0; i < 40 && !((after = app.screen_area(0, 45, 260, 170)) == below); ++i) pause_ms(100);
  EXPECT_TRUE(after == below) << "the popup stayed open";
  pause_ms(300);
  EXPECT_EQ(app.caption(), chosen);
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
