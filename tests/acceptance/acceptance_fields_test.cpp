// Text fields and editors as the authors of a drawing app and of a chat
// client use them, in dvapp under the suite's X server:
// - a 140 px file-name field in a toolbar, a 33-character path typed into
//   it: the field shows the end of the path while the caret stands there
//   (after typing and End; Home shows the start; a drag past its left edge
//   scrolls with the caret), nothing is drawn beside it when the pointer
//   rests on it, the press, the release and the click of a quick move to
//   the button beside all reach the button, and the field, left, shows its
//   start;
// - a Save button to the left of that field: after the long path, whose
//   start the field scrolled out under the button, a click on the button
//   reaches the button;
// - keys typed in one burst: each key's "input", with the value after that
//   key, reaches the page before the next key's "keydown";
// - rich text: the caret moved beside a button made a block and back, a
//   click into a field inside the content, and select-all in an empty
//   editor followed by a paste from another program (xclip), which lands.
//   dvapp reports no failed check on the way.
#include <chrono>
#include <string>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::rgb_picture;

class Fields : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/fields"), "fields");
  }
  // Waits until the caption ends with the text; false at the time-out.
  static bool caption_ends_with(dvapp_run& app, const std::string& tail) {
    for (int i = 0; i < 200; ++i) {
      const std::string c = app.caption();
      if (c.size() >= tail.size() && c.compare(c.size() - tail.size(), tail.size(), tail) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string folder;
};

// The toolbar (window coordinates): the field spans 14-154 across and
// 14-38 down, the button starts at 158.
constexpr int field_y = 26, field_x = 80, button_x = 180;
const std::string path = "/home/ann/pictures/drawing-01.png";

// Types through XTest, as a keyboard does: the keys go to the window with
// the X focus (by the server's default the one under the pointer), which
// then counts as the active window, the one that shows tooltips.
// dvapp_run::type sends the keys to the window itself.
void keyboard_types(const std::string& text) {
  const dravin_test::program_run r =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "type", "--delay", "20", text});
  ASSERT_EQ(r.status, 0) << r.err;
}

// Moves the pointer to (x, y) of the window and clicks there at once, as
// a quick hand does (dvapp_run::click waits between the two).
void move_and_click(dvapp_run& app, int x, int y) {
  const dravin_test::program_run r =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", "--window",
                                std::to_string(app.window()), std::to_string(x), std::to_string(y), "click", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
}

