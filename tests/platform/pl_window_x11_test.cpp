// The windowing layer on a real X server (a private Xvfb): what a window
// paints through its cairo surface is what the screen shows, input made by
// xdotool arrives as the messages a window procedure expects, a resize
// reports the new size, and the window manager's close request ends the
// loop. Runs in its own process, which opens the display once.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/cursor/pl_cursor.h"
#include "platform/display/pl_desktop.h"
#include "platform/display/pl_display.h"
#include "platform/registry/pl_registry.h"
#include "platform/touch/pl_touch_x.h"
#include "platform/window/pl_monitor.h"
#include "platform/window/pl_window.h"
#include "tests/support/programs.h"
#include "tests/support/touch_events.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace {

std::vector<MSG> seen;           // what the procedure received, in order
std::vector<bool> control_down;  // GetKeyState(VK_CONTROL) as each of them arrived

LRESULT paint_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  seen.push_back(MSG{h, m, wp, lp, 0, {0, 0}});
  control_down.push_back(GetKeyState(VK_CONTROL) < 0);
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      cairo_t* cr = cairo_create(platform::window_surface(h));
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      cairo_set_source_rgb(cr, 0, 0, 1);  // a blue square at (20,20)-(60,60)
      cairo_rectangle(cr, 20, 20, 40, 40);
      cairo_fill(cr);
      cairo_destroy(cr);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(h, m, wp, lp);
  }
}

class X11Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 400, 300);
    if (!own) return;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = paint_proc;
    cls.lpszClassName = u"XTest";
    RegisterClassExW(&cls);
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (platform::window_headless()) GTEST_SKIP() << "the layer did not reach the X server";
    seen.clear();
  }
  static HWND make() {
    HWND h = CreateWindowExW(0, u"XTest", u"x", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 200, 120, nullptr, nullptr,
                             nullptr, nullptr);
    pump_until([&] { return std::any_of(seen.begin(), seen.end(), [](auto& m) { return m.message == WM_PAINT; }); });
    // The first paint can come before the server has read the layer's
    // requests; the test's own connection names the window next, so the
    // server must know it by then.
    XSync(platform::x_display(), False);
    return h;
  }
  template <class F> static bool pump_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    return dravin_test::pump_until(done, limit);
  }
  static bool got(UINT message) {
    return std::any_of(seen.begin(), seen.end(), [&](auto& m) { return m.message == message; });
  }
  static const MSG* first(UINT message) {
    for (auto& m : seen)
      if (m.message == message) return &m;
    return nullptr;
  }
  static void xdotool(std::vector<std::string> args) { dravin_test::xdotool(std::move(args)); }
  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
};

// The screen under the window shows what was painted, within a small
// tolerance per channel; the grab is also written out to look at.
TEST_F(X11Window, PaintedPixelsReachTheScreen) {
  HWND h = make();
  // the layer's own connection first: its drawing must have reached the
  // server before this connection reads the screen
  XSync(platform::x_display(), False);
  XImage* img = XGetImage(own, DefaultRootWindow(own), 30, 40, 200, 120, AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 120);
  int bad = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot))[x] =
          uint32_t(p);
      bool blue = x >= 20 && x < 60 && y >= 20 && y < 60;
      int want[3] = {blue ? 0 : 255, blue ? 0 : 255, 255};
      int got[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
      for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 2) ++bad;
    }
  cairo_surface_mark_dirty(shot);
  cairo_surface_write_to_png(shot, (testing::TempDir() + "pl_window_x11.png").c_str());
  cairo_surface_destroy(shot);
  XDestroyImage(img);
  EXPECT_EQ(bad, 0);
  DestroyWindow(h);
}

// Clicks, the wheel and the extra buttons become their messages with the
// client position (the wheel: the screen position and 120 per notch).
TEST_F(X11Window, XdotoolInputBecomesMouseMessages) {
  HWND h = make();
  xdotool({"mousemove", "80", "90"});  // client (50, 50)
  xdotool({"click", "1"});
  ASSERT_TRUE(pump_until([] { return got(WM_LBUTTONUP); }));
  const MSG* down = first(WM_LBUTTONDOWN);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(GET_X_LPARAM(down->lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(down->lParam), 50);
  EXPECT_TRUE(down->wParam & MK_LBUTTON);
  // two quick clicks a few pixels away from the first: the first of them is
  // a plain press (the position moved), the second a double click
  xdotool({"mousemove", "90", "95"});
  xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(pump_until([] { return got(WM_LBUTTONDBLCLK); }));
  xdotool({"click", "5"});
  ASSERT_TRUE(pump_until([] { return got(WM_MOUSEWHEEL); }));
  const MSG* wheel = first(WM_MOUSEWHEEL);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), -WHEEL_DELTA);  // towards the user
  EXPECT_EQ(GET_X_LPARAM(wheel->lParam), 90);                      // screen, not client, position
  xdotool({"click", "9"});
  ASSERT_TRUE(pump_until([] { return got(WM_XBUTTONUP); }));
  EXPECT_EQ(GET_XBUTTON_WPARAM(first(WM_XBUTTONDOWN)->wParam), XBUTTON2);
  DestroyWindow(h);
}

