// The windowing layer without a display: classes, creation and destruction
// order, the queue and the loop (quit code, hooks, pre-translation, idle
// step, cross-thread posts), registered messages, timers, painting and
// capture, and the key symbols that become virtual keys.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/pl_monitor.h"
#include "platform/window/pl_window.h"

namespace {

// What a test window procedure saw, in order.
std::vector<std::pair<HWND, UINT>> seen;
// The WM_ACTIVATE messages with their kind (WA_ACTIVE, WA_INACTIVE, ...).
std::vector<std::pair<HWND, WPARAM>> activations;
LRESULT close_answer = -1;  // -1: default handling of WM_CLOSE

LRESULT CALLBACK_record(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  seen.emplace_back(h, m);
  if (m == WM_ACTIVATE) activations.emplace_back(h, wp);
  if (m == WM_CLOSE && close_answer != -1) return close_answer;  // veto: the window stays
  if (m == WM_USER + 7) PostQuitMessage(int(wp));
  return DefWindowProcW(h, m, wp, lp);
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_headless(true);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = CALLBACK_record;
    cls.lpszClassName = u"TestWindow";
    ASSERT_NE(RegisterClassExW(&cls), 0);
  }
  void SetUp() override {
    seen.clear();
    activations.clear();
    close_answer = -1;
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  HWND make(DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr) {
    return CreateWindowExW(0, u"testwindow", u"t", style, 10, 20, 300, 200, parent, nullptr, nullptr, nullptr);
  }
  std::vector<UINT> messages_of(HWND h) {
    std::vector<UINT> out;
    for (auto& [w, m] : seen)
      if (w == h) out.push_back(m);
    return out;
  }
};

// A deferred batch makes its moves at its end, in order; a move of a
// window that is gone drops the batch; the insert-after handles keep or
// let go of "kept above", a sibling passes its own on, and SWP_NOZORDER
// leaves it alone.
TEST_F(Window, DeferredMovesAndTheStackingOrder) {
  HWND a = make(), b = make();
  HDWP batch = BeginDeferWindowPos(1);
  ASSERT_NE(batch, nullptr);
  batch = DeferWindowPos(batch, a, nullptr, 40, 50, 100, 80, SWP_NOZORDER);
  batch = DeferWindowPos(batch, b, nullptr, 60, 70, 90, 30, SWP_NOZORDER);
  ASSERT_NE(batch, nullptr);
  RECT r{};
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 10) << "nothing moves before the end";
  EXPECT_TRUE(EndDeferWindowPos(batch));
  GetWindowRect(a, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{40, 50, 140, 130}));
  GetWindowRect(b, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{60, 70, 150, 100}));
  EXPECT_FALSE(EndDeferWindowPos(batch)) << "a batch ends once";
  EXPECT_EQ(DeferWindowPos(batch, a, nullptr, 0, 0, 1, 1, 0), nullptr);
  EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
  HWND gone = make();
  DestroyWindow(gone);
  HDWP dropped = BeginDeferWindowPos(2);
  dropped = DeferWindowPos(dropped, a, nullptr, 0, 0, 10, 10, SWP_NOZORDER);
  EXPECT_EQ(DeferWindowPos(dropped, gone, nullptr, 0, 0, 10, 10, SWP_NOZORDER), nullptr);
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 40) << "the dropped batch moved nothing";

  auto above = [](HWND h) { return (uintptr_t(GetWindowLongPtrW(h, GWL_EXSTYLE)) & WS_EX_TOPMOST) != 0; };
  struct row {
    const char* why;
    HWND after;
    UINT flags;
    bool above;
  } rows[] = {
      {"topmost", HWND_TOPMOST, 0, true},
      {"no z-order: kept as it was", HWND_NOTOPMOST, SWP_NOZORDER, true},
      {"to the top: still kept above", HWND_TOP, 0, true},
      {"no longer topmost", HWND_NOTOPMOST, 0, false},
      {"below a topmost sibling", b, 0, true},
      {"to the bottom", HWND_BOTTOM, 0, false},
  };
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  for (const row& x : rows) {
    SCOPED_TRACE(x.why);
    EXPECT_TRUE(SetWindowPos(a, x.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | x.flags));
    EXPECT_EQ(above(a), x.above);
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 40) << "SWP_NOMOVE";
  }
  EXPECT_FALSE(SetWindowPos(gone, HWND_TOP, 0, 0, 0, 0, 0));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(Window, ClassesRegisterOnceByNameInAnyCase) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = DefWindowProcW;
  cls.lpszClassName = u"TESTWINDOW";
  EXPECT_EQ(RegisterClassExW(&cls), 0);  // names compare without case
  cls.cbSize = 1;
  cls.lpszClassName = u"Other";
  EXPECT_EQ(RegisterClassExW(&cls), 0);  // a record of the wrong size is refused
  EXPECT_EQ(CreateWindowExW(0, u"Nope", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  HWND h = make();
  EXPECT_FALSE(UnregisterClassW(u"TestWindow", nullptr));  // still used by a window
  DestroyWindow(h);
}

TEST_F(Window, CreationAndDestructionMessagesComeInOrder) {
  HWND top = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(messages_of(top),
            (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE}));
  HWND child = make(WS_CHILD, top);
  ASSERT_NE(child, nullptr);
  RECT r;
  GetWindowRect(child, &r);  // a child's rectangle is offset by its parent's
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 40);
  seen.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY parent first, WM_NCDESTROY child first
  EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{
                      {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(DestroyWindow(top));
}

// One top-level window is active at a time: the one that was hears
// WA_INACTIVE before the next hears WA_ACTIVE, whether the next is shown
// or brought to the front; a window shown without activation changes
// nothing.
TEST_F(Window, ActivationMovesFromWindowToWindow) {
  using step = std::vector<std::pair<HWND, WPARAM>>;
  HWND a = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(activations, (step{{a, WA_ACTIVE}}));
  activations.clear();
  HWND b = make(WS_OVERLAPPEDWINDOW);
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(activations, (step{{a, WA_INACTIVE}, {b, WA_ACTIVE}}));
  activations.clear();
  EXPECT_TRUE(SetForegroundWindow(a));
  EXPECT_EQ(activations, (step{{b, WA_INACTIVE}, {a, WA_ACTIVE}}));
  activations.clear();
  HWND c = make(WS_OVERLAPPEDWINDOW);
  ShowWindow(c, SW_SHOWNOACTIVATE);
  EXPECT_EQ(activations, step{});
  DestroyWindow(c);
  DestroyWindow(b);
  DestroyWindow(a);
}

// Points move between client areas through the screen; the answer packs
// the offset's two 16-bit words (negative ones too); an unknown window
// moves nothing and answers 0.
TEST_F(Window, MappedPointsMoveByTheClientOffset) {
  HWND top = make(WS_POPUP);
  HWND child = make(WS_CHILD, top);  // at (10, 20) of the parent's client area
  ASSERT_NE(child, nullptr);
  HWND gone = make(WS_POPUP);
  DestroyWindow(gone);
  struct row {
    HWND from, to;
    int dx, dy;
    bool known;
    const char* why;
  };
  const row rows[] = {
      {child, top, 10, 20, true, "child to parent"},
      {top, child, -10, -20, true, "parent to child"},
      {child, nullptr, 20, 40, true, "child to the screen"},
      {nullptr, child, -20, -40, true, "the screen to the child"},
      {top, top, 0, 0, true, "a window to itself"},
      {gone, top, 0, 0, false, "an unknown source"},
      {top, gone, 0, 0, false, "an unknown destination"},
  };
  for (const row& r : rows) {
    POINT pts[2] = {{1, 2}, {-5, 7}};
    const int answer = MapWindowPoints(r.from, r.to, pts, 2);
    EXPECT_EQ(answer, int(uint32_t(uint16_t(r.dx)) | uint32_t(uint16_t(r.dy)) << 16)) << r.why;
    EXPECT_EQ(pts[0].x, 1 + r.dx) << r.why;
    EXPECT_EQ(pts[0].y, 2 + r.dy) << r.why;
    EXPECT_EQ(pts[1].x, -5 + r.dx) << r.why;
    EXPECT_EQ(pts[1].y, 7 + r.dy) << r.why;
  }
  EXPECT_EQ(MapWindowPoints(child, top, nullptr, 0), 10 | 20 << 16) << "no points: the offset alone";
  DestroyWindow(top);
}

TEST_F(Window, CloseDestroysUnlessTheProcedureVetoes) {
  HWND h = make();
  close_answer = 0;  // handled: nothing more happens
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(h));
  close_answer = -1;
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

// The loop returns the quit code after every message posted before it.
TEST_F(Window, LoopEndsWithTheQuitCodeAfterEarlierPosts) {
  HWND h = make();
  PostMessageW(h, WM_USER + 1, 0, 0);
  PostMessageW(h, WM_USER + 2, 0, 0);
  PostMessageW(h, WM_USER + 7, 7, 0);  // the procedure posts quit 7
  PostMessageW(h, WM_USER + 3, 0, 0);  // posted before the quit, so still dispatched
  EXPECT_EQ(platform::run_message_loop({}), 7);
  std::vector<UINT> users;
  for (UINT m : messages_of(h))
    if (m >= WM_USER) users.push_back(m);
  EXPECT_EQ(users, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 7, WM_USER + 3}));
  DestroyWindow(h);
}

