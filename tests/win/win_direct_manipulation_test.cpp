// Touch manipulation without a display: the viewport handlers' gestures
// from content transforms they are handed (pans in DIPs at 144 dpi, zoom
// factors and rotations, the pan end and its reset), and the window part
// over synthesized pointer messages (the mouse's press; nothing at all with
// the option off). Touch contacts need the touch layer's pointer records,
// which only an X server's windows make: they are tested in the window
// tests on Xvfb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/win/win_application.h"
#include "engine/win/win_direct_manipulation.h"
#include "engine/win/win_window.h"
#include "platform/touch/pl_touch.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

// "code" and, for pans, "dx,dy"; for zooms, "factor rotation"; then
// "@device".
struct gesture_log : html::ctl {
  explicit gesture_log(std::vector<std::string>* log) : html::ctl(html::EVENT_GROUP_GESTURE), log(log) {}
  bool on_gesture(html::view&, html::element* e, html::event_gesture& evt) override {
    if (evt.is_sinking()) return false;
    char line[96];
    const html::gesture_params& p = evt.params;
    if (evt.event_code() == html::GESTURE_CODE_PAN)
      std::snprintf(line, sizeof line, "3 %g,%g", p.delta.x + 0.0, p.delta.y + 0.0);
    else if (evt.event_code() == html::GESTURE_CODE_PINCH)
      std::snprintf(line, sizeof line, "5 %.4g %.4g", p.scale + 0.0, p.rotation + 0.0);
    else
      std::snprintf(line, sizeof line, "%d", int(evt.event_code()));
    log->push_back(std::string(line) + " @" + std::to_string(evt.device));
    // The element takes what the test says it accepts, at a start.
    if (evt.event_code() == html::GESTURE_CODE_START) {
      e->pan_directions |= accepts;
      return true;
    }
    return false;
  }
  std::vector<std::string>* log;
  uint8_t accepts = 0;
};

// A content whose transform the test sets; it records synchronisations and
// can refuse to be read.
struct fake_content : IDirectManipulationContent {
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (!(riid == IUnknown::iid) && !(riid == IDirectManipulationContent::iid)) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetContentTransform(float* m, DWORD count) override {
    if (refuse) return E_FAIL;
    std::copy(matrix, matrix + count, m);
    return S_OK;
  }
  HRESULT SyncContentTransform(const float* m, DWORD count) override {
    std::string line = "sync";
    for (DWORD i = 0; i < count; ++i) line += " " + std::to_string(int(m[i]));
    syncs.push_back(line);
    std::copy(m, m + count, matrix);
    return S_OK;
  }
  float matrix[6] = {1, 0, 0, 1, 0, 0};
  bool refuse = false;
  std::vector<std::string> syncs;
};

// A viewport that only hands out its content.
struct fake_viewport : IDirectManipulationViewport {
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Enable() override { return E_FAIL; }
  HRESULT SetContact(UINT) override { return E_FAIL; }
  HRESULT GetStatus(DIRECTMANIPULATION_STATUS*) override { return E_FAIL; }
  HRESULT GetPrimaryContent(REFIID riid, void** out) override { return content.QueryInterface(riid, out); }
  HRESULT SetViewportOptions(DWORD) override { return E_FAIL; }
  HRESULT ActivateConfiguration(DWORD) override { return E_FAIL; }
  HRESULT AddEventHandler(HWND, IDirectManipulationViewportEventHandler*, DWORD*) override { return E_FAIL; }
  HRESULT Abandon() override { return E_FAIL; }
  fake_content content;
};

struct ManipulationHandlers : ::testing::Test {
  void SetUp() override {
    v->set_client_size({400, 300});
    doc = dravin_test::parse("<body><div id=b style='height:100px'></div></body>");
    v->set_doc(doc);
    v->attach_window();
    v->set_ppi(gool::geom::size_t<int>(144, 144));
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 400));
    b = doc->find_by_id(u"b");
    b->behaviors = log.ptr();
    b->pan_directions = html::PAN_HORIZONTAL | html::PAN_VERTICAL;
    v->hover_element = b;
  }
  void TearDown() override {
    b->behaviors = nullptr;
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
    // the registered window would keep the view alive for later tests
    v->destroy_window();
  }
  void at(float dx, float dy, float m11 = 1, float m12 = 0, float m21 = 0, float m22 = 1) {
    const float m[6] = {m11, m12, m21, m22, dx, dy};
    std::copy(m, m + 6, port.content.matrix);
  }
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  std::vector<std::string> events;
  tool::handle<gesture_log> log = new gesture_log(&events);
  html::element* b = nullptr;
  fake_viewport port;
};

