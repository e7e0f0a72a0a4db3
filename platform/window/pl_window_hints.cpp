// What the desktop is told of a top-level window and what it tells back:
// the window's type, frame, sizing limits, state, icons, title and owner as the
// window manager's hints (EWMH and the Motif frame hint), and the
// desktop's workspaces (which one is current, and who hears it change).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/display/pl_x_faults.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

void intern_layer_atoms(Display* d) {
  registry& r = reg();
  // One round trip for them all.
  const platform::detail::atom_slot table[] = {
      {&r.wm_protocols, "WM_PROTOCOLS"},
      {&r.wm_delete, "WM_DELETE_WINDOW"},
      {&r.net_wm_name, "_NET_WM_NAME"},
      {&r.utf8_string, "UTF8_STRING"},
      {&r.net_wm_state, "_NET_WM_STATE"},
      {&r.state_max_vert, "_NET_WM_STATE_MAXIMIZED_VERT"},
      {&r.state_max_horz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
      {&r.state_above, "_NET_WM_STATE_ABOVE"},
      {&r.state_hidden, "_NET_WM_STATE_HIDDEN"},
      {&r.motif_wm_hints, "_MOTIF_WM_HINTS"},
      {&r.net_wm_icon, "_NET_WM_ICON"},
      {&r.net_wm_window_type, "_NET_WM_WINDOW_TYPE"},
      {&r.type_normal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&r.type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {&r.type_utility, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {&r.type_popup, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
      {&r.state_attention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
      {&r.net_wm_desktop, "_NET_WM_DESKTOP"},
      {&r.net_current_desktop, "_NET_CURRENT_DESKTOP"},
      {&r.net_wm_pid, "_NET_WM_PID"},
  };
  platform::detail::intern_atoms(d, table);
}

}  // namespace

void intern_atoms(Display* d) {
  // Written once, before any thread reads them: a thread that found the
  // first atom set could otherwise read the others before they are.
  static std::once_flag once;
  std::call_once(once, [d] { intern_layer_atoms(d); });
}

namespace {

// What kind of window the desktop is told a top-level window is: a tool
// window is a utility, a pop-up with a caption a dialog, another pop-up a
// menu-like pop-up, every other one a normal window.
void set_window_type_hint(Display* d, window_rec* w) {
  if (!w->xwin || (w->style & WS_CHILD)) return;
  registry& r = reg();
  Atom type = r.type_normal;
  if (w->ex_style & WS_EX_TOOLWINDOW)
    type = r.type_utility;
  else if (w->override_redirect)
    type = r.type_popup;
  else if ((w->style & WS_POPUP) && (w->style & WS_CAPTION) == WS_CAPTION)
    type = r.type_dialog;
  XChangeProperty(d, w->xwin, r.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
}

bool is_top_level_frame(const window_rec* w) { return w->xwin && !(w->style & WS_CHILD) && !w->override_redirect; }

}  // namespace

// What the window manager is told of a top-level window: whether it draws
// a frame (a window without a caption draws its own, so the manager's
// decorations are switched off) and whether the user may size it (a
// window without a sizing frame has its size as both least and most, but
// for a frame turned popup: one whose document draws the frame and sizes
// the window itself).
void set_frame_hints(Display* d, window_rec* w) {
  set_window_type_hint(d, w);
  if (!is_top_level_frame(w)) return;
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } motif{2 /* decorations given */, 0, (w->style & WS_CAPTION) == WS_CAPTION ? 1ul : 0ul, 0, 0};
  XChangeProperty(d, w->xwin, reg().motif_wm_hints, reg().motif_wm_hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  XSizeHints size{};
  size.flags = PPosition | PSize;
  size.x = w->rect.left;
  size.y = w->rect.top;
  size.width = std::max(1, width_of(w->rect));
  size.height = std::max(1, height_of(w->rect));
  if (!(w->style & WS_THICKFRAME) && !(w->style & WS_POPUP)) {
    size.flags |= PMinSize | PMaxSize;
    size.min_width = size.max_width = size.width;
    size.min_height = size.max_height = size.height;
  }
  XSetWMNormalHints(d, w->xwin, &size);
}

// The window's state as the desktop's window manager names it: maximized,
// kept above others, minimized. No window manager needs to run (a bare
// server has none), so the property is written by the window itself; a
// mapped window also asks a running manager through the root window.
void set_state_hints(Display* d, window_rec* w, bool was_zoomed, bool was_above) {
  if (!is_top_level_frame(w)) return;
  registry& r = reg();
  std::vector<Atom> states;
  if (w->zoomed) {
    states.push_back(r.state_max_vert);
    states.push_back(r.state_max_horz);
  }
  if (w->ex_style & WS_EX_TOPMOST) states.push_back(r.state_above);
  if (w->iconic) states.push_back(r.state_hidden);
  if (w->urgent) states.push_back(r.state_attention);
  XChangeProperty(d, w->xwin, r.net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
  if (!w->visible) return;
  auto ask = [&](bool on, Atom a, Atom b) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w->xwin;
    e.xclient.message_type = r.net_wm_state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // add or remove
    e.xclient.data.l[1] = long(a);
    e.xclient.data.l[2] = long(b);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  };
  if (w->zoomed != was_zoomed) ask(w->zoomed, r.state_max_vert, r.state_max_horz);
  bool above = w->ex_style & WS_EX_TOPMOST;
  if (above != was_above) ask(above, r.state_above, 0);
}

// The window's icons as _NET_WM_ICON: for each, its width, its height and
// its pixels as non-premultiplied ARGB, one CARDINAL (a long) each; the
// same icon as both big and small is written once.
void set_icon_hint(Display* d, window_rec* w) {
  if (!is_top_level_frame(w)) return;
  std::vector<unsigned long> data;
  for (HICON icon : {w->icon_big, w->icon_small}) {
    // One icon given as both is one picture to the desktop.
    if (icon == w->icon_small && icon == w->icon_big && !data.empty()) continue;
    platform::cursor_info info;
    if (!icon || !platform::get_cursor_info(icon, info) || !info.pixels || info.width <= 0 || info.height <= 0)
      continue;
    data.push_back(static_cast<unsigned long>(info.width));
    data.push_back(static_cast<unsigned long>(info.height));
    for (int i = 0; i < info.width * info.height; ++i) {
      uint32_t p = info.pixels[i];
      uint32_t a = p >> 24;
      auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      data.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF));
    }
  }
  if (data.empty())
    XDeleteProperty(d, w->xwin, reg().net_wm_icon);
  else
    XChangeProperty(d, w->xwin, reg().net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

void set_x_title(Display* d, window_rec* w) {
  std::string t = platform::to_utf8(w->title);
  XChangeProperty(d, w->xwin, reg().net_wm_name, reg().utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data()), int(t.size()));
  XStoreName(d, w->xwin, t.c_str());
}

namespace {

// The program's name: the last part of the path it was started by, as
// the desktop's launchers and WM_CLASS matching know it.
std::string program_name() {
  const char* n = program_invocation_short_name;
  return n && *n ? std::string(n) : std::string("dravin");
}

}  // namespace

void set_owner_hints(Display* d, window_rec* w) {
  std::string instance = platform::to_utf8(w->cls->name);
  std::string program = program_name();
  XClassHint hint{instance.data(), program.data()};
  XSetClassHint(d, w->xwin, &hint);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
    char* list[] = {host};
    XTextProperty text{};
    if (XStringListToTextProperty(list, 1, &text)) {
      XSetWMClientMachine(d, w->xwin, &text);
      XFree(text.value);
    }
  }
  const unsigned long pid = static_cast<unsigned long>(getpid());
  XChangeProperty(d, w->xwin, reg().net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

bool desktop_change_event(XEvent& e) {
  if (e.type != PropertyNotify || e.xproperty.window != DefaultRootWindow(e.xproperty.display) ||
      e.xproperty.atom != reg().net_current_desktop)
    return false;
  tell_current_desktop_changed();
  return true;
}

}  // namespace platform::window_private

using namespace platform::window_private;

namespace platform {

namespace {

bool cardinal_property(Display* d, ::Window win, Atom prop, long& out) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, win, prop, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) != Success ||
      !data)
    return false;
  const bool ok = type == XA_CARDINAL && format == 32 && items == 1;
  if (ok) out = *reinterpret_cast<long*>(data);
  XFree(data);
  return ok;
}

}  // namespace

bool begin_window_move(HWND window) {
  rec_ref w = find(window);
  Display* d = display_of(w);
  if (!w || !d || !w->xwin || (w->style & WS_CHILD)) return false;
  // Only a manager that takes the request moves anything.
  const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
  const Atom move_resize = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool offered = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), supported, 0, 4096, False, XA_ATOM, &type, &format, &items, &after,
                         &data) == Success &&
      data) {
    const Atom* list = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < items && format == 32; ++i) offered = offered || list[i] == move_resize;
    XFree(data);
  }
  if (!offered) return false;
  ::Window root, child;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask);
  // The press's own grab would keep the pointer from the manager.
  XUngrabPointer(d, CurrentTime);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w->xwin;
  e.xclient.message_type = move_resize;
  e.xclient.format = 32;
  e.xclient.data.l[0] = rx;
  e.xclient.data.l[1] = ry;
  e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
  e.xclient.data.l[3] = 1;  // the first button
  e.xclient.data.l[4] = 1;  // an application asks
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(d);
  return true;
}

