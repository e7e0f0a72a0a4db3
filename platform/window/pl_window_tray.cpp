// Icons in the desktop's notification area over the XEmbed system tray:
// each is a small X window of its own, docked with the tray, named by its
// tooltip and painted with its picture; its clicks come back to its window
// as the icon's callback message.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/base/pl_text.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// Paints a tray icon's picture over a white ground, scaled to the icon
// window (nearest pixel); nothing without a picture.
void paint_tray_icon(Display* d, Window xwin, HICON icon) {
  platform::cursor_info info;
  if (!icon || !platform::get_cursor_info(icon, info) || !info.pixels || info.width <= 0 || info.height <= 0) return;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, xwin, &a) || a.width <= 0 || a.height <= 0 || a.depth < 24) return;
  XImage* img =
      XCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, 0, nullptr, unsigned(a.width), unsigned(a.height), 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(std::malloc(size_t(img->bytes_per_line) * size_t(a.height)));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint32_t p = info.pixels[(y * info.height / a.height) * info.width + (x * info.width / a.width)];
      const uint32_t alpha = p >> 24;
      // premultiplied over white
      auto over = [&](int shift) { return ((p >> shift) & 0xFF) + (255 - alpha); };
      XPutPixel(img, x, y, (over(16) << 16) | (over(8) << 8) | over(0));
    }
  GC gc = XCreateGC(d, xwin, 0, nullptr);
  XPutImage(d, xwin, gc, img, 0, 0, 0, 0, unsigned(a.width), unsigned(a.height));
  XFreeGC(d, gc);
  XDestroyImage(img);
  XFlush(d);
}

// The tooltip as the icon window's name, which trays show.
void name_tray_icon(Display* d, Window xwin, const u16& tip) {
  const std::string text = platform::to_utf8(tip);
  XChangeProperty(d, xwin, reg().net_wm_name, reg().utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  XStoreName(d, xwin, text.c_str());
}

// The tooltip of the record, up to its terminating zero (at most 127 units).
u16 tip_text(const NOTIFYICONDATAW* data) {
  size_t n = 0;
  while (n < 127 && data->szTip[n]) ++n;
  return u16(data->szTip, n);
}

}  // namespace

// A release or double click on a docked tray icon comes back as the
// icon's callback message (lParam the mouse message), as the desktop of the
// original platform reports it.
bool tray_icon_event(thread_queue& q, XEvent& e) {
  if (e.type == Expose) {
    HICON icon = nullptr;
    bool mine = false;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      for (auto& t : reg().tray_icons)
        if (t.xwin == e.xexpose.window) {
          icon = t.icon;
          mine = true;
        }
    }
    if (mine && e.xexpose.count == 0) paint_tray_icon(e.xany.display, e.xexpose.window, icon);
    return mine;
  }
  if (e.type != ButtonRelease) return false;
  // The icon's window is the process's connection's; its window may be
  // another thread's, whose queue the message goes to.
  const UINT m = e.xbutton.button == Button3 ? WM_RBUTTONUP : WM_LBUTTONUP;
  HWND window = nullptr;
  UINT callback = 0, id = 0;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& t : reg().tray_icons)
      if (t.xwin == e.xbutton.window) {
        window = t.window;
        callback = t.callback;
        id = t.id;
        break;
      }
  }
  if (!window) return false;
  if (rec_ref w = find(window))
    post_to(w->thread,
            MSG{window, callback, WPARAM(id), LPARAM(m), DWORD(e.xbutton.time), {e.xbutton.x_root, e.xbutton.y_root}});
  (void)q;
  return true;
}

}  // namespace platform::window_private

using namespace platform::window_private;

BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data) {
  if (!data || !find(data->hWnd)) return FALSE;
  Display* d = service_display();
  auto known = [&](registry::tray_icon& t) { return t.window == data->hWnd && t.id == data->uID; };
  if (message == NIM_DELETE) {
    Window gone = 0;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      auto& icons = reg().tray_icons;
      for (auto it = icons.begin(); it != icons.end(); ++it)
        if (known(*it)) {
          gone = it->xwin;
          icons.erase(it);
          break;
        }
    }
    if (!gone) return FALSE;
    if (d) {
      XDestroyWindow(d, gone);
      XFlush(d);
    }
    return TRUE;
  }
  if (message == NIM_MODIFY) {
    Window xwin = 0;
    HICON icon = nullptr;
    u16 tip;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      for (auto& t : reg().tray_icons)
        if (known(t)) {
          if (data->uFlags & NIF_MESSAGE) t.callback = data->uCallbackMessage;
          if (data->uFlags & NIF_ICON) t.icon = data->hIcon;
          if (data->uFlags & NIF_TIP) t.tip = tip_text(data);
          xwin = t.xwin;
          icon = t.icon;
          tip = t.tip;
        }
    }
    if (!xwin) return FALSE;
    if (d) {
      if (data->uFlags & NIF_TIP) name_tray_icon(d, xwin, tip);
      if (data->uFlags & NIF_ICON) paint_tray_icon(d, xwin, icon);
      XFlush(d);
    }
    return TRUE;
  }
  if (message != NIM_ADD || !d) return FALSE;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& t : reg().tray_icons)
      if (known(t)) return FALSE;
  }
  // The tray is the owner of the screen's tray selection; without one the
  // desktop has no notification area.
  const int screen = DefaultScreen(d);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  Window tray = XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False));
  if (tray == None) return FALSE;
  XSetWindowAttributes a{};
  a.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask;
  Window icon = XCreateWindow(d, RootWindow(d, screen), 0, 0, 24, 24, 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWEventMask, &a);
  // XEmbed: protocol version 0, mapped once docked
  const long info[2] = {0, 1};
  Atom xembed_info = XInternAtom(d, "_XEMBED_INFO", False);
  XChangeProperty(d, icon, xembed_info, xembed_info, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(info),
                  2);
  XEvent dock{};
  dock.xclient.type = ClientMessage;
  dock.xclient.window = tray;
  dock.xclient.message_type = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  dock.xclient.format = 32;
  dock.xclient.data.l[0] = CurrentTime;
  dock.xclient.data.l[1] = 0;  // SYSTEM_TRAY_REQUEST_DOCK
  dock.xclient.data.l[2] = long(icon);
  registry::tray_icon rec;
  rec.window = data->hWnd;
  rec.id = data->uID;
  rec.callback = (data->uFlags & NIF_MESSAGE) ? data->uCallbackMessage : 0;
  rec.xwin = icon;
  if (data->uFlags & NIF_ICON) rec.icon = data->hIcon;
  if (data->uFlags & NIF_TIP) {
    rec.tip = tip_text(data);
    name_tray_icon(d, icon, rec.tip);
  }
  XSendEvent(d, tray, False, NoEventMask, &dock);
  XFlush(d);
  std::lock_guard<std::mutex> g(reg().lock);
  reg().tray_icons.push_back(rec);
  return TRUE;
}
