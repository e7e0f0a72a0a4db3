// Frame and dialog windows, the drop target fed by a stand-in drag, and
// the program's resource table, without a display (the window layer's
// no-display mode, forced by this process's first test suite).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_event_names.h"
#include "engine/win/win_frame.h"
#include "engine/win/win_window_list.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/kernel/pl_resource.h"
#include "tests/support/drop_window.h"
#include "tests/support/event_recorder.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::recording_window;

// Holds a handle to each window it makes, so the raw pointers the tests work with stay valid until
// the fixture itself goes, after TearDown.
class Frames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes before the application is set up and before the first window is made, so that no
    // window of these tests looks for a display.
    platform::set_headless(true);
    dravin_test::use_recording_application();
  }
  void TearDown() override {
    // Some tests destroy their windows themselves, so the handle is tested before use. Draining
    // comes last, to take away what the destruction left in the queue before the next test starts.
    for (auto& f : frames)
      if (f->handle() && IsWindow(f->handle())) DestroyWindow(f->handle());
    drain();
  }
  // Dispatches what is waiting (timers repeat, so only a bounded number).
  static void drain() {
    MSG m;
    for (int i = 0; i < 50 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
  }
  // The cast is unchecked: it relies on create_frame_window answering a frame<window>. Windows
  // made by another call, such as the dialog below, have to be added to the list by hand.
  mswin::frame<mswin::window>* make(const mswin::window_params& p) {
    tool::handle<mswin::window> w = mswin::app()->create_frame_window(p);
    frames.push_back(w);
    return static_cast<mswin::frame<mswin::window>*>(w.ptr());
  }
  std::vector<tool::handle<mswin::window>> frames;
};

// A hook that records what it saw and claims WM_CLOSE.
struct hook_log {
  std::vector<UINT> seen;
  // Static, so that its address fits the plain function pointer of the parameters; the log comes
  // back through param. For messages other than WM_CLOSE it leaves *handled alone, so they go on
  // to the window's own handling.
  static intptr_t hook(HWND, UINT m, WPARAM, LPARAM, void* param, int32_t* handled) {
    auto* self = static_cast<hook_log*>(param);
    self->seen.push_back(m);
    if (m == WM_CLOSE) *handled = 1;
    return 0;
  }
};

// Each row creates one window and compares its whole rectangle. Edges are left, top, right and
// bottom, so a 300 x 200 window at (10, 20) ends at 10 + 300 = 310 and 20 + 200 = 220.
TEST_F(Frames, CreationReadsTheParameters) {
  struct creation_case {
    const char* why;
    // These can be null, which differs from 0 for a caller who leaves them unset; the last row
    // expects both to place the window alike.
    tool::int_v x, y, width, height;
    bool client;
    RECT want;  // the window's rectangle after creation
  };
  // In the third row the width alone is 0, yet the given position and height are dropped as well:
  // the default rectangle replaces all four values.
  const creation_case cases[] = {
      {"a positive size places the window", 10, 20, 300, 200, false, {10, 20, 310, 220}},
      {"client coordinates size the client area (here the whole window)", 5, 6, 120, 80, true, {5, 6, 125, 86}},
      {"without a positive size the system's default rectangle is used", 10, 20, 0, 200, false, {0, 0, 640, 480}},
      {"nulls read as 0", tool::int_v(), tool::int_v(), 50, 40, false, {0, 0, 50, 40}},
  };
  for (const auto& c : cases) {
    mswin::window_params p;
    p.x = c.x;
    p.y = c.y;
    p.width = c.width;
    p.height = c.height;
    p.client_coordinates = c.client;
    p.caption = tool::ustring(u"frame");
    auto* f = make(p);
    // The calls below need a real window, so a failed creation ends the test.
    ASSERT_NE(f->handle(), nullptr) << c.why;
    RECT r{}, cr{};
    GetWindowRect(f->handle(), &r);
    GetClientRect(f->handle(), &cr);
    EXPECT_EQ(r.left, c.want.left) << c.why;
    EXPECT_EQ(r.top, c.want.top) << c.why;
    EXPECT_EQ(r.right, c.want.right) << c.why;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.why;
    EXPECT_FALSE(IsWindowVisible(f->handle())) << c.why << ": creation does not show the window";
    // A frame answers 1 here, where the dialog further down answers 2.
    EXPECT_EQ(f->window_kind(), 1);
  }
  EXPECT_EQ(tool::ustring(mswin::frame<mswin::window>::frame_class_name()), tool::ustring(u"N-CORAL-FRAME-SKIA"));
}

