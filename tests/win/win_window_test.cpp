// Engine windows without a display: messages are synthesized and sent to
// the class procedure, and a recording window shows what reached the view
// (mouse and key words, window events). Runs in its own process: the
// window layer is forced into its no-display mode before the first window.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_event_names.h"
#include "engine/win/win_popup.h"
#include "engine/win/win_window.h"
#include "tests/support/event_recorder.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"
#include "tests/support/window_loop.h"

namespace {

using dravin_test::recording_window;

// The recorders whose logs end with a test's body (below).
void silence_kept_recorders();

class WindowProc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  // A window of the style showing the markup.
  recording_window* open(DWORD style, DWORD ex_style = 0, const std::string& markup = "<html><body></body></html>") {
    h = mswin::create_window(ex_style, style, 10, 20, 200, 100, nullptr, u"test");
    EXPECT_NE(h, nullptr);
    w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
    doc = dravin_test::parse(markup, w);
    w->set_doc(doc);
    return w;
  }
  void TearDown() override {
    silence_kept_recorders();
    if (h && IsWindow(h)) DestroyWindow(h);
    doc = nullptr;
  }
  LRESULT send(UINT m, WPARAM wp, LPARAM lp) { return SendMessageW(h, m, wp, lp); }
  // Runs the step itself, for the handled flag.
  LRESULT step(UINT m, WPARAM wp, LPARAM lp, bool* handled) {
    return mswin::window::process_message(h, m, wp, lp, handled);
  }

  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
};

TEST_F(WindowProc, MouseWordsReachTheView) {
  struct Case {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    uint32_t cmd, buttons;
    const char* why;
  } cases[] = {
      {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(50, 60), 6, 0x0000FF88u,
       "vertical: signed delta in the low half"},
      {WM_MOUSEHWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(50, 60), 6, 0xFF880000u,
       "horizontal: negated delta in the high half"},
      {WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(5, 5), 4, 16, "the second extra button is 16"},
      {WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(5, 5), 3, 8, "the first extra button is 8"},
      {WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 5), 5, 2, "right double click"},
      {WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON | MK_SHIFT, MAKELPARAM(5, 5), 2, 1,
       "moves keep the left and right bits only"},
  };
  open(WS_OVERLAPPEDWINDOW);
  for (const Case& c : cases) {
    w->mice.clear();
    send(c.msg, c.wp, c.lp);
    ASSERT_FALSE(w->mice.empty()) << c.why;
    EXPECT_EQ(w->mice.back().cmd, c.cmd) << c.why;
    EXPECT_EQ(w->mice.back().buttons, c.buttons) << c.why;
  }
}

TEST_F(WindowProc, RightToLeftMirrorsPressesNotMoves) {
  // Moves come in the window's own layout; presses are mirrored.
  open(WS_OVERLAPPEDWINDOW, WS_EX_LAYOUTRTL);
  send(WM_MOUSEMOVE, 0, MAKELPARAM(30, 7));
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 7));
  ASSERT_GE(w->mice.size(), 2u);
  const auto& move = w->mice[w->mice.size() - 2];
  EXPECT_EQ(move.pos.x, 30);
  EXPECT_EQ(w->mice.back().pos.x, 200 - 30 + 1);
  EXPECT_EQ(w->mice.back().pos.y, 7);
}

TEST_F(WindowProc, KeysCarryAltExceptF10) {
  struct Case {
    UINT msg;
    WPARAM vk;
    bool alt;
    int code;
    const char* why;
  } cases[] = {
      {WM_SYSKEYDOWN, VK_F10, false, 299, "F10 is a system key without ALT"},
      {WM_SYSKEYDOWN, 'A', true, 'A', "any other system key has ALT"},
      {WM_SYSKEYUP, VK_F1, true, 290, "also on release"},
      {WM_KEYDOWN, VK_ESCAPE, false, 256, "plain keys have no ALT"},
  };
  open(WS_OVERLAPPEDWINDOW);
  for (const Case& c : cases) {
    w->key_calls.clear();
    send(c.msg, c.vk, 1);
    ASSERT_EQ(w->key_calls.size(), 1u) << c.why;
    EXPECT_EQ((w->key_calls[0].keys & 4) != 0, c.alt) << c.why;
    EXPECT_EQ(int(w->key_calls[0].key), c.code) << c.why;
    EXPECT_EQ(w->key_calls[0].raw, int(c.vk)) << c.why;  // the virtual key rides along
  }
  // A key the engine has no code for stays with the default procedure.
  bool handled = true;
  step(WM_KEYDOWN, 0xE8, 1, &handled);
  EXPECT_FALSE(handled);
}

TEST_F(WindowProc, KeyCodesTellTheSides) {
  struct Case {
    WPARAM vk;
    LPARAM lp;
    int code;
  } cases[] = {
      {VK_SHIFT, LPARAM(0x2A) << 16, 340},  // left SHIFT by its scan code
      {VK_SHIFT, LPARAM(0x36) << 16, 344},  // right SHIFT
      {VK_CONTROL, 0, 341},                 // left CONTROL
      {VK_CONTROL, LPARAM(1) << 24, 345},   // extended: right CONTROL
      {VK_MENU, LPARAM(1) << 24, 346},      // right ALT
      {VK_OEM_4, 0, '['},                   // punctuation is its character
      {0xE8, 0, 0},                         // no code
  };
  for (const auto& c : cases) EXPECT_EQ(mswin::translate_key_code(c.vk, c.lp), c.code) << c.vk;
}

