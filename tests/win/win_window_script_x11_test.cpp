// The script Window of a real window on a private Xvfb, at the resolution
// the process is run with (DRAVIN_TEST_DPI, 96 when unset; the desktop's
// "Xft.dpi" is set to match, as desktops publish it): "size", "move" and
// "activate" events from xdotool, "move" and "box" in every form and space
// round-tripping in DIPs and device pixels, the screens against XRandR,
// and the state and frame members as the desktop sees them in the window's
// properties. Without a window manager the requests act directly.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_document.h"
#include "engine/win/win_window.h"
#include "platform/window/pl_virtual_desktop.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_window.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"

namespace {

using dravin_test::eval_in;

// An unset, non-numeric or non-positive value falls back to 96, where DIPs and device pixels are
// equal. The server, the "Xft.dpi" resource and the expected values all use this one function, so
// they agree within a run.
int test_dpi() {
  const char* v = getenv("DRAVIN_TEST_DPI");
  return v && atoi(v) > 0 ? atoi(v) : 96;
}

// Device pixels as DIPs of the view, to three decimals (the members
// compute in single precision).
std::string dips(int device) {
  // At 144 dpi, 50 device pixels give 33.333 and 240 give 160; "%g" drops trailing zeros, so the
  // text matches what a script prints for the same number once it is rounded to three decimals.
  const double v = std::round(double(device) * 96 / double(test_dpi()) * 1000) / 1000;
  char buf[32];
  snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// The tests of the suite share one X server, while each gets a fresh window `h` from SetUp. `own`
// is the test's connection to that server, apart from the platform layer's platform::x_display(),
// so what it reads is what another client would see.
class X11ScriptWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 640, 480, test_dpi());
    // Without a server `own` stays null, and SetUp then skips each test instead of failing it.
    if (!own) return;
    // the desktop's resolution setting, as the platform reads it
    const std::string resources = "Xft.dpi:\t" + std::to_string(test_dpi()) + "\n";
    // The resource goes on the root window before the application is installed and before any
    // window of the suite opens, so they find it in place.
    XChangeProperty(own, DefaultRootWindow(own), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()), int(resources.size()));
    // Xlib buffers requests; the sync makes sure the server has handled the property change before
    // the code goes on.
    XSync(own, False);
    dravin_test::use_recording_application();
  }
  void SetUp() override {
    // A skip here leaves `windows` empty. TearDown still runs after a skip, and its loop then has
    // nothing to destroy.
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (platform::window_headless()) GTEST_SKIP() << "the layer did not reach the X server";
    h = open(30, 40, u"first");
    w = mswin::window_from_hwnd(h);
  }
  void TearDown() override {
    // A test may have closed a window already, so each handle is checked before it is destroyed.
    // The pump afterwards lets the events of the destruction be handled before the next test opens
    // its window.
    for (HWND x : windows)
      if (IsWindow(x)) DestroyWindow(x);
    pump_for(std::chrono::milliseconds(30));
  }
  // A shown window at (x, y), 200 x 120 device pixels, with a page.
  HWND open(int x, int y, const char16_t* title) {
    HWND made = mswin::create_window(0, WS_OVERLAPPEDWINDOW, x, y, 200, 120, nullptr, title);
    EXPECT_NE(made, nullptr);
    // Registered before the page loads, so TearDown destroys the window even when a later step of
    // the test fails.
    windows.push_back(made);
    tool::handle<mswin::window> v = mswin::window_from_hwnd(made);
    dravin_test::load_markup(v, "file:///app/page.htm", "<html><body>page</body></html>");
    ShowWindow(made, SW_SHOWNORMAL);
    // Mapping is asynchronous: the window counts as shown once the server reports it viewable over
    // the test's own connection. Input and focus requests from xdotool need a viewable window.
    dravin_test::pump_until(
        [&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(own, platform::x_window(made), &a) && a.map_state == IsViewable;
        },
        std::chrono::seconds(5));
    // Events that follow the mapping get a moment to be handled here, so fewer of them land in the
    // middle of what a test records.
    pump_for(std::chrono::milliseconds(30));
    return made;
  }
  // The predicate is never true, so the loop runs for the whole of t. Unlike a sleep, it keeps
  // handling messages and X events meanwhile.
  static void pump_for(std::chrono::milliseconds t) {
    dravin_test::pump_until([] { return false; }, t);
  }
  // Evaluates in the first window, `w`, even when a test has opened others.
  std::string js(const std::string& code) { return eval_in(w, code); }
  std::string xid() const { return std::to_string(platform::x_window(h)); }
  // The atoms of an ATOM-list property of the window, by name.
  std::vector<std::string> atoms(const char* property) {
    // The platform layer writes the property over its own connection, and the server keeps no
    // order between requests of two connections. Syncing the writer first makes sure the read
    // below sees its latest change.
    XSync(platform::x_display(), False);
    std::vector<std::string> out;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 64 atoms are read. A property that is missing or of
    // another type still returns Success, but with no items, and the result is an empty list.
    if (XGetWindowProperty(own, platform::x_window(h), XInternAtom(own, property, False), 0, 64, False, XA_ATOM, &type,
                           &format, &n, &after, &data) == Success &&
        data) {
      for (unsigned long i = 0; i < n; ++i) {
        // Xlib hands out format-32 items as an array of long, which has the width of an Atom, so
        // the cast walks them correctly. The name belongs to the caller and is freed once the
        // string has copied it.
        char* name = XGetAtomName(own, reinterpret_cast<Atom*>(data)[i]);
        out.push_back(name);
        XFree(name);
      }
      XFree(data);
    }
    return out;
  }
  bool has_atom(const char* property, const char* name) {
    for (const std::string& a : atoms(property))
      if (a == name) return true;
    return false;
  }
  // The decorations word of the window's Motif hints; -1 without them.
  long motif_decorations() {
    // As in atoms(), the platform's connection is synced first so that a frame change just made is
    // visible to this read.
    XSync(platform::x_display(), False);
    Atom hints = XInternAtom(own, "_MOTIF_WM_HINTS", False), type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    long out = -1;
    if (XGetWindowProperty(own, platform::x_window(h), hints, 0, 5, False, hints, &type, &format, &n, &after, &data) ==
            Success &&
        data) {
      // The hints are five longs: flags, functions, decorations, input mode and status. Index 2 is
      // therefore the decorations word, and a shorter property leaves the result at -1.
      if (n >= 3) out = reinterpret_cast<long*>(data)[2];
      XFree(data);
    }
    return out;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  // Native handles for TearDown to destroy. open() adds its own; a window made by a script has to
  // be added by the test.
  std::vector<HWND> windows;
  HWND h = nullptr;
  tool::handle<mswin::window> w;
};

