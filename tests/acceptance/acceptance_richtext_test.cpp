// The rich-text editor as a person uses it: dvapp shows a "richtext"
// element that loads its document from "src" and its sheet from
// "content-style". Text is typed at the end, a word is selected by a double
// click and made bold with Ctrl+B, which Ctrl+Z takes back and Ctrl+Y
// brings again; markup another program offers on the desktop's clipboard
// (xclip, as text/html) is pasted with Ctrl+V; and Ctrl+A, Ctrl+C put the
// whole content on the clipboard as markup, which xclip reads back. Enter,
// the list and indentation keys shape blocks. The caption shows the markup
// of the editor's body (its value). A right click on a misspelt word opens
// the editor's context menu with the checker's suggestions; a clicked one
// replaces the word, and Ctrl+Z brings the word back.
#include <chrono>
#include <string>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;

class RichTextEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (dravin_test::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/richtext"), "richtext");
  }
  // The clipboard's markup once it is `want`, or after a few seconds.
  std::string clipboard_html(const std::string& want) {
    std::string clip;
    for (int i = 0; i < 50 && clip != want; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      clip.clear();
      dravin_test::program_output("xclip -o -selection clipboard -t text/html", clip);
    }
    return clip;
  }
  std::string folder;
};

// The editor's first line (window coordinates): the content starts 19
// pixels in (a 10-pixel margin, a 1-pixel border, the body's 8-pixel
// margin); "beta" lies about 90-130 pixels from the left at 20 pixels.
constexpr int line_y = 40, beta_x = 110, line_end_x = 400;

TEST_F(RichTextEditor, TypesFormatsUndoesPastesAndCopies) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha beta gamma</p>")) << app.caption() << app.errors();

  app.click(line_end_x, line_y);
  app.type(" delta");
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha beta gamma delta</p>")) << app.caption();

  app.double_click(beta_x, line_y);
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "richtext-word"));
  app.key("ctrl+b");
  EXPECT_TRUE(app.wait_caption("rt: <p>alpha <b>beta</b> gamma delta</p>")) << app.caption();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "richtext-bold"));
  app.key("ctrl+z");
  EXPECT_TRUE(app.wait_caption("rt: <p>alpha beta gamma delta</p>")) << app.caption();
  app.key("ctrl+y");
  EXPECT_TRUE(app.wait_caption("rt: <p>alpha <b>beta</b> gamma delta</p>")) << app.caption();

  // Another program offers markup; the paste lands at the caret.
  app.click(line_end_x, line_y);
  dravin_test::child owner;
  ASSERT_TRUE(owner.start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "text/html"}));
  const std::string offered = "<b>pasted</b>";
  ASSERT_EQ(write(owner.in, offered.data(), offered.size()), ssize_t(offered.size()));
  owner.close_input();
  ASSERT_EQ(clipboard_html(offered), offered);
  app.key("ctrl+v");
  EXPECT_TRUE(app.wait_caption("rt: <p>alpha <b>beta</b> gamma delta<b>pasted</b></p>")) << app.caption();

  app.key("ctrl+a");
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "richtext-all"));
  app.key("ctrl+c");
  EXPECT_EQ(clipboard_html("alpha <b>beta</b> gamma delta<b>pasted</b>"), "alpha <b>beta</b> gamma delta<b>pasted</b>");
}

// Forty lines in an editor that shows about ten: Ctrl+End puts the caret
// on the last line, and the content scrolls so that it shows; what is
// typed there lands at the end.
TEST_F(RichTextEditor, TheCaretScrollsIntoSight) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("long.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  std::string lines;
  for (int i = 0; i < 40; ++i) lines += "<p>line " + std::to_string(i) + "</p>";
  ASSERT_TRUE(app.wait_caption("rt: " + lines)) << app.caption() << app.errors();
  app.click(line_end_x, line_y);
  app.key("ctrl+End");
  app.type("!");
  const std::string typed = lines.substr(0, lines.size() - 4) + "!</p>";
  ASSERT_TRUE(app.wait_caption("rt: " + typed)) << app.caption();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "richtext-scrolled"));
}

// Enter splits a paragraph and opens a new one at the end of the last;
// Ctrl+NumpadMultiply makes that paragraph a list, Enter adds an item and
// Ctrl+NumpadAdd nests it under the first; Ctrl+Z takes the nesting back.
TEST_F(RichTextEditor, BreaksListsAndIndentation) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("index.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha beta gamma</p>")) << app.caption() << app.errors();

  app.click(line_end_x, line_y);
  app.key("Home");
  for (int i = 0; i < 5; ++i) app.key("Right");
  app.key("Return");
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha</p><p> beta gamma</p>")) << app.caption();
  app.key("End");
  app.key("Return");
  app.type("one");
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha</p><p> beta gamma</p><p>one</p>")) << app.caption();
  app.key("ctrl+KP_Multiply");
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha</p><p> beta gamma</p><ul><li>one</li></ul>")) << app.caption();
  app.key("Return");
  app.type("two");
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha</p><p> beta gamma</p><ul><li>one</li><li>two</li></ul>")) << app.caption();
  app.key("ctrl+KP_Add");
  ASSERT_TRUE(app.wait_caption("rt: <p>alpha</p><p> beta gamma</p><ul><li>one<ul><li>two</li></ul></li></ul>"))
      << app.caption();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "richtext-nested-list"));
  app.key("ctrl+z");
  EXPECT_TRUE(app.wait_caption("rt: <p>alpha</p><p> beta gamma</p><ul><li>one</li><li>two</li></ul>")) << app.caption();
}

// "teh" (the second word, about 62-96 pixels from the left on the first
// line) is misspelt; its menu opens at the pointer, the suggestions first,
// 22 pixels a row below a 3-pixel edge.
constexpr int teh_x = 80, spelling_line_y = 30;

TEST_F(RichTextEditor, ARightClickSuggestionFixesAMisspeltWord) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("spelling.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("rt: <p>one teh cat</p>")) << app.caption() << app.errors();
  app.click(teh_x, spelling_line_y);
  // The check runs 400 ms after the last change or focus.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "richtext-misspelt"));
  app.right_click(teh_x, spelling_line_y);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const dravin_test::rgb_picture menu = app.screen_area(teh_x - 10, spelling_line_y - 10, 200, 160);
  EXPECT_TRUE(dravin_test::matches_reference(menu, "richtext-suggestions"));
  app.click(teh_x + 40, spelling_line_y + 3 + 11);
  ASSERT_TRUE(app.wait_caption("rt: <p>one the cat</p>")) << app.caption();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "richtext-corrected"));
  app.key("ctrl+z");
  EXPECT_TRUE(app.wait_caption("rt: <p>one teh cat</p>")) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
