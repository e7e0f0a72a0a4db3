// Engine windows on a real X server (a private Xvfb): the page's pixels on
// the screen, pointer and keyboard input made by xdotool reaching the
// elements, an outside resize seen as one move-size loop, and the loop
// ending with the main window. Runs in its own process, which opens the
// display once.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gool/gool_icon.h"
#include "engine/gool/gool_names.h"
#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_key_codes.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_application.h"
#include "engine/win/win_frame.h"
#include "engine/win/win_key_state.h"
#include "engine/win/win_monitors.h"
#include "engine/win/win_popup.h"
#include "engine/win/win_touch_keyboard.h"
#include "engine/win/win_uia_providers.h"
#include "engine/win/win_window.h"
#include "platform/base/pl_text.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/display/pl_display.h"
#include "platform/display/pl_display_facts.h"
#include "platform/kernel/pl_resource.h"
#include "platform/registry/pl_registry.h"
#include "platform/setupapi/pl_setupapi.h"
#include "platform/touch/pl_touch_x.h"
#include "tests/support/drop_window.h"
#include "tests/support/event_recorder.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/programs.h"
#include "tests/support/recording_window.h"
#include "tests/support/touch_events.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xdnd_peer.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::recording_window;

class X11EngineWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 400, 300);
    if (!own) return;
    dravin_test::use_recording_application();
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (platform::window_headless()) GTEST_SKIP() << "the layer did not reach the X server";
  }
  void TearDown() override {
    if (h && IsWindow(h)) DestroyWindow(h);
    pump_until([] { return false; }, std::chrono::milliseconds(30));
    doc = nullptr;
    w = nullptr;
  }
  // A shown window at (30, 40), 200 x 120, with the page.
  void open(const std::string& markup) {
    h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 30, 40, 200, 120, nullptr, u"page");
    ASSERT_NE(h, nullptr);
    w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
    doc = dravin_test::parse(markup, w);
    w->set_doc(doc);
    ShowWindow(h, SW_SHOWNORMAL);
    InvalidateRect(h, nullptr, FALSE);
    // Mapped and painted before the test looks or types (the server may be
    // slow on a busy machine).
    pump_until(
        [&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(own, platform::x_window(h), &a) && a.map_state == IsViewable &&
                 !GetUpdateRect(h, nullptr, FALSE);
        },
        std::chrono::seconds(5));
    pump_until([] { return false; }, std::chrono::milliseconds(50));
  }
  // The whole screen into a PNG, to look at.
  // Into the test output folder.
  static void write_screen(const char* name) {
    dravin_test::write_screen(own, (dravin_test::png_dir() + "/" + name).c_str(), 0, 0, 400, 300);
  }
  // The screen's pixel (0xRRGGBB) at a point.
  static unsigned long screen_pixel(int x, int y) { return dravin_test::screen_pixel(own, x, y); }
  template <class F> static bool pump_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    return dravin_test::pump_until(done, limit);
  }
  static void xdotool(std::vector<std::string> args) { dravin_test::xdotool(std::move(args)); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // Gives the element a behavior that logs the events of the groups.
  void log_on(html::element* e, const std::string& name, uint32_t mask) {
    tool::handle<dravin_test::recording_behavior> b(new dravin_test::recording_behavior(name, &log, mask));
    b->on_event = [this, name](html::event& evt) { codes.push_back(name + ":" + std::to_string(evt.event_code())); };
    b->next = e->behaviors;
    e->behaviors = b.ptr();
    behaviors.push_back(b);
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
  dravin_test::event_log log;
  std::vector<std::string> codes;
  std::vector<tool::handle<dravin_test::recording_behavior>> behaviors;
};

// The screen under the window shows the page's background, within a small
// tolerance per channel; the grab is written out to look at.
TEST_F(X11EngineWindow, PageBackgroundReachesTheScreen) {
  open("<html style='background-color: rgb(32, 128, 192)'><body></body></html>");
  pump_until([] { return screen_pixel(130, 100) == 0x2080C0; }, std::chrono::seconds(5));
  XImage* img = XGetImage(own, DefaultRootWindow(own), 30, 40, 200, 120, AllPlanes, ZPixmap);
  ASSERT_NE(img, nullptr);
  cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 120);
  int bad = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot))[x] =
          uint32_t(p);
      const int got[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
      const int want[3] = {32, 128, 192};
      for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 2) ++bad;
    }
  cairo_surface_mark_dirty(shot);
  cairo_surface_write_to_png(shot, (dravin_test::png_dir() + "/win_window_x11_page.png").c_str());
  cairo_surface_destroy(shot);
  XDestroyImage(img);
  EXPECT_EQ(bad, 0);
}

TEST_F(X11EngineWindow, ClickReachesTheElementUnderIt) {
  open("<html><body><div id=a></div><div id=b></div></body></html>");
  w->table.hits = {{el("a"), html::recti(0, 0, 200, 50)}, {el("b"), html::recti(0, 50, 200, 120)}};
  log_on(el("a"), "a", html::EVENT_GROUP_MOUSE);
  log_on(el("b"), "b", html::EVENT_GROUP_MOUSE);
  // The pointer goes to (30 + 100, 40 + 80): inside b's box.
  xdotool({"mousemove", "130", "120", "click", "1"});
  ASSERT_TRUE(pump_until([&] {
    for (const std::string& c : codes)
      if (c == "b:3") return true;  // the release, after the press
    return false;
  }));
  bool a_pressed = false, b_pressed = false;
  for (const std::string& c : codes) {
    a_pressed |= c == "a:4";
    b_pressed |= c == "b:4";
  }
  EXPECT_TRUE(b_pressed);
  EXPECT_FALSE(a_pressed);
}