TEST_F(WindowProc, SizeWithoutSizeReadsTheClientRectangle) {
  open(WS_OVERLAPPEDWINDOW);
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 150));
  EXPECT_EQ(w->get_client_size().x, 300);
  send(WM_SIZE, SIZE_RESTORED, 0);
  EXPECT_EQ(w->get_client_size().x, 200);  // what GetClientRect answers
  EXPECT_EQ(w->get_client_size().y, 100);
  send(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(300, 150));
  EXPECT_EQ(w->html::iwindow::get_client_size().x, 0);  // the stored size, not asked again
}

TEST_F(WindowProc, CloseRequestMayBeRefused) {
  struct Case {
    bool refuse;
    bool stays;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    open(WS_OVERLAPPEDWINDOW);
    dravin_test::event_log log;
    tool::handle<dravin_test::recording_behavior> b(
        new dravin_test::recording_behavior("doc", &log, html::EVENT_GROUP_BEHAVIOR, c.refuse));
    b->next = doc->behaviors;
    doc->behaviors = b.ptr();
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_EQ(IsWindow(h) != FALSE, c.stays) << c.refuse;
    EXPECT_FALSE(log.empty());  // the document was asked either way
    if (!c.stays) {
      EXPECT_EQ(mswin::window_from_hwnd(h).ptr(), nullptr);
    }
    doc->behaviors = b->next;
    TearDown();
  }
}

TEST_F(WindowProc, HitTestOfFrames) {
  struct Case {
    int frame_type;
    const char* markup;
    POINT at;  // client coordinates
    bool handled;
    LRESULT code;
    const char* why;
  } cases[] = {
      {0, "<html></html>", {1, 50}, false, 0, "the standard frame is the default procedure's"},
      {2, "<html window-resizable=false></html>", {1, 50}, true, HTCLIENT, "a fixed custom frame has no sizing border"},
      {2, "<html></html>", {1, 50}, true, HTLEFT, "a sizable one keeps it"},
      {2, "<html></html>", {50, 50}, true, HTCLIENT, "inside is client area"},
  };
  for (const Case& c : cases) {
    open(WS_POPUP | WS_THICKFRAME, 0, c.markup);
    w->set_window_type(html::WINDOW_FRAME);
    w->set_frame_type(c.frame_type);
    bool handled = false;
    const LRESULT r = step(WM_NCHITTEST, 0, MAKELPARAM(10 + c.at.x, 20 + c.at.y), &handled);
    EXPECT_EQ(handled, c.handled) << c.why;
    if (c.handled) {
      EXPECT_EQ(r, c.code) << c.why;
    }
    TearDown();
  }
}

TEST_F(WindowProc, ResizableFromEitherSpelling) {
  struct Case {
    uint16_t type;
    const char* markup;
    bool resizable;
    const char* why;
  } cases[] = {
      {html::WINDOW_FRAME, "<html></html>", true, "frames are sizable by default"},
      {html::WINDOW_FRAME, "<html window-resizable=false></html>", false, "one spelling's false fixes the frame"},
      {html::WINDOW_FRAME, "<html resizeable=false></html>", false, "so does the other's"},
      {html::WINDOW_FRAME, "<html resizeable=false window-resizable=false></html>", false, "both"},
      {html::WINDOW_POPUP, "<html></html>", false, "popups are fixed by default"},
      {html::WINDOW_POPUP, "<html window-resizable=true></html>", false, "the other spelling still says no"},
      {html::WINDOW_POPUP, "<html resizeable window-resizable=true></html>", true, "both say yes"},
  };
  for (const Case& c : cases) {
    open(WS_OVERLAPPEDWINDOW, 0, c.markup);
    w->set_window_type(c.type);
    EXPECT_EQ(w->is_resizable(), c.resizable) << c.why;
    TearDown();
  }
  // The answer is kept until the setting is cleared or set again.
  open(WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(w->is_resizable());
  doc->attributes.set(tool::make_slice("resizeable"), tool::make_slice(u"false"));
  EXPECT_TRUE(w->is_resizable());
  w->set_resizable_flag(false);
  EXPECT_FALSE(w->is_resizable());
}

TEST_F(WindowProc, RegisteredMessagesAndFixedAnswers) {
  open(WS_OVERLAPPEDWINDOW);
  // "DravinWhois" answers 175, with the document in the slot when given one.
  EXPECT_EQ(send(mswin::msg_whois, 0, 0), mswin::WHOIS_ANSWER);
  html::element* slot = nullptr;
  EXPECT_EQ(send(mswin::msg_whois, 0, reinterpret_cast<LPARAM>(&slot)), mswin::WHOIS_ANSWER);
  EXPECT_EQ(slot, doc.ptr());
  EXPECT_EQ(mswin::find_element_by_window(w, h), doc.ptr());
  EXPECT_EQ(RegisterWindowMessageW(u"DravinWhois"), mswin::msg_whois);  // a registered name

  struct Case {
    UINT msg;
    WPARAM wp;
    bool handled;
    LRESULT result;
    const char* why;
  } cases[] = {
      {WM_IME_SETCONTEXT, 1, true, 0, "the method never draws its own window"},
      {WM_TIMER, 17, false, 0, "an unknown timer below 1000 is not the view's"},
      {WM_ERASEBKGND, 0, true, 1, "the view paints everything"},
      {WM_GETDLGCODE, 0, true, DLGC_WANTTAB | DLGC_WANTALLKEYS, "dialogs leave every key to the view"},
      {WM_GETDPISCALEDSIZE, 0, false, 1, "sizes scale by the default rule"},
  };
  for (const Case& c : cases) {
    bool handled = !c.handled;
    EXPECT_EQ(step(c.msg, c.wp, 0, &handled), c.result) << c.why;
    EXPECT_EQ(handled, c.handled) << c.why;
  }
  EXPECT_FALSE(mswin::pre_translate_message(nullptr));
}

TEST_F(WindowProc, TrackingSizes) {
  open(WS_OVERLAPPEDWINDOW);
  MINMAXINFO mmi{};
  bool handled = true;
  w->max_size = html::sizei(400, 300);
  step(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi), &handled);
  EXPECT_FALSE(handled);  // a maximum alone leaves the flag down
  EXPECT_EQ(mmi.ptMaxTrackSize.x, 400);
  w->min_size = html::sizei(50, 40);
  step(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi), &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 40);
}