TEST_F(X11ScriptWindow, SizeMoveAndActivateFromOutside) {
  // The listeners append to a global array, so later evaluations can poll it. The 0 at the end
  // keeps the result of the call a plain number.
  js("globalThis.got = []; const t = Window.this;"
     "t.on('size', () => got.push('size')); t.on('move', () => got.push('move'));"
     "t.on('activate', (e) => got.push('activate ' + e.reason)); 0");
  dravin_test::xdotool({"windowsize", xid(), "260", "150"});
  // The resize comes back from the server as an event, so the test waits for the script to hear of
  // it before it reads the box. With `true` as the last argument the box is in device pixels, and
  // the expected numbers hold at any resolution.
  EXPECT_TRUE(dravin_test::pump_until([&] { return js("got.includes('size')") == "true"; }));
  EXPECT_EQ(js("Window.this.box('dimension', 'client', '', true).join()"), "260,150");
  dravin_test::xdotool({"windowmove", xid(), "70", "90"});
  EXPECT_TRUE(dravin_test::pump_until([&] { return js("got.includes('move')") == "true"; }));
  EXPECT_EQ(js("Window.this.box('position', 'border', 'screen', true).join()"), "70,90");
  // a second window takes the focus, then the first gets it back
  HWND other = open(300, 300, u"second");
  // Opening the windows has already produced activations; clearing the log leaves just those
  // caused by the two focus changes below.
  js("got.length = 0; 0");
  dravin_test::xdotool({"windowfocus", xid()});
  EXPECT_TRUE(dravin_test::pump_until([&] { return js("got.includes('activate 1')") == "true"; })) << js("got.join()");
  EXPECT_EQ(js("Window.this.isActive"), "true");
  dravin_test::xdotool({"windowfocus", std::to_string(platform::x_window(other))});
  EXPECT_TRUE(dravin_test::pump_until([&] { return js("got.includes('activate 0')") == "true"; })) << js("got.join()");
  // Other events may be logged in between, so the list is filtered; what is left must be exactly
  // one activation followed by one deactivation.
  EXPECT_EQ(js("got.filter((g) => g.startsWith('activate')).join()"), "activate 1,activate 0")
      << "activated, then deactivated by the other window";
  EXPECT_EQ(js("Window.this.isActive"), "false");
  // a look at the two windows once
  dravin_test::write_screen(own, (::testing::TempDir() + "/script_window.png").c_str(), 0, 0, 640, 480);
}

