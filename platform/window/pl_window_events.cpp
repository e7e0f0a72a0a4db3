// X events into window messages: mouse buttons, the wheel and motion (to
// the capturing window when there is one), double clicks, keys as virtual
// keys with their text kept for TranslateMessage, exposure, moves and
// sizes (with the move-size loop of another program's making), the focus,
// a window another program destroyed and the window manager's close
// request; the keyboard's map and the key symbols of virtual keys.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/pl_text.h"
#include "platform/display/pl_x_faults.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// Modifier and button state of an X event as the MK_ word.
WPARAM mk_from_state(unsigned state) {
  WPARAM mk = 0;
  if (state & Button1Mask) mk |= MK_LBUTTON;
  if (state & Button2Mask) mk |= MK_MBUTTON;
  if (state & Button3Mask) mk |= MK_RBUTTON;
  if (state & ShiftMask) mk |= MK_SHIFT;
  if (state & ControlMask) mk |= MK_CONTROL;
  return mk;
}

void note_key_state(thread_queue& q, unsigned state) {
  auto set = [&](UINT vk, bool down) { q.arrived_keys[vk] = down ? 0x80 : 0; };
  set(VK_SHIFT, state & ShiftMask);
  set(VK_CONTROL, state & ControlMask);
  set(VK_MENU, state & Mod1Mask);
  set(VK_LBUTTON, state & Button1Mask);
  set(VK_MBUTTON, state & Button2Mask);
  set(VK_RBUTTON, state & Button3Mask);
}

HWND hwnd_of_x(Window x) {
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& [h, w] : reg().windows)
    if (w->xwin == x) return h;
  return nullptr;
}

void post_input(thread_queue& q, HWND h, UINT m, WPARAM wp, LPARAM lp, DWORD time, int root_x, int root_y,
                thread_queue::x_key key = {}) {
  MSG msg{h, m, wp, lp, time, {root_x, root_y}};
  q.last_time = time;
  thread_queue::key_snapshot snap{m, wp, lp, time, {}, std::move(key)};
  std::copy(std::begin(q.arrived_keys), std::end(q.arrived_keys), snap.keys.begin());
  std::lock_guard<std::mutex> g(q.lock);
  q.posted.push_back(msg);
  // Input nobody takes (a thread that stopped reading) keeps no more states
  // than a few screens of typing.
  if (q.key_snapshots.size() >= 1024) q.key_snapshots.pop_front();
  q.key_snapshots.push_back(snap);
}

// Another program took the keyboard focus: the thread's active window
// hears that it no longer is, then its focused window that it lost the
// keys, and neither is remembered (GetActiveWindow and GetFocus answer
// none) until the desktop gives the focus back.
void deactivate_for_desktop(thread_queue& q) {
  const HWND active = q.active, focus = q.focus;
  q.active = nullptr;
  q.focus = nullptr;
  q.focus_elsewhere = true;
  if (rec_ref a = find(active)) call_proc(active, a, WM_ACTIVATE, WA_INACTIVE, 0);
  if (rec_ref f = find(focus)) {
    if (f->xic) XUnsetICFocus(f->xic);
    call_proc(focus, f, WM_KILLFOCUS, 0, 0);
  }
}

// The desktop gave the focus to a window of the thread while none was
// active: its top-level window becomes the active one.
void activate_from_desktop(thread_queue& q, HWND h) {
  rec_ref w = top_of(h);
  if (!w || !w->visible) return;
  q.active = h;
  q.focus_elsewhere = false;
  call_proc(h, w, WM_ACTIVATE, WA_ACTIVE, 0);
}

// A disabled window takes no input, nor does any window inside one (a
// modal dialog's owners wait for it).
bool takes_input(HWND h) {
  for (rec_ref w = find(h); w; w = (w->style & WS_CHILD) ? find(w->parent) : nullptr)
    if (!w->enabled) return false;
  return true;
}

