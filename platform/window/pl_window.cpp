// Window classes and the windows themselves: a window's record from its
// creation to its destruction, the X window behind it, and what a window
// is asked of its class, styles, placement, rectangles and text. The queue,
// the X events, the desktop's hints, the input method, the tray, the
// services, painting and the input state have files of their own beside
// this one; pl_window_private.h holds what they share.
#include "platform/window/pl_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/display/pl_display.h"
#include "platform/display/pl_x_faults.h"
#include "platform/window/pl_monitor.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

registry& reg() {
  static registry* r = new registry;  // lives to the end of the process: windows may outlive statics
  return *r;
}

rec_ref find(HWND h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> g(reg().lock);
  auto it = reg().windows.find(h);
  return it == reg().windows.end() ? nullptr : it->second;
}

Display* service_display() {
  if (reg().headless_forced) return nullptr;
  return platform::x_display();
}

// The window's origin on the screen (the sum of its ancestors' origins).
POINT screen_origin(window_rec* w) {
  POINT p{0, 0};
  rec_ref held;
  while (w) {
    if (embedded_root(w)) {
      const POINT o = embedded_screen_origin(display_of(w), w);
      p.x += o.x;
      p.y += o.y;
      break;
    }
    p.x += w->rect.left;
    p.y += w->rect.top;
    if (!(w->style & WS_CHILD)) break;
    held = find(w->parent);
    w = held.get();
    if (w) p.y += w->top_inset;  // a child sits in its parent's client area
  }
  return p;
}

int x_top_of(window_rec* w) {
  if (!(w->style & WS_CHILD)) return w->rect.top;
  rec_ref parent = find(w->parent);
  return w->rect.top + (parent ? parent->top_inset : 0);
}

LRESULT call_proc(HWND h, window_rec* w, UINT m, WPARAM wp, LPARAM lp) {
  WNDPROC p = w->proc;
  return p ? p(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
}

namespace {

// The X window of a new window, with what the window manager is told of a
// top-level one (its protocols, class, size, frame, state, owner, title and
// icons).
void create_x_window(Display* d, window_rec* w) {
  intern_atoms(d);
  Window parent_x = DefaultRootWindow(d);
  rec_ref parent = (w->style & WS_CHILD) ? find(w->parent) : nullptr;
  if (parent && parent->xwin) parent_x = parent->xwin;
  if (embedded_root(w)) parent_x = w->foreign_parent;
  XSetWindowAttributes a{};
  a.background_pixmap = None;  // the engine paints every pixel; no server-side clearing
  a.event_mask = window_event_mask;
  unsigned long mask = CWBackPixmap | CWEventMask;
  if (w->style & WS_POPUP) {
    // Popups (menus, tooltips, drop-downs) are placed by the engine itself.
    a.override_redirect = True;
    mask |= CWOverrideRedirect;
    w->override_redirect = true;
  }
  int depth = CopyFromParent;
  Visual* visual = CopyFromParent;
  XVisualInfo argb{};
  if ((w->ex_style & WS_EX_LAYERED) && XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &argb)) {
    // Layered windows carry their own alpha: a 32-bit visual with its colormap
    // (and a border pixel, which a visual other than the parent's requires).
    depth = 32;
    visual = argb.visual;
    w->visual = argb.visual;
    w->colormap = XCreateColormap(d, DefaultRootWindow(d), argb.visual, AllocNone);
    a.colormap = w->colormap;
    a.border_pixel = 0;
    mask |= CWColormap | CWBorderPixel;
  }
  int width = std::max(1, width_of(w->rect)), height = std::max(1, height_of(w->rect));
  w->xwin = XCreateWindow(d, parent_x, w->rect.left, x_top_of(w), unsigned(width), unsigned(height), 0, depth,
                          InputOutput, visual, mask, &a);
  w->wants_xic = !(w->style & WS_POPUP);
  embed_x_window_made(d, w);
  if (!(w->style & WS_CHILD)) {
    Atom protocols[] = {reg().wm_delete};
    XSetWMProtocols(d, w->xwin, protocols, 1);
    set_owner_hints(d, w);
    XSizeHints size{};
    size.flags = PPosition | PSize;
    size.x = w->rect.left;
    size.y = w->rect.top;
    size.width = width;
    size.height = height;
    XSetWMNormalHints(d, w->xwin, &size);
    set_frame_hints(d, w);
    set_state_hints(d, w, w->zoomed, w->ex_style & WS_EX_TOPMOST);
    rec_ref owner = find(w->parent);
    if (owner && owner->xwin) XSetTransientForHint(d, w->xwin, owner->xwin);
    set_x_title(d, w);
    set_icon_hint(d, w);
  }
  XFlush(d);
}

// What goes with a destroyed window: its drop target, tray icons and hot
// keys, its surface, input context, X window and colour map, and last its
// record.
void free_window(HWND h, window_rec* w) {
  platform::detail::forget_drop_target(h);
  std::vector<UINT> tray_ids;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& t : reg().tray_icons)
      if (t.window == h) tray_ids.push_back(t.id);
  }
  for (UINT id : tray_ids) {
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = h;
    gone.uID = id;
    Shell_NotifyIconW(NIM_DELETE, &gone);
  }
  std::vector<int> hot_ids;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& k : reg().hot_keys)
      if (k.window == h) hot_ids.push_back(k.id);
  }
  for (int id : hot_ids) UnregisterHotKey(h, id);
  Display* d = w->xwin ? display_of(w) : nullptr;
  // What is left of a window another program destroyed may still be freed
  // (its surface's drawing objects, the input context, the colour map);
  // the server's complaints about the dead window are expected then.
  std::optional<platform::x_error_trap> quiet;
  if (d && w->x_gone) quiet.emplace(d);
  if (w->surface) cairo_surface_destroy(w->surface);
  if (d) {
    if (w->xic) XDestroyIC(w->xic);
    embed_window_gone(d, w);
    if (!w->x_gone) XDestroyWindow(d, w->xwin);
    if (w->colormap) XFreeColormap(d, w->colormap);
    if (!w->x_gone) XFlush(d);
  }
  quiet.reset();
  std::lock_guard<std::mutex> g(reg().lock);
  reg().windows.erase(h);
}

}  // namespace

}  // namespace platform::window_private

