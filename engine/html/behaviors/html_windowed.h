// html::behavior::windowed: the behavior that binds a native child window
// (a window of the platform layer, made by the host) to an element. It is
// both the behavior in the element's chain and the window part that holds
// the native handle; the view keeps the window part in its list of
// embedded windows from the behavior's making until its detach.
//
// Invariants: the native handle is stored only (never entered in the
// process's table of engine windows, so no view is found by it); replacing
// it does not register the part again. Detach clears the host element and
// removes the part from the view's list; a second detach finds nothing.
// Attaching without a native handle is a caller's fault: reported ("hwnd")
// and attached all the same.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/view/html_window.h"

namespace html::behavior {

class windowed : public ctl, public iwindow {
 public:
  // Made for the view (which records the window part), the native child
  // window and the element it belongs to.
  windowed(view* v, uintptr_t native, element* host);
  ~windowed() override;

  tool::string get_behavior_name() const override { return tool::string(" window"); }
  int get_ctl_type() const override { return CTL_WINDOWED; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool get_window_part(void*& out) override;

  // The native child window.
  uintptr_t native_handle() const { return get_hwnd(); }
  void set_native_handle(uintptr_t h) { hwnd = h; }
  // The element the window belongs to; null once detached.
  element* host_element() const { return host.ptr(); }
  void set_host_element(element* e) { host = e; }

 private:
  tool::weak_handle<element> host;
};

// The first windowed behavior of the element's chain, or null.
windowed* find_windowed_behavior(element* e);

}  // namespace html::behavior
