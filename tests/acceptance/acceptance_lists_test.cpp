// Lists and trees as a person uses them: dvapp shows a select list, a
// select-multiple list and a tree with check marks; clicks, arrows, type-
// ahead, CONTROL- and SHIFT-clicks, Space and clicks on check marks change the values that the
// page writes to its folder and to the caption, and the window shows the
// marks (a stored reference).
#include <chrono>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class Lists : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/lists_and_trees"), "lists");
  }
  // Waits until the state file's line starting with `key=` reads `want`;
  // answers what it reads.
  std::string wait_line(const std::string& key, const std::string& want) {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      const std::string text = dravin_test::read_text_file(folder + "/state.txt");
      const size_t at = text.find(key + "=");
      got = at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
      if (got == key + "=" + want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return got;
  }
  std::string folder;
};

// Option i (0-based) of the list whose left border is at x: the lists
// start 10 pixels down, inside a 1-pixel border, 20 pixels a row.
constexpr int row_y(int i) { return 10 + 1 + 20 * i + 10; }
constexpr int one_x = 60, many_x = 240, tree_x = 420;
// In the tree (inner edge at 375): a node's own icon 2 pixels in, the check
// marks of captions and leaves 2 pixels into the 1.2em indent.
constexpr int node_icon_x = 382, mark_x = 399;

TEST_F(Lists, ClicksKeysAndCheckMarksChangeTheValues) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("lists: ready") || app.caption().rfind("lists:", 0) == 0)
      << app.caption() << app.errors();

  // select: a click, Down, then type-ahead cycling over the "A" options
  app.click(one_x, row_y(1));
  EXPECT_EQ(wait_line("one", "\"2\" current=a2"), "one=\"2\" current=a2");
  app.key("Down");
  EXPECT_EQ(wait_line("one", "\"3\" current=a3"), "one=\"3\" current=a3");
  app.key("a");
  EXPECT_EQ(wait_line("one", "\"1\" current=a1"), "one=\"1\" current=a1");
  app.key("a");
  EXPECT_EQ(wait_line("one", "\"4\" current=a4"), "one=\"4\" current=a4");
  app.key("Down");
  app.key("Down");  // no wrap past the last option
  EXPECT_EQ(wait_line("one", "\"5\" current=a5"), "one=\"5\" current=a5");

  // select-multiple: a click, a CONTROL-click, a SHIFT-click from the anchor
  app.click(many_x, row_y(0));
  EXPECT_EQ(wait_line("many", "[\"red\"]"), "many=[\"red\"]");
  app.click_with(many_x, row_y(2), "ctrl");
  EXPECT_EQ(wait_line("many", "[\"red\",\"blue\"]"), "many=[\"red\",\"blue\"]");
  app.click_with(many_x, row_y(4), "shift");
  EXPECT_EQ(wait_line("many", "[\"red\",\"green\",\"blue\",\"cyan\",\"magenta\"]"),
            "many=[\"red\",\"green\",\"blue\",\"cyan\",\"magenta\"]");
  app.click(many_x, row_y(3));
  EXPECT_EQ(wait_line("many", "[\"cyan\"]"), "many=[\"cyan\"]");

  // tree-checkmarks: a click makes an option current, Space checks it;
  // Space on a node checks its leaves
  app.click(tree_x, row_y(1));
  app.key("space");
  EXPECT_EQ(wait_line("tree", "[\"pear\"]"), "tree=[\"pear\"]");
  app.click(tree_x, row_y(3));
  app.key("space");
  EXPECT_EQ(wait_line("tree", "[\"pear\",\"kale\",\"leek\"]"), "tree=[\"pear\",\"kale\",\"leek\"]");
  const std::string events = dravin_test::read_text_file(folder + "/state.txt");
  EXPECT_NE(events.find("change@tree,input@tree"), std::string::npos) << events;

  // Left folds the current node: its leaves go, its value stays
  app.key("Left");
  app.key("Up");  // the option above ("plum") becomes current without being checked
  EXPECT_EQ(wait_line("tree", "[\"pear\",\"kale\",\"leek\"]"), "tree=[\"pear\",\"kale\",\"leek\"]");

  // Clicks on the marks: a leaf's checks it; a node caption's unchecks
  // the node's leaves; a node's own icon opens it without checking
  app.click(mark_x, row_y(2));
  EXPECT_EQ(wait_line("tree", "[\"pear\",\"plum\",\"kale\",\"leek\"]"), "tree=[\"pear\",\"plum\",\"kale\",\"leek\"]");
  app.click(mark_x, row_y(0));
  EXPECT_EQ(wait_line("tree", "[\"kale\",\"leek\"]"), "tree=[\"kale\",\"leek\"]");
  app.click(node_icon_x, row_y(3));
  app.click(mark_x, row_y(5));
  EXPECT_EQ(wait_line("tree", "[\"kale\"]"), "tree=[\"kale\"]");

  const dravin_test::rgb_picture shown = app.settled_picture();
  ASSERT_TRUE(shown.ok());
  EXPECT_TRUE(dravin_test::matches_reference(shown, "lists"));
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