TEST_F(WindowProc, WindowStateFromPlacement) {
  struct Case {
    int show;
    bool full_screen;
    int state;
  } cases[] = {
      {SW_SHOWNORMAL, false, html::WINDOW_SHOWN},
      {SW_SHOWMAXIMIZED, false, html::WINDOW_MAXIMIZED},
      {SW_SHOWMAXIMIZED, true, html::WINDOW_FULL_SCREEN},
      {SW_SHOWMINIMIZED, false, html::WINDOW_MINIMIZED},
  };
  open(WS_OVERLAPPEDWINDOW);
  EXPECT_EQ(w->get_window_state(), html::WINDOW_HIDDEN);  // not shown yet
  ShowWindow(h, SW_SHOWNORMAL);
  for (const Case& c : cases) {
    w->last_show_cmd = c.show;
    w->full_screen = c.full_screen ? 1 : 0;
    EXPECT_EQ(w->get_window_state(), c.state) << c.show;
  }
}

TEST_F(WindowProc, ChildCloseRequestPostsNothing) {
  open(WS_OVERLAPPEDWINDOW);
  HWND parent = h;
  HWND child = mswin::create_window(0, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, nullptr);
  tool::handle<mswin::window> cw = mswin::window_from_hwnd(child);
  ASSERT_TRUE(cw);
  EXPECT_EQ(cw->get_window_type(), html::WINDOW_CHILD);
  EXPECT_FALSE(cw->request_close(false));  // no document yet
  tool::handle<html::document> d = dravin_test::parse("<html></html>", cw);
  cw->set_doc(d);
  EXPECT_TRUE(cw->request_close(false));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, child, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_TRUE(w->request_close(false));  // the top-level one posts it
  EXPECT_TRUE(PeekMessageW(&m, parent, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(reinterpret_cast<HWND>(m.wParam), parent);  // the document may refuse
  DestroyWindow(child);
}

TEST_F(WindowProc, WindowEventsOfAResize) {
  // One move-size loop: its start, every size step sent at once, its end.
  open(WS_OVERLAPPEDWINDOW);
  w->events.clear();
  send(WM_ENTERSIZEMOVE, 0, 0);
  w->deliver();
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(220, 110));
  send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(240, 120));
  send(WM_EXITSIZEMOVE, 0, 0);
  w->deliver();
  std::vector<std::string> sizes;
  for (const std::string& e : w->events)
    if (e != "statechange") sizes.push_back(e);
  EXPECT_EQ(sizes, (std::vector<std::string>{"replacementstart", "size", "size", "replacementend"}));
}

TEST_F(WindowProc, TimersKeepTheirFloorAndIdleWorkStopsItsTimer) {
  open(WS_OVERLAPPEDWINDOW);
  // A view timer of 3 ms ticks no faster than every 10 ms.
  w->set_element_timer(doc, 3, 7, 0, html::DEFAULT_TIMER);
  dravin_test::pump_until([&] { return w->timer_ticks.size() >= 4; }, std::chrono::milliseconds(500));
  ASSERT_GE(w->timer_ticks.size(), 4u);
  for (size_t i = 1; i < w->timer_ticks.size(); ++i) EXPECT_GE(w->timer_ticks[i] - w->timer_ticks[i - 1], 10u);
  w->kill_element_timer(doc, 7, 0, html::DEFAULT_TIMER);

  // Posted work starts the idle timer; once the work is done it stops.
  w->on_window_state_changed();
  EXPECT_NE(w->idle_timer_id, 0u);
  EXPECT_TRUE(dravin_test::pump_until([&] { return w->idle_timer_id == 0; }, std::chrono::milliseconds(500)));
  EXPECT_EQ(w->events.back(), "statechange");
}

