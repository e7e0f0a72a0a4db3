// The plain-text editor as a person uses it: dvapp shows a "plaintext"
// element whose page saves every new content to "saved.txt". Lines are
// typed with Enter between them, Backspace at a line's start joins two,
// Ctrl+V pastes lines another program (xclip) offers as text, Ctrl+Z takes
// the paste back; the test reads the saved bytes. The caption shows the
// lines joined by "|" and the save's answer.
#include <chrono>
#include <string>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class PlainTextEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (dravin_test::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/plaintext"), "plaintext");
  }
  // The saved file once it holds `want`, or after a few seconds.
  std::string saved(const std::string& want) {
    std::string got;
    for (int i = 0; i < 50 && got != want; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      got = dravin_test::read_text_file(folder + "/saved.txt");
    }
    return got;
  }
  std::string folder;
};

// The editor's first line in window coordinates: 11 pixels of margin and
// border, 16-pixel lines.
constexpr int line_y = 20, line_end_x = 500;

TEST_F(PlainTextEditor, TypesJoinsPastesAndSaves) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("pt:  saved:true")) << app.caption() << app.errors();

  app.click(line_end_x, line_y);
  app.type("first");
  app.key("Return");
  app.type("second");
  app.key("Return");
  app.type("third");
  ASSERT_TRUE(app.wait_caption("pt: first|second|third saved:true")) << app.caption();
  EXPECT_EQ(saved("first\r\nsecond\r\nthird"), "first\r\nsecond\r\nthird");
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "plaintext-lines"));

  // Backspace at the start of the last line joins it to the one above.
  app.key("Home");
  app.key("BackSpace");
  ASSERT_TRUE(app.wait_caption("pt: first|secondthird saved:true")) << app.caption();

  // Two lines from another program land at the caret, splitting the line.
  dravin_test::child owner;
  ASSERT_TRUE(owner.start({"xclip", "-quiet", "-i", "-selection", "clipboard"}));
  const std::string offered = "A\nB";
  ASSERT_EQ(write(owner.in, offered.data(), offered.size()), ssize_t(offered.size()));
  owner.close_input();
  std::string clip;
  for (int i = 0; i < 50 && clip != offered; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clip.clear();
    dravin_test::program_output("xclip -o -selection clipboard", clip);
  }
  ASSERT_EQ(clip, offered);
  app.key("ctrl+v");
  ASSERT_TRUE(app.wait_caption("pt: first|secondA|Bthird saved:true")) << app.caption();
  EXPECT_EQ(saved("first\r\nsecondA\r\nBthird"), "first\r\nsecondA\r\nBthird");
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "plaintext-pasted"));

  app.key("ctrl+z");
  ASSERT_TRUE(app.wait_caption("pt: first|secondthird saved:true")) << app.caption();
  EXPECT_EQ(saved("first\r\nsecondthird"), "first\r\nsecondthird");
}

}  // namespace