// The parent is set in all the rows, so that the outcome depends on the detached flag and the
// explicit owner alone.
TEST_F(Frames, OwnerComesFromTheParentUnlessDetached) {
  mswin::window_params op;
  op.width = 100;
  op.height = 100;
  auto* owner = make(op);
  struct owner_case {
    const char* why;
    bool detached;
    bool hwnd;
    bool owned;
  } cases[] = {
      {"the parent view's window owns the frame", false, false, true},
      {"a detached frame has no owner", true, false, false},
      {"a detached frame takes the explicit owner", true, true, true},
  };
  for (const auto& c : cases) {
    mswin::window_params p;
    p.width = 50;
    p.height = 50;
    p.parent = owner;
    p.detached = c.detached;
    // This is the same window as the parent's. In the detached row it can become the owner only by
    // this route, since the row before shows that detaching cuts the parent off.
    if (c.hwnd) p.parent_hwnd = owner->handle();
    auto* f = make(p);
    EXPECT_EQ(GetWindow(f->handle(), GW_OWNER) == owner->handle(), c.owned) << c.why;
  }
}

TEST_F(Frames, HookAndCloseRules) {
  // The window keeps a pointer to this local, which ends before TearDown runs. The window must
  // therefore be destroyed inside the test, while the log still exists.
  hook_log log;
  mswin::window_params p;
  p.width = 80;
  p.height = 60;
  p.delegate = &hook_log::hook;
  p.delegate_param = &log;
  auto* f = make(p);
  HWND h = f->handle();
  // The hook handled WM_CLOSE: the window stays and the answer is 0.
  EXPECT_EQ(SendMessageW(h, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(h));
  ASSERT_FALSE(log.seen.empty());
  EXPECT_EQ(log.seen.back(), WM_CLOSE);
  // Destruction: the hook hears nothing of it.
  log.seen.clear();
  DestroyWindow(h);
  for (UINT m : log.seen) EXPECT_NE(m, WM_DESTROY);
}

TEST_F(Frames, OnlyTheMainWindowEndsTheLoop) {
  // The ordinary window goes first, so a WM_QUIT found in its turn cannot be one left over from
  // the main window.
  for (bool main : {false, true}) {
    mswin::window_params p;
    p.width = 40;
    p.height = 40;
    p.main_window = main;
    auto* f = make(p);
    // Sent rather than posted: the close has been carried out when the call returns, and IsWindow
    // can be asked at once.
    SendMessageW(f->handle(), WM_CLOSE, 0, 0);  // nothing refuses: the window goes
    EXPECT_FALSE(IsWindow(f->handle()));
    MSG m;
    bool quit = false;
    // Messages are taken out without being dispatched, and the search stops at a WM_QUIT whose
    // exit code is 0. The bound of 50 ends it if timers keep the queue filled.
    for (int i = 0; i < 50 && !quit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i)
      if (m.message == WM_QUIT) quit = m.wParam == 0;
    EXPECT_EQ(quit, main) << (main ? "the main window ends the loop with 0" : "another window does not");
  }
}

TEST_F(Frames, DialogModalRunAnswersTheCloseValue) {
  mswin::window_params op;
  op.width = 100;
  op.height = 100;
  auto* owner = make(op);
  mswin::window_params p;
  p.width = 60;
  p.height = 40;
  p.parent = owner;
  tool::handle<mswin::window> d = mswin::app()->create_dialog_window(p);
  // Added by hand, as make() creates frames and not dialogs; TearDown then cleans up this window
  // too.
  frames.push_back(d);
  EXPECT_EQ(d->window_kind(), 2);
  // The dialog closes itself from inside its own loop, without a value.
  PostMessageW(d->handle(), WM_CLOSE, 0, 0);
  // The WM_CLOSE above was posted, so it waits in the queue until the modal loop takes it. A sent
  // one would have closed the dialog before the loop began.
  EXPECT_FALSE(d->do_modal()) << "closed without a value";
  EXPECT_TRUE(IsWindowEnabled(owner->handle())) << "the owner is enabled again";
}

// The windows a dialog keeps waiting: the shown, enabled top-level windows
// of its own view's parent chain, oldest first; not itself, not a hidden,
// disabled or unrelated window; an independent view ends the chain.
TEST_F(Frames, WindowListOfADialog) {
  // The parent is given twice: in the creation parameters, and by set_parent for the chain of
  // views that the window list walks.
  auto frame = [&](mswin::window* parent, bool shown) {
    mswin::window_params p;
    p.width = 50;
    p.height = 40;
    p.parent = parent;
    mswin::window* w = make(p);
    // as the engine's window creation does
    if (parent) w->set_parent(parent);
    if (shown) ShowWindow(w->handle(), SW_SHOWNORMAL);
    return w;
  };
  // The chain from the dialog upwards is disabled, parent, hidden, grand; the unrelated window
  // stands outside it.
  mswin::window* grand = frame(nullptr, true);
  mswin::window* hidden = frame(grand, false);
  mswin::window* parent = frame(hidden, true);
  mswin::window* disabled = frame(parent, true);
  EnableWindow(disabled->handle(), FALSE);
  mswin::window* unrelated = frame(nullptr, true);
  mswin::window* dialog = frame(disabled, true);
  {
    mswin::window_list list(dialog->handle());
    EXPECT_EQ(list.dialog, dialog->handle());
    // Skipped windows do not end the walk: it passes the disabled and the hidden one and still
    // reaches grand, so two of the four ancestors are collected.
    ASSERT_EQ(list.windows.length(), 2);
    // The walk starts at the dialog, yet the farthest ancestor comes first in the list.
    EXPECT_EQ(list.windows[0], grand->handle());
    EXPECT_EQ(list.windows[1], parent->handle());
    list.enable_all(false);
    EXPECT_FALSE(IsWindowEnabled(grand->handle()));
    EXPECT_FALSE(IsWindowEnabled(parent->handle()));
    EXPECT_TRUE(IsWindowEnabled(unrelated->handle()));
    // Needed for the second list below as well: a window still disabled at that point would not be
    // collected.
    list.enable_all(true);
    EXPECT_TRUE(IsWindowEnabled(parent->handle()));
    EXPECT_FALSE(IsWindowEnabled(disabled->handle())) << "it was never collected";
  }
  // The walk now stops at hidden, so grand is out of reach, while parent lies below the stop and
  // is still collected.
  hidden->set_independent(true);
  mswin::window_list after(dialog->handle());
  ASSERT_EQ(after.windows.length(), 1) << "the walk ends at the independent view";
  EXPECT_EQ(after.windows[0], parent->handle());
}

// The pictures of a drag from a window: the system arrow's image from the
// desktop's cursor theme, the built-in signs in the copy and none pictures,
// and the mouse point moved into the pictures.
TEST_F(Frames, DragImagesOfAWindow) {
  // The expected sizes are worked out from the arrow actually loaded, so the test does not depend
  // on the size of the theme's cursor.
  platform::cursor_info arrow;
  ASSERT_TRUE(platform::get_cursor_info(LoadCursorW(nullptr, IDC_ARROW), arrow));
  ASSERT_NE(arrow.pixels, nullptr) << "the cursor theme of the desktop has the arrow";
  mswin::window_params p;
  p.width = 50;
  p.height = 40;
  mswin::window* w = make(p);
  tool::handle<html::document> doc = dravin_test::parse("<html><body></body></html>", w);
  w->set_doc(doc);
  tool::handle<gool::bitmap> img = new gool::bitmap(gool::sizei(40, 30), true, true);
  img->fill(gool::argb(255, 0, 0, 255));
  // Passed in as the mouse point within the image and changed by the call to the mouse point
  // within the pictures. The two agree here as long as the arrow does not reach left of or above
  // the image.
  html::pointi offset(10, 10);
  tool::handle<gool::image> plain, copy, none;
  w->get_drag_images(img, offset, plain, copy, none);
  ASSERT_TRUE(plain && copy && none);
  EXPECT_NE(plain.ptr(), img.ptr());
  // The image starts 10 pixels up and left of the mouse, the arrow at its
  // hot spot: the image's corner is the pictures' corner.
  EXPECT_EQ(offset, html::pointi(10, 10));
  const gool::sizei size = plain->dimension();
  // The pictures span both the image and the arrow. With an arrow 24 wide and its hot spot at 4,
  // it would end at 10 - 4 + 24 = 30, inside the image, and the width would stay 40.
  EXPECT_EQ(size,
            gool::sizei(std::max(40, 10 - arrow.hot_x + arrow.width), std::max(30, 10 - arrow.hot_y + arrow.height)));
  // Counts the pixels that differ in at least one channel, each once, after rendering both images
  // at the common size.
  auto differ = [&](gool::image* a, gool::image* b) {
    tool::handle<gool::bitmap> x = a->render_bitmap(nullptr, size, 0), y = b->render_bitmap(nullptr, size, 0);
    int n = 0;
    for (int j = 0; j < size.y; ++j)
      for (int i = 0; i < size.x; ++i) {
        const gool::argb p1 = x->pixel(i, j), p2 = y->pixel(i, j);
        n += p1.r != p2.r || p1.g != p2.g || p1.b != p2.b || p1.a != p2.a;
      }
    return n;
  };
  EXPECT_GT(differ(plain, copy), 0) << "the copy sign is drawn";
  EXPECT_GT(differ(plain, none), 0) << "the none sign is drawn";
  EXPECT_GT(differ(copy, none), 0);
  tool::handle<gool::bitmap> b = plain->render_bitmap(nullptr, size, 0);
  // The top right corner lies away from the arrow. The image was filled opaque, so the alpha there
  // is the opacity of the drag itself.
  EXPECT_EQ(b->pixel(size.x - 1, 0).a, 96) << "the image alone, translucent";
  // The local document handle ends with the test, before TearDown destroys the window, so the
  // window gives up the document first.
  w->set_doc(nullptr);
}

// --- the drop target, fed by a stand-in drag -------------------------------------------------------

// The data of another program's drag: types with their bytes.
class offer : public IDataObject {
 public:
  // Kept in the order of offering, which lets a row put a less wanted type first.
  std::vector<std::pair<std::string, std::string>> items;
  size_t TypeCount() override { return items.size(); }
  const char* TypeName(size_t i) override { return items[i].first.c_str(); }
  // Answers with the first entry of that name. The size is held against the limit before a medium
  // is made, and a type that is not listed gives DV_E_FORMATETC, distinct from the E_FAIL of a
  // payload too large.
  HRESULT GetData(const char* type, size_t limit, STGMEDIUM* out) override {
    for (auto& [t, b] : items)
      if (t == type) {
        if (b.size() > limit) return E_FAIL;
        return make_stg_medium(out, b.data(), b.size()) ? S_OK : E_OUTOFMEMORY;
      }
    return DV_E_FORMATETC;
  }
};

// Adds one window with a recording element to the frame tests. Opening another overwrites the
// handle kept here, so a test that opens several destroys each before the next.
class DropTarget : public Frames {
 protected:
  // A window whose element #t covers it and accepts drops when `accept`.
  recording_window* open(bool accept) {
    dravin_test::single_element_window s = dravin_test::open_single_element_window(0, 0, 200, 100);
    h = s.h;
    w = s.w;
    doc = s.doc;
    b = dravin_test::record_on(s.t, "t", &log, html::EVENT_GROUP_EXCHANGE, accept);
    // An event is reported on its way down and again on its way up; leaving out the sinking pass
    // records it once.
    b->on_event = [this](html::event& evt) {
      if (!evt.is_sinking()) codes.push_back(int(evt.event_code()));
    };
    return w;
  }
  void TearDown() override {
    if (h && IsWindow(h)) DestroyWindow(h);
    // Released after the window is destroyed and before the base class drains the queue.
    doc = nullptr;
    Frames::TearDown();
  }
  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
  dravin_test::event_log log;
  tool::handle<dravin_test::recording_behavior> b;
  std::vector<int> codes;
};

TEST_F(DropTarget, WhatArrivesIsReadOrRefused) {
  struct drop_case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> items;
    bool has_set;
    // Null where no text is expected, which skips the comparison.
    const char16_t* text;  // the text item, when one is expected
  };
  const drop_case cases[] = {
      {"UTF-8 text becomes the text item", {{"text/plain;charset=utf-8", "abc"}}, true, u"abc"},
      {"the most wanted text type wins over a later one",
       {{"text/plain", "plain"}, {"UTF8_STRING", "utf8"}},
       true,
       u"utf8"},
      {"malformed UTF-8 is refused: the drag holds nothing", {{"text/plain;charset=utf-8", "a\xc3"}}, false, nullptr},
      {"a malformed payload beside a good one leaves the good one",
       {{"UTF8_STRING", "\xff"}, {"text/plain", "ok"}},
       true,
       u"ok"},
      {"a list of files with an embedded NUL is refused", {{"text/uri-list", "file:///a%00b\r\n"}}, false, nullptr},
      {"types the engine does not read give nothing", {{"application/x-other", "x"}}, false, nullptr},
  };
  // One window serves all the rows; the DragLeave at the end of each closes its drag before the
  // next enters.
  open(true);
  for (const auto& c : cases) {
    offer o;
    o.items = c.items;
    // Starts as copy, so a none seen afterwards must have been written by the target. The call
    // itself answers S_OK even when nothing could be read.
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(w->DragEnter(&o, 0, POINTL{10, 10}, &effect), S_OK) << c.why;
    EXPECT_EQ(bool(w->data), c.has_set) << c.why;
    if (!c.has_set) {
      EXPECT_EQ(effect, DROPEFFECT_NONE) << c.why;
    }
    if (c.text) {
      auto* t = static_cast<html::clipboard::text_item*>(w->data->get(html::clipboard::FORMAT_TEXT));
      ASSERT_NE(t, nullptr) << c.why;
      EXPECT_EQ(t->text, tool::ustring(c.text)) << c.why;
    }
    w->DragLeave();
  }
}