// A nested loop runs while its condition holds, the idle step included,
// and ends there; a quit met inside it ends it too and is put back for the
// loop outside, which then ends with its code.
TEST_F(Window, ANestedLoopEndsOnItsConditionOrPassesTheQuitOn) {
  HWND h = make();
  struct state {
    HWND window;
    int idles = 0;
  } st{h};
  platform::loop_steps nested;
  nested.idle = [](void* d) { ++static_cast<state*>(d)->idles; };
  nested.data = &st;
  nested.running = [](void* d) {
    // the condition: the window is shown (a dialog's), for three idle passes
    state& s = *static_cast<state*>(d);
    if (s.idles == 3) ShowWindow(s.window, SW_HIDE);
    return IsWindowVisible(s.window) != FALSE;
  };
  nested.running_data = &st;
  ShowWindow(h, SW_SHOWNORMAL);
  PostMessageW(h, WM_USER + 1, 0, 0);
  bool quit = false;
  EXPECT_EQ(platform::run_message_loop(nested, &quit), 0);
  EXPECT_FALSE(quit);
  EXPECT_EQ(st.idles, 3);
  EXPECT_EQ(messages_of(h).back(), UINT(WM_SHOWWINDOW)) << "the post before it was dispatched, then it ended";
  // a quit inside it: the nested loop ends, the outer one sees the quit
  ShowWindow(h, SW_SHOWNORMAL);
  st.idles = 0;
  PostMessageW(h, WM_USER + 7, 5, 0);
  PostMessageW(h, WM_USER + 2, 0, 0);
  EXPECT_EQ(platform::run_message_loop(nested, &quit), 5);
  EXPECT_TRUE(quit);
  EXPECT_TRUE(IsWindowVisible(h)) << "ended by the quit, not by its condition";
  EXPECT_EQ(platform::run_message_loop({}), 5);
  DestroyWindow(h);
}