TEST_F(X11EngineWindow, TypedTextReachesTheFocusedElement) {
  open("<html><body><div id=a></div><div id=b></div></body></html>");
  log_on(el("b"), "b", html::EVENT_GROUP_KEY);
  w->focus_element = el("b");
  SetFocus(h);
  std::string typed;
  w->key_calls.clear();
  xdotool({"type", "--window", std::to_string(platform::x_window(h)), "hi"});
  ASSERT_TRUE(pump_until([&] {
    typed.clear();
    for (const auto& k : w->key_calls)
      if (k.cmd == 2) typed += char(k.key);
    return typed == "hi";
  }));
  // The characters went to b's behaviors.
  int chars_at_b = 0;
  for (const std::string& c : codes) chars_at_b += c == "b:2";
  EXPECT_GE(chars_at_b, 2);
}

TEST_F(X11EngineWindow, OutsideResizeIsOneMoveSizeLoop) {
  open("<html><body></body></html>");
  w->deliver();
  w->events.clear();
  xdotool({"windowsize", std::to_string(platform::x_window(h)), "260", "150"});
  ASSERT_TRUE(pump_until([&] {
    w->deliver();
    return !w->events.empty() && w->events.back() == "replacementend";
  }));
  std::vector<std::string> seen;
  for (const std::string& e : w->events)
    if (e != "statechange" && e != "move" && e != "activate") seen.push_back(e);
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), "replacementstart");
  EXPECT_EQ(seen[1], "size");
  EXPECT_EQ(seen.back(), "replacementend");
  EXPECT_EQ(w->get_client_size().x, 260);
}

TEST_F(X11EngineWindow, ClosingTheMainWindowEndsTheLoopWithZero) {
  open("<html><body></body></html>");
  w->set_main_window(true);
  // The window manager's close request: the document does not refuse it.
  dravin_test::send_close_request(own, platform::x_window(h));
  const int code = mswin::app()->run();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(X11EngineWindow, ClickOutsideClosesPopupsADoubleClickDoesNot) {
  open(
      "<html style='background-color: rgb(200, 40, 40)'><body><div id=p style='background-color: rgb(40, 160, 40)'>"
      "</div></body></html>");
  struct Case {
    const char* clicks;
    bool stays_open;
    const char* why;
  } cases[] = {
      {"2", true, "a double click outside closes nothing... once it is one"},
      {"1", false, "a press outside closes every popup"},
  };
  for (const Case& c : cases) {
    mswin::popup* p = w->create_popup_window(el("p"), nullptr, html::recti(250, 50, 330, 90), 1, 0, false);
    ASSERT_NE(p, nullptr);
    HWND ph = p->handle();
    // The popup shows its element's background beside the owner.
    EXPECT_TRUE(pump_until([] { return screen_pixel(290, 70) == 0x28A028; }, std::chrono::seconds(5)));
    EXPECT_EQ(screen_pixel(130, 100), 0xC82828u);
    // A double click's first press is a press: it closes like any other,
    // so the case of the double click reopens and sends only the second.
    if (std::string(c.clicks) == "2") {
      xdotool({"mousemove", "60", "60", "click", "1"});
      pump_until([&] { return !IsWindow(ph); });
      p = w->create_popup_window(el("p"), nullptr, html::recti(250, 50, 330, 90), 1, 0, false);
      ph = p->handle();
      pump_until([] { return false; }, std::chrono::milliseconds(50));
      xdotool({"click", "1"});  // within the double-click time: WM_LBUTTONDBLCLK
    } else {
      xdotool({"mousemove", "60", "60", "click", "1"});
    }
    pump_until([&] { return !IsWindow(ph); }, std::chrono::milliseconds(500));
    EXPECT_EQ(IsWindow(ph) != FALSE, c.stays_open) << c.why;
    if (c.stays_open) write_screen("win_window_x11_popup.png");
    if (IsWindow(ph)) w->update_popup_of(el("p"), false);
  }
}

TEST_F(X11EngineWindow, TrayIconDocksWithATrayAndClicksComeBack) {
  open("<html><body></body></html>");
  EXPECT_FALSE(w->show_tray_icon(tool::ustring(u"tip")));  // no tray on a bare server
  // The window's small icon is the tray's picture: opaque red.
  std::vector<uint32_t> red(16 * 16, 0xFFFF0000u);
  HICON icon_record = platform::create_icon(red.data(), 16, 16, 0, 0, true, 32);
  SendMessageW(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_record));

  // A stand-in tray: the owner of the screen's tray selection.
  Window tray = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(own, "_NET_SYSTEM_TRAY_S0", False);
  XSetSelectionOwner(own, selection, tray, CurrentTime);
  XSync(own, False);
  ASSERT_TRUE(w->show_tray_icon(tool::ustring(u"tip")));
  // The dock request names the icon's own window.
  const Atom opcode = XInternAtom(own, "_NET_SYSTEM_TRAY_OPCODE", False);
  Window icon = 0;
  pump_until([&] {
    while (XPending(own)) {
      XEvent e;
      XNextEvent(own, &e);
      if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0)
        icon = Window(e.xclient.data.l[2]);
    }
    return icon != 0;
  });
  ASSERT_NE(icon, 0u);
  // The tray would map it; here the test does, and clicks it.
  std::vector<std::string> names;
  tool::handle<dravin_test::recording_behavior> b(
      new dravin_test::recording_behavior("doc", &log, html::EVENT_GROUP_BEHAVIOR));
  b->on_event = [&](html::event& evt) { names.push_back(tool::to_utf8(evt.event_name()).c_str()); };
  // The icon's events have no target: the window's own behaviors hear them.
  w->attach_window_behavior(b);
  XMoveWindow(own, icon, 350, 250);
  XMapWindow(own, icon);
  XSync(own, False);
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  // The picture is painted, the tooltip is the icon window's name.
  EXPECT_TRUE(pump_until([] { return screen_pixel(362, 262) == 0xFF0000; })) << "the icon's picture";
  char* name = nullptr;
  XFetchName(own, icon, &name);
  EXPECT_STREQ(name ? name : "", "tip");
  if (name) XFree(name);
  xdotool({"mousemove", "360", "260", "click", "1"});
  EXPECT_TRUE(pump_until([&] {
    for (const std::string& n : names)
      if (n == "trayiconclick") return true;
    return false;
  }));
  w->detach_window_behavior(b);
  EXPECT_TRUE(w->remove_tray_icon());
  XSetSelectionOwner(own, selection, None, CurrentTime);
  XDestroyWindow(own, tray);
  XSync(own, False);
  SendMessageW(h, WM_SETICON, ICON_SMALL, 0);
  DestroyIcon(icon_record);
}