using namespace platform::window_private;

// --- classes ---------------------------------------------------------------------------------------
ATOM RegisterClassExW(const WNDCLASSEXW* cls) {
  if (!cls || cls->cbSize != sizeof(WNDCLASSEXW) || !cls->lpszClassName || IS_INTRESOURCE(cls->lpszClassName) ||
      !cls->lpszClassName[0])
    return 0;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& c : reg().classes)
    if (platform::equal_ascii_nocase(c->name, cls->lpszClassName)) return 0;
  auto rec = std::make_unique<class_rec>();
  rec->name = cls->lpszClassName;
  rec->cls = *cls;
  rec->cls.lpszClassName = rec->name.c_str();
  reg().classes.push_back(std::move(rec));
  return ATOM(0xC000 + reg().classes.size());
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
  if (!name || IS_INTRESOURCE(name)) return FALSE;
  std::lock_guard<std::mutex> g(reg().lock);
  auto& v = reg().classes;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!platform::equal_ascii_nocase((*it)->name, name)) continue;
    for (auto& [h, w] : reg().windows)
      if (w->cls == it->get()) return FALSE;  // still in use
    v.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR name, WNDCLASSEXW* out) {
  if (!name || !out || IS_INTRESOURCE(name)) return FALSE;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& c : reg().classes)
    if (platform::equal_ascii_nocase(c->name, name)) {
      *out = c->cls;
      return TRUE;
    }
  return FALSE;
}

DWORD GetClassLongW(HWND h, int index) {
  rec_ref w = find(h);
  if (!w || !w->cls || index != GCL_STYLE) return 0;
  std::lock_guard<std::mutex> g(reg().lock);
  return w->cls->cls.style;
}

DWORD SetClassLongW(HWND h, int index, LONG value) {
  rec_ref w = find(h);
  if (!w || !w->cls || index != GCL_STYLE) return 0;
  std::lock_guard<std::mutex> g(reg().lock);
  const DWORD was = w->cls->cls.style;
  w->cls->cls.style = UINT(value);
  return was;
}

