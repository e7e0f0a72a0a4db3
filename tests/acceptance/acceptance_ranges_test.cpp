// A slider, a decimal input and a bound scroll bar as a person uses them:
// dvapp shows the page, the knob is dragged, a digit is typed into the
// number, ArrowUp and its minus button step it, the bar is dragged; the
// page logs what its controls report to the caption.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class Ranges : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/ranges"), "ranges");
  }
  std::string folder;
};

// Rows of 40 pixels from y = 10: the slider (200 px from x = 10, 0..100)
// with its buddy, the decimal input, the scrolled box, its bar.
constexpr int row_y(int row) { return 10 + 40 * row; }

TEST_F(Ranges, KnobNumberAndBarFollowThePointerAndKeys) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("ranges: ready level=20 price=3 bar=0")) << app.caption() << app.errors();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "ranges"));

  // The knob stands at 20 of 0..100: x = 10 + 40. Dragged to x = 160 it
  // says 75, and so does its buddy.
  app.drag_in_steps(50, row_y(0) + 10, 160, row_y(0) + 10, 8);
  EXPECT_TRUE(app.wait_caption("ranges: input level level=75 price=3 bar=0")) << app.caption();

  // A digit typed at the end of the number's caption, then one step up.
  app.click(60, row_y(1) + 11);
  app.key("End");
  app.type("5");
  EXPECT_TRUE(app.wait_caption("ranges: input price level=75 price=3.005 bar=0")) << app.caption();
  app.key("Up");
  EXPECT_TRUE(app.wait_caption("ranges: input price level=75 price=3.25 bar=0")) << app.caption();
  // Its minus button, within the last 15 pixels of its box (120 wide, as
  // the page sizes it), steps down again.
  app.click(118, row_y(1) + 11);
  EXPECT_TRUE(app.wait_caption("ranges: input price level=75 price=3 bar=0")) << app.caption();

  // The bar's slider dragged to the right scrolls the box along; the
  // page sees the bar's position move (how far depends on the text's
  // width, so only that it moved is checked here; the picture shows
  // where).
  app.drag_in_steps(30, row_y(3) + 7, 140, row_y(3) + 7, 8);
  const std::string moved = "ranges: bar moved level=75 price=3 bar=";
  std::string caption;
  for (int i = 0; i < 100 && caption.rfind(moved, 0) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    caption = app.caption();
  }
  EXPECT_EQ(caption.rfind(moved, 0), 0u) << caption;
  EXPECT_GT(std::atoi(caption.c_str() + moved.size()), 100) << caption;
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "ranges-used"));
  EXPECT_EQ(app.close(), 0) << app.errors();
  EXPECT_FALSE(app.sanitizer_reported()) << app.errors();
}

}  // namespace
