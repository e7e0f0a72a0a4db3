// The Direct2D back end's windows and popups on a private X server (Xvfb):
// a document painted through d2d::window reaches the screen; device loss
// and a failing hardware device are answered as the window promises (the
// layer's test entry makes an EndDraw fail); the failure report names the
// element being drawn; the tints; the popup's graphics mode by platform
// version; a popup drawing its element; a typed key moving a class between
// positioned cells at the cost of what it changed. Each shot is written as a PNG
// ($DRAVIN_TEST_PNG_DIR or $TMPDIR) to look at.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_popup.h"
#include "engine/d2d/d2d_window.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_key_codes.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_timers.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_application.h"
#include "engine/win/win_registration.h"
#include "platform/d2d/pl_d2d_test.h"
#include "platform/display/pl_display.h"
#include "platform/gdi/pl_gdi.h"
#include "platform/kernel/pl_command_line.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/d2d/d2d_x11_suite.h"
#include "tests/support/event_recorder.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace {

// Red across the top 40 rows; then the div#main.box, blue, 50 wide.
const char* const page =
    "<html style='background-color: rgb(255,255,255)'><body style='margin:0'>"
    "<div style='height:40px; background-color: rgb(200,40,40)'></div>"
    "<div id=main class=box style='height:20px; width:50px; background-color: rgb(40,40,200)'></div>"
    "</body></html>";
constexpr unsigned long RED = 0xC82828, BLUE = 0x2828C8, WHITE = 0xFFFFFF;
constexpr int X0 = 30, Y0 = 40, W = 160, H = 100;

std::string png_path(const std::string& name) {
  const char* dir = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!dir) dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name + ".png";
}

// A window that counts the graphics it makes (one per attempt after a
// failure); while `losses` is above 0 each new graphics' first frame is
// made to fail with `code`.
struct counting_window : d2d::window {
  explicit counting_window(const mswin::window_params& p) : d2d::window(p) {}
  d2d::graphics* d2d_graphics() override {
    if (_gfx) return _gfx.ptr();
    ++requests;
    asked_mode = gfx_mode;
    if (no_graphics) return nullptr;
    d2d::graphics* g = d2d::window::d2d_graphics();
    if (g && losses > 0) {
      --losses;
      platform::d2d_test::fail_next_end_draw(code);
    }
    return g;
  }
  // The host's hearing of a graphics failure, and the element timers that
  // fired (each once: the handler answers false).
  void on_graphics_failure() override { ++failures_heard; }
  bool element_on_timer(html::element*, html::timer_def&) override {
    ++timers_fired;
    return false;
  }
  int requests = 0, losses = 0, asked_mode = 0, failures_heard = 0, timers_fired = 0;
  bool no_graphics = false;
  HRESULT code = S_OK;
};

// What the engine writes to the host's debug output.
struct captured_output {
  captured_output() {
    previous = tool::get_debug_output(&previous_param);
    tool::set_debug_output(this, [](void* p, uint32_t, uint32_t, const char16_t* t, uint32_t n) {
      static_cast<captured_output*>(p)->text += tool::string(tool::ustring(tool::slice<char16_t>(t, n))).c_str();
    });
  }
  ~captured_output() { tool::set_debug_output(previous_param, previous); }
  std::string text;
  tool::debug_output_func previous;
  void* previous_param = nullptr;
};