// --- windows -----------------------------------------------------------------------------------------
namespace {

// The default size, 640 x 480 DIPs: the desktop's resolution makes it that
// many device pixels, as every window's content is drawn at it, and the
// work area of the monitor at (x, y) bounds it, as the desktop's toolkits
// bound theirs.
void default_window_size(int x, int y, int& width, int& height) {
  const int dpi = std::max(platform::screen_dpi(), 1);
  width = int((640LL * dpi + 48) / 96);
  height = int((480LL * dpi + 48) / 96);
  MONITORINFO m{};
  m.cbSize = sizeof m;
  if (!GetMonitorInfoW(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), &m)) return;
  const int work_w = m.rcWork.right - m.rcWork.left, work_h = m.rcWork.bottom - m.rcWork.top;
  if (work_w > 0) width = std::min(width, work_w);
  if (work_h > 0) height = std::min(height, work_h);
}

}  // namespace

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, HINSTANCE instance, void* param) {
  if (!class_name || IS_INTRESOURCE(class_name)) return nullptr;
  class_rec* cls = nullptr;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& c : reg().classes)
      if (platform::equal_ascii_nocase(c->name, class_name)) cls = c.get();
  }
  if (!cls) return nullptr;
  // A child's parent is a window of this layer, or another program's X
  // window (its foreign handle); one of this layer's own X windows named
  // that way is that window.
  bool foreign_parent = false;
  if ((style & WS_CHILD) && !find(parent)) {
    if (!platform::is_foreign_window(parent)) return nullptr;
    if (HWND own = platform::detail::hwnd_of_x_window(foreign_xid(parent)))
      parent = own;
    else
      foreign_parent = true;
  }
  thread_queue& q = my_queue();
  auto held = std::make_shared<window_rec>();
  window_rec* w = held.get();
  if (foreign_parent && !adopt_foreign_parent(w, parent, x, y, width, height)) return nullptr;
  w->cls = cls;
  w->proc = cls->cls.lpfnWndProc;
  w->style = style;
  w->ex_style = ex_style;
  w->parent = parent;
  w->id = (style & WS_CHILD) ? intptr_t(reinterpret_cast<uintptr_t>(menu)) : 0;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) default_window_size(x, y, width, height);
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  if (title) w->title = title;
  // A top-level window starts with its class's icons (shown to the desktop).
  if (!(style & WS_CHILD)) {
    w->icon_big = cls->cls.hIcon;
    w->icon_small = cls->cls.hIconSm;
  }
  w->thread = q.id;
  HWND h = reinterpret_cast<HWND>(w);
  static std::atomic<uint64_t> serials{0};
  w->serial = ++serials;
  w->display = thread_display(q);
  {
    std::lock_guard<std::mutex> g(reg().lock);
    reg().windows[h] = held;
  }
  if (Display* d = w->display) {
    create_x_window(d, w);
    if (w->xwin && !(style & WS_POPUP)) platform::detail::notify_x_window_made(h, w->xwin);
  }
  if (rec_ref p = (style & WS_CHILD) ? find(parent) : nullptr) p->children.push_back(h);
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style), title, class_name, ex_style};
  LPARAM lcs = reinterpret_cast<LPARAM>(&cs);
  if (!call_proc(h, w, WM_NCCREATE, 0, lcs) || call_proc(h, w, WM_CREATE, 0, lcs) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!find(h)) return nullptr;  // destroyed by its own creation messages
  call_proc(h, w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(w->rect), height_of(w->rect)));
  call_proc(h, w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    ShowWindow(h, SW_SHOW);
  }
  return h;
}

BOOL DestroyWindow(HWND h) {
  rec_ref w = find(h);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  thread_queue& q = my_queue();
  if (q.capture == h) ReleaseCapture();
  call_proc(h, w, WM_DESTROY, 0, 0);
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) DestroyWindow(k);
  // owned windows go with their owner
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& [oh, ow] : reg().windows)
      if (!(ow->style & WS_CHILD) && ow->parent == h && !ow->destroying) owned.push_back(oh);
  }
  for (HWND o : owned) DestroyWindow(o);
  if (q.focus == h) q.focus = nullptr;
  if (q.active == h) q.active = nullptr;
  if (q.mouse_window == h) q.mouse_window = nullptr;
  if (q.click_window == h) q.click_window = nullptr;
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const timer_rec& t) { return t.window == h; }),
                 q.timers.end());
  call_proc(h, w, WM_NCDESTROY, 0, 0);
  if (rec_ref p = (w->style & WS_CHILD) ? find(w->parent) : nullptr)
    p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
  free_window(h, w);
  return TRUE;
}