// A second engine window at (250, 40), 140 x 120, whose one element #t
// covers it and accepts drops: it logs the exchange codes it hears
// bubbling, with the text of each event's data.
struct drop_window {
  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
  dravin_test::event_log log;
  tool::handle<dravin_test::recording_behavior> b;
  std::vector<std::string> heard;  // "code:text"

  explicit drop_window(dravin_test::event_log&) {
    dravin_test::single_element_window s = dravin_test::open_single_element_window(250, 40, 140, 120);
    h = s.h;
    w = s.w;
    doc = s.doc;
    html::element* t = s.t;
    // Shown and styled first: styling sets the element's behaviors afresh.
    ShowWindow(h, SW_SHOWNORMAL);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(150));
    b = new dravin_test::recording_behavior("t", &log, html::EVENT_GROUP_EXCHANGE, true);
    b->on_event = [this](html::event& evt) {
      if (evt.is_sinking()) return;
      auto& x = static_cast<html::event_exchange&>(evt);
      std::string text;
      if (x.data)
        if (auto* it = static_cast<html::clipboard::text_item*>(x.data->get(html::clipboard::FORMAT_TEXT)))
          text = tool::to_utf8(it->text).c_str();
      heard.push_back(std::to_string(evt.event_code()) + ":" + text);
    };
    b->next = t->behaviors;
    t->behaviors = b.ptr();
  }
  ~drop_window() {
    if (IsWindow(h)) DestroyWindow(h);
  }
  bool heard_code(int code) const {
    for (auto& s : heard)
      if (s.rfind(std::to_string(code) + ":", 0) == 0) return true;
    return false;
  }
};

