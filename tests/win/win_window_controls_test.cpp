// The frame controls of a window whose document draws its own frame: the
// style words they write and give back, the parts of the frame named by
// roles, and the accent colour read from the desktop's settings (the
// registry's test entry stands for the desktop). Headless windows; the
// process forces the no-display mode before the first window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_window_frame_ctl.h"
#include "engine/html/dom/html_document.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_printers.h"
#include "engine/win/win_registry_key.h"
#include "engine/win/win_window.h"
#include "engine/win/win_window_controls.h"
#include "platform/registry/pl_registry.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"
#include "tests/support/window_loop.h"

namespace {

using dravin_test::recording_window;

class WindowControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  void open(DWORD style, DWORD ex_style, uint16_t type, const std::string& markup = "<html><body></body></html>") {
    h = mswin::create_window(ex_style, style, 10, 20, 200, 100, nullptr, u"test");
    ASSERT_NE(h, nullptr);
    w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
    w->set_window_type(type);
    doc = dravin_test::parse(markup, w);
    w->set_doc(doc);
  }
  void TearDown() override {
    if (h && IsWindow(h)) DestroyWindow(h);
    doc = nullptr;
    w = nullptr;
    platform::registry_test::reset();
    mswin::accent_colour = gool::argb::transparent();
  }
  DWORD style() const { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }
  DWORD ex_style() const { return DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE)); }

  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
};

// The styles a custom frame writes, and those it gives back. Every row
// starts from a standard frame window's style words.
TEST_F(WindowControls, StylesOfACustomFrameAndBack) {
  constexpr DWORD standard = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  struct Row {
    const char* why;
    uint16_t type;
    int frame;
    const char* markup;
    DWORD ex_before;
    DWORD style, ex;  // while the custom frame is on
    bool layered;
  } rows[] = {
      {"a frame window loses caption, menu, sizing frame and both boxes and becomes a popup", html::WINDOW_FRAME, 2,
       "<html></html>", 0, WS_POPUP | WS_VISIBLE, 0, false},
      {"a minimize button keeps the minimize box alone", html::WINDOW_FRAME, 2,
       "<html><b role=window-minimize></b></html>", 0, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX, 0, false},
      {"the short names count too", html::WINDOW_FRAME, 3,
       "<html><b role=window-max></b><b role=window-min></b></html>", 0,
       WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, false},
      {"a transparent frame makes the window layered", html::WINDOW_FRAME, 1, "<html></html>", 0, WS_POPUP | WS_VISIBLE,
       WS_EX_LAYERED, true},
      {"a tool window gets the tool-window bit", html::WINDOW_TOOL, 2, "<html></html>", 0, WS_POPUP | WS_VISIBLE,
       WS_EX_TOOLWINDOW, false},
      {"a dialog does not", html::WINDOW_DIALOG, 2, "<html></html>", 0, WS_POPUP | WS_VISIBLE, 0, false},
      {"the kept extended bits stay, others go", html::WINDOW_FRAME, 2, "<html></html>",
       WS_EX_TOPMOST | WS_EX_APPWINDOW | WS_EX_NOACTIVATE, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST | WS_EX_APPWINDOW,
       false},
      {"the extended frame keeps the standard styles", html::WINDOW_FRAME, 4, "<html></html>", WS_EX_NOACTIVATE,
       standard, WS_EX_NOACTIVATE, false},
  };
  for (const Row& r : rows) {
    open(standard, r.ex_before, r.type, r.markup);
    w->set_frame_type(r.frame);
    EXPECT_EQ(style(), r.style) << r.why;
    EXPECT_EQ(ex_style(), r.ex) << r.why;
    EXPECT_EQ(w->is_layered(), r.layered) << r.why;
    ASSERT_TRUE(w->frame_controls) << r.why;
    EXPECT_EQ(w->first_window_behavior(), static_cast<html::ctl*>(w->frame_controls.ptr())) << r.why;
    w->set_frame_type(0);
    EXPECT_EQ(style(), standard) << r.why << " (given back)";
    EXPECT_EQ(ex_style(), r.ex_before) << r.why << " (given back)";
    EXPECT_FALSE(w->is_layered()) << r.why << " (given back)";
    EXPECT_FALSE(w->frame_controls) << r.why;
    EXPECT_EQ(w->first_window_behavior(), nullptr) << r.why << ": the controls left the window";
    TearDown();
  }
}

