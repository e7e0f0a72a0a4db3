// Child windows inside another program's window, on a private Xvfb: the
// test's own connection is that program. Its X window is the parent; the
// layer's child is made inside it, keeps its distances to the parent's far
// edges while the parent is sized, and with an embedder that speaks the
// desktop's embedding protocol (XEmbed) - the test again - it is sized and
// given and relieved of the keys by the protocol's messages, asks for the
// keys and hands them on by them, and leaves the keys to the embedder.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/display/pl_display.h"
#include "platform/window/pl_window.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace {

struct seen_message {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<seen_message> seen;

LRESULT record_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  seen.push_back({m, wp, lp});
  return DefWindowProcW(h, m, wp, lp);
}

// The protocol's messages, as the embedder sends and reads them.
constexpr long XEMBED_EMBEDDED_NOTIFY = 0, XEMBED_WINDOW_ACTIVATE = 1, XEMBED_WINDOW_DEACTIVATE = 2,
               XEMBED_REQUEST_FOCUS = 3, XEMBED_FOCUS_IN = 4, XEMBED_FOCUS_OUT = 5, XEMBED_FOCUS_NEXT = 6,
               XEMBED_FOCUS_PREV = 7, XEMBED_FOCUS_FIRST = 1;

class X11Embed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 400, 300);
    if (!own) return;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = record_proc;
    cls.lpszClassName = u"EmbedTest";
    RegisterClassExW(&cls);
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (platform::window_headless()) GTEST_SKIP() << "the layer did not reach the X server";
    parent = XCreateSimpleWindow(own, DefaultRootWindow(own), 10, 20, 300, 200, 0, 0, 0xFFFFFF);
    // The embedder hears what the embedded window does to its windows.
    XSelectInput(own, parent, SubstructureNotifyMask);
    XMapWindow(own, parent);
    XSync(own, False);
    seen.clear();
  }
  void TearDown() override {
    if (child && IsWindow(child)) DestroyWindow(child);
    if (own && parent) XDestroyWindow(own, parent);
    if (own) XSync(own, False);
    pump_until([] { return false; }, std::chrono::milliseconds(30));
  }
  // The child inside the parent at (20, 10), 260 x 180: 20 and 10 pixels
  // short of the parent's far edges.
  HWND make_child(DWORD style = WS_VISIBLE) {
    child = CreateWindowExW(0, u"EmbedTest", u"c", WS_CHILD | style, 20, 10, 260, 180, platform::foreign_window(parent),
                            nullptr, nullptr, nullptr);
    XSync(platform::x_display(), False);
    return child;
  }
  template <class F> static bool pump_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return dravin_test::pump_until(done, limit);
  }
  static bool got(UINT message, WPARAM wparam) {
    return std::any_of(seen.begin(), seen.end(), [&](auto& m) { return m.message == message && m.wparam == wparam; });
  }
  static size_t index_of(UINT message) {
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i].message == message) return i;
    return seen.size();
  }
  // The protocol's flags word on the child, -1 without the property.
  long xembed_flags() {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long flags = -1;
    XSync(platform::x_display(), False);
    if (XGetWindowProperty(own, platform::x_window(child), XInternAtom(own, "_XEMBED_INFO", False), 0, 2, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
        data && format == 32 && items == 2)
      flags = reinterpret_cast<long*>(data)[1];
    if (data) XFree(data);
    return flags;
  }
  // The embedder's message to the child.
  void send(long message, long detail = 0, long data1 = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = platform::x_window(child);
    e.xclient.message_type = XInternAtom(own, "_XEMBED", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = message;
    e.xclient.data.l[2] = detail;
    e.xclient.data.l[3] = data1;
    XSendEvent(own, platform::x_window(child), False, NoEventMask, &e);
    XSync(own, False);
  }
  // The next protocol message the child sent the embedder (its window is
  // the test's), -1 when none comes in time.
  long next_message_to_embedder() {
    const Atom xembed = XInternAtom(own, "_XEMBED", False);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      XSync(platform::x_display(), False);
      while (XPending(own)) {
        XEvent e;
        XNextEvent(own, &e);
        if (e.type == ClientMessage && e.xclient.message_type == xembed && e.xclient.window == parent)
          return e.xclient.data.l[1];
      }
      pump_until([] { return false; }, std::chrono::milliseconds(10));
    }
    return -1;
  }
  void embed() {
    send(XEMBED_EMBEDDED_NOTIFY, 0, long(parent));
    ASSERT_TRUE(pump_until([&] { return !platform::in_plain_parent(child); })) << "the window is not embedded";
    XWindowAttributes a{};
    XSync(platform::x_display(), False);
    ASSERT_TRUE(XGetWindowAttributes(own, platform::x_window(child), &a));
    EXPECT_FALSE(a.all_event_masks & KeyPressMask) << "the window still takes its keys itself";
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  Window parent = 0;
  HWND child = nullptr;
};

// The child's X window is made inside the other program's window, carries
// the protocol's property (mapped while shown) and keeps its distances to
// the parent's right and bottom edges as the parent is sized; its screen
// origin is the parent's plus its place.
TEST_F(X11Embed, AChildLivesInsideAnotherProgramsWindowAndFollowsItsSize) {
  ASSERT_NE(make_child(), nullptr);
  Window root = 0, x_parent = 0, *kids = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(own, platform::x_window(child), &root, &x_parent, &kids, &n));
  if (kids) XFree(kids);
  EXPECT_EQ(x_parent, parent);
  EXPECT_EQ(GetParent(child), platform::foreign_window(parent));
  EXPECT_EQ(xembed_flags(), 1);
  POINT p{0, 0};
  ASSERT_TRUE(ClientToScreen(child, &p));
  EXPECT_EQ(p.x, 10 + 20);
  EXPECT_EQ(p.y, 20 + 10);

  XResizeWindow(own, parent, 400, 260);
  XSync(own, False);
  ASSERT_TRUE(pump_until([&] {
    RECT r{};
    GetClientRect(child, &r);
    return r.right == 360 && r.bottom == 240;
  })) << "the child did not follow its parent";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](auto& m) { return m.message == WM_SIZE && m.lparam == MAKELPARAM(360, 240); }));
  XWindowAttributes a{};
  XSync(platform::x_display(), False);
  ASSERT_TRUE(XGetWindowAttributes(own, platform::x_window(child), &a));
  EXPECT_EQ(a.width, 360);
  EXPECT_EQ(a.height, 240);

  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(xembed_flags(), 0);
}