// The order a shown window runs a document's scripts in: the init script
// as "dravin:init", the script elements in order, the class binding, then
// "ready"; a "ready" that is no function is left alone.
TEST_F(X11ScriptWindow, LoadOrderOfADocument) {
// A macro, because its argument is pasted into the string literals around it. `||=` creates the
// list on first use, so whichever script runs first can start it.
#define NOTE(x) "(globalThis.order ||= []).push('" x "');"
  // Besides "init" this logs whether the script's own stack names "dravin:init", which is the
  // "true" in the second place of the expected order.
  html::set_init_script(tool::string(NOTE("init") " order.push(new Error().stack.includes('dravin:init'))"));
  dravin_test::load_markup(w, "file:///app/order.htm",
                           "<html><body><style>#x { prototype: Late }</style><div id='x'></div><script>" NOTE("s1")
                           " globalThis.Late = class extends Element { componentDidMount() { " NOTE("class")
                           " } }</script><script type='module'>" NOTE("m")
                           "</script><script>" NOTE("s2") " document.ready = () => " NOTE("ready")
                           "</script></body></html>");
  // The module runs in its place between the two plain scripts. Late is assigned by the first
  // script, yet its componentDidMount logs after s2, because elements are bound to their classes
  // once the scripts are done.
  EXPECT_EQ(js("order.join()"), "init,true,s1,m,s2,class,ready");
  // The init script applies to each document loaded while it is set. Cleared here, it adds nothing
  // to the second load or to the tests that follow.
  html::set_init_script(tool::string());
  dravin_test::load_markup(w, "file:///app/order.htm",
                           "<html><body><script>" NOTE("s1") " document.ready = 'no'</script></body></html>");
  // The list holds only "s1": the second document starts with a fresh global object, so nothing of
  // the first order is left in it.
  EXPECT_EQ(js("order.join()"), "s1") << "a ready that is no function is not called, and nothing is reported";
#undef NOTE
}