// Disabling a window tells it (WM_ENABLE) and lets go of the mouse it
// captured; enabling it again tells it too, and a call that changes
// nothing tells nothing.
TEST_F(Window, EnablingTellsTheWindowAndDisablingReleasesItsCapture) {
  HWND h = make(), child = make(WS_CHILD | WS_VISIBLE, h);
  SetCapture(child);
  seen.clear();
  EXPECT_FALSE(EnableWindow(h, FALSE));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(messages_of(h), (std::vector<UINT>{WM_ENABLE}));
  EXPECT_TRUE(EnableWindow(h, FALSE)) << "it was disabled";
  EXPECT_EQ(messages_of(h), (std::vector<UINT>{WM_ENABLE}));
  EnableWindow(h, TRUE);
  EXPECT_EQ(messages_of(h), (std::vector<UINT>{WM_ENABLE, WM_ENABLE}));
  EXPECT_TRUE(IsWindowEnabled(h));
  DestroyWindow(h);
}

LRESULT eat_user5(int, WPARAM, LPARAM lp) { return reinterpret_cast<MSG*>(lp)->message == WM_USER + 5; }
bool no_translate(MSG* m, void*) { return m->message == WM_KEYDOWN && m->wParam == 'B'; }

TEST_F(Window, HookConsumedMessagesAreDroppedAndPreTranslationSkipsTranslation) {
  HWND h = make();
  HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, eat_user5, nullptr, 0);
  ASSERT_NE(hook, nullptr);
  PostMessageW(h, WM_USER + 5, 0, 0);
  PostMessageW(h, WM_KEYDOWN, 'A', 1);  // translated: a WM_CHAR follows
  PostMessageW(h, WM_KEYDOWN, 'B', 1);  // the pre-translation step takes it: no WM_CHAR
  PostMessageW(h, WM_USER + 7, 0, 0);
  platform::loop_steps steps;
  steps.pre_translate = no_translate;
  EXPECT_EQ(platform::run_message_loop(steps), 0);
  EXPECT_TRUE(UnhookWindowsHookEx(hook));
  EXPECT_EQ(messages_of(h), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_KEYDOWN, WM_CHAR,
                                               WM_KEYDOWN, WM_USER + 7}));
  DestroyWindow(h);
}