// 30 device pixels at 144 dpi are 20 DIPs; a still update is (0, 0); the
// end of a running pan sends the pan end, puts the content back to
// identity and starts the next pan from (0, 0).
TEST_F(ManipulationHandlers, PansAreChangesInDips) {
  tool::handle<mswin::dm_event_handler> pan(new mswin::dm_event_handler(v, mswin::DM_VIEWPORT_PAN));
  log->accepts = html::PAN_HORIZONTAL | html::PAN_VERTICAL;
  html::gesture_params start;
  v->handle_gesture(start, 2);
  EXPECT_EQ(v->accepted_gestures, html::PAN_HORIZONTAL | html::PAN_VERTICAL);
  struct row {
    float dx, dy;
    const char* sent;
  } rows[] = {{30, 0, "3 20,0 @1"}, {30, 0, "3 0,0 @1"}, {60, -15, "3 20,-10 @1"}};
  for (const row& r : rows) {
    events.clear();
    at(r.dx, r.dy);
    EXPECT_EQ(pan->OnContentUpdated(&port, &port.content), S_OK);
    EXPECT_EQ(events, std::vector<std::string>{r.sent});
  }
  events.clear();
  EXPECT_EQ(pan->OnViewportStatusChanged(&port, DIRECTMANIPULATION_RUNNING, DIRECTMANIPULATION_ENABLED), S_OK);
  EXPECT_TRUE(events.empty()) << "starting to run sends nothing";
  EXPECT_TRUE(port.content.syncs.empty());
  // The pan so far (40, -10) ends within a millisecond or so: fast enough
  // for the view to make it a swipe.
  v->gesture_start_ticks = v->get_ticks();
  EXPECT_EQ(pan->OnViewportStatusChanged(&port, DIRECTMANIPULATION_READY, DIRECTMANIPULATION_RUNNING), S_OK);
  EXPECT_EQ(events, std::vector<std::string>{"4 @1"});
  EXPECT_EQ(port.content.syncs, std::vector<std::string>{"sync 1 0 0 1 0 0"});
  EXPECT_EQ(pan->last_translation.x, 0.0f);
  events.clear();
  at(30, 0);
  pan->OnContentUpdated(&port, &port.content);
  EXPECT_EQ(events, std::vector<std::string>{"3 20,0 @1"}) << "counted from (0, 0) again";
  // An unreadable transform sends nothing.
  events.clear();
  port.content.refuse = true;
  EXPECT_EQ(pan->OnContentUpdated(&port, &port.content), S_OK);
  EXPECT_TRUE(events.empty());
}

// A zoom's factor is 1 plus the scale's change since the last update, with
// the rotation in radians; its end sends nothing but resets the scale.
TEST_F(ManipulationHandlers, ZoomsAreScaleChangesWithTheirRotation) {
  tool::handle<mswin::dm_event_handler> zoom(new mswin::dm_event_handler(v, mswin::DM_VIEWPORT_ZOOM));
  const float c = 1.5f * std::cos(0.5f), s = 1.5f * std::sin(0.5f);
  struct row {
    float m11, m12, m21, m22;
    const char* sent;
  } rows[] = {
      {1.25f, 0, 0, 1.25f, "5 1.25 0 @1"},
      {1.5f, 0, 0, 1.5f, "5 1.25 0 @1"},
      {c, s, -s, c, "5 1 0.5 @1"},
  };
  for (const row& r : rows) {
    events.clear();
    at(40, 10, r.m11, r.m12, r.m21, r.m22);
    zoom->OnContentUpdated(&port, &port.content);
    EXPECT_EQ(events, std::vector<std::string>{r.sent});
  }
  events.clear();
  zoom->OnViewportStatusChanged(&port, DIRECTMANIPULATION_READY, DIRECTMANIPULATION_RUNNING);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(zoom->last_scale, 1.0f);
  EXPECT_EQ(port.content.syncs.size(), 1u);
}