// A press on a window that takes no input brings forward what it waits
// for: the shown, enabled top-level window it owns (through any chain of
// owners) that can be active (no bare pop-up such as a menu or a tooltip),
// the active one first, else the last made.
void bring_forward_owned(thread_queue& q, HWND h) {
  rec_ref top = top_of(h);
  if (!top) return;
  const auto owned_by_top = [&](HWND c) {
    rec_ref w = find(c);
    if (!w || (w->style & WS_CHILD) || !w->visible || !w->enabled) return false;
    if ((w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION) return false;
    for (int hops = 0; w && hops < 64; ++hops) {
      if (w->parent == h) return true;
      w = find(w->parent);
    }
    return false;
  };
  HWND pick = owned_by_top(q.active) ? q.active : nullptr;
  if (!pick) {
    uint64_t serial = 0;
    std::vector<HWND> all;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      for (auto& [oh, ow] : reg().windows) all.push_back(oh);
    }
    for (HWND c : all)
      if (rec_ref w = find(c); w && owned_by_top(c) && w->serial >= serial) {
        pick = c;
        serial = w->serial;
      }
  }
  if (!pick) return;
  SetForegroundWindow(pick);
  if (!takes_input(q.focus)) SetFocus(pick);
}

// Whether a FocusIn still tells where the X focus is when it is read: on
// its window itself, or (the pointer's FocusIn) on the root or following
// the pointer. A FocusIn for a window the focus has left since (the thread
// or another client moved it on, through any of the thread's connections)
// is old news: answered, it would take the focus back from where it went.
// So is one telling that the focus went to a window inside this one, which
// hears its own.
bool focus_in_still_holds(const XFocusChangeEvent& f) {
  if (f.detail == NotifyVirtual || f.detail == NotifyNonlinearVirtual) return false;
  Window now = None;
  int revert = 0;
  XGetInputFocus(f.display, &now, &revert);
  if (f.detail == NotifyPointer) return now == PointerRoot || now == DefaultRootWindow(f.display);
  return now == f.window;
}

// Mouse input goes to the capturing window when there is one, in its
// client coordinates.
HWND mouse_target(thread_queue& q, HWND h, int root_x, int root_y, int& x, int& y) {
  if (q.capture && q.capture != h) {
    if (rec_ref c = find(q.capture)) {
      POINT o = screen_origin(c);
      x = root_x - o.x;
      y = root_y - o.y - c->top_inset;
      return q.capture;
    }
  }
  if (rec_ref w = find(h)) y -= w->top_inset;  // X counts from the window's top, above its client area
  return h;
}