// Work handed over by another thread runs on the loop's thread, and the
// idle step keeps running while nothing arrives.
TEST_F(Window, CrossThreadPostsRunOnTheLoopThread) {
  DWORD ui = platform::current_thread_id();
  struct state {
    std::atomic<int> idles{0};
    DWORD ran_on = 0;
  } st;
  static state* current;
  current = &st;
  HWND h = CreateWindowExW(0, u"TestWindow", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<intptr_t>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                      if (m == WM_APP) {
                        current->ran_on = platform::current_thread_id();
                        PostQuitMessage(3);
                      }
                      return DefWindowProcW(w, m, wp, lp);
                    }));
  // The post comes once the loop has run a few idle passes waiting for it
  // (or after ten seconds, when the idle step does not run).
  std::thread other([h, &st] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (st.idles.load() < 3 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    PostMessageW(h, WM_APP, 0, 0);
  });
  platform::loop_steps steps;
  steps.idle = [](void* d) { ++static_cast<state*>(d)->idles; };
  steps.data = &st;
  EXPECT_EQ(platform::run_message_loop(steps), 3);
  other.join();
  EXPECT_EQ(st.ran_on, ui);
  // the wait is at most 16 ms, so quiet gives idle passes
  EXPECT_GE(st.idles.load(), 3);
  DestroyWindow(h);
}

TEST_F(Window, RegisteredMessagesShareANumberPerName) {
  UINT a = RegisterWindowMessageW(u"DravinWhois");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(u"dravinwhois"), a);
  EXPECT_NE(RegisterWindowMessageW(u"Other"), a);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST_F(Window, TimersTickNoFasterThanTenMilliseconds) {
  HWND h = make();
  static int ticks;
  ticks = 0;
  // Timers run on a millisecond clock: the first tick may come up to 1 ms
  // before 10 ms of real time have passed, the later ones are re-armed from
  // when they fired, so three ticks take more than 29 ms.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SetTimer(h, 3, 1, nullptr), 1u);  // asked for 1 ms, gets 10
  MSG m;
  while (ticks < 3) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLEVENTS);
      continue;
    }
    if (m.message == WM_TIMER) {
      EXPECT_EQ(m.hwnd, h);
      EXPECT_EQ(m.wParam, 3u);
      ++ticks;
    }
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 29);
  EXPECT_TRUE(KillTimer(h, 3));
  EXPECT_FALSE(KillTimer(h, 3));
  DestroyWindow(h);
}

// A window's timer set from another thread (one that never takes messages,
// as a worker that asks its window for an idle turn) ticks on the window's
// thread, and a kill from another thread stops it there.
TEST_F(Window, ATimerSetFromAnotherThreadTicksOnTheWindowsThread) {
  HWND h = make();
  std::thread([h] { EXPECT_EQ(SetTimer(h, 5, 10, nullptr), 1u); }).join();
  MSG m;
  bool ticked = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ticked && std::chrono::steady_clock::now() < give_up) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLEVENTS);
      continue;
    }
    ticked = m.message == WM_TIMER && m.hwnd == h && m.wParam == 5;
  }
  EXPECT_TRUE(ticked) << "the timer went to the queue of the thread that set it";
  std::thread([h] { EXPECT_TRUE(KillTimer(h, 5)); }).join();
  PeekMessageW(&m, nullptr, WM_USER + 100, WM_USER + 100, PM_NOREMOVE);  // the window's thread looks at its queue
  EXPECT_FALSE(KillTimer(h, 5)) << "the kill from the other thread took the timer";
  DestroyWindow(h);
}

// Of the due timers the one due longest comes first, and a paint that has
// waited 50 ms comes before them: a window whose timers are always due when
// the queue is looked at keeps neither the other timers nor the paints
// from their turns.
TEST_F(Window, DueTimersAndPaintsTakeTurns) {
  HWND busy = make(), quiet = make();
  ValidateRect(busy, nullptr);
  ValidateRect(quiet, nullptr);
  EXPECT_NE(SetTimer(busy, 1, 10, nullptr), 0u);
  EXPECT_NE(SetTimer(quiet, 2, 10, nullptr), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  InvalidateRect(quiet, nullptr, FALSE);
  std::vector<std::pair<HWND, UINT>> taken;
  MSG m;
  // each look finds a timer due again: the paint still gets its turn
  for (int i = 0; i < 30; ++i) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) continue;
    taken.push_back({m.hwnd, m.message});
    if (m.message == WM_PAINT) {
      ValidateRect(m.hwnd, nullptr);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back(), std::make_pair(quiet, UINT(WM_PAINT))) << "the paint came, timers due or not";
  std::vector<HWND> timed;
  for (const auto& t : taken)
    if (t.second == UINT(WM_TIMER)) timed.push_back(t.first);
  ASSERT_GE(timed.size(), 2u);
  EXPECT_NE(timed[0], timed[1]) << "the other timer, not the same one again";
  KillTimer(busy, 1);
  KillTimer(quiet, 2);
  DestroyWindow(busy);
  DestroyWindow(quiet);
}

