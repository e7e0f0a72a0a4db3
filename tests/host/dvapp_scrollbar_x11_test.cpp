// dvapp's scrollbars on a private X server: a box with 20 px paddings,
// a 4 px border and more content than it shows keeps its bar between the
// paddings and the border, whichever way it is sized (overflow on both
// axes or one, box-sizing, right to left, the horizontal bar under the
// bottom padding). The screenshot shows the bar against the border and
// the padding's colour between it and the content. The screenshot is
// written as a PNG to look at ($DRAVIN_TEST_PNG_DIR or $TMPDIR).
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

enum class edge { right, left, bottom };

// One box of the page: its attributes and style, and its border box
// (left, top, right, bottom) in the window, as the style sizes it.
struct bar_case {
  const char* id;
  const char* attributes;
  const char* style;
  edge side;
  int left, top, right, bottom;
};

// Every box is absolutely placed, yellow, with a blue 4 px border and a
// 200 x 80 content box, unless its box-sizing folds the frame in (as an
// axis that scrolls both ways does with its paddings).
const bar_case cases[] = {
    {"both", "", "overflow: auto; padding: 0 20px", edge::right, 10, 10, 218, 98},
    {"y", "", "overflow-y: auto; padding: 0 20px", edge::right, 10, 110, 258, 198},
    {"border", "", "overflow-y: auto; padding: 0 20px; box-sizing: border-box", edge::right, 10, 210, 210, 290},
    {"rtl", " dir=rtl", "overflow-y: auto; padding: 0 20px", edge::left, 10, 310, 258, 398},
    {"x", "", "overflow-x: auto; overflow-y: hidden; padding: 20px 0", edge::bottom, 10, 410, 218, 538},
};

std::string page_of_cases() {
  std::string p =
      "<html window-width=300 window-height=560><head><style>\n"
      "html { background: white; } body { margin: 0; }\n"
      ".box { position: absolute; left: 10px; width: 200px; height: 80px; border: 4px solid rgb(0,0,255);\n"
      "       background: rgb(255,255,0); }\n"
      ".tall { width: 100px; height: 400px; background: rgb(255,255,0); }\n"
      ".wide { width: 600px; height: 20px; background: rgb(255,255,0); }\n"
      "</style><script>\n"
      "document.ready = function() { Window.this.caption = 'ready'; };\n"
      "</script></head><body>\n";
  for (const bar_case& c : cases)
    p += std::string("<div class=box id=") + c.id + c.attributes + " style='top: " + std::to_string(c.top) + "px; " +
         c.style + "'><div class=" + (c.side == edge::bottom ? "wide" : "tall") + "></div></div>\n";
  return p + "</body></html>\n";
}

class DvappScrollbar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_scrollbar");
    std::ofstream(dir + "/page.htm") << page_of_cases();
  }
  dravin_test::xvfb_server server{800, 700};
  std::string dir;
};

constexpr unsigned long yellow = 0xFFFF00, blue = 0x0000FF;

TEST_F(DvappScrollbar, TheBarStandsBetweenThePaddingAndTheBorder) {
  dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm");
  ASSERT_TRUE(app.shown());
  ASSERT_TRUE(wait_until([&] { return app.caption() == "ready"; }, std::chrono::seconds(20))) << app.caption();
  const int w = 300, h = 560;
  // A point of the box at `depth` pixels in from the border's inner edge
  // on the bar's side, halfway along that edge.
  auto inside = [](const bar_case& c, int depth) {
    switch (c.side) {
      case edge::left: return std::pair<int, int>(c.left + 4 + depth, (c.top + c.bottom) / 2);
      case edge::bottom: return std::pair<int, int>((c.left + c.right) / 2, c.bottom - 4 - 1 - depth);
      default: return std::pair<int, int>(c.right - 4 - 1 - depth, (c.top + c.bottom) / 2);
    }
  };
  std::vector<unsigned long> shot;
  auto at = [&](std::pair<int, int> p) { return shot[size_t(p.second) * size_t(w) + size_t(p.first)]; };
  // painted (the box's yellow well inside it), and against the border the
  // bar's own colour
  auto placed = [&] {
    shot = app.grab(w, h);
    if (shot.size() != size_t(w) * size_t(h)) return false;
    for (const bar_case& c : cases) {
      const unsigned long edge_px = at(inside(c, 1));
      if (edge_px == yellow || edge_px == blue || at(inside(c, 60)) != yellow) return false;
    }
    return true;
  };
  const bool shown = wait_until(placed, std::chrono::seconds(10));
  dravin_test::dvapp_session::save_png(shot, w, h, "dvapp_scrollbar.png");
  ASSERT_EQ(shot.size(), size_t(w) * size_t(h));
  EXPECT_TRUE(shown) << "see " << dravin_test::png_dir() << "/dvapp_scrollbar.png";
  for (const bar_case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_NE(at(inside(c, 1)), yellow) << "the padding lies against the border";
    // the bar is at most 20 pixels thick: past it the padding shows
    int depth = 1;
    while (depth < 20 && at(inside(c, depth)) != yellow) ++depth;
    EXPECT_LT(depth, 20) << "no padding inside the bar";
  }
}

}  // namespace
