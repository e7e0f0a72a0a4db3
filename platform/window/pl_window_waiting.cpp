// What waits in a busy thread's queue: the time since it last looked, and
// the input and close requests that it has not taken yet, read without
// taking them (the X events stay in Xlib's queue for the loop).
#include <X11/Xlib.h>

#include <mutex>
#include <vector>

#include "platform/window/pl_window_private.h"

namespace platform {

namespace {

using namespace window_private;

bool is_press(UINT m) {
  return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
         m == WM_XBUTTONDOWN;
}

// What the scan of Xlib's queue found; the predicate only notes (it must
// not call Xlib), the windows are looked up afterwards.
struct x_scan {
  Atom protocols = 0, delete_window = 0;
  bool input = false;
  std::vector<Window> closing;
  std::vector<Window> destroyed;  // by another program
};

// The server has destroyed the window (and its children) already: until the
// loop takes the event, nothing more is asked of it.
void note_x_gone(window_rec* w) {
  w->x_gone = true;
  for (HWND k : w->children)
    if (rec_ref c = find(k)) note_x_gone(c.get());
}

Bool note_event(Display*, XEvent* e, XPointer arg) {
  x_scan& s = *reinterpret_cast<x_scan*>(arg);
  switch (e->type) {
    case KeyPress:
    case ButtonPress: s.input = true; break;
    case ClientMessage:
      if (Atom(e->xclient.message_type) == s.protocols && Atom(e->xclient.data.l[0]) == s.delete_window)
        s.closing.push_back(e->xclient.window);
      break;
    case DestroyNotify:
      if (e->xdestroywindow.window == e->xdestroywindow.event) s.destroyed.push_back(e->xdestroywindow.window);
      break;
    default: break;
  }
  return False;  // nothing is taken
}

}  // namespace

int64_t queue_unlooked_ms() { return now_ms() - my_queue().looked_at; }

waiting_input peek_waiting_input() {
  waiting_input out;
  thread_queue& q = my_queue();
  out.program_end = loop_end_waits(q.id);
  {
    std::lock_guard<std::mutex> g(q.lock);
    for (const MSG& m : q.posted) {
      if (m.message == WM_CLOSE && !out.close_request) out.close_request = m.hwnd;
      out.input = out.input || is_press(m.message);
    }
  }
  Display* d = q.display;
  if (!d) return out;
  // reads what the connection has into Xlib's queue, without waiting
  if (XEventsQueued(d, QueuedAfterReading) <= 0) return out;
  x_scan s;
  s.protocols = reg().wm_protocols;
  s.delete_window = reg().wm_delete;
  XEvent unused;
  XCheckIfEvent(d, &unused, note_event, reinterpret_cast<XPointer>(&s));
  out.input = out.input || s.input;
  for (Window x : s.destroyed) {
    HWND h = detail::hwnd_of_x_window(x);
    rec_ref w = find(h);
    if (!w || w->destroying || w->thread != q.id) continue;
    note_x_gone(w);
    // a top-level window gone: as good as a close request
    if (!out.close_request && !(w->style & WS_CHILD)) out.close_request = h;
  }
  for (Window x : s.closing) {
    if (out.close_request) break;
    HWND h = detail::hwnd_of_x_window(x);
    if (rec_ref w = find(h); w && w->thread == q.id) out.close_request = h;
  }
  return out;
}

}  // namespace platform