// A queue that never empties still runs the idle step every
// loop_idle_every_ms: what asynchronous work delivers is not held back by
// a window whose messages keep coming.
TEST_F(Window, TheIdleStepRunsAlsoUnderAStreamOfMessages) {
  HWND h = make();
  struct state {
    HWND h;
    int idles = 0;
    int posted = 0;
  } st{h};
  platform::loop_steps steps;
  steps.data = &st;
  steps.idle = [](void* d) { ++static_cast<state*>(d)->idles; };
  // every message dispatched posts the next one, for 400 ms
  static state* current;
  current = &st;
  steps.pre_translate = [](MSG* m, void*) {
    if (m->message == WM_USER + 9) {
      const auto start = *reinterpret_cast<const int64_t*>(&m->lParam);
      const auto now =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      if (now - start < 400) {
        ++current->posted;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PostMessageW(current->h, WM_USER + 9, 0, m->lParam);
      } else {
        PostQuitMessage(0);
      }
    }
    return true;
  };
  const int64_t start =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  PostMessageW(h, WM_USER + 9, 0, LPARAM(start));
  EXPECT_EQ(platform::run_message_loop(steps), 0);
  EXPECT_GT(st.posted, 50);
  EXPECT_GE(st.idles, 2) << "about one idle step per 100 ms of the 400";
  DestroyWindow(h);
}

// WM_PAINT comes only when nothing else is queued, for the union of what
// was invalidated, and stops once the window validates.
TEST_F(Window, PaintComesLastForTheUnionOfInvalidAreas) {
  HWND h = make();
  ValidateRect(h, nullptr);
  RECT a{10, 10, 20, 20}, b{50, 5, 60, 15};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  PostMessageW(h, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.top, 5);
  EXPECT_EQ(ps.rcPaint.right, 60);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
  EndPaint(h, &ps);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  RECT out{400, 400, 500, 500};  // outside the client area: nothing to paint
  InvalidateRect(h, &out, FALSE);
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
  DestroyWindow(h);
}

// Another thread never writes the window's paint state: its invalidation
// reaches the owner as a posted request, applied when the owner next looks
// at its queue, and a null rectangle still means the whole client area.
TEST_F(Window, InvalidationFromAnotherThreadIsAppliedByTheOwner) {
  HWND h = make();
  ValidateRect(h, nullptr);
  std::thread([h] {
    RECT r{5, 6, 25, 36};
    EXPECT_TRUE(InvalidateRect(h, &r, FALSE));
  }).join();
  EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));  // not yet taken by the owner
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);  // the request itself is never delivered
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 5);
  EXPECT_EQ(u.top, 6);
  EXPECT_EQ(u.right, 25);
  EXPECT_EQ(u.bottom, 36);
  ValidateRect(h, nullptr);
  std::thread([h] { InvalidateRect(h, nullptr, TRUE); }).join();
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.right, 300);
  EXPECT_EQ(u.bottom, 200);
  DestroyWindow(h);
}