class D2dWindowOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { own = d2d_test::start_x11_suite(server, u"d2d-window-test", true); }
  void SetUp() override {
    if (const char* why = d2d_test::x11_suite_unavailable(own)) GTEST_SKIP() << why;
    ASSERT_NE(d2d::app(), nullptr) << "the Direct2D application is the process's";
  }
  void TearDown() override {
    platform::d2d_test::reset();
    if (w) w->attach(0);
    if (h && IsWindow(h)) DestroyWindow(h);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
    doc = nullptr;
    w = nullptr;
  }
  // A shown native window of a plain class with a counting window over it
  // and the page as its document.
  void open() {
    h = CreateWindowExW(0, u"d2d-window-test", u"d2d", WS_POPUP, X0, Y0, W, H, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    dravin_test::pump_until([&] { return d2d_test::viewable(own, h); }, std::chrono::seconds(5));
    mswin::window_params p;
    w = new counting_window(p);
    w->attach(uintptr_t(h));
    doc = dravin_test::parse(page, w);
    w->set_doc(doc);
  }
  // A shown window the Direct2D application makes, with the page as its
  // document; null when the application made another kind.
  static tool::handle<d2d::window> application_window(HWND& made, DWORD style, const html::recti& at,
                                                      const char* page_text, tool::handle<html::document>& d) {
    made = mswin::create_window(0, style, at.left(), at.top(), at.width(), at.height(), nullptr, u"page");
    if (!made) return nullptr;
    tool::handle<d2d::window> dw = dynamic_cast<d2d::window*>(mswin::window_from_hwnd(made).ptr());
    if (!dw) return nullptr;
    d = dravin_test::parse(page_text, dw);
    dw->set_doc(d);
    ShowWindow(made, SW_SHOWNORMAL);
    return dw;
  }
  static unsigned long pixel(int x, int y) { return dravin_test::screen_pixel(own, X0 + x, Y0 + y); }
  void expect_page_on_screen(const char* name) {
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
    dravin_test::write_screen(own, png_path(name).c_str(), X0, Y0, W, H);
    const struct {
      int x, y;
      unsigned long rgb;
    } probes[] = {{5, 5, RED}, {150, 35, RED}, {10, 50, BLUE}, {49, 59, BLUE}, {50, 50, WHITE}, {100, 90, WHITE}};
    for (const auto& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << name << " at " << p.x << "," << p.y;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  HWND h = nullptr;
  tool::handle<counting_window> w;
  tool::handle<html::document> doc;
};

// The platform's windows of the Direct2D application are d2d::window and
// paint their document; without a hardware device the mode is WARP.
TEST_F(D2dWindowOnX11, TheApplicationsWindowPaintsItsDocument) {
  HWND made = mswin::create_window(0, WS_OVERLAPPEDWINDOW, X0, Y0, W, H, nullptr, u"page");
  ASSERT_NE(made, nullptr);
  tool::handle<d2d::window> dw = dynamic_cast<d2d::window*>(mswin::window_from_hwnd(made).ptr());
  ASSERT_NE(dw, nullptr) << "the Direct2D application makes d2d::window";
  tool::handle<html::document> d = dravin_test::parse(page, dw);
  dw->set_doc(d);
  ShowWindow(made, SW_SHOWNORMAL);
  dravin_test::pump_until([&] { return d2d_test::viewable(own, made); }, std::chrono::seconds(5));
  EXPECT_TRUE(dw->render_window(0, html::recti()));
  EXPECT_EQ(dw->backend_kind(), 2);
  EXPECT_EQ(dw->backend_name(), tool::ustring(u"direct2d-warp"));
  RECT cr{};
  GetClientRect(made, &cr);
  POINT o{0, 0};
  ClientToScreen(made, &o);
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
  dravin_test::write_screen(own, png_path("d2d_window_application").c_str(), o.x, o.y, cr.right, cr.bottom);
  EXPECT_EQ(dravin_test::screen_pixel(own, o.x + 5, o.y + 5), RED);
  EXPECT_EQ(dravin_test::screen_pixel(own, o.x + 10, o.y + 50), BLUE);
  EXPECT_EQ(dravin_test::screen_pixel(own, o.x + 60, o.y + 50), WHITE);
  DestroyWindow(made);
}

// Cells placed absolutely in a sheet, one of them of the class sel (blue):
// the Right key, typed through the X server's test extension into a window
// of the kind the Direct2D application makes (the host's), moves the class
// to the next cell, and the frame that shows it reads as many stacking
// items with 10,000 cells as with 100. The sheet's own listener moves the
// class, as a page's key handler would. The window shows the first rows
// only, so both sizes show the same cells.
TEST_F(D2dWindowOnX11, AKeyMovingAClassBetweenCellsReadsTheSameStackingItemsAt100And10000) {
  constexpr unsigned long GREY = 0xC8C8C8;
  const auto run = [&](int cells) -> uint64_t {
    std::string page =
        "<html><head><style>.c{position:absolute; width:38px; height:18px; background-color:rgb(200,200,200)}"
        " .sel{background-color:rgb(40,40,200)}</style></head>"
        "<body style='margin:0; background-color:rgb(255,255,255)'><div id=sheet style='position:relative'>";
    for (int i = 0; i < cells; ++i)
      page += "<div id=c" + std::to_string(i) + " class='c" + (i == 11 ? " sel" : "") +
              "' style='left:" + std::to_string(40 * (i % 10)) + "px; top:" + std::to_string(20 * (i / 10)) +
              "px'></div>";
    page += "</div></body></html>";
    HWND made = nullptr;
    tool::handle<html::document> d;
    tool::handle<d2d::window> dw =
        application_window(made, WS_POPUP, html::recti(X0, Y0, X0 + W, Y0 + H), page.c_str(), d);
    EXPECT_NE(dw, nullptr) << "the Direct2D application makes d2d::window";
    if (!dw) return 0;
    html::element* sheet = d->find_by_id(tool::ustring(u"sheet"));
    SetForegroundWindow(made);
    SetFocus(made);
    dw->focus_element = sheet;
    // Shown, painted, and the key's target is the window.
    EXPECT_TRUE(dravin_test::pump_until(
        [&] { return d2d_test::viewable(own, made) && pixel(50, 30) == BLUE && !GetUpdateRect(made, nullptr, FALSE); },
        std::chrono::seconds(10)))
        << cells << " cells: the first frame";
    // The listener comes after the first frame, whose styles would detach
    // a behavior the page does not name.
    int at = 11;
    dravin_test::event_log log;
    tool::handle<dravin_test::recording_behavior> keys(
        dravin_test::record_on(sheet, "sheet", &log, html::EVENT_GROUP_KEY));
    keys->on_event = [&](html::event& evt) {
      auto& k = static_cast<html::event_key&>(evt);
      if (evt.is_sinking() || evt.event_code() != html::KEY_DOWN || k.get_key_code() != html::KEY_ARROW_RIGHT) return;
      const auto cell = [&](int i) {
        return d->find_by_id(tool::ustring(tool::string(("c" + std::to_string(i)).c_str())));
      };
      html::set_attr(cell(at), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"c"), dw.ptr());
      ++at;
      html::set_attr(cell(at), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"c sel"), dw.ptr());
    };
    XSetInputFocus(own, platform::x_window(made), RevertToParent, CurrentTime);
    XSync(own, False);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
    const uint64_t before = html::stacking_items_read;
    dravin_test::xdotool({"key", "Right"});
    EXPECT_TRUE(dravin_test::pump_until(
        [&] { return at == 12 && pixel(90, 30) == BLUE && !GetUpdateRect(made, nullptr, FALSE); },
        std::chrono::seconds(10)))
        << cells << " cells: the key and the frame after it";
    const uint64_t read = html::stacking_items_read - before;
    dravin_test::write_screen(own, png_path("d2d_cells_" + std::to_string(cells)).c_str(), X0, Y0, W, H);
    EXPECT_EQ(pixel(50, 30), GREY) << cells << " cells: the class left the first cell";
    EXPECT_EQ(pixel(90, 30), BLUE) << cells << " cells: the next cell has it";
    EXPECT_EQ(pixel(130, 30), GREY) << cells << " cells";
    EXPECT_EQ(pixel(39, 30), WHITE) << cells << " cells: the gap between cells";
    sheet->behaviors = keys->next;
    DestroyWindow(made);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
    return read;
  };
  const uint64_t few = run(100), many = run(10000);
  EXPECT_GT(few, 0u) << "the frame read some items";
  EXPECT_LE(many, few + 8) << "stacking items read: " << few << " with 100 cells";
}