TEST_F(WindowProc, HotKeysScrollBarsAndAttention) {
  open(WS_OVERLAPPEDWINDOW);
  struct Case {
    uint32_t id, key, modifiers, answer;
    const char* why;
  } keys[] = {
      {5, 'A', 0x01, 5, "CONTROL+A has a virtual key"},
      {6, 'A', 0x01, 0, "the same key again is taken"},
      {7, 'z', 0x01, 0, "no virtual key types the engine code of 'z'"},
      {8, 290, 0x04 | 0x02, 8, "ALT+SHIFT+F1"},
  };
  for (const Case& c : keys) EXPECT_EQ(w->register_hotkey(c.id, c.key, c.modifiers), c.answer) << c.why;
  EXPECT_TRUE(w->unregister_hotkey(5));
  EXPECT_FALSE(w->unregister_hotkey(5));

  // The page is the client height: 100 of 1000 scrolls; the positions
  // stay within the range.
  html::sizei size;
  w->set_v_scroll_info(0, 1000, false, size);
  EXPECT_EQ(size.y, 100);
  bool scrollable = false;
  EXPECT_TRUE(w->is_v_scrollable(scrollable));
  EXPECT_TRUE(scrollable);
  w->set_h_scroll_info(0, 150, false, size);
  EXPECT_TRUE(w->is_h_scrollable(scrollable));
  EXPECT_FALSE(scrollable);  // 200 wide shows all of 150
  w->set_scroll_pos(0, 300);
  EXPECT_EQ(w->get_scroll_info().y, 300);
  w->set_scroll_pos(0, 5000);
  EXPECT_EQ(w->get_scroll_info().y, 1000 - 100 + 1);

  // Asking for attention answers whether it was asked before.
  EXPECT_FALSE(w->request_attention(1));
  EXPECT_TRUE(w->request_attention(0));
  EXPECT_FALSE(w->request_attention(0));
}

TEST_F(WindowProc, PostedWindowEventsCoalesce) {
  open(WS_OVERLAPPEDWINDOW);
  w->events.clear();
  w->reasons.clear();
  send(WM_ACTIVATE, WA_ACTIVE, 0);
  send(WM_ACTIVATE, WA_INACTIVE, 0);
  send(WM_ACTIVATE, WA_CLICKACTIVE, 0);
  w->deliver();
  ASSERT_EQ(w->events, std::vector<std::string>{"activate"});
  EXPECT_EQ(w->reasons[0], 2);  // the last change's reason

  // A minimize changes the show command once; the same placement again
  // tells nothing.
  ShowWindow(h, SW_SHOWNORMAL);
  w->track_window_state();
  w->deliver();
  w->events.clear();
  ShowWindow(h, SW_MINIMIZE);
  w->track_window_state();
  w->track_window_state();
  w->deliver();
  EXPECT_EQ(w->events, std::vector<std::string>{"statechange"});
}

}  // namespace

