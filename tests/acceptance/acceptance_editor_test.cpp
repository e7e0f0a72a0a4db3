// The editor sample as a person uses it: dvapp runs samples/editor, a
// rich-text editor under a menu bar with a context menu and a status line.
// A paragraph is typed, a word chosen by a double click is made bold by
// Ctrl+B, which Ctrl+Z and Ctrl+Y and then the Edit menu take back and
// bring again; the context menu makes it italic; markup another program
// offers (xclip, as text/html) is pasted; Format makes the paragraph a
// list; File's "Save as" asks the file dialog (a stand-in "zenity" first on
// PATH, which answers a path of the test's choosing) and the saved file
// holds the document's markup byte for byte; "Open" then brings the first
// document back, and the saved one again. The caption shows the
// document's body.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::matches_reference;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Places in the 640 x 480 window: the menu bar's titles, the items of an
// open menu by row (22 pixels from y = 26, a separator of 5 after the
// second), the document's lines (from y = 50, 24 pixels apart).
constexpr int file_x = 23, edit_x = 73, format_x = 136;
constexpr int item_y(int row) { return 37 + 22 * row + (row >= 2 ? 5 : 0); }
constexpr int line_y(int line) { return 50 + 24 * line; }

class EditorSample : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (dravin_test::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    folder = dravin_test::copy_to_temp(dravin_test::source_path("samples/editor"), "editor");
    // The file dialog's stand-in answers with the path in "answer" (or
    // fails, as a cancelled dialog does); dvapp finds it first on PATH. Its
    // folder goes at exit with the copy, also when a case fails.
    dialogs = dravin_test::temp_dir("editor_dialog");
    const std::string program = dialogs + "/zenity";
    std::ofstream(program) << "#!/bin/sh\n[ -f \"" << dialogs << "/answer\" ] || exit 1\ncat \"" << dialogs
                           << "/answer\"\n";
    chmod(program.c_str(), 0755);
    const char* old = std::getenv("PATH");
    saved_path = old ? old : "";
    setenv("PATH", (dialogs + ":" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    if (!saved_path.empty()) setenv("PATH", saved_path.c_str(), 1);
  }
  void answer(const std::string& path) { std::ofstream(dialogs + "/answer") << path << "\n"; }
  // Opens a menu of the bar and clicks its item.
  static void choose(dvapp_run& app, int title_x, int row) {
    app.click(title_x, 12);
    pause_ms(400);
    app.click(title_x + 27, item_y(row));  // a menu opens under its title's left edge
    pause_ms(300);
  }
  std::string folder, dialogs, saved_path;
};

TEST_F(EditorSample, TypesFormatsUndoesPastesSavesAndOpens) {
  dvapp_run app(folder);
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("editor: <p>A first line.</p>")) << app.caption() << app.errors();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "editor-start"));

  app.click(400, line_y(0));
  app.key("End");
  app.key("Return");
  app.type("Some words to edit here");
  ASSERT_TRUE(app.wait_caption("editor: <p>A first line.</p><p>Some words to edit here</p>")) << app.caption();

  const std::string plain = "editor: <p>A first line.</p><p>Some words to edit here</p>";
  const std::string bold = "editor: <p>A first line.</p><p>Some <b>words</b> to edit here</p>";
  app.double_click(85, line_y(1));
  app.key("ctrl+b");
  EXPECT_TRUE(app.wait_caption(bold)) << app.caption();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "editor-bold"));
  app.key("ctrl+z");
  EXPECT_TRUE(app.wait_caption(plain)) << app.caption();
  app.key("ctrl+y");
  EXPECT_TRUE(app.wait_caption(bold)) << app.caption();
  choose(app, edit_x, 0);  // Undo
  EXPECT_TRUE(app.wait_caption(plain)) << app.caption();
  choose(app, edit_x, 1);  // Redo
  EXPECT_TRUE(app.wait_caption(bold)) << app.caption();

  // The context menu, at the word still selected: Italic.
  app.right_click(85, line_y(1));
  pause_ms(600);
  EXPECT_TRUE(matches_reference(app.screen_area(0, 30, 320, 180), "editor-context"));
  app.click(112, line_y(1) + 108);  // its fifth item, under a separator
  const std::string italic = "editor: <p>A first line.</p><p>Some <b><i>words</i></b> to edit here</p>";
  EXPECT_TRUE(app.wait_caption(italic)) << app.caption();

  // Markup another program offers, pasted at the end of the paragraph.
  app.click(400, line_y(1));
  app.key("End");
  dravin_test::child owner;
  ASSERT_TRUE(owner.start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", "text/html"}));
  const std::string offered = "<em>pasted</em>";
  ASSERT_EQ(write(owner.in, offered.data(), offered.size()), ssize_t(offered.size()));
  owner.close_input();
  pause_ms(500);
  app.key("ctrl+v");
  const std::string pasted = "editor: <p>A first line.</p><p>Some <b><i>words</i></b> to edit here<em>pasted</em></p>";
  EXPECT_TRUE(app.wait_caption(pasted)) << app.caption();

  // The paragraph made a bulleted list from the Format menu.
  choose(app, format_x, 2);
  const std::string listed =
      "editor: <p>A first line.</p><ul><li>Some <b><i>words</i></b> to edit here<em>pasted</em></li></ul>";
  EXPECT_TRUE(app.wait_caption(listed)) << app.caption();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "editor-list"));

  // Save as: the dialog answers a new name in the folder.
  answer(folder + "/saved.htm");
  choose(app, file_x, 1);
  EXPECT_TRUE(app.wait_caption(listed)) << app.caption();
  std::string saved;
  for (int i = 0; i < 50 && (saved = file_text(folder + "/saved.htm")).empty(); ++i) pause_ms(100);
  EXPECT_EQ(saved,
            "<html><body><p>A first line.</p><ul><li>Some <b><i>words</i></b> to edit here<em>pasted</em></li></ul>"
            "</body>\n</html>\n");

  // Open brings the first document back, then the saved one.
  answer(folder + "/document.htm");
  choose(app, file_x, 0);
  EXPECT_TRUE(app.wait_caption("editor: <p>A first line.</p>")) << app.caption();
  answer(folder + "/saved.htm");
  choose(app, file_x, 0);
  EXPECT_TRUE(app.wait_caption(listed)) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