BOOL IsWindow(HWND h) {
  if (platform::is_foreign_window(h)) return foreign_window_exists(h) ? TRUE : FALSE;
  return find(h) ? TRUE : FALSE;
}

namespace platform {

LRESULT frame_border_hit(HWND h, LPARAM lp) {
  rec_ref w = find(h);
  if (!w) return HTNOWHERE;
  constexpr int border = 4;
  const POINT o = screen_origin(w.get());
  const int x = GET_X_LPARAM(lp) - o.x, y = GET_Y_LPARAM(lp) - o.y;
  const int cx = width_of(w->rect), cy = height_of(w->rect);
  if (x < 0 || y < 0 || x >= cx || y >= cy) return HTNOWHERE;
  const int col = x < border ? 0 : x >= cx - border ? 2 : 1, row = y < border ? 0 : y >= cy - border ? 2 : 1;
  // HTLEFT 10, HTRIGHT 11, HTTOP 12, HTTOPLEFT 13, HTTOPRIGHT 14,
  // HTBOTTOM 15, HTBOTTOMLEFT 16, HTBOTTOMRIGHT 17
  static constexpr LRESULT codes[3][3] = {{13, 12, 14}, {10, HTCLIENT, 11}, {16, 15, 17}};
  return codes[row][col];
}

}  // namespace platform

