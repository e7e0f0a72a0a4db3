// api_create_window: a top-level (or child) engine window made from the
// host's creation flags through the application's frame windows. The
// window kind and styles follow the flags; the native window is made
// without the visible style (a window command shows it). The host's message
// delegate is part of the creation parameters, so it hears every message
// from the creation on, after the engine, and its answer wins when it
// handled one.
#include "engine/api/api_create_window.h"

#include <new>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/html/view/html_window.h"
#include "engine/win/win_application.h"
#include "platform/window/pl_window.h"

namespace dravin::api {

namespace {

// Extended styles the platform layer does not name itself.
constexpr DWORD EX_WINDOWEDGE = 0x00000100, EX_CLIENTEDGE = 0x00000200, EX_APPWINDOW = 0x00040000;

}  // namespace

mswin::window_params window_params_from_flags(uint32_t flags, const dv_rect* frame, dv_window_delegate delegate,
                                              void* delegate_param, DV_HWINDOW parent) {
  mswin::window_params p;
  const bool child = (flags & DV_WINDOW_CHILD) != 0;
  // The frame window's defaults, or the tool window's.
  p.type = (flags & DV_WINDOW_TOOL) ? html::WINDOW_TOOL : html::WINDOW_FRAME;
  p.style = WS_OVERLAPPEDWINDOW;
  p.ex_style = (flags & DV_WINDOW_TOOL) ? WS_EX_TOOLWINDOW | EX_WINDOWEDGE : EX_APPWINDOW | EX_WINDOWEDGE;
  if (frame && frame->right > frame->left && frame->bottom > frame->top) {
    p.x = frame->left;
    p.y = frame->top;
    p.width = frame->right - frame->left;
    p.height = frame->bottom - frame->top;
  }
  // A parent that is an engine window is named by its own native handle
  // and becomes the parent view.
  p.parent_hwnd = static_cast<HWND>(parent);
  if (parent)
    if (const tool::handle<html::view> pv = view_of_window(parent)) {
      p.parent = pv;
      p.parent_hwnd = reinterpret_cast<HWND>(pv->get_hwnd());
    }
  p.delegate = reinterpret_cast<mswin::window_delegate>(delegate);
  p.delegate_param = delegate_param;
  // Any other parent of a child window is another program's X window, named
  // by its id: the child lives inside it.
  if (child && parent && !p.parent && !GetWindowThreadProcessId(static_cast<HWND>(parent), nullptr))
    p.parent_hwnd = platform::foreign_window(uintptr_t(parent));
  if (child) {
    p.type = html::WINDOW_CHILD;
    p.style = WS_CHILD;
    p.ex_style = EX_CLIENTEDGE;
    p.debug = (flags & DV_WINDOW_ENABLE_DEBUG) != 0;
    return p;
  }
  if (flags & DV_WINDOW_ALPHA) {
    p.style = WS_POPUP;
    p.ex_style |= WS_EX_LAYERED;
    p.layered = true;
  }
  if (flags & DV_WINDOW_POPUP) p.style = WS_POPUP;
  if (flags & DV_WINDOW_TITLEBAR) p.style |= WS_CAPTION;
  if (flags & DV_WINDOW_RESIZEABLE)
    p.style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  else
    p.style &= ~DWORD(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (flags & DV_WINDOW_CONTROLS)
    p.style |= WS_SYSMENU;
  else
    p.style &= ~DWORD(WS_SYSMENU);
  if (flags & DV_WINDOW_TOOL) p.ex_style |= WS_EX_TOOLWINDOW;
  p.host_marker = (flags & DV_WINDOW_OWNS_VM) != 0;
  p.debug = (flags & DV_WINDOW_ENABLE_DEBUG) != 0;
  p.main_window = (flags & DV_WINDOW_MAIN) != 0;
  p.glassy = (flags & DV_WINDOW_GLASSY) != 0;
  return p;
}

DV_HWINDOW api_create_window(uint32_t flags, const dv_rect* frame, dv_window_delegate delegate, void* delegate_param,
                             DV_HWINDOW parent) {
  // A window no one can see is made only when the host asks for one: a
  // host that waits for its window to be used would wait for ever.
  if (!(flags & DV_WINDOW_HEADLESS) && platform::window_headless()) return nullptr;
  // The application object (and with it the back end) is made on first use.
  mswin::application* a = engine_app();
  if (!a) return nullptr;
  tool::handle<mswin::window> w;
  mswin::window_params p;
  try {
    p = window_params_from_flags(flags, frame, delegate, delegate_param, parent);
    // A parent that names no window (an engine window's, or for a child
    // another program's X window) is the host's mistake, answered here
    // rather than as a failed creation of the platform's.
    if (parent && !IsWindow(p.parent_hwnd)) return nullptr;
    w = a->create_frame_window(p);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!w || !w->get_hwnd()) return nullptr;
  if (p.debug) w->set_debug_mode(true);
  if (p.type == html::WINDOW_TOOL) w->set_window_type(html::WINDOW_TOOL);
  if (p.layered) w->set_layered(true);
  return static_cast<DV_HWINDOW>(reinterpret_cast<HWND>(w->get_hwnd()));
}

}  // namespace dravin::api