// A window whose document is built from a virtual node, as the desktop
// sees it: the caption on its X window, the size its root declares (in
// DIPs), the root's frame and size limits, its elements, and the root's
// background on the screen.
TEST_F(X11ScriptWindow, AWindowBuiltFromAVirtualNode) {
  ASSERT_EQ(js("globalThis.made = new Window({caption: 'Made from JSX', x: 40, y: 50, alignment: 7, html:"
               " <html window-width='300px' window-height='200px' window-min-width='150px'"
               " window-min-height='100px' window-frame='solid' style='background: rgb(0, 96, 160)'>"
               "<body><div>{'Virtual'}</div>"
               "<p id='second'>a paragraph</p></body></html>}); made.isAlive"),
            "true");
  HWND made = nullptr;
  // The script holds the new window only as an object, so its native handle is looked up among the
  // live views. The cast passes over views that are not windows.
  for (auto& v : html::view::live_views())
    if (v.ptr() != w.ptr())
      if (auto* mw = dynamic_cast<mswin::window*>(v.ptr())) made = mw->handle();
  ASSERT_NE(made, nullptr);
  // open() did not make this window, so it is added by hand for TearDown to destroy.
  windows.push_back(made);
  const ::Window xw = platform::x_window(made);
  ASSERT_TRUE(dravin_test::pump_until(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(own, xw, &a) && a.map_state == IsViewable;
      },
      std::chrono::seconds(5)));
  pump_for(std::chrono::milliseconds(50));
  const int dpi = test_dpi();
  // The root declares its size in DIPs: 300 x 200 becomes 450 x 300 device pixels at 144 dpi. The
  // position 40, 50 is in device pixels and is not scaled.
  const std::string width = std::to_string(300 * dpi / 96), height = std::to_string(200 * dpi / 96);
  EXPECT_EQ(js("made.box('xywh', 'border', 'screen', true).join()"), "40,50," + width + "," + height)
      << "the root's size, the top left corner on (x, y)";
  XWindowAttributes a{};
  // The same size once more, this time from the server's geometry rather than from the engine's
  // own account of it.
  ASSERT_TRUE(XGetWindowAttributes(own, xw, &a));
  EXPECT_EQ(std::to_string(a.width) + "," + std::to_string(a.height), width + "," + height);
  char* name = nullptr;
  // The name stays null when the window has none; the comparison then uses an empty text, and only
  // a name that was returned is freed.
  XFetchName(own, xw, &name);
  EXPECT_STREQ(name ? name : "", "Made from JSX");
  if (name) XFree(name);
  EXPECT_EQ(js("made.frameType"), "solid") << "the root's window attributes";
  // Declared in DIPs and read back in device pixels: 150 x 100 gives 225,150 at 144 dpi.
  EXPECT_EQ(js("made.minSize.join()"), std::to_string(150 * dpi / 96) + "," + std::to_string(100 * dpi / 96));
  EXPECT_EQ(js("made.document.$('div').innerText + '/' + made.document.$('#second').innerText"), "Virtual/a paragraph");
  // the root's background fills the window on the screen
  EXPECT_TRUE(dravin_test::pump_until([&] { return dravin_test::screen_pixel(own, 41, 51) == 0x0060A0; },
                                      std::chrono::seconds(5)));
  // At 96 dpi the window covers x 40 to 339 and y 50 to 249. The point (338, 248) is just inside
  // and must have the colour, while (341, 251) is just outside and must not.
  EXPECT_EQ(dravin_test::screen_pixel(own, 40 + 300 * dpi / 96 - 2, 50 + 200 * dpi / 96 - 2), 0x0060A0u);
  EXPECT_NE(dravin_test::screen_pixel(own, 40 + 300 * dpi / 96 + 1, 50 + 200 * dpi / 96 + 1), 0x0060A0u)
      << "and ends where the window does";
  // The resolution is part of the name, so runs at different resolutions do not overwrite each
  // other's picture.
  dravin_test::write_screen(own, (::testing::TempDir() + "/jsx_window_" + std::to_string(dpi) + ".png").c_str(), 0, 0,
                            640, 480);
}

