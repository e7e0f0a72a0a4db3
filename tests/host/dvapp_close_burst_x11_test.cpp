// dvapp on a private X server (Xvfb) closing many windows at once: a page
// opens 200 windows, each with a small form and a script of its own, waits
// until they have loaded and its own 20 ms timer runs evenly again, then
// closes them all in one loop. Closing them takes time linear in their
// number, so it ends well within a bound that a collection per close over
// what the other windows still hold (about 16 times the work of 50 windows
// for 200) cannot meet; the page's timer keeps firing while they close, and
// the program then ends with 0 and nothing leaked. How the work grows with
// the number of windows is counted in the no-display window tests
// (tests/win/win_window_memory_test.cpp); this case holds the real
// program, its X windows and its loop to it.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/xvfb_server.h"

namespace {

class DvappCloseBurst : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new dravin_test::xvfb_server(800, 600); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (const char* d = std::getenv("DISPLAY")) display_before = d;
    setenv("DISPLAY", server->display().c_str(), 1);
    dir = dravin_test::temp_dir("dvapp_close_burst");
  }
  void TearDown() override {
    if (!display_before.empty()) setenv("DISPLAY", display_before.c_str(), 1);
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  static dravin_test::xvfb_server* server;
  std::string dir, display_before;
};

dravin_test::xvfb_server* DvappCloseBurst::server = nullptr;

const char* const window_page = R"(<html><head><style>
  p { color: navy } .row { padding: 2px; border: 1px solid #ccc }
</style></head><body><p>one of many</p>
<div class=row><label>name <input value="x"></label> <button>ok</button></div>
<script>
globalThis.mine = {rows: document.querySelectorAll(".row").length, list: [1, 2, 3]};
mine.self = mine;
Window.share.opened = (Window.share.opened || 0) + 1;
</script></body></html>)";

// The page reports on its standard error, as "result: close=MS gap=MS
// ticks=N": the time from the close loop until Window.all holds the page
// alone, the longest interval between two of its timer's ticks meanwhile
// (the last tick to the end included), and the ticks that saw some windows
// gone and others still there.
const char* const main_page = R"(<html><body><p>main</p><script>
const count = 200;
let last = Date.now(), longest = 0, closing = false, ticks = 0, even = 0;
setInterval(() => {
  const now = Date.now();
  even = now - last < 40 ? even + 1 : 0;
  if (closing) {
    longest = Math.max(longest, now - last);
    const open = Window.all.length - 1;
    if (open > 0 && open < count) ++ticks;
  }
  last = now;
}, 20);
const windows = [];
for (let i = 0; i < count; ++i) windows.push(new Window({url: "window.htm", width: 160, height: 120}));
const started = Date.now();
function when(ready, then) {
  if (!ready()) return setTimeout(() => when(ready, then), 20);
  then();
}
// Loaded, and the timer even again (or long enough waited for it)
when(() => (Window.share.opened || 0) >= count && (even >= 10 || Date.now() - started > 20000), () => {
  closing = true;
  last = Date.now();
  const start = Date.now();
  for (const w of windows) w.close();
  windows.length = 0;
  when(() => Window.all.length === 1, () => {
    const end = Date.now();
    closing = false;
    longest = Math.max(longest, end - last);
    console.log("result: close=" + (end - start) + " gap=" + longest + " ticks=" + ticks);
    Window.this.close();
  });
});
</script></body></html>)";

TEST_F(DvappCloseBurst, TwoHundredWindowsCloseInOneLoopWhileTheTimerRuns) {
  write("window.htm", window_page);
  write("main.htm", main_page);
  const std::string timeout = dravin_test::find_program("timeout");
  ASSERT_FALSE(timeout.empty()) << "coreutils' timeout is not on PATH";
  const dravin_test::program_run r = dravin_test::run_program({timeout, "180", DVAPP_PATH, dir + "/main.htm"});
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(r.err.find("leak"), std::string::npos) << r.err.substr(0, 2000);
  const size_t at = r.err.find("result: ");
  ASSERT_NE(at, std::string::npos) << r.err.substr(0, 2000);
  long close = -1, gap = -1, ticks = -1;
  ASSERT_EQ(std::sscanf(r.err.c_str() + at, "result: close=%ld gap=%ld ticks=%ld", &close, &gap, &ticks), 3)
      << r.err.substr(at, 200);
  // About 0.6 s in the sanitizer build here and 0.15 s in a release build;
  // a collection per close takes over 25 s in the sanitizer build.
  EXPECT_LT(close, 6000) << "closing 200 windows took " << close << " ms";
  // The longest is the one collection after the closes.
  EXPECT_LT(gap, 3000) << "the page's timer stood still for " << gap << " ms";
  EXPECT_GE(ticks, 1) << "the page's timer never fired while the windows closed";
}

}  // namespace