namespace {

// Messages of the table whose effect is fixed: accessibility objects are
// none, an extended frame keeps its whole rectangle, printing draws.
TEST_F(WindowProc, FixedAnswersOfFramesObjectsAndPrinting) {
  open(WS_OVERLAPPEDWINDOW);
  struct Case {
    int frame_type;
    UINT msg;
    WPARAM wp;
    bool handled;
    const char* why;
  } cases[] = {
      {0, WM_GETOBJECT, 0, false, "no accessibility objects: the default procedure answers"},
      {4, WM_NCCALCSIZE, TRUE, true, "an extended frame is all client area"},
      {4, WM_NCCALCSIZE, FALSE, false, "without the calc flag the default runs"},
      {0, WM_NCCALCSIZE, TRUE, false, "a standard frame keeps its frame"},
      {0, WM_STYLECHANGED, WPARAM(GWL_EXSTYLE), false, "no render target of its own to drop"},
      {0, WM_COMMAND, 7, false, "no native menu bar"},
  };
  for (const Case& c : cases) {
    w->set_frame_type(c.frame_type);
    bool handled = !c.handled;
    EXPECT_EQ(step(c.msg, c.wp, 0, &handled), 0) << c.why;
    EXPECT_EQ(handled, c.handled) << c.why;
  }
  w->set_frame_type(0);
  // WM_PRINTCLIENT draws the client area (this window paints its
  // background), but not while a frame is under way.
  w->take_invalid_area();
  bool handled = true;
  step(WM_PRINTCLIENT, 0, 0, &handled);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(w->render_now(doc, false));
  EXPECT_FALSE(w->render_element_to(doc, nullptr));
}

// A recorder that stays when the document's styles are resolved again. Its
// log and handler end with the test's body, before the window closes the
// document (which runs what is still posted and sends the close's notices)
// and detaches it: the fixture's tear-down silences every such recorder
// first, and the detachment is not recorded.
struct kept_recorder : dravin_test::recording_behavior {
  using recording_behavior::recording_behavior;
  bool is_persistent() const override { return true; }
  void detach(html::view&, html::element*) override {}
};
std::vector<tool::handle<kept_recorder>> kept_recorders;
dravin_test::event_log after_the_body;
void silence_kept_recorders() {
  for (const tool::handle<kept_recorder>& b : kept_recorders) {
    b->log = &after_the_body;
    b->on_event = nullptr;
  }
  kept_recorders.clear();
}
dravin_test::recording_behavior* kept_recorder_on(html::element* e, dravin_test::event_log* log, uint32_t mask) {
  tool::handle<kept_recorder> b(new kept_recorder("doc", log, mask));
  kept_recorders.push_back(b);
  b->next = e->behaviors;
  e->behaviors = b.ptr();
  return b;
}

// The input method's composition and the keyboard's language reach the
// focus element (here the document) as key and behavior events.
TEST_F(WindowProc, CompositionAndInputLanguage) {
  open(WS_OVERLAPPEDWINDOW);
  dravin_test::event_log log;
  struct seen {
    uint32_t code;
    std::u16string text;
    int cursor;
  };
  std::vector<seen> keys;
  std::vector<uint32_t> behavior_codes;
  dravin_test::recording_behavior* b = kept_recorder_on(doc, &log, html::EVENT_GROUP_KEY | html::EVENT_GROUP_BEHAVIOR);
  b->on_event = [&](html::event& e) {
    if (e.is_sinking()) return;
    if (auto* k = dynamic_cast<html::event_key*>(&e)) {
      // Characters the commit types come too; only the composition counts.
      if (k->event_code() >= 3 && k->event_code() <= 5)
        keys.push_back({k->event_code(), std::u16string(k->composition.chars.start, k->composition.chars.length),
                        k->composition.cursor.is_defined() ? k->composition.cursor.val() : -1});
    } else {
      behavior_codes.push_back(e.event_code());
    }
  };
  platform::ime_update_composition(h, 0, 0, u"ni", 2, 1);
  dravin_test::pump_until([&] { return keys.size() >= 2; });
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].code, 5u) << "compositionstart";
  EXPECT_EQ(keys[1].code, 3u) << "compositionupdate";
  EXPECT_EQ(keys[1].text, u"ni");
  EXPECT_EQ(keys[1].cursor, 1);
  EXPECT_TRUE(w->composing);
  // The committed text ends the composition; the end message then sends
  // nothing more.
  platform::ime_commit(h, u"\u4f60", 1);
  platform::ime_end_composition(h);
  dravin_test::pump_until([&] { return keys.size() >= 3 && !w->composing; });
  ASSERT_GE(keys.size(), 3u);
  EXPECT_EQ(keys[2].code, 4u) << "compositionend";
  EXPECT_EQ(keys[2].text, u"\u4f60");
  // A composition given up ends with an empty update.
  keys.clear();
  platform::ime_update_composition(h, 0, 0, u"x", 1, 1);
  dravin_test::pump_until([&] { return keys.size() >= 2; });
  platform::ime_end_composition(h);
  dravin_test::pump_until([&] { return keys.size() >= 3; });
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2].code, 3u);
  EXPECT_EQ(keys[2].text, u"");
  EXPECT_FALSE(w->composing);

  // A click completes a composition: the text composed so far is committed.
  keys.clear();
  platform::ime_update_composition(h, 0, 0, u"ab", 2, 2);
  dravin_test::pump_until([&] { return keys.size() >= 2; });
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  dravin_test::pump_until([&] { return keys.size() >= 3; });
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2].code, 4u) << "compositionend";
  EXPECT_EQ(keys[2].text, u"ab");
  EXPECT_FALSE(w->composing);

  bool handled = true;
  step(WM_INPUTLANGCHANGE, 0, 0x040C, &handled);  // French (France)
  EXPECT_FALSE(handled);
  EXPECT_EQ(w->input_language, tool::ustring(u"fr-FR"));
  // The notice is posted: it arrives with the window's next idle turn.
  dravin_test::pump_until([&] { return !behavior_codes.empty(); });
  ASSERT_FALSE(behavior_codes.empty());
  EXPECT_EQ(behavior_codes.back(), 25u) << "inputlangchange";
}