// A send to a thread that does not answer gives up after its time-out and
// withdraws the message; two threads sending to each other both get their
// answers, since a waiting sender answers what is sent to it.
TEST_F(Window, CrossThreadSendsWaitWithATimeOut) {
  HWND mine = CreateWindowExW(0, u"TestWindow", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(mine, GWLP_WNDPROC, reinterpret_cast<intptr_t>(+[](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
                      return m == WM_USER ? LRESULT(wp * 2) : 0;
                    }));
  std::atomic<HWND> theirs{nullptr};
  std::atomic<int> phase{0};
  std::atomic<bool> answered{false};
  static std::atomic<int> runs;
  runs = 0;
  std::thread other([&] {
    HWND h = CreateWindowExW(0, u"TestWindow", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<intptr_t>(+[](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
                        ++runs;
                        return m == WM_USER ? LRESULT(wp + 1) : 0;
                      }));
    theirs = h;
    while (phase == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // not answering
    // sends to the main thread while the main thread sends here; waiting,
    // it answers that send, and would run the withdrawn one if it were left
    uintptr_t r = 0;
    EXPECT_EQ(SendMessageTimeoutW(mine, WM_USER, 21, 0, SMTO_NORMAL, 2000, &r), 1);
    EXPECT_EQ(r, 42u);
    answered = true;
    MSG m;
    while (phase == 1) {
      PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    DestroyWindow(h);
  });
  while (!theirs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  uintptr_t r = 7;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeoutW(theirs, WM_USER, 1, 0, SMTO_NORMAL, 50, &r), 0);
  EXPECT_EQ(r, 0u);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  phase = 1;
  EXPECT_EQ(SendMessageTimeoutW(theirs, WM_USER, 9, 0, SMTO_NORMAL, 2000, &r), 1);
  EXPECT_EQ(r, 10u);
  EXPECT_EQ(runs, 1);  // only the answered send ran
  MSG m;
  while (!answered) PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);  // the other send may still wait here
  phase = 2;
  other.join();
  DestroyWindow(mine);
}

TEST_F(Window, CaptureChangesAreReported) {
  HWND a = make(), b = make();
  seen.clear();
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(SetCapture(b), a);
  EXPECT_EQ(messages_of(a), std::vector<UINT>{WM_CAPTURECHANGED});
  DestroyWindow(b);  // a destroyed window gives its capture up
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(a);
}

TEST_F(Window, KeySymbolsBecomeVirtualKeys) {
  struct Case {
    unsigned long sym;
    UINT vk;
  } cases[] = {
      {XK_a, 'A'},
      {XK_A, 'A'},  // both cases: one key
      {XK_5, '5'},
      {XK_percent, '5'},  // a shifted digit keeps its key
      {XK_F10, VK_F10},
      {XK_KP_Left, VK_LEFT},
      {XK_Return, VK_RETURN},
      {XK_KP_3, VK_NUMPAD0 + 3},
      {XK_Alt_L, VK_MENU},
      {XK_braceleft, VK_OEM_4},
      {0x1234567, 0},  // unknown symbols give no key
  };
  for (const Case& c : cases) EXPECT_EQ(platform::vk_from_keysym(c.sym), c.vk) << std::hex << c.sym;
  // and back, to the symbol a key types unshifted (hot keys grab it)
  struct Back {
    UINT vk;
    unsigned long sym;
  } back[] = {{'A', XK_a}, {'5', XK_5}, {VK_F10, XK_F10}, {VK_OEM_4, XK_bracketleft}, {VK_NUMPAD0 + 3, XK_KP_3},
              {0xFF, 0}};
  for (const Back& b : back) EXPECT_EQ(platform::keysym_from_vk(b.vk), b.sym) << b.vk;
}

TEST_F(Window, MessageWordsKeepTheirSigns) {
  // wheel deltas and positions left of or above the screen are negative
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(MAKEWPARAM(MK_SHIFT, -WHEEL_DELTA)), -120);
  EXPECT_EQ(GET_KEYSTATE_WPARAM(MAKEWPARAM(MK_SHIFT, -WHEEL_DELTA)), MK_SHIFT);
  EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
  EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-5, -7)), -7);
  EXPECT_EQ(GET_XBUTTON_WPARAM(MAKEWPARAM(0, XBUTTON2)), XBUTTON2);
}

// Without a display there is one primary monitor of 1920 x 1080; points
// off it find it only when asked for the nearest or the primary one, and a
// record of another size is refused.
TEST_F(Window, HeadlessMonitorTable) {
  struct Case {
    POINT pt;
    DWORD flags;
    bool found;
  } cases[] = {
      {{10, 10}, MONITOR_DEFAULTTONULL, true},
      {{1920, 10}, MONITOR_DEFAULTTONULL, false},  // the right edge is outside
      {{-50, 5000}, MONITOR_DEFAULTTONEAREST, true},
      {{-50, 5000}, MONITOR_DEFAULTTOPRIMARY, true},
  };
  for (const Case& c : cases) EXPECT_EQ(MonitorFromPoint(c.pt, c.flags) != nullptr, c.found) << c.pt.x;
  HWND h = make();
  HMONITOR m = MonitorFromWindow(h, MONITOR_DEFAULTTONULL);
  MONITORINFO info{};
  EXPECT_FALSE(GetMonitorInfoW(m, &info));  // cbSize not set
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(m, &info));
  EXPECT_EQ(info.rcMonitor.right, 1920);
  EXPECT_EQ(info.rcWork.bottom, 1080);
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(uintptr_t(7)), &info));
  UINT dx = 0, dy = 0;
  EXPECT_EQ(GetDpiForMonitor(reinterpret_cast<HMONITOR>(uintptr_t(7)), MDT_EFFECTIVE_DPI, &dx, &dy), E_INVALIDARG);
  DestroyWindow(h);
}