TEST_F(X11Window, TypedTextArrivesAsCharacters) {
  HWND h = make();
  SetFocus(h);
  XSync(own, False);
  // Letters beyond ASCII (one of them beyond Latin-1) come whole, as
  // UTF-16. They get keys of their own first: a key remapped only while it
  // is typed may be looked up after the map is back.
  KeySym extra[2] = {XK_eacute, XK_EuroSign};
  int low = 0, high = 0;
  XDisplayKeycodes(own, &low, &high);
  XChangeKeyboardMapping(own, high - 1, 1, extra, 2);
  XSync(own, False);
  pump_until([] { return false; }, std::chrono::milliseconds(100));  // the map's change reaches the layer
  xdotool({"type", "--delay", "20", "aZ!\u00e9\u20ac"});
  ASSERT_TRUE(pump_until(
      [] { return std::count_if(seen.begin(), seen.end(), [](auto& m) { return m.message == WM_CHAR; }) == 5; }));
  std::u16string text;
  for (auto& m : seen)
    if (m.message == WM_CHAR) text += char16_t(m.wParam);
  EXPECT_EQ(text, u"aZ!\u00e9\u20ac");
  EXPECT_EQ(first(WM_KEYDOWN)->wParam, WPARAM('A'));
  DestroyWindow(h);
}

// A disabled window (a modal dialog's owner) takes no mouse and no keys; a
// press on it brings forward the dialog it owns, which then is active.
// Enabled again, it takes both.
TEST_F(X11Window, ADisabledWindowTakesNoInputAndAPressBringsItsDialogForward) {
  HWND owner = make();
  HWND dialog = CreateWindowExW(0, u"XTest", u"d", WS_POPUP | WS_CAPTION | WS_VISIBLE, 250, 40, 100, 80, owner, nullptr,
                                nullptr, nullptr);
  pump_until([&] { return std::any_of(seen.begin(), seen.end(), [&](auto& m) { return m.hwnd == dialog; }); });
  SetForegroundWindow(owner);
  SetFocus(owner);
  EnableWindow(owner, FALSE);
  XSync(own, False);
  seen.clear();
  const auto input_of = [&](HWND w) {
    return std::count_if(seen.begin(), seen.end(), [&](auto& m) {
      return m.hwnd == w && (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP || m.message == WM_MOUSEMOVE ||
                             m.message == WM_MOUSEWHEEL || m.message == WM_KEYDOWN || m.message == WM_CHAR);
    });
  };
  xdotool({"mousemove", "80", "90"});
  xdotool({"click", "1"});
  xdotool({"click", "5"});
  xdotool({"type", "ab"});
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(input_of(owner), 0);
  EXPECT_EQ(GetActiveWindow(), dialog) << "the press brought the dialog forward";
  // the desktop raising the owner and giving it the keys (its frame
  // clicked): the dialog comes back above it
  const Window xo = platform::x_window(owner), xd = platform::x_window(dialog);
  XRaiseWindow(own, xo);
  XSetInputFocus(own, xo, RevertToParent, CurrentTime);
  XSync(own, False);
  const auto dialog_above = [&] {
    XSync(platform::x_display(), False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    int at_owner = -1, at_dialog = -1;
    if (XQueryTree(own, DefaultRootWindow(own), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        if (children[i] == xo) at_owner = int(i);
        if (children[i] == xd) at_dialog = int(i);
      }
      XFree(children);
    }
    return at_dialog > at_owner;
  };
  EXPECT_TRUE(pump_until(dialog_above));
  EnableWindow(owner, TRUE);
  SetForegroundWindow(owner);
  SetFocus(owner);
  XSync(own, False);
  xdotool({"click", "1"});
  xdotool({"type", "ab"});
  EXPECT_TRUE(pump_until([] { return got(WM_LBUTTONUP) && got(WM_CHAR); }));
  EXPECT_GT(input_of(owner), 0);
  DestroyWindow(dialog);
  DestroyWindow(owner);
}

// The keys going to another program's window deactivate the active window
// and take the focus from its window (nothing of the thread is active or
// focused meanwhile); the keys coming back activate it before it takes
// them again.
TEST_F(X11Window, TheFocusLeavingForAnotherProgramDeactivatesAndComingBackActivates) {
  HWND h = make();
  SetForegroundWindow(h);
  SetFocus(h);
  XSync(own, False);
  // Another program's window, made on the test's own connection.
  const Window other = XCreateSimpleWindow(own, DefaultRootWindow(own), 300, 10, 50, 50, 0, 0, 0);
  XMapWindow(own, other);
  XSync(own, False);
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  seen.clear();
  XSetInputFocus(own, other, RevertToParent, CurrentTime);
  XSync(own, False);
  EXPECT_TRUE(pump_until([] { return got(WM_ACTIVATE) && got(WM_KILLFOCUS); }));
  ASSERT_NE(first(WM_ACTIVATE), nullptr);
  EXPECT_EQ(first(WM_ACTIVATE)->wParam, WPARAM(WA_INACTIVE));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  seen.clear();
  XSetInputFocus(own, platform::x_window(h), RevertToParent, CurrentTime);
  XSync(own, False);
  EXPECT_TRUE(pump_until([] { return got(WM_ACTIVATE) && got(WM_SETFOCUS); }));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_EQ(GetFocus(), h);
  // In that order: the window is active before it has the keys.
  const auto at = [](UINT m) {
    return std::find_if(seen.begin(), seen.end(), [&](auto& x) { return x.message == m; }) - seen.begin();
  };
  EXPECT_LT(at(WM_ACTIVATE), at(WM_SETFOCUS));
  EXPECT_EQ(first(WM_ACTIVATE)->wParam, WPARAM(WA_ACTIVE));
  // The focus moving to a second window of the thread keeps the thread
  // active: only the window changes.
  HWND second = make();
  SetForegroundWindow(second);
  SetFocus(second);
  XSync(own, False);
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), second);
  XDestroyWindow(own, other);
  XSync(own, False);
  DestroyWindow(second);
  DestroyWindow(h);
}