// The input method follows the focus: an editable element gets the
// window's context with the candidate list at its caret, an element taking
// no text takes the context away.
TEST_F(WindowProc, InputMethodFollowsTheFocus) {
  open(WS_OVERLAPPEDWINDOW, 0,
       "<html><body><div id=t tabindex=0>editor</div><div id=d tabindex=0>x</div></body></html>");
  ShowWindow(h, SW_SHOWNORMAL);
  html::element* t = doc->find_by_id(tool::ustring(u"t"));
  html::element* d = doc->find_by_id(tool::ustring(u"d"));
  ASSERT_TRUE(t && d);
  w->update(true);
  // the editor's own focus notice asks for the method, as a text editor's does
  struct ime_editor : html::ctl {
    ime_editor() : html::ctl(html::EVENT_GROUP_FOCUS) {}
    bool is_persistent() const override { return true; }
    bool on_focus(html::view&, html::element*, html::event_focus& evt) override {
      if (evt.event_code() == 1 && !evt.is_sinking()) evt.wants_ime = true;
      return false;
    }
  };
  tool::handle<html::ctl> editor(new ime_editor);
  editor->next = t->behaviors;
  t->behaviors = editor;
  ASSERT_TRUE(w->set_focus_element(t, html::FOCUS_BY_PROGRAM, false));
  HIMC c = ImmGetContext(h);
  ASSERT_NE(c, nullptr) << "an editable element has the context";
  CANDIDATEFORM f{};
  ASSERT_TRUE(ImmGetCandidateWindow(c, 0, &f));
  EXPECT_EQ(f.dwStyle, CFS_EXCLUDE);
  const gool::geom::point_t<int> at = t->origin_of_space(w, html::SPACE_VIEW);
  EXPECT_GE(f.ptCurrentPos.x, at.x);
  EXPECT_GE(f.ptCurrentPos.y, at.y);
  EXPECT_GT(f.rcArea.bottom, f.rcArea.top) << "the caret's height is kept clear";
  ImmReleaseContext(h, c);
  ASSERT_TRUE(w->set_focus_element(d, html::FOCUS_BY_PROGRAM, false));
  EXPECT_EQ(ImmGetContext(h), nullptr) << "nothing is composed for an element taking no text";
  ASSERT_TRUE(w->set_focus_element(t, html::FOCUS_BY_PROGRAM, false));
  EXPECT_NE(ImmGetContext(h), nullptr);
}

// The layouts' own cases: a Japanese method's marked clause and its caret,
// a Korean one composing its first character, each list placed by the
// layout's rule.
TEST_F(WindowProc, InputMethodClausesAndCaretsByLayout) {
  open(WS_OVERLAPPEDWINDOW);
  std::vector<std::pair<int, int>> clauses;
  dravin_test::event_log log;
  dravin_test::recording_behavior* b = kept_recorder_on(doc, &log, html::EVENT_GROUP_KEY);
  b->on_event = [&](html::event& e) {
    auto* k = dynamic_cast<html::event_key*>(&e);
    if (k && !e.is_sinking() && k->event_code() == 3 && k->composition.chars.length)
      clauses.emplace_back(k->composition.range[0], k->composition.range[1]);
  };
  w->ime_caret_rect = html::recti(html::pointi(30, 40), html::sizei(2, 18));

  w->keyboard_layout = reinterpret_cast<HKL>(uintptr_t(0x04110411));  // Japanese
  const BYTE marks[4] = {ATTR_INPUT, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_INPUT};
  platform::ime_update_composition(h, 0, 0, u"abcd", 4, 4, marks);
  dravin_test::pump_until([&] { return !clauses.empty(); });
  ASSERT_EQ(clauses.size(), 1u);
  EXPECT_EQ(clauses[0], std::make_pair(1, 3)) << "the target clause";
  EXPECT_TRUE(w->ime_caret_created) << "a Japanese method gets a caret";
  POINT caret{};
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_EQ(caret.x, 30);
  EXPECT_EQ(caret.y, 58) << "lowered by the caret's height";
  platform::ime_update_composition(h, 0, 4, u"ab", 2, 2);
  dravin_test::pump_until([&] { return clauses.size() >= 2; });
  ASSERT_EQ(clauses.size(), 2u);
  EXPECT_EQ(clauses[1], std::make_pair(0, 0)) << "nothing marked: no clause";
  platform::ime_end_composition(h);
  dravin_test::pump_until([&] { return !w->ime_caret_created; });
  EXPECT_FALSE(GetCaretPos(&caret)) << "the caret goes with the composition";

  w->keyboard_layout = reinterpret_cast<HKL>(uintptr_t(0x04120412));  // Korean
  platform::ime_update_composition(h, 0, 0, u"xy", 2, 2);
  dravin_test::pump_until([&] { return clauses.size() >= 3; });
  EXPECT_EQ(clauses[2], std::make_pair(0, 0));
  send(WM_IME_COMPOSITION, 0, LPARAM(GCS_COMPSTR | CS_NOMOVECARET));
  ASSERT_EQ(clauses.size(), 4u);
  EXPECT_EQ(clauses[3], std::make_pair(0, 1)) << "a method moving no caret composes the first character";
  EXPECT_FALSE(w->ime_caret_created) << "a Korean method needs no caret";
  HIMC c = ImmGetContext(h);
  CANDIDATEFORM f{};
  ASSERT_TRUE(ImmGetCandidateWindow(c, 0, &f));
  EXPECT_EQ(f.ptCurrentPos.y, 41) << "one row below for Korean layouts";
  EXPECT_EQ(f.rcArea.bottom, 59);
  ImmReleaseContext(h, c);
  platform::ime_end_composition(h);
  dravin_test::pump_until([&] { return !w->composing; });
}