long window_desktop(HWND window) {
  rec_ref w = find(window);
  Display* d = display_of(w);
  if (!w || !d || !w->xwin) return -1;
  intern_atoms(d);
  long desktop = 0;
  if (!cardinal_property(d, w->xwin, reg().net_wm_desktop, desktop)) return -1;
  return long(uint32_t(desktop));
}

bool desktop_has_workspaces() {
  Display* d = service_display();
  if (!d) return false;
  intern_atoms(d);
  long current = 0;
  return cardinal_property(d, DefaultRootWindow(d), reg().net_current_desktop, current);
}

int on_current_desktop(HWND window) {
  rec_ref w = find(window);
  Display* d = display_of(w);
  if (!w || !d || !w->xwin) return -1;
  intern_atoms(d);
  long desktop = 0, current = 0;
  if (!cardinal_property(d, w->xwin, reg().net_wm_desktop, desktop) ||
      !cardinal_property(d, DefaultRootWindow(d), reg().net_current_desktop, current))
    return -1;
  // 0xFFFFFFFF: shown on every desktop (Xlib hands the 32-bit value over
  // in a long, sign-extended, so only its low 32 bits count)
  return uint32_t(desktop) == uint32_t(current) || uint32_t(desktop) == 0xFFFFFFFFu ? 1 : 0;
}

}  // namespace platform