void translate_button(thread_queue& q, HWND h, const XButtonEvent& e, bool press) {
  int x = e.x, y = e.y;
  HWND target = mouse_target(q, h, e.x_root, e.y_root, x, y);
  WPARAM mk = mk_from_state(e.state);
  note_key_state(q, e.state);
  // The event's state is the one before it: the button itself changes now.
  const UINT button_vk = e.button == 1 ? VK_LBUTTON : e.button == 2 ? VK_MBUTTON : e.button == 3 ? VK_RBUTTON : 0;
  if (button_vk) q.arrived_keys[button_vk] = press ? 0x80 : 0;
  unsigned b = e.button;
  if (b >= 4 && b <= 7) {
    if (!press) return;
    // The wheel reports in notches of 120, with the pointer in screen
    // coordinates; 4 and 6 are away from the user / left.
    if (!takes_input(target)) return;
    bool horizontal = b >= 6;
    int delta = (b == 4 || b == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
    post_input(q, target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, MAKEWPARAM(int(mk), delta),
               MAKELPARAM(e.x_root, e.y_root), DWORD(e.time), e.x_root, e.y_root);
    return;
  }
  // The messages of each button; the three main ones carry their own MK_
  // bit as it is after the event, the extra ones name themselves in the
  // high word.
  struct button_messages {
    unsigned button;
    UINT down, up;
    WPARAM mk;
    WORD xbutton;
  };
  static constexpr button_messages buttons[] = {
      {1, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0}, {2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 0},
      {3, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 0}, {8, WM_XBUTTONDOWN, WM_XBUTTONUP, 0, XBUTTON1},
      {9, WM_XBUTTONDOWN, WM_XBUTTONUP, 0, XBUTTON2},
  };
  const button_messages* which = nullptr;
  for (const button_messages& m : buttons)
    if (m.button == b) which = &m;
  if (!which) return;
  if (!takes_input(target)) {
    if (press) bring_forward_owned(q, target);
    return;
  }
  UINT msg = press ? which->down : which->up;
  WPARAM wp = which->xbutton ? MAKEWPARAM(int(mk), which->xbutton) : press ? mk | which->mk : mk & ~which->mk;
  if (press) {
    rec_ref w = find(target);
    bool dbl_class = w && w->cls && (w->cls->cls.style & CS_DBLCLKS);
    int64_t t = int64_t(e.time);
    if (dbl_class && q.click_window == target && q.click_button == b && t - q.click_time <= GetDoubleClickTime() &&
        std::abs(e.x_root - q.click_x) <= 2 && std::abs(e.y_root - q.click_y) <= 2) {
      msg += 2;  // the double-click message follows the button-up one
      q.click_window = nullptr;
    } else {
      q.click_window = target;
      q.click_button = b;
      q.click_time = t;
      q.click_x = e.x_root;
      q.click_y = e.y_root;
    }
  }
  post_input(q, target, msg, wp, MAKELPARAM(x, y), DWORD(e.time), e.x_root, e.y_root);
}

void translate_key(thread_queue& q, HWND h, XKeyEvent& e, bool press) {
  note_key_state(q, e.state);
  if (!takes_input(h)) return;
  KeySym sym = 0;
  u16 text;
  rec_ref w = find(h);
  if (press && w) ensure_input_context(h, w);
  // The method gave back a key it filtered: it is an ordinary key.
  if (press && e.keycode) {
    const auto given_back = std::find_if(q.filtered.begin(), q.filtered.end(),
                                         [&](const thread_queue::filtered_key& k) { return k.keycode == e.keycode; });
    if (given_back != q.filtered.end()) q.filtered.erase(given_back);
  }
  if (press && w && w->xic) {
    // through the input method: text comes as UTF-8, and text committed
    // without a key of its own comes with no key symbol
    std::string buf(64, '\0');
    Status status = 0;
    int n = Xutf8LookupString(w->xic, &e, buf.data(), int(buf.size()), &sym, &status);
    if (status == XBufferOverflow) {
      buf.resize(size_t(n) + 1);
      n = Xutf8LookupString(w->xic, &e, buf.data(), int(buf.size()), &sym, &status);
    }
    if (status != XLookupKeySym && status != XLookupBoth) sym = 0;
    if ((status == XLookupChars || status == XLookupBoth) && n > 0)
      text = platform::to_utf16(std::string_view(buf.data(), size_t(n)));
    if (status == XLookupChars) {
      report_process_key(q, h);
      platform::ime_commit(h, text.data(), text.size());
      return;
    }
  } else {
    // Xlib's own lookup gives Latin-1 text
    char buf[64];
    int n = XLookupString(&e, buf, sizeof buf, &sym, nullptr);
    for (int i = 0; i < n; ++i) text += char16_t(static_cast<unsigned char>(buf[i]));
  }
  const u16 value = platform::window_private::key_value(sym, text);
  UINT vk = key_virtual_key(e.display, e.keycode, e.state, sym);
  // CONTROL (without ALT) makes a shortcut, which types nothing: a letter's
  // key types its control character (CONTROL+Z reaches the window as 0x1A,
  // whatever the layout's letter on that key), any other key nothing.
  // Input methods may leave out Xlib's control transform, and it knows only
  // Latin letters.
  if ((e.state & ControlMask) && !(e.state & Mod1Mask) && !text.empty()) {
    const char16_t c = text[0];
    if (vk >= 'A' && vk <= 'Z')
      text = u16(1, char16_t(vk - 'A' + 1));
    else if (text.size() == 1 && c >= u'@' && c <= u'_')
      text = u16(1, char16_t(c & 0x1F));
    else if (!(text.size() == 1 && c < 0x20))
      text.clear();
  }
  if (!vk) {
    // a key of no virtual key still types its text
    if (press && !text.empty() && text[0] >= 0x20 && text[0] != 0x7F) platform::ime_commit(h, text.data(), text.size());
    return;
  }
  bool alt = e.state & Mod1Mask;
  // The low bit toggles with each press that is not a repeat, as a lock's
  // state does.
  const bool fresh = press && !(q.arrived_keys[vk] & 0x80);
  q.arrived_keys[vk] = uint8_t((press ? 0x80 : 0) | ((q.arrived_keys[vk] & 0x01) ^ (fresh ? 1 : 0)));
  const unsigned scan = e.keycode > 8 ? e.keycode - 8 : 0;
  LPARAM lp = 1 | (LPARAM(scan) & 0xFF) << 16;
  // the keys of the second block (right CONTROL and ALT, the keypad's Enter
  // and divide, the navigation keys) are "extended"
  if (scan == 96 || scan == 97 || scan == 98 || scan == 100 || (scan >= 102 && scan <= 111)) lp |= LPARAM(1) << 24;
  if (alt) lp |= KF_ALTDOWN_BIT;
  if (!press) lp |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
  // ALT turns keys into system keys; F10 alone is a system key too (the
  // menu key of the frame).
  bool sys = alt || vk == VK_F10;
  UINT m = press ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // The press keeps the text of its own modifier state, control characters
  // included: by the time TranslateMessage runs, the release of CONTROL may
  // already be read, and the key would then type its plain letter.
  if (press && !text.empty() && text[0] != 0 && text[0] != 0x7F) {
    if (q.key_texts.size() >= 256) q.key_texts.pop_front();  // presses nobody translates
    q.key_texts.push_back({lp, DWORD(e.time), text});
  }
  post_input(q, h, m, vk, lp, DWORD(e.time), e.x_root, e.y_root,
             thread_queue::x_key{sym, e.keycode, e.state, text, value});
}

}  // namespace

