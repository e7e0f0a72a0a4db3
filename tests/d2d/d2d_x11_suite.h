// What the Direct2D tests on a private X server share: the server, a window
// class of plain windows, and the Direct2D application as the process's.
//
// start_x11_suite runs once per suite (SetUpTestSuite): it starts the
// server (null when Xvfb is missing or did not start) and registers the
// class; with `direct2d_application` the process's application is made
// from the Direct2D factory under "dravin-gfx=d2d", as dvapp would with the
// switch. x11_suite_unavailable, asked in SetUp, says why a test cannot
// run (null when it can), so every suite skips with the same words.
// viewable asks the server, over the test's own connection, whether the
// window is mapped; it first syncs the layer's connection, since a window
// the server has not yet heard of is an X error that ends the process.
#pragma once

#include <X11/Xlib.h>

#include "engine/d2d/d2d_application.h"
#include "engine/win/win_application.h"
#include "platform/display/pl_display.h"
#include "platform/kernel/pl_command_line.h"
#include "platform/window/pl_window.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace d2d_test {

inline LRESULT plain_procedure(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, m, wp, lp); }

inline Display* start_x11_suite(dravin_test::xvfb_server*& server, const char16_t* window_class,
                                bool direct2d_application) {
  Display* own = dravin_test::start_suite_display(server, 400, 300);
  if (!own) return nullptr;
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = plain_procedure;
  c.lpszClassName = window_class;
  RegisterClassExW(&c);
  if (direct2d_application) {
    mswin::set_application_factories(&d2d::application_factory, nullptr);
    platform::set_command_line(u"prog dravin-gfx=d2d");
    mswin::app();
    platform::set_command_line(nullptr);
  }
  return own;
}

inline const char* x11_suite_unavailable(Display* own) {
  if (!own) return "no X server (Xvfb is not installed or did not start)";
  if (platform::window_headless()) return "the layer did not reach the X server";
  return nullptr;
}

inline bool viewable(Display* own, HWND h) {
  XSync(platform::x_display(), False);
  XWindowAttributes a{};
  return XGetWindowAttributes(own, platform::x_window(h), &a) && a.map_state == IsViewable;
}

}  // namespace d2d_test
