// Top-level engine windows that an application opens: mswin::frame<T>
// (main and further windows, tool windows) and mswin::dialog<T> (modal
// dialogs), templates over the back end's window class T.
//
// Each instance has its window class, registered once per process: named
// "N-CORAL-FRAME" followed by the back end's suffix (frame_class_suffix),
// the icons "DRAVIN-FRAME-ICON" and "DRAVIN-FRAME-ICON-SMALL" from the
// program's resource table (else the icon resource 107), the arrow cursor
// and a white background. A dialog uses the class of the frame.
//
// Creation (create): the window object exists first; create makes the
// native window with the parameters (title, rectangle or the system's
// default, owner, styles), attaches it, applies the parameters (drop
// target, main-window mark) and moves it to the view's first rectangle
// unless the document placed it. It does not show the window. A failure
// to create it leaves the object without a native window and writes
// "CreateWindowEx failed with error N: text" to the standard error, the
// message box's stand-in here.
//
// Messages. The class procedure lets the engine handle each message
// (window::process_message), then the host's hook (the creation
// parameters' delegate), whose answer wins when it handled the message.
// The hook never sees WM_DESTROY or anything after it. WM_CLOSE during
// creation only marks the close (the creation then stops, and a dialog
// destroys its half-made window); afterwards, unless the engine or the
// hook handled it, the window is destroyed now or in a later turn of the
// loop (close_in_turn, win_close_turns.h), and it answers 0. A window
// marked as the main window ends the loop (quit code 0) when it is
// destroyed.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_close_turns.h"
#include "engine/win/win_window.h"
#include "platform/cursor/pl_cursor.h"
#include "platform/kernel/pl_kernel.h"
#include "platform/kernel/pl_resource.h"
#include "platform/window/pl_window.h"

namespace mswin {

// The class-name suffix of a back end's frames: "-SKIA" for the vector
// back end, whose window is the platform window here.
template <class T> const char16_t* frame_class_suffix() { return u"-SKIA"; }

// The program's icon resource named `name`, else the icon resource 107;
// null when neither exists.
HICON frame_icon(const char16_t* name);
// Reports a failed creation: the error code with its text, on the
// standard error.
void report_create_failure(DWORD error);

template <class T> class frame : public T {
 public:
  explicit frame(const window_params& p) : T(p) {}
  ~frame() override = default;

  int window_kind() override { return 1; }
  bool show() override {
    HWND h = this->handle();
    if (!h) return false;
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    return true;
  }
  virtual void create(const window_params& p);

  // The instance's class: its name and atom (0 until registered).
  static const char16_t* frame_class_name() {
    static const tool::ustring name = tool::ustring(u"N-CORAL-FRAME") + tool::ustring(frame_class_suffix<T>());
    return name.c_str();
  }
  static bool register_class();
  static LRESULT window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp);
  static inline ATOM class_atom = 0;

  bool creating = false;
  bool close_requested = false;
  // The host's delegate answered the creation with -1: the window is not
  // made, by the host's choice (no fault of the engine's to report).
  bool creation_refused = false;
  window_delegate delegate = nullptr;
  void* delegate_param = nullptr;
};

template <class T> class dialog : public frame<T> {
 public:
  explicit dialog(const window_params& p) : frame<T>(p) {}
  ~dialog() override = default;

  int window_kind() override { return 2; }
  // Re-enables and re-activates the owner around the destruction; the
  // view is not marked as closing. False without a native window.
  bool destroy_window() override {
    HWND h = this->handle();
    if (!h) return false;
    HWND owner = GetWindow(h, GW_OWNER);
    if (owner && IsWindow(owner)) {
      EnableWindow(owner, TRUE);
      DestroyWindow(h);
      SetActiveWindow(owner);
    } else {
      DestroyWindow(h);
    }
    return true;
  }
  bool do_modal() override { return T::do_modal(); }
  void create(const window_params& p) override {
    frame<T>::create(p);
    HWND h = this->handle();
    if (this->close_requested || !h) {
      if (h && IsWindow(h)) DestroyWindow(h);
    }
  }
};