// A dialog going with no window manager to hand the focus on: the X focus
// falls back to the root, where it follows the pointer, and the thread
// gives it to the dialog's owner. Wherever the pointer is (over another of
// the thread's windows, over the owner, over no window), the focus settles
// on the owner: the FocusIn events the fall and the owner's focus brought
// are news of the past by the time they are read, and answering them would
// bounce the focus between the windows for ever.
TEST_F(X11Window, TheFocusSettlesWhenADialogGoesWithThePointerOverAnotherWindow) {
  struct row {
    const char* where;
    int x, y;
  } rows[] = {
      {"over another window of the thread", 300, 90},
      {"over the owner", 100, 100},
      {"over no window", 20, 290},
  };
  for (const row& c : rows) {
    HWND owner = make();
    HWND other = CreateWindowExW(0, u"XTest", u"o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 240, 40, 120, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND dialog = CreateWindowExW(0, u"XTest", u"d", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 180, 100, 80, owner,
                                  nullptr, nullptr, nullptr);
    pump_until([&] { return std::any_of(seen.begin(), seen.end(), [&](auto& m) { return m.hwnd == dialog; }); });
    XSync(platform::x_display(), False);
    SetForegroundWindow(dialog);
    SetFocus(dialog);
    XWarpPointer(own, None, DefaultRootWindow(own), 0, 0, 0, 0, c.x, c.y);
    XSync(own, False);
    pump_until([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(GetFocus(), dialog) << c.where;
    DestroyWindow(dialog);
    SetForegroundWindow(owner);
    SetFocus(owner);
    seen.clear();
    pump_until([] { return false; }, std::chrono::milliseconds(300));
    const long changes = std::count_if(seen.begin(), seen.end(),
                                       [](auto& m) { return m.message == WM_SETFOCUS || m.message == WM_KILLFOCUS; });
    EXPECT_EQ(changes, 0) << c.where << ": the focus moved after it was given";
    EXPECT_EQ(GetFocus(), owner) << c.where;
    EXPECT_EQ(GetActiveWindow(), owner) << c.where;
    Window now = None;
    int revert = 0;
    XGetInputFocus(own, &now, &revert);
    EXPECT_EQ(now, platform::x_window(owner)) << c.where << ": the server's focus";
    DestroyWindow(other);
    DestroyWindow(owner);
    pump_until([] { return false; }, std::chrono::milliseconds(50));
    seen.clear();
  }
}

// A key message the thread took tells what the server said of the key;
// a message nobody took (sent) tells nothing.
TEST_F(X11Window, AKeyMessageTellsTheServersKey) {
  HWND h = make();
  SetForegroundWindow(h);
  SetFocus(h);
  XSync(own, False);
  struct taken {
    UINT message;
    bool found;
    platform::x_key_origin key;
  };
  static std::vector<taken> keys;
  keys.clear();
  // Read as the window procedure reads it: while the message is handled.
  seen.clear();
  xdotool({"key", "Tab"});
  xdotool({"type", "q"});
  MSG m;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline && keys.size() < 4) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) {
        taken t{m.message, false, {}};
        t.found = platform::key_origin(m.message, m.lParam, m.time, t.key);
        keys.push_back(t);
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLEVENTS);
  }
  ASSERT_GE(keys.size(), 3u);
  EXPECT_TRUE(keys[0].found);
  EXPECT_EQ(keys[0].key.name, "Tab");
  EXPECT_TRUE(keys[0].key.text.empty() || keys[0].key.text == u"\t");
  EXPECT_GT(keys[0].key.keycode, 8u);
  const auto q =
      std::find_if(keys.begin(), keys.end(), [](auto& k) { return k.message == WM_KEYDOWN && k.key.name == "q"; });
  ASSERT_NE(q, keys.end());
  EXPECT_EQ(q->key.text, u"q");
  platform::x_key_origin none;
  EXPECT_FALSE(platform::key_origin(WM_KEYDOWN, 0x12345, 1, none));
  DestroyWindow(h);
}

