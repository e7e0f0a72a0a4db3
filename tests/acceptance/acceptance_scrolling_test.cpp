// Scrolling and closing in dvapp: Tab onto a field deep in two nested
// scroll boxes brings both boxes round to show it; a click on a scrollbar's
// track pages the box by its scroll-manner page, smoothly; a page that
// refuses the first close request stays open, and the second close ends
// dvapp with status 0.
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Waits up to ten seconds for a caption that starts with the text.
bool caption_starts(dravin_test::dvapp_run& app, const std::string& text) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (app.caption().rfind(text, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return app.caption().rfind(text, 0) == 0;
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

  // Tab from the first field: the inner box shows the field near its
  // bottom, the outer box shows the inner box at its bottom (400 + 120 -
  // 200 = 320, the inner box from 10 + 80 = 90 to 210 on the screen), and
  // the field is in sight whole: 24 rows of red (the height the page
  // gives it is its border box), all of them above the boxes' bottom.
  app.key("Tab");
  const dravin_test::rgb_picture tabbed = app.changed_picture(before);
  ASSERT_TRUE(tabbed.ok()) << app.errors();
  dravin_test::write_png(dravin_test::output_path("scrolling-tabbed.png"), tabbed);
  int first_red = -1, last_red = -1;
  for (int y = 0; y < tabbed.height; ++y)
    if (is_colour(tabbed, 50, y, FIELD_RED)) {
      if (first_red < 0) first_red = y;
      last_red = y;
    }
  EXPECT_GE(first_red, 90) << app.errors();
  EXPECT_LT(last_red, 210);
  EXPECT_EQ(last_red - first_red + 1, 24) << "the field is shown whole";
  EXPECT_TRUE(is_colour(tabbed, 50, 89, OUTER_GREY)) << "the inner box's top is where the outer box puts it";

  // The page refuses the first close.
  EXPECT_EQ(app.close(std::chrono::milliseconds(2000)), -1);
  EXPECT_TRUE(app.closes_cleanly());
}

// The box pages 100 pixels with its page animation on: the positions the
// page samples run from 0 to 100 through steps between them, never past.
TEST_F(Scrolling, ATrackClickPagesByTheScrollMannerSmoothly) {
  dravin_test::dvapp_run app(
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/track_paging"), "track_paging"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("paging")) << app.caption() << "\n" << app.errors();
  ASSERT_TRUE(app.settled_picture().ok());
  app.click(294, 150);  // the vertical scrollbar's track, below its thumb
  ASSERT_TRUE(caption_starts(app, "seen ")) << app.caption() << "\n" << app.errors();
  std::istringstream in(app.caption().substr(5));
  std::vector<int> seen;
  for (int t; in >> t;) seen.push_back(t);
  ASSERT_FALSE(seen.empty()) << app.caption();
  EXPECT_EQ(seen.front(), 0) << app.caption();
  EXPECT_EQ(seen.back(), 100) << app.caption();
  int between = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (seen[i] > 0 && seen[i] < 100) ++between;
    EXPECT_LE(seen[i], 100) << app.caption();
    if (i) EXPECT_GT(seen[i], seen[i - 1]) << app.caption();
  }
  EXPECT_GT(between, 0) << "the page moves through positions between: " << app.caption();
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