TEST_F(DropTarget, EffectsAndTheDropSequence) {
  struct effect_case {
    const char* why;
    DWORD allowed, keys;
    bool accept;
    DWORD want;
  } cases[] = {
      {"copy and move allowed, CONTROL held: copy", DROPEFFECT_COPY | DROPEFFECT_MOVE, MK_CONTROL, true,
       DROPEFFECT_COPY},
      {"copy and move allowed, no CONTROL: move", DROPEFFECT_COPY | DROPEFFECT_MOVE, 0, true, DROPEFFECT_MOVE},
      {"only copy allowed stays copy", DROPEFFECT_COPY, 0, true, DROPEFFECT_COPY},
      {"an element that refuses gives none, and the drop starts from none", DROPEFFECT_COPY, 0, false, DROPEFFECT_NONE},
  };
  for (const auto& c : cases) {
    // Opened anew for each row, because whether the element accepts is fixed when the window is
    // opened.
    open(c.accept);
    codes.clear();
    offer o;
    o.items = {{"text/plain", "x"}};
    DWORD effect = c.allowed;
    w->DragEnter(&o, c.keys, POINTL{5, 5}, &effect);
    // The effect is both input and output: DragEnter has replaced it with its answer, so the
    // allowed effects are set again before the next call.
    effect = c.allowed;
    w->DragOver(c.keys, POINTL{6, 6}, &effect);
    EXPECT_EQ(effect, c.want) << c.why;
    EXPECT_EQ(w->last_effect, c.want) << c.why;
    DWORD dropped = c.allowed;
    EXPECT_EQ(w->Drop(&o, c.keys, POINTL{6, 6}, &dropped), S_OK) << c.why;
    EXPECT_EQ(dropped, c.want) << c.why;
    if (c.accept) {
      // Code 7 comes before each of 0, 2 and 3: the element is asked again at every step, not just
      // on entry.
      EXPECT_EQ(codes, (std::vector<int>{7, 0, 7, 2, 7, 3})) << c.why << ": query, enter, drag, drop";
    } else {
      // The refusing element may see other events, but not code 3, the drop.
      EXPECT_TRUE(std::find(codes.begin(), codes.end(), 3) == codes.end()) << c.why;
    }
    DestroyWindow(h);
  }
  // No drag entered: the drop is refused as an invalid call.
  open(true);
  DWORD effect = DROPEFFECT_COPY;
  offer o;
  // The window is new and had no DragEnter, so even an element that accepts gets no drop.
  EXPECT_EQ(w->Drop(&o, 0, POINTL{1, 1}, &effect), E_INVALIDARG);
}