// A parent that names no X window (or none at all) makes no window; one of
// the layer's own X windows named that way is an ordinary parent.
TEST_F(X11Embed, AParentThatIsNoWindowMakesNone) {
  EXPECT_EQ(platform::foreign_window(0), nullptr);
  EXPECT_EQ(CreateWindowExW(0, u"EmbedTest", u"c", WS_CHILD, 0, 0, 10, 10, platform::foreign_window(0x3FFFFFF), nullptr,
                            nullptr, nullptr),
            nullptr);
  HWND top =
      CreateWindowExW(0, u"EmbedTest", u"t", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  HWND inner = CreateWindowExW(0, u"EmbedTest", u"c", WS_CHILD, 0, 0, 10, 10,
                               platform::foreign_window(platform::x_window(top)), nullptr, nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(GetParent(inner), top);
  EXPECT_TRUE(IsChild(top, inner));
  DestroyWindow(top);
}

// Without an embedder the child takes the X focus itself, and hands no
// keys on.
TEST_F(X11Embed, WithoutAnEmbedderTheChildTakesTheXFocus) {
  ASSERT_NE(make_child(), nullptr);
  SetFocus(child);
  XSync(platform::x_display(), False);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(own, &focus, &revert);
  EXPECT_EQ(focus, platform::x_window(child));
  EXPECT_FALSE(platform::embed_focus_next(child, true));
}

// An embedder that takes the child: the child selects no keys of its own
// any more; it asks for the keys rather than taking the X focus, is given
// them (at its first stop) and relieved of them by the protocol, takes the
// keys the embedder sends on, is activated by the embedder alone, and
// hands the keys on either way.
TEST_F(X11Embed, AnEmbedderTradesTheKeysByTheProtocol) {
  ASSERT_NE(make_child(), nullptr);
  embed();

  SetFocus(child);
  EXPECT_EQ(next_message_to_embedder(), XEMBED_REQUEST_FOCUS);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(own, &focus, &revert);
  EXPECT_NE(focus, platform::x_window(child));

  seen.clear();
  send(XEMBED_FOCUS_OUT);
  ASSERT_TRUE(pump_until([] { return index_of(WM_KILLFOCUS) < seen.size(); }));
  EXPECT_EQ(GetFocus(), nullptr);
  seen.clear();
  send(XEMBED_FOCUS_IN, XEMBED_FOCUS_FIRST);
  ASSERT_TRUE(pump_until([] { return got(WM_EMBED_FOCUS, EMBED_FOCUS_FIRST); }));
  EXPECT_LT(index_of(WM_SETFOCUS), index_of(WM_EMBED_FOCUS));
  EXPECT_EQ(GetFocus(), child);

  // A key the embedder sends on reaches the focused child.
  XEvent k{};
  k.xkey.type = KeyPress;
  k.xkey.window = platform::x_window(child);
  k.xkey.root = DefaultRootWindow(own);
  k.xkey.keycode = XKeysymToKeycode(own, XK_a);
  k.xkey.same_screen = True;
  XSendEvent(own, platform::x_window(child), False, NoEventMask, &k);
  XSync(own, False);
  EXPECT_TRUE(pump_until([] { return got(WM_KEYDOWN, 'A'); }));

  seen.clear();
  EXPECT_TRUE(SetForegroundWindow(child));
  EXPECT_FALSE(got(WM_ACTIVATE, WA_ACTIVE));
  send(XEMBED_WINDOW_ACTIVATE);
  ASSERT_TRUE(pump_until([] { return got(WM_ACTIVATE, WA_ACTIVE); }));
  EXPECT_EQ(GetActiveWindow(), child);
  send(XEMBED_WINDOW_DEACTIVATE);
  ASSERT_TRUE(pump_until([] { return got(WM_ACTIVATE, WA_INACTIVE); }));
  EXPECT_EQ(GetActiveWindow(), nullptr);

  EXPECT_TRUE(platform::embed_focus_next(child, true));
  EXPECT_EQ(next_message_to_embedder(), XEMBED_FOCUS_NEXT);
  EXPECT_TRUE(platform::embed_focus_next(child, false));
  EXPECT_EQ(next_message_to_embedder(), XEMBED_FOCUS_PREV);
}

// The embedder sizes the child; its parent's own size no longer moves it.
TEST_F(X11Embed, AnEmbedderSizesTheChild) {
  ASSERT_NE(make_child(), nullptr);
  embed();
  XMoveResizeWindow(own, platform::x_window(child), 0, 0, 300, 200);
  XResizeWindow(own, parent, 500, 280);
  XSync(own, False);
  ASSERT_TRUE(pump_until([&] {
    RECT r{};
    GetWindowRect(child, &r);
    return r.right - r.left == 300 && r.bottom - r.top == 200 && r.left == 10 && r.top == 20;
  }));
  // What the server holds after the layer's last word.
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  XWindowAttributes a{};
  XSync(platform::x_display(), False);
  ASSERT_TRUE(XGetWindowAttributes(own, platform::x_window(child), &a));
  EXPECT_EQ(a.width, 300);
  EXPECT_EQ(a.height, 200);
}

// The other program's window destroyed takes the child with it: the
// child's procedure hears its end.
TEST_F(X11Embed, TheParentsEndIsTheChilds) {
  ASSERT_NE(make_child(), nullptr);
  XDestroyWindow(own, parent);
  XSync(own, False);
  parent = 0;
  EXPECT_TRUE(pump_until([&] { return !IsWindow(child); }));
  EXPECT_LT(index_of(WM_DESTROY), seen.size());
}

}  // namespace
