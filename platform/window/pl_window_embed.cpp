// Child windows inside another program's window: the parent's size
// followed, and the desktop's embedding protocol (XEmbed, version 0) with
// an embedder that speaks it (a toolkit's socket).
//
// Such a window is the top of its chain in this layer, as a top-level
// window is: it is activated, takes the keys and places its popups by its
// own screen origin. Without an embedder it follows its parent (it keeps
// its distances to the parent's right and bottom edges) and takes the X
// focus itself. An embedder that takes it (XEMBED_EMBEDDED_NOTIFY) sizes
// and maps it and keeps the X focus on its own window, sending the keys on
// while it has given them (XEMBED_FOCUS_IN .. XEMBED_FOCUS_OUT): the window
// then selects no keys of its own, so that keys typed with the pointer
// over it reach the embedder, asks for the keys instead of taking them
// (XEMBED_REQUEST_FOCUS) and hands them on past its last stop
// (XEMBED_FOCUS_NEXT, XEMBED_FOCUS_PREV). The protocol's other messages
// (modality, accelerators) are not served.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/display/pl_x_faults.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// The protocol's messages and flags.
constexpr long XEMBED_EMBEDDED_NOTIFY = 0, XEMBED_WINDOW_ACTIVATE = 1, XEMBED_WINDOW_DEACTIVATE = 2,
               XEMBED_REQUEST_FOCUS = 3, XEMBED_FOCUS_IN = 4, XEMBED_FOCUS_OUT = 5, XEMBED_FOCUS_NEXT = 6,
               XEMBED_FOCUS_PREV = 7;
constexpr long XEMBED_FOCUS_FIRST = 1, XEMBED_FOCUS_LAST = 2;
constexpr unsigned long XEMBED_VERSION = 0, XEMBED_MAPPED = 1;

struct embed_atoms {
  Atom xembed = 0, xembed_info = 0;
};

const embed_atoms& atoms(Display* d) {
  static embed_atoms a;
  static std::once_flag once;
  std::call_once(once, [d] {
    const platform::detail::atom_slot table[] = {{&a.xembed, "_XEMBED"}, {&a.xembed_info, "_XEMBED_INFO"}};
    platform::detail::intern_atoms(d, table);
  });
  return a;
}

void send_message(Display* d, Window to, long message, long detail) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = to;
  e.xclient.message_type = atoms(d).xembed;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(my_queue().last_time);  // the last input's time (0 before any: CurrentTime)
  e.xclient.data.l[1] = message;
  e.xclient.data.l[2] = detail;
  XSendEvent(d, to, False, NoEventMask, &e);
  XFlush(d);
}

// The thread's windows inside the parent (the layer's records), held: the
// parent's events come to each thread's connection that selected them.
std::vector<std::pair<HWND, rec_ref>> inside(Window parent, DWORD thread) {
  std::vector<std::pair<HWND, rec_ref>> out;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& [h, w] : reg().windows)
    if (w->foreign_parent == parent && embedded_root(w.get()) && !w->destroying && w->thread == thread)
      out.emplace_back(h, w);
  return out;
}

// Whether the thread's focus is on the window or a window inside it.
bool focus_within(thread_queue& q, HWND h) {
  for (HWND at = q.focus; at;) {
    if (at == h) return true;
    rec_ref w = find(at);
    at = w && (w->style & WS_CHILD) ? w->parent : nullptr;
  }
  return false;
}

void parent_sized(thread_queue& q, Window parent, int width, int height) {
  for (auto& [h, w] : inside(parent, q.id)) {
    w->parent_size = SIZE{width, height};
    if (w->embedder) continue;  // an embedder sizes the window itself
    const int cx = std::max(0, width - w->far_margins.cx - w->rect.left);
    const int cy = std::max(0, height - w->far_margins.cy - w->rect.top);
    if (cx == width_of(w->rect) && cy == height_of(w->rect)) continue;
    // The distances are the program's: a parent shrunk past the window's
    // corner clips the window to nothing, and growing back gives it its
    // size again, rather than distances measured from what was left.
    const SIZE kept = w->far_margins;
    SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    w->far_margins = kept;
  }
}

