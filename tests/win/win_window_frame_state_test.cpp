// Window states, frame types and the desktop composition's frame work of
// engine windows without a display: the styles and placement the window
// layer holds, and what the composition calls recorded per window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/win/win_window.h"
#include "engine/win/win_window_controls.h"
#include "platform/dwm/pl_dwm.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"

namespace {

using dravin_test::recording_window;

// Each test opens a native window through the fixture, calls the recording_window behind it, then
// reads the results back from two places: the style words the window layer keeps and the
// per-window record of composition calls. open fills h, w and doc together, and TearDown empties
// them and resets the composition records, so table tests can call the pair once per row. A plain
// table test checks how an event word maps to accessibility events, and the last fixture test
// follows such an event through send_event to the recorded WinEvents.
class WindowStates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    // Has to run before any open, because open casts the object behind each new window to
    // recording_window without checking its type.
    dravin_test::use_recording_application();
  }
  // A window's handle may be one an earlier suite's window had: the
  // records start afresh.
  void SetUp() override { platform::reset_dwm_states(); }
  // Opens the window a test works on and leaves it in h, w and doc. A second call overwrites h, so
  // a loop has to call TearDown first or the earlier window stays open. Passing false for
  // with_document leaves the window without a document, which the frame type test relies on.
  recording_window* open(DWORD style = WS_OVERLAPPEDWINDOW, int width = 200, int height = 100,
                         bool with_document = true) {
    h = mswin::create_window(0, style, 10, 20, width, height, nullptr, u"test");
    EXPECT_NE(h, nullptr);
    w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
    if (with_document) {
      doc = dravin_test::parse("<html><body></body></html>", w);
      w->set_doc(doc);
    }
    return w;
  }
  // Runs after every test and also by hand at the end of loop rows, so it has to bear being called
  // twice. Clearing h makes the second call skip the destroy, and IsWindow covers tests that
  // destroyed the window themselves.
  void TearDown() override {
    if (h && IsWindow(h)) DestroyWindow(h);
    h = nullptr;
    w = nullptr;
    doc = nullptr;
    platform::reset_dwm_states();
  }
  // The cast keeps the low 32 bits, so a style with the top bit set, such as WS_POPUP, compares
  // equal to the unsigned masks even if the returned value was sign-extended.
  DWORD style() const { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }
  DWORD ex_style() const { return DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE)); }
  // Returns a copy taken at the time of the call, so a test has to ask again after each change it
  // wants to see.
  platform::dwm_state dwm() const {
    platform::dwm_state s;
    platform::dwm_state_of(h, s);
    return s;
  }

  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
};

constexpr DWORD FULL_SCREEN_MASK = 0xFF30FFFFu;

// Every row gets a new window and emptied records, which is why extend_calls can be compared with
// an absolute count. The count also separates rows whose margins look the same: types 2/2 and 2/0
// both end with zero margins, but the first gets there by one call and the second by none.
TEST_F(WindowStates, DwmFrameByFrameType) {
  struct row {
    int type, active;
    bool answer;
    int extend_calls;
    MARGINS margins;
    int policy;
    const char* why;
  };
  const row rows[] = {
      {4, 4, true, 1, {1, 1, 1, 1}, DWMNCRP_USEWINDOWSTYLE, "extended: a pixel of frame each side"},
      {2, 2, true, 1, {0, 0, 0, 0}, DWMNCRP_USEWINDOWSTYLE, "solid with a custom frame in effect: margins off"},
      {2, 0, true, 0, {0, 0, 0, 0}, DWMNCRP_USEWINDOWSTYLE, "solid without one: nothing, still true"},
      {3, 3, true, 1, {1, 0, 0, 0}, DWMNCRP_ENABLED, "shadow: rendering on, one pixel on the left"},
      {0, 0, true, 0, {0, 0, 0, 0}, DWMNCRP_USEWINDOWSTYLE, "standard: nothing"},
      {1, 1, true, 0, {0, 0, 0, 0}, DWMNCRP_USEWINDOWSTYLE, "transparent: nothing"},
  };
  for (const row& r : rows) {
    open();
    EXPECT_EQ(w->update_dwm_frame(r.type, r.active), r.answer) << r.why;
    const platform::dwm_state s = dwm();
    EXPECT_EQ(s.extend_calls, r.extend_calls) << r.why;
    EXPECT_EQ(s.margins.cxLeftWidth, r.margins.cxLeftWidth) << r.why;
    EXPECT_EQ(s.margins.cxRightWidth, r.margins.cxRightWidth) << r.why;
    EXPECT_EQ(s.margins.cyTopHeight, r.margins.cyTopHeight) << r.why;
    EXPECT_EQ(s.margins.cyBottomHeight, r.margins.cyBottomHeight) << r.why;
    EXPECT_EQ(s.rendering_policy, r.policy) << r.why;
    TearDown();
  }
  // A window gone: the type-3 extension fails and so does the answer.
  open();
  // The object is still called after its native window is gone, so a handle to it is held while h
  // goes stale.
  tool::handle<recording_window> kept = w;
  DestroyWindow(h);
  EXPECT_FALSE(kept->update_dwm_frame(3, 3));
}

