// api_create_window: a top-level (or child) engine window made from the
// host's creation flags through the application's frame windows. The
// window kind and styles follow the flags; the native window is made
// without the visible style (a window command shows it). The host's message
// delegate is part of the creation parameters, so it hears every message
// from the creation on, after the engine, and its answer wins when it
// handled one.
#include <new>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/view/html_window.h"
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
  mswin::application* a = engine_app();
  if (!a) return nullptr;
  const creation_styles s = styles_of(flags);
  mswin::window_params p;
  p.style = s.style;
  p.ex_style = s.ex_style;
  const bool child = (flags & DV_WINDOW_CHILD) != 0;
  p.type = child ? html::WINDOW_CHILD : (flags & DV_WINDOW_TOOL) ? html::WINDOW_TOOL : html::WINDOW_FRAME;
  if (frame && frame->right > frame->left && frame->bottom > frame->top) {
    p.x = frame->left;
    p.y = frame->top;
    p.width = frame->right - frame->left;
    p.height = frame->bottom - frame->top;
  }
  // A parent that is an engine window is named by its own native handle
  // and becomes the parent view.
  p.parent_hwnd = static_cast<HWND>(parent);
  if (const tool::handle<html::view> pv = view_of_window(parent)) {
    p.parent = pv;
    p.parent_hwnd = reinterpret_cast<HWND>(pv->get_hwnd());
  }
  // The window is made with its delegate in place, so the delegate hears
  // the messages of the creation itself.
  p.delegate = reinterpret_cast<mswin::window_delegate>(delegate);
  p.delegate_param = delegate_param;
  if (!child) {
    p.host_marker = (flags & DV_WINDOW_OWNS_VM) != 0;
    p.main_window = (flags & DV_WINDOW_MAIN) != 0;
    p.glassy = (flags & DV_WINDOW_GLASSY) != 0;
  }
  tool::handle<mswin::window> w;
  try {
    w = a->create_frame_window(p);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!w || !w->get_hwnd()) return nullptr;
  if (flags & DV_WINDOW_ENABLE_DEBUG) w->set_debug_mode(true);
  if (!child) {
    if (flags & DV_WINDOW_TOOL) w->set_window_type(html::WINDOW_TOOL);
    if (flags & DV_WINDOW_ALPHA) w->set_layered(true);
  }
  return static_cast<DV_HWINDOW>(reinterpret_cast<HWND>(w->get_hwnd()));
}

} // namespace dravin::api