// Device loss and failing devices over the main paint: the attempts, the
// answer, the mode after and what reached the screen.
TEST_F(D2dWindowOnX11, DeviceLossRows) {
  struct row {
    HRESULT code;
    int losses;
    bool hardware;
    int requests;    // graphics made by the paint
    int mode_asked;  // by the last graphics made
    bool painted;
    const char* why;
  } rows[] = {
      {D2DERR_RECREATE_TARGET, 0, false, 1, 2, true, "no failure: one attempt"},
      {D2DERR_RECREATE_TARGET, 1, false, 2, 2, true, "one loss: a new graphics repaints"},
      {D2DERR_RECREATE_TARGET, 3, false, 3, 2, false, "three losses: three attempts, true, no frame"},
      {DXGI_ERROR_DEVICE_REMOVED, 1, true, 1, 2, true, "hardware failure then success: WARP repaints"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    platform::d2d_test::offer_hardware_device(r.hardware);
    mswin::gfx_backend_mode = r.hardware ? 3 : 2;
    open();
    w->code = r.code;
    // Blank the window first, so that only a successful frame paints.
    XSetWindowBackground(own, platform::x_window(h), BlackPixel(own, DefaultScreen(own)));
    XClearWindow(own, platform::x_window(h));
    XSync(own, False);
    w->losses = r.losses;
    if (r.hardware) {
      ASSERT_NE(w->d2d_graphics(), nullptr);
      EXPECT_EQ(w->backend_kind(), 3) << "a hardware graphics first";
      w->requests = 0;
      w->losses = r.losses - 1;
      platform::d2d_test::fail_next_end_draw(r.code);
    }
    // A small rectangle: every repaint after a failure takes the whole area.
    EXPECT_TRUE(w->render_window(0, html::recti(0, 0, 20, 20)));
    EXPECT_EQ(w->requests, r.requests);
    EXPECT_EQ(w->asked_mode, r.mode_asked);
    // The mode is what the new graphics can be.
    if (w->_gfx) EXPECT_EQ(w->backend_name(), tool::ustring(d2d::backend_mode_name(w->_gfx->backend_kind())));
    if (r.painted) {
      ASSERT_TRUE(w->_gfx);
      const bool failed = r.losses > 0;
      EXPECT_EQ(w->_gfx->box(), failed ? html::recti(0, 0, W, H) : html::recti(0, 0, 20, 20))
          << "after a failure the whole area is painted";
      if (failed) expect_page_on_screen(("d2d_window_loss_" + std::to_string(&r - rows)).c_str());
    } else {
      EXPECT_TRUE(w->_gfx.is_null());
      EXPECT_NE(pixel(5, 5), RED) << "no frame was shown";
    }
    TearDown();
  }
  mswin::gfx_backend_mode = 2;
}

// A failure in software mode is reported with the element being drawn and
// its ancestors, asserted, and the frame abandoned.
TEST_F(D2dWindowOnX11, ASoftwareFailureNamesTheElement) {
  mswin::gfx_backend_mode = 2;
  open();
  w->code = DXGI_ERROR_DEVICE_REMOVED;
  w->losses = 1;
  captured_output out;
  dravin_test::report_recorder reports;
  EXPECT_TRUE(w->render_window(0, html::recti()));
  EXPECT_TRUE(reports.only("false"));
  EXPECT_EQ(w->requests, 1) << "no retry in software mode";
  EXPECT_EQ(out.text, "Drawing failure on DOM element:\n\t<div#main.box>\tin <body>\tin <html>");
  EXPECT_TRUE(w->_gfx.is_null()) << "the graphics is dropped";
}

// Painting with an element, or without one (the whole document), outside
// the platform's paint; an element of another view is refused.
TEST_F(D2dWindowOnX11, RenderNowDrawsTheDocumentOrTheElement) {
  mswin::gfx_backend_mode = 2;
  open();
  EXPECT_TRUE(w->render_now(nullptr, false));
  expect_page_on_screen("d2d_window_render_now");
  EXPECT_EQ(w->presented.val(), 1);
  tool::handle<html::document> other = dravin_test::parse(page, nullptr);
  EXPECT_FALSE(w->render_now(other->find_by_id(u"main"), false));
  // A lost device during it: a new graphics draws the frame.
  w->code = D2DERR_RECREATE_TARGET;
  w->losses = 1;
  EXPECT_TRUE(w->render_now(nullptr, false));
  EXPECT_EQ(w->gfx_mode, 2);
}

// A context menu of a Direct2D window is a d2d::popup drawing the menu
// element, its box at the popup's corner; a layered one goes through the
// off-screen graphics to the layered update.
TEST_F(D2dWindowOnX11, AContextMenuPaintsThroughItsPopup) {
  HWND made = nullptr;
  tool::handle<html::document> d;
  tool::handle<d2d::window> dw = application_window(
      made, WS_OVERLAPPEDWINDOW, html::recti(X0, Y0, X0 + W, Y0 + H),
      "<html><body><menu id=ctx class=context style='display:block; width:60px; height:40px; margin:0;"
      " padding:0; background-color: rgb(40,40,200)'><li style='height:10px; background-color: rgb(200,40,40)'>"
      "</li></menu></body></html>",
      d);
  ASSERT_NE(dw, nullptr);
  dw->render_window(0, html::recti());
  html::element* menu = d->find_by_id(tool::ustring(u"ctx"));
  ASSERT_NE(menu, nullptr);
  for (bool layered : {false, true}) {
    SCOPED_TRACE(layered ? "layered" : "plain");
    menu->state.set_popup(true);
    mswin::popup* p = dw->create_popup_window(menu, nullptr, html::recti(250, 200, 310, 240), 0, 1, layered);
    ASSERT_NE(p, nullptr);
    auto* dp = dynamic_cast<d2d::popup*>(p);
    ASSERT_NE(dp, nullptr) << "a d2d::window's popups are d2d::popup";
    if (layered) {
      EXPECT_TRUE(GetWindowLongPtrW(dp->handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
      dravin_test::report_recorder reports;
      EXPECT_TRUE(dp->render_layered(0, html::recti()));
      EXPECT_EQ(reports.size(), 0u) << "the layered update takes the off-screen pixels";
    } else
      EXPECT_TRUE(dp->render_window(0, html::recti()));
    EXPECT_TRUE(dravin_test::pump_until([] { return dravin_test::screen_pixel(own, 255, 225) == BLUE; },
                                        std::chrono::seconds(5)));
    dravin_test::write_screen(own, png_path(layered ? "d2d_popup_layered" : "d2d_popup").c_str(), 230, 180, 100, 80);
    // The menu's shadow comes first at the popup's corner, then its box.
    EXPECT_EQ(dravin_test::screen_pixel(own, 260, 206), RED) << "the menu's first item";
    EXPECT_EQ(dravin_test::screen_pixel(own, 305, 235), BLUE);
    if (!layered) {
      EXPECT_NE(dp->_gfx, nullptr);
      EXPECT_EQ(dp->_gfx->backend_kind(), 2);
    }
    dw->close_popup_window(p);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
  }
  DestroyWindow(made);
}

// A layered window repaints its whole client area into the layered
// graphics' pixels and pushes them to the screen; the first frame is
// probed and marks the window presented.
TEST_F(D2dWindowOnX11, ALayeredWindowPushesItsWholeArea) {
  mswin::gfx_backend_mode = 2;
  h = CreateWindowExW(WS_EX_LAYERED, u"d2d-window-test", u"d2d", WS_POPUP, X0, Y0, W, H, nullptr, nullptr, nullptr,
                      nullptr);
  ASSERT_NE(h, nullptr);
  ShowWindow(h, SW_SHOWNORMAL);
  dravin_test::pump_until([&] { return d2d_test::viewable(own, h); }, std::chrono::seconds(5));
  mswin::window_params p;
  w = new counting_window(p);
  w->attach(uintptr_t(h));
  w->set_layered(true);
  doc = dravin_test::parse(page, w);
  w->set_doc(doc);
  EXPECT_FALSE(w->presented.is_defined());
  EXPECT_TRUE(w->render_layered(0, html::recti(0, 0, 5, 5)));
  EXPECT_NE(dynamic_cast<d2d::layered_window_graphics_hdc*>(w->_gfx.ptr()), nullptr);
  EXPECT_EQ(w->presented.val(), 1);
  EXPECT_EQ(w->requests, 1);
  expect_page_on_screen("d2d_window_layered");
  // A lost device: the next attempt makes a new layered graphics.
  w->code = D2DERR_RECREATE_TARGET;
  w->losses = 1;
  w->_gfx = nullptr;
  w->requests = 0;
  EXPECT_TRUE(w->render_layered(0, html::recti()));
  EXPECT_EQ(w->requests, 2);
  EXPECT_EQ(w->gfx_mode, 2) << "a lost device does not step the mode";
}

// The accent follows the blur-behind word: an unchanged word does
// nothing, a change of state drops the graphics, a change between two
// words of one state keeps it. (A frame's words carry the variant 0x200,
// which the view adds to a bare kind.)
//
// The words come as the view and scripts send them, through the window
// interface: the Direct2D window's own handling must be what answers.
TEST_F(D2dWindowOnX11, BlurBehindWordsAndTheAccent) {
  open();
  html::iwindow& as_window = *w;
  ASSERT_NE(w->d2d_graphics(), nullptr);
  EXPECT_EQ(w->accent_state, -1);
  EXPECT_TRUE(as_window.set_blur_behind(0x201));
  EXPECT_EQ(w->accent_state, 3);
  EXPECT_TRUE(w->_gfx.is_null()) << "the accent changed";
  ASSERT_NE(w->d2d_graphics(), nullptr);
  EXPECT_FALSE(as_window.set_blur_behind(0x201)) << "the same word";
  EXPECT_TRUE(as_window.set_blur_behind(0x202));
  EXPECT_EQ(w->accent_state, 3);
  EXPECT_FALSE(w->_gfx.is_null()) << "still accent 3";
  EXPECT_TRUE(as_window.set_blur_behind(0));
  EXPECT_EQ(w->accent_state, 0);
  EXPECT_TRUE(w->_gfx.is_null());
}

// Without a graphics the layered and immediate paths tell the host (the
// view's graphics-failure report) and answer as they do; the main paint
// answers false and tells nobody.
TEST_F(D2dWindowOnX11, WithoutAGraphicsTheHostHears) {
  mswin::gfx_backend_mode = 2;
  open();
  w->no_graphics = true;
  EXPECT_FALSE(w->render_window(0, html::recti()));
  EXPECT_EQ(w->failures_heard, 0);
  EXPECT_TRUE(w->render_layered(0, html::recti()));
  EXPECT_EQ(w->failures_heard, 1);
  EXPECT_FALSE(w->render_now(nullptr, false));
  EXPECT_EQ(w->failures_heard, 2);
  w->no_graphics = false;
  EXPECT_TRUE(w->render_now(nullptr, false));
  EXPECT_EQ(w->failures_heard, 2) << "a frame that reached its target tells nothing";
}

// Drawing at once stands in for a paint: the thread's sweep of overdue
// timers comes with it (on every sixteenth paint of the thread, as with
// the platform's paints), but not while a layer is drawn.
TEST_F(D2dWindowOnX11, RenderNowSweepsOverdueTimersUnlessDrawingALayer) {
  mswin::gfx_backend_mode = 2;
  open();
  html::element* main = doc->find_by_id(u"main");
  ASSERT_NE(main, nullptr);
  ASSERT_NE(w->set_element_timer(main, 10, 1, 0, html::DEFAULT_TIMER), nullptr);
  // No messages are read meanwhile: the timer's own message never comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(w->render_now(main, true));
  EXPECT_EQ(w->timers_fired, 0) << "drawing a layer sweeps nothing";
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(w->render_now(nullptr, false));
  EXPECT_EQ(w->timers_fired, 1) << "sixteen frames: one sweep, the overdue timer fired once";
}

// The window shapes its text with its own back end's analysis, whatever
// analyser another back end of the process registered: the text of a
// paragraph reaches the screen and the registered one is never asked.
TEST_F(D2dWindowOnX11, TheWindowShapesItsTextItself) {
  mswin::gfx_backend_mode = 2;
  static int foreign_calls = 0;
  foreign_calls = 0;
  const html::tflow::text_flow_analyzer previous =
      html::tflow::set_text_flow_analyzer([](html::view*, html::element*, html::tflow::text_flow&,
                                             tool::slice<tool::handle<html::node>>) { ++foreign_calls; });
  open();
  tool::handle<html::document> text = dravin_test::parse(
      "<html style='background-color: rgb(255,255,255)'><body style='margin:0'>"
      "<p style='margin:0; font: 30px \"DejaVu Sans\"; color: rgb(0,0,0)'>HHHH</p></body></html>",
      w);
  w->set_doc(text);
  EXPECT_TRUE(w->render_window(0, html::recti()));
  html::tflow::set_text_flow_analyzer(previous);
  EXPECT_EQ(foreign_calls, 0);
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
  dravin_test::write_screen(own, png_path("d2d_window_own_text").c_str(), X0, Y0, W, H);
  int dark = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if ((pixel(x, y) & 0xFF) < 64) ++dark;
  EXPECT_GT(dark, 200) << "the letters were drawn";
}

// A composition window over a process asked for hardware on a machine
// without it: its devices put the process in software mode, which it
// reports; its background is white at alpha 32 only when active with a
// backdrop word.
TEST_F(D2dWindowOnX11, ACompositionWindowReportsTheModeItGets) {
  d2d::application* a = d2d::app();
  a->d2d_device_.reset();
  a->d3d_device_.reset();
  mswin::gfx_backend_mode = 3;
  h = CreateWindowExW(0, u"d2d-window-test", u"d2d", WS_POPUP, X0, Y0, W, H, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  mswin::window_params p;
  tool::handle<d2d::window_direct> dw = new d2d::window_direct(p);
  dw->attach(uintptr_t(h));
  EXPECT_EQ(dw->backend_name(), tool::ustring(u"direct2d")) << "the process's mode before any device";
  ASSERT_NE(dw->d2d_graphics(), nullptr);
  EXPECT_EQ(mswin::gfx_backend_mode, 2);
  EXPECT_EQ(dw->backend_name(), tool::ustring(u"direct2d-warp"));
  static_cast<html::iwindow&>(*dw).set_blur_behind(0x202);
  EXPECT_TRUE(dw->is_d2d_transparent()) << "a backdrop word makes the window transparent";
  auto factory = d2d_test::make_factory();
  d2d_test::pixels_canvas c(factory.get(), 2, 2, gool::argb(9, 9, 9, 255));
  ID2D1RenderTarget* rt = c.g()->render_target();
  ASSERT_NE(rt, nullptr);
  dw->fill_background(rt);
  EXPECT_EQ(c.pixel(0, 0), gool::argb(0, 0, 0, 0)) << "not active: fully transparent";
  dw->attach(0);
  mswin::gfx_backend_mode = 2;
}

// Tints by blur-behind word: the window's dark tint is stronger than the
// popup's; anything but the four kinds is transparent.
// --- what a child window shows of its parent ------------------------------------------------
// A parent of a plain class that draws its client area into a memory
// context through the context's viewport origin: red left of x = 100 of
// its client area, green from there on. It answers WM_ERASEBKGND unless
// told not to, then WM_PRINTCLIENT; it records what it was asked with.
struct parent_record {
  bool answer_erase = true;
  int erases = 0, prints = 0;
  LPARAM print_flags = 0;
  POINT origin{};
  DWORD layout = 0;
};
parent_record parent_seen;
constexpr unsigned long GREEN = 0x28A028;
constexpr int PARENT_SPLIT = 100;

bool paint_parent_halves(HDC dc) {
  platform::dc_pixels px;
  if (!platform::selected_pixels(dc, px)) return false;
  GetViewportOrgEx(dc, &parent_seen.origin);
  parent_seen.layout = GetLayout(dc);
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x)
      *px.at(x, y) = 0xFF000000u | uint32_t(x - parent_seen.origin.x < PARENT_SPLIT ? RED : GREEN);
  return true;
}

LRESULT painting_parent_procedure(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  HDC dc = reinterpret_cast<HDC>(wp);
  platform::dc_pixels px;
  if (m == WM_ERASEBKGND && platform::selected_pixels(dc, px)) {
    ++parent_seen.erases;
    if (!parent_seen.answer_erase) return 0;
    return paint_parent_halves(dc) ? 1 : 0;
  }
  if (m == WM_PRINTCLIENT) {
    ++parent_seen.prints;
    parent_seen.print_flags = lp;
    paint_parent_halves(dc);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// Blue 20 x 20 at (40, 0) over a root of the given style.
std::string child_page(const char* root_style) {
  return std::string("<html style='") + root_style +
         "'><body style='margin:0'>"
         "<div style='margin-left:40px; width:20px; height:20px; background-color: rgb(40,40,200)'></div>"
         "</body></html>";
}

// The parent's client area at (PX, PY) of the screen, the child's at
// (CX, CY) of the parent's.
constexpr int PX = 20, PY = 30, PW = 300, PH = 200, CX = 60, CY = 30, CW = 100, CH = 70;

class D2dChildWindowOnX11 : public D2dWindowOnX11 {
 protected:
  static void SetUpTestSuite() {
    // One server for the process: the window layer keeps the connection it
    // opened first.
    if (!own) D2dWindowOnX11::SetUpTestSuite();
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = painting_parent_procedure;
    c.lpszClassName = u"d2d-painting-parent";
    RegisterClassExW(&c);
  }
  void SetUp() override {
    D2dWindowOnX11::SetUp();
    parent_seen = parent_record{};
  }
  void TearDown() override {
    D2dWindowOnX11::TearDown();
    if (parent && IsWindow(parent)) DestroyWindow(parent);
    parent = nullptr;
  }
  // A shown parent of the class (or the given one), and a child window
  // over it showing the page.
  void open_child(const std::string& page_text, DWORD parent_ex_style = 0, HWND given_parent = nullptr) {
    parent = given_parent ? given_parent
                          : CreateWindowExW(parent_ex_style, u"d2d-painting-parent", u"parent", WS_POPUP, PX, PY, PW,
                                            PH, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    ShowWindow(parent, SW_SHOWNORMAL);
    h = CreateWindowExW(0, u"d2d-window-test", u"child", WS_CHILD | WS_VISIBLE, CX, CY, CW, CH, parent, nullptr,
                        nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    dravin_test::pump_until([&] { return d2d_test::viewable(own, parent) && d2d_test::viewable(own, h); },
                            std::chrono::seconds(5));
    mswin::window_params p;
    w = new counting_window(p);
    w->attach(uintptr_t(h));
    doc = dravin_test::parse(page_text, w);
    w->set_doc(doc);
  }
  unsigned long child_pixel(int x, int y) {
    POINT o{0, 0};
    ClientToScreen(h, &o);
    return dravin_test::screen_pixel(own, o.x + x, o.y + y);
  }
  void shoot(const char* name) {
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
    POINT o{0, 0};
    ClientToScreen(parent, &o);
    dravin_test::write_screen(own, png_path(name).c_str(), o.x, o.y, PW, PH);
  }
  HWND parent = nullptr;
};

// Whether a root's background lets the parent show through: only an
// opaque colour covers the window.
TEST_F(D2dChildWindowOnX11, OnlyAnOpaqueRootColourCoversTheWindow) {
  open();
  const struct {
    const char* root_style;
    bool needs;
  } rows[] = {
      {"", false},  // the master style's root is white
      {"background-color: transparent", true},
      {"background-color: rgba(200,40,40,0.5)", true},
      {"background-color: rgb(200,40,40)", false},
      {"background-color: rgba(200,40,40,1)", false},
      {"background: url(missing.png) no-repeat", true},
      {"background: rgb(255,255,255) url(missing.png) no-repeat", false},
  };
  for (const auto& r : rows) {
    tool::handle<html::document> d = dravin_test::parse(child_page(r.root_style), w);
    w->set_doc(d);
    tool::handle<html::style> st(d->get_style(w));
    ASSERT_TRUE(st) << r.root_style;
    EXPECT_EQ(st->needs_parent_background(), r.needs) << "'" << r.root_style << "'";
  }
  w->set_doc(doc);
}

// The parent's answers into a context: where the parent's client point
// under the child's corner lands (moved by a clip box that does not start
// at 0), the right-to-left layout of a mirrored parent, WM_PRINTCLIENT
// with PRF_CLIENT only after an unanswered erase, nothing for a window
// without a parent; the context's own state comes back unchanged.
TEST_F(D2dChildWindowOnX11, TheParentDrawsThroughTheMovedOrigin) {
  struct row {
    DWORD ex_style;
    bool answer_erase;
    POINT dc_origin;  // the context's own origin before the call
    int erases, prints;
    POINT parent_origin;  // less the context's own origin
    DWORD layout;
    const char* why;
  };
  const row rows[] = {
      {0, true, {0, 0}, 1, 0, {-CX, -CY}, 0, "the erase answers"},
      {0, false, {0, 0}, 1, 1, {-CX, -CY}, 0, "an unanswered erase asks for the client area"},
      {0, true, {-4, -6}, 1, 0, {-CX, -CY}, 0, "a moved context: the clip box's corner takes the point"},
      {WS_EX_LAYOUTRTL, true, {0, 0}, 1, 0, {CW - CX, -CY}, LAYOUT_RTL, "a mirrored parent"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    open_child(child_page("background-color: transparent"), r.ex_style);
    parent_seen.answer_erase = r.answer_erase;
    gool::dib32 dib(CW, CH);
    SetViewportOrgEx(dib.dc(), r.dc_origin.x, r.dc_origin.y, nullptr);
    d2d::window::draw_parent_background(h, dib.dc());
    EXPECT_EQ(parent_seen.erases, r.erases);
    EXPECT_EQ(parent_seen.prints, r.prints);
    if (r.prints) EXPECT_EQ(parent_seen.print_flags, PRF_CLIENT);
    // The context's device pixel that showed the child's clip-box corner
    // now shows the parent's point under that corner.
    EXPECT_EQ(parent_seen.origin.x, r.parent_origin.x + r.dc_origin.x);
    EXPECT_EQ(parent_seen.origin.y, r.parent_origin.y + r.dc_origin.y);
    EXPECT_EQ(parent_seen.layout, r.layout);
    POINT after{};
    GetViewportOrgEx(dib.dc(), &after);
    EXPECT_EQ(after.x, r.dc_origin.x);
    EXPECT_EQ(after.y, r.dc_origin.y);
    EXPECT_EQ(GetLayout(dib.dc()), 0u);
    TearDown();
    parent_seen = parent_record{};
  }
  // A top-level window has no parent to ask.
  open();
  gool::dib32 dib(10, 10);
  d2d::window::draw_parent_background(h, dib.dc());
  EXPECT_EQ(parent_seen.erases + parent_seen.prints, 0);
}

// On the screen: the child's transparent root shows the parent's two
// colours split where the parent splits them, its own content over
// them; the snapshot is taken once per client size; an opaque root asks
// the parent for nothing.
TEST_F(D2dChildWindowOnX11, ATransparentChildShowsItsParentUnderItsContent) {
  open_child(child_page("background-color: transparent"));
  ASSERT_TRUE(w->render_window(0, html::recti()));
  shoot("d2d_window_child_over_parent");
  const int split = PARENT_SPLIT - CX;  // the parent's split in the child's coordinates
  const struct {
    int x, y;
    unsigned long rgb;
  } probes[] = {{2, 30, RED},  {split - 1, 60, RED}, {split, 30, GREEN}, {CW - 1, CH - 1, GREEN},
                {45, 5, BLUE}, {2, 2, RED},          {60, 19, GREEN}};
  for (const auto& p : probes) EXPECT_EQ(child_pixel(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
  EXPECT_EQ(parent_seen.erases, 1);
  ASSERT_TRUE(w->parent_background);
  EXPECT_EQ(w->parent_background->dimension(), html::sizei(CW, CH));

  ASSERT_TRUE(w->render_window(0, html::recti()));
  EXPECT_EQ(parent_seen.erases, 1) << "the same size keeps the snapshot";

  SetWindowPos(h, nullptr, 0, 0, CW + 30, CH, SWP_NOMOVE | SWP_NOZORDER);
  w->on_size(html::sizei(CW + 30, CH));
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
  ASSERT_TRUE(w->render_window(0, html::recti()));
  EXPECT_EQ(parent_seen.erases, 2) << "a new size takes a new snapshot";
  EXPECT_EQ(w->parent_background->dimension(), html::sizei(CW + 30, CH));
  shoot("d2d_window_child_over_parent_wider");
  EXPECT_EQ(child_pixel(CW + 25, 40), GREEN);
  EXPECT_EQ(child_pixel(split - 1, 40), RED);
}

TEST_F(D2dChildWindowOnX11, AnOpaqueRootTakesNoSnapshot) {
  open_child(child_page("background-color: rgb(255,255,255)"));
  ASSERT_TRUE(w->render_window(0, html::recti()));
  shoot("d2d_window_opaque_child");
  EXPECT_EQ(parent_seen.erases + parent_seen.prints, 0);
  EXPECT_FALSE(w->parent_background);
  EXPECT_EQ(child_pixel(2, 30), WHITE);
  EXPECT_EQ(child_pixel(45, 5), BLUE);
}

// A parent that is an engine window of this back end answers with its
// document, drawn through the context's origin.
TEST_F(D2dChildWindowOnX11, AnEngineParentGivesItsDocument) {
  HWND made = nullptr;
  tool::handle<html::document> pd;
  // Green left of the parent's x = 100, red from there on.
  tool::handle<d2d::window> pw = application_window(
      made, WS_POPUP, html::recti(PX, PY, PX + PW, PY + PH),
      "<html style='background-color: rgb(200,40,40)'><body style='margin:0'>"
      "<div style='width:100px; height:200px; background-color: rgb(40,160,40)'></div></body></html>",
      pd);
  ASSERT_NE(pw, nullptr);
  open_child(child_page("background-color: transparent"), 0, made);
  pw->render_window(0, html::recti());
  ASSERT_TRUE(w->render_window(0, html::recti()));
  shoot("d2d_window_child_over_engine_parent");
  const int split = PARENT_SPLIT - CX;
  EXPECT_EQ(child_pixel(2, 30), GREEN);
  EXPECT_EQ(child_pixel(split - 1, 60), GREEN);
  EXPECT_EQ(child_pixel(split, 30), RED);
  EXPECT_EQ(child_pixel(CW - 1, CH - 1), RED);
  EXPECT_EQ(child_pixel(45, 5), BLUE);
  pw->set_doc(nullptr);
}

TEST(D2dWindowTint, BlurBehindKinds) {
  struct row {
    uint32_t word;
    gool::argb window, popup;
  } rows[] = {
      {0, gool::argb(255, 255, 255, 0), gool::argb(255, 255, 255, 0)},
      {1, gool::argb(229, 229, 229, 200), gool::argb(229, 229, 229, 200)},
      {0x102, gool::argb(36, 36, 36, 232), gool::argb(36, 36, 36, 212)},
      {17, gool::argb(255, 255, 255, 179), gool::argb(255, 255, 255, 179)},
      {18, gool::argb(0, 0, 0, 179), gool::argb(0, 0, 0, 179)},
      {3, gool::argb(255, 255, 255, 0), gool::argb(255, 255, 255, 0)},
  };
  for (const row& r : rows) {
    EXPECT_EQ(d2d::blur_behind_tint(r.word, 232), r.window) << r.word;
    EXPECT_EQ(d2d::blur_behind_tint(r.word, 212), r.popup) << r.word;
  }
}

// A popup's graphics mode by platform version, layering and the
// application's mode.
TEST(D2dPopupMode, ByVersionCode) {
  struct row {
    int version;
    bool layered;
    int app_mode, mode;
  } rows[] = {
      {340, true, 3, 3},  {336, true, 3, 3},  {335, true, 3, 2},  {305, true, 3, 2},
      {305, false, 3, 3}, {304, false, 3, 2}, {288, false, 3, 2},
  };
  for (const row& r : rows)
    EXPECT_EQ(d2d::popup_graphics_mode(r.version, r.layered, r.app_mode), r.mode)
        << r.version << (r.layered ? " layered" : "");
}

}  // namespace