namespace platform {

bool set_theme_variant(HWND window, const char* variant) {
  rec_ref w = find(window);
  Display* d = display_of(w);
  if (!w || !d || !w->xwin || (w->style & WS_CHILD)) return false;
  const Atom prop = XInternAtom(d, "_GTK_THEME_VARIANT", False);
  if (variant)
    XChangeProperty(d, w->xwin, prop, reg().utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(variant), int(std::strlen(variant)));
  else
    XDeleteProperty(d, w->xwin, prop);
  XFlush(d);
  return true;
}

std::string theme_variant(HWND window) {
  rec_ref w = find(window);
  Display* d = display_of(w);
  if (!w || !d || !w->xwin) return std::string();
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w->xwin, XInternAtom(d, "_GTK_THEME_VARIANT", False), 0, 64, False, AnyPropertyType, &type,
                         &format, &items, &after, &data) == Success &&
      data) {
    if (format == 8) out.assign(reinterpret_cast<const char*>(data), items);
    XFree(data);
  }
  return out;
}

}  // namespace platform

// --- other programs' windows ----------------------------------------------------------------------------

namespace platform::window_private {

HWND foreign_handle(::Window xid) { return reinterpret_cast<HWND>((uintptr_t(xid) << 1) | 1u); }
::Window foreign_xid(HWND h) { return ::Window(uintptr_t(h) >> 1); }

bool x_window_exists(Display* d, ::Window xid) {
  platform::x_error_trap quiet(d);
  XWindowAttributes a{};
  return XGetWindowAttributes(d, xid, &a) != 0 && !quiet.failed();
}

}  // namespace platform::window_private

