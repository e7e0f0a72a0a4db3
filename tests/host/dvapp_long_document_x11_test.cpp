// A long document as an author writes it and a reader uses it, in dvapp on
// a private X server: 5,000 rows in the body (laid out as they come into
// sight), a link to a row, a script that sets `location.hash`, the window
// widened and narrowed by the test's own X connection, Home and End typed
// by xdotool, a table copied to the clipboard (read back by xclip), and a
// link inside a frame.
// The page writes what the reader sees into the caption when F2 is
// pressed: the row at the top and at the bottom of the window (what
// elementFromPoint finds there), `location.hash`, the scroll events since
// the last Home or End and the window's width; the test waits for those
// states, and writes the window as PNGs to look at ($DRAVIN_TEST_PNG_DIR or
// $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

// The rows wrap onto two lines at 400 px and fit one line at 1200 px, so a
// wider window makes everything above a row shorter.
std::string long_page() {
  std::ostringstream page;
  page << "<html window-width=400 window-height=300><head><title>long</title><style>\n"
          "body { margin: 0; font: 14px 'DejaVu Sans'; }\n"
          ".row { border-bottom: 1px solid #ccc; }\n"
          "</style><script type=module>\n"
          "let scrolls = 0, reports = 0;\n"
          "document.on('scroll', () => { ++scrolls; });\n"
          "function rowAt(y) {\n"
          "  const e = document.elementFromPoint(5, y);\n"
          "  const r = e && e.closest('.row, a');\n"
          "  return r ? (r.id || r.tagName) : 'none';\n"
          "}\n"
          "document.on('keydown', (evt) => {\n"
          "  if (evt.code === 'F2') {\n"
          "    const w = Window.this.box('width', 'client');\n"
          "    const r4000 = document.$('#row4000').getBoundingClientRect();\n"
          "    Window.this.caption = 'report ' + (++reports) + ': top=' + rowAt(3) + ' bottom=' +\n"
          "        rowAt(Window.this.box('height', 'client') - 3) + ' hash=' + location.hash + ' scrolls=' +\n"
          "        scrolls + ' w=' + w + ' y=' + Math.round(r4000.top) + ' h=' + Math.round(r4000.height);\n"
          "    return true;\n"
          "  }\n"
          "  if (evt.code === 'F3') { location.hash = '#row4000'; return true; }\n"
          "  if (evt.code === 'F4') { document.$('#row4000').scrollIntoView(true); return true; }\n"
          "  if (evt.code === 'Home' || evt.code === 'End') scrolls = 0;\n"
          "  return false;\n"
          "});\n"
          "</script></head><body>\n"
          "<a href='#row3000' id=link>to row 3000</a>\n";
  for (int i = 0; i < 5000; ++i)
    page << "<div class=row id=row" << i << ">Row " << i
         << ": the quick brown fox jumps over the lazy dog and keeps running far away</div>\n";
  page << "</body></html>\n";
  return page.str();
}

// The value after `name=` in a report, up to the next space.
std::string field(const std::string& report, const std::string& name) {
  const size_t at = report.find(" " + name + "=");
  if (at == std::string::npos) return std::string();
  const size_t from = at + name.size() + 2;
  return report.substr(from, report.find(' ', from) - from);
}

class DvappLongDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_long_document");
  }
  // dvapp on the page, shown and titled; null (the test failed) when it
  // does not come.
  std::unique_ptr<dravin_test::dvapp_session> open(const std::string& page, const std::string& title) {
    std::ofstream(dir + "/index.htm") << page;
    std::string fault;
    auto app = dravin_test::dvapp_session::titled(server.display(), DVAPP_PATH, dir + "/index.htm", title,
                                                  std::chrono::seconds(30), fault);
    if (!app) ADD_FAILURE() << fault;
    return app;
  }
  void keys(const std::vector<std::string>& names) {
    const dravin_test::program_run r = dravin_test::press_keys(names);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // F2, then the report the page writes into the caption (each one
  // numbered, so that a report equal to the last is still seen).
  std::string report(dravin_test::dvapp_session& app) {
    const std::string before = app.caption();
    keys({"F2"});
    wait_until([&] { return app.caption() != before && app.caption().rfind("report ", 0) == 0; },
               std::chrono::seconds(10));
    return app.caption();
  }
  // Reports until one satisfies `done` (a scroll animation or a new layout
  // still going on answers the one before); the last report.
  template <class F> std::string report_until(dravin_test::dvapp_session& app, F done) {
    std::string last;
    wait_until(
        [&] {
          last = report(app);
          return done(last);
        },
        std::chrono::seconds(40));
    return last;
  }
  // Reports until two in a row show the same rows and scroll count: the
  // scrolling has ended.
  std::string settled(dravin_test::dvapp_session& app) {
    std::string before = report(app);
    auto still = [](const std::string& r) {
      return field(r, "top") + " " + field(r, "bottom") + " " + field(r, "scrolls");
    };
    return report_until(app, [&](const std::string& r) {
      const bool same = still(r) == still(before);
      before = r;
      return same;
    });
  }
  std::string top_is(dravin_test::dvapp_session& app, const std::string& row) {
    return report_until(app, [&](const std::string& r) { return field(r, "top") == row; });
  }
  void look(dravin_test::dvapp_session& app, int w, int h, const std::string& name) {
    dravin_test::dvapp_session::save_png(app.grab(w, h), w, h, name);
  }

  dravin_test::xvfb_server server{1280, 720};
  std::string dir;
};

// A link to "#row3000" and `location.hash = "#row4000"` both navigate as
// the fragment navigation of the web does: the row comes to the top and the
// hash is the row's; assigning the hash in force again scrolls nowhere.
TEST_F(DvappLongDocument, ALinkAndTheHashBothScrollToTheRowAndSetTheHash) {
  const auto app = open(long_page(), "long");
  ASSERT_TRUE(app);
  ASSERT_EQ(app->click(20, 8).status, 0);
  std::string r = top_is(*app, "row3000");
  EXPECT_EQ(field(r, "top"), "row3000") << r;
  EXPECT_EQ(field(r, "hash"), "#row3000") << "the link leaves the hash behind: " << r;
  keys({"F3"});
  r = top_is(*app, "row4000");
  look(*app, 400, 300, "dvapp_long_document_hash.png");
  EXPECT_EQ(field(r, "top"), "row4000") << "the hash scrolls nowhere: " << r;
  EXPECT_EQ(field(r, "hash"), "#row4000") << r;
  // the hash in force again: nothing moves
  keys({"Page_Up"});
  const std::string away = settled(*app);
  ASSERT_NE(field(away, "top"), "row4000") << away;
  keys({"F3"});
  r = settled(*app);
  EXPECT_EQ(field(r, "top"), field(away, "top")) << r;
}

// Inside a frame a link to "#b" brings b to the top of the frame and the
// frame's `location.hash` reads "#b", as in a window's own document.
TEST_F(DvappLongDocument, ALinkInsideAFrameSetsTheFramesHash) {
  std::ofstream(dir + "/inner.htm")
      << "<html><head><style>body { margin: 0; font: 14px 'DejaVu Sans'; }</style><script>\n"
         "function idAt(y) { const e = document.elementFromPoint(5, y); return e && e.id ? e.id : 'none'; }\n"
         "setInterval(() => { Window.this.caption = 'frame: hash=' + location.hash + ' top=' + idAt(3); }, 50);\n"
         "</script></head><body><a href='#b' id=link>to b</a><div id=gap style='height:2000px'></div>"
         "<div id=b style='height:400px'>b</div></body></html>\n";
  const auto app = open(
      "<html window-width=400 window-height=300><head><title>framed</title>"
      "<style>body { margin: 0; } frame { width: 400px; height: 300px; }</style></head>"
      "<body><frame src=inner.htm></frame></body></html>",
      "framed");
  ASSERT_TRUE(app);
  ASSERT_TRUE(wait_until([&] { return app->caption() == "frame: hash= top=link"; }, std::chrono::seconds(10)))
      << app->caption();
  ASSERT_EQ(app->click(20, 8).status, 0);
  wait_until([&] { return app->caption() == "frame: hash=#b top=b"; }, std::chrono::seconds(10));
  EXPECT_EQ(app->caption(), "frame: hash=#b top=b");
}