LRESULT DefWindowProcW(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  // Pointer messages (0x245-0x250) are the touch area's to default.
  if (m >= 0x245 && m <= 0x250) return platform::detail::default_pointer_message(h, m, wp, lp);
  rec_ref w = find(h);
  switch (m) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_NCHITTEST:
      // The desktop draws standard frames outside the client area; a
      // sizable window without a caption draws its own frame, and its outer
      // few pixels are the sizing borders.
      if (!w || (w->style & WS_CHILD) || !(w->style & WS_THICKFRAME) || (w->style & WS_CAPTION) == WS_CAPTION)
        return HTCLIENT;
      return platform::frame_border_hit(h, lp);
    case WM_SETCURSOR:
      if (w && LOWORD(uintptr_t(lp)) == HTCLIENT && w->cls->cls.hCursor) {
        SetCursor(w->cls->cls.hCursor);
        return TRUE;
      }
      return FALSE;
    case WM_SETICON: {
      if (!w) return 0;
      HICON& slot = wp == ICON_BIG ? w->icon_big : w->icon_small;
      HICON previous = slot;
      slot = reinterpret_cast<HICON>(lp);
      if (Display* d = display_of(w); d && w->xwin) {
        set_icon_hint(d, w);
        XFlush(d);
      }
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON: return w ? reinterpret_cast<LRESULT>(wp == ICON_BIG ? w->icon_big : w->icon_small) : 0;
    case WM_RBUTTONUP: {
      // A right click nobody took asks for the context menu at the
      // pointer, in screen coordinates.
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(h, &p);
      SendMessageW(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_KEYUP:
      // The menu key asks for it from the keyboard: no position (-1, -1).
      if (wp == VK_APPS) SendMessageW(h, WM_CONTEXTMENU, WPARAM(h), LPARAM(-1));
      return 0;
    case WM_IME_COMPOSITION:
      // The result of a composition the window did not take itself is
      // typed, a character message per unit.
      if (w && (uintptr_t(lp) & GCS_RESULTSTR))
        for (char16_t c : w->result) post_to(w->thread, h, WM_CHAR, WPARAM(c), 1);
      return 0;
    case WM_SETTEXT: return SetWindowTextW(h, reinterpret_cast<LPCWSTR>(lp));
    case WM_GETTEXT: return GetWindowTextW(h, reinterpret_cast<WCHAR*>(lp), int(wp));
    default: (void)w; return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT m, WPARAM wp, LPARAM lp) {
  return proc ? proc(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
}

intptr_t GetWindowLongPtrW(HWND h, int index) {
  rec_ref w = find(h);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return intptr_t(w->style);
    case GWL_EXSTYLE: return intptr_t(w->ex_style);
    case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    case GWLP_USERDATA: return w->user_data;
    case GWLP_ID: return w->id;
    case GWLP_HWNDPARENT: return (w->style & WS_CHILD) ? 0 : reinterpret_cast<intptr_t>(w->parent);
    default: return 0;
  }
}

intptr_t SetWindowLongPtrW(HWND h, int index, intptr_t value) {
  rec_ref w = find(h);
  if (!w) return 0;
  intptr_t old = GetWindowLongPtrW(h, index);
  bool was_above = w->ex_style & WS_EX_TOPMOST;
  switch (index) {
    case GWL_STYLE:
      w->style = DWORD(value);
      if (Display* d = display_of(w); d && w->xwin) {
        set_frame_hints(d, w);
        XFlush(d);
      }
      break;
    case GWL_EXSTYLE:
      w->ex_style = DWORD(value);
      if (Display* d = display_of(w); d && w->xwin) {
        set_state_hints(d, w, w->zoomed, was_above);
        XFlush(d);
      }
      break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: w->user_data = value; break;
    case GWLP_ID: w->id = value; break;
    case GWLP_HWNDPARENT: {
      // The owner of a top-level window; the desktop keeps the window
      // above its new owner.
      if (w->style & WS_CHILD) return 0;
      w->parent = reinterpret_cast<HWND>(value);
      if (Display* d = display_of(w); d && w->xwin && !w->x_gone) {
        rec_ref owner = find(w->parent);
        if (owner && owner->xwin)
          XSetTransientForHint(d, w->xwin, owner->xwin);
        else
          XDeleteProperty(d, w->xwin, XA_WM_TRANSIENT_FOR);
        XFlush(d);
      }
      break;
    }
    default: return 0;
  }
  return old;
}

HWND GetParent(HWND h) {
  rec_ref w = find(h);
  return w ? w->parent : nullptr;
}

BOOL ShowWindow(HWND h, int cmd) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  bool was = w->visible, was_zoomed = w->zoomed, was_iconic = w->iconic;
  bool show = cmd != SW_HIDE;
  w->iconic = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED;
  if (cmd == SW_SHOWMAXIMIZED) w->zoomed = true;
  if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w->zoomed = w->iconic = false;
  // (a window another program destroyed is not asked anything any more)
  if (Display* d = display_of(w); d && w->xwin && !w->x_gone && (w->zoomed != was_zoomed || w->iconic != was_iconic)) {
    set_state_hints(d, w, was_zoomed, w->ex_style & WS_EX_TOPMOST);
    if (w->iconic && !was_iconic && w->visible) XIconifyWindow(d, w->xwin, DefaultScreen(d));
    XFlush(d);
  }
  if (show != was) {
    w->visible = show;
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
    call_proc(h, w, WM_SHOWWINDOW, show, 0);
    if (Display* d = display_of(w); d && w->xwin && !w->x_gone) {
      embed_shown(d, w);
      if (show)
        XMapWindow(d, w->xwin);
      else
        XUnmapWindow(d, w->xwin);
      XFlush(d);
    }
    if (show) InvalidateRect(h, nullptr, TRUE);
  }
  if (show && !(w->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
      !(w->ex_style & WS_EX_NOACTIVATE) && !w->override_redirect && !my_queue().focus_elsewhere) {
    thread_queue& q = my_queue();
    if (q.active != h) {
      // The window that was active hears that it no longer is, as when
      // another window is brought to the front.
      HWND old = q.active;
      q.active = h;
      if (rec_ref o = find(old)) call_proc(old, o, WM_ACTIVATE, WA_INACTIVE, 0);
      call_proc(h, w, WM_ACTIVATE, WA_ACTIVE, 0);
    }
  }
  return was ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND h, DWORD* process) {
  rec_ref w = find(h);
  if (process) *process = w ? DWORD(getpid()) : 0;
  return w ? w->thread : 0;
}

DWORD GetCurrentThreadId() { return my_queue().id; }

BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  std::vector<std::pair<uint64_t, HWND>> listed;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& [h, w] : reg().windows)
      if (w->thread == thread && !(w->style & WS_CHILD) && !w->destroying) listed.emplace_back(w->serial, h);
  }
  if (listed.empty()) return FALSE;
  std::sort(listed.begin(), listed.end());
  for (auto& [serial, h] : listed)
    if (find(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

BOOL IsChild(HWND parent, HWND child) {
  rec_ref w = find(child);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

HWND WindowFromPoint(POINT pt) {
  // the newest top-level window that holds the point (no stacking order is
  // known beyond creation), then its deepest child there
  std::vector<std::pair<HWND, rec_ref>> all;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& [h, w] : reg().windows) all.emplace_back(h, w);
  }
  auto contains = [](window_rec* w, POINT at) {
    POINT o = screen_origin(w);
    return at.x >= o.x && at.y >= o.y && at.x < o.x + width_of(w->rect) && at.y < o.y + height_of(w->rect);
  };
  HWND top = nullptr;
  uint64_t best = 0;
  for (auto& [h, w] : all) {
    if (((w->style & WS_CHILD) && !embedded_root(w.get())) || !w->visible || w->destroying || !contains(w, pt))
      continue;
    if (!top || w->serial > best) {
      top = h;
      best = w->serial;
    }
  }
  for (HWND at = top; at;) {
    HWND deeper = nullptr;
    if (rec_ref w = find(at))
      for (HWND c : w->children)
        if (rec_ref cw = find(c); cw && cw->visible && contains(cw, pt)) deeper = c;
    if (!deeper) return at;
    at = deeper;
  }
  return nullptr;
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* out) {
  rec_ref w = find(h);
  if (!w || !out) return FALSE;
  out->flags = 0;
  out->showCmd = !w->visible ? SW_HIDE : w->iconic ? SW_SHOWMINIMIZED : w->zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  out->ptMinPosition = POINT{-1, -1};
  out->ptMaxPosition = POINT{-1, -1};
  out->rcNormalPosition = w->rect;
  return TRUE;
}

BOOL IsWindowVisible(HWND h) {
  rec_ref w = find(h);
  return w && w->visible ? TRUE : FALSE;
}
BOOL IsIconic(HWND h) {
  rec_ref w = find(h);
  return w && w->iconic ? TRUE : FALSE;
}
BOOL IsZoomed(HWND h) {
  rec_ref w = find(h);
  return w && w->zoomed ? TRUE : FALSE;
}
BOOL EnableWindow(HWND h, BOOL enable) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  bool was_disabled = !w->enabled;
  w->enabled = enable != FALSE;
  if (w->enabled)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  const bool changed = was_disabled == w->enabled;
  if (!changed) return was_disabled ? TRUE : FALSE;
  // A window being disabled lets go of the mouse it holds (the capture of
  // a drag in it, or in a window inside it), as the desktop's cancel-mode
  // step does.
  if (!w->enabled) {
    thread_queue& q = my_queue();
    for (rec_ref c = find(q.capture); c; c = (c->style & WS_CHILD) ? find(c->parent) : nullptr)
      if (c.get() == w.get()) {
        ReleaseCapture();
        break;
      }
  }
  call_proc(h, w, WM_ENABLE, w->enabled ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}
BOOL IsWindowEnabled(HWND h) {
  if (platform::is_foreign_window(h)) return foreign_window_exists(h) ? TRUE : FALSE;
  rec_ref w = find(h);
  return w && w->enabled ? TRUE : FALSE;
}

namespace {

// Puts the window where SetWindowPos's `after` says in the stacking order.
void restack(window_rec* w, HWND after) {
  const bool top_level = !(w->style & WS_CHILD);
  const bool was_above = w->ex_style & WS_EX_TOPMOST;
  rec_ref sibling;
  if (after == HWND_TOPMOST) {
    if (top_level) w->ex_style |= WS_EX_TOPMOST;
  } else if (after == HWND_NOTOPMOST || after == HWND_BOTTOM) {
    w->ex_style &= ~WS_EX_TOPMOST;
  } else if (after != HWND_TOP) {
    sibling = find(after);
    if (sibling.get() == w) sibling = nullptr;
    // Below a window kept above, the window is kept above too; below any
    // other it is not.
    if (sibling && top_level) {
      if (sibling->ex_style & WS_EX_TOPMOST)
        w->ex_style |= WS_EX_TOPMOST;
      else
        w->ex_style &= ~WS_EX_TOPMOST;
    }
  }
  Display* d = display_of(w);
  if (!d || !w->xwin || w->x_gone) return;
  if (bool(w->ex_style & WS_EX_TOPMOST) != was_above) set_state_hints(d, w, w->zoomed, was_above);
  if (after == HWND_TOPMOST || after == HWND_TOP) {
    XRaiseWindow(d, w->xwin);
  } else if (after == HWND_BOTTOM) {
    XLowerWindow(d, w->xwin);
  } else if (sibling && sibling->xwin && !sibling->x_gone) {
    XWindowChanges c{};
    c.sibling = sibling->xwin;
    c.stack_mode = Below;
    // A window manager's frames are the real siblings: it is asked.
    if (top_level)
      XReconfigureWMWindow(d, w->xwin, DefaultScreen(d), CWSibling | CWStackMode, &c);
    else
      XConfigureWindow(d, w->xwin, CWSibling | CWStackMode, &c);
  }
  XFlush(d);
}

struct deferred_move {
  HWND window, after;
  int x, y, cx, cy;
  UINT flags;
};
struct defer_batch {
  std::vector<deferred_move> moves;
};
std::mutex batches_lock;
std::vector<defer_batch*> live_batches;

defer_batch* take_batch(HDWP h, bool remove) {
  std::lock_guard<std::mutex> g(batches_lock);
  auto it = std::find(live_batches.begin(), live_batches.end(), reinterpret_cast<defer_batch*>(h));
  if (it == live_batches.end()) return nullptr;
  defer_batch* b = *it;
  if (remove) live_batches.erase(it);
  return b;
}

}  // namespace

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (flags & SWP_NOMOVE) {
    x = w->rect.left;
    y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    cx = width_of(w->rect);
    cy = height_of(w->rect);
  }
  // The X protocol carries positions in 16 signed bits and sizes in 16
  // unsigned ones (the server refuses more, and the default handler ends
  // the program): a window goes no further than that.
  x = std::clamp(x, -32768, 32767);
  y = std::clamp(y, -32768, 32767);
  cx = std::clamp(cx, 0, 32767);
  cy = std::clamp(cy, 0, 32767);
  const bool placed = (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE);
  if (Display* d = display_of(w); placed && d && w->xwin) {
    const int x_y = (w->style & WS_CHILD) ? y + x_top_of(w) - w->rect.top : y;
    XMoveResizeWindow(d, w->xwin, x, x_y, unsigned(std::max(1, cx)), unsigned(std::max(1, cy)));
    if (!(w->style & WS_CHILD)) {
      XSizeHints size{};
      size.flags = USPosition | USSize;
      size.x = x;
      size.y = y;
      size.width = cx;
      size.height = cy;
      XSetWMNormalHints(d, w->xwin, &size);
    }
    XFlush(d);
  }
  bool sized = cx != width_of(w->rect) || cy != height_of(w->rect);
  if (placed) {
    configure(h, w, x, y, cx, cy);
    embed_placed(w);
  }
  if (sized) InvalidateRect(h, nullptr, TRUE);
  if (!(flags & SWP_NOZORDER)) restack(w.get(), after);
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  return TRUE;
}

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) return nullptr;
  auto* b = new defer_batch;
  b->moves.reserve(size_t(count));
  std::lock_guard<std::mutex> g(batches_lock);
  live_batches.push_back(b);
  return reinterpret_cast<HDWP>(b);
}

