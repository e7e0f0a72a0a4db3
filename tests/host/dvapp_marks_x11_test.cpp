// dvapp on a private X server: a click on a word of a paragraph whose
// style sheet has a "mark" rule. The page's handler finds the element and
// the text position under the click (elementFromPoint, rangeFromPoint),
// widens the range over the word and applies the mark; the window's caption
// names what it found, and the screenshot (written as a PNG to look at, to
// $DRAVIN_TEST_PNG_DIR or $TMPDIR) shows the word in the mark's colours.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/x11_windows.h"
#include "tests/support/xvfb_server.h"

// posix_spawn hands this environment to dvapp, which is how the DISPLAY set in SetUpTestSuite
// reaches it.
extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// The caption is the page's only channel to the test: first "at" with the word's centre and its
// left, top, right and bottom, then "hit" with the element's id and the word. The span holds a
// text node of its own, so widening from a click inside "gamma" stops at that node's ends.
const char* const page = R"page(<html><head><style>
html { background: white; }
body { margin: 10px; font-size: 24px; }
span::mark(hot) { background: rgb(255,255,0); color: rgb(255,0,0); }
</style>
<script>
// the word's box in the window's pixels once the page is laid out
function report() {
  const w = document.$("#w").box("inner", "window", true);
  if (w.right <= w.left) return setTimeout(report, 50);
  Window.this.caption = "at " + Math.round((w.left + w.right) / 2) + " " + Math.round((w.top + w.bottom) / 2) +
                        " " + Math.round(w.left) + " " + Math.round(w.top) + " " + Math.round(w.right) + " " +
                        Math.round(w.bottom);
}
document.ready = report;
document.on("click", "p", function(evt) {
  const p = document.$("p");
  const b = p.box("inner", "window");
  const x = evt.windowX - b.left, y = evt.windowY - b.top;
  const hit = p.elementFromPoint(x, y);
  const r = p.rangeFromPoint(x, y);
  let word = "";
  if (r) {
    const t = r.startContainer, s = t.data;
    let a = r.startOffset, e = a;
    while (a > 0 && s[a - 1] != " ") a--;
    while (e < s.length && s[e] != " ") e++;
    r.setStart(t, a);
    r.setEnd(t, e);
    r.applyMark("hot");
    word = s.substring(a, e);
  }
  Window.this.caption = "hit " + (hit ? hit.id : "none") + " " + word;
  return true;
});
</script></head>
<body><p>alpha beta <span id=w style="display: inline-block">gamma</span> delta</p></body></html>
)page";

// The X server and the connection are shared by the suite; the directory and the dvapp process
// belong to one test.
class DvappMarks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(640, 480);
    std::atexit([] { delete server; });
    // Returning here leaves `own` null, which SetUp turns into a skip.
    if (server->display().empty()) return;
    setenv("DISPLAY", server->display().c_str(), 1);
    own = XOpenDisplay(server->display().c_str());
    // Xlib's default handler ends the process on an error, such as a query on a window that has
    // just gone; with this one the call merely reports failure.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "no xdotool";
    dir = dravin_test::temp_dir("dvapp_marks");
    std::ofstream(dir + "/page.htm") << page;
  }
  // Runs after a skipped or failed test too, hence both guards: kill with a pid of -1 would signal
  // every process it may.
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  // Polls every 25 ms. The check after the loop counts a state reached during the last sleep, and
  // means `done` runs at least once even with a limit of zero.
  template <class F> static bool wait_for(F done, std::chrono::milliseconds limit) {
    const auto end = clock_type::now() + limit;
    while (clock_type::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
  }
  // Empty for window 0 or a window without a name, so callers can poll before dvapp has opened
  // one.
  static std::string caption(Window w) {
    char* name = nullptr;
    std::string out;
    if (w && XFetchName(own, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
  pid_t pid = -1;
};

TEST_F(DvappMarks, AClickedWordIsMarked) {
  std::string prog = DVAPP_PATH, file = dir + "/page.htm";
  char* argv[] = {prog.data(), file.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  Window win = 0;
  int cx = 0, cy = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Anything but the full "at" report yields fewer than six numbers, so the wait also covers a
  // missing window and a page not yet laid out.
  ASSERT_TRUE(wait_for(
      [&] {
        win = dravin_test::find_engine_window(own);
        return std::sscanf(caption(win).c_str(), "at %d %d %d %d %d %d", &cx, &cy, &x1, &y1, &x2, &y2) == 6;
      },
      std::chrono::seconds(20)))
      << caption(win);
  int ox = 0, oy = 0;
  Window child = 0;
  // The page reports window pixels while xdotool moves in screen pixels. With the window at (100,
  // 50), a centre of (160, 30) is clicked at (260, 80).
  XTranslateCoordinates(own, win, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
  const dravin_test::program_run click =
      dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + cx),
                                std::to_string(oy + cy), "click", "1"});
  ASSERT_EQ(click.status, 0) << click.err;
  EXPECT_TRUE(wait_for([&] { return caption(win) == "hit w gamma"; }, std::chrono::seconds(10))) << caption(win);
  // the word's box shows the mark's background; the rest of the line does not
  int marked = 0, elsewhere = 0;
  const int w = 400, h = 60;
  // The handler sets the caption right after applying the mark, so the caption can change before
  // the new pixels are drawn.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Grabbing from the window's origin makes image coordinates equal the window pixels of the
  // reported box.
  XImage* img = XGetImage(own, DefaultRootWindow(own), ox, oy, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(img, x, y) & 0xFFFFFF;
      const bool yellow = p == 0xFFFF00;
      if (yellow && x >= x1 && x < x2 && y >= y1 && y < y2) ++marked;
      // The page rounded the box's edges, so two columns on either side are left out.
      if (yellow && (x < x1 - 2 || x >= x2 + 2)) ++elsewhere;
      unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
      // Blue comes first in memory on a little-endian machine: 0xFFFF00 is stored as 0, 255, 255,
      // 255.
      d[0] = p & 0xFF, d[1] = (p >> 8) & 0xFF, d[2] = (p >> 16) & 0xFF, d[3] = 255;
    }
  XDestroyImage(img);
  cairo_surface_mark_dirty(s);
  const char* out = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!out) out = std::getenv("TMPDIR");
  cairo_surface_write_to_png(s, (std::string(out ? out : "/tmp") + "/dvapp_marks.png").c_str());
  cairo_surface_destroy(s);
  // Letters and their smoothed edges are not pure yellow, so a third is enough: a 70 x 28 box
  // needs more than 653 pixels.
  EXPECT_GT(marked, (x2 - x1) * (y2 - y1) / 3) << "the word carries the mark's background";
  EXPECT_EQ(elsewhere, 0) << "nothing else is marked";
}

}  // namespace
