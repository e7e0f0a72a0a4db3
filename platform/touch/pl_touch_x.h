// The touch layer's X side (platform/touch/pl_touch.h): the translation of
// one XInput2 touch event, for the window layer's hook and for tests that
// synthesize events a server without a touch device never sends.
#pragma once

#include <X11/extensions/XInput2.h>

#include "platform/touch/pl_touch.h"

namespace platform {

// One XInput2 device event (XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd)
// into the pointer message of the touch, posted to the layer's window whose
// X window is the event's; false for other events, for a window of another
// program, for an update or end of a touch that never began, and for a
// begin when every pointer id is held.
bool translate_touch_event(const XIDeviceEvent& e);

}  // namespace platform