TEST_F(DropTarget, OutgoingDragOffersTheSetsTypes) {
  tool::handle<html::clipboard::data> d(new html::clipboard::data());
  d->add(new html::clipboard::text_item(tool::ustring(u"hi")));
  d->add(new html::clipboard::link_item(tool::ustring(u"Example"), tool::ustring(u"http://example.com/")));
  html::drag_data_object obj(d);
  std::vector<std::string> types;
  for (size_t i = 0; i < obj.TypeCount(); ++i) types.push_back(obj.TypeName(i));
  // Text first, then the link, in the set's order.
  ASSERT_GE(types.size(), 2u);
  // A search from the end limited to position 0 tests for a prefix, so a charset after text/plain
  // is allowed.
  EXPECT_EQ(types.front().rfind("text/plain", 0) == 0 || types.front() == "UTF8_STRING", true);
  STGMEDIUM m{};
  EXPECT_EQ(obj.GetData("image/png", 1 << 20, &m), DV_E_FORMATETC) << "a type not offered";
  ASSERT_EQ(obj.GetData(types.front().c_str(), 1 << 20, &m), S_OK);
  // Found at position 0: the payload has to begin with the text. The string is built before the
  // medium is released below.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.data), m.size).find("hi"), 0u);
  ReleaseStgMedium(&m);
  // Without a display the drag cannot run: false, the effect left alone.
  open(true);
  uint32_t effect = DROPEFFECT_COPY;
  EXPECT_FALSE(w->do_drag(d, effect, nullptr, nullptr, html::pointi(0, 0)));
  EXPECT_EQ(effect, uint32_t(DROPEFFECT_COPY));
}