template <class T> bool frame<T>::register_class() {
  // Windows are made on several threads at once: the class is registered
  // by the first, once.
  static std::mutex registering;
  std::lock_guard<std::mutex> g(registering);
  if (class_atom) return true;
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.style = CS_HREDRAW | CS_VREDRAW;
  c.lpfnWndProc = &frame<T>::window_proc;
  c.cbWndExtra = 4;
  c.hInstance = GetModuleHandleW(nullptr);
  c.hIcon = frame_icon(u"DRAVIN-FRAME-ICON");
  c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  c.lpszClassName = frame_class_name();
  c.hIconSm = frame_icon(u"DRAVIN-FRAME-ICON-SMALL");
  class_atom = RegisterClassExW(&c);
  return class_atom != 0;
}

template <class T> void frame<T>::create(const window_params& p) {
  register_class();
  delegate = p.delegate;
  delegate_param = p.delegate_param;
  creating = true;
  close_requested = false;
  creation_refused = false;
  HWND owner = nullptr;
  if (p.parent && !p.detached)
    owner = reinterpret_cast<HWND>(p.parent->get_hwnd());
  else if (p.parent_hwnd)
    owner = p.parent_hwnd;
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = CW_USEDEFAULT, h = CW_USEDEFAULT;
  DWORD style = p.style, ex_style = p.ex_style;
  const int pw = p.width.is_defined() ? p.width.val() : 0, ph = p.height.is_defined() ? p.height.val() : 0;
  if (pw > 0 && ph > 0) {
    RECT r{p.x.is_defined() ? p.x.val() : 0, p.y.is_defined() ? p.y.val() : 0, 0, 0};
    r.right = r.left + pw;
    r.bottom = r.top + ph;
    if (p.client_coordinates) AdjustWindowRectEx(&r, style, FALSE, ex_style);
    x = r.left;
    y = r.top;
    w = r.right - r.left;
    h = r.bottom - r.top;
  }
  this->adjust_window_styles(style, ex_style);
  tool::handle<T> hold(this);
  HWND hw = CreateWindowExW(ex_style, frame_class_name(), p.caption.c_str(), style, x, y, w, h, owner, nullptr,
                            GetModuleHandleW(nullptr), static_cast<T*>(this));
  if (!hw) {
    creating = false;
    if (creation_refused) return;
    report_create_failure(GetLastError());
    TOOL_REPORT("false");
    return;
  }
  if (close_requested) return;
  creating = false;
  this->attach(uintptr_t(hw));
  this->apply_window_params();
  if (this->placed) return;
  const html::recti box = this->calc_window_box();
  SetWindowPos(hw, nullptr, box.left(), box.top(), box.width(), box.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

template <class T> LRESULT frame<T>::window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE) {
    const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
    frame<T>* w = cs ? static_cast<frame<T>*>(static_cast<T*>(cs->lpCreateParams)) : nullptr;
    if (!w) return 0;
    w->attach(uintptr_t(h));
    w->reset_ppi();
    // The host's hook hears the creation too.
    if (w->delegate) {
      int32_t hook_handled = 0;
      const LRESULT hr = call_window_delegate(w->delegate, h, m, wp, lp, w->delegate_param, &hook_handled);
      if (hook_handled) {
        if (hr == -1) w->creation_refused = true;
        return hr;
      }
    }
    return 0;
  }
  if (m == WM_DESTROY) {
    // (The engine's own handling ends the loop for the main window.)
    if (tool::handle<window> found = window_from_hwnd(h)) {
      if (auto* f = dynamic_cast<frame<T>*>(found.ptr())) {
        f->delegate = nullptr;
        f->delegate_param = nullptr;
      }
    }
  }
  tool::handle<window> found = window_from_hwnd(h);
  auto* self = found ? dynamic_cast<frame<T>*>(found.ptr()) : nullptr;
  bool handled = false;
  LRESULT r = window::process_message(h, m, wp, lp, &handled);
  if (self && self->delegate && self->handle()) {
    int32_t hook_handled = 0;
    const LRESULT hr = call_window_delegate(self->delegate, h, m, wp, lp, self->delegate_param, &hook_handled);
    if (hook_handled) {
      handled = true;
      r = hr;
    }
  }
  if (m == WM_CLOSE && self) {
    if (self->creating)
      self->close_requested = true;
    else if (!handled)
      close_in_turn(self);
    return 0;
  }
  if (handled) return r;
  return DefWindowProcW(h, m, wp, lp);
}

}  // namespace mswin
