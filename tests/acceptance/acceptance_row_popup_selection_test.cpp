// A popup shown by script from inside a horizontal row stands below its
// anchor cell, the row's cells keep their places; a block image inside a
// selection dragged over its text is filled with the selection's colour.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/picture_compare.h"
#include "tests/support/programs.h"

namespace {

class RowPopupSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  }
};

uint32_t colour_at(const dravin_test::rgb_picture& p, int x, int y) {
  const uint8_t* px = p.at(x, y);
  return (uint32_t(px[0]) << 16) | (uint32_t(px[1]) << 8) | px[2];
}

constexpr uint32_t CELL = 0xE0E8FF, GOLD = 0xFFD700, PICTURE = 0x4682B4;

TEST_F(RowPopupSelection, APopupInARowAndABlockImageInADraggedSelection) {
  dravin_test::dvapp_run app(dravin_test::copy_to_temp(
      dravin_test::source_path("tests/acceptance/pages/row_popup_selection"), "row_popup_selection"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  const dravin_test::rgb_picture shown = app.settled_picture();
  ASSERT_TRUE(shown.ok());
  // The row: the left cell at x 11..150, the right one after it (the popup
  // takes no room); the popup below the left cell; the picture as it is.
  EXPECT_EQ(colour_at(shown, 100, 40), CELL);
  EXPECT_EQ(colour_at(shown, 280, 40), CELL);
  EXPECT_EQ(colour_at(shown, 100, 90), GOLD) << app.errors();
  EXPECT_EQ(colour_at(shown, 70, 180), PICTURE);

  // A drag from before the text to after it selects the picture too.
  app.drag_in_steps(11, 152, 160, 212, 8);
  EXPECT_TRUE(app.wait_caption("shown again")) << app.caption() << "\n" << app.errors();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const dravin_test::rgb_picture selected = app.settled_picture();
  ASSERT_TRUE(selected.ok());
  const uint32_t fill = colour_at(selected, 70, 180), behind_text = colour_at(selected, 20, 143);
  EXPECT_NE(fill, PICTURE) << "the picture is covered by the selection's colour";
  EXPECT_NE(behind_text, 0xFFFFFFu) << "the text is selected";
  // The picture's fill is the selection's highlight laid over it: near the
  // colour behind the selected text.
  for (int shift : {16, 8, 0})
    EXPECT_LE(std::abs(int((fill >> shift) & 0xFF) - int((behind_text >> shift) & 0xFF)), 24) << std::hex << fill;
  EXPECT_EQ(colour_at(selected, 100, 90), GOLD) << "the popup is back";
  EXPECT_EQ(colour_at(selected, 280, 40), CELL);
  dravin_test::write_png(dravin_test::output_path("row-popup-selection") + ".png", selected);  // to look at
  EXPECT_EQ(app.close(), 0) << app.errors();
}

}  // namespace