HDWP DeferWindowPos(HDWP batch, HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  defer_batch* b = take_batch(batch, false);
  if (!b) return nullptr;
  if (!find(h)) {
    delete take_batch(batch, true);
    return nullptr;
  }
  b->moves.push_back(deferred_move{h, after, x, y, cx, cy, flags});
  return batch;
}

BOOL EndDeferWindowPos(HDWP batch) {
  std::unique_ptr<defer_batch> b(take_batch(batch, true));
  if (!b) return FALSE;
  BOOL all = TRUE;
  for (const deferred_move& m : b->moves)
    if (!SetWindowPos(m.window, m.after, m.x, m.y, m.cx, m.cy, m.flags)) all = FALSE;
  return all;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetClientRect(HWND h, RECT* out) {
  rec_ref w = find(h);
  if (!w || !out) return FALSE;
  *out = RECT{0, 0, width_of(w->rect), client_height(w)};
  return TRUE;
}

BOOL GetWindowRect(HWND h, RECT* out) {
  rec_ref w = find(h);
  if (!w || !out) return FALSE;
  POINT o = screen_origin(w);
  *out = RECT{o.x, o.y, o.x + width_of(w->rect), o.y + height_of(w->rect)};
  return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* pt) {
  rec_ref w = find(h);
  if (!w || !pt) return FALSE;
  POINT o = screen_origin(w);
  pt->x += o.x;
  pt->y += o.y + w->top_inset;
  return TRUE;
}

BOOL ScreenToClient(HWND h, POINT* pt) {
  rec_ref w = find(h);
  if (!w || !pt) return FALSE;
  POINT o = screen_origin(w);
  pt->x -= o.x;
  pt->y -= o.y + w->top_inset;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT o{0, 0};
  if (from && !ClientToScreen(from, &o)) return 0;
  if (to && !ScreenToClient(to, &o)) return 0;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += o.x;
    points[i].y += o.y;
  }
  return int(uint32_t(uint16_t(o.x)) | uint32_t(uint16_t(o.y)) << 16);
}