// Each row shows the window normally first, so the state under test is always entered from the
// shown one. A zero mask passes whatever the style is: the hidden row checks no extended bits.
TEST_F(WindowStates, ShowWindowRows) {
  struct row {
    int frame_type;
    int state;
    DWORD style_on, style_off, ex_on, ex_off;
    int state_after;
    const char* why;
  };
  const row rows[] = {
      {0, html::WINDOW_FULL_SCREEN, WS_POPUP, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, WS_EX_TOPMOST, 0,
       html::WINDOW_FULL_SCREEN, "standard frame: caption and frame go"},
      {4, html::WINDOW_FULL_SCREEN, WS_POPUP, WS_CAPTION | WS_THICKFRAME, WS_EX_TOPMOST, 0, html::WINDOW_FULL_SCREEN,
       "extended frame: the same"},
      {0, html::WINDOW_MAXIMIZED, WS_CAPTION, WS_POPUP, 0, WS_EX_TOPMOST, html::WINDOW_MAXIMIZED, "maximized"},
      {0, html::WINDOW_HIDDEN, WS_CAPTION, WS_VISIBLE, 0, 0, html::WINDOW_HIDDEN, "hidden"},
  };
  for (const row& r : rows) {
    open();
    if (r.frame_type) w->set_frame_type(r.frame_type);
    ASSERT_TRUE(w->show_window(html::WINDOW_SHOWN));
    EXPECT_TRUE(w->show_window(r.state)) << r.why;
    // Compares with the whole mask instead of testing for nonzero, because WS_CAPTION is two bits
    // and one of them alone would otherwise pass.
    EXPECT_EQ(style() & r.style_on, r.style_on) << std::hex << style() << " " << r.why;
    EXPECT_EQ(style() & r.style_off, 0u) << std::hex << style() << " " << r.why;
    EXPECT_EQ(ex_style() & r.ex_on, r.ex_on) << r.why;
    EXPECT_EQ(ex_style() & r.ex_off, 0u) << r.why;
    EXPECT_EQ(w->get_window_state(), r.state_after) << r.why;
    TearDown();
  }
}

TEST_F(WindowStates, FullScreenOfACustomFrameOnlyAddsTopmost) {
  open();
  ASSERT_TRUE(w->set_frame_type(1));
  w->show_window(html::WINDOW_SHOWN);
  // Taken after the window is shown, so the comparison below covers just the step to full screen.
  // WS_VISIBLE is masked out on both sides and does not count as a change.
  const DWORD custom = style();
  EXPECT_TRUE(w->show_window(html::WINDOW_FULL_SCREEN));
  EXPECT_EQ(style() & ~DWORD(WS_VISIBLE), custom & ~DWORD(WS_VISIBLE));
  EXPECT_TRUE(ex_style() & WS_EX_TOPMOST);
}

TEST_F(WindowStates, RestoreAfterFullScreenGivesTheFrameBack) {
  for (int frame : {0, 4}) {
    open(WS_OVERLAPPEDWINDOW);
    if (frame) w->set_frame_type(frame);
    // Full screen is entered without showing the window first, so the frame that comes back is the
    // one from creation or set_frame_type.
    w->show_window(html::WINDOW_FULL_SCREEN);
    ASSERT_EQ(w->get_window_state(), html::WINDOW_FULL_SCREEN);
    EXPECT_TRUE(w->show_window(html::WINDOW_SHOWN));
    EXPECT_EQ(style() & WS_OVERLAPPEDWINDOW, DWORD(WS_OVERLAPPEDWINDOW)) << frame;
    EXPECT_EQ(style() & WS_POPUP, 0u) << frame;
    EXPECT_EQ(ex_style() & WS_EX_TOPMOST, 0u) << frame;
    EXPECT_EQ(w->get_window_state(), html::WINDOW_SHOWN) << frame;
    TearDown();
  }
}

TEST_F(WindowStates, AnUnknownStateChangesNothingAndAnswersTrue) {
  open();
  w->show_window(html::WINDOW_SHOWN);
  const DWORD s = style(), x = ex_style();
  EXPECT_TRUE(w->show_window(7));
  EXPECT_EQ(style(), s);
  EXPECT_EQ(ex_style(), x);
  EXPECT_EQ(w->get_window_state(), html::WINDOW_SHOWN);
  // Without a native window nothing is shown.
  tool::handle<recording_window> kept = w;
  DestroyWindow(h);
  EXPECT_FALSE(kept->show_window(html::WINDOW_SHOWN));
}

