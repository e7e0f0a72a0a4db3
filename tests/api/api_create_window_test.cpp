// The creation parameters the engine API's window creation makes of the
// host's flags: type, styles, the option bytes, the rectangle and the
// parent.
#include <gtest/gtest.h>

#include "engine/api/api_create_window.h"

namespace {

using dravin::api::window_params_from_flags;

// Spelled out with the Win32 values of the WS_EX_ styles of the same names. The rows below compare
// whole style words, so one wrong digit here fails each row that uses the constant.
constexpr DWORD EX_APPWINDOW = 0x00040000, EX_WINDOWEDGE = 0x00000100, EX_CLIENTEDGE = 0x00000200;
// WS_OVERLAPPEDWINDOW is caption, system menu and these three bits, so clearing FRAME_BITS and
// WS_SYSMENU from it leaves just WS_CAPTION.
constexpr DWORD FRAME_BITS = WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Styles are compared for equality, not by mask, so a bit too many fails a row just as a missing
// one does.
TEST(CreationFlags, StylesAndTypeFollowTheTable) {
  struct row {
    uint32_t flags;
    uint16_t type;
    DWORD style;
    DWORD ex_style;
    const char* why;
  };
  // The rows with several flags pin how flags combine. DV_WINDOW_ALPHA with DV_WINDOW_TITLEBAR
  // expects WS_POPUP | WS_CAPTION, which comes out only if alpha sets the style first and the
  // caption is added after; the other order would lose WS_CAPTION.
  const row rows[] = {
      {0, html::WINDOW_FRAME, WS_OVERLAPPEDWINDOW & ~(FRAME_BITS | WS_SYSMENU), EX_APPWINDOW | EX_WINDOWEDGE,
       "no flags: the frame window's style without frame, boxes or menu"},
      {DV_WINDOW_CHILD | DV_WINDOW_TITLEBAR, html::WINDOW_CHILD, WS_CHILD, EX_CLIENTEDGE,
       "a child ignores the caption flag"},
      {DV_WINDOW_CHILD | DV_WINDOW_ALPHA | DV_WINDOW_TOOL, html::WINDOW_CHILD, WS_CHILD, EX_CLIENTEDGE,
       "a child ignores layering and the tool kind"},
      {DV_WINDOW_ALPHA | DV_WINDOW_TITLEBAR, html::WINDOW_FRAME, WS_POPUP | WS_CAPTION,
       EX_APPWINDOW | EX_WINDOWEDGE | WS_EX_LAYERED, "alpha replaces the style before the caption is added"},
      {DV_WINDOW_POPUP | DV_WINDOW_RESIZEABLE | DV_WINDOW_CONTROLS, html::WINDOW_FRAME,
       WS_POPUP | FRAME_BITS | WS_SYSMENU, EX_APPWINDOW | EX_WINDOWEDGE, "popup, then frame bits and menu"},
      {DV_WINDOW_TOOL, html::WINDOW_TOOL, WS_OVERLAPPEDWINDOW & ~(FRAME_BITS | WS_SYSMENU),
       WS_EX_TOOLWINDOW | EX_WINDOWEDGE, "a tool window has neither menu nor thick frame"},
      {DV_WINDOW_TITLEBAR | DV_WINDOW_RESIZEABLE | DV_WINDOW_CONTROLS, html::WINDOW_FRAME, WS_OVERLAPPEDWINDOW,
       EX_APPWINDOW | EX_WINDOWEDGE, "caption, frame and controls give the whole standard frame"},
  };
  for (const row& r : rows) {
    const mswin::window_params p = window_params_from_flags(r.flags, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.type, r.type) << r.why;
    EXPECT_EQ(p.style, r.style) << std::hex << r.why;
    EXPECT_EQ(p.ex_style, r.ex_style) << std::hex << r.why;
    // Worked out from the flags instead of a column: the child row with DV_WINDOW_ALPHA expects
    // false, the alpha row without DV_WINDOW_CHILD true.
    EXPECT_EQ(p.layered, (r.flags & DV_WINDOW_ALPHA) && !(r.flags & DV_WINDOW_CHILD)) << r.why;
  }
}

TEST(CreationFlags, OptionBytesAndTheChildsDebugFlag) {
  struct row {
    uint32_t flags;
    bool host_marker, debug, main_window, glassy;
  };
  // The first four rows set one flag each and expect exactly one option, so two swapped options
  // show up. The last two add DV_WINDOW_CHILD: it drops three of the options, while debug
  // survives.
  const row rows[] = {
      {DV_WINDOW_OWNS_VM, true, false, false, false},
      {DV_WINDOW_ENABLE_DEBUG, false, true, false, false},
      {DV_WINDOW_MAIN, false, false, true, false},
      {DV_WINDOW_GLASSY, false, false, false, true},
      {DV_WINDOW_CHILD | DV_WINDOW_OWNS_VM | DV_WINDOW_MAIN | DV_WINDOW_GLASSY, false, false, false, false},
      {DV_WINDOW_CHILD | DV_WINDOW_ENABLE_DEBUG, false, true, false, false},
  };
  for (const row& r : rows) {
    const mswin::window_params p = window_params_from_flags(r.flags, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.host_marker, r.host_marker) << std::hex << r.flags;
    EXPECT_EQ(p.debug, r.debug) << std::hex << r.flags;
    EXPECT_EQ(p.main_window, r.main_window) << std::hex << r.flags;
    EXPECT_EQ(p.glassy, r.glassy) << std::hex << r.flags;
  }
}

TEST(CreationFlags, RectangleDelegateAndParent) {
  // The fields are left, top, right, bottom: 310 - 10 gives the width 300 and 220 - 20 the height
  // 200. The second has right equal to left, so a zero width alone makes it empty despite its
  // height of 200.
  const dv_rect placed{10, 20, 310, 220}, empty{10, 20, 10, 220};
  const mswin::window_params a = window_params_from_flags(0, &placed, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.x.val(), 10);
  EXPECT_EQ(a.y.val(), 20);
  EXPECT_EQ(a.width.val(), 300);
  EXPECT_EQ(a.height.val(), 200);
  // An empty rectangle leaves the window type's defaults.
  const mswin::window_params b = window_params_from_flags(0, &empty, nullptr, nullptr, nullptr);
  // The left edge of 10 is dropped too, not just the zero width.
  EXPECT_TRUE(b.x.is_undefined());
  EXPECT_TRUE(b.width.is_undefined());
  // A handle that belongs to no engine window is passed on, with no
  // parent view; the delegate and its value are kept.
  int marker = 0;
  // It captures nothing, so it can convert to a plain function pointer.
  const auto delegate = [](DV_HWINDOW, uint32_t, uintptr_t, intptr_t, void*, int32_t*) -> intptr_t { return 0; };
  HWND foreign = reinterpret_cast<HWND>(uintptr_t(0x5151));
  const mswin::window_params c = window_params_from_flags(0, nullptr, delegate, &marker, foreign);
  EXPECT_EQ(c.parent_hwnd, foreign);
  EXPECT_FALSE(c.parent);
  EXPECT_NE(c.delegate, nullptr);
  EXPECT_EQ(c.delegate_param, &marker);
}

}  // namespace
