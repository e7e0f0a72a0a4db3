// The desktop's settings as the thread's windows heard them, and the events
// that change them: the settings manager's block and its owner (XSETTINGS),
// the root window's resource database (Xft.dpi), and the accessibility
// bus's word on a screen reader. A change of the look (a high-contrast or
// dark theme, the animations, a screen reader) is told to every top-level
// window of the thread as WM_SETTINGCHANGE; a change of the resolution as
// WM_DPICHANGED, with the window's rectangle scaled to it about its top
// left corner.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/display/pl_desktop.h"
#include "platform/display/pl_display.h"
#include "platform/display/pl_screen_reader.h"
#include "platform/window/pl_window.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// What the windows were last told.
struct heard {
  bool high_contrast = false, animations = true, reader = false;
  int dark = -1;
  int dpi = 96;
  // The same look (the resolution is told apart).
  bool same_look(const heard& o) const {
    return high_contrast == o.high_contrast && animations == o.animations && reader == o.reader && dark == o.dark;
  }
};

struct desktop_watch {
  bool started = false;
  // The thread that listens and its connection: the settings' events come
  // to that connection alone, and only its thread reads the bus.
  DWORD thread = 0;
  Display* display = nullptr;
  Atom settings_selection = None, settings = None, manager = None;
  Window owner = None;
  int reader_fd = -1;
  heard told;
};

desktop_watch& dw() {
  static desktop_watch* w = new desktop_watch();
  return *w;
}

heard read_now() {
  heard h;
  const xsettings_values x = desktop_xsettings();
  h.high_contrast = x.high_contrast == 1;
  h.animations = x.animations != 0;
  h.dark = x.prefers_dark;
  h.reader = screen_reader_running();
  h.dpi = screen_dpi();
  return h;
}

// Asks the server for the events of a window on top of those this client
// asked already.
void listen_to(Display* d, Window x, long mask) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, x, &a)) XSelectInput(d, x, a.your_event_mask | mask);
}

// The settings manager's window, whose property changes and end are
// heard; None without a manager.
void follow_owner(Display* d) {
  desktop_watch& w = dw();
  w.owner = XGetSelectionOwner(d, w.settings_selection);
  // The owner may be gone before it is asked for its events: an error then
  // is no reason to end the process.
  XSync(d, False);
  auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  if (w.owner != None) listen_to(d, w.owner, PropertyChangeMask | StructureNotifyMask);
  XSync(d, False);
  XSetErrorHandler(previous);
}

BOOL tell_setting(HWND h, LPARAM) {
  PostMessageW(h, WM_SETTINGCHANGE, 0, 0);
  return TRUE;
}

struct resolution_change {
  int was, now;
};

BOOL tell_resolution(HWND h, LPARAM p) {
  const resolution_change& c = *reinterpret_cast<const resolution_change*>(p);
  RECT r{};
  if (!GetWindowRect(h, &r)) return TRUE;
  const auto scaled = [&](LONG v) { return LONG((int64_t(v) * c.now + c.was / 2) / c.was); };
  RECT suggested{r.left, r.top, r.left + scaled(r.right - r.left), r.top + scaled(r.bottom - r.top)};
  SendMessageW(h, WM_DPICHANGED, WPARAM(uint32_t(c.now) | (uint32_t(c.now) << 16)), LPARAM(&suggested));
  return TRUE;
}

// Compares the settings with what the windows were told, and tells them
// what changed.
void check_settings() {
  desktop_watch& w = dw();
  const heard now = read_now();
  const heard was = w.told;
  w.told = now;
  if (!now.same_look(was)) EnumThreadWindows(GetCurrentThreadId(), &tell_setting, 0);
  if (now.dpi != was.dpi && now.dpi > 0 && was.dpi > 0) {
    resolution_change c{was.dpi, now.dpi};
    EnumThreadWindows(GetCurrentThreadId(), &tell_resolution, LPARAM(&c));
  }
}

}  // namespace

void watch_desktop_settings(Display* d) {
  desktop_watch& w = dw();
  if (w.started || !d) return;
  w.started = true;
  w.thread = GetCurrentThreadId();
  w.display = d;
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
  w.settings_selection = XInternAtom(d, selection.c_str(), False);
  w.settings = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
  w.manager = XInternAtom(d, "MANAGER", False);
  // The root's properties (the resource database) and the managers'
  // announcements (a client message to the root).
  listen_to(d, DefaultRootWindow(d), PropertyChangeMask | StructureNotifyMask);
  follow_owner(d);
  w.told = read_now();
  w.reader_fd = screen_reader_watch_fd();
  if (w.reader_fd >= 0) add_wait_fd(w.reader_fd);
}

bool desktop_settings_event(XEvent& e) {
  desktop_watch& w = dw();
  if (!w.started || e.xany.display != w.display || GetCurrentThreadId() != w.thread) return false;
  Display* d = e.xany.display;
  const Window root = DefaultRootWindow(d);
  if (e.type == PropertyNotify && e.xproperty.window == root && e.xproperty.atom == XA_RESOURCE_MANAGER) {
    check_settings();
    return true;
  }
  if (e.type == PropertyNotify && w.owner != None && e.xproperty.window == w.owner && e.xproperty.atom == w.settings) {
    check_settings();
    return true;
  }
  if (e.type == ClientMessage && e.xclient.window == root && e.xclient.message_type == w.manager &&
      Atom(e.xclient.data.l[1]) == w.settings_selection) {
    follow_owner(d);
    check_settings();
    return true;
  }
  if (e.type == DestroyNotify && w.owner != None && e.xdestroywindow.window == w.owner) {
    w.owner = None;
    check_settings();
    return true;
  }
  return false;
}

void poll_desktop_settings() {
  desktop_watch& w = dw();
  if (!w.started || GetCurrentThreadId() != w.thread) return;
  if (take_screen_reader_change()) check_settings();
}

}  // namespace platform::window_private