void embedded_by(Display* d, window_rec* w, Window embedder) {
  w->embedder = embedder ? embedder : w->foreign_parent;
  // The embedder holds the X focus and sends the keys on: keys typed over
  // the window go past it to the embedder's windows.
  XSelectInput(d, w->xwin, window_event_mask & ~(KeyPressMask | KeyReleaseMask));
  XFlush(d);
}

void take_message(thread_queue& q, HWND h, window_rec* w, const XClientMessageEvent& m) {
  Display* d = display_of(w);
  if (!d) return;
  switch (m.data.l[1]) {
    case XEMBED_EMBEDDED_NOTIFY: embedded_by(d, w, Window(m.data.l[3])); break;
    case XEMBED_WINDOW_ACTIVATE:
      if (q.active != h) {
        const HWND old = q.active;
        q.active = h;
        q.focus_elsewhere = false;
        if (rec_ref o = find(old)) call_proc(old, o, WM_ACTIVATE, WA_INACTIVE, 0);
        call_proc(h, w, WM_ACTIVATE, WA_ACTIVE, 0);
      }
      break;
    case XEMBED_WINDOW_DEACTIVATE:
      if (q.active == h) {
        q.active = nullptr;
        call_proc(h, w, WM_ACTIVATE, WA_INACTIVE, 0);
      }
      break;
    case XEMBED_FOCUS_IN: {
      if (!w->embedder) embedded_by(d, w, w->foreign_parent);  // an embedder that skipped its notice
      w->embed_focused = true;
      if (!focus_within(q, h)) SetFocus(h);
      const long detail = m.data.l[2];
      if (detail == XEMBED_FOCUS_FIRST || detail == XEMBED_FOCUS_LAST)
        call_proc(h, w, WM_EMBED_FOCUS, detail == XEMBED_FOCUS_FIRST ? EMBED_FOCUS_FIRST : EMBED_FOCUS_LAST, 0);
      break;
    }
    case XEMBED_FOCUS_OUT:
      w->embed_focused = false;
      if (focus_within(q, h)) SetFocus(nullptr);
      break;
    default: break;  // modality and accelerators are not served
  }
}

}  // namespace

rec_ref top_of(HWND& h) {
  rec_ref w = find(h);
  while (w && (w->style & WS_CHILD) && !w->foreign_parent) w = find(h = w->parent);
  return w;
}

bool adopt_foreign_parent(window_rec* w, HWND parent, int& x, int& y, int& width, int& height) {
  Display* d = thread_display(my_queue());
  if (!d || !platform::is_foreign_window(parent)) return false;
  const Window xid = foreign_xid(parent);
  if (!x_window_exists(d, xid)) return false;
  Window root = 0;
  int px = 0, py = 0;
  unsigned pw = 0, ph = 0, border = 0, depth = 0;
  XGetGeometry(d, xid, &root, &px, &py, &pw, &ph, &border, &depth);
  w->foreign_parent = xid;
  w->parent_size = SIZE{int(pw), int(ph)};
  if (width == CW_USEDEFAULT) {
    x = y = 0;
    width = int(pw);
    height = int(ph);
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  w->far_margins = SIZE{int(pw) - (x + std::max(0, width)), int(ph) - (y + std::max(0, height))};
  return true;
}

void plain_child_keys(window_rec* w, bool selected) {
  Display* d = display_of(w);
  if (!d || !w->xwin || w->x_gone || !embedded_root(w) || w->embedder || w->keys_selected == selected) return;
  // What else the window selects (a drop target's property changes) stays.
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w->xwin, &a)) return;
  const long keys = KeyPressMask | KeyReleaseMask;
  XSelectInput(d, w->xwin, selected ? a.your_event_mask | keys : a.your_event_mask & ~keys);
  XFlush(d);
  w->keys_selected = selected;
}