// A shortcut read in one batch with the release of its CONTROL still types
// its control character, and the key state read while its messages are
// handled is the one they were made in: the press keeps its state.
TEST_F(X11Window, ControlLetterReadWithItsReleaseTypesTheControlCharacter) {
  HWND h = make();
  SetFocus(h);
  XSync(own, False);
  seen.clear();
  control_down.clear();
  xdotool({"key", "--delay", "0", "ctrl+v"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every event is waiting before the first is read
  ASSERT_TRUE(pump_until([] {
    return got(WM_CHAR) && std::count_if(seen.begin(), seen.end(), [](auto& m) { return m.message == WM_KEYUP; }) == 2;
  }));
  EXPECT_EQ(first(WM_CHAR)->wParam, WPARAM(0x16));
  std::vector<std::string> states;
  for (size_t i = 0; i < seen.size(); ++i) {
    const MSG& m = seen[i];
    const char* what = m.message == WM_KEYDOWN ? "down"
                       : m.message == WM_KEYUP ? "up"
                       : m.message == WM_CHAR  ? "char"
                                               : nullptr;
    if (!what) continue;
    const std::string key = m.message == WM_CHAR     ? ""
                            : m.wParam == VK_CONTROL ? " control"
                                                     : " " + std::string(1, char(m.wParam));
    states.push_back(what + key + (control_down[i] ? " (control down)" : ""));
  }
  // The tool lets CONTROL go before the letter.
  EXPECT_EQ(states, (std::vector<std::string>{"down control (control down)", "down V (control down)",
                                              "char (control down)", "up control", "up V"}));
  EXPECT_GE(0, GetKeyState(VK_CONTROL));
  DestroyWindow(h);
}

TEST_F(X11Window, ResizeReportsTheNewSizeAndRepaints) {
  HWND h = make();
  seen.clear();
  SetWindowPos(h, nullptr, 0, 0, 250, 150, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(pump_until([] { return got(WM_PAINT); }));
  const MSG* size = first(WM_SIZE);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(LOWORD(uintptr_t(size->lParam)), 250);
  EXPECT_EQ(HIWORD(uintptr_t(size->lParam)), 150);
  XWindowAttributes a;
  XGetWindowAttributes(own, platform::x_window(h), &a);
  EXPECT_EQ(a.width, 250);
  DestroyWindow(h);
}

// The window manager's close request is WM_CLOSE; the default handling
// destroys the window, whose procedure ends the loop with 0.
TEST_F(X11Window, CloseRequestEndsTheLoopWithZero) {
  HWND h = make();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = platform::x_window(h);
  e.xclient.message_type = XInternAtom(own, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(own, "WM_DELETE_WINDOW", False));
  XSendEvent(own, e.xclient.window, False, NoEventMask, &e);
  XSync(own, False);
  EXPECT_EQ(platform::run_message_loop({}), 0);
  EXPECT_TRUE(got(WM_CLOSE));
  EXPECT_FALSE(IsWindow(h));
}

// Another program destroying the window (a task manager, xdotool's
// windowclose) destroys it here too, with its children: its procedure hears
// WM_DESTROY (where an application ends its loop), and freeing what is left
// asks nothing fatal of the server.
TEST_F(X11Window, DestroyedByAnotherProgramIsDestroyedHere) {
  HWND h = make();
  HWND child = CreateWindowExW(0, u"XTest", u"c", WS_CHILD | WS_VISIBLE, 5, 5, 50, 30, h, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child);
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  seen.clear();
  XDestroyWindow(own, platform::x_window(h));
  XSync(own, False);
  ASSERT_TRUE(pump_until([&] { return !IsWindow(h); })) << "the window outlived its X window";
  EXPECT_TRUE(got(WM_DESTROY));
  EXPECT_FALSE(IsWindow(child)) << "the child went with its parent";
  HWND next = make();
  EXPECT_TRUE(IsWindow(next)) << "the layer goes on making windows";
  DestroyWindow(next);
  pump_until([] { return false; }, std::chrono::milliseconds(20));
}

// The server's answers to requests about a window another program has
// just destroyed (made before the layer reads the DestroyNotify) are
// expected and say nothing; any other error is one line on standard error,
// once for its kind, and the program goes on. The window is then gone here
// too.
TEST_F(X11Window, ErrorsAboutAGoneWindowSayNothingAndOthersOneLineOnce) {
  HWND h = make();
  const Window x = platform::x_window(h);
  XDestroyWindow(own, x);
  XSync(own, False);
  Display* d = platform::x_display();
  testing::internal::CaptureStderr();
  const unsigned char late[] = "late";
  XChangeProperty(d, x, XA_WM_NAME, XA_STRING, 8, PropModeReplace, late, 4);
  XClearArea(d, x, 0, 0, 10, 10, False);
  XMapWindow(d, x);
  // no pixmap has the id 1: the same other fault twice
  XFreePixmap(d, 1);
  XFreePixmap(d, 1);
  XSync(d, False);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("BadPixmap"), std::string::npos) << said;
  EXPECT_EQ(said.find("BadWindow"), std::string::npos) << said;
  EXPECT_TRUE(pump_until([&] { return !IsWindow(h); })) << "the window outlived its X window";
}

// A property of the window as 32-bit items (longs), read on the test's
// own connection; empty when it is not set.
std::vector<long> property(Display* d, Window w, const char* name) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 16, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (format == 32) out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  }
  return out;
}

