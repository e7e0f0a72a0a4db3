// Test support: the engine's windows as another program on the display
// sees them, found through the test's own Xlib connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

namespace dravin_test {

// The first top-level window of the engine's classes (a frame,
// "N-CORAL-FRAME" and the back end's suffix, or a plain "N-CORAL-CHILD"),
// or 0; with `shown_only` only one that is mapped and viewable; never
// `other_than` (another program's window).
inline Window find_engine_window(Display* d, bool shown_only = false, Window other_than = 0) {
  Window root_ret, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) continue;
    XWindowAttributes a{};
    const std::string name = hint.res_name ? hint.res_name : "";
    if (children[i] != other_than && (name == "N-CORAL-CHILD" || name.rfind("N-CORAL-FRAME", 0) == 0) &&
        (!shown_only || (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)))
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

}  // namespace dravin_test
