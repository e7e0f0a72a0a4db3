// The window services of the layer: a window's native scroll bars (their
// numbers only), hot keys grabbed on the root window for a window, and the
// window asking for the user's attention.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/display/pl_x_faults.h"
#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

// The lock keys (caps lock, num lock) in every combination, so that a hot
// key works whatever their state.
constexpr unsigned lock_variants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

bool hot_key_event(XEvent& e) {
  // Only grabs made on the root window report the root as the event window, so other key presses
  // go back to the caller. A press on the root counts as handled even when no record matches it.
  if (e.type != KeyPress || e.xkey.window != e.xkey.root) return false;
  // a grabbed hot key; the lock keys do not count
  unsigned mods = e.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& k : reg().hot_keys)
    if (k.keycode == e.xkey.keycode && k.x_mods == mods) {
      auto it = reg().queues.end();
      if (auto wi = reg().windows.find(k.window); wi != reg().windows.end()) it = reg().queues.find(wi->second->thread);
      if (it == reg().queues.end()) break;
      thread_queue& target = *it->second;
      {
        std::lock_guard<std::mutex> gq(target.lock);
        // Queued here instead of through post_to, which would lock the registry's mutex a second
        // time. The message also keeps the server's time and the pointer position of the press.
        // With modifiers 3 and key 0x41, lParam is 0x00410003.
        target.posted.push_back(MSG{k.window,
                                    WM_HOTKEY,
                                    WPARAM(k.id),
                                    MAKELPARAM(int(k.modifiers & 0xF), int(k.vk)),
                                    DWORD(e.xkey.time),
                                    {e.xkey.x_root, e.xkey.y_root}});
      }
      wake(target);
      break;
    }
  return true;
}

}  // namespace platform::window_private

using namespace platform::window_private;