// Each handler told of an interaction's end sends the end; a handler whose
// view went sends nothing.
TEST_F(ManipulationHandlers, EndsAndGoneViews) {
  tool::handle<mswin::dm_event_handler> pan(new mswin::dm_event_handler(v, mswin::DM_VIEWPORT_PAN));
  EXPECT_EQ(pan->OnInteraction(&port, DIRECTMANIPULATION_INTERACTION_BEGIN), S_OK);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(pan->OnInteraction(&port, DIRECTMANIPULATION_INTERACTION_END), S_OK);
  EXPECT_EQ(events, std::vector<std::string>{"1 @1"});
  tool::handle<mswin::dm_event_handler> orphan;
  {
    tool::handle<dravin_test::test_view> gone = new dravin_test::test_view;
    orphan = new mswin::dm_event_handler(gone, mswin::DM_VIEWPORT_PAN);
  }
  EXPECT_TRUE(orphan->view.is_null());
  at(30, 0);
  EXPECT_EQ(orphan->OnContentUpdated(&port, &port.content), S_OK);
  EXPECT_EQ(orphan->OnInteraction(&port, DIRECTMANIPULATION_INTERACTION_END), S_OK);
  EXPECT_EQ(orphan->OnViewportStatusChanged(&port, DIRECTMANIPULATION_READY, DIRECTMANIPULATION_RUNNING), S_OK);
  EXPECT_EQ(events.size(), 1u);
}

struct ManipulationPart : ::testing::Test {
  static void SetUpTestSuite() {
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  void open() {
    h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 200, 100, nullptr, u"touch");
    ASSERT_NE(h, nullptr);
    w = static_cast<dravin_test::recording_window*>(mswin::window_from_hwnd(h).ptr());
    doc = dravin_test::parse("<body><div id=b></div></body>", w);
    w->set_doc(doc);
    b = doc->find_by_id(u"b");
    b->behaviors = log.ptr();
    w->hover_element = b;
  }
  void TearDown() override {
    if (b) b->behaviors = nullptr;
    if (h && IsWindow(h)) DestroyWindow(h);
    html::options().touch_manipulation = true;
  }
  void send(UINT m, UINT id, WORD flags) { SendMessageW(h, m, MAKEWPARAM(int(id), flags), MAKELPARAM(50, 60)); }

  HWND h = nullptr;
  tool::handle<dravin_test::recording_window> w;
  tool::handle<html::document> doc;
  html::element* b = nullptr;
  std::vector<std::string> events;
  tool::handle<gesture_log> log = new gesture_log(&events);
};

// The mouse's pointer-down sends the press with its pointer type and its
// moves in contact reach no viewport; with the option off no manager is
// made, no viewport exists and nothing is sent.
TEST_F(ManipulationPart, TheMousePressesAndTheOptionSwitchesItAllOff) {
  constexpr WORD IN_CONTACT = POINTER_MESSAGE_FLAG_INRANGE | POINTER_MESSAGE_FLAG_INCONTACT;
  open();
  ASSERT_TRUE(mswin::thread_manipulation_manager()) << "made at the first attach";
  EXPECT_TRUE(w->manipulation.pan_viewport && w->manipulation.zoom_viewport);
  send(WM_POINTERDOWN, MOUSE_POINTER_ID, IN_CONTACT);
  send(WM_POINTERUPDATE, MOUSE_POINTER_ID, IN_CONTACT);
  send(WM_POINTERUP, MOUSE_POINTER_ID, 0);
  EXPECT_EQ(events, std::vector<std::string>{"2 @1"});
  EXPECT_EQ(w->manipulation.contacts.length(), 0);
  DestroyWindow(h);

  html::options().touch_manipulation = false;
  mswin::thread_manipulation_manager().reset();
  events.clear();
  open();
  EXPECT_FALSE(mswin::direct_manipulation_available());
  EXPECT_FALSE(mswin::thread_manipulation_manager());
  EXPECT_FALSE(w->manipulation.pan_viewport || w->manipulation.zoom_viewport);
  send(WM_POINTERDOWN, MOUSE_POINTER_ID, IN_CONTACT);
  send(DM_POINTERHITTEST, 2, IN_CONTACT);
  EXPECT_TRUE(events.empty());
}

// A viewport of an unknown kind is a caller's mistake: reported, none made.
TEST_F(ManipulationPart, AViewportOfAnUnknownKindIsNone) {
  open();
  dravin_test::report_recorder reports;
  EXPECT_FALSE(mswin::create_dm_viewport(w, 4));
  EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
