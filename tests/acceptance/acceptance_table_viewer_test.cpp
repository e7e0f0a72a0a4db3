// The table viewer as a person uses it: dvapp runs samples/table-viewer,
// which reads the 2,000 rows of its data.csv through "@sys" into a table
// with collapsed borders, a caption and a head of spanned cells, in a
// frame that scrolls. Clicks on the head sort the rows (the caption
// names the first and the last; a cell of the head's second row is found
// under the pointer, not the cell beside it spanning both rows), the
// frame's scroll bar is dragged to the end and back, and a row clicked is
// selected and ArrowDown moves the selection.
#include <chrono>
#include <string>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::matches_reference;

// Places in the 640 x 480 window: the head's "#" and "amount" cells (each
// spans both head rows), its "name" and "city" cells (in its second row), the body's first rows from y = 86 (21 pixels
// apart) and the frame's scroll bar's slider at the top and at the end of
// its track.
constexpr int id_head_x = 40, amount_head_x = 430, head_y = 55;
constexpr int name_head_x = 150, city_head_x = 300, second_head_y = 66;
constexpr int row_y(int row) { return 86 + 21 * row; }
constexpr int slider_x = 523, slider_y = 25, slider_end_y = 435, track_end_y = 470;

class TableViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("samples/table-viewer"), "table_viewer");
  }
  std::string folder;
};

TEST_F(TableViewer, SortsScrollsAndSelects) {
  // 2,000 rows take a while to lay out in an instrumented build
  const auto slow = std::chrono::seconds(40);
  dvapp_run app(folder);
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown(slow)) << app.errors();
  ASSERT_TRUE(app.wait_caption("table: id up first=1:Max Grau last=2000:Lena Young selected=none", slow))
      << app.caption() << app.errors();
  const dravin_test::rgb_picture first = app.settled_picture(slow);
  EXPECT_TRUE(matches_reference(first, "table-viewer"));

  // "#" again sorts the other way; "amount" sorts by the amounts. The
  // caption is set before the moved rows are painted, so each picture is
  // awaited as a change from the one before.
  app.click(id_head_x, head_y);
  EXPECT_TRUE(app.wait_caption("table: id down first=2000:Lena Young last=1:Max Grau selected=none", slow))
      << app.caption();
  const dravin_test::rgb_picture by_id_down = app.changed_picture(first, slow);
  app.click(amount_head_x, head_y);
  EXPECT_TRUE(app.wait_caption("table: amount up first=1172:Dan Stein last=1765:Ann Roth selected=none", slow))
      << app.caption();
  const dravin_test::rgb_picture by_amount = app.changed_picture(by_id_down, slow);
  EXPECT_TRUE(matches_reference(by_amount, "table-viewer-by-amount"));

  // The slider dragged past the track's end scrolls the table to its end.
  app.drag_in_steps(slider_x, slider_y, slider_x, track_end_y, 10);
  EXPECT_TRUE(app.wait_caption("table: amount up first=1172:Dan Stein last=1765:Ann Roth selected=none end", slow))
      << app.caption();
  EXPECT_TRUE(matches_reference(app.changed_picture(by_amount, slow), "table-viewer-end"));

  // The slider dragged back to the top; a click selects the third row and
  // ArrowDown the fourth.
  app.drag_in_steps(slider_x, slider_end_y, slider_x, 0, 10);
  EXPECT_TRUE(app.wait_caption("table: amount up first=1172:Dan Stein last=1765:Ann Roth selected=none", slow))
      << app.caption();
  app.click(150, row_y(2));
  EXPECT_TRUE(
      app.wait_caption("table: amount up first=1172:Dan Stein last=1765:Ann Roth selected=1079:Hana Berg", slow))
      << app.caption();
  app.key("Down");
  EXPECT_TRUE(
      app.wait_caption("table: amount up first=1172:Dan Stein last=1765:Ann Roth selected=1679:Finn Ortiz", slow))
      << app.caption();
  // The heads of the second head row sort too, keeping the selected row.
  app.click(name_head_x, second_head_y);
  EXPECT_TRUE(app.wait_caption("table: name up first=518:Ann Adler last=638:Zoe Young selected=1679:Finn Ortiz", slow))
      << app.caption();
  app.click(city_head_x, second_head_y);
  EXPECT_TRUE(app.wait_caption("table: city up first=8:Hana Frost last=1998:Quin Vogt selected=1679:Finn Ortiz", slow))
      << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
