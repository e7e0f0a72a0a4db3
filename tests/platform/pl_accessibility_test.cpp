// The accessibility and composition areas of the platform layer without a
// display: accessibility event hooks, the answer cookies, SAFEARRAY bounds,
// and what the composition calls refuse and record.
#include <gtest/gtest.h>

#include <vector>

#include "platform/dwm/pl_dwm.h"
#include "platform/oleacc/pl_oleacc.h"
#include "platform/uia/pl_uia.h"
#include "platform/window/pl_window.h"

namespace {

// Checks platform calls by their return codes and by the state that can be read back afterwards.
// The hook test collects events through a shared pointer, which must be aimed at a live vector
// before an event is raised. The array and string tests need no window, while the composition test
// switches to headless mode, creates a window, and follows its record until the window is
// destroyed.
std::vector<DWORD>* heard = nullptr;
// The hook signature has no user argument, so the callback finds its vector through the global.
void hear(HWINEVENTHOOK, DWORD event, HWND, LONG, LONG, DWORD, DWORD) { heard->push_back(event); }

TEST(WinEventHooks, RangesAndRemoval) {
  std::vector<DWORD> got;
  heard = &got;
  EXPECT_EQ(SetWinEventHook(10, 5, nullptr, hear, 0, 0, WINEVENT_OUTOFCONTEXT), nullptr) << "an empty range";
  EXPECT_EQ(SetWinEventHook(1, 5, nullptr, nullptr, 0, 0, WINEVENT_OUTOFCONTEXT), nullptr) << "no procedure";
  EXPECT_EQ(SetWinEventHook(1, 5, nullptr, hear, 0x7FFFFFF0u, 0, 0), nullptr) << "another process";
  // None of the three refused calls may leave a hook behind.
  EXPECT_FALSE(platform::win_event_hooks_present());
  HWINEVENTHOOK focus = SetWinEventHook(0x8005, 0x8005, nullptr, hear, 0, 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(platform::win_event_hooks_present());
  struct row {
    DWORD event;
    bool heard;
  };
  for (const row& r : {row{0x8005, true}, row{0x8004, false}, row{0x800E, false}}) {
    got.clear();
    // The result is read straight after this call with no message loop between, so the test relies
    // on delivery happening inside NotifyWinEvent, even for an out-of-context hook.
    NotifyWinEvent(r.event, nullptr, -4, -1001);
    EXPECT_EQ(!got.empty(), r.heard) << std::hex << r.event;
  }
  // Another thread's events, for a hook of this thread only.
  HWINEVENTHOOK own = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, hear, 0, GetCurrentThreadId() + 1, 0);
  got.clear();
  NotifyWinEvent(0x800E, nullptr, -4, -1001);
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(UnhookWinEvent(own));
  EXPECT_TRUE(UnhookWinEvent(focus));
  // A handle is good for one removal; the second attempt reports failure.
  EXPECT_FALSE(UnhookWinEvent(focus));
  got.clear();
  NotifyWinEvent(0x8005, nullptr, -4, -1001);
  EXPECT_TRUE(got.empty());
  EXPECT_FALSE(platform::win_event_hooks_present());
  platform::take_win_events([](const platform::win_event_record&, void*) {}, nullptr);
}

TEST(SafeArrays, BoundsAndElements) {
  // Lower bound 0 and two elements make 0 and 1 the valid indexes, so 2 and -1 are the nearest
  // misses on each side.
  SAFEARRAY* a = SafeArrayCreateVector(VT_I4, 0, 2);
  ASSERT_NE(a, nullptr);
  struct row {
    LONG index;
    HRESULT put;
  };
  for (const row& r : {row{0, S_OK}, row{1, S_OK}, row{2, DISP_E_BADINDEX}, row{-1, DISP_E_BADINDEX}}) {
    LONG value = 40 + r.index;
    LONG i = r.index;
    EXPECT_EQ(SafeArrayPutElement(a, &i, &value), r.put) << r.index;
  }
  // The bounds start at 9 so that a call that writes nothing is noticed. Index 1 was stored above
  // as 40 + 1, which gives the 41 expected below.
  LONG lo = 9, hi = 9, i = 1, v = 0;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(SafeArrayGetElement(a, &i, &v), S_OK);
  EXPECT_EQ(v, 41);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(SafeArrayCreateVector(VT_BSTR, 0, 2), nullptr) << "element types outside the three";
}

TEST(Bstrs, LengthAndEnd) {
  // The length is stored, not found by scanning: a scan would stop at the inner zero and give 3.
  // The terminator lies outside the counted five, at index 5.
  BSTR s = SysAllocStringLen(u"abc\0d", 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SysStringLen(s), 5u);
  EXPECT_EQ(s[5], u'\0');
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Composition, RefusalsRecordNothing) {
  // Must come before the window is created, since no display is needed in this mode.
  platform::set_headless(true);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = DefWindowProcW;
  cls.lpszClassName = u"CompositionTest";
  RegisterClassExW(&cls);
  HWND h = CreateWindowExW(0, u"CompositionTest", u"t", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(h, nullptr);
  const int dark = 1, bad_policy = 7, corner = DWMWCP_ROUND;
  struct row {
    DWORD attribute;
    const int* value;
    DWORD size;
    HRESULT hr;
    const char* why;
  };
  // The refused rows come first, and the policy read back below is still the default, so the value
  // 7 was not recorded before being rejected.
  const row rows[] = {
      {DWMWA_NCRENDERING_POLICY, &bad_policy, 4, E_INVALIDARG, "a policy outside the three"},
      {DWMWA_WINDOW_CORNER_PREFERENCE, &corner, 2, E_INVALIDARG, "a short value"},
      {999, &dark, 4, E_INVALIDARG, "an unknown attribute"},
      {DWMWA_WINDOW_CORNER_PREFERENCE, &corner, 4, S_OK, "corners"},
      {DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, 4, S_OK, "dark mode"},
  };
  for (const row& r : rows) EXPECT_EQ(DwmSetWindowAttribute(h, r.attribute, r.value, r.size), r.hr) << r.why;
  platform::dwm_state s;
  ASSERT_TRUE(platform::dwm_state_of(h, s));
  EXPECT_EQ(s.rendering_policy, DWMNCRP_USEWINDOWSTYLE);
  EXPECT_EQ(s.corner_preference, DWMWCP_ROUND);
  EXPECT_TRUE(s.dark_mode);
  int read = 0;
  EXPECT_EQ(DwmGetWindowAttribute(h, DWMWA_USE_IMMERSIVE_DARK_MODE, &read, 4), S_OK);
  EXPECT_EQ(read, 1);
  unsigned char accent[80] = {};
  // The structure holds a pointer and a size: 80 bytes are refused, while 16 bytes of the same
  // buffer are accepted.
  WINDOWCOMPOSITIONATTRIBDATA too_big{WCA_ACCENT_POLICY, accent, sizeof accent};
  EXPECT_FALSE(SetWindowCompositionAttribute(h, &too_big));
  WINDOWCOMPOSITIONATTRIBDATA fits{WCA_ACCENT_POLICY, accent, 16};
  // Set after the structure is built but still seen by the call, because the structure points at
  // the buffer.
  accent[0] = 3;
  EXPECT_TRUE(SetWindowCompositionAttribute(h, &fits));
  // The state is fetched again because s still holds what the earlier call filled in.
  ASSERT_TRUE(platform::dwm_state_of(h, s));
  EXPECT_EQ(s.composition_attribute, WCA_ACCENT_POLICY);
  EXPECT_EQ(s.composition_size, 16u);
  EXPECT_EQ(s.composition_data[0], 3);
  DestroyWindow(h);
  const MARGINS m{1, 1, 1, 1};
  // h keeps its old value after DestroyWindow, so this shows that a stale handle is refused.
  EXPECT_EQ(DwmExtendFrameIntoClientArea(h, &m), E_INVALIDARG) << "a destroyed window";
  EXPECT_FALSE(platform::dwm_state_of(h, s)) << "its record went with it";
}

}  // namespace
