// Scrolling and closing in dvapp: Tab onto a field deep in two nested
// scroll boxes brings both boxes round to show it; a page that refuses the
// first close request stays open, and the second close ends dvapp with
// status 0.
#include <chrono>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"

namespace {

class Scrolling : public ::testing::Test {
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

constexpr uint32_t FIELD_RED = 0xE03030, OUTER_GREY = 0xEEEEEE;

TEST_F(Scrolling, TabShowsAFieldDeepInNestedBoxes) {
  dravin_test::dvapp_run app(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/scrolling"), "scrolling"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("scrolling")) << app.caption() << "\n" << app.errors();
  const dravin_test::rgb_picture before = app.settled_picture();
  ASSERT_TRUE(before.ok());
  dravin_test::write_png(dravin_test::output_path("scrolling-before.png"), before);
  // The field lies 400 + 300 pixels down the outer box's content.
  EXPECT_TRUE(is_colour(before, 50, 198, OUTER_GREY));

  // Tab from the first field: the inner box shows the field at its bottom
  // (300 + 24 - 120 = 204), the outer box shows the inner box at its
  // bottom (400 + 120 - 200 = 320): the field at 10 + 80 + 96 = 186.
  app.key("Tab");
  const dravin_test::rgb_picture tabbed = app.changed_picture(before);
  ASSERT_TRUE(tabbed.ok()) << app.errors();
  dravin_test::write_png(dravin_test::output_path("scrolling-tabbed.png"), tabbed);
  EXPECT_TRUE(is_colour(tabbed, 50, 190, FIELD_RED)) << app.errors();
  EXPECT_TRUE(is_colour(tabbed, 50, 206, FIELD_RED));
  EXPECT_FALSE(is_colour(tabbed, 50, 182, FIELD_RED)) << "the field's top is where both boxes put it";

  // The page refuses the first close.
  EXPECT_EQ(app.close(std::chrono::milliseconds(2000)), -1);
  EXPECT_TRUE(app.closes_cleanly());
}

TEST_F(Scrolling, ARefusedCloseKeepsTheWindowAndTheSecondCloseEndsIt) {
  dravin_test::dvapp_run app(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/scrolling"), "scrolling"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("scrolling")) << app.caption() << "\n" << app.errors();
  EXPECT_EQ(app.close(std::chrono::milliseconds(2000)), -1) << "the first close is refused";
  EXPECT_TRUE(app.wait_caption("refused once")) << app.caption() << "\n" << app.errors();
  const dravin_test::rgb_picture still = app.settled_picture();
  EXPECT_TRUE(still.ok()) << "the window is still shown";
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