// Giving the styles back keeps what changed meanwhile of the visibility
// and of the bits the window may gain later (kept above, application
// window).
TEST_F(WindowControls, RestoringKeepsVisibilityAndLaterBits) {
  open(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, html::WINDOW_FRAME);
  w->set_frame_type(2);
  SetWindowLongPtrW(h, GWL_STYLE, intptr_t(style() & ~WS_VISIBLE));
  SetWindowLongPtrW(h, GWL_EXSTYLE, intptr_t(ex_style() | WS_EX_TOPMOST));
  w->set_frame_type(0);
  EXPECT_EQ(style(), WS_OVERLAPPEDWINDOW | WS_VISIBLE) << "the saved word's own visibility stays";
  EXPECT_EQ(ex_style(), WS_EX_TOPMOST);
}

// A window hidden and shown again with a custom frame keeps the custom
// styles, and the frame's end still gives the first saved words back.
TEST_F(WindowControls, ShownAgainKeepsTheFirstSavedStyles) {
  open(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, html::WINDOW_FRAME);
  w->set_frame_type(2);
  w->show_window(html::WINDOW_HIDDEN);
  SetWindowLongPtrW(h, GWL_STYLE, intptr_t(style() | WS_CAPTION));
  w->show_window(html::WINDOW_SHOWN);
  EXPECT_EQ(style() & WS_CAPTION, 0u) << "applied again on showing";
  EXPECT_TRUE(style() & WS_VISIBLE);
  w->set_frame_type(0);
  EXPECT_EQ(style(), WS_OVERLAPPEDWINDOW | WS_VISIBLE);
}

// A child window keeps its styles whatever the frame type.
TEST_F(WindowControls, ChildWindowsKeepTheirStyles) {
  open(WS_OVERLAPPEDWINDOW, 0, html::WINDOW_FRAME);
  HWND parent = h;
  HWND child = mswin::create_window(0, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, u"child");
  ASSERT_NE(child, nullptr);
  tool::handle<mswin::window> cw = mswin::window_from_hwnd(child);
  cw->set_frame_type(2);
  EXPECT_EQ(DWORD(GetWindowLongPtrW(child, GWL_STYLE)), WS_CHILD | WS_VISIBLE);
  DestroyWindow(child);
}

// The parts of a frame, named by the roles of its elements or of their
// ancestors, as the frame controls answer the window's probe (the window
// is not resizable here, so no edge is in the way).
TEST_F(WindowControls, FramePartsByRole) {
  open(WS_OVERLAPPEDWINDOW, 0, html::WINDOW_FRAME,
       "<html><div id=cap role=window-caption><span id=title>t</span><b id=x role=window-close>x</b>"
       "<b id=mn role=window-min>_</b><b id=mx role=window-maximize>o</b></div><p id=body>b</p>"
       "<i id=corner role=window-corner></i><i id=icon role=window-icon></i><i id=bad role=window-closer></i></html>");
  w->set_frame_type(2);
  w->set_resizable_flag(false);
  ASSERT_TRUE(w->frame_controls);
  struct Row {
    const char* id;
    int code;
    const char* why;
  } rows[] = {
      {"cap", 2, "the caption"},
      {"title", 2, "inside the caption"},
      {"x", 2, "a button role of no hit code of its own is part of the caption"},
      {"mn", 2, "so is minimize"},
      {"mx", 9, "maximize, where the system offers its layouts"},
      {"corner", 17, "the sizing corner"},
      {"icon", 3, "the system menu"},
      {"body", 1, "no role: client"},
      {"bad", 1, "a role that names no part"},
  };
  for (const Row& r : rows) {
    html::element* e = doc->find_by_id(tool::ustring(tool::string(r.id)));
    ASSERT_NE(e, nullptr) << r.id;
    EXPECT_EQ(w->frame_controls->hit_test(*w, doc, html::pointi(50, 10), e), r.code) << r.why;
  }
}

