// mswin::window_list: the windows a modal dialog keeps waiting. Built
// after the dialog is shown, it collects the thread's top-level windows
// that the user could reach now and that belong to the views the dialog
// stands over: the dialog's own view and its parent views, up to the first
// independent one (which ends the walk, itself included in neither). The
// dialog loop disables them, runs, and enables the same windows again.
//
// Skipped: child windows, hidden or disabled ones, a popup (WS_POPUP)
// whose client area is empty, the dialog itself and every window that has
// no engine view. Windows are kept in the order the thread made them.
//
// Costs: one walk of the parent chain per window of the thread. UI thread
// only: the list holds native handles of that thread.
#pragma once

#include "engine/tool/tl_array.h"
#include "platform/window/pl_window.h"

namespace mswin {

class window_list {
 public:
  explicit window_list(HWND dialog);
  window_list(const window_list&) = delete;
  window_list& operator=(const window_list&) = delete;

  // EnableWindow for every collected window, in collection order (a window
  // destroyed meanwhile is passed over).
  void enable_all(bool on);

  tool::array<HWND> windows;
  HWND dialog;
};

}  // namespace mswin