void configure(HWND h, window_rec* w, int x, int y, int width, int height) {
  bool moved = x != w->rect.left || y != w->rect.top;
  bool sized = width != width_of(w->rect) || height != height_of(w->rect);
  w->rect = RECT{x, y, x + width, y + height};
  if (sized && w->surface) {
    if (cairo_surface_get_type(w->surface) == CAIRO_SURFACE_TYPE_XLIB) {
      cairo_xlib_surface_set_size(w->surface, std::max(1, width), std::max(1, height));
    } else {
      cairo_surface_destroy(w->surface);
      w->surface = nullptr;
    }
  }
  if (sized) {
    WPARAM kind = w->iconic ? SIZE_MINIMIZED : w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
    call_proc(h, w, WM_SIZE, kind, MAKELPARAM(width, client_height(w)));
  }
  if (moved) call_proc(h, w, WM_MOVE, 0, MAKELPARAM(x, y));
}

namespace {

// The end of an outside move-size loop, once the size rested this long.
constexpr uintptr_t sizing_rest_timer = uintptr_t(-90);
constexpr UINT sizing_rest_ms = 150;
void end_sizing_loop(HWND h, UINT, uintptr_t id, DWORD) {
  KillTimer(h, id);
  rec_ref w = find(h);
  if (!w || !w->sizing_loop) return;
  w->sizing_loop = false;
  call_proc(h, w, WM_EXITSIZEMOVE, 0, 0);
}

void mark_x_gone(window_rec* w) {
  w->x_gone = true;
  for (HWND k : w->children)
    if (rec_ref c = find(k)) mark_x_gone(c.get());
}

// Another program destroyed the window (a task manager, a test driver): the
// window is gone as if it had been destroyed here, and its procedure hears
// WM_DESTROY so the application can end.
void destroyed_outside(HWND h, window_rec* w) {
  if (w->destroying) return;
  mark_x_gone(w);  // the server took the child windows with it
  DestroyWindow(h);
}

std::atomic<platform::detail::generic_event_hook> generic_hook{nullptr};
std::atomic<platform::detail::x_window_made_hook> made_hook{nullptr};

void handle_x_event(thread_queue& q, XEvent& e) {
  if (e.type == GenericEvent) {
    if (platform::detail::generic_event_hook f = generic_hook.load()) f(e);
    return;
  }
  if (tray_icon_event(q, e)) return;
  if (desktop_change_event(e)) return;
  if (desktop_settings_event(e)) return;
  if (platform::detail::drag_drop_event(e)) return;
  if (hot_key_event(e)) return;
  if (embed_event(q, e)) return;
  if (keyboard_event(q, e)) return;
  if (e.type == MappingNotify) {
    // The keyboard's map changed (a layout switch, a tool remapping a
    // spare key to type a character): key symbols are looked up afresh.
    if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
      XRefreshKeyboardMapping(&e.xmapping);
    return;
  }
  HWND h = hwnd_of_x(e.xany.window);
  rec_ref w = find(h);
  // Another thread's window: its events come on its own connection (one
  // read here came before that thread let go of the process's).
  if (!w || w->thread != q.id) return;
  switch (e.type) {
    case Expose: {
      const int top = e.xexpose.y - w->top_inset;  // into client coordinates
      RECT r{e.xexpose.x, top, e.xexpose.x + e.xexpose.width, top + e.xexpose.height};
      InvalidateRect(h, &r, FALSE);
      break;
    }
    case ConfigureNotify: {
      int x = e.xconfigure.x, y = e.xconfigure.y;
      // An embedder's own notice of the size it gave (its socket refuses
      // the window's own requests) names a place on the screen: only the
      // size is taken.
      if (embedded_root(w) && e.xconfigure.send_event) {
        x = w->rect.left;
        y = w->rect.top;
      }
      if (w->style & WS_CHILD) y -= x_top_of(w) - w->rect.top;  // the parent's strip above its client area
      if (!(w->style & WS_CHILD) && !e.xconfigure.send_event) {
        // a real event names the position in the parent; top-level windows
        // keep screen coordinates
        Window child;
        XTranslateCoordinates(e.xany.display, w->xwin, DefaultRootWindow(e.xany.display), 0, 0, &x, &y, &child);
      }
      // A size this program did not ask for is the user's (or another
      // program's) move-size loop: it begins with the first such change
      // and ends once the size rests for a moment.
      if (!(w->style & WS_CHILD) &&
          (e.xconfigure.width != width_of(w->rect) || e.xconfigure.height != height_of(w->rect))) {
        if (!w->sizing_loop) {
          w->sizing_loop = true;
          call_proc(h, w, WM_ENTERSIZEMOVE, 0, 0);
        }
        SetTimer(h, sizing_rest_timer, sizing_rest_ms, &end_sizing_loop);
      }
      configure(h, w, x, y, e.xconfigure.width, e.xconfigure.height);
      break;
    }
    case ButtonPress:
    case ButtonRelease: translate_button(q, h, e.xbutton, e.type == ButtonPress); break;
    case MotionNotify: {
      int x = e.xmotion.x, y = e.xmotion.y;
      HWND target = mouse_target(q, h, e.xmotion.x_root, e.xmotion.y_root, x, y);
      note_key_state(q, e.xmotion.state);
      q.mouse_window = h;
      if (!takes_input(target)) break;
      post_input(q, target, WM_MOUSEMOVE, mk_from_state(e.xmotion.state), MAKELPARAM(x, y), DWORD(e.xmotion.time),
                 e.xmotion.x_root, e.xmotion.y_root);
      break;
    }
    case LeaveNotify:
      if (e.xcrossing.mode == NotifyNormal && !q.capture)
        post_input(q, h, WM_MOUSELEAVE, 0, 0, DWORD(e.xcrossing.time), e.xcrossing.x_root, e.xcrossing.y_root);
      break;
    case KeyPress:
    case KeyRelease: translate_key(q, q.focus && find(q.focus) ? q.focus : h, e.xkey, e.type == KeyPress); break;
    case FocusIn:
      if (e.xfocus.mode != NotifyNormal && e.xfocus.mode != NotifyWhileGrabbed) break;
      if (!focus_in_still_holds(e.xfocus)) break;
      // The desktop gave the keys to a window that waits for its dialog
      // (its frame was clicked): the dialog comes forward and takes them.
      if (!takes_input(h)) {
        bring_forward_owned(q, h);
        break;
      }
      // Back from another program: the window is active again before it
      // takes the keys, as when the desktop activates it.
      if (!q.active) activate_from_desktop(q, h);
      move_thread_focus(q, h, false);
      break;
    case FocusOut:
      // The focus left for a window inside this one (or the pointer's):
      // nothing changed for the thread.
      if ((e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) && e.xfocus.detail != NotifyInferior &&
          e.xfocus.detail != NotifyPointer)
        q.focus_left = true;
      break;

    case DestroyNotify:
      if (e.xdestroywindow.window == w->xwin) destroyed_outside(h, w);
      break;
    case ClientMessage:
      if (Atom(e.xclient.message_type) == reg().wm_protocols && Atom(e.xclient.data.l[0]) == reg().wm_delete) {
        MSG msg{h, WM_CLOSE, 0, 0, DWORD(now_ms()), {0, 0}};
        std::lock_guard<std::mutex> g(q.lock);
        q.posted.push_back(msg);
      }
      break;
    default: break;
  }
}

}  // namespace

