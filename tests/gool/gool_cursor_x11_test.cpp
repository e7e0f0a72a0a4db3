// Cursors and the screen resolution on a real X server (a private Xvfb):
// a cursor made from an image and set on a window reads back through
// XFixes with its pixels and hot spot, and the screen resolution follows
// the desktop's Xft.dpi setting. Runs in its own process, which opens the
// display once.
// GoogleTest comes before the X headers, whose macros (None, Bool, ...)
// would otherwise rename its declarations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/gool/gool_cursor.h"
#include "engine/gool/gool_resolution.h"
#include "platform/display/pl_display.h"
#include "tests/support/xvfb_server.h"

namespace {

class X11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server();
    // The server stops at exit, after the engine's cursors made from here
    // on have been freed (statics made later go first).
    std::atexit([] { delete server; });
    if (server->display().empty()) return;
    setenv("DISPLAY", server->display().c_str(), 1);
    own = XOpenDisplay(server->display().c_str());
  }
  static void TearDownTestSuite() {
    if (own) XCloseDisplay(own);
    own = nullptr;
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  }
  // Sets the root window's resource database text, as xrdb would.
  static void set_resources(const char* text) {
    if (text)
      XChangeProperty(own, DefaultRootWindow(own), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
    else
      XDeleteProperty(own, DefaultRootWindow(own), XA_RESOURCE_MANAGER);
    XSync(own, False);
  }
  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
};

TEST_F(X11, ScreenResolutionFollowsXftDpi) {
  struct Case {
    const char* resources;
    int dpi;
    const char* why;
  };
  const Case cases[] = {
      {"Xft.antialias:\t1\nXft.dpi:\t144\n", 144, "the desktop's setting"},
      {"Xft.dpi: 191.6\n", 192, "rounded"},
      {"Xft.dpi:\t0\n", 96, "a screen that reads 0 is taken as 96"},
      {"Xcursor.size: 24\n", 96, "no setting"},
      {nullptr, 96, "no resources at all"},
  };
  for (const Case& c : cases) {
    set_resources(c.resources);
    gool::_resolution_provider screen;
    EXPECT_EQ(screen.get_ppi(), gool::geom::size_t<int>(c.dpi, c.dpi)) << c.why;
  }
  set_resources("Xft.dpi:\t120\n");
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  set_resources(nullptr);
}

TEST_F(X11, CursorOnAWindowReadsBack) {
  ASSERT_NE(platform::x_display(), nullptr);
  int event_base, error_base;
  if (!XFixesQueryExtension(own, &event_base, &error_base)) GTEST_SKIP() << "the server has no XFixes";

  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(12, 9), true, true);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x)
      b->pixel(x, y) = gool::argb(uint8_t(x * 20), uint8_t(y * 25), 200, x < 2 ? 0 : 255).premultiplied();
  b->pixel(5, 4) = gool::argb(64, 32, 0, 128);  // premultiplied, half transparent
  tool::handle<gool::cursor> c = gool::cursor::from_image(b, "", 5, 4);
  const unsigned long xc = platform::x_cursor(c->handle);
  ASSERT_NE(xc, 0u);
  EXPECT_EQ(platform::x_cursor(c->handle), xc);  // made once

  Display* d = platform::x_display();
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 200, 0, 0, 0);
  XMapRaised(d, w);
  XDefineCursor(d, w, Cursor(xc));
  XSync(d, False);
  XWarpPointer(d, None, w, 0, 0, 0, 0, 100, 100);
  XSync(d, False);

  XFixesCursorImage* img = nullptr;
  for (int tries = 0; tries < 50; ++tries) {
    img = XFixesGetCursorImage(own);
    if (img && img->width == 12 && img->height == 9) break;
    if (img) XFree(img);
    img = nullptr;
    usleep(20000);
  }
  ASSERT_NE(img, nullptr) << "the window's cursor never showed";
  EXPECT_EQ(img->xhot, 5);
  EXPECT_EQ(img->yhot, 4);
  int bad = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) {
      uint32_t want;
      std::memcpy(&want, &b->pixel(x, y), 4);
      if (uint32_t(img->pixels[y * 12 + x]) != want) ++bad;
    }
  EXPECT_EQ(bad, 0);
  XFree(img);

  // A stock shape comes from the cursor theme or the core cursor font.
  EXPECT_NE(platform::x_cursor(gool::cursor::stock(gool::cursor::IBEAM)->handle), 0u);
  EXPECT_NE(platform::x_cursor(gool::cursor::stock(gool::cursor::DRAG_COPY)->handle), 0u);
  XDestroyWindow(d, w);
  XSync(d, False);
}

}  // namespace