TEST_F(WindowStates, MinimizingTellsThePointerLeft) {
  open();
  w->show_window(html::WINDOW_SHOWN);
  // Drops what showing the window recorded, so that front() is the first record made by
  // minimizing.
  w->mice.clear();
  EXPECT_TRUE(w->show_window(html::WINDOW_MINIMIZED));
  // Has to stop the test when the list is empty, since front() on an empty vector is undefined.
  ASSERT_FALSE(w->mice.empty());
  EXPECT_EQ(w->mice.front().cmd, 1u);
  EXPECT_EQ(w->mice.front().pos.x, -1);
  EXPECT_EQ(w->mice.front().pos.y, -1);
  EXPECT_TRUE(w->is_minimized());
  EXPECT_EQ(w->get_window_state(), html::WINDOW_MINIMIZED);
}

// The left margin goes 1, 0, 1 as the window is shown, maximized and shown again; the last step
// checks the bottom margin in place of the left.
TEST_F(WindowStates, ExtendedFrameMarginsFollowTheState) {
  open();
  ASSERT_TRUE(w->set_frame_type(4));
  w->show_window(html::WINDOW_SHOWN);
  EXPECT_EQ(dwm().margins.cxLeftWidth, 1);
  w->show_window(html::WINDOW_MAXIMIZED);
  EXPECT_EQ(dwm().margins.cxLeftWidth, 0);
  w->show_window(html::WINDOW_SHOWN);
  EXPECT_EQ(dwm().margins.cyBottomHeight, 1);
}

TEST_F(WindowStates, FrameTypeTwoThenZeroRestoresTheStyles) {
  // Created visible and never passed to show_window, so the whole style words can be compared for
  // equality after the round trip from type 2 back to 0.
  open(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  const DWORD s = style(), x = ex_style();
  ASSERT_TRUE(w->set_frame_type(2));
  ASSERT_TRUE(w->frame_controls);
  EXPECT_EQ(style() & WS_CAPTION, 0u);
  EXPECT_TRUE(w->set_frame_type(0));
  EXPECT_FALSE(w->frame_controls);
  EXPECT_EQ(style(), s);
  EXPECT_EQ(ex_style(), x);
  EXPECT_EQ(w->get_frame_type(), 0);
}

TEST_F(WindowStates, FrameTypeWithoutADocumentAnswersFalse) {
  open(WS_OVERLAPPEDWINDOW, 200, 100, false);
  EXPECT_FALSE(w->set_frame_type(2));
  EXPECT_FALSE(w->frame_controls);
}

TEST_F(WindowStates, StyleSwitchesAnswerTrueAndWriteTheBits) {
  open(WS_OVERLAPPEDWINDOW);
  struct row {
    // A plain function pointer, which lambdas without captures convert to, lets one loop drive
    // setters of different names.
    bool (*set)(recording_window*, bool);
    // The value set first is the opposite of what the window starts with: an overlapped window has
    // its boxes and thick frame but is not topmost. Both calls of a row therefore have to change
    // the bit.
    bool on;
    int which;
    DWORD bit;
    const char* why;
  };
  const row rows[] = {
      {[](recording_window* x, bool on) { return x->set_minimizable(on); }, false, GWL_STYLE, WS_MINIMIZEBOX, "min"},
      {[](recording_window* x, bool on) { return x->set_maximizable(on); }, false, GWL_STYLE, WS_MAXIMIZEBOX, "max"},
      {[](recording_window* x, bool on) { return x->set_resizable_flag(on); }, false, GWL_STYLE, WS_THICKFRAME,
       "resizable on a standard frame"},
      {[](recording_window* x, bool on) { return x->set_topmost(on); }, true, GWL_EXSTYLE, WS_EX_TOPMOST, "topmost"},
  };
  // The rows share one window, and each ends by putting its bit back, so their order does not
  // matter.
  for (const row& r : rows) {
    EXPECT_TRUE(r.set(w.ptr(), r.on)) << r.why;
    EXPECT_EQ((DWORD(GetWindowLongPtrW(h, r.which)) & r.bit) != 0, r.on) << r.why;
    EXPECT_TRUE(r.set(w.ptr(), !r.on)) << r.why;
    EXPECT_EQ((DWORD(GetWindowLongPtrW(h, r.which)) & r.bit) != 0, !r.on) << r.why;
  }
  w->set_layered(true);
  EXPECT_TRUE(ex_style() & WS_EX_LAYERED);
  EXPECT_TRUE(w->is_layered());
  w->set_layered(false);
  EXPECT_FALSE(ex_style() & WS_EX_LAYERED);
  EXPECT_FALSE(w->is_layered());
}

TEST_F(WindowStates, ADialogOfZeroWidthIsNotRun) {
  open(WS_POPUP | WS_CAPTION, 0, 100);
  // Has to return without entering a modal loop, as nothing in the test would end one.
  EXPECT_FALSE(w->do_modal());
  EXPECT_FALSE(IsWindowVisible(h));
}

}  // namespace

