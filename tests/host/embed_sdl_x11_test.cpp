// The engine's view as a child of a plain X window, as docs/EMBEDDING.md's
// SDL host has it: the page's program (taken out of the page by the build)
// is an SDL window with the view inside it, one loop for both. Each case
// runs it on a private X server, looks at the windows with the test's own
// connection and drives them with XTest (xdotool), waiting for what the
// host prints and what the server shows, never for a fixed time.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "tests/support/embedded_host.h"
#include "tests/support/image_tools.h"

namespace {

// The page's colour and the host's; the page's input's and button's
// places, in the view's pixels; the view's frame in the SDL window (the
// host's).
constexpr unsigned long page_colour = 0x3060C0, host_colour = 0xE0E0E0;
constexpr int input_x = 30, input_y = 22, button_x = 280, button_y = 22;
constexpr int view_x = 40, view_y = 30, view_width = 400, view_height = 300;
constexpr int host_width = 640, host_height = 400;

class EmbedSdl : public dravin_test::embedded_host_test {
 protected:
  void SetUp() override {
    if (!*SDL_HOST_PATH) GTEST_SKIP() << "SDL2 is not installed: no SDL host was built (tools/setup.sh installs it)";
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (!dravin_test::have_tool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    setenv("DISPLAY", server->display().c_str(), 1);
    // SDL on this display alone, with no sound to open.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("WAYLAND_DISPLAY");
    // What SDL and Xlib keep for the process's life is theirs to free, not
    // the engine's (tests/host/sdl_host_lsan.supp).
    const char* src = std::getenv("DRAVIN_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    setenv("LSAN_OPTIONS",
           ("suppressions=" + std::string(src) + "/tests/host/sdl_host_lsan.supp:print_suppressions=0").c_str(), 1);
    own = XOpenDisplay(server->display().c_str());
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(dravin_test::run("xdotool mousemove 790 590"), 0);
    ASSERT_TRUE(host.start({SDL_HOST_PATH}));
    ASSERT_TRUE(wait_for_next("shown\n")) << host.output;
    ASSERT_TRUE(wait_until([&] { return (top = window_named("SDL host")) != 0; })) << "no SDL window";
    ASSERT_TRUE(wait_until([&] {
      view = child_of(top);
      return view && viewable(view);
    })) << "the view is not shown inside the SDL window";
    // The desktop gives the SDL window the keys, as a window manager would.
    XSetInputFocus(own, top, RevertToParent, CurrentTime);
    XSync(own, False);
  }
  // The SDL window's one child: the engine's view (SDL draws into its own).
  Window child_of(Window w) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(own, w, &root, &parent, &children, &n)) return 0;
    if (n == 1) found = children[0];
    if (children) XFree(children);
    return found;
  }
  // A window's place in its parent and its size.
  XWindowAttributes geometry(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(own, w, &a);
    return a;
  }
  Window view = 0;  // the engine's view
};

// The view sits where its frame says in the SDL window's coordinates, and
// its placement says the same; moved through the placement command it
// goes there, and the host paints where it was. Made smaller than the
// view's corner, the SDL window clips the view to nothing; made larger
// again, the view has its size back and its page is painted out to its
// corner.
TEST_F(EmbedSdl, TheViewIsPlacedInItsParentAndFollowsItsSize) {
  const std::string placement = "placement " + std::to_string(view_x) + " " + std::to_string(view_y) + " " +
                                std::to_string(view_width) + " " + std::to_string(view_height) + "\n";
  ASSERT_NE(host.output.find(placement), std::string::npos) << host.output;
  XWindowAttributes a = geometry(view);
  EXPECT_EQ(a.x, view_x);
  EXPECT_EQ(a.y, view_y);
  EXPECT_EQ(a.width, view_width);
  EXPECT_EQ(a.height, view_height);

  keys("key F2");
  ASSERT_TRUE(wait_for_next("placement " + std::to_string(view_x + 10) + " " + std::to_string(view_y + 10) + " " +
                            std::to_string(view_width) + " " + std::to_string(view_height) + "\n"))
      << host.output;
  EXPECT_TRUE(wait_until([&] {
    const XWindowAttributes g = geometry(view);
    return g.x == view_x + 10 && g.y == view_y + 10;
  })) << "the view was not moved";
  EXPECT_TRUE(wait_until([&] { return pixel_in(top, view_x + 2, view_y + 2) == host_colour; }))
      << "the host did not paint the strip the view left";

  XResizeWindow(own, top, 30, 20);
  XSync(own, False);
  EXPECT_TRUE(wait_until([&] { return geometry(view).width <= 1; })) << "the view was not clipped";
  XResizeWindow(own, top, host_width, host_height);
  XSync(own, False);
  EXPECT_TRUE(wait_until([&] {
    const XWindowAttributes g = geometry(view);
    return g.width == view_width && g.height == view_height;
  })) << "the view did not get its size back: "
      << geometry(view).width << "x" << geometry(view).height;
  EXPECT_TRUE(wait_until([&] { return pixel_in(view, view_width - 5, view_height - 5) == page_colour; }))
      << "the page was not painted out to its corner";
  close_host();
}

// A click in the page gives it the keys; Tab past its last element hands
// them to the host, whose typing is then its own; the host's Tab gives
// them to the page again, and a click on the host's own area takes them
// back.
TEST_F(EmbedSdl, TheKeysGoInAndOutByClickAndTab) {
  click_in(view, input_x, input_y);
  ASSERT_TRUE(wait_for_next("engine: the keys are the input's\n")) << host.output;
  keys("type --delay 30 ab");
  EXPECT_TRUE(wait_for_next("engine: ab\n")) << host.output;

  keys("key Tab");
  ASSERT_TRUE(wait_for_next("engine: the keys are the button's\n")) << host.output;
  keys("key Tab");
  ASSERT_TRUE(wait_for_next("engine: the keys leave\n")) << host.output;
  // The pointer is still over the view: the keys go past it.
  keys("type --delay 30 x");
  EXPECT_TRUE(wait_for_next("host: key X\n")) << host.output;
  EXPECT_EQ(host.output.find("engine: abx"), std::string::npos) << host.output;

  // The host's Tab gives the page the keys (its last focused element),
  // and the page's Shift+Tab goes on from there, to its input.
  keys("key Tab");
  ASSERT_TRUE(wait_for_next("host: Tab into the page\n")) << host.output;
  ASSERT_TRUE(wait_for_next("engine: the keys are the button's\n")) << host.output;
  keys("key shift+Tab");
  ASSERT_TRUE(wait_for_next("engine: the keys are the input's\n")) << host.output;
  keys("type --delay 30 c");
  EXPECT_TRUE(wait_for_next("c\n")) << host.output;
  EXPECT_EQ(host.output.find("host: key C"), std::string::npos) << host.output;

  click_in(top, host_width - 20, host_height - 20);
  ASSERT_TRUE(wait_for_next("host: the keys are the host's\n")) << host.output;
  keys("type --delay 30 y");
  EXPECT_TRUE(wait_for_next("host: key Y\n")) << host.output;
  EXPECT_EQ(host.output.find("engine: abcy"), std::string::npos) << host.output;
  close_host();
}

}  // namespace