TEST_F(X11ScriptWindow, MoveAndBoxInEveryFormAndSpace) {
  // Position and size are in device pixels. The rows below are all computed from this rectangle,
  // and none of them moves the window.
  ASSERT_EQ(js("Window.this.move(50, 60, 240, 160)"), "true");
  pump_for(std::chrono::milliseconds(30));
  const int dpi = test_dpi();
  // Integer division drops the fraction: at 144 dpi, 50 gives 33 here where dips() gives 33.333.
  // The monitor space reports whole DIPs, the other spaces fractions.
  auto trunc_dips = [dpi](int v) { return std::to_string(v * 96 / dpi); };
  // Rows with literal numbers ask for device pixels and hold at any resolution; rows in DIPs are
  // computed from it. In the 'rect' row the right and bottom edges are 50 + 240 = 290 and 60 + 160
  // = 220.
  const struct {
    const char* call;
    std::string expected;
    const char* why;
  } cases[] = {
      {"box('xywh', 'border', 'screen', true)", "50,60,240,160", "the window's rectangle in device pixels"},
      {"box()", "0,0," + dips(240) + "," + dips(160), "no arguments: left, top, right, bottom in DIPs"},
      {"box('xywh', '', 'screen')", "0,0," + dips(240) + "," + dips(160), "an unknown part ignores the space"},
      {"box('xywh', 'client', 'screen')", dips(50) + "," + dips(60) + "," + dips(240) + "," + dips(160),
       "the client area on the screen in DIPs"},
      {"box('xywh', 'client', 'desktop', true)", "50,60,240,160", "desktop is screen"},
      {"box('xywh', 'client', 'monitor')",
       trunc_dips(50) + "," + trunc_dips(60) + "," + trunc_dips(240) + "," + trunc_dips(160),
       "the monitor space: whole DIPs of the monitor's resolution"},
      {"box('xywh', 'client', 'monitor', true)", "50,60,240,160", "or device pixels"},
      {"box('xywh', 'border')", "0,0," + dips(240) + "," + dips(160),
       "the border relative to the client origin: no frame of its own here"},
      {"box('width', 'client', '', true)", "240", "one number"},
      {"box('position', 'client', 'screen', true)", "50,60", ""},
      {"box('dimension')", dips(240) + "," + dips(160), ""},
      {"box('rect', 'client', 'screen', true)", "50,60,290,220", "an unknown form: left, top, right, bottom"},
      {"box('Size', 'client', '', true) instanceof Graphics.Size", "true", "a Size object"},
      {"screenBox('frame', 'xywh')", "0,0,640,480", "the monitor in device pixels"},
      {"screenBox('workarea', 'xywh', false)", "0,0," + dips(640) + "," + dips(480), "or DIPs of the view"},
      {"screenBox('isPrimary')", "true", ""},
      {"screen", "0", "the window's monitor"},
  };
  for (const auto& c : cases) {
    // Brings each kind of result to one text: arrays are joined with commas, numbers are rounded
    // to three decimals as dips() does, and anything else goes through String unchanged.
    const std::string code = "(() => { const b = Window.this." + std::string(c.call) +
                             ";"
                             " const r = (v) => typeof v === 'number' ? Math.round(v * 1000) / 1000 : v;"
                             " return Array.isArray(b) ? b.map(r).join() : String(r(b)) })()";
    EXPECT_EQ(js(code), c.expected) << c.call << ": " << c.why;
  }
  // Comparing the getter functions shows that the two names share one accessor, which equal values
  // alone would not prove.
  EXPECT_EQ(js("Object.getOwnPropertyDescriptor(Window.prototype, 'screen').get === "
               "Object.getOwnPropertyDescriptor(Window.prototype, 'monitor').get"),
            "true")
      << "screen and monitor are one accessor";
  // the cursor, relative to the monitor's corner
  dravin_test::xdotool({"mousemove", "100", "120"});
  pump_for(std::chrono::milliseconds(30));
  // The monitor's corner is (0, 0), so the cursor reads as it was placed. From the client origin
  // at (50, 60) it is 100 - 50 = 50 and 120 - 60 = 60.
  EXPECT_EQ(js("Window.this.box('position', 'cursor', 'monitor', true).join()"), "100,120");
  EXPECT_EQ(js("Window.this.box('position', 'cursor', '', true).join()"), "50,60") << "from the client origin";
  // move with two arguments keeps the size
  js("Window.this.move(10, 20)");
  pump_for(std::chrono::milliseconds(30));
  // 240 x 160 is still the size given by the four-argument move at the start of the test.
  EXPECT_EQ(js("Window.this.box('xywh', 'border', 'screen', true).join()"), "10,20,240,160");
}

