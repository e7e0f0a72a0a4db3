// api_create_window: a native engine window made from the host's creation
// flags. The window kind and styles follow the flags; the native window is
// made without the visible style (a window command shows it), and the
// host's message delegate sees every message before the engine does.
#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/html_window.h"
#include "engine/win/win_application.h"
#include "engine/win/win_window.h"

namespace dravin::api {

namespace {

// Extended styles the platform layer does not name itself.
constexpr DWORD EX_WINDOWEDGE = 0x00000100, EX_APPWINDOW = 0x00040000;

struct creation_styles {
  DWORD style = 0;
  DWORD ex_style = 0;
};

creation_styles styles_of(uint32_t flags) {
  creation_styles s;
  if (flags & DV_WINDOW_CHILD) {
    s.style = WS_CHILD;
    return s;
  }
  s.style = WS_OVERLAPPEDWINDOW;
  s.ex_style = (flags & DV_WINDOW_TOOL) ? (WS_EX_TOOLWINDOW | EX_WINDOWEDGE) : (EX_APPWINDOW | EX_WINDOWEDGE);
  if (flags & DV_WINDOW_ALPHA) {
    s.style = WS_POPUP;
    s.ex_style |= WS_EX_LAYERED;
  }
  if (flags & DV_WINDOW_POPUP) s.style = WS_POPUP;
  if (flags & DV_WINDOW_TITLEBAR) s.style |= WS_CAPTION;
  if (flags & DV_WINDOW_RESIZEABLE)
    s.style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  else
    s.style &= ~DWORD(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (flags & DV_WINDOW_CONTROLS)
    s.style |= WS_SYSMENU;
  else
    s.style &= ~DWORD(WS_SYSMENU);
  return s;
}

} // namespace

DV_HWINDOW api_create_window(uint32_t flags, const dv_rect* frame, dv_window_delegate delegate, void* delegate_param,
                             DV_HWINDOW parent) {
  // The application object (and with it the back end) is made on first use.
  if (!engine_app()) return nullptr;
  const creation_styles s = styles_of(flags);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  if (frame) {
    x = frame->left;
    y = frame->top;
    width = frame->right - frame->left;
    height = frame->bottom - frame->top;
  }
  // A parent that is an engine window is named by its own native handle.
  HWND parent_handle = static_cast<HWND>(parent);
  if (const tool::handle<html::view> p = view_of_window(parent))
    parent_handle = reinterpret_cast<HWND>(p->get_hwnd());
  HWND h = mswin::create_window(s.ex_style, s.style, x, y, width, height, parent_handle, u"");
  if (!h) return nullptr;
  const tool::handle<mswin::window> w = mswin::window_from_hwnd(h);
  if (!w) return nullptr;
  w->delegate = reinterpret_cast<mswin::window::message_delegate>(delegate);
  w->delegate_param = delegate_param;
  if (flags & DV_WINDOW_ENABLE_DEBUG) w->set_debug_mode(true);
  if (!(flags & DV_WINDOW_CHILD)) {
    if (flags & DV_WINDOW_TOOL) w->set_window_type(html::WINDOW_TOOL);
    if (flags & DV_WINDOW_MAIN) w->set_main_window(true);
    if (flags & DV_WINDOW_ALPHA) w->set_layered(true);
  }
  return static_cast<DV_HWINDOW>(h);
}

} // namespace dravin::api