// What an input method reports becomes the composition messages, in
// order, and the window's context answers the text, its caret and the
// committed result; numbers out of range do not reach past the text.
TEST_F(Window, InputMethodReportsBecomeCompositionMessages) {
  HWND h = make();
  seen.clear();
  platform::ime_start_composition(h);
  platform::ime_update_composition(h, 0, 0, u"ka", 2, 2);
  platform::ime_update_composition(h, 0, 2, u"\u304B", 1, 1);  // the method replaces its text
  HIMC ctx = ImmGetContext(h);
  ASSERT_NE(ctx, nullptr);
  char16_t buf[8] = {};
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_COMPSTR), nullptr, 0), 2);  // bytes
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_COMPSTR), buf, sizeof buf), 2);
  EXPECT_EQ(buf[0], u'\u304B');
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_CURSORPOS), nullptr, 0), 1);
  platform::ime_update_composition(h, 5, 99, u"x", 1, 99);  // clamped: appended, caret at the end
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_CURSORPOS), nullptr, 0), 2);
  platform::ime_commit(h, u"\u304B\u3093", 2);
  platform::ime_end_composition(h);
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_RESULTSTR), buf, 2), 2);  // cut to whole units
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_COMPSTR), nullptr, 0), 0);
  EXPECT_EQ(ImmGetCompositionStringW(ctx, 0x1234, nullptr, 0), IMM_ERROR_GENERAL);
  EXPECT_TRUE(ImmReleaseContext(h, ctx));
  MSG m;
  std::vector<std::pair<UINT, WPARAM>> got;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_PAINT)
      got.emplace_back(m.message, m.wParam);
    else
      ValidateRect(h, nullptr);
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_IME_STARTCOMPOSITION, 0},
                                                       {WM_IME_COMPOSITION, u'a'},
                                                       {WM_IME_COMPOSITION, 0x304B},
                                                       {WM_IME_COMPOSITION, u'x'},
                                                       {WM_IME_COMPOSITION, 0x3093},  // the result
                                                       {WM_IME_ENDCOMPOSITION, 0}}));
  // The result is typed only by the default procedure, for a window that
  // does not take it itself: once.
  DefWindowProcW(h, WM_IME_COMPOSITION, 0x3093, LPARAM(GCS_RESULTSTR));
  got.clear();
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message != WM_PAINT) got.emplace_back(m.message, m.wParam);
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_CHAR, 0x304B}, {WM_CHAR, 0x3093}}));
  DestroyWindow(h);
}

// The clauses a method marks, the candidate list's forms and the context
// taken away and given back.
TEST_F(Window, InputMethodClausesCandidatesAndAssociation) {
  HWND h = make();
  HIMC ctx = ImmGetContext(h);
  ASSERT_NE(ctx, nullptr);
  // a marked clause: its bytes read back, and the message says so
  const BYTE marks[3] = {ATTR_INPUT, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED};
  platform::ime_update_composition(h, 0, 0, u"abc", 3, 3, marks);
  BYTE got[4] = {9, 9, 9, 9};
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_COMPATTR), nullptr, 0), 3);
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_COMPATTR), got, 2), 2);  // cut at the buffer
  EXPECT_EQ(got[0], ATTR_INPUT);
  EXPECT_EQ(got[1], ATTR_TARGET_CONVERTED);
  EXPECT_EQ(got[2], 9);
  // text replaced without marks is input; the marks left stay with theirs
  platform::ime_update_composition(h, 0, 1, u"XY", 2, 0);
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_COMPATTR), got, 4), 4);
  EXPECT_EQ(std::vector<BYTE>(got, got + 4),
            (std::vector<BYTE>{ATTR_INPUT, ATTR_INPUT, ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED}));
  platform::ime_update_composition(h, 0, 4, u"z", 1, 1);
  platform::ime_end_composition(h);
  EXPECT_EQ(ImmGetCompositionStringW(ctx, DWORD(GCS_COMPATTR), nullptr, 0), 0);
  std::vector<LPARAM> what;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message == WM_IME_COMPOSITION)
      what.push_back(m.lParam);
    else if (m.message == WM_PAINT)
      ValidateRect(h, nullptr);
  ASSERT_EQ(what.size(), 3u);
  EXPECT_EQ(what[0], LPARAM(GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPATTR));
  EXPECT_EQ(what[1], LPARAM(GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPATTR));
  EXPECT_EQ(what[2], LPARAM(GCS_COMPSTR | GCS_CURSORPOS)) << "nothing marked any more";

  // candidate forms: each index keeps its last one; past index 3 refused
  CANDIDATEFORM at{0, CFS_CANDIDATEPOS, POINT{5, 6}, RECT{}};
  CANDIDATEFORM clear{0, CFS_EXCLUDE, POINT{5, 7}, RECT{5, 7, 9, 27}};
  EXPECT_TRUE(ImmSetCandidateWindow(ctx, &at));
  EXPECT_TRUE(ImmSetCandidateWindow(ctx, &clear));
  CANDIDATEFORM read{};
  ASSERT_TRUE(ImmGetCandidateWindow(ctx, 0, &read));
  EXPECT_EQ(read.dwStyle, CFS_EXCLUDE);
  EXPECT_EQ(read.rcArea.bottom, 27);
  CANDIDATEFORM far{4, CFS_CANDIDATEPOS, POINT{}, RECT{}};
  EXPECT_FALSE(ImmSetCandidateWindow(ctx, &far));
  EXPECT_FALSE(ImmGetCandidateWindow(ctx, 4, &read));

  // the context taken away and given back; other requests refused
  EXPECT_FALSE(ImmAssociateContextEx(h, nullptr, IACE_CHILDREN));
  EXPECT_TRUE(ImmAssociateContextEx(h, nullptr, 0));
  EXPECT_EQ(ImmGetContext(h), nullptr);
  EXPECT_TRUE(ImmAssociateContextEx(h, nullptr, IACE_DEFAULT));
  EXPECT_EQ(ImmGetContext(h), ctx);
  EXPECT_FALSE(ImmAssociateContextEx(nullptr, nullptr, IACE_DEFAULT));

  // the thread's caret: a record only, gone with DestroyCaret
  POINT p{};
  EXPECT_FALSE(SetCaretPos(1, 2));
  ASSERT_TRUE(CreateCaret(h, nullptr, 1, 1));
  EXPECT_TRUE(SetCaretPos(3, 4));
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(GetCaretPos(&p));
  EXPECT_FALSE(DestroyCaret());
  DestroyWindow(h);
}

