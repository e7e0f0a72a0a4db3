// Test support: the engine's windows as another program on the display
// sees them, found through the test's own Xlib connection.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <vector>

namespace dravin_test {

// The process a top-level window says it belongs to (_NET_WM_PID), or 0.
inline long window_process(Display* d, Window w) {
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// The first top-level window of the engine's classes (a frame,
// "N-CORAL-FRAME" and the back end's suffix, or a plain "N-CORAL-CHILD"),
// or 0; with `shown_only` only one that is mapped and viewable; with a
// process id only one of that process.
inline Window find_engine_window(Display* d, bool shown_only = false, long process = 0) {
  Window root_ret, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) continue;
    XWindowAttributes a{};
    const std::string name = hint.res_name ? hint.res_name : "";
    if ((name == "N-CORAL-CHILD" || name.rfind("N-CORAL-FRAME", 0) == 0) &&
        (!shown_only || (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)) &&
        (process == 0 || window_process(d, children[i]) == process))
      found = children[i];
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  if (children) XFree(children);
  return found;
}

// What the screen shows of the window (the part inside the screen), read
// from the root window as a ZPixmap; null when nothing of it can be read.
// The caller destroys it with XDestroyImage.
inline XImage* window_screen_image(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width <= 0 || a.height <= 0) return nullptr;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  const int width = std::min(a.width, DisplayWidth(d, 0) - x), height = std::min(a.height, DisplayHeight(d, 0) - y);
  if (width <= 0 || height <= 0) return nullptr;
  return XGetImage(d, DefaultRootWindow(d), x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
}

// A mapped top-level window and its border box on the screen.
struct shown_window {
  Window id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

// The mapped and viewable top-level windows of one process whose class
// begins with the prefix ("N-CORAL-POPUP" for popups, "N-CORAL-FRAME" for
// frames and dialogs), in the server's stacking order.
inline std::vector<shown_window> shown_engine_windows(Display* d, const std::string& class_prefix, long process) {
  std::vector<shown_window> out;
  Window root_ret, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) continue;
    const std::string name = hint.res_name ? hint.res_name : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    XWindowAttributes a{};
    if (name.rfind(class_prefix, 0) != 0 || !XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable ||
        window_process(d, children[i]) != process)
      continue;
    shown_window w;
    w.id = children[i];
    Window child = 0;
    XTranslateCoordinates(d, children[i], DefaultRootWindow(d), 0, 0, &w.x, &w.y, &child);
    w.width = a.width;
    w.height = a.height;
    out.push_back(w);
  }
  if (children) XFree(children);
  return out;
}

}  // namespace dravin_test