TEST_F(X11ScriptWindow, PlacementsPastAnyScreenAreBounded) {
  // Corners and sizes near the ends of int (or no number at all) are
  // bounded before anything adds to them: the sanitizers see no overflow.
  for (const char* call :
       {"Window.this.move(2147483647, 0)", "Window.this.move(0, 2147483647, 2147483647, 2147483647)",
        "Window.this.move(-2147483648, -2147483648, 100, 100)",
        "Window.this.move(2147483647, 2147483647, 2147483647, 2147483647, true)",
        "Window.this.moveTo(0, 1e300, -1e300, 1e300, 1e300)", "Window.this.moveTo(0, NaN, Infinity, NaN, -Infinity)"}) {
    // A bounded placement still counts as done, so each call answers true. The pump lets the
    // window handle the outcome before the next extreme is sent.
    EXPECT_EQ(js("String(" + std::string(call) + ")"), "true") << call;
    pump_for(std::chrono::milliseconds(20));
  }
  // An ordinary move after the extremes shows that no bounded value lingers in the window's state.
  // It is polled, since the new geometry arrives with the server's events.
  js("Window.this.move(30, 40, 200, 120)");
  EXPECT_TRUE(dravin_test::pump_until([&] {
    return js("Window.this.box('xywh', 'border', 'screen', true).join()") == "30,40,200,120";
  })) << "the window still goes where it is sent";
}

TEST_F(X11ScriptWindow, ScreensAgainstTheServer) {
  int count = 0;
  // True asks for active monitors only. Only the number matters, so the list is freed at once;
  // with no list the count is still 0.
  XRRMonitorInfo* m = XRRGetMonitors(own, DefaultRootWindow(own), True, &count);
  if (m) XRRFreeMonitors(m);
  EXPECT_EQ(js("String(Window.screens)"), std::to_string(count)) << "the monitor count is XRandR's";
  EXPECT_EQ(js("Object.getOwnPropertyDescriptor(Window, 'screens').get === "
               "Object.getOwnPropertyDescriptor(Window, 'monitors').get"),
            "true");
  char ratio[16];
  // "%g" prints the ratio as a script would: "1" at 96 dpi, "1.25" at 120 and "1.5" at 144.
  snprintf(ratio, sizeof ratio, "%g", double(test_dpi()) / 96);
  // The order matters from the first moveTo on, as each box row reads what the row before it did.
  // A size of 5000 x 5000 is cut to the screen's 640 x 480. Screen 7 does not exist, so that call
  // answers false, yet the window still goes to (10, 10) DIPs, which is 15,15 at 144 dpi.
  const struct {
    const char* call;
    std::string expected;
  } cases[] = {
      {"Window.screenBox(0, 'devicePixelRatio')", ratio},
      {"Window.screenBox(undefined, 'frame', 'xywh').join()", "0,0,640,480"},
      {"Window.screenBox(0, 'frame', 'xywh', false).join()",
       "0,0," + std::to_string(640 * 96 / test_dpi()) + "," + std::to_string(480 * 96 / test_dpi())},
      {"Window.screenBox(99, 'frame')", "undefined"},
      // the monitor's pixels as an Image of the monitor's size in device pixels
      {"Window.screenBox(0, 'snapshot') instanceof Graphics.Image", "true"},
      {"[Window.screenBox(0, 'snapshot').width, Window.screenBox(0, 'snapshot').height].join()", "640,480"},
      {"[Window.this.screenBox('snapshot').width, Window.this.screenBox('snapshot').height].join()", "640,480"},
      {"Window.this.moveTo(0, 0, 0, 5000, 5000)", "true"},
      {"Window.this.box('xywh', 'border', 'screen', true).join()", "0,0,640,480"},
      {"Window.this.moveTo(7, 10, 10, 100, 50)", "false"},
      {"Window.this.box('position', 'border', 'screen', true).join()",
       std::to_string(10 * test_dpi() / 96) + "," + std::to_string(10 * test_dpi() / 96)},
  };
  for (const auto& c : cases) {
    // String() lets undefined and booleans be compared as text alongside the numbers.
    EXPECT_EQ(js("String(" + std::string(c.call) + ")"), c.expected) << c.call;
    pump_for(std::chrono::milliseconds(20));
  }
  // 'devicePixelRatio' is an option of the static screenBox, as the table above uses it, but not
  // of a window's own, where it is as unknown as 'nope'.
  for (const char* bad :
       {"Window.this.screenBox('nope')", "Window.this.screenBox('devicePixelRatio')", "Window.screenBox(0, 'nope')"})
    EXPECT_EQ(dravin_test::outcome_in(w, bad), "TypeError: unknown option") << bad;
}

