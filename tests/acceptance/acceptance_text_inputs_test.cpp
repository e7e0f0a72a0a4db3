// The text inputs as a person uses them: dvapp shows a page with an input,
// a text area and a long text area under a private X server; typing,
// CONTROL+Z, copying to and pasting from the desktop's clipboard (xclip)
// change the values the page writes to its folder, the wheel scrolls the
// long text area, and a double click or a drag selects what a key then
// types over. A second dvapp's selected text dragged onto a text area
// lands there.
#include <chrono>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::rgb_picture;

class TextInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages"), "text_inputs");
  }
  // Waits until the page's state file holds the text; answers what it holds.
  std::string wait_state(const std::string& want) {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      got = dravin_test::read_text_file(folder + "/state.txt");
      if (got == want) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return got;
  }
  // What the desktop's clipboard holds once it holds `want`, or after a
  // few seconds.
  std::string clipboard(const std::string& want) {
    std::string clip;
    for (int i = 0; i < 50 && clip != want; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      clip.clear();
      dravin_test::program_output("xclip -o -selection clipboard", clip);
    }
    return clip;
  }
  // Types "abc", ENTER and "second" into the text area, selects the
  // first line's "abc" by a double click or "ec" of "second" by a drag,
  // looks at it (the window settles), then types over it; `value` is the
  // text area's value then, as the page's JSON writes it.
  void select_and_type(bool drag, const std::string& typed_over, const std::string& value, const std::string& picture) {
    dvapp_run app(folder);
    ASSERT_TRUE(app.start("text_inputs.htm"));
    ASSERT_TRUE(app.wait_shown()) << app.errors();
    ASSERT_TRUE(app.wait_caption("text inputs: ready")) << app.caption() << app.errors();
    app.click(100, 100);
    app.type("abc");
    app.key("Return");
    app.type("second");
    ASSERT_EQ(wait_state("inp=\"\"\nta=\"abc\\nsecond\"\n"), "inp=\"\"\nta=\"abc\\nsecond\"\n");
    const rgb_picture typed = app.settled_picture();
    if (drag)
      app.drag(23, 77, 40, 77);
    else
      app.double_click(20, 58);
    dravin_test::write_png(dravin_test::output_path(picture), app.changed_picture(typed));
    app.type(typed_over);
    const std::string want = "inp=\"\"\nta=\"" + value + "\"\n";
    EXPECT_EQ(wait_state(want), want);
    EXPECT_TRUE(app.closes_cleanly());
  }
  std::string folder;
};

TEST_F(TextInputs, TypeUndoCopyPasteAndScroll) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("text_inputs.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("text inputs: ready")) << app.caption() << app.errors();

  app.click(100, 22);
  app.type("hello world");
  EXPECT_EQ(wait_state("inp=\"hello world\"\nta=\"\"\n"), "inp=\"hello world\"\nta=\"\"\n");
  app.click(100, 100);
  app.type("abc");
  app.key("Return");
  app.type("second");
  EXPECT_EQ(wait_state("inp=\"hello world\"\nta=\"abc\\nsecond\"\n"), "inp=\"hello world\"\nta=\"abc\\nsecond\"\n");
  // CONTROL+Z takes the removal back and types no "z".
  app.key("BackSpace");
  EXPECT_EQ(wait_state("inp=\"hello world\"\nta=\"abc\\nsecon\"\n"), "inp=\"hello world\"\nta=\"abc\\nsecon\"\n");
  app.key("ctrl+z");
  EXPECT_EQ(wait_state("inp=\"hello world\"\nta=\"abc\\nsecond\"\n"), "inp=\"hello world\"\nta=\"abc\\nsecond\"\n");

  if (!dravin_test::find_program("xclip").empty()) {
    app.click(100, 22);
    app.key("ctrl+a");
    app.key("ctrl+c");
    EXPECT_EQ(clipboard("hello world"), "hello world");
    // xclip owns the clipboard while it runs in the foreground.
    dravin_test::child owner;
    ASSERT_TRUE(owner.start({"xclip", "-quiet", "-i", "-selection", "clipboard"}));
    ASSERT_EQ(write(owner.in, "from xclip", 10), 10);
    owner.close_input();
    // The desktop reads xclip's text back once xclip has taken the
    // clipboard over from dvapp; a fixed pause may end before that.
    ASSERT_EQ(clipboard("from xclip"), "from xclip");
    app.click(100, 100);
    app.key("ctrl+End");
    app.key("ctrl+v");
    EXPECT_EQ(wait_state("inp=\"hello world\"\nta=\"abc\\nsecondfrom xclip\"\n"),
              "inp=\"hello world\"\nta=\"abc\\nsecondfrom xclip\"\n");
    owner.stop();
  }

  // The wheel moves the 500 lines.
  const rgb_picture top = app.settled_picture();
  app.wheel(200, 250, 5);
  const rgb_picture wheeled = app.changed_picture(top);
  EXPECT_TRUE(wheeled.ok() && wheeled.rgb != top.rgb);
  EXPECT_TRUE(app.closes_cleanly());
}

// Selecting with the mouse: a double click takes the word under the
// pointer (with what separates it from the next one), a drag the
// characters it passes over; a key typed then replaces the selection, so
// the value the page writes shows what was selected.
TEST_F(TextInputs, DoubleClickSelectsTheWord) {
  select_and_type(false, "X", "Xsecond", "text_inputs_double_click.png");
}

TEST_F(TextInputs, DragSelectsTheCharactersPassedOver) {
  select_and_type(true, "X", "abc\\nsXond", "text_inputs_dragged.png");
}

// Text selected in another program's text area and dragged onto this text
// area is dropped there; the drag moves it, so the source gives it up.
TEST(TextAreaDrop, TakesTextDraggedFromAnotherWindow) {
  if (!dravin_test::acceptance_display::get().ok()) GTEST_SKIP() << "no X server";
  if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::string folder =
      dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/dragdrop"), "dragdrop");
  dvapp_run source(folder), target(folder);
  ASSERT_TRUE(source.start("source.htm"));
  ASSERT_TRUE(source.wait_shown()) << source.errors();
  ASSERT_TRUE(source.wait_caption("source: \"dragged words\"")) << source.caption() << source.errors();
  ASSERT_TRUE(target.start("target.htm"));
  ASSERT_TRUE(target.wait_shown()) << target.errors();
  ASSERT_TRUE(target.wait_caption("target: \"\"")) << target.caption() << target.errors();
  // The target stands beside the source.
  std::string out;
  dravin_test::program_output("xdotool windowmove " + std::to_string(target.window()) + " 400 0", out);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  source.click(60, 30);
  source.key("ctrl+a");
  source.drag_in_steps(50, 30, 400 + 100, 60, 12);
  EXPECT_TRUE(target.wait_caption("target: \"dragged words\"")) << target.caption() << "\n" << source.errors();
  EXPECT_TRUE(dravin_test::matches_reference(target.settled_picture(), "textarea-dropped"));
  EXPECT_TRUE(source.wait_caption("source: \"\"")) << source.caption();
}

}  // namespace
