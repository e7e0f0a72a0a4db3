// Test support: a synthesized XInput2 touch event, as a server with a touch
// device would send it for a window, to hand to the touch layer's
// translation entry (platform::translate_touch_event): a server without a
// touch device (Xvfb) sends none.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace dravin_test {

// XI_TouchBegin, XI_TouchUpdate or XI_TouchEnd of the touch (its id) from
// the source device over the window, at the screen point.
inline XIDeviceEvent touch_event(Display* d, int evtype, int source, int touch, Window over, double x, double y) {
  XIDeviceEvent e{};
  e.type = GenericEvent;
  e.evtype = evtype;
  e.display = d;
  e.deviceid = 2;
  e.sourceid = source;
  e.detail = touch;
  e.event = over;
  e.root_x = x;
  e.root_y = y;
  return e;
}

}  // namespace dravin_test