void pump_x(thread_queue& q) {
  Display* d = q.display;
  if (!d) return;
  watch_desktop_settings(d);
  poll_desktop_settings();
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (input_method_filters(d, e)) {
      // The input method took it; a key press it keeps for its composition
      // is reported once the method composes (report_process_key).
      if (e.type == KeyPress && desktop_input_method(d)) {
        if (q.filtered.size() >= thread_queue::max_filtered_keys) q.filtered.pop_front();
        q.filtered.push_back(
            thread_queue::filtered_key{e.xkey.keycode, e.xkey.state, e.xkey.time, e.xkey.x_root, e.xkey.y_root});
      }
      continue;
    }
    handle_x_event(q, e);
  }
  // A window the server said was gone (a request about it failed) before
  // its DestroyNotify came, or one whose DestroyNotify never comes (a child
  // of a window destroyed elsewhere): it is gone all the same.
  std::vector<unsigned long> gone;
  platform::take_gone_x_ids(d, gone);
  for (unsigned long x : gone) {
    const HWND h = hwnd_of_x(Window(x));
    if (rec_ref w = find(h); w && w->thread == q.id) destroyed_outside(h, w);
  }
  if (q.focus_left) {
    q.focus_left = false;
    // The server knows where the focus is now; another of the thread's
    // windows keeps the thread active (its FocusIn comes), anything else
    // is another program's.
    Window now = None;
    int revert = 0;
    XGetInputFocus(d, &now, &revert);
    rec_ref there = find(now == None || now == PointerRoot ? nullptr : hwnd_of_x(now));
    if (!there || there->thread != q.id) {
      deactivate_for_desktop(q);
      // The thread's children of plain parents let the keys pass again.
      std::vector<rec_ref> plain;
      {
        std::lock_guard<std::mutex> g(reg().lock);
        for (auto& [h, w] : reg().windows)
          if (w->thread == q.id && embedded_root(w.get()) && !w->embedder) plain.push_back(w);
      }
      for (const rec_ref& w : plain) plain_child_keys(w, false);
    }
  }
}

}  // namespace platform::window_private