// Whose window it is: the process id with the host it runs on (EWMH asks
// for both), and WM_CLASS with the window class as its instance and the
// program's name as its class; a child window, no window of the desktop's,
// has none.
TEST_F(X11Window, TopLevelWindowsSayWhoseTheyAre) {
  HWND top =
      CreateWindowExW(0, u"XTest", u"owned", WS_OVERLAPPEDWINDOW, 10, 10, 120, 80, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"XTest", u"child", WS_CHILD, 0, 0, 20, 20, top, nullptr, nullptr, nullptr);
  XSync(platform::x_display(), False);
  const Window tx = platform::x_window(top);
  EXPECT_EQ(property(own, tx, "_NET_WM_PID"), std::vector<long>{long(getpid())});
  XTextProperty machine{};
  ASSERT_TRUE(XGetWMClientMachine(own, tx, &machine));
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
  XFree(machine.value);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(own, tx, &hint));
  EXPECT_STREQ(hint.res_name, "XTest");
  EXPECT_STREQ(hint.res_class, program_invocation_short_name);
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_TRUE(property(own, platform::x_window(child), "_NET_WM_PID").empty());
  DestroyWindow(top);
}

// What the desktop is told of a window: its frame (none for a window
// without a caption), a fixed size for a window without a sizing frame,
// its maximized and kept-above states, its icon as straight ARGB, the
// urgency of a request for attention; and a layered window has alpha.
TEST_F(X11Window, WindowManagerHintsFollowStylesAndStates) {
  HWND fixed = CreateWindowExW(WS_EX_TOPMOST, u"XTest", u"fixed", WS_POPUP | WS_VISIBLE, 10, 10, 120, 80, nullptr,
                               nullptr, nullptr, nullptr);
  // a popup is placed by the program: no hints at all
  HWND framed = CreateWindowExW(0, u"XTest", u"framed", WS_CAPTION | WS_SYSMENU, 10, 10, 120, 80, nullptr, nullptr,
                                nullptr, nullptr);
  XSync(platform::x_display(), False);
  Window fx = platform::x_window(fixed), wx = platform::x_window(framed);
  EXPECT_TRUE(property(own, fx, "_MOTIF_WM_HINTS").empty());
  auto motif = property(own, wx, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_EQ(motif[2], 1);                            // a caption: the manager's decorations
  SetWindowLongPtrW(framed, GWL_STYLE, WS_SYSMENU);  // no caption: the window draws its own frame
  XSync(platform::x_display(), False);
  EXPECT_EQ(property(own, wx, "_MOTIF_WM_HINTS")[2], 0);
  XSizeHints size{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(own, wx, &size, &supplied));
  EXPECT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));  // no sizing frame
  EXPECT_EQ(size.min_width, 120);
  EXPECT_EQ(size.max_height, 80);

  ShowWindow(framed, SW_SHOWMAXIMIZED);
  SetWindowLongPtrW(framed, GWL_EXSTYLE, WS_EX_TOPMOST);
  XSync(platform::x_display(), False);
  auto states = property(own, wx, "_NET_WM_STATE");
  auto has = [&](const char* name) {
    long a = long(XInternAtom(own, name, False));
    return std::find(states.begin(), states.end(), a) != states.end();
  };
  EXPECT_TRUE(has("_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_TRUE(has("_NET_WM_STATE_MAXIMIZED_HORZ"));
  EXPECT_TRUE(has("_NET_WM_STATE_ABOVE"));
  ShowWindow(framed, SW_RESTORE);
  XSync(platform::x_display(), False);
  states = property(own, wx, "_NET_WM_STATE");
  EXPECT_FALSE(has("_NET_WM_STATE_MAXIMIZED_VERT"));

  // a half-transparent red pixel, premultiplied, goes out straight
  const uint32_t pixels[4] = {0x80800000u, 0xFF00FF00u, 0, 0xFF0000FFu};
  HICON icon = platform::create_icon(pixels, 2, 2, 0, 0, true, 32);
  EXPECT_EQ(SendMessageW(framed, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
  XSync(platform::x_display(), False);
  auto icon_prop = property(own, wx, "_NET_WM_ICON");
  ASSERT_EQ(icon_prop.size(), 6u);
  EXPECT_EQ(icon_prop[0], 2);
  EXPECT_EQ(icon_prop[1], 2);
  EXPECT_EQ(uint32_t(icon_prop[2]), 0x80FF0000u);
  EXPECT_EQ(uint32_t(icon_prop[5]), 0xFF0000FFu);
  EXPECT_EQ(SendMessageW(framed, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));

  FLASHWINFO flash{sizeof(FLASHWINFO), framed, FLASHW_ALL, 3, 0};
  EXPECT_FALSE(FlashWindowEx(&flash));
  XSync(platform::x_display(), False);
  XWMHints* hints = XGetWMHints(own, wx);
  ASSERT_NE(hints, nullptr);
  EXPECT_TRUE(hints->flags & XUrgencyHint);
  XFree(hints);
  flash.dwFlags = FLASHW_STOP;
  EXPECT_TRUE(FlashWindowEx(&flash));
  XSync(platform::x_display(), False);
  hints = XGetWMHints(own, wx);
  ASSERT_NE(hints, nullptr);
  EXPECT_FALSE(hints->flags & XUrgencyHint);
  XFree(hints);

  HWND layered =
      CreateWindowExW(WS_EX_LAYERED, u"XTest", u"l", WS_POPUP, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
  XSync(platform::x_display(), False);
  XWindowAttributes attrs{};
  ASSERT_TRUE(XGetWindowAttributes(own, platform::x_window(layered), &attrs));
  EXPECT_EQ(attrs.depth, 32);
  EXPECT_EQ(cairo_xlib_surface_get_depth(platform::window_surface(layered)), 32);
  DestroyWindow(layered);
  DestroyWindow(framed);
  DestroyWindow(fixed);
  DestroyIcon(icon);
}

// The server's one output is the one monitor, primary, at the desktop's
// resolution; every window and point is on it or nearest to it.
TEST_F(X11Window, MonitorsComeFromTheServer) {
  struct Found {
    int count = 0;
    RECT rect{};
  } found;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, RECT* r, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Found*>(p);
        ++f->count;
        f->rect = *r;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  ASSERT_EQ(found.count, 1);
  EXPECT_EQ(found.rect.right, 400);
  EXPECT_EQ(found.rect.bottom, 300);
  HMONITOR m = MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONEAREST);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 5000}, MONITOR_DEFAULTTONULL), nullptr);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(m, &info));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(info.rcWork.right, 400);
  UINT dx = 0, dy = 0;
  EXPECT_EQ(GetDpiForMonitor(m, MDT_EFFECTIVE_DPI, &dx, &dy), S_OK);
  EXPECT_EQ(dx, UINT(platform::screen_dpi()));
}