// The log starts again (F2), the pointer moves onto the field, `dx` right
// of its middle, and rests there until well after the page heard the rest:
// a tooltip (which would cover the button beside) has shown by then.
void rest_on_field(dvapp_run& app, int dx) {
  app.key("F2");
  ASSERT_TRUE(app.wait_caption("log: clear")) << app.caption();
  app.hover(field_x + dx, field_y);
  ASSERT_TRUE(app.wait_caption("log: clear idle")) << app.caption();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

TEST_F(Fields, ALongPathScrollsToTheCaretAndTheButtonBesideGetsItsClick) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("toolbar.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("log: ready")) << app.caption() << app.errors();
  const rgb_picture empty = app.settled_picture();

  // The pointer waits off the field while the path is typed: a rest on
  // the field halfway would be one on a shorter text.
  app.click(field_x, field_y);
  app.hover(300, 90);
  keyboard_types(path);
  ASSERT_TRUE(caption_ends_with(app, "value:" + path)) << app.caption();
  // The pointer rests on the field with its text overflowing, past the
  // time a tooltip takes to show after the page hears the rest. The end of
  // the path stands at the field's right edge, no overflow mark hides it,
  // and nothing covers the button.
  rest_on_field(app, 4);
  const rgb_picture typed = app.changed_picture(empty);
  EXPECT_TRUE(dravin_test::matches_reference(typed, "field-typed-end"));

  // The button beside takes the press, the release and the click; the
  // field, left, shows its start again.
  move_and_click(app, button_x, field_y);
  EXPECT_TRUE(app.wait_caption("log: clear idle down:BUTTON#save up:BUTTON#save click:BUTTON#save")) << app.caption();
  app.hover(300, 90);
  const rgb_picture left = app.changed_picture(typed);
  EXPECT_TRUE(dravin_test::matches_reference(left, "field-left"));

  // Back in the field: End shows the end, Home the start.
  app.click(field_x, field_y);
  app.key("End");
  const rgb_picture end = app.changed_picture(left);
  EXPECT_TRUE(dravin_test::matches_reference(end, "field-typed-end"));
  app.key("Home");
  const rgb_picture home = app.changed_picture(end);
  EXPECT_TRUE(dravin_test::matches_reference(home, "field-home"));
  app.key("End");
  EXPECT_TRUE(dravin_test::matches_reference(app.changed_picture(home), "field-typed-end"));

  // A drag from the middle past the left edge selects towards the start,
  // and the field scrolls with the caret. The caret of a selection hides
  // at the first blink and stays hidden: the picture is taken after it.
  app.drag(field_x, field_y, 2, field_y);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_TRUE(dravin_test::matches_reference(app.changed_picture(end), "field-dragged"));
  EXPECT_TRUE(app.closes_cleanly());
}

// A Save button to the left of a 140 px field: a long path typed into the
// field scrolls its start out past the field's left edge, where the button
// stands, and the field shows the end of the path beside the button, which
// nothing covers. A click on the button then reaches the button (the
// press, the release and the click), not the text scrolled out under it.
TEST_F(Fields, AClickOnTheButtonLeftOfAFieldScrolledToItsCaretReachesTheButton) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("save_toolbar.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("log: ready")) << app.caption() << app.errors();
  // The button spans 14-74 across, the field 78-218; both 14-38 down.
  constexpr int save_x = 44, path_x = 150, bar_y = 26;
  const std::string long_path = "/home/someone/projects/engine/build/output/assets/images/icons/large/";
  app.click(path_x, bar_y);
  app.hover(300, 90);
  keyboard_types(long_path);
  ASSERT_TRUE(caption_ends_with(app, "value:" + long_path)) << app.caption();
  EXPECT_TRUE(dravin_test::matches_reference(app.settled_picture(), "save-toolbar-typed"));

  app.key("F2");
  ASSERT_TRUE(app.wait_caption("log: clear")) << app.caption();
  move_and_click(app, save_x, bar_y);
  EXPECT_TRUE(app.wait_caption("log: clear down:BUTTON#save up:BUTTON#save click:BUTTON#save")) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// Three keys typed in one burst (the first key's handler keeps the thread
// busy while the others queue): each key's "input" comes with the value
// after that key, before the next "keydown", so the message sent on Enter
// is the last thing the page hears.
TEST_F(Fields, EachKeysInputReachesThePageBeforeTheNextKey) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("chat.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("chat: ready")) << app.caption() << app.errors();
  app.click(60, 18);
  // Through XTest, to the window under the pointer.
  const dravin_test::program_run keys =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "key", "--delay", "0", "c", "d", "Return"});
  ASSERT_EQ(keys.status, 0) << keys.err;
  EXPECT_TRUE(app.wait_caption("chat: keydown KeyC, input 'c', keydown KeyD, input 'cd', keydown Enter, send 'cd'"))
      << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// The rich-text faults: the caret moved beside a button made a block, then
// to the end, where typing lands; a click into a field inside the content,
// typing into it; select-all in the empty editor, then a paste another
// program offers. Each lands, and dvapp reports no failed check.
TEST_F(Fields, RichTextCaretsBesideUnitsAndAPasteIntoAnEmptyEditor) {
  if (dravin_test::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
  dvapp_run app(folder);
  ASSERT_TRUE(app.start("editing.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(
      app.wait_caption("doc: [<p>Before</p><button>Go</button><p>Type <input value=\"x\"/> here</p>] empty: []"))
      << app.caption() << app.errors();

  app.click(100, 33);
  app.key("End");
  app.key("Right");
  const rgb_picture beside = app.settled_picture();
  app.key("ctrl+End");
  app.type("!");
  ASSERT_TRUE(
      app.wait_caption("doc: [<p>Before</p><button>Go</button><p>Type <input value=\"x\"/> here!</p>] empty: []"))
      << app.caption();

  // A space after the letters keeps the caret off their glyphs, so that
  // its blink changes no pixel.
  app.click(100, 102);
  app.type("zz ");
  // The pointer leaves the field, whose border then shows the focus alone.
  const rgb_picture typed = app.changed_picture(beside);
  app.hover(440, 250);
  EXPECT_TRUE(dravin_test::matches_reference(app.changed_picture(typed), "editing-field-typed"));

  // xclip owns the clipboard while it runs in the foreground.
  dravin_test::child owner;
  ASSERT_TRUE(owner.start({"xclip", "-quiet", "-i", "-selection", "clipboard"}));
  ASSERT_EQ(write(owner.in, "pasted words", 12), 12);
  owner.close_input();
  std::string clip;
  for (int i = 0; i < 50 && clip != "pasted words"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clip.clear();
    dravin_test::program_output("xclip -o -selection clipboard", clip);
  }
  ASSERT_EQ(clip, "pasted words");
  app.click(100, 200);
  app.key("ctrl+a");
  app.key("ctrl+v");
  EXPECT_TRUE(caption_ends_with(app, "] empty: [pasted words]")) << app.caption();
  owner.stop();
  EXPECT_EQ(app.errors().find("Assertion failed"), std::string::npos) << app.errors();
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