// Runs xdotool in the background (the drag's own loop runs meanwhile).
pid_t xdotool_later(std::vector<std::string> args) {
  std::string tool = dravin_test::find_program("xdotool");
  if (tool.empty()) return -1;
  args.insert(args.begin(), tool);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// A drag from one engine window to another: the target's element hears
// "dragenter", "drag" and "drop" (codes 0, 2, 3), the drop carrying the
// text; the source's drag ends in a drop with the effect the target chose.
TEST_F(X11EngineWindow, DragBetweenTwoEngineWindowsDeliversTheText) {
  open("<html><body></body></html>");
  drop_window target(log);
  pump_until([] { return false; }, std::chrono::milliseconds(200));
  xdotool({"mousemove", "100", "100", "mousedown", "1"});
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  pid_t mover = xdotool_later({"sleep", "0.3", "mousemove", "300", "90", "sleep", "0.3", "mousemove", "310", "100",
                               "sleep", "0.4", "mouseup", "1"});
  ASSERT_GT(mover, 0);
  tool::handle<html::clipboard::data> data(new html::clipboard::data());
  data->add(new html::clipboard::text_item(tool::ustring(u"hello")));
  uint32_t effect = DROPEFFECT_COPY;
  const bool done = w->do_drag(data, effect, nullptr, nullptr, html::pointi(0, 0));
  int status = 0;
  waitpid(mover, &status, 0);
  EXPECT_TRUE(done);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_TRUE(target.heard_code(0));
  EXPECT_TRUE(target.heard_code(2));
  ASSERT_FALSE(target.heard.empty());
  EXPECT_EQ(target.heard.back(), "3:hello");
}

// Escape during the window's own drag cancels it: the drag answers true
// with the effect none, and the window it was over hears no drop.
TEST_F(X11EngineWindow, EscapeCancelsTheWindowsOwnDrag) {
  open("<html><body></body></html>");
  drop_window target(log);
  xdotool({"mousemove", "100", "100", "mousedown", "1"});
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  pid_t keys = xdotool_later(
      {"sleep", "0.3", "mousemove", "300", "90", "sleep", "0.4", "key", "Escape", "sleep", "0.2", "mouseup", "1"});
  ASSERT_GT(keys, 0);
  tool::handle<html::clipboard::data> data(new html::clipboard::data());
  data->add(new html::clipboard::text_item(tool::ustring(u"gone")));
  uint32_t effect = DROPEFFECT_COPY;
  EXPECT_TRUE(w->do_drag(data, effect, nullptr, nullptr, html::pointi(0, 0)));
  int status = 0;
  waitpid(keys, &status, 0);
  EXPECT_EQ(effect, uint32_t(DROPEFFECT_NONE));
  EXPECT_FALSE(target.heard_code(3));
  pump_until([] { return false; }, std::chrono::milliseconds(100));
}

// Another program's drag: what it sends is read, checked and either
// delivered or refused whole (the target then neither accepts nor hears a
// thing).
TEST_F(X11EngineWindow, ForeignDragDataIsCheckedBeforeItIsDelivered) {
  struct drag_case {
    const char* why;
    std::vector<std::string> types;
    std::string bytes;
    bool broken_type_list;
    bool accepted;
    std::string dropped;  // the drop's text when accepted
  };
  const drag_case cases[] = {
      {"well-formed UTF-8 text is delivered as the text item",
       {"text/plain;charset=utf-8"},
       "h\xc3\xa9llo",
       false,
       true,
       "3:h\xc3\xa9llo"},
      {"a malformed UTF-8 sequence is refused, not repaired",
       {"text/plain;charset=utf-8"},
       "bad\xff\xfe",
       false,
       false,
       ""},
      {"a type list that is not a list of atoms is refused", {"text/plain"}, "text", true, false, ""},
      {"a type the engine does not read offers nothing", {"application/x-unknown"}, "x", false, false, ""},
  };
  open("<html><body></body></html>");
  for (const auto& c : cases) {
    drop_window target(log);
    pump_until([] { return false; }, std::chrono::milliseconds(100));
    dravin_test::xdnd_peer peer(server->display(), platform::x_window(target.h), 300, 90, c.types, c.bytes,
                                c.broken_type_list);
    EXPECT_TRUE(pump_until([&] { return peer.done(); }, std::chrono::seconds(15))) << c.why;
    EXPECT_EQ(peer.result.accepted, c.accepted) << c.why;
    if (c.accepted) {
      EXPECT_TRUE(peer.result.finished_accepted) << c.why;
      ASSERT_FALSE(target.heard.empty()) << c.why;
      EXPECT_EQ(target.heard.back(), c.dropped) << c.why;
    } else {
      EXPECT_TRUE(target.heard.empty()) << c.why;
    }
  }
}

// A frame's class icons come from the program's resource table: without
// the named icons both are the icon resource 107, and the desktop sees
// them (_NET_WM_ICON: width, height, pixels, for each).
TEST_F(X11EngineWindow, FrameIconsComeFromTheResourceTable) {
  gool::install_icon_decoder();
  cairo_surface_t* green = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(green);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  static std::vector<uint8_t> png;
  png.clear();
  cairo_surface_write_to_png_stream(
      green,
      [](void*, const unsigned char* data, unsigned int n) {
        png.insert(png.end(), data, data + n);
        return CAIRO_STATUS_SUCCESS;
      },
      nullptr);
  cairo_surface_destroy(green);
  static platform::resource_entry table[1];
  table[0] = {RT_ICON_BYTES, MAKEINTRESOURCEW(107), png.data(), png.size()};
  platform::set_resource_table(table, 1);
  mswin::window_params p;
  p.width = 120;
  p.height = 90;
  tool::handle<mswin::window> f = mswin::app()->create_frame_window(p);
  ASSERT_NE(f->handle(), nullptr);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* bytes = nullptr;
  XSync(platform::x_display(), False);
  XGetWindowProperty(own, platform::x_window(f->handle()), XInternAtom(own, "_NET_WM_ICON", False), 0, 1 << 16, False,
                     AnyPropertyType, &type, &format, &count, &after, &bytes);
  ASSERT_NE(bytes, nullptr);
  const long* icon = reinterpret_cast<const long*>(bytes);
  EXPECT_EQ(count, 2u * (2 + 16 * 16)) << "the large and the small icon, both 16 x 16";
  if (count >= 2 + 16 * 16) {
    EXPECT_EQ(icon[0], 16);
    EXPECT_EQ(uint32_t(icon[2]) & 0xFFFFFF, 0x00FF00u);
  }
  XFree(bytes);
  DestroyWindow(f->handle());
  f = nullptr;

  // An icon group gives its image nearest the standard size: the smallest
  // larger one when none has the size (48 over 16 for 32).
  static std::vector<uint8_t> red;
  red.clear();
  cairo_surface_t* large = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
  cr = cairo_create(large);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png_stream(
      large,
      [](void*, const unsigned char* data, unsigned int n) {
        red.insert(red.end(), data, data + n);
        return CAIRO_STATUS_SUCCESS;
      },
      nullptr);
  cairo_surface_destroy(large);
  // the group: header, then width, height, colours, 0, planes, bits, size, id
  static const uint8_t group[] = {0,  0,  1, 0, 2, 0,                           //
                                  16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 1, 0,  //
                                  48, 48, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 2, 0};
  static platform::resource_entry grouped[3];
  grouped[0] = {RT_GROUP_ICON_BYTES, MAKEINTRESOURCEW(107), group, sizeof group};
  grouped[1] = {RT_ICON_BYTES, MAKEINTRESOURCEW(1), png.data(), png.size()};
  grouped[2] = {RT_ICON_BYTES, MAKEINTRESOURCEW(2), red.data(), red.size()};
  platform::set_resource_table(grouped, 3);
  // (the frame class keeps the icons it was registered with: ask directly)
  HICON chosen = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(107));
  platform::cursor_info info;
  ASSERT_TRUE(platform::get_cursor_info(chosen, info));
  EXPECT_EQ(info.width, 48);
  ASSERT_NE(info.pixels, nullptr);
  EXPECT_EQ(info.pixels[0] & 0xFFFFFF, 0xFF0000u);
  DestroyIcon(chosen);
  platform::set_resource_table(nullptr, 0);
}