namespace {

bool class_matches(Display* d, ::Window xid, const std::string& cls, const std::string* title) {
  XClassHint hint{};
  if (!XGetClassHint(d, xid, &hint)) return false;
  const bool by_class = (hint.res_name && cls == hint.res_name) || (hint.res_class && cls == hint.res_class);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  if (!by_class || !title) return by_class;
  char* name = nullptr;
  const bool titled = XFetchName(d, xid, &name) && name && *title == name;
  if (name) XFree(name);
  return titled;
}

// A depth-first search of the tree below `top` (window managers put the
// client inside a frame of their own), at most `depth` levels down.
::Window find_by_class(Display* d, ::Window top, const std::string& cls, const std::string* title, int depth) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, top, &root, &parent, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (class_matches(d, children[i], cls, title))
      found = children[i];
    else if (depth > 0)
      found = find_by_class(d, children[i], cls, title, depth - 1);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool platform::is_foreign_window(HWND window) { return (uintptr_t(window) & 1u) != 0; }

HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name) {
  if (!class_name) return nullptr;
  const u16 cls(class_name);
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (const auto& [h, w] : reg().windows)
      if (w->cls && w->cls->name == cls && (!window_name || w->title == window_name) && !(w->style & WS_CHILD))
        return h;
  }
  Display* d = service_display();
  if (!d) return nullptr;
  const std::string want = platform::to_utf8(class_name);
  const std::string title = window_name ? platform::to_utf8(window_name) : std::string();
  platform::x_error_trap quiet(d);
  const ::Window xid = find_by_class(d, DefaultRootWindow(d), want, window_name ? &title : nullptr, 2);
  return xid ? foreign_handle(xid) : nullptr;
}

namespace platform::window_private {

bool foreign_window_exists(HWND h) {
  Display* d = service_display();
  return d && is_foreign_window(h) && x_window_exists(d, foreign_xid(h));
}

BOOL post_to_foreign_window(HWND h, UINT m, WPARAM wp) {
  Display* d = service_display();
  if (!d || m != WM_SYSCOMMAND || (wp & 0xFFF0) != SC_CLOSE || !foreign_window_exists(h)) return FALSE;
  const ::Window xid = foreign_xid(h);
  const Atom net_close = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool offered = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                         &type, &format, &items, &after, &data) == Success &&
      data) {
    const Atom* list = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < items && format == 32; ++i) offered = offered || list[i] == net_close;
    XFree(data);
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.format = 32;
  if (offered) {
    e.xclient.message_type = net_close;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 1;  // an application asks
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  } else {
    // No manager to ask: the window's own close protocol, when it has it.
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), remove = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Atom* list = nullptr;
    int count = 0;
    bool takes = false;
    if (XGetWMProtocols(d, xid, &list, &count)) {
      for (int i = 0; i < count; ++i) takes = takes || list[i] == remove;
      XFree(list);
    }
    if (!takes) return FALSE;
    e.xclient.message_type = protocols;
    e.xclient.data.l[0] = long(remove);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, xid, False, NoEventMask, &e);
  }
  XFlush(d);
  return TRUE;
}

}  // namespace platform::window_private