// --- the program's resource table ------------------------------------------------------------------

TEST(ResourceTable, BlocksAreFoundByTypeAndName) {
  // The array ends with the literal's zero byte; the table gives sizeof page - 1 = 13 bytes so
  // that the block holds the markup alone.
  static const uint8_t page[] = "<html></html>";
  static const uint8_t data[] = {1, 2, 3};
  // Static, so the entries and the bytes they point to stay in place for as long as the table is
  // set.
  static const platform::resource_entry table[] = {
      {RT_HTML_NAME, u"start.htm", page, sizeof page - 1},
      {RT_RCDATA_NAME, MAKEINTRESOURCEW(7), data, sizeof data},
  };
  platform::set_resource_table(table, 2);
  struct find_case {
    const char* why;
    LPCWSTR name, type;
    DWORD size;  // 0: not found
  } cases[] = {
      {"a named block", u"start.htm", RT_HTML_NAME, sizeof page - 1},
      {"names compare without ASCII case", u"START.HTM", RT_HTML_NAME, sizeof page - 1},
      {"a numbered block", MAKEINTRESOURCEW(7), RT_RCDATA_NAME, sizeof data},
      {"the type must match", u"start.htm", RT_RCDATA_NAME, 0},
      {"a missing name", u"other", RT_HTML_NAME, 0},
  };
  HMODULE program = GetModuleHandleW(nullptr);
  for (const auto& c : cases) {
    HRSRC r = FindResourceW(program, c.name, c.type);
    EXPECT_EQ(r != nullptr, c.size != 0) << c.why;
    // Asked for the missing blocks too: a null resource must give a size of 0.
    EXPECT_EQ(SizeofResource(program, r), c.size) << c.why;
  }
  EXPECT_EQ(LoadIconW(program, u"DRAVIN-FRAME-ICON"), nullptr) << "no icon resource";
  // Takes the table away again, so that later tests in this process do not find these blocks.
  platform::set_resource_table(nullptr, 0);
}

}  // namespace
