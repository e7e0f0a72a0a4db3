// The samples as a person uses them: dvapp started on a copy of each under
// a private X server paints its window, which matches the stored
// reference; input through xdotool changes the app's state, seen in its
// caption and its window; closing the window ends dvapp with exit status 0,
// no process left and no sanitizer report.
#include <sys/stat.h>

#include <cstdlib>

#include <fstream>
#include <sstream>

#include "tests/acceptance/acceptance_harness.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::dvapp_run;
using dravin_test::matches_reference;
using dravin_test::rgb_picture;

class Samples : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dravin_test::acceptance_display::get().ok())
      GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  }
  static std::string copy_of(const std::string& sample) {
    return dravin_test::copy_to_temp(dravin_test::source_path("samples/" + sample), "sample_" + sample);
  }
};

TEST_F(Samples, ShowcasePaintsItsPage) {
  dvapp_run app(copy_of("showcase"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << "the window was not shown and painted\n" << app.errors();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "showcase"));
  EXPECT_TRUE(app.closes_cleanly());
}

// A click reads readme.txt of the sample's folder into the window; another
// writes log.txt there.
TEST_F(Samples, FilesReadsAndWritesItsFolder) {
  const std::string folder = copy_of("files");
  dvapp_run app(folder);
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("files: ready")) << app.caption();
  const rgb_picture before = app.settled_picture();
  EXPECT_TRUE(matches_reference(before, "files"));

  const std::string readme = dravin_test::read_text_file(folder + "/readme.txt");
  app.click(80, 65);
  EXPECT_TRUE(app.wait_caption("files: read readme.txt, " + std::to_string(readme.size()) + " bytes")) << app.caption();
  EXPECT_TRUE(matches_reference(app.changed_picture(before), "files-read"));

  app.click(214, 65);
  EXPECT_TRUE(app.wait_caption("files: wrote log.txt, 1 lines")) << app.caption();
  EXPECT_EQ(dravin_test::read_text_file(folder + "/log.txt"), "entry 1\n");
  EXPECT_TRUE(app.closes_cleanly());
}

// The sample runs printf, reads what it printed from its Pipe and has the
// echo server send it back over ws://: both texts are on the window.
TEST_F(Samples, SocketsShowsAProcessAndAnEcho) {
  dravin_test::child peer;
  const int port =
      dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::source_path("tests/support/ws_peer.py")});
  if (port <= 0) GTEST_SKIP() << "the WebSocket echo peer did not start (python3-websockets?)";
  const std::string folder = copy_of("sockets");
  { std::ofstream(folder + "/peer.txt") << port << "\n"; }
  dvapp_run app(folder);
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  // "hello from printf, over a pipe!" is 31 characters
  EXPECT_TRUE(app.wait_caption("sockets: echoed 31 characters")) << app.caption() << app.errors();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "sockets"));
  EXPECT_TRUE(app.closes_cleanly());
}

// The sample runs ls over its folder "listing" and a printf of colours,
// bold, inverse, a box in the special-graphics set, cursor moves and an
// erase, writing each Pipe's bytes into a terminal; the page logs the rows
// the terminal reads back.
TEST_F(Samples, TerminalShowsProgramOutput) {
  // ls colours by its built-in table, whatever the caller's shell set.
  unsetenv("LS_COLORS");
  dvapp_run app(copy_of("terminal"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  // "$ ls", the folder's four names, "$ printf", the colours, the box's
  // three rows and the erased and moved line
  EXPECT_TRUE(app.wait_caption("terminal: 10 rows")) << app.caption() << app.errors();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "terminal"));
  EXPECT_TRUE(app.closes_cleanly());
}