TEST_F(X11ScriptWindow, StateAndFrameAsTheDesktopSeesThem) {
  EXPECT_TRUE(has_atom("_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"));
  EXPECT_EQ(motif_decorations(), 1) << "the standard frame keeps the desktop's decorations";
  js("Window.this.frameType = 'Solid'");
  // The capital makes it an unknown name: the assignment is ignored and the earlier frame type
  // stays.
  EXPECT_EQ(js("Window.this.frameType"), "standard") << "names are exact";
  js("Window.this.frameType = 'solid-with-shadow'");
  EXPECT_EQ(js("Window.this.frameType"), "solid-with-shadow");
  EXPECT_EQ(motif_decorations(), 0) << "a frame of its own: no decorations";
  js("Window.this.frameType = 'standard'");
  EXPECT_EQ(motif_decorations(), 1);

  js("Window.this.requestAttention('information')");
  // The value is matched by its beginning, so 'information' is taken as 'info'. The word 'Alert'
  // below matches nothing and takes the request back.
  EXPECT_TRUE(has_atom("_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION")) << "info is a prefix";
  js("Window.this.requestAttention('Alert')");
  EXPECT_FALSE(has_atom("_NET_WM_STATE", "_NET_WM_STATE_DEMANDS_ATTENTION")) << "an unknown word stops";
  js("Window.this.isTopmost = true");
  EXPECT_TRUE(has_atom("_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
  EXPECT_EQ(js("Window.this.isTopmost"), "true");
  js("Window.this.isTopmost = false");
  EXPECT_FALSE(has_atom("_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));

  EXPECT_EQ(js("String(Window.this.isOnActiveSpace)"), "undefined") << "nobody tells without a window manager";
  js("globalThis.spaces = 0; Window.this.on('spacechange', () => spaces++); 0");
  const Atom cardinal = XA_CARDINAL;
  // With no window manager running, the test plays its part and writes the workspace properties
  // itself. Xlib expects format-32 data as long, which is why the value has that type.
  auto set_desktop = [&](::Window win, const char* prop, long value) {
    XChangeProperty(own, win, XInternAtom(own, prop, False), cardinal, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSync(own, False);
  };
  set_desktop(DefaultRootWindow(own), "_NET_CURRENT_DESKTOP", 0);
  // The property was absent before, so its first appearance already counts as a change.
  EXPECT_TRUE(dravin_test::pump_until([&] { return js("spaces") == "1"; })) << "the workspace changed";
  // Another subscription asks for the workspace services again: the
  // receiver stays the one registered first, so the next change reaches
  // each handler once.
  js("Window.this.on('spacechange', () => spaces += 10); 0");
  EXPECT_EQ(platform::desktop_notification_receivers(), 1);
  set_desktop(DefaultRootWindow(own), "_NET_CURRENT_DESKTOP", 1);
  // The second handler adds 10, so one change adds 11 in all: 1 + 11 = 12, and 23 after the next.
  // A change delivered twice would give 23 already here.
  EXPECT_TRUE(dravin_test::pump_until([&] { return js("spaces") == "12"; }));
  // The wait above ends as soon as the count reaches 12; this extra time gives a second delivery
  // the chance to show up.
  pump_for(std::chrono::milliseconds(200));
  EXPECT_EQ(js("spaces"), "12") << "each handler heard the change once";
  set_desktop(DefaultRootWindow(own), "_NET_CURRENT_DESKTOP", 0);
  EXPECT_TRUE(dravin_test::pump_until([&] { return js("spaces") == "23"; }));
  set_desktop(platform::x_window(h), "_NET_WM_DESKTOP", 1);
  // The window is on workspace 1 while the current one is 0. Once both are 0, the answer turns
  // true.
  EXPECT_EQ(js("String(Window.this.isOnActiveSpace)"), "false");
  set_desktop(platform::x_window(h), "_NET_WM_DESKTOP", 0);
  EXPECT_EQ(js("String(Window.this.isOnActiveSpace)"), "true");
  // The server outlives this test, so the property is removed to leave the root window as it was
  // found, with nobody naming a workspace.
  XDeleteProperty(own, DefaultRootWindow(own), XInternAtom(own, "_NET_CURRENT_DESKTOP", False));
  XSync(own, False);

  // The rows run in order on one window and build on each other, such as a restore after a
  // minimize. The comma form assigns and then reads the member again, because an assignment by
  // itself yields the value assigned and not what the window kept.
  const struct {
    const char* code;
    const char* expected;
    const char* why;
  } cases[] = {
      {"Window.this.state", "1", "shown"},
      {"(Window.this.state = Window.WINDOW_MINIMIZED, Window.this.state)", "2", "minimized directly"},
      {"(Window.this.state = Window.WINDOW_SHOWN, Window.this.state)", "1", "restored"},
      {"(Window.this.state = Window.WINDOW_HIDDEN, Window.this.state)", "4", ""},
      {"(Window.this.state = 1, Window.this.state)", "1", ""},
      {"(Window.this.state = 3, document.getAttribute('window-state'))", "maximized",
       "the document's attribute follows"},
      {"(Window.this.state = 1, document.getAttribute('window-state'))", "shown", ""},
      {"(Window.this.caption = 'Über', Window.this.caption)", "Über", ""},
      {"(Window.this.caption = 'x'.repeat(2000), Window.this.caption.length)", "1023", "at most 1023 characters"},
      {"Window.this.minSize.length", "0", "no limit: an empty array"},
      {"(Window.this.minSize = [100, 80], Window.this.minSize.join())", "100,80", ""},
      {"(Window.this.minSize = [100], Window.this.minSize.length)", "0", "one number clears it"},
      {"(Window.this.maxSize = [300, 0], Window.this.maxSize.length)", "0", "a zero side clears it"},
      {"(Window.this.aspectRatio = 1.5, Window.this.aspectRatio)", "1.5", ""},
      {"(Window.this.aspectRatio = '2', Window.this.aspectRatio)", "null", "a text clears it"},
      {"(Window.this.blurBehind = 'dark', Window.this.blurBehind)", "dark source-desktop",
       "a frame window's default source"},
      {"(Window.this.blurBehind = 'ultra', Window.this.blurBehind)", "none", "no kind: none"},
      {"(Window.this.blurBehind = 'dark none', Window.this.blurBehind)", "none", "none starts again"},
      {"(Window.this.blurBehind = 'light fuzzy', Window.this.blurBehind)", "light source-desktop",
       "unknown words are skipped"},
      {"(Window.this.isMinimizable = false, Window.this.isMinimizable)", "false", ""},
      {"(Window.this.isEnabled = false, Window.this.isEnabled)", "false", ""},
      {"(Window.this.isEnabled = true, Window.this.isEnabled)", "true", ""},
      {"(Window.this.animationsEnabled = 0, Window.this.animationsEnabled)", "false", ""},
      {"(Window.this.icon = 5, Window.this.icon)", "null", "no Image: the icons go"},
      {"Window.this.trayIcon({text: ''})", "null", "neither image nor text"},
      {"Window.this.trayIcon('remove')", "true", "also with none shown"},
      {"Window.this.trayIcon('place')", "null", "no tray on a bare server"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(js("String(" + std::string(c.code) + ")"), c.expected) << c.code << ": " << c.why;
  // The setters check types and do not convert: '0' is refused as a screen number although it
  // looks like one. 'fuzzy' alone throws, while 'light fuzzy' in the table above is accepted for
  // the word it does know.
  for (const auto& [code, error] : std::vector<std::pair<const char*, const char*>>{
           {"Window.this.blurBehind = 'fuzzy'", "TypeError: invalid blurbehind value"},
           {"Window.this.minSize = 5", "TypeError: Array expected"},
           {"Window.this.minSize = ['a', 1]", "TypeError: int expected"},
           {"Window.this.state = {}", "TypeError: int expected"},
           {"Window.this.move('a', 1)", "TypeError: int expected"},
           {"Window.this.moveTo('0', 1, 1)", "TypeError: int expected"},
           {"Window.this.moveTo(0, 1, 'b')", "TypeError: number expected"}})
    EXPECT_EQ(dravin_test::outcome_in(w, code), error) << code;
}

}  // namespace
