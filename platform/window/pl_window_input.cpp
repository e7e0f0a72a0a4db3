// The input state of a thread: the mouse capture, the keyboard focus (with
// the input method's focus), the active and foreground window, the mouse
// cursor and the pointer's position, the keys' state as the last input
// left it, the sides of the modifier keys and the double-click time.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "platform/cursor/pl_cursor.h"
#include "platform/window/pl_window_private.h"

using namespace platform::window_private;

HWND SetCapture(HWND h) {
  thread_queue& q = my_queue();
  HWND old = q.capture;
  if (!find(h)) return old;
  if (old == h) return old;
  q.capture = h;
  if (rec_ref o = find(old)) call_proc(old, o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  // The grab is the window's connection's: the pointer's events come there.
  if (rec_ref w = find(h); w && w->display && w->xwin) {
    Display* d = w->display;
    XGrabPointer(d, w->xwin, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    XFlush(d);
  }
  return old;
}

BOOL ReleaseCapture() {
  thread_queue& q = my_queue();
  HWND old = q.capture;
  if (!old) return TRUE;
  q.capture = nullptr;
  if (Display* d = q.display) {
    XUngrabPointer(d, CurrentTime);
    XFlush(d);
  }
  if (rec_ref o = find(old)) call_proc(old, o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return my_queue().capture; }

namespace platform::window_private {

HWND move_thread_focus(thread_queue& q, HWND h, bool ask_server) {
  HWND old = q.focus;
  if (h && !find(h)) return nullptr;
  if (old == h) return old;
  q.focus = h;
  if (rec_ref o = find(old)) {
    if (o->xic) XUnsetICFocus(o->xic);
    call_proc(old, o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  }
  if (rec_ref n = find(h)) {
    ensure_input_context(h, n);
    if (n->xic && !n->ime_detached) XSetICFocus(n->xic);
    call_proc(h, n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    HWND top_h = h;
    rec_ref top = top_of(top_h);
    // A child of a plain parent takes the keys from now on (before its
    // first one could go past it).
    if (!ask_server) {
      if (top) plain_child_keys(top, true);
      // Inside a window an embedder took, the embedder keeps the X focus and
      // is asked for the keys.
    } else if (Display* d = display_of(n); d && n->xwin && n->visible && !embed_asks_focus(d, top)) {
      if (top) plain_child_keys(top, true);
      XSetInputFocus(d, n->xwin, RevertToParent, CurrentTime);
      XFlush(d);
    }
  }
  return old;
}

}  // namespace platform::window_private

HWND SetFocus(HWND h) { return move_thread_focus(my_queue(), h, true); }

HWND GetFocus() { return my_queue().focus; }
HWND GetActiveWindow() { return my_queue().active; }

HWND GetForegroundWindow() { return my_queue().active; }

HWND SetActiveWindow(HWND h) {
  HWND old = my_queue().active;
  return SetForegroundWindow(h) ? old : nullptr;
}

BOOL SetForegroundWindow(HWND h) {
  rec_ref w = find(h);
  if (!w || !w->visible) return FALSE;
  w = top_of(h);  // the top-level window of a child
  if (!w) return FALSE;
  // An embedder activates what it took (XEMBED_WINDOW_ACTIVATE).
  if (embedded_root(w) && w->embedder) return TRUE;
  thread_queue& q = my_queue();
  q.focus_elsewhere = false;
  if (q.active != h) {
    HWND old = q.active;
    q.active = h;
    if (rec_ref o = find(old)) call_proc(old, o, WM_ACTIVATE, WA_INACTIVE, 0);
    call_proc(h, w, WM_ACTIVATE, WA_ACTIVE, 0);
  }
  if (Display* d = display_of(w); d && w->xwin) {
    XRaiseWindow(d, w->xwin);
    XFlush(d);
  }
  // A child of another program's plain window takes the keys as it comes
  // forward: the parent's program keeps them otherwise.
  if (embedded_root(w) && q.focus != h && !IsChild(h, q.focus)) SetFocus(h);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  thread_queue& q = my_queue();
  HCURSOR old = q.cursor;
  q.cursor = cursor;
  // On the connection that made the cursors, so that each is known to the
  // server before a window names it.
  if (Display* d = service_display()) {
    if (rec_ref w = find(q.mouse_window); w && w->xwin) {
      XDefineCursor(d, w->xwin, cursor ? platform::x_cursor(cursor) : None);
      XFlush(d);
    }
  }
  return old;
}

BOOL GetCursorPos(POINT* out) {
  if (!out) return FALSE;
  *out = POINT{0, 0};
  const thread_queue& q = my_queue();
  Display* d = q.display ? q.display : service_display();
  if (!d) return TRUE;
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) *out = POINT{rx, ry};
  return TRUE;
}

short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  const uint8_t k = my_queue().keys[vk];
  short state = (k & 0x80) ? short(0x8000) : 0;
  const char* indicator = vk == VK_CAPITAL   ? "Caps Lock"
                          : vk == VK_NUMLOCK ? "Num Lock"
                          : vk == VK_SCROLL  ? "Scroll Lock"
                                             : nullptr;
  const thread_queue& q = my_queue();
  Display* d = !indicator ? nullptr : q.display ? q.display : service_display();
  Bool on = False;
  // A lock's state is the keyboard's own indicator, whoever toggled it;
  // without a display, the presses this thread saw.
  if (d && XkbGetNamedIndicator(d, XInternAtom(d, indicator, False), nullptr, &on, nullptr, nullptr)) {
    if (on) state |= 1;
  } else if (k & 0x01) {
    state |= 1;
  }
  return state;
}

DWORD GetDoubleClickTime() { return 500; }