namespace platform {

namespace detail {
HWND hwnd_of_x_window(Window x) { return window_private::hwnd_of_x(x); }
WPARAM mk_from_state(unsigned state) { return window_private::mk_from_state(state); }
void handle_window_event(XEvent& e) { window_private::handle_x_event(window_private::my_queue(), e); }
void set_touch_hooks(generic_event_hook events, x_window_made_hook made) {
  window_private::generic_hook = events;
  window_private::made_hook = made;
  if (!made) return;
  // The windows made before the hook get it too.
  std::vector<std::pair<HWND, Window>> made_before;
  {
    std::lock_guard<std::mutex> g(window_private::reg().lock);
    for (auto& [h, w] : window_private::reg().windows)
      if (w->xwin && !(w->style & WS_POPUP)) made_before.emplace_back(h, w->xwin);
  }
  for (auto& [h, x] : made_before) made(h, x);
}
namespace {
std::atomic<pointer_default_hook> pointer_hook{nullptr};
}
void set_pointer_default_hook(pointer_default_hook f) { pointer_hook = f; }
LRESULT default_pointer_message(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  pointer_default_hook f = pointer_hook.load();
  return f ? f(h, m, wp, lp) : 0;
}
void notify_x_window_made(HWND h, Window x) {
  if (x_window_made_hook f = window_private::made_hook.load()) f(h, x);
}
}  // namespace detail

namespace {
struct keysym_pair {
  unsigned long sym;
  UINT vk;
};
// Key symbols of the keys that are not letters, digits, F-keys or the
// number pad; the first symbol of a key is the one it types unshifted.
const keysym_pair keysym_table[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Pause, VK_PAUSE},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_End, VK_END},
    {XK_KP_Home, VK_HOME},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_semicolon, VK_OEM_1},
    {XK_colon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_plus, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_less, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_underscore, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_greater, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_question, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_asciitilde, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_braceleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bar, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_braceright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    {XK_quotedbl, VK_OEM_7},
    // shifted digits keep their key's code
    {XK_exclam, '1'},
    {XK_at, '2'},
    {XK_numbersign, '3'},
    {XK_dollar, '4'},
    {XK_percent, '5'},
    {XK_asciicircum, '6'},
    {XK_ampersand, '7'},
    {XK_asterisk, '8'},
    {XK_parenleft, '9'},
    {XK_parenright, '0'},
};
}  // namespace

UINT vk_from_keysym(unsigned long sym) {
  if (sym >= XK_a && sym <= XK_z) return UINT(sym - XK_a + 'A');
  if (sym >= XK_A && sym <= XK_Z) return UINT(sym);
  if (sym >= XK_0 && sym <= XK_9) return UINT(sym);
  if (sym >= XK_F1 && sym <= XK_F24) return UINT(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return UINT(VK_NUMPAD0 + (sym - XK_KP_0));
  for (const keysym_pair& p : keysym_table)
    if (p.sym == sym) return p.vk;
  return 0;
}

unsigned long keysym_from_vk(UINT vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= VK_F1 && vk <= VK_F24) return XK_F1 + (vk - VK_F1);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return XK_KP_0 + (vk - VK_NUMPAD0);
  for (const keysym_pair& p : keysym_table)
    if (p.vk == vk) return p.sym;
  return 0;
}

}  // namespace platform
