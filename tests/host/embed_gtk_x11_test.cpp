// The engine inside another program's window, as docs/EMBEDDING.md's GTK
// host has it: the page's program (taken out of the page by the build) is
// a GTK window with the engine's window in a socket and an entry of its
// own, the engine's loop a GLib source on GTK's loop. Each case runs it on
// a private X server, looks at the screen with the test's own connection
// and drives it with XTest (xdotool), waiting for what the host prints and
// what the server shows, never for a fixed time.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "tests/support/embedded_host.h"
#include "tests/support/image_tools.h"

namespace {

// The page's colour, its input's box and its button's, in the engine
// window's pixels (the host's page).
constexpr unsigned long page_colour = 0x3060C0;
constexpr int input_x = 30, input_y = 22, button_x = 280, button_y = 22;

class EmbedGtk : public dravin_test::embedded_host_test {
 protected:
  void SetUp() override {
    if (!*GTK_HOST_PATH) GTEST_SKIP() << "GTK 3 is not installed: no GTK host was built (tools/setup.sh installs it)";
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (!dravin_test::have_tool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    setenv("DISPLAY", server->display().c_str(), 1);
    // GTK on this display alone: no other desktop's bus, settings or
    // session.
    setenv("GDK_BACKEND", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("GTK_THEME", "Adwaita", 1);
    // What GTK, GLib and fontconfig keep for the process's life is theirs
    // to free, not the engine's (tests/host/gtk_host_lsan.supp).
    const char* src = std::getenv("DRAVIN_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    setenv("LSAN_OPTIONS",
           ("suppressions=" + std::string(src) + "/tests/host/gtk_host_lsan.supp:print_suppressions=0").c_str(), 1);
    own = XOpenDisplay(server->display().c_str());
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(dravin_test::run("xdotool mousemove 790 590"), 0);
    ASSERT_TRUE(host.start({GTK_HOST_PATH}));
    ASSERT_TRUE(host.wait_for("shown\n", 60000)) << host.output;
    ASSERT_TRUE(wait_until([&] { return (top = window_named("GTK host")) != 0; })) << "no GTK window";
    ASSERT_TRUE(wait_until([&] {
      engine = embedded_window(top);
      return engine && viewable(engine) && size_of(engine).first > 100;
    })) << "the engine's window is not shown inside the GTK window";
    // The desktop gives the GTK window the keys, as a window manager would.
    XSetInputFocus(own, top, RevertToParent, CurrentTime);
    XSync(own, False);
  }
  // The window below `top` that carries the embedding protocol's property:
  // the engine's (GTK's own windows carry none).
  Window embedded_window(Window top) {
    const Atom info = XInternAtom(own, "_XEMBED_INFO", False);
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(own, top, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(own, children[i], info, 0, 2, False, AnyPropertyType, &type, &format, &items, &after,
                             &data) == Success &&
          data && items == 2)
        found = children[i];
      if (data) XFree(data);
      if (!found) found = embedded_window(children[i]);
    }
    if (children) XFree(children);
    return found;
  }
  std::pair<int, int> size_of(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(own, w, &a)) return {0, 0};
    return {a.width, a.height};
  }
  Window engine = 0;  // the engine's window, in the socket
};

// The engine's page shows inside the GTK window, over the socket's area
// above the entry; made larger, the window's socket grows and so do the
// engine's window and the page it shows.
TEST_F(EmbedGtk, TheEngineShowsInsideTheHostsWindowAndFollowsItsSize) {
  const auto [width, height] = size_of(engine);
  const auto [top_width, top_height] = size_of(top);
  EXPECT_EQ(width, top_width);
  EXPECT_LT(height, top_height);  // the entry is below it
  EXPECT_TRUE(wait_until([&] { return pixel_in(engine, width / 2, height - 10) == page_colour; }))
      << "the engine's page does not show in the GTK window";

  XResizeWindow(own, top, unsigned(top_width + 200), unsigned(top_height + 120));
  XSync(own, False);
  EXPECT_TRUE(wait_until([&] {
    const auto [w, h] = size_of(engine);
    return w == top_width + 200 && h == height + 120;
  })) << "the engine's window did not follow the GTK window's size";
  // Its page is painted out to the new corner.
  EXPECT_TRUE(wait_until([&] { return pixel_in(engine, width + 190, height + 110) == page_colour; }))
      << "the engine's page was not painted at the new size";
  close_host();
}

// A click in the engine's input takes the keys from the GTK entry that
// had them (the socket then sends them on); Tab past the page's last stop
// hands them back to the entry after the socket, and Shift+Tab back from
// there gives the engine its last stop.
TEST_F(EmbedGtk, TheKeysGoInByAClickAndOutByTab) {
  const auto [w, h] = size_of(top);
  const auto [ox, oy] = origin_of(top);
  ASSERT_EQ(dravin_test::run("xdotool mousemove " + std::to_string(ox + w / 2) + " " + std::to_string(oy + h - 10) +
                             " click 1"),
            0);
  ASSERT_TRUE(wait_for_next("entry: the keys are the entry's\n")) << host.output;
  click_in(engine, input_x, input_y);
  ASSERT_TRUE(wait_for_next("engine: the keys are the input's\n")) << host.output;
  keys("type --delay 30 abc");
  EXPECT_TRUE(wait_for_next("engine: abc\n")) << host.output;
  EXPECT_EQ(host.output.find("entry: a"), std::string::npos) << host.output;

  // The input, then the button, then out.
  keys("key Tab");
  ASSERT_TRUE(wait_for_next("engine: the keys are the button's\n")) << host.output;
  keys("key Tab");
  ASSERT_TRUE(wait_for_next("entry: the keys are the entry's\n")) << host.output;
  keys("type --delay 30 xyz");
  EXPECT_TRUE(wait_for_next("entry: xyz\n")) << host.output;
  EXPECT_EQ(host.output.find("engine: abcx"), std::string::npos) << host.output;

  // Back in from the entry: the engine's last stop, the button, whose
  // click the page answers with its close request.
  keys("key shift+Tab");
  ASSERT_TRUE(wait_for_next("engine: the keys are the button's\n")) << host.output;
  keys("key space");
  EXPECT_TRUE(wait_for_next("close requested\n")) << host.output;
  close_host();
}

// The page's close is the host's to decide: the host hears it and takes
// the engine's window out of the socket, and its own window goes on (its
// entry still takes typing) until the desktop closes it.
TEST_F(EmbedGtk, APagesCloseIsReportedToTheHostWhoseWindowStays) {
  click_in(engine, button_x, button_y);
  ASSERT_TRUE(wait_for_next("close requested\n")) << host.output;
  EXPECT_TRUE(wait_until([&] { return embedded_window(top) == 0; })) << "the engine's window is still there";
  EXPECT_TRUE(viewable(top));
  EXPECT_EQ(waitpid(host.pid, nullptr, WNOHANG), 0) << host.output;
  // Only the entry is left to take the keys.
  keys("key Tab");
  ASSERT_TRUE(wait_for_next("entry: the keys are the entry's\n")) << host.output;
  keys("type --delay 30 ok");
  EXPECT_TRUE(wait_for_next("entry: ok\n")) << host.output;
  close_host();
}

}  // namespace