// A hot key reaches its window wherever the focus is, with its id, its
// modifiers and its key; a key already taken is refused.
TEST_F(X11Window, HotKeysArriveAsMessages) {
  HWND h = make();
  ASSERT_TRUE(RegisterHotKey(h, 5, MOD_CONTROL | MOD_SHIFT, 'K'));
  EXPECT_FALSE(RegisterHotKey(h, 6, MOD_CONTROL | MOD_SHIFT, 'K'));
  xdotool({"key", "ctrl+shift+k"});
  ASSERT_TRUE(pump_until([] { return got(WM_HOTKEY); }));
  const MSG* m = first(WM_HOTKEY);
  EXPECT_EQ(m->wParam, 5u);
  EXPECT_EQ(LOWORD(uintptr_t(m->lParam)), MOD_CONTROL | MOD_SHIFT);
  EXPECT_EQ(HIWORD(uintptr_t(m->lParam)), 'K');
  EXPECT_TRUE(UnregisterHotKey(h, 5));
  EXPECT_FALSE(UnregisterHotKey(h, 5));
  DestroyWindow(h);
}

// The desktop's look as the registry tells it: "EnableTransparency"
// follows the owner of the compositing manager's selection, and
// "AppsUseLightTheme" the settings manager's block (another client of the
// server plays both managers here).
TEST_F(X11Window, DesktopSettingsReachTheRegistry) {
  const char16_t* personalize = u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  auto read = [&](const char16_t* name) -> int64_t {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, personalize, 0, KEY_READ, &k) != ERROR_SUCCESS) return -2;
    DWORD size = 4, type = 0;
    BYTE data[4] = {};
    const LONG r = RegQueryValueExW(k, name, nullptr, &type, data, &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? int64_t(data[0]) : -1;
  };
  const Window manager = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(read(u"EnableTransparency"), 0);
  EXPECT_FALSE(IsCompositionActive());
  XSetSelectionOwner(own, XInternAtom(own, "_NET_WM_CM_S0", False), manager, CurrentTime);
  XSync(own, False);
  EXPECT_EQ(read(u"EnableTransparency"), 1);
  EXPECT_TRUE(IsCompositionActive());

  EXPECT_EQ(read(u"AppsUseLightTheme"), -1) << "no settings manager: the desktop does not tell";
  // A settings block with "Net/ThemeName" = "Adwaita-dark", little-endian.
  std::vector<unsigned char> block = {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 13, 0};
  for (char c : std::string("Net/ThemeName")) block.push_back((unsigned char)c);
  while (block.size() % 4) block.push_back(0);
  block.insert(block.end(), {1, 0, 0, 0, 12, 0, 0, 0});
  for (char c : std::string("Adwaita-dark")) block.push_back((unsigned char)c);
  const Atom settings = XInternAtom(own, "_XSETTINGS_SETTINGS", False);
  XChangeProperty(own, manager, settings, settings, 8, PropModeReplace, block.data(), int(block.size()));
  XSetSelectionOwner(own, XInternAtom(own, "_XSETTINGS_S0", False), manager, CurrentTime);
  XSync(own, False);
  EXPECT_EQ(read(u"AppsUseLightTheme"), 0) << "a dark theme";
  XDestroyWindow(own, manager);
  XSync(own, False);
  EXPECT_EQ(read(u"AppsUseLightTheme"), -1) << "the manager went";
  EXPECT_EQ(read(u"EnableTransparency"), 0);
}