// Hot keys: an id once per window, a key once per process, and a
// destroyed window's keys are free again.
TEST_F(Window, HotKeysAreTakenOnce) {
  HWND a = make(), b = make();
  EXPECT_TRUE(RegisterHotKey(a, 1, MOD_ALT, 'Q'));
  EXPECT_FALSE(RegisterHotKey(a, 1, MOD_ALT, 'W'));     // the id is taken
  EXPECT_FALSE(RegisterHotKey(b, 2, MOD_ALT, 'Q'));     // the key is taken
  EXPECT_TRUE(RegisterHotKey(b, 1, MOD_CONTROL, 'Q'));  // other modifiers: another key
  EXPECT_FALSE(RegisterHotKey(nullptr, 3, 0, 'Z'));
  DestroyWindow(a);
  EXPECT_TRUE(RegisterHotKey(b, 2, MOD_ALT, 'Q'));
  EXPECT_TRUE(UnregisterHotKey(b, 2));
  EXPECT_FALSE(UnregisterHotKey(b, 2));
  DestroyWindow(b);
}

// Scroll bars keep range, page and position, with the position kept so
// that the page stays inside the range.
TEST_F(Window, ScrollBarsKeepTheirNumbersInRange) {
  HWND h = make();
  struct Case {
    const char* why;
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int kept_pos;
    UINT kept_page;
  } cases[] = {
      {"a position inside", SIF_ALL, 0, 99, 10, 50, 50, 10},
      {"past the end: the last page", SIF_POS, 0, 0, 0, 500, 90, 10},
      {"before the start", SIF_POS, 0, 0, 0, -5, 0, 10},
      {"a page larger than the range", SIF_PAGE, 0, 0, 1000, 0, 0, 100},
      {"a narrower range moves the position", SIF_RANGE, 0, 9, 0, 0, 0, 10},
      {"an empty page keeps the last position", SIF_PAGE | SIF_POS, 0, 0, 0, 9, 9, 0},
  };
  for (const Case& c : cases) {
    SCROLLINFO si{sizeof(SCROLLINFO), c.mask, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), c.kept_pos) << c.why;
    SCROLLINFO out{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &out));
    EXPECT_EQ(out.nPos, c.kept_pos) << c.why;
    EXPECT_EQ(out.nPage, c.kept_page) << c.why;
  }
  SCROLLINFO bad{sizeof(SCROLLINFO) + 1, SIF_ALL, 0, 0, 0, 0, 0};
  EXPECT_FALSE(GetScrollInfo(h, SB_VERT, &bad));
  SCROLLINFO horz{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(h, SB_HORZ, &horz));
  EXPECT_EQ(horz.nMax, 0);  // the bars are apart
  EXPECT_FALSE(GetScrollInfo(h, SB_CTL, &horz));
  DestroyWindow(h);
}

}  // namespace