// With row 4000 at the top, widening the window from 400 to 1200 px and
// narrowing it back keeps row 4000 at the top, although every row above it
// changed its height (and most of them waited out of the layout); what a
// script reads of the row's box agrees, and the row itself wraps anew.
TEST_F(DvappLongDocument, ANewWidthKeepsTheTopRowInSight) {
  const auto app = open(long_page(), "long");
  ASSERT_TRUE(app);
  // the window takes the keys once clicked
  ASSERT_EQ(app->click(200, 150).status, 0);
  keys({"F4"});
  ASSERT_EQ(field(top_is(*app, "row4000"), "top"), "row4000");
  std::vector<int> heights;
  for (const int width : {1200, 400}) {
    XResizeWindow(app->own, app->win, unsigned(width), 300);
    XSync(app->own, False);
    const std::string r = report_until(*app, [&](const std::string& x) {
      return field(x, "w") == std::to_string(width) && field(x, "top") == "row4000";
    });
    look(*app, width, 300, "dvapp_long_document_" + std::to_string(width) + ".png");
    EXPECT_EQ(field(r, "w"), std::to_string(width)) << r;
    EXPECT_EQ(field(r, "top"), "row4000") << "at " << width << " px: " << r;
    // what a script reads of the row is where it shows: at the top
    EXPECT_EQ(field(r, "y"), "0") << "at " << width << " px: " << r;
    heights.push_back(std::stoi("0" + field(r, "h")));
  }
  ASSERT_EQ(heights.size(), 2u);
  EXPECT_LT(heights[0], heights[1]) << "the row wraps onto one line at 1200 px and two at 400 px";
}

// End, Ctrl+Home, Ctrl+End and Home reach the end they name within the
// scroll steps of about one page: the page counts the scroll events from
// the key to the end (some 180,000 px away).
TEST_F(DvappLongDocument, HomeAndEndLandWithinAPageOfSteps) {
  const auto app = open(long_page(), "long");
  ASSERT_TRUE(app);
  ASSERT_EQ(app->click(200, 150).status, 0);
  const struct jump {
    std::vector<std::string> keys;
    const char* edge;
    const char* row;
  } jumps[] = {
      {{"End"}, "bottom", "row4999"},
      {{"ctrl+Home"}, "top", "link"},
      {{"ctrl+End"}, "bottom", "row4999"},
      {{"Home"}, "top", "link"},
  };
  for (const jump& j : jumps) {
    keys(j.keys);
    const std::string r = report_until(*app, [&](const std::string& x) { return field(x, j.edge) == j.row; });
    EXPECT_EQ(field(r, j.edge), j.row) << j.keys[0] << ": " << r;
    // about one page of animation steps, however far the end is
    EXPECT_LE(std::stoi("0" + field(r, "scrolls")), 40) << j.keys[0] << ": " << r;
    if (std::string(j.row) == "row4999") look(*app, 400, 300, "dvapp_long_document_end.png");
  }
}

// A table copied from a selectable page pastes as a spreadsheet's text:
// the cells of a row joined by tabs, the rows by line ends.
TEST_F(DvappLongDocument, ACopiedTableHasItsCellsSeparatedByTabs) {
  if (dravin_test::find_program("xclip").empty()) GTEST_SKIP() << "no xclip";
  const auto app = open(
      "<html window-width=400 window-height=300><head><title>table</title>"
      "<style>body { behavior: selectable; margin: 8px; font: 14px 'DejaVu Sans'; }</style></head><body>"
      "<p>Before</p><table><tr><td>a1</td><td>b1</td></tr><tr><td>a2</td><td>b2 <b>x</b></td></tr></table>"
      "<p>After</p></body></html>",
      "table");
  ASSERT_TRUE(app);
  ASSERT_EQ(app->click(200, 200).status, 0);
  keys({"ctrl+a", "ctrl+c"});
  std::string text;
  wait_until(
      [&] {
        text = dravin_test::run_program({dravin_test::find_program("xclip"), "-o", "-selection", "clipboard"}).out;
        return !text.empty();
      },
      std::chrono::seconds(10));
  look(*app, 400, 300, "dvapp_long_document_table.png");
  EXPECT_EQ(text, "Before\r\na1\tb1\r\na2\tb2 x\r\nAfter");
}

}  // namespace