// The stacking order reaches the server: a window raised to the top is the
// last of the root's children, one put below a sibling comes just before
// it, one sent to the bottom is the first; topmost is written as
// _NET_WM_STATE_ABOVE.
TEST_F(X11Window, TheStackingOrderReachesTheServer) {
  HWND a = make(), b = make();
  const Window xa = platform::x_window(a), xb = platform::x_window(b);
  auto order = [&] {
    XSync(platform::x_display(), False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    std::vector<Window> ours;
    if (XQueryTree(own, DefaultRootWindow(own), &root, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i)
        if (children[i] == xa || children[i] == xb) ours.push_back(children[i]);
      XFree(children);
    }
    return ours;
  };
  auto kept_above = [&](Window x) {
    XSync(platform::x_display(), False);
    Atom state = XInternAtom(own, "_NET_WM_STATE", False), above = XInternAtom(own, "_NET_WM_STATE_ABOVE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(own, x, state, 0, 64, False, XA_ATOM, &type, &format, &count, &rest, &data) == Success &&
        data) {
      for (unsigned long i = 0; i < count; ++i) found |= reinterpret_cast<Atom*>(data)[i] == above;
      XFree(data);
    }
    return found;
  };
  constexpr UINT KEEP = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, KEEP);
  EXPECT_EQ(order(), (std::vector<Window>{xb, xa}));
  SetWindowPos(a, b, 0, 0, 0, 0, KEEP);
  EXPECT_EQ(order(), (std::vector<Window>{xa, xb})) << "just below the sibling";
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, KEEP);
  EXPECT_EQ(order(), (std::vector<Window>{xb, xa}));
  EXPECT_TRUE(kept_above(xa));
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, KEEP);
  EXPECT_FALSE(kept_above(xa));
  SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, KEEP);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, KEEP);
  EXPECT_EQ(order(), (std::vector<Window>{xb, xa}));
  DestroyWindow(a);
  DestroyWindow(b);
}

