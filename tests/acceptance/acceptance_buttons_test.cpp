// The button family as a person uses it: dvapp shows a page with a button,
// a tri-state check box, radios of one name in two forms and a label;
// clicks, Tab and Space change what the page logs and shows.
#include <chrono>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/buttons"), "buttons");
  }
  // The page's state file once its second line (the values) is `values`
  // and its first (the log) holds `logged`: the values change with the
  // synchronous "change", the rest of the log follows from the queue.
  std::string wait_state(const std::string& values, const std::string& logged = "") {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      got = dravin_test::read_text_file(folder + "/state.txt");
      const size_t nl = got.find('\n');
      if (nl != std::string::npos && got.substr(nl + 1) == values + "\n" &&
          got.substr(0, nl).find(logged) != std::string::npos)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return got;
  }
  std::string folder;
};

// Rows of 30 pixels from y = 10: the button, the check box, the two forms,
// the label with its box.
constexpr int row_y(int row) { return 10 + 30 * row + 12; }

TEST_F(Buttons, ClicksKeysAndLabelsChangeTheControls) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("buttons: ready")) << app.caption() << app.errors();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "buttons"));

  // The button clicks and takes the focus; Tab moves it to the check box,
  // whose Space takes it from mixed to checked.
  app.click(40, row_y(0));
  ASSERT_TRUE(app.wait_caption("buttons: click go")) << app.caption();
  app.key("Tab");
  app.key("space");
  const std::string values_1 = "tri=true r1=true r2=undefined s1=true s2=undefined box=undefined";
  EXPECT_EQ(wait_state(values_1, "click:tri"), "click:go change:tri input:tri click:tri\n" + values_1 + "\n");
  // Two clicks: unchecked, then mixed again. They are a double-click time
  // apart, since a second press within it is a double click, which clicks
  // no button.
  app.click(40, row_y(1));
  const std::string unchecked = "tri=false r1=true r2=undefined s1=true s2=undefined box=undefined";
  EXPECT_NE(wait_state(unchecked).find(unchecked), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  app.click(40, row_y(1));
  const std::string values_2 = "tri=null r1=true r2=undefined s1=true s2=undefined box=undefined";
  EXPECT_NE(
      wait_state(values_2, "click:tri change:tri input:tri click:tri change:tri input:tri click:tri").find(values_2),
      std::string::npos);
  // A radio of the first form leaves the second form's alone, and back.
  app.click(100, row_y(2));
  const std::string values_3 = "tri=null r1=undefined r2=true s1=true s2=undefined box=undefined";
  // Each form reports its radio's change as a change and an input of its own.
  EXPECT_NE(wait_state(values_3, "change:r2 change:f1 input:r2 click:r2 input:f1").find(values_3), std::string::npos);
  app.click(100, row_y(3));
  const std::string values_4 = "tri=null r1=undefined r2=true s1=undefined s2=true box=undefined";
  EXPECT_NE(wait_state(values_4, "change:s2 change:f2 input:s2 click:s2 input:f2").find(values_4), std::string::npos);
  // The label checks its box: the box's own events, nothing of the label's.
  app.click(40, row_y(4));
  const std::string values_5 = "tri=null r1=undefined r2=true s1=undefined s2=true box=true";
  const std::string last = wait_state(values_5, "click:box");
  EXPECT_NE(last.find("click:s2 input:f2 change:box input:box click:box\n"), std::string::npos) << last;
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "buttons-changed"));
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