BOOL SetWindowTextW(HWND h, LPCWSTR text) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  w->title = text ? text : u"";
  if (Display* d = display_of(w); d && w->xwin && !(w->style & WS_CHILD)) {
    set_x_title(d, w);
    XFlush(d);
  }
  return TRUE;
}

int GetWindowTextW(HWND h, WCHAR* out, int capacity) {
  rec_ref w = find(h);
  if (!w || !out || capacity <= 0) return 0;
  size_t n = std::min(w->title.size(), size_t(capacity - 1));
  std::copy_n(w->title.data(), n, out);
  out[n] = 0;
  return int(n);
}

HWND GetWindow(HWND h, UINT cmd) {
  rec_ref w = find(h);
  if (!w || cmd != GW_OWNER || (w->style & WS_CHILD)) return nullptr;
  return find(w->parent) ? w->parent : nullptr;
}

BOOL AdjustWindowRectEx(RECT* r, DWORD, BOOL, DWORD) { return r ? TRUE : FALSE; }

HWND GetDesktopWindow() { return nullptr; }

namespace platform {

void set_headless(bool on) { reg().headless_forced = on; }

bool window_headless() { return service_display() == nullptr; }

bool key_origin(UINT message, LPARAM lparam, DWORD time, x_key_origin& out) {
  const thread_queue& q = my_queue();
  if (!q.taken_key.keycode || q.taken_key_message != message || q.taken_key_lparam != lparam ||
      q.taken_key_time != time)
    return false;
  out.keysym = q.taken_key.keysym;
  const char* name = q.taken_key.keysym ? XKeysymToString(KeySym(q.taken_key.keysym)) : nullptr;
  out.name = name ? name : "";
  out.keycode = q.taken_key.keycode;
  out.state = q.taken_key.state;
  out.text = q.taken_key.text;
  out.value = q.taken_key.value;
  return true;
}

unsigned long x_window(HWND h) {
  rec_ref w = find(h);
  return w ? w->xwin : 0;
}

_XDisplay* x_display_of(HWND h) { return display_of(find(h)); }

_XDisplay* thread_x_display() { return thread_display(my_queue()); }

bool window_has_alpha(HWND h) {
  rec_ref w = find(h);
  return w && w->xwin && w->visual;
}

}  // namespace platform

namespace platform {

bool set_top_inset(HWND h, int height) {
  rec_ref w = find(h);
  if (!w || (w->style & WS_CHILD)) return false;
  height = std::max(0, height);
  if (height == w->top_inset) return true;
  w->top_inset = height;
  if (w->surface) {
    if (cairo_surface_get_type(w->surface) == CAIRO_SURFACE_TYPE_XLIB) {
      cairo_surface_set_device_offset(w->surface, 0, height);
    } else {
      cairo_surface_destroy(w->surface);  // made afresh at the client area's size
      w->surface = nullptr;
    }
  }
  if (Display* d = display_of(w)) {
    for (HWND k : w->children)
      if (rec_ref c = find(k); c && c->xwin) XMoveWindow(d, c->xwin, c->rect.left, x_top_of(c));
    XFlush(d);
  }
  WPARAM kind = w->iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
  call_proc(h, w, WM_SIZE, kind, MAKELPARAM(width_of(w->rect), client_height(w)));
  InvalidateRect(h, nullptr, TRUE);
  return true;
}

int top_inset(HWND h) {
  rec_ref w = find(h);
  return w ? w->top_inset : 0;
}

}  // namespace platform