// The mouse-capture loop ends when the button goes up (ok) or on Escape
// (not ok), and gives the capture back either way.
TEST_F(X11EngineWindow, CaptureLoopEndsOnButtonUpOrEscape) {
  open("<html><body></body></html>");
  const std::string id = std::to_string(platform::x_window(h));
  for (bool escape : {false, true}) {
    // the keyboard's focus on the window (a dialog before may have taken it)
    xdotool({"windowfocus", "--sync", id});
    pump_until([&] { return GetFocus() == h; }, std::chrono::seconds(2));
    pump_until([] { return false; }, std::chrono::milliseconds(200));
    xdotool({"mousemove", "100", "90", "mousedown", "1"});
    pump_until([] { return GetAsyncKeyState(VK_LBUTTON) & 0x8000; }, std::chrono::seconds(2));
    std::thread user([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const std::string tool = dravin_test::find_program("xdotool");
      // the key as the keyboard gives it, to the focused window, while the
      // button is still held
      if (escape) {
        dravin_test::run_program({tool, "key", "Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      // the button goes up in any case, so that the loop ends
      dravin_test::run_program({tool, "mouseup", "1"});
    });
    bool ok = false;
    EXPECT_TRUE(w->run_event_loop(3, ok));
    user.join();
    EXPECT_EQ(ok, !escape) << (escape ? "Escape" : "button up");
    EXPECT_EQ(GetCapture(), nullptr);
    pump_until([] { return false; }, std::chrono::milliseconds(50));
  }
}

// The file and folder dialogs (the desktop's zenity) answered by xdotool
// while the window's queue runs: the starting path comes back, Escape
// gives nothing, Ctrl+A in a multiple choice gives every file, a folder
// comes back as it is.
TEST_F(X11EngineWindow, DialogsAnsweredByTheUser) {
  if (dravin_test::find_program("zenity").empty()) GTEST_SKIP() << "zenity is not installed";
  // No session bus here: the toolkit's accessibility bridge would wait for
  // one at every start.
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GTK_A11Y", "none", 1);
  open("<html><body></body></html>");
  const std::string dir = dravin_test::temp_dir("dialogs");
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(dir + "/" + name) << name;
  // The user, on another thread: finds the dialog by its title, then keys.
  auto answer = [](const std::string& title, std::vector<std::string> keys) {
    return std::thread([title, keys] {
      const std::string tool = dravin_test::find_program("xdotool");
      // bounded: a dialog that never shows fails the test instead of hanging it
      const dravin_test::program_run found =
          dravin_test::run_program({dravin_test::find_program("timeout"), "30", tool, "search", "--sync",
                                    "--onlyvisible", "--name", "^" + title + "$"});
      if (found.out.empty()) return;
      const std::string id = found.out.substr(0, found.out.find('\n'));
      dravin_test::run_program({tool, "windowfocus", id});
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      for (const std::string& k : keys) {
        dravin_test::run_program({tool, "key", "--window", id, k});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    });
  };
  auto wide = [](const std::string& s) { return tool::ustring(tool::string(s.c_str())); };
  auto narrow = [](const tool::ustring& s) { return std::string(tool::to_utf8(s.chars()).c_str()); };
  struct Row {
    const char* why;
    int mode;
    std::vector<std::string> keys;
    std::vector<std::string> want;
  } rows[] = {
      {"the starting file comes back", 0, {"Return"}, {dir + "/b.txt"}},
      {"every file of a multiple choice", 1, {"ctrl+a", "Return"}, {dir + "/a.txt", dir + "/b.txt", dir + "/c.txt"}},
  };
  int n = 0;
  for (const Row& r : rows) {
    const std::string title = "Pick " + std::to_string(++n);
    std::thread user = answer(title, r.keys);
    const tool::array<tool::ustring> got =
        w->ask_file_name(r.mode, wide(title), wide(r.mode == 1 ? dir + "/" : dir + "/b.txt"), nullptr, wide("All|*"));
    user.join();
    std::vector<std::string> paths;
    for (const tool::ustring& p : got) paths.push_back(narrow(p));
    EXPECT_EQ(paths, r.want) << r.why;
    EXPECT_TRUE(IsWindowEnabled(h)) << r.why << ": the owner is enabled again";
  }
  std::thread user = answer("Folder", {"Return"});
  tool::ustring folder = wide(dir);
  const bool chosen = w->ask_folder(wide("Folder"), folder);
  user.join();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(narrow(folder), dir);
  // Escape cancels: nothing comes back
  std::thread cancel = answer("Pick cancelled", {"Escape"});
  EXPECT_EQ(w->ask_file_name(0, wide("Pick cancelled"), wide(dir + "/b.txt"), nullptr, wide("All|*")).length(), 0);
  cancel.join();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A picture of the monitor holds what the screen shows: the page's
// background where the window is; an index beyond the list gives none.
TEST_F(X11EngineWindow, MonitorSnapshotShowsTheScreen) {
  open("<html style='background-color: rgb(32, 128, 192)'><body></body></html>");
  pump_until([] { return screen_pixel(130, 100) == 0x2080C0; }, std::chrono::seconds(5));
  tool::handle<gool::image> shot = mswin::monitor_snapshot(0);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->dimension(), gool::sizei(400, 300));
  tool::handle<gool::bitmap> b = shot->render_bitmap(nullptr, shot->dimension(), 0);
  const gool::argb p = b->pixel(130, 100);
  EXPECT_EQ(p.r, 32);
  EXPECT_EQ(p.g, 128);
  EXPECT_EQ(p.b, 192);
  EXPECT_EQ(p.a, 255);
  const gool::argb outside = b->pixel(10, 10);  // left of and above the window
  EXPECT_FALSE(outside.r == 32 && outside.g == 128 && outside.b == 192);
  tool::handle<gool::image> all = mswin::monitor_snapshot(-1);
  ASSERT_TRUE(all) << "the virtual screen";
  EXPECT_EQ(all->dimension(), gool::sizei(400, 300));
  EXPECT_FALSE(mswin::monitor_snapshot(mswin::monitor_count()));
}

// The lock keys answer while they are on, also with the key up; other
// keys only while they are down.
TEST_F(X11EngineWindow, KeyStateOfLockKeys) {
  open("<html><body></body></html>");
  const std::string id = std::to_string(platform::x_window(h));
  xdotool({"windowfocus", "--sync", id});
  pump_until([&] { return GetFocus() == h; }, std::chrono::seconds(2));
  const int16_t caps = html::key_code_of(VK_CAPITAL), letter = html::key_code_of('A');
  ASSERT_NE(caps, 0);
  const bool before = mswin::key_state(caps);
  xdotool({"key", "Caps_Lock"});
  EXPECT_TRUE(pump_until([&] { return mswin::key_state(caps) != before; }, std::chrono::seconds(2)))
      << "Caps Lock toggled";
  xdotool({"key", "Caps_Lock"});
  EXPECT_TRUE(pump_until([&] { return mswin::key_state(caps) == before; }, std::chrono::seconds(2)));
  EXPECT_FALSE(mswin::key_state(letter)) << "a letter key that is up";
  EXPECT_FALSE(mswin::key_state(0)) << "no key has code 0";
}

// Workspaces as the window manager publishes them (the test plays its
// part): without them neither answer is known; the id names the window's
// workspace in the form of a GUID.
TEST_F(X11EngineWindow, VirtualDesktopsOverWorkspaces) {
  open("<html><body></body></html>");
  mswin::application* a = mswin::app();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->enable_virtual_desktops()) << "nobody tells without a window manager";
  EXPECT_TRUE(a->is_window_on_current_desktop(w).is_undefined());
  EXPECT_TRUE(a->window_desktop_id(w).is_undefined());
  auto set_desktop = [&](::Window win, const char* prop, long value) {
    XChangeProperty(own, win, XInternAtom(own, prop, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    XSync(own, False);
  };
  set_desktop(DefaultRootWindow(own), "_NET_CURRENT_DESKTOP", 2);
  EXPECT_TRUE(a->enable_virtual_desktops()) << "asked again";
  EXPECT_TRUE(a->window_desktop_id(w).is_undefined()) << "the window's workspace is not told yet";
  const struct {
    long desktop;
    int on;
    const char* id;
  } rows[] = {
      {2, 1, "{00000002-0000-0000-0000-000000000000}"},
      {11, 0, "{0000000B-0000-0000-0000-000000000000}"},
      {0xFFFFFFFFl, 1, "{FFFFFFFF-0000-0000-0000-000000000000}"},
  };
  for (const auto& r : rows) {
    set_desktop(platform::x_window(h), "_NET_WM_DESKTOP", r.desktop);
    const tool::byte_v on = a->is_window_on_current_desktop(w);
    ASSERT_FALSE(on.is_undefined()) << r.desktop;
    EXPECT_EQ(int(on.val()), r.on) << r.desktop;
    EXPECT_EQ(std::string(tool::to_utf8(a->window_desktop_id(w).to_string().chars()).c_str()), r.id);
  }
  XDeleteProperty(own, DefaultRootWindow(own), XInternAtom(own, "_NET_CURRENT_DESKTOP", False));
  XSync(own, False);
}

// The automation client of this process finds a real window's button by
// its name, walking the tree from the root the window answers for -25,
// and invokes it: the page's script repaints the page. With the option off
// the same request answers nothing and marks an accessibility client.
TEST_F(X11EngineWindow, AnAutomationClientInvokesAButtonByName) {
  html::options().ui_automation = true;
  h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 30, 40, 200, 120, nullptr, u"automation");
  ASSERT_NE(h, nullptr);
  w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
  const std::string markup =
      "<html><head><style>html { background-color: rgb(40, 160, 80) } html.done { background-color: rgb(200, 40, "
      "40) }</style></head><body><p>Ready</p><button id=go>Paint</button><script>"
      "document.getElementById('go').addEventListener('click', () => "
      "document.documentElement.setAttribute('class', 'done'))</script></body></html>";
  tool::handle<html::request> rq(new html::request(tool::string("file:///app/automation.htm"), html::REQUEST_DOCUMENT));
  rq->data = tool::array<unsigned char>(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())));
  ASSERT_TRUE(w->load_document_from_request(rq));
  ShowWindow(h, SW_SHOWNORMAL);
  InvalidateRect(h, nullptr, FALSE);
  // Shown and painted.
  ASSERT_TRUE(pump_until([] { return screen_pixel(200, 140) == 0x28A050; }, std::chrono::seconds(5)));
  // Laid out: navigation follows the layout's children.
  w->commit_updates(true);

  IRawElementProviderSimple* simple = nullptr;
  ASSERT_EQ(platform::uia_root_of_window(h, &simple), S_OK);
  IRawElementProviderFragment* node = nullptr;
  simple->QueryInterface(IRawElementProviderFragment::iid, reinterpret_cast<void**>(&node));
  simple->Release();
  ASSERT_NE(node, nullptr);
  // Depth first: first child, else the next sibling of the nearest
  // element that has one; the parent of every element is the root, so the
  // walk keeps its own trail.
  std::vector<IRawElementProviderFragment*> trail;
  IRawElementProviderSimple* button = nullptr;
  std::string seen;
  for (int steps = 0; steps < 200 && node && !button; ++steps) {
    IRawElementProviderSimple* as_simple = nullptr;
    node->QueryInterface(IRawElementProviderSimple::iid, reinterpret_cast<void**>(&as_simple));
    VARIANT name, type;
    VariantInit(&name);
    VariantInit(&type);
    as_simple->GetPropertyValue(30005, &name);
    as_simple->GetPropertyValue(30003, &type);
    const bool found = name.vt == VT_BSTR && std::u16string(name.bstrVal) == u"Paint" && type.lVal == 50000;
    seen += std::to_string(type.lVal) + (name.vt == VT_BSTR ? ":" + platform::to_utf8(name.bstrVal) : "") + " ";
    VariantClear(&name);
    if (found) {
      button = as_simple;
      break;
    }
    as_simple->Release();
    IRawElementProviderFragment* next = nullptr;
    node->Navigate(NavigateDirection_FirstChild, &next);
    if (next) {
      trail.push_back(node);
      node = next;
      continue;
    }
    for (;;) {
      next = nullptr;
      node->Navigate(NavigateDirection_NextSibling, &next);
      node->Release();
      node = next;
      if (node || trail.empty()) break;
      node = trail.back();
      trail.pop_back();
    }
  }
  for (IRawElementProviderFragment* f : trail) f->Release();
  if (node) node->Release();
  ASSERT_NE(button, nullptr) << "no element named Paint: " << seen;
  IUnknown* pattern = nullptr;
  ASSERT_EQ(button->GetPatternProvider(10000, &pattern), S_OK);
  ASSERT_NE(pattern, nullptr);
  IInvokeProvider* invoke = nullptr;
  ASSERT_EQ(pattern->QueryInterface(IInvokeProvider::iid, reinterpret_cast<void**>(&invoke)), S_OK);
  EXPECT_EQ(invoke->Invoke(), S_OK);
  invoke->Release();
  pattern->Release();
  button->Release();
  html::document* d = w->doc();
  ASSERT_NE(d, nullptr);
  // The page's script marked the root, and the window shows the new look.
  EXPECT_TRUE(pump_until([&] { return d->attributes.get(gool::symbol_of(tool::string("class"))) == u"done"; },
                         std::chrono::seconds(5)));
  // A window without a back end paints the page's background when it is
  // asked to repaint.
  InvalidateRect(h, nullptr, FALSE);
  EXPECT_TRUE(pump_until([] { return screen_pixel(200, 140) == 0xC82828; }, std::chrono::seconds(5)))
      << std::hex << screen_pixel(200, 140);
  write_screen("automation_invoked.png");

  html::options().ui_automation = false;
  bool handled = true;
  EXPECT_EQ(mswin::window::process_message(h, WM_GETOBJECT, 0, LPARAM(UiaRootObjectId), &handled), 0);
  EXPECT_FALSE(handled);
  EXPECT_TRUE(w->msaa_client);
}

// A touch machine without a keyboard starts the registered on-screen
// keyboard, and the hide request closes its window, another program's,
// found by its class.
TEST_F(X11EngineWindow, TheTouchKeyboardStartsAndItsWindowCloses) {
  platform::display_facts facts = platform::current_display_facts();
  facts.digitizer = 0x41;
  platform::display_test::set_facts(&facts);
  const std::string list = "/tmp/dravin_no_keyboards_" + std::to_string(getpid());
  std::ofstream(list) << "I: Bus=0019 Vendor=0000 Product=0001 Version=0000\nH: Handlers=kbd event0\nB: EV=3\n\n";
  platform::set_input_devices_path(list);
  platform::registry_test::set_touch_keyboard_command(platform::to_utf16(FAKE_TOUCH_KEYBOARD));
  mswin::reset_touch_keyboard_path();
  EXPECT_EQ(FindWindowW(u"IPTip_Main_Window", nullptr), nullptr);
  EXPECT_TRUE(mswin::show_touch_keyboard());
  HWND keyboard = nullptr;
  EXPECT_TRUE(pump_until([&] { return (keyboard = FindWindowW(u"IPTip_Main_Window", nullptr)) != nullptr; },
                         std::chrono::seconds(5)));
  EXPECT_TRUE(platform::is_foreign_window(keyboard));
  EXPECT_TRUE(IsWindow(keyboard));
  write_screen("touch_keyboard_shown.png");
  mswin::hide_touch_keyboard();
  EXPECT_TRUE(pump_until([&] { return !IsWindow(keyboard); }, std::chrono::seconds(5)));
  EXPECT_EQ(FindWindowW(u"IPTip_Main_Window", nullptr), nullptr);
  platform::display_test::set_facts(nullptr);
  platform::set_input_devices_path("");
  platform::registry_test::reset();
  mswin::reset_touch_keyboard_path();
  std::remove(list.c_str());
}

// What a touch target makes of gestures: "code @device" lines; at a start
// the element takes the gestures the test lets it accept.
struct touch_target : html::ctl {
  explicit touch_target(std::vector<std::string>* log) : html::ctl(html::EVENT_GROUP_GESTURE), log(log) {}
  bool on_gesture(html::view&, html::element* e, html::event_gesture& evt) override {
    if (evt.is_sinking()) return false;
    std::string line = std::to_string(evt.event_code());
    if (evt.event_code() == html::GESTURE_CODE_PAN)
      line += " " + std::to_string(int(std::lround(evt.params.delta.x))) + "," +
              std::to_string(int(std::lround(evt.params.delta.y)));
    log->push_back(line + " @" + std::to_string(evt.device));
    if (evt.event_code() != html::GESTURE_CODE_START) return false;
    e->pan_directions |= accepts;
    return true;
  }
  std::vector<std::string>* log;
  uint8_t accepts = 0;
};

// Touch contacts over a real window, from synthesized XInput2 events (the
// server has no touch device) through the pointer messages and the
// manipulation manager to the view: every pointer-down presses; the first
// contact in contact starts a gesture at the cursor, a second one does not;
// a pan reaches the page only when the start was accepted (else the lift
// ends the gesture), and follows the
// contacts' centroid along the rail it locked to; lifting the last contact
// ends the pan and the gesture. A touchpad's contact starts a gesture from
// its hit test.
TEST_F(X11EngineWindow, TouchContactsBecomeTheViewsGestures) {
  open("<html><body><div id=b style='height:100px'></div></body></html>");
  html::element* b = el("b");
  std::vector<std::string> got;
  tool::handle<touch_target> target(new touch_target(&got));
  b->behaviors = target.ptr();
  // The cursor rests over the element: gestures go there.
  w->table.hits = {{b, html::recti(0, 0, 200, 120)}};
  ASSERT_TRUE(w->manipulation.pan_viewport && w->manipulation.zoom_viewport);
  const html::sizei dpi = w->get_ppi();
  ASSERT_EQ(dpi.x, 96) << "the server's resolution, so pans in pixels are DIPs";
  xdotool({"mousemove", "130", "100"});
  ASSERT_TRUE(pump_until([] {
    POINT p{};
    return GetCursorPos(&p) && p.x == 130 && p.y == 100;
  }));
  ASSERT_TRUE(pump_until([&] { return w->hover_element.ptr() == b; }));
  platform::reset_touch_pointers();
  platform::set_touch_device_kind(12, PT_TOUCH);
  platform::set_touch_device_kind(13, PT_TOUCHPAD);
  auto feed = [&](int evtype, int touch, double x, double y, int source = 12) {
    ASSERT_TRUE(platform::translate_touch_event(
        dravin_test::touch_event(own, evtype, source, touch, platform::x_window(h), x, y)));
    MSG m;
    ASSERT_TRUE(pump_until([&] { return !PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE); }));
  };
  using lines = std::vector<std::string>;

  // Nothing accepted: a press and a start, then the moves go nowhere.
  feed(XI_TouchBegin, 1, 100, 100);
  feed(XI_TouchUpdate, 1, 110, 100);
  feed(XI_TouchUpdate, 1, 150, 100);
  feed(XI_TouchEnd, 1, 150, 100);
  EXPECT_EQ(got, (lines{"2 @2", "0 @2", "1 @2"})) << "the lift ends a gesture no viewport ran";
  EXPECT_EQ(w->touch_gesture_active.val(), 0);
  EXPECT_EQ(w->last_mouse_pos, gool::geom::point_t<int>(100, 60)) << "the cursor in client coordinates";
  EXPECT_EQ(w->manipulation.contacts.length(), 0);

  // Pans accepted: one finger, then a second that starts nothing more.
  got.clear();
  target->accepts = html::PAN_HORIZONTAL | html::PAN_VERTICAL;
  feed(XI_TouchBegin, 2, 100, 100);
  feed(XI_TouchUpdate, 2, 100, 90);
  feed(XI_TouchUpdate, 2, 102, 60);
  feed(XI_TouchBegin, 3, 200, 100);
  feed(XI_TouchUpdate, 3, 200, 100);
  EXPECT_EQ(w->manipulation.contacts.length(), 2);
  feed(XI_TouchUpdate, 2, 104, 40);
  feed(XI_TouchUpdate, 3, 204, 80);
  // Quick enough to fling: the pan end comes as a swipe.
  w->gesture_start_ticks = w->get_ticks();
  feed(XI_TouchEnd, 3, 204, 80);
  feed(XI_TouchEnd, 2, 104, 40);
  EXPECT_EQ(got, (lines{"2 @2", "0 @2", "3 0,-30 @2", "2 @2", "3 0,-10 @2", "3 0,-10 @2", "4 @2", "1 @2"}))
      << "the rail holds x; the zoom viewport took no contact";
  EXPECT_EQ(w->manipulation.contacts.length(), 0);

  // A touchpad: its hit test starts the gesture.
  got.clear();
  feed(XI_TouchBegin, 4, 120, 100, 13);
  feed(XI_TouchUpdate, 4, 120, 130, 13);
  feed(XI_TouchEnd, 4, 120, 130, 13);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "0 @5");
  EXPECT_EQ(got[1], "3 0,30 @5");
  b->behaviors = nullptr;
  platform::reset_touch_pointers();
}

}  // namespace
