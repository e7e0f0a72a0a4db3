// dvapp's window for a page that names no window size, on a private X
// server at 96 and 192 dpi: it is 640 x 480 DIPs, so the page lays itself
// out in 640 x 480 DIPs whatever the resolution and the window has as many
// device pixels as that takes; a desktop work area smaller than that
// (_NET_WORKAREA on the root, as a panel leaves it) bounds the window.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

// The root element's box in DIPs, in the caption once laid out.
const char* const page = R"page(<html><head><script>
function report() {
  const b = document.documentElement.box("border", "view");
  if (b.right <= b.left) return setTimeout(report, 50);
  Window.this.caption = "page " + Math.round(b.right - b.left) + "x" + Math.round(b.bottom - b.top);
}
document.ready = report;
</script></head><body>no window size</body></html>
)page";

struct size_case {
  int dpi;
  int work_w, work_h;  // 0: no work area published
  int window_w, window_h;
  int page_w, page_h;
};

class DvappDefaultSize : public ::testing::TestWithParam<size_case> {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    dir = dravin_test::temp_dir("dvapp_default_size");
    std::ofstream(dir + "/page.htm") << page;
  }
  dravin_test::xvfb_server server{1600, 1200};
  std::string dir;
};

TEST_P(DvappDefaultSize, TheWindowIsSizedInDipsWithinTheWorkArea) {
  const size_case& c = GetParam();
  {
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_TRUE(d);
    dravin_test::set_desktop_dpi(d, c.dpi);
    if (c.work_w) {
      const long area[4] = {0, 0, c.work_w, c.work_h};
      XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(area), 4);
    }
    XCloseDisplay(d);
  }
  dravin_test::dvapp_session app(server.display(), DVAPP_PATH, dir + "/page.htm");
  ASSERT_TRUE(app.shown());
  char want[32];
  std::snprintf(want, sizeof want, "page %dx%d", c.page_w, c.page_h);
  EXPECT_TRUE(wait_until([&] { return app.caption() == want; }, std::chrono::seconds(10)))
      << "the caption is " << app.caption();
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(app.own, app.win, &a));
  EXPECT_EQ(a.width, c.window_w);
  EXPECT_EQ(a.height, c.window_h);
}

INSTANTIATE_TEST_SUITE_P(Screens, DvappDefaultSize,
                         ::testing::Values(size_case{96, 0, 0, 640, 480, 640, 480},
                                           size_case{192, 0, 0, 1280, 960, 640, 480},
                                           // a panel leaves 1000 x 700 pixels: 500 x 350 DIPs
                                           size_case{192, 1000, 700, 1000, 700, 500, 350}));

}  // namespace