// --- scroll bars -----------------------------------------------------------------------------------------------------
int SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL) {
  rec_ref w = find(h);
  if (!w || !info || info->cbSize != sizeof(SCROLLINFO) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  // The check above keeps the index to the two bars there are. Only the fields named in fMask
  // change, but the limits below are applied on each call, since a new range or page can push the
  // old position out.
  auto& b = w->bars[bar];
  if (info->fMask & SIF_RANGE) {
    // A reversed range shrinks to the single position nMin, so the clamp below never gets an upper
    // bound under its lower one.
    b.min = info->nMin;
    b.max = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) b.page = info->nPage;
  if (info->fMask & SIF_POS) b.pos = info->nPos;
  // the page fits the range and the position keeps the page inside it
  int64_t span = int64_t(b.max) - b.min + 1;
  if (int64_t(b.page) > span) b.page = UINT(span);
  int64_t last = int64_t(b.max) - std::max<int64_t>(int64_t(b.page) - 1, 0);
  b.pos = int(std::clamp<int64_t>(b.pos, b.min, std::max<int64_t>(last, b.min)));
  return b.pos;
}

BOOL GetScrollInfo(HWND h, int bar, SCROLLINFO* info) {
  rec_ref w = find(h);
  if (!w || !info || info->cbSize != sizeof(SCROLLINFO) || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
  const auto& b = w->bars[bar];
  if (info->fMask & SIF_RANGE) {
    info->nMin = b.min;
    info->nMax = b.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = b.page;
  if (info->fMask & SIF_POS) info->nPos = b.pos;
  // No separate drag position is kept, so the tracking position equals the set one.
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.pos;
  return TRUE;
}

// Checks the registry first, then asks the X server, and records the key only once all its grabs
// are accepted. Without a display the key is only recorded, with keycode 0, and no grab is made.
BOOL RegisterHotKey(HWND h, int id, UINT modifiers, UINT vk) {
  if (!find(h)) return FALSE;
  unsigned x_mods = ((modifiers & MOD_SHIFT) ? ShiftMask : 0) | ((modifiers & MOD_CONTROL) ? ControlMask : 0) |
                    ((modifiers & MOD_ALT) ? Mod1Mask : 0) | ((modifiers & MOD_WIN) ? Mod4Mask : 0);
  unsigned keycode = 0;
  Display* d = service_display();
  if (d) {
    KeySym sym = platform::keysym_from_vk(vk);
    keycode = sym ? XKeysymToKeycode(d, sym) : 0;
    // Keycode 0 means AnyKey to XGrabKey, so going on with it would grab the whole keyboard for
    // these modifiers.
    if (!keycode) return FALSE;
  } else if (!vk) {
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& k : reg().hot_keys) {
      if (k.window == h && k.id == id) return FALSE;                             // the id is taken
      // One combination belongs to one registration, whichever window holds it. Modifier bits
      // above the low four make no difference here.
      if (k.vk == vk && (k.modifiers & 0xF) == (modifiers & 0xF)) return FALSE;  // the key is taken
    }
  }
  if (d) {
    // another program may hold the key: the server refuses the grab
    bool refused = false;
    {
      platform::x_error_trap trap(d);
      for (unsigned lock : lock_variants)
        XGrabKey(d, int(keycode), x_mods | lock, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
      refused = trap.failed();
    }
    if (refused) {
      // Some of the four grabs may have succeeded, so all are released. Ungrabbing one that was
      // refused does nothing.
      for (unsigned lock : lock_variants) XUngrabKey(d, int(keycode), x_mods | lock, DefaultRootWindow(d));
      XFlush(d);
      return FALSE;
    }
  }
  std::lock_guard<std::mutex> g(reg().lock);
  reg().hot_keys.push_back({h, id, modifiers, vk, keycode, x_mods});
  return TRUE;
}

// The record goes first, so a press that arrives before the ungrab finds no match and posts
// nothing. The copy carries the keycode and modifiers needed to release the same four grabs after
// the lock is dropped.
BOOL UnregisterHotKey(HWND h, int id) {
  registry::hot_key found{};
  {
    std::lock_guard<std::mutex> g(reg().lock);
    auto& v = reg().hot_keys;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& k) { return k.window == h && k.id == id; });
    if (it == v.end()) return FALSE;
    found = *it;
    v.erase(it);
  }
  if (Display* d = service_display(); d && found.keycode) {
    for (unsigned lock : lock_variants) XUngrabKey(d, int(found.keycode), found.x_mods | lock, DefaultRootWindow(d));
    XFlush(d);
  }
  return TRUE;
}

// --- attention -------------------------------------------------------------------------------------------------
BOOL FlashWindowEx(const FLASHWINFO* info) {
  if (!info || info->cbSize != sizeof(FLASHWINFO)) return FALSE;
  rec_ref w = find(info->hwnd);
  if (!w) return FALSE;
  bool was = w->urgent;
  // Any flag but FLASHW_STOP turns attention on, and it stays on until a stop call. The count and
  // the rate in the structure are not read.
  w->urgent = info->dwFlags != FLASHW_STOP;
  // the window manager shows attention by the urgency hint
  if (Display* d = display_of(w); d && w->xwin && !(w->style & WS_CHILD)) {
    XWMHints* hints = XGetWMHints(d, w->xwin);
    XWMHints fresh{};
    // Hints already on the window are edited in place, so its other hints survive. The local
    // structure serves a window that has none and must not reach XFree.
    XWMHints* h = hints ? hints : &fresh;
    if (w->urgent)
      h->flags |= XUrgencyHint;
    else
      h->flags &= ~XUrgencyHint;
    XSetWMHints(d, w->xwin, h);
    if (hints) XFree(hints);
    // and by the window state desktops show attention by
    const bool above = w->ex_style & WS_EX_TOPMOST;
    set_state_hints(d, w, w->zoomed, above);
    // The window manager is told only about a real change on a visible window. The message goes to
    // the root window, where it listens, with 1 to add the state and 0 to remove it.
    if (w->visible && was != w->urgent) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w->xwin;
      e.xclient.message_type = reg().net_wm_state;
      e.xclient.format = 32;
      e.xclient.data.l[0] = w->urgent ? 1 : 0;
      e.xclient.data.l[1] = long(reg().state_attention);
      e.xclient.data.l[3] = 1;
      XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XFlush(d);
  }
  return was ? TRUE : FALSE;
}

namespace {

// Guards both the event records and the hook list.
std::mutex win_events_lock;
std::vector<platform::win_event_record>& win_events() {
  // Never deleted, so an event raised while static objects are destroyed at exit still finds the
  // list.
  static std::vector<platform::win_event_record>* list = new std::vector<platform::win_event_record>;
  return *list;
}

}  // namespace

// The handle given to callers is the address of this record. Both ends of the event range are
// included, and thread 0 accepts events from every thread.
struct HWINEVENTHOOK__ {
  DWORD event_min, event_max;
  WINEVENTPROC proc;
  DWORD thread;
};

namespace {

std::vector<HWINEVENTHOOK>& win_event_hooks() {
  static auto* list = new std::vector<HWINEVENTHOOK>;
  return *list;
}

}  // namespace

// Records the event, then calls the matching hooks on the raising thread before returning. The
// hooks are copied so that they run without the lock: a procedure may raise events or add and
// remove hooks without a deadlock, and a removal does not disturb this loop.
void NotifyWinEvent(DWORD event, HWND window, LONG object_id, LONG child_id) {
  std::vector<std::pair<HWINEVENTHOOK, HWINEVENTHOOK__>> listening;
  {
    std::lock_guard<std::mutex> g(win_events_lock);
    win_events().push_back({event, window, object_id, child_id});
    for (HWINEVENTHOOK h : win_event_hooks())
      if (event >= h->event_min && event <= h->event_max) listening.emplace_back(h, *h);
  }
  const DWORD thread = GetCurrentThreadId();
  const DWORD now =
      DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
  for (const auto& [handle, h] : listening)
    if (!h.thread || h.thread == thread) h.proc(handle, event, window, object_id, child_id, thread, now);
}

HWINEVENTHOOK SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE, WINEVENTPROC proc, DWORD process, DWORD thread,
                              DWORD) {
  if (!proc || event_min > event_max) return nullptr;
  // Events come only from NotifyWinEvent in this process, so a request for another process is
  // refused. Process 0 is accepted.
  if (process && process != DWORD(getpid())) return nullptr;
  auto* h = new HWINEVENTHOOK__{event_min, event_max, proc, thread};
  std::lock_guard<std::mutex> g(win_events_lock);
  win_event_hooks().push_back(h);
  return h;
}

BOOL UnhookWinEvent(HWINEVENTHOOK hook) {
  std::lock_guard<std::mutex> g(win_events_lock);
  auto& list = win_event_hooks();
  // The handle is compared as a pointer and not read, so null or an unknown one just gives FALSE.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == hook) {
      list.erase(it);
      delete hook;
      return TRUE;
    }
  return FALSE;
}

bool platform::win_event_hooks_present() {
  std::lock_guard<std::mutex> g(win_events_lock);
  return !win_event_hooks().empty();
}

// Empties the list in one swap, so each record is delivered once and in the order raised. The sink
// runs without the lock, and events it raises wait for the next call.
void platform::take_win_events(void (*sink)(const win_event_record& r, void* data), void* data) {
  std::vector<win_event_record> taken;
  {
    std::lock_guard<std::mutex> g(win_events_lock);
    taken.swap(win_events());
  }
  for (const win_event_record& r : taken) sink(r, data);
}