namespace {

// The word is an event code, possibly combined with flags such as HANDLED or SINKING, and 0 in a
// result column means no event of that sort. HANDLED does not silence every code: 6 still raises
// 20013 and 0x800A with it, while 23 goes from 20015 and 0x800E to nothing. The menu flag changes
// only the WinEvent, so code 8 gives 20003 either way but 6 for a menu and 0x8002 for another
// popup.
TEST(AccessibilityNotices, TheEventTable) {
  struct row {
    uint32_t word;
    bool menu, live;
    int uia;
    bool on_element;
    DWORD win_event;
    const char* why;
  };
  const row rows[] = {
      {2, false, false, 20013, false, 0x800A, "an input kind"},
      {6 | html::HANDLED, false, false, 20013, false, 0x800A, "handled raises the same"},
      {4, false, false, 20015, false, 0x800E, "input value"},
      {23, false, false, 20015, false, 0x800E, "change"},
      {23 | html::HANDLED, false, false, 0, false, 0, "a handled change raises none"},
      {8, true, false, 20003, false, 6, "a menu opens"},
      {8, false, false, 20003, false, 0x8002, "another popup shows"},
      {9, true, false, 20007, false, 7, "a menu closes"},
      {9, false, false, 20007, false, 0x8003, "another popup hides"},
      {10, false, false, 0, false, 0x8005, "focus"},
      {29, false, false, 0, false, 0x8005, "current state"},
      {21, false, false, 20002, false, 0, "content change"},
      {28, false, true, 20024, true, 0x8019, "a live region"},
      {28, false, false, 20024, true, 0, "not a live region: no WinEvent"},
      {144, false, false, 20008, false, 0x800A, "collapse"},
      {145 | html::SINKING, false, false, 20008, false, 0x800A, "expand, sinking"},
      {152, false, false, 20006, false, 0, "complete"},
      {1, false, false, 0, false, 0, "another code"},
  };
  for (const row& r : rows) {
    const mswin::accessibility_notice n = mswin::accessibility_notice_of(r.word, r.menu, r.live);
    EXPECT_EQ(n.uia_event, r.uia) << r.why;
    EXPECT_EQ(n.on_element, r.on_element) << r.why;
    EXPECT_EQ(n.win_event, r.win_event) << r.why;
  }
}

// Receives the caller's vector through the untyped data pointer and appends to it, so callers
// clear the vector between takes.
void keep_event(const platform::win_event_record& r, void* data) {
  static_cast<std::vector<platform::win_event_record>*>(data)->push_back(r);
}

TEST_F(WindowStates, AChangeNotifiesAListeningClientOnly) {
  open();
  doc = dravin_test::parse("<html><body><input id=f></body></html>", w);
  w->set_doc(doc);
  html::element* field = html::find_first(nullptr, doc, tool::make_slice(u"#f"), false, true);
  ASSERT_NE(field, nullptr);
  std::vector<platform::win_event_record> events;
  // Takes the events that opening the window and setting the document may have left, and the clear
  // after it throws them away, so that later counts start at none.
  platform::take_win_events(keep_event, &events);
  events.clear();
  html::event_behavior change(field, field, 23, 0);
  w->send_event(change);
  platform::take_win_events(keep_event, &events);
  EXPECT_TRUE(events.empty()) << "no client asked yet";
  // The same change is sent before and after this flag is set, so the flag alone accounts for the
  // one event that appears.
  w->msaa_client = true;
  html::event_behavior again(field, field, 23, 0);
  w->send_event(again);
  platform::take_win_events(keep_event, &events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, 0x800Eu);
  EXPECT_EQ(events[0].window, h);
  EXPECT_EQ(events[0].object_id, -4);
  // The child id is the element's uid, which ties the event to the input field and not just to the
  // window.
  EXPECT_EQ(events[0].child_id, field->uid);
  events.clear();
  // The client flag is still set here, so the silence comes from HANDLED, in line with the table's
  // row for a handled 23.
  html::event_behavior handled(field, field, 23 | html::HANDLED, 0);
  w->send_event(handled);
  platform::take_win_events(keep_event, &events);
  EXPECT_TRUE(events.empty()) << "a handled change raises none";
}

}  // namespace