// Two notes typed and added, the window closed: the next start shows both.
// They are kept in the user's data folder, a fresh one here.
TEST_F(Samples, NotesKeepsItsNotesAcrossRuns) {
  const std::string data = dravin_test::temp_dir("notes_data");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  dvapp_run app(copy_of("notes"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("notes: 0")) << app.caption();
  app.type("buy milk");
  app.key("Return");
  EXPECT_TRUE(app.wait_caption("notes: 1")) << app.caption();
  app.type("call Ann");
  app.click(508, 65);  // "add"
  EXPECT_TRUE(app.wait_caption("notes: 2")) << app.caption();
  const rgb_picture two = app.settled_picture();
  EXPECT_TRUE(matches_reference(two, "notes"));
  EXPECT_TRUE(app.closes_cleanly());

  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  EXPECT_TRUE(app.wait_caption("notes: 2")) << "the notes were not kept: " << app.caption();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "notes")) << "the second run shows the same two notes";
  EXPECT_TRUE(app.closes_cleanly());
  struct stat st {};
  EXPECT_EQ(::stat((data + "/dravin-notes/notes.db").c_str(), &st), 0) << "the store is not in the data folder";
  unsetenv("XDG_DATA_HOME");
}

// The reactor renders the list: an entry typed and added shows as a new
// item, a click on an item marks it done.
TEST_F(Samples, JsxAppAddsAndTogglesItems) {
  // The sample patches its body with a class component whose entry is a
  // text input, focused at the start: the "add" button, a float beside
  // it, must still be in its row when it is clicked.
  dvapp_run app(copy_of("jsx-app"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("to-do: 1 left of 2")) << app.caption() << "\n" << app.errors();
  const rgb_picture two = app.settled_picture();
  EXPECT_TRUE(matches_reference(two, "jsx-app"));
  app.type("walk");
  app.click(508, 65);  // "add"
  EXPECT_TRUE(app.wait_caption("to-do: 2 left of 3")) << app.caption();
  const rgb_picture three = app.changed_picture(two);
  EXPECT_TRUE(matches_reference(three, "jsx-app-added"));
  app.click(100, 140);  // the second item, "run them"
  EXPECT_TRUE(app.wait_caption("to-do: 1 left of 3")) << app.caption();
  EXPECT_TRUE(matches_reference(app.changed_picture(three), "jsx-app-toggled"));
  // the click left the focus on the item: the entry is clicked, typed into
  // and Enter adds it
  app.click(200, 65);
  app.type("rest");
  app.key("Return");
  EXPECT_TRUE(app.wait_caption("to-do: 2 left of 4")) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// A grid of areas over a fixed and two "*" columns and a row() form: the
// window shows them; a wider window widens the "*" columns by their weights
// and leaves the fixed one; a click in an area reaches its element, whose
// handler names it in the caption.
TEST_F(Samples, GridColumnsFollowTheWindow) {
  dvapp_run app(dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/grid"), "page_grid"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("grid: ready")) << app.caption() << "\n" << app.errors();
  const rgb_picture before = app.settled_picture();
  EXPECT_TRUE(matches_reference(before, "grid"));
  // The widths of the areas of the second row, by their colours.
  auto run_of = [](const rgb_picture& p, uint8_t r, uint8_t g, uint8_t b) {
    int n = 0;
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = p.at(x, 100);
      n += std::abs(px[0] - r) < 8 && std::abs(px[1] - g) < 8 && std::abs(px[2] - b) < 8;
    }
    return n;
  };
  const int left = run_of(before, 0x6a, 0x9a, 0x40), mid = run_of(before, 0xa0, 0x40, 0x60),
            right = run_of(before, 0x40, 0xa0, 0xa0);
  EXPECT_EQ(left, 120);
  EXPECT_NEAR(right, 2 * mid, 2);
  app.resize(app.width() + 240, app.height());
  const rgb_picture wider = app.changed_picture(before);
  EXPECT_EQ(run_of(wider, 0x6a, 0x9a, 0x40), 120) << "the fixed column keeps its width";
  EXPECT_NEAR(run_of(wider, 0xa0, 0x40, 0x60), mid + 80, 2);
  EXPECT_NEAR(run_of(wider, 0x40, 0xa0, 0xa0), right + 160, 2);
  app.click(10 + 120 + 8 + 40, 100);  // inside "mid"
  EXPECT_TRUE(app.wait_caption("grid: mid")) << app.caption();
  app.click(20, 40);  // "head", over two columns
  EXPECT_TRUE(app.wait_caption("grid: head")) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// Tables with spans, a caption, collapsed borders and a long section that
// scrolls on its own: the window shows them; a click in the spacing between
// two cells reaches the left one, whose handler names it in the caption;
// the wheel over the long section scrolls its rows, drawn again, and a
// click then reaches the row now under the pointer.
TEST_F(Samples, TableCellsAnswerFromTheSpacingAndTheBodyScrolls) {
  dvapp_run app(dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages/table"), "page_table"));
  ASSERT_TRUE(app.start());
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  ASSERT_TRUE(app.wait_caption("table: ready")) << app.caption() << "\n" << app.errors();
  const rgb_picture before = app.settled_picture();
  EXPECT_TRUE(matches_reference(before, "table"));
  app.click(191, 80);  // between "a" (two rows) and "c"
  EXPECT_TRUE(app.wait_caption("table: a")) << app.caption();
  app.click(150, 300);
  EXPECT_TRUE(app.wait_caption("table: row 4")) << app.caption();
  app.wheel(200, 300, 3);
  // The scroll runs as an animation: its last picture is not compared, the
  // row now under the pointer is, once the rows stand still (on a busy
  // machine the last steps come late).
  EXPECT_TRUE(app.changed_picture(before).ok());
  app.settled_picture();
  // A pause between two late steps can pass for the end: the click is made
  // again while the caption names an earlier row, until the scroll's end
  // (row 10) answers or the time is up.
  bool reached = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!reached && std::chrono::steady_clock::now() < end) {
    app.click(150, 300);
    reached = app.wait_caption("table: row 10", std::chrono::seconds(2));
  }
  EXPECT_TRUE(reached) << app.caption();
  EXPECT_TRUE(app.closes_cleanly());
}

// A page of presentational markup and no style sheet: table borders,
// spacing, width and cell attributes, font sizes and colours, nested list
// markers, aligned and sized pictures, a right-to-left paragraph.
TEST_F(Samples, PresentationalMarkupPaintsItsPage) {
  dvapp_run app(dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages"), "pages"));
  ASSERT_TRUE(app.start("presentational.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  EXPECT_TRUE(matches_reference(app.settled_picture(), "presentational"));
  EXPECT_TRUE(app.closes_cleanly());
}

// A page much taller than its window, scrolled by the keys nobody else
// takes: End shows its end, PageUp a window higher, the arrows a step each
// way, Home its top again.
TEST_F(Samples, LongPageScrollsByKeys) {
  dvapp_run app(dravin_test::copy_to_temp(dravin_test::source_path("tests/acceptance/pages"), "pages"));
  ASSERT_TRUE(app.start("long_page.htm"));
  ASSERT_TRUE(app.wait_shown()) << app.errors();
  const rgb_picture top = app.settled_picture();
  EXPECT_TRUE(matches_reference(top, "long-page-top"));
  app.key("End");
  const rgb_picture end = app.changed_picture(top);
  EXPECT_TRUE(matches_reference(end, "long-page-end"));
  app.key("Prior");
  const rgb_picture page_up = app.changed_picture(end);
  EXPECT_TRUE(matches_reference(page_up, "long-page-page-up"));
  app.key("Up");
  const rgb_picture up = app.changed_picture(page_up);
  EXPECT_TRUE(matches_reference(up, "long-page-up"));
  app.key("Down");
  // A step up and a step down: where PageUp left the page.
  const rgb_picture down = app.changed_picture(up);
  EXPECT_TRUE(matches_reference(down, "long-page-page-up"));
  app.key("Home");
  EXPECT_TRUE(matches_reference(app.changed_picture(down), "long-page-top"));
  EXPECT_TRUE(app.closes_cleanly());
}

}  // namespace
