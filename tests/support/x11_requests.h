// Test support: requests a desktop sends to a program's windows, made with
// Xlib on the test's own display connection.
#pragma once

#include <X11/Xlib.h>

namespace dravin_test {

// The window manager's close request (WM_DELETE_WINDOW), as a desktop sends
// it when the window's close button is pressed.
inline void send_close_request(Display* display, Window window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  XSendEvent(display, window, False, NoEventMask, &e);
  XFlush(display);
}

}  // namespace dravin_test