// A right click nobody takes asks for the context menu; the element there
// hears "contextmenu" at the point, and the menu a handler names for it
// (as the element's style would) is set up and shown in a popup window.
TEST_F(WindowProc, ContextMenuRequests) {
  open(WS_OVERLAPPEDWINDOW, 0, "<html><body><div id=t></div><menu id=m><li>one</li></menu></body></html>");
  ShowWindow(h, SW_SHOWNORMAL);
  html::element* t = doc->find_by_id(tool::ustring(u"t"));
  html::element* m = doc->find_by_id(tool::ustring(u"m"));
  ASSERT_TRUE(t && m);
  dravin_test::event_log log;
  std::vector<std::string> seen;
  html::element* give_menu = nullptr;
  dravin_test::recording_behavior* b = kept_recorder_on(doc, &log, html::EVENT_GROUP_BEHAVIOR);
  b->on_event = [&](html::event& e) {
    auto& be = static_cast<html::event_behavior&>(e);
    // the menu's own requests (placing it, its readiness) are not looked at
    if (e.is_sinking() || (be.event_code() != 15 && be.event_code() != 16)) return;
    seen.push_back(std::to_string(be.event_code()) + "@" +
                   std::to_string(be.data.get_item(tool::value(tool::ustring(u"x"))).to_int()));
    if (be.event_code() == 16 && give_menu) be.source = give_menu;
  };
  // Nothing takes it: the document hears the request, no menu.
  bool handled = true;
  POINT at{30, 40};
  ClientToScreen(h, &at);
  step(WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(at.x, at.y), &handled);
  EXPECT_FALSE(handled);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "16@30") << "the point in client coordinates";
  EXPECT_EQ(w->popups.size(), 0);
  // A right click that the document leaves alone reaches the same request;
  // a menu named for the element there is set up and shown.
  seen.clear();
  w->table.hits.push_back({t, html::recti(0, 0, 100, 50)});
  give_menu = m;
  b->answer = true;
  send(WM_RBUTTONUP, 0, MAKELPARAM(30, 40));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "16@30");
  EXPECT_EQ(seen[1], "15@30") << "the menu is set up";
  EXPECT_EQ(w->popups.size(), 1) << "and shown";
  w->close_all_popups();
  // A handler that takes the request without a menu: none shown.
  seen.clear();
  give_menu = nullptr;
  handled = true;
  step(WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(at.x, at.y), &handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(w->popups.size(), 0);
}

// Every 16th paint fires the overdue timers of the thread's views; a
// closing window paints nothing.
TEST_F(WindowProc, PaintsFireOverdueTimers) {
  open(WS_OVERLAPPEDWINDOW);
  w->set_element_timer(doc, 10, 1234, 0, html::API_TIMER);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  w->timer_ticks.clear();
  for (int i = 0; i < 16; ++i) {
    InvalidateRect(h, nullptr, FALSE);
    bool handled = false;
    step(WM_PAINT, 0, 0, &handled);
  }
  EXPECT_EQ(w->timer_ticks.size(), 1u) << "sixteen paints fire the overdue timer once";
}

// The root's window attributes: the frame type and the size limits, each
// pair given in full.
TEST_F(WindowProc, WindowAttributesOfTheRoot) {
  struct Case {
    const char* attributes;
    int frame_type;
    html::sizei min, max;
    const char* why;
  } cases[] = {
      {"window-frame=extended window-min-width=120 window-min-height=80px",
       4,
       {120, 80},
       {0, 0},
       "a bare number counts in dip (96 dpi here)"},
      {"window-frame=solid-with-shadow window-max-width=300px window-max-height=200px",
       3,
       {0, 0},
       {300, 200},
       "a maximum alone"},
      {"custom-frame window-min-width=120",
       1,
       {0, 0},
       {0, 0},
       "an empty custom frame is transparent; half a pair sets nothing"},
      {"window-frame=other custom-frame=solid", 0, {0, 0}, {0, 0}, "window-frame wins, an unknown name is the default"},
      {"window-width=150px window-height=90px", 0, {0, 0}, {0, 0}, "the client area's size"},
  };
  for (const Case& c : cases) {
    open(WS_OVERLAPPEDWINDOW, 0, std::string("<html ") + c.attributes + "><body></body></html>");
    w->apply_root_window_attributes(doc);
    EXPECT_EQ(w->get_frame_type(), c.frame_type) << c.why;
    html::sizei got;
    EXPECT_EQ(w->get_min_size(got) ? got : html::sizei(0, 0), c.min) << c.why;
    EXPECT_EQ(w->get_max_size(got) ? got : html::sizei(0, 0), c.max) << c.why;
    RECT client{};
    GetClientRect(h, &client);
    const bool sized = std::string(c.attributes).find("window-width") != std::string::npos;
    EXPECT_EQ(client.right, sized ? 150 : 200) << c.why;
    EXPECT_EQ(client.bottom, sized ? 90 : 100) << c.why;
    DestroyWindow(h);
  }
}

// The popups of elements inside an element shown in a popup become owned
// by that popup's window; those of the element itself and of others keep
// their owner.
TEST_F(WindowProc, PopupsInsideAShownElementFollowItsWindow) {
  open(WS_OVERLAPPEDWINDOW, 0, "<html><body><div id=p><div id=q></div></div><div id=r></div></body></html>");
  ShowWindow(h, SW_SHOWNORMAL);
  auto shown = [&](const char16_t* id, int x) {
    mswin::popup* p = w->create_popup_window(doc->find_by_id(tool::ustring(id)), nullptr,
                                             html::recti(x, 50, x + 40, 90), 1, 0, false);
    EXPECT_NE(p, nullptr);
    return p ? p->handle() : nullptr;
  };
  HWND p = shown(u"p", 20), q = shown(u"q", 80), r = shown(u"r", 140);
  ASSERT_TRUE(p && q && r);
  EXPECT_EQ(GetParent(q), h) << "made by the window: owned by it";
  w->reparent_popups(doc->find_by_id(tool::ustring(u"p")));
  EXPECT_EQ(GetParent(q), p) << "inside #p: owned by #p's popup";
  EXPECT_EQ(GetParent(p), h) << "#p's own popup keeps its owner";
  EXPECT_EQ(GetParent(r), h) << "outside #p: unchanged";
  w->reparent_popups(doc);
  EXPECT_EQ(GetParent(q), h) << "the document is shown by the window itself";
}