void embed_x_window_made(Display* d, window_rec* w) {
  if (!embedded_root(w)) return;
  // It holds no focus yet.
  plain_child_keys(w, false);
  const unsigned long info[2] = {XEMBED_VERSION, 0};
  XChangeProperty(d, w->xwin, atoms(d).xembed_info, atoms(d).xembed_info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  // The parent's own events come along with what this program selected on
  // it before (another window inside it).
  XWindowAttributes a{};
  XGetWindowAttributes(d, w->foreign_parent, &a);
  XSelectInput(d, w->foreign_parent, a.your_event_mask | StructureNotifyMask);
}

void embed_shown(Display* d, window_rec* w) {
  if (!embedded_root(w) || !w->xwin || w->x_gone) return;
  const unsigned long info[2] = {XEMBED_VERSION, w->visible ? XEMBED_MAPPED : 0};
  XChangeProperty(d, w->xwin, atoms(d).xembed_info, atoms(d).xembed_info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
}

void embed_placed(window_rec* w) {
  if (!embedded_root(w)) return;
  w->far_margins = SIZE{w->parent_size.cx - w->rect.right, w->parent_size.cy - w->rect.bottom};
}

POINT embedded_screen_origin(Display* d, window_rec* w) {
  int x = 0, y = 0;
  Window child = 0;
  if (d && w->xwin && !w->x_gone) XTranslateCoordinates(d, w->xwin, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return POINT{x, y};
}

void embed_window_gone(Display* d, window_rec* w) {
  if (!embedded_root(w) || w->x_gone) return;
  for (auto& [h, other] : inside(w->foreign_parent, w->thread))
    if (other.get() != w) return;
  // Another program's window: it may be gone already, which is no fault.
  platform::x_error_trap quiet(d);
  XSelectInput(d, w->foreign_parent, NoEventMask);
}

bool embed_asks_focus(Display* d, window_rec* top) {
  if (!top || !embedded_root(top) || !top->embedder) return false;
  if (d && !top->embed_focused && !top->x_gone) send_message(d, top->embedder, XEMBED_REQUEST_FOCUS, 0);
  return true;
}

bool embed_event(thread_queue& q, XEvent& e) {
  if (e.type == ConfigureNotify && !e.xconfigure.send_event) {
    if (inside(e.xconfigure.window, q.id).empty()) return false;
    parent_sized(q, e.xconfigure.window, e.xconfigure.width, e.xconfigure.height);
    return true;
  }
  if (e.type != ClientMessage) return false;
  Display* d = e.xany.display;
  if (!d || Atom(e.xclient.message_type) != atoms(d).xembed || e.xclient.format != 32) return false;
  HWND h = nullptr;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& [oh, ow] : reg().windows)
      if (ow->xwin == e.xclient.window && embedded_root(ow.get())) h = oh;
  }
  if (rec_ref w = find(h); w && w->thread == q.id) take_message(q, h, w, e.xclient);
  return true;
}

}  // namespace platform::window_private

namespace platform {

HWND foreign_window(unsigned long x_window) { return x_window ? window_private::foreign_handle(x_window) : nullptr; }

bool in_plain_parent(HWND h) {
  using namespace window_private;
  rec_ref top = top_of(h);
  return top && embedded_root(top) && !top->embedder;
}

bool give_focus_to_parent(HWND h) {
  using namespace window_private;
  HWND top_h = h;
  rec_ref top = top_of(top_h);
  if (!top || !embedded_root(top) || top->embedder) return false;
  thread_queue& q = my_queue();
  if (focus_within(q, top_h)) SetFocus(nullptr);
  plain_child_keys(top, false);
  if (Display* d = display_of(top); d && !top->x_gone) {
    // Another program's window: it may be gone already, which is no fault.
    platform::x_error_trap quiet(d);
    XSetInputFocus(d, top->foreign_parent, RevertToParent, CurrentTime);
  }
  return true;
}

bool embed_focus_next(HWND h, bool forward) {
  using namespace window_private;
  rec_ref top = top_of(h);
  Display* d = display_of(top);
  if (!d || !top || !embedded_root(top) || !top->embedder || top->x_gone) return false;
  send_message(d, top->embedder, forward ? XEMBED_FOCUS_NEXT : XEMBED_FOCUS_PREV, 0);
  return true;
}

}  // namespace platform