// Touches over a window become its pointer messages: ids from 2 up (the
// smallest free one, taken again after a lift), the first contact down
// primary, the point in screen pixels; a touchpad's first contact is a hit
// test. The server here has no touch device, so the events are
// synthesized and handed to the layer's translation entry.
TEST_F(X11Window, TouchesBecomePointerMessages) {
  ASSERT_TRUE(platform::enable_touch_input()) << "the server offers touch input";
  HWND h = make();
  int count = 0;
  XIEventMask* masks = XIGetSelectedEvents(platform::x_display(), platform::x_window(h), &count);
  ASSERT_NE(masks, nullptr) << "the window selected touch events";
  EXPECT_TRUE(XIMaskIsSet(masks[0].mask, XI_TouchBegin) && XIMaskIsSet(masks[0].mask, XI_TouchUpdate) &&
              XIMaskIsSet(masks[0].mask, XI_TouchEnd));
  XFree(masks);
  platform::reset_touch_pointers();
  platform::set_touch_device_kind(12, PT_TOUCH);
  platform::set_touch_device_kind(13, PT_TOUCHPAD);
  constexpr WORD DOWN = POINTER_MESSAGE_FLAG_NEW | POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT |
                        POINTER_MESSAGE_FLAG_FIRSTBUTTON;
  constexpr WORD MOVE =
      POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT | POINTER_MESSAGE_FLAG_FIRSTBUTTON;
  constexpr WORD PRIMARY = POINTER_MESSAGE_FLAG_PRIMARY;
  struct row {
    const char* why;
    int evtype, source, touch;
    double x, y;
    Window to;  // 0: the window
    bool taken;
    UINT message, id;
    WORD flags;
    POINTER_INPUT_TYPE type;
    bool click;  // the default procedure clicked the left button
  } rows[] = {
      {"a first touch", XI_TouchBegin, 12, 1001, 80.4, 90.6, 0, true, WM_POINTERDOWN, 2, DOWN | PRIMARY, PT_TOUCH,
       false},
      {"a second touch", XI_TouchBegin, 12, 1002, 150, 60, 0, true, WM_POINTERDOWN, 3, DOWN, PT_TOUCH, false},
      {"the first moves", XI_TouchUpdate, 12, 1001, 85, 95.2, 0, true, WM_POINTERUPDATE, 2, MOVE | PRIMARY, PT_TOUCH,
       false},
      {"the first lifts: a tap", XI_TouchEnd, 12, 1001, 85, 95, 0, true, WM_POINTERUP, 2, PRIMARY, PT_TOUCH, true},
      {"its id is free again", XI_TouchBegin, 12, 1003, 40, 50, 0, true, WM_POINTERDOWN, 2, DOWN, PT_TOUCH, false},
      {"a touchpad's contact", XI_TouchBegin, 13, 7, 60, 70, 0, true, DM_POINTERHITTEST, 4, DOWN, PT_TOUCHPAD, false},
      {"a touch that never began", XI_TouchUpdate, 12, 999, 1, 1, 0, false, 0, 0, 0, 0, false},
      {"a lifted touch", XI_TouchEnd, 12, 1001, 1, 1, 0, false, 0, 0, 0, 0, false},
      {"another program's window", XI_TouchBegin, 12, 1004, 1, 1, 1, false, 0, 0, 0, 0, false},
      {"no touch event", XI_Motion, 12, 1001, 1, 1, 0, false, 0, 0, 0, 0, false},
      {"a second contact's lift is no tap", XI_TouchEnd, 12, 1002, 150, 60, 0, true, WM_POINTERUP, 3, 0, PT_TOUCH,
       false},
      {"the last ones lift", XI_TouchEnd, 12, 1003, 40, 50, 0, true, WM_POINTERUP, 2, 0, PT_TOUCH, false},
      {"", XI_TouchEnd, 13, 7, 60, 70, 0, true, WM_POINTERUP, 4, 0, PT_TOUCHPAD, false},
      {"a new first touch", XI_TouchBegin, 12, 1005, 100, 100, 0, true, WM_POINTERDOWN, 2, DOWN | PRIMARY, PT_TOUCH,
       false},
      {"that moves away", XI_TouchUpdate, 12, 1005, 100, 111, 0, true, WM_POINTERUPDATE, 2, MOVE | PRIMARY, PT_TOUCH,
       false},
      {"and back: no tap", XI_TouchEnd, 12, 1005, 100, 100, 0, true, WM_POINTERUP, 2, PRIMARY, PT_TOUCH, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    seen.clear();
    const XIDeviceEvent e = dravin_test::touch_event(own, r.evtype, r.source, r.touch,
                                                     r.to ? DefaultRootWindow(own) : platform::x_window(h), r.x, r.y);
    EXPECT_EQ(platform::translate_touch_event(e), r.taken);
    if (!r.taken) continue;
    ASSERT_TRUE(pump_until([&] { return got(r.message); }));
    const MSG* m = first(r.message);
    EXPECT_EQ(GET_POINTERID_WPARAM(m->wParam), r.id);
    EXPECT_EQ(POINTER_FLAGS_WPARAM(m->wParam), r.flags);
    EXPECT_EQ(GET_X_LPARAM(m->lParam), int(std::lround(r.x)));
    EXPECT_EQ(GET_Y_LPARAM(m->lParam), int(std::lround(r.y)));
    POINTER_INPUT_TYPE type = 0;
    EXPECT_TRUE(GetPointerType(r.id, &type)) << "also after its lift";
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(got(WM_LBUTTONUP), r.click);
    if (r.click) {
      POINT client{int(std::lround(r.x)), int(std::lround(r.y))};
      ScreenToClient(h, &client);
      ASSERT_NE(first(WM_LBUTTONDOWN), nullptr);
      EXPECT_EQ(first(WM_LBUTTONDOWN)->lParam, MAKELPARAM(client.x, client.y));
    }
  }
  // A contact a manipulation took is no tap.
  for (int evtype : {XI_TouchBegin, XI_TouchEnd}) {
    const XIDeviceEvent e = dravin_test::touch_event(own, evtype, 12, 1006, platform::x_window(h), 100, 100);
    seen.clear();
    ASSERT_TRUE(platform::translate_touch_event(e));
    if (evtype == XI_TouchBegin) platform::touch_pointer_taken(2);
    ASSERT_TRUE(pump_until([&] { return !seen.empty(); }));
  }
  pump_until([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_TRUE(got(WM_POINTERUP));
  EXPECT_FALSE(got(WM_LBUTTONUP));
  POINTER_INPUT_TYPE type = 0;
  EXPECT_TRUE(GetPointerType(MOUSE_POINTER_ID, &type));
  EXPECT_EQ(type, PT_POINTER);
  EXPECT_FALSE(GetPointerType(77, &type));
  EXPECT_FALSE(GetPointerType(2, nullptr));
  platform::reset_touch_pointers();
  DestroyWindow(h);
}

}  // namespace