class Popups : public WindowProc {
 protected:
  // The owner at (10, 20), 200 x 100, shown; a popup of #p at (50, 50),
  // 80 x 40 on the screen.
  void SetUp() override {
    open(WS_OVERLAPPEDWINDOW, 0, "<html><body><div id=p></div><div id=q></div></body></html>");
    ShowWindow(h, SW_SHOWNORMAL);
    p = w->create_popup_window(doc->find_by_id(tool::ustring(u"p")), nullptr, html::recti(50, 50, 130, 90), 1, 0,
                               false);
    ASSERT_NE(p, nullptr);
    ph = p->handle();
  }
  // The message as the loop's filter leaves it; whether it was rewritten.
  MSG filtered(HWND to, UINT msg, LPARAM lp) {
    MSG m{to, msg, 0, lp, 0, {0, 0}};
    EXPECT_FALSE(CallMsgFilterW(&m, 0));  // never used up: it is dispatched
    return m;
  }
  mswin::popup* p = nullptr;
  HWND ph = nullptr;
};

TEST_F(Popups, OutsidePressesCloseAndPopupInputGoesToTheOwner) {
  struct Case {
    bool over_popup;
    UINT msg;
    POINT at;  // client coordinates of the message's window
    bool stays_open;
    POINT then;  // where the owner gets it
    const char* why;
  } cases[] = {
      {true, WM_MOUSEMOVE, {10, 10}, true, {50, 40}, "moves over a popup reach the owner, remapped"},
      {true, WM_LBUTTONUP, {1, 2}, true, {41, 32}, "so do releases"},
      {true, WM_LBUTTONDOWN, {3, 4}, true, {43, 34}, "a press on the popup keeps it"},
      {false, WM_LBUTTONDBLCLK, {5, 5}, true, {5, 5}, "a double click outside closes nothing"},
      {false, WM_MOUSEMOVE, {5, 5}, true, {5, 5}, "moves outside are the owner's own"},
      {false, WM_LBUTTONDOWN, {5, 5}, false, {5, 5}, "a press outside closes every popup"},
  };
  for (const Case& c : cases) {
    const MSG m = filtered(c.over_popup ? ph : h, c.msg, MAKELPARAM(c.at.x, c.at.y));
    EXPECT_EQ(IsWindow(ph) != FALSE, c.stays_open) << c.why;
    EXPECT_EQ(m.hwnd, h) << c.why;  // every one is the owner's to handle
    EXPECT_EQ(GET_X_LPARAM(m.lParam), c.then.x) << c.why;
    EXPECT_EQ(GET_Y_LPARAM(m.lParam), c.then.y) << c.why;
  }
  EXPECT_EQ(w->popup_window_count(), 0);
}

// An element's own window is the newest popup anchored at it.
TEST_F(Popups, AnElementsWindowIsThePopupAnchoredAtIt) {
  html::element* pe = doc->find_by_id(tool::ustring(u"p"));
  html::element* q = doc->find_by_id(tool::ustring(u"q"));
  EXPECT_EQ(w->window_of_element(pe), nullptr);  // #p is shown, not anchored at
  mswin::popup* first = w->create_popup_window(q, pe, html::recti(0, 0, 10, 10), 1, 0, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(w->window_of_element(pe), first);
  EXPECT_EQ(w->window_of_element(q), nullptr);
}

TEST_F(Popups, WheelKeepsScreenPointsAndPopupsAnswerWhois) {
  const MSG m = filtered(ph, WM_MOUSEWHEEL, MAKELPARAM(60, 70));
  EXPECT_EQ(m.hwnd, h);
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 60);
  html::element* slot = nullptr;
  EXPECT_EQ(SendMessageW(ph, mswin::msg_whois, 0, reinterpret_cast<LPARAM>(&slot)), mswin::WHOIS_ANSWER);
  EXPECT_EQ(slot, doc->find_by_id(tool::ustring(u"p")));
  EXPECT_EQ(mswin::find_element_by_window(w, ph), slot);
  EXPECT_TRUE(w->is_point_over(60, 60));  // the popup's element is the owner's
  // Closing through the owner destroys the native window and forgets it.
  EXPECT_TRUE(w->update_popup_of(slot, false));
  EXPECT_FALSE(IsWindow(ph));
  EXPECT_EQ(w->popup_window_count(), 0);
  // Nothing is left to close: no window is asked, nothing changes.
  EXPECT_TRUE(w->update_popup_of(slot, false));
  EXPECT_EQ(w->popup_window_count(), 0);
}

}  // namespace