// The probe of the frame through the window procedure: a caption answers
// HTCAPTION once the custom frame is on; where the document names no part
// the window's edges stay sizing borders.
TEST_F(WindowControls, HitTestThroughTheWindow) {
  open(WS_OVERLAPPEDWINDOW, 0, html::WINDOW_FRAME, "<html><div id=cap role=window-caption></div></html>");
  w->set_frame_type(2);
  w->table.hits = {{doc->find_by_id(tool::ustring(u"cap")), html::recti(0, 0, 200, 30)}};
  bool handled = false;
  EXPECT_EQ(mswin::window::process_message(h, WM_NCHITTEST, 0, MAKELPARAM(10 + 100, 20 + 10), &handled), HTCAPTION);
  EXPECT_TRUE(handled);
  EXPECT_EQ(mswin::window::process_message(h, WM_NCHITTEST, 0, MAKELPARAM(10 + 1, 20 + 60), &handled), 10) << "HTLEFT";
}

// The accent colour from the DWM settings: AccentColor (red in the low
// byte), else ColorizationColor (red in bits 16-23), else the highlight
// colour; always opaque, cached until the cache is reset.
TEST_F(WindowControls, AccentColourFromTheSettings) {
  const gool::argb highlight = gool::default_system_color(0xFF00000D);
  struct Row {
    const char* why;
    int64_t accent, colorization;  // -1: absent
    gool::argb want;
  } rows[] = {
      {"AccentColor bytes 10, 31, 78, 255 from the low end", 0xFF4E1F0A, -1, gool::argb(10, 31, 78, 255)},
      {"AccentColor 0 falls to ColorizationColor 78, 31, 10, 196", 0, 0xC40A1F4E, gool::argb(10, 31, 78, 255)},
      {"an absent AccentColor too", -1, 0xC40A1F4E, gool::argb(10, 31, 78, 255)},
      {"no value at all: the highlight colour", 0, -1, highlight},
  };
  for (const Row& r : rows) {
    platform::registry_test::reset();
    mswin::accent_colour = gool::argb::transparent();
    // the key exists once a value is in it
    platform::registry_test::set_dword(mswin::dwm_key_path, u"ColorPrevalence", 1);
    if (r.accent >= 0) platform::registry_test::set_dword(mswin::dwm_key_path, u"AccentColor", DWORD(r.accent));
    if (r.colorization >= 0)
      platform::registry_test::set_dword(mswin::dwm_key_path, u"ColorizationColor", DWORD(r.colorization));
    mswin::registry_key probe(HKEY_CURRENT_USER, mswin::dwm_key_path, KEY_READ);
    ASSERT_TRUE(probe.is_open());
    const gool::argb got = mswin::accent_color_resolver(0xFF000026);
    EXPECT_EQ(got, r.want) << r.why;
  }
  // Cached: a new setting counts only after the cache is reset.
  platform::registry_test::set_dword(mswin::dwm_key_path, u"AccentColor", 0xFF0000FF);
  EXPECT_EQ(mswin::accent_color_resolver(0xFF000026), highlight);
  mswin::accent_colour = gool::argb::transparent();
  EXPECT_EQ(mswin::accent_color_resolver(0xFF000026), gool::argb(255, 0, 0, 255));
  // Every other code is the default resolver's.
  EXPECT_EQ(mswin::accent_color_resolver(0xFF000005), gool::default_system_color(0xFF000005));
}

// A key that cannot be opened answers every read with its default.
TEST_F(WindowControls, RegistryKeyDefaults) {
  mswin::registry_key missing(HKEY_CURRENT_USER, u"Software\\Nothing\\Here", KEY_READ);
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.read_dword(u"AccentColor", 7), 7u);
  platform::registry_test::set_dword(u"software\\some\\key", u"v", 42);
  mswin::registry_key some(HKEY_CURRENT_USER, u"Software\\Some\\Key", KEY_READ);
  ASSERT_TRUE(some.is_open()) << "paths are compared without regard to letter case";
  EXPECT_EQ(some.read_dword(u"V", 0), 42u);
  EXPECT_EQ(some.read_dword(u"w", 5), 5u);
  some.close();
  EXPECT_FALSE(some.is_open());
  EXPECT_EQ(some.read_dword(u"v", 9), 9u);
}

