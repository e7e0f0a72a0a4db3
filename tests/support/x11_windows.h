// Test support: the engine's windows as another program on the display
// sees them, found through the test's own Xlib connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace dravin_test {

// The first top-level window of the engine's class ("N-CORAL-CHILD"), or
// 0; with `shown_only` only one that is mapped and viewable.
inline Window find_engine_window(Display* d, bool shown_only = false) {
  Window root_ret, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XClassHint hint{};
    if (!XGetClassHint(d, children[i], &hint)) continue;
    XWindowAttributes a{};
    if (hint.res_name && std::string(hint.res_name) == "N-CORAL-CHILD" &&
        (!shown_only || (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)))
      found = children[i];
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  if (children) XFree(children);
  return found;
}

} // namespace dravin_test