// A left click on a frame button acts once the window's queue runs: the
// close role's button closes the window (a close the document does not
// refuse), a click on the caption's plain part or with another button does
// nothing.
TEST_F(WindowControls, ClickOnTheCloseRoleClosesTheWindow) {
  struct Row {
    const char* why;
    UINT down, up;
    int x;
    bool closes;
  } rows[] = {
      {"the left button over the close role", WM_LBUTTONDOWN, WM_LBUTTONUP, 190, true},
      {"the left button over the plain caption", WM_LBUTTONDOWN, WM_LBUTTONUP, 50, false},
      {"the right button over the close role", WM_RBUTTONDOWN, WM_RBUTTONUP, 190, false},
  };
  for (const Row& r : rows) {
    open(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, html::WINDOW_FRAME,
         "<html><div id=cap role=window-caption><button id=x role=window-close>x</button></div></html>");
    w->set_frame_type(2);
    // the last box holding the point wins: the button lies over the caption
    w->table.hits = {{doc->find_by_id(tool::ustring(u"cap")), html::recti(0, 0, 200, 30)},
                     {doc->find_by_id(tool::ustring(u"x")), html::recti(180, 0, 200, 30)}};
    SendMessageW(h, r.down, r.down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(r.x, 10));
    SendMessageW(h, r.up, 0, MAKELPARAM(r.x, 10));
    const bool closed = dravin_test::pump_until([&] { return !IsWindow(h); }, std::chrono::milliseconds(300));
    EXPECT_EQ(closed, r.closes) << r.why;
    TearDown();
  }
}

}  // namespace

namespace {

// The dialog program's arguments: an argument vector, one filter a label
// and its patterns.
TEST(WindowDialogs, FileDialogArguments) {
  struct Row {
    int mode;
    const char16_t *caption, *initial, *filter;
    std::vector<std::string> want;
  } rows[] = {
      {0, u"", u"", u"", {"zenity", "--file-selection"}},
      {1,
       u"Pick",
       u"/a b/c.txt",
       u"All Files (*.*)|*.*",
       {"zenity", "--file-selection", "--multiple", "--separator=\n", "--title=Pick", "--filename=/a b/c.txt",
        "--file-filter=All Files (*.*) | *.*"}},
      {2,
       u"",
       u"x.htm",
       u"HTML|*.htm;*.html|Text|*.txt",
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=x.htm",
        "--file-filter=HTML | *.htm *.html", "--file-filter=Text | *.txt"}},
      {0, u"$(rm -rf /)", u"", u"", {"zenity", "--file-selection", "--title=$(rm -rf /)"}},
  };
  for (const Row& r : rows) {
    const tool::array<tool::string> got = mswin::file_dialog_arguments(
        r.mode, tool::ustring(r.caption), tool::ustring(r.initial), tool::ustring(r.filter));
    std::vector<std::string> args;
    for (const tool::string& a : got) args.emplace_back(a.c_str());
    EXPECT_EQ(args, r.want);
  }
}

// The print setup list: the printers as rows after "--", so a name that
// looks like an option ("--odd") stays a row; no shell meets the names.
TEST(WindowDialogs, PrinterChooserArguments) {
  std::vector<std::string> args;
  for (const tool::string& a : mswin::printer_chooser_arguments({u"lab", u"--odd", u"$(x) \u00fc"}))
    args.emplace_back(a.c_str());
  EXPECT_EQ(args,
            (std::vector<std::string>{"zenity", "--list", "--title=Print Setup", "--text=Printer", "--column=Printer",
                                      "--hide-header", "--", "lab", "--odd", "$(x) \xc3\xbc"}));
}

// The loop's modes without input: one step of an empty queue goes on, a
// quit met ends the call and goes back on the queue, other modes and a
// window without a document answer false.
TEST_F(WindowControls, EventLoopModes) {
  open(WS_OVERLAPPEDWINDOW, 0, html::WINDOW_FRAME);
  bool ok = false;
  EXPECT_TRUE(w->run_event_loop(1, ok));
  EXPECT_TRUE(ok);
  EXPECT_FALSE(w->run_event_loop(5, ok));
  PostMessageW(h, WM_USER, 0, 0);
  PostQuitMessage(7);
  EXPECT_FALSE(w->run_event_loop(2, ok)) << "a quit ends the loop";
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT)) << "and is queued again";
  EXPECT_EQ(int(m.wParam), 7);
  w->set_doc(nullptr);
  EXPECT_FALSE(w->run_event_loop(1, ok)) << "no document";
}

}  // namespace
