#include "platform/window/pl_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/display/pl_display.h"
#include "platform/window/pl_window_x.h"

namespace {

using u16 = std::u16string;

// --- time -----------------------------------------------------------------------------------
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

char16_t ascii_lower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }
bool same_name(const u16& a, LPCWSTR b) {
  size_t n = 0;
  for (; b[n]; ++n)
    if (n >= a.size() || ascii_lower(a[n]) != ascii_lower(b[n])) return false;
  return n == a.size();
}

u16 utf8_to_u16(const char* s, size_t n) {
  u16 out;
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
    else { ++i; out += char16_t(0xFFFD); continue; }
    if (i + len > n) { out += char16_t(0xFFFD); break; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    i += ok ? len : 1;
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { out += char16_t(0xFFFD); continue; }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

std::string u16_to_utf8(const u16& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// --- records ----------------------------------------------------------------------------------
struct class_rec {
  u16 name;
  WNDCLASSEXW cls{};
};

struct window_rec {
  class_rec* cls = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0, ex_style = 0;
  HWND parent = nullptr;   // WS_CHILD: the parent; otherwise the owner
  intptr_t user_data = 0, id = 0;
  RECT rect{};             // in parent coordinates for a child, screen coordinates otherwise
  bool visible = false, enabled = true, iconic = false, zoomed = false, destroying = false;
  // the X window was destroyed by another program: nothing is asked of it
  // any more, and the record follows it
  bool x_gone = false;
  u16 title;
  bool invalid = false, erase = false;
  bool urgent = false;  // asks for the user's attention
  // the horizontal and vertical scroll bars: range, page and position only
  // (the engine draws its own scroll bars)
  struct scroll_bar {
    int min = 0, max = 0, pos = 0, track = 0;
    UINT page = 0;
  } bars[2];
  RECT invalid_rect{};
  DWORD thread = 0;
  uint64_t serial = 0;  // creation order
  bool sizing_loop = false;  // inside a move-size loop made outside the program
  Window xwin = 0;
  Visual* visual = nullptr;  // a window of its own visual (layered windows: 32-bit ARGB)
  Colormap colormap = 0;
  HICON icon_big = nullptr, icon_small = nullptr;
  XIC xic = nullptr;  // the input method's context of the window
  bool wants_xic = false;  // a context is made when the window first takes the keyboard
  // the input method's composition: its text and caret; the last result
  u16 composition, result;
  int composition_caret = 0;
  bool composing = false;
  cairo_surface_t* surface = nullptr;
  std::vector<HWND> children;
};

struct timer_rec {
  HWND window;
  uintptr_t id;
  int64_t interval;
  int64_t due;
  TIMERPROC proc;
};

struct hook_rec {
  HOOKPROC proc;
};

struct sent_rec {
  MSG msg{};
  LRESULT result = 0;
  bool done = false;
};

// A queue of one thread. Posted messages and sent records are guarded by
// the lock (any thread adds); the rest belongs to the owning thread.
struct thread_queue {
  DWORD id = 0;
  int wake_fd = -1;
  std::mutex lock;
  std::condition_variable sent_done;
  std::deque<MSG> posted;
  // Shared with the sender, which may stop waiting before the answer comes.
  std::deque<std::shared_ptr<sent_rec>> sent;
  bool quit = false;
  int quit_code = 0;
  // owner-thread state
  std::vector<timer_rec> timers;
  uintptr_t next_thread_timer = 1;
  std::vector<std::unique_ptr<hook_rec>> hooks;  // oldest first
  HWND capture = nullptr, focus = nullptr, active = nullptr, mouse_window = nullptr;
  HCURSOR cursor = nullptr;
  DWORD last_time = 0;
  uint8_t keys[256] = {};
  // The text of key presses read from X and not yet translated, oldest
  // first: X events are read in batches, so several presses can wait in the
  // queue at once.
  struct key_text {
    LPARAM lparam;
    DWORD time;
    u16 text;
  };
  std::deque<key_text> key_texts;
  // double clicks
  HWND click_window = nullptr;
  UINT click_button = 0;
  int64_t click_time = 0;
  int click_x = 0, click_y = 0;
};

struct registry {
  std::mutex lock;
  std::vector<std::unique_ptr<class_rec>> classes;
  std::unordered_map<HWND, std::shared_ptr<window_rec>> windows;
  std::unordered_map<DWORD, thread_queue*> queues;
  std::vector<u16> registered;  // index + 0xC000
  std::vector<int> wait_fds;
  bool headless_forced = false;
  DWORD x_owner = 0;  // the thread that reads X events
  Atom wm_protocols = 0, wm_delete = 0, net_wm_name = 0, utf8_string = 0;
  Atom net_wm_window_type = 0, type_normal = 0, type_dialog = 0, type_utility = 0, type_popup = 0,
       state_attention = 0, net_wm_desktop = 0, net_current_desktop = 0;
  Atom net_wm_state = 0, state_max_vert = 0, state_max_horz = 0, state_above = 0, state_hidden = 0,
       motif_wm_hints = 0, net_wm_icon = 0;
  XIM xim = nullptr;
  bool xim_tried = false;
  // hot keys: a key with modifiers grabbed on the root window for a window
  struct hot_key {
    HWND window;
    int id;
    UINT modifiers;  // MOD_ bits
    UINT vk;
    unsigned keycode;
    unsigned x_mods;
  };
  std::vector<hot_key> hot_keys;  // guarded by the lock
  // icons docked in the desktop's notification area (XEmbed system tray)
  struct tray_icon {
    HWND window = nullptr;
    UINT id = 0;
    UINT callback = 0;
    Window xwin = 0;
    HICON icon = nullptr;  // its picture (the caller's record)
    u16 tip;               // its tooltip, the window's name for the tray
  };
  std::vector<tray_icon> tray_icons;  // guarded by the lock
  XIMStyle xim_style = 0;
};

registry& reg() {
  static registry* r = new registry;  // lives to the end of the process: windows may outlive statics
  return *r;
}

struct queue_holder {
  thread_queue* q = nullptr;
  ~queue_holder() {
    if (!q) return;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      reg().queues.erase(q->id);
    }
    close(q->wake_fd);
    delete q;
  }
};
thread_local queue_holder t_queue;

DWORD thread_id_now() { return DWORD(syscall(SYS_gettid)); }

thread_queue& my_queue() {
  if (!t_queue.q) {
    auto* q = new thread_queue;
    q->id = thread_id_now();
    q->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::lock_guard<std::mutex> g(reg().lock);
    reg().queues[q->id] = q;
    t_queue.q = q;
  }
  return *t_queue.q;
}

void wake(thread_queue& q) {
  uint64_t one = 1;
  ssize_t r = write(q.wake_fd, &one, sizeof one);
  (void)r;
}

// The record of a window, held: a window destroyed meanwhile on another
// thread leaves its record alive until the caller lets it go. It reads as
// the record's address where a helper takes one.
struct rec_ref : std::shared_ptr<window_rec> {
  using std::shared_ptr<window_rec>::shared_ptr;
  rec_ref(std::shared_ptr<window_rec> p) : std::shared_ptr<window_rec>(std::move(p)) {}
  operator window_rec*() const { return get(); }
};

rec_ref find(HWND h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> g(reg().lock);
  auto it = reg().windows.find(h);
  return it == reg().windows.end() ? nullptr : it->second;
}

Display* display_for_windows() {
  if (reg().headless_forced) return nullptr;
  return platform::x_display();
}

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

void rect_union(RECT& into, const RECT& r) {
  into.left = std::min(into.left, r.left);
  into.top = std::min(into.top, r.top);
  into.right = std::max(into.right, r.right);
  into.bottom = std::max(into.bottom, r.bottom);
}

// The window's origin on the screen (the sum of its ancestors' origins).
POINT screen_origin(window_rec* w) {
  POINT p{0, 0};
  rec_ref held;
  while (w) {
    p.x += w->rect.left;
    p.y += w->rect.top;
    if (!(w->style & WS_CHILD)) break;
    held = find(w->parent);
    w = held.get();
  }
  return p;
}

LRESULT call_proc(HWND h, window_rec* w, UINT m, WPARAM wp, LPARAM lp) {
  WNDPROC p = w->proc;
  return p ? p(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
}

// --- X side -------------------------------------------------------------------------------------
void intern_atoms(Display* d) {
  registry& r = reg();
  if (r.wm_protocols) return;
  // One round trip for them all.
  const platform::detail::atom_slot table[] = {
      {&r.wm_protocols, "WM_PROTOCOLS"},
      {&r.wm_delete, "WM_DELETE_WINDOW"},
      {&r.net_wm_name, "_NET_WM_NAME"},
      {&r.utf8_string, "UTF8_STRING"},
      {&r.net_wm_state, "_NET_WM_STATE"},
      {&r.state_max_vert, "_NET_WM_STATE_MAXIMIZED_VERT"},
      {&r.state_max_horz, "_NET_WM_STATE_MAXIMIZED_HORZ"},
      {&r.state_above, "_NET_WM_STATE_ABOVE"},
      {&r.state_hidden, "_NET_WM_STATE_HIDDEN"},
      {&r.motif_wm_hints, "_MOTIF_WM_HINTS"},
      {&r.net_wm_icon, "_NET_WM_ICON"},
      {&r.net_wm_window_type, "_NET_WM_WINDOW_TYPE"},
      {&r.type_normal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&r.type_dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
      {&r.type_utility, "_NET_WM_WINDOW_TYPE_UTILITY"},
      {&r.type_popup, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
      {&r.state_attention, "_NET_WM_STATE_DEMANDS_ATTENTION"},
      {&r.net_wm_desktop, "_NET_WM_DESKTOP"},
      {&r.net_current_desktop, "_NET_CURRENT_DESKTOP"},
  };
  platform::detail::intern_atoms(d, table);
}

// What kind of window the desktop is told a top-level window is: a tool
// window is a utility, a pop-up with a caption a dialog, another pop-up a
// menu-like pop-up, every other one a normal window.
void set_window_type_hint(Display* d, window_rec* w) {
  if (!w->xwin || (w->style & WS_CHILD)) return;
  registry& r = reg();
  Atom type = r.type_normal;
  if (w->ex_style & WS_EX_TOOLWINDOW) type = r.type_utility;
  else if (w->style & WS_POPUP) type = (w->style & WS_CAPTION) == WS_CAPTION ? r.type_dialog : r.type_popup;
  XChangeProperty(d, w->xwin, r.net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
}

bool is_top_level_frame(const window_rec* w) { return w->xwin && !(w->style & (WS_CHILD | WS_POPUP)); }

// What the window manager is told of a top-level window: whether it draws
// a frame (a window without a caption draws its own, so the manager's
// decorations are switched off) and whether the user may size it (a
// window without a sizing frame has its size as both least and most).
void set_frame_hints(Display* d, window_rec* w) {
  set_window_type_hint(d, w);
  if (!is_top_level_frame(w)) return;
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } motif{2 /* decorations given */, 0, (w->style & WS_CAPTION) == WS_CAPTION ? 1ul : 0ul, 0, 0};
  XChangeProperty(d, w->xwin, reg().motif_wm_hints, reg().motif_wm_hints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  XSizeHints size{};
  size.flags = PPosition | PSize;
  size.x = w->rect.left;
  size.y = w->rect.top;
  size.width = std::max(1, width_of(w->rect));
  size.height = std::max(1, height_of(w->rect));
  if (!(w->style & WS_THICKFRAME)) {
    size.flags |= PMinSize | PMaxSize;
    size.min_width = size.max_width = size.width;
    size.min_height = size.max_height = size.height;
  }
  XSetWMNormalHints(d, w->xwin, &size);
}

// The window's state as the desktop's window manager names it: maximized,
// kept above others, minimized. No window manager needs to run (a bare
// server has none), so the property is written by the window itself; a
// mapped window also asks a running manager through the root window.
void set_state_hints(Display* d, window_rec* w, bool was_zoomed, bool was_above) {
  if (!is_top_level_frame(w)) return;
  registry& r = reg();
  std::vector<Atom> states;
  if (w->zoomed) {
    states.push_back(r.state_max_vert);
    states.push_back(r.state_max_horz);
  }
  if (w->ex_style & WS_EX_TOPMOST) states.push_back(r.state_above);
  if (w->iconic) states.push_back(r.state_hidden);
  if (w->urgent) states.push_back(r.state_attention);
  XChangeProperty(d, w->xwin, r.net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states.data()), int(states.size()));
  if (!w->visible) return;
  auto ask = [&](bool on, Atom a, Atom b) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w->xwin;
    e.xclient.message_type = r.net_wm_state;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;  // add or remove
    e.xclient.data.l[1] = long(a);
    e.xclient.data.l[2] = long(b);
    e.xclient.data.l[3] = 1;  // from an application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  };
  if (w->zoomed != was_zoomed) ask(w->zoomed, r.state_max_vert, r.state_max_horz);
  bool above = w->ex_style & WS_EX_TOPMOST;
  if (above != was_above) ask(above, r.state_above, 0);
}

// The window's icons as _NET_WM_ICON: for each, its width, its height and
// its pixels as non-premultiplied ARGB, one CARDINAL (a long) each.
void set_icon_hint(Display* d, window_rec* w) {
  if (!is_top_level_frame(w)) return;
  std::vector<unsigned long> data;
  for (HICON icon : {w->icon_big, w->icon_small}) {
    platform::cursor_info info;
    if (!icon || !platform::get_cursor_info(icon, info) || !info.pixels || info.width <= 0 || info.height <= 0)
      continue;
    data.push_back(static_cast<unsigned long>(info.width));
    data.push_back(static_cast<unsigned long>(info.height));
    for (int i = 0; i < info.width * info.height; ++i) {
      uint32_t p = info.pixels[i];
      uint32_t a = p >> 24;
      auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0; };
      data.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF));
    }
  }
  if (data.empty()) XDeleteProperty(d, w->xwin, reg().net_wm_icon);
  else
    XChangeProperty(d, w->xwin, reg().net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), int(data.size()));
}

void set_x_title(Display* d, window_rec* w) {
  std::string t = u16_to_utf8(w->title);
  XChangeProperty(d, w->xwin, reg().net_wm_name, reg().utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data()), int(t.size()));
  XStoreName(d, w->xwin, t.c_str());
}

// --- input method ------------------------------------------------------------------------------
// The desktop's input method (XMODIFIERS), else Xlib's own, which still
// composes dead keys and gives text as UTF-8. Composition is reported
// through callbacks where the method offers them, so that the engine draws
// the text being composed itself.
XIM input_method(Display* d) {
  registry& r = reg();
  if (r.xim_tried) return r.xim;
  r.xim_tried = true;
  XSetLocaleModifiers("");
  r.xim = XOpenIM(d, nullptr, nullptr, nullptr);
  if (!r.xim) {
    XSetLocaleModifiers("@im=none");
    r.xim = XOpenIM(d, nullptr, nullptr, nullptr);
  }
  if (!r.xim) return nullptr;
  XIMStyles* styles = nullptr;
  if (XGetIMValues(r.xim, XNQueryInputStyle, &styles, nullptr) == nullptr && styles) {
    for (unsigned short i = 0; i < styles->count_styles; ++i) {
      XIMStyle st = styles->supported_styles[i];
      if (st == (XIMPreeditCallbacks | XIMStatusNothing)) r.xim_style = st;
      else if (!r.xim_style && st == (XIMPreeditNothing | XIMStatusNothing)) r.xim_style = st;
    }
    XFree(styles);
  }
  if (!r.xim_style) r.xim_style = XIMPreeditNothing | XIMStatusNothing;
  return r.xim;
}

HWND hwnd_of_client(XPointer client) { return reinterpret_cast<HWND>(client); }

int preedit_start(XIC, XPointer client, XPointer) {
  platform::ime_start_composition(hwnd_of_client(client));
  return -1;  // no limit on the text's length
}
void preedit_done(XIC, XPointer client, XPointer) { platform::ime_end_composition(hwnd_of_client(client)); }
void preedit_draw(XIC, XPointer client, XPointer call) {
  auto* c = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
  u16 text;
  if (c->text) {
    if (c->text->encoding_is_wchar) {
      for (unsigned short i = 0; c->text->string.wide_char && i < c->text->length; ++i) {
        uint32_t cp = uint32_t(c->text->string.wide_char[i]);
        if (cp >= 0x10000) {
          text += char16_t(0xD800 + ((cp - 0x10000) >> 10));
          text += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
          text += char16_t(cp);
        }
      }
    } else if (c->text->string.multi_byte) {
      text = utf8_to_u16(c->text->string.multi_byte, std::strlen(c->text->string.multi_byte));
    }
  }
  platform::ime_update_composition(hwnd_of_client(client), c->chg_first, c->chg_length, text.data(), text.size(),
                                   c->caret);
}
void preedit_caret(XIC, XPointer client, XPointer call) {
  auto* c = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(call);
  if (c->direction == XIMAbsolutePosition)
    platform::ime_update_composition(hwnd_of_client(client), 0, 0, nullptr, 0, c->position);
}

// The callbacks take their own arguments; Xlib keeps them as one type.
template <class F> XIMProc as_im_proc(F* f) { return reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(f)); }

void create_input_context(Display* d, HWND h, window_rec* w) {
  XIM im = input_method(d);
  if (!im) return;
  if (reg().xim_style & XIMPreeditCallbacks) {
    XIMCallback cb_start{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_start)};
    XIMCallback cb_done{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_done)};
    XIMCallback cb_draw{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_draw)};
    XIMCallback cb_caret{reinterpret_cast<XPointer>(h), as_im_proc(&preedit_caret)};
    XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &cb_start, XNPreeditDoneCallback, &cb_done,
                                                XNPreeditDrawCallback, &cb_draw, XNPreeditCaretCallback, &cb_caret,
                                                nullptr);
    w->xic = XCreateIC(im, XNInputStyle, reg().xim_style, XNClientWindow, w->xwin, XNFocusWindow, w->xwin,
                       XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
  }
  if (!w->xic)
    w->xic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w->xwin, XNFocusWindow,
                       w->xwin, nullptr);
}

// Opening the input method reads the locale's compose tables, milliseconds
// that a window's first frame need not wait for: a window's context is made
// when it first takes the keyboard focus or a key, by the thread that reads
// X events.
void ensure_input_context(HWND h, window_rec* w) {
  if (!w->wants_xic || w->xic || !w->xwin || reg().x_owner != my_queue().id) return;
  w->wants_xic = false;
  if (Display* d = display_for_windows()) create_input_context(d, h, w);
}

void create_x_window(Display* d, window_rec* w) {
  intern_atoms(d);
  Window parent_x = DefaultRootWindow(d);
  rec_ref parent = (w->style & WS_CHILD) ? find(w->parent) : nullptr;
  if (parent && parent->xwin) parent_x = parent->xwin;
  XSetWindowAttributes a{};
  a.background_pixmap = None;  // the engine paints every pixel; no server-side clearing
  a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 KeyPressMask | KeyReleaseMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask;
  unsigned long mask = CWBackPixmap | CWEventMask;
  if (w->style & WS_POPUP) {
    // Popups (menus, tooltips, drop-downs) are placed by the engine itself.
    a.override_redirect = True;
    mask |= CWOverrideRedirect;
  }
  int depth = CopyFromParent;
  Visual* visual = CopyFromParent;
  XVisualInfo argb{};
  if ((w->ex_style & WS_EX_LAYERED) && XMatchVisualInfo(d, DefaultScreen(d), 32, TrueColor, &argb)) {
    // Layered windows carry their own alpha: a 32-bit visual with its colormap
    // (and a border pixel, which a visual other than the parent's requires).
    depth = 32;
    visual = argb.visual;
    w->visual = argb.visual;
    w->colormap = XCreateColormap(d, DefaultRootWindow(d), argb.visual, AllocNone);
    a.colormap = w->colormap;
    a.border_pixel = 0;
    mask |= CWColormap | CWBorderPixel;
  }
  int width = std::max(1, width_of(w->rect)), height = std::max(1, height_of(w->rect));
  w->xwin = XCreateWindow(d, parent_x, w->rect.left, w->rect.top, unsigned(width), unsigned(height), 0, depth,
                          InputOutput, visual, mask, &a);
  w->wants_xic = !(w->style & WS_POPUP);
  if (!(w->style & WS_CHILD)) {
    Atom protocols[] = {reg().wm_delete};
    XSetWMProtocols(d, w->xwin, protocols, 1);
    std::string cls = u16_to_utf8(w->cls->name);
    XClassHint hint{const_cast<char*>(cls.c_str()), const_cast<char*>("dravin")};
    XSetClassHint(d, w->xwin, &hint);
    XSizeHints size{};
    size.flags = PPosition | PSize;
    size.x = w->rect.left;
    size.y = w->rect.top;
    size.width = width;
    size.height = height;
    XSetWMNormalHints(d, w->xwin, &size);
    set_frame_hints(d, w);
    set_state_hints(d, w, w->zoomed, w->ex_style & WS_EX_TOPMOST);
    rec_ref owner = find(w->parent);
    if (owner && owner->xwin) XSetTransientForHint(d, w->xwin, owner->xwin);
    set_x_title(d, w);
    set_icon_hint(d, w);
  }
  XFlush(d);
}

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
  auto set = [&](UINT vk, bool down) { q.keys[vk] = down ? 0x80 : 0; };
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

void post_input(thread_queue& q, HWND h, UINT m, WPARAM wp, LPARAM lp, DWORD time, int root_x, int root_y) {
  MSG msg{h, m, wp, lp, time, {root_x, root_y}};
  q.last_time = time;
  std::lock_guard<std::mutex> g(q.lock);
  q.posted.push_back(msg);
}

// Mouse input goes to the capturing window when there is one, in its
// client coordinates.
HWND mouse_target(thread_queue& q, HWND h, int root_x, int root_y, int& x, int& y) {
  if (q.capture && q.capture != h) {
    if (rec_ref c = find(q.capture)) {
      POINT o = screen_origin(c);
      x = root_x - o.x;
      y = root_y - o.y;
      return q.capture;
    }
  }
  return h;
}

void translate_button(thread_queue& q, HWND h, const XButtonEvent& e, bool press) {
  int x = e.x, y = e.y;
  HWND target = mouse_target(q, h, e.x_root, e.y_root, x, y);
  WPARAM mk = mk_from_state(e.state);
  note_key_state(q, e.state);
  unsigned b = e.button;
  if (b >= 4 && b <= 7) {
    if (!press) return;
    // The wheel reports in notches of 120, with the pointer in screen
    // coordinates; 4 and 6 are away from the user / left.
    bool horizontal = b >= 6;
    int delta = (b == 4 || b == 7) ? WHEEL_DELTA : -WHEEL_DELTA;
    post_input(q, target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL, MAKEWPARAM(int(mk), delta),
               MAKELPARAM(e.x_root, e.y_root), DWORD(e.time), e.x_root, e.y_root);
    return;
  }
  UINT msg;
  WPARAM wp = mk;
  switch (b) {
    case 1: msg = press ? WM_LBUTTONDOWN : WM_LBUTTONUP; if (press) wp |= MK_LBUTTON; else wp &= ~MK_LBUTTON; break;
    case 2: msg = press ? WM_MBUTTONDOWN : WM_MBUTTONUP; if (press) wp |= MK_MBUTTON; else wp &= ~MK_MBUTTON; break;
    case 3: msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP; if (press) wp |= MK_RBUTTON; else wp &= ~MK_RBUTTON; break;
    case 8: msg = press ? WM_XBUTTONDOWN : WM_XBUTTONUP; wp = MAKEWPARAM(int(mk), XBUTTON1); break;
    case 9: msg = press ? WM_XBUTTONDOWN : WM_XBUTTONUP; wp = MAKEWPARAM(int(mk), XBUTTON2); break;
    default: return;
  }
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
  KeySym sym = 0;
  u16 text;
  rec_ref w = find(h);
  if (press && w) ensure_input_context(h, w);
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
    if ((status == XLookupChars || status == XLookupBoth) && n > 0) text = utf8_to_u16(buf.data(), size_t(n));
    if (status == XLookupChars) {
      platform::ime_commit(h, text.data(), text.size());
      return;
    }
  } else {
    // Xlib's own lookup gives Latin-1 text
    char buf[64];
    int n = XLookupString(&e, buf, sizeof buf, &sym, nullptr);
    for (int i = 0; i < n; ++i) text += char16_t(static_cast<unsigned char>(buf[i]));
  }
  UINT vk = platform::vk_from_keysym(sym);
  if (!vk) {
    // a key of no virtual key still types its text
    if (press && !text.empty() && text[0] >= 0x20 && text[0] != 0x7F) platform::ime_commit(h, text.data(), text.size());
    return;
  }
  bool alt = e.state & Mod1Mask;
  q.keys[vk] = press ? 0x80 : 0;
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
  // control characters come from the virtual-key code in TranslateMessage
  if (press && !text.empty() && text[0] >= 0x20 && text[0] != 0x7F) {
    if (q.key_texts.size() >= 256) q.key_texts.pop_front();  // presses nobody translates
    q.key_texts.push_back({lp, DWORD(e.time), text});
  }
  post_input(q, h, m, vk, lp, DWORD(e.time), e.x_root, e.y_root);
}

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
    call_proc(h, w, WM_SIZE, kind, MAKELPARAM(width, height));
  }
  if (moved) call_proc(h, w, WM_MOVE, 0, MAKELPARAM(x, y));
}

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

// A release or double click on a docked tray icon comes back as the
// icon's callback message (lParam the mouse message), as the desktop of the
// original platform reports it.
// Paints a tray icon's picture over a white ground, scaled to the icon
// window (nearest pixel); nothing without a picture.
void paint_tray_icon(Display* d, Window xwin, HICON icon) {
  platform::cursor_info info;
  if (!icon || !platform::get_cursor_info(icon, info) || !info.pixels || info.width <= 0 || info.height <= 0) return;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, xwin, &a) || a.width <= 0 || a.height <= 0 || a.depth < 24) return;
  XImage* img = XCreateImage(d, a.visual, unsigned(a.depth), ZPixmap, 0, nullptr, unsigned(a.width), unsigned(a.height), 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(std::malloc(size_t(img->bytes_per_line) * size_t(a.height)));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const uint32_t p = info.pixels[(y * info.height / a.height) * info.width + (x * info.width / a.width)];
      const uint32_t alpha = p >> 24;
      // premultiplied over white
      auto over = [&](int shift) { return ((p >> shift) & 0xFF) + (255 - alpha); };
      XPutPixel(img, x, y, (over(16) << 16) | (over(8) << 8) | over(0));
    }
  GC gc = XCreateGC(d, xwin, 0, nullptr);
  XPutImage(d, xwin, gc, img, 0, 0, 0, 0, unsigned(a.width), unsigned(a.height));
  XFreeGC(d, gc);
  XDestroyImage(img);
  XFlush(d);
}

// The tooltip as the icon window's name, which trays show.
void name_tray_icon(Display* d, Window xwin, const u16& tip) {
  const std::string text = u16_to_utf8(tip);
  XChangeProperty(d, xwin, reg().net_wm_name, reg().utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
  XStoreName(d, xwin, text.c_str());
}

bool tray_icon_event(thread_queue& q, XEvent& e) {
  if (e.type == Expose) {
    HICON icon = nullptr;
    bool mine = false;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      for (auto& t : reg().tray_icons)
        if (t.xwin == e.xexpose.window) {
          icon = t.icon;
          mine = true;
        }
    }
    if (mine && e.xexpose.count == 0) paint_tray_icon(e.xany.display, e.xexpose.window, icon);
    return mine;
  }
  if (e.type != ButtonRelease) return false;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& t : reg().tray_icons)
    if (t.xwin == e.xbutton.window) {
      const UINT m = e.xbutton.button == Button3 ? WM_RBUTTONUP : WM_LBUTTONUP;
      std::lock_guard<std::mutex> gq(q.lock);
      q.posted.push_back(MSG{t.window, t.callback, WPARAM(t.id), LPARAM(m), DWORD(e.xbutton.time),
                             {e.xbutton.x_root, e.xbutton.y_root}});
      return true;
    }
  return false;
}

// Windows that hear when the desktop's current workspace changes, and the
// message they hear it by ("DravinSpaceChange").
std::vector<HWND>& desktop_watchers() {
  static std::vector<HWND> list;
  return list;
}

bool desktop_change_event(XEvent& e) {
  if (e.type != PropertyNotify || e.xproperty.window != DefaultRootWindow(e.xproperty.display) ||
      e.xproperty.atom != reg().net_current_desktop)
    return false;
  const UINT message = RegisterWindowMessageW(u"DravinSpaceChange");
  std::vector<HWND> live;
  for (HWND h : desktop_watchers())
    if (find(h)) {
      live.push_back(h);
      PostMessageW(h, message, 0, 0);
    }
  desktop_watchers() = live;
  return true;
}

void mark_x_gone(window_rec* w) {
  w->x_gone = true;
  for (HWND k : w->children)
    if (rec_ref c = find(k)) mark_x_gone(c.get());
}

void handle_x_event(thread_queue& q, XEvent& e) {
  if (tray_icon_event(q, e)) return;
  if (desktop_change_event(e)) return;
  if (platform::detail::drag_drop_event(e)) return;
  if (e.type == KeyPress && e.xkey.window == e.xkey.root) {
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
          target.posted.push_back(MSG{k.window, WM_HOTKEY, WPARAM(k.id), MAKELPARAM(int(k.modifiers & 0xF), int(k.vk)),
                                      DWORD(e.xkey.time), {e.xkey.x_root, e.xkey.y_root}});
        }
        wake(target);
        break;
      }
    return;
  }
  if (e.type == MappingNotify) {
    // The keyboard's map changed (a layout switch, a tool remapping a
    // spare key to type a character): key symbols are looked up afresh.
    if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
      XRefreshKeyboardMapping(&e.xmapping);
    return;
  }
  HWND h = hwnd_of_x(e.xany.window);
  rec_ref w = find(h);
  if (!w) return;
  switch (e.type) {
    case Expose: {
      RECT r{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height};
      InvalidateRect(h, &r, FALSE);
      break;
    }
    case ConfigureNotify: {
      int x = e.xconfigure.x, y = e.xconfigure.y;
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
    case ButtonRelease:
      translate_button(q, h, e.xbutton, e.type == ButtonPress);
      break;
    case MotionNotify: {
      int x = e.xmotion.x, y = e.xmotion.y;
      HWND target = mouse_target(q, h, e.xmotion.x_root, e.xmotion.y_root, x, y);
      note_key_state(q, e.xmotion.state);
      q.mouse_window = h;
      post_input(q, target, WM_MOUSEMOVE, mk_from_state(e.xmotion.state), MAKELPARAM(x, y), DWORD(e.xmotion.time),
                 e.xmotion.x_root, e.xmotion.y_root);
      break;
    }
    case LeaveNotify:
      if (e.xcrossing.mode == NotifyNormal && !q.capture)
        post_input(q, h, WM_MOUSELEAVE, 0, 0, DWORD(e.xcrossing.time), e.xcrossing.x_root, e.xcrossing.y_root);
      break;
    case KeyPress:
    case KeyRelease:
      translate_key(q, q.focus && find(q.focus) ? q.focus : h, e.xkey, e.type == KeyPress);
      break;
    case FocusIn:
      if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) SetFocus(h);
      break;

    case DestroyNotify:
      // Another program destroyed the window (a task manager, a test
      // driver): the window is gone as if it had been destroyed here, and
      // its procedure hears WM_DESTROY so the application can end.
      if (e.xdestroywindow.window == w->xwin && !w->destroying) {
        mark_x_gone(w);  // the server took the child windows with it
        DestroyWindow(h);
      }
      break;
    case ClientMessage:
      if (Atom(e.xclient.message_type) == reg().wm_protocols && Atom(e.xclient.data.l[0]) == reg().wm_delete) {
        MSG msg{h, WM_CLOSE, 0, 0, DWORD(now_ms()), {0, 0}};
        std::lock_guard<std::mutex> g(q.lock);
        q.posted.push_back(msg);
      }
      break;
    default:
      break;
  }
}

void pump_x(thread_queue& q) {
  Display* d = display_for_windows();
  if (!d || reg().x_owner != q.id) return;
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (reg().xim && XFilterEvent(&e, None)) continue;  // the input method took it
    handle_x_event(q, e);
  }
}

// Invalidation asked by another thread travels as a posted message of the
// layer's own, applied by the owning thread: only that thread writes a
// window's paint state. The rectangle rides in the two words, the message
// number says whether the whole client area is meant and whether to erase.
constexpr UINT invalidate_message = 0x03F0;  // .. 0x03F3; below WM_USER, never delivered

void apply_foreign_invalidations(thread_queue& q) {
  std::vector<MSG> mine;
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (q.posted.empty()) return;
    for (auto it = q.posted.begin(); it != q.posted.end();) {
      if (it->message >= invalidate_message && it->message <= invalidate_message + 3) {
        mine.push_back(*it);
        it = q.posted.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const MSG& m : mine) {
    UINT kind = m.message - invalidate_message;
    RECT r{LONG(uint32_t(m.wParam)), LONG(uint32_t(uint64_t(m.wParam) >> 32)), LONG(uint32_t(m.lParam)),
           LONG(uint32_t(uint64_t(m.lParam) >> 32))};
    InvalidateRect(m.hwnd, (kind & 2) ? nullptr : &r, (kind & 1) ? TRUE : FALSE);
  }
}

// Runs messages sent from other threads.
void run_sent(thread_queue& q) {
  for (;;) {
    std::shared_ptr<sent_rec> s;
    {
      std::lock_guard<std::mutex> g(q.lock);
      if (q.sent.empty()) return;
      s = q.sent.front();
      q.sent.pop_front();
    }
    LRESULT r = 0;
    if (rec_ref w = find(s->msg.hwnd)) r = call_proc(s->msg.hwnd, w, s->msg.message, s->msg.wParam, s->msg.lParam);
    std::lock_guard<std::mutex> g(q.lock);
    s->result = r;
    s->done = true;
    q.sent_done.notify_all();
  }
}

bool matches(const MSG& m, HWND window, UINT first, UINT last) {
  if (window && m.hwnd != window) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

bool take_posted(thread_queue& q, MSG* out, HWND window, UINT first, UINT last, bool remove) {
  std::lock_guard<std::mutex> g(q.lock);
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!matches(*it, window, first, last)) continue;
    *out = *it;
    if (remove) q.posted.erase(it);
    return true;
  }
  return false;
}

bool take_timer(thread_queue& q, MSG* out, HWND window, UINT first, UINT last, bool remove) {
  int64_t now = now_ms();
  for (auto& t : q.timers) {
    if (t.due > now) continue;
    MSG m{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), DWORD(now), {0, 0}};
    if (!matches(m, window, first, last)) continue;
    if (remove) t.due = now + t.interval;
    *out = m;
    return true;
  }
  return false;
}

bool take_paint(thread_queue& q, MSG* out, HWND window, UINT first, UINT last) {
  MSG m{nullptr, WM_PAINT, 0, 0, DWORD(now_ms()), {0, 0}};
  if (!matches(m, nullptr, first, last)) return false;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& [h, w] : reg().windows) {
    if (w->thread != q.id || !w->invalid || w->destroying) continue;
    if (window && h != window) continue;
    m.hwnd = h;
    *out = m;
    return true;  // stays until the window validates
  }
  return false;
}

int64_t next_timer_due(thread_queue& q) {
  int64_t due = INT64_MAX;
  for (auto& t : q.timers) due = std::min(due, t.due);
  return due;
}

bool has_paint(thread_queue& q) {
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& [h, w] : reg().windows)
    if (w->thread == q.id && w->invalid && !w->destroying) return true;
  return false;
}

static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

void free_window(HWND h, window_rec* w) {
  platform::detail::forget_drop_target(h);
  std::vector<UINT> tray_ids;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& t : reg().tray_icons)
      if (t.window == h) tray_ids.push_back(t.id);
  }
  for (UINT id : tray_ids) {
    NOTIFYICONDATAW gone{};
    gone.cbSize = sizeof gone;
    gone.hWnd = h;
    gone.uID = id;
    Shell_NotifyIconW(NIM_DELETE, &gone);
  }
  std::vector<int> hot_ids;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& k : reg().hot_keys)
      if (k.window == h) hot_ids.push_back(k.id);
  }
  for (int id : hot_ids) UnregisterHotKey(h, id);
  Display* d = w->xwin ? display_for_windows() : nullptr;
  // What is left of a window another program destroyed may still be freed
  // (its surface's drawing objects, the input context, the colour map);
  // the server's complaints about the dead window are expected then.
  int (*previous)(Display*, XErrorEvent*) = nullptr;
  if (d && w->x_gone) {
    XSync(d, False);
    previous = XSetErrorHandler(&ignore_x_error);
  }
  if (w->surface) cairo_surface_destroy(w->surface);
  if (d) {
    if (w->xic) XDestroyIC(w->xic);
    if (!w->x_gone) XDestroyWindow(d, w->xwin);
    if (w->colormap) XFreeColormap(d, w->colormap);
    if (w->x_gone) {
      XSync(d, False);
      XSetErrorHandler(previous);
    } else {
      XFlush(d);
    }
  }
  std::lock_guard<std::mutex> g(reg().lock);
  reg().windows.erase(h);
}

} // namespace

// --- classes ---------------------------------------------------------------------------------------
ATOM RegisterClassExW(const WNDCLASSEXW* cls) {
  if (!cls || cls->cbSize != sizeof(WNDCLASSEXW) || !cls->lpszClassName || IS_INTRESOURCE(cls->lpszClassName) ||
      !cls->lpszClassName[0])
    return 0;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& c : reg().classes)
    if (same_name(c->name, cls->lpszClassName)) return 0;
  auto rec = std::make_unique<class_rec>();
  rec->name = cls->lpszClassName;
  rec->cls = *cls;
  rec->cls.lpszClassName = rec->name.c_str();
  reg().classes.push_back(std::move(rec));
  return ATOM(0xC000 + reg().classes.size());
}

BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) {
  if (!name || IS_INTRESOURCE(name)) return FALSE;
  std::lock_guard<std::mutex> g(reg().lock);
  auto& v = reg().classes;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!same_name((*it)->name, name)) continue;
    for (auto& [h, w] : reg().windows)
      if (w->cls == it->get()) return FALSE;  // still in use
    v.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR name, WNDCLASSEXW* out) {
  if (!name || !out || IS_INTRESOURCE(name)) return FALSE;
  std::lock_guard<std::mutex> g(reg().lock);
  for (auto& c : reg().classes)
    if (same_name(c->name, name)) {
      *out = c->cls;
      return TRUE;
    }
  return FALSE;
}

// --- windows -----------------------------------------------------------------------------------------
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, void* menu, HINSTANCE instance, void* param) {
  if (!class_name || IS_INTRESOURCE(class_name)) return nullptr;
  class_rec* cls = nullptr;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& c : reg().classes)
      if (same_name(c->name, class_name)) cls = c.get();
  }
  if (!cls) return nullptr;
  if ((style & WS_CHILD) && !find(parent)) return nullptr;
  thread_queue& q = my_queue();
  auto held = std::make_shared<window_rec>();
  window_rec* w = held.get();
  w->cls = cls;
  w->proc = cls->cls.lpfnWndProc;
  w->style = style;
  w->ex_style = ex_style;
  w->parent = parent;
  w->id = (style & WS_CHILD) ? intptr_t(reinterpret_cast<uintptr_t>(menu)) : 0;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) { width = 640; height = 480; }
  w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  if (title) w->title = title;
  // A top-level window starts with its class's icons (shown to the desktop).
  if (!(style & WS_CHILD)) {
    w->icon_big = cls->cls.hIcon;
    w->icon_small = cls->cls.hIconSm;
  }
  w->thread = q.id;
  HWND h = reinterpret_cast<HWND>(w);
  static std::atomic<uint64_t> serials{0};
  w->serial = ++serials;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    reg().windows[h] = held;
  }
  if (Display* d = display_for_windows()) {
    if (!reg().x_owner) reg().x_owner = q.id;
    create_x_window(d, w);
  }
  if (rec_ref p = (style & WS_CHILD) ? find(parent) : nullptr) p->children.push_back(h);
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, LONG(style), title, class_name, ex_style};
  LPARAM lcs = reinterpret_cast<LPARAM>(&cs);
  if (!call_proc(h, w, WM_NCCREATE, 0, lcs) || call_proc(h, w, WM_CREATE, 0, lcs) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  if (!find(h)) return nullptr;  // destroyed by its own creation messages
  call_proc(h, w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width_of(w->rect), height_of(w->rect)));
  call_proc(h, w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
  if (style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    ShowWindow(h, SW_SHOW);
  }
  return h;
}

BOOL DestroyWindow(HWND h) {
  rec_ref w = find(h);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  thread_queue& q = my_queue();
  if (q.capture == h) ReleaseCapture();
  call_proc(h, w, WM_DESTROY, 0, 0);
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) DestroyWindow(k);
  // owned windows go with their owner
  std::vector<HWND> owned;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& [oh, ow] : reg().windows)
      if (!(ow->style & WS_CHILD) && ow->parent == h && !ow->destroying) owned.push_back(oh);
  }
  for (HWND o : owned) DestroyWindow(o);
  if (q.focus == h) q.focus = nullptr;
  if (q.active == h) q.active = nullptr;
  if (q.mouse_window == h) q.mouse_window = nullptr;
  if (q.click_window == h) q.click_window = nullptr;
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const timer_rec& t) { return t.window == h; }),
                 q.timers.end());
  call_proc(h, w, WM_NCDESTROY, 0, 0);
  if (rec_ref p = (w->style & WS_CHILD) ? find(w->parent) : nullptr)
    p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
  free_window(h, w);
  return TRUE;
}

BOOL IsWindow(HWND h) { return find(h) ? TRUE : FALSE; }

LRESULT DefWindowProcW(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  rec_ref w = find(h);
  switch (m) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(h);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_NCHITTEST: {
      // The desktop draws standard frames outside the client area; a
      // sizable window without a caption draws its own frame, and its outer
      // few pixels are the sizing borders.
      if (!w || (w->style & WS_CHILD) || !(w->style & WS_THICKFRAME) || (w->style & WS_CAPTION) == WS_CAPTION)
        return HTCLIENT;
      constexpr int border = 4;
      const POINT o = screen_origin(w);
      const int x = GET_X_LPARAM(lp) - o.x, y = GET_Y_LPARAM(lp) - o.y;
      const int cx = width_of(w->rect), cy = height_of(w->rect);
      if (x < 0 || y < 0 || x >= cx || y >= cy) return HTNOWHERE;
      const int col = x < border ? 0 : x >= cx - border ? 2 : 1, row = y < border ? 0 : y >= cy - border ? 2 : 1;
      // HTLEFT 10, HTRIGHT 11, HTTOP 12, HTTOPLEFT 13, HTTOPRIGHT 14,
      // HTBOTTOM 15, HTBOTTOMLEFT 16, HTBOTTOMRIGHT 17
      static constexpr LRESULT codes[3][3] = {{13, 12, 14}, {10, HTCLIENT, 11}, {16, 15, 17}};
      return codes[row][col];
    }
    case WM_SETCURSOR:
      if (w && LOWORD(uintptr_t(lp)) == HTCLIENT && w->cls->cls.hCursor) {
        SetCursor(w->cls->cls.hCursor);
        return TRUE;
      }
      return FALSE;
    case WM_SETICON: {
      if (!w) return 0;
      HICON& slot = wp == ICON_BIG ? w->icon_big : w->icon_small;
      HICON previous = slot;
      slot = reinterpret_cast<HICON>(lp);
      if (Display* d = display_for_windows(); d && w->xwin) {
        set_icon_hint(d, w);
        XFlush(d);
      }
      return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
      return w ? reinterpret_cast<LRESULT>(wp == ICON_BIG ? w->icon_big : w->icon_small) : 0;
    case WM_RBUTTONUP: {
      // A right click nobody took asks for the context menu at the
      // pointer, in screen coordinates.
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(h, &p);
      SendMessageW(h, WM_CONTEXTMENU, WPARAM(h), MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_KEYUP:
      // The menu key asks for it from the keyboard: no position (-1, -1).
      if (wp == VK_APPS) SendMessageW(h, WM_CONTEXTMENU, WPARAM(h), LPARAM(-1));
      return 0;
    case WM_SETTEXT:
      return SetWindowTextW(h, reinterpret_cast<LPCWSTR>(lp));
    case WM_GETTEXT:
      return GetWindowTextW(h, reinterpret_cast<WCHAR*>(lp), int(wp));
    default:
      (void)w;
      return 0;
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT m, WPARAM wp, LPARAM lp) {
  return proc ? proc(h, m, wp, lp) : DefWindowProcW(h, m, wp, lp);
}

intptr_t GetWindowLongPtrW(HWND h, int index) {
  rec_ref w = find(h);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return intptr_t(w->style);
    case GWL_EXSTYLE: return intptr_t(w->ex_style);
    case GWLP_WNDPROC: return reinterpret_cast<intptr_t>(w->proc);
    case GWLP_USERDATA: return w->user_data;
    case GWLP_ID: return w->id;
    default: return 0;
  }
}

intptr_t SetWindowLongPtrW(HWND h, int index, intptr_t value) {
  rec_ref w = find(h);
  if (!w) return 0;
  intptr_t old = GetWindowLongPtrW(h, index);
  bool was_above = w->ex_style & WS_EX_TOPMOST;
  switch (index) {
    case GWL_STYLE:
      w->style = DWORD(value);
      if (Display* d = display_for_windows(); d && w->xwin) {
        set_frame_hints(d, w);
        XFlush(d);
      }
      break;
    case GWL_EXSTYLE:
      w->ex_style = DWORD(value);
      if (Display* d = display_for_windows(); d && w->xwin) {
        set_state_hints(d, w, w->zoomed, was_above);
        XFlush(d);
      }
      break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_USERDATA: w->user_data = value; break;
    case GWLP_ID: w->id = value; break;
    default: return 0;
  }
  return old;
}

HWND GetParent(HWND h) {
  rec_ref w = find(h);
  return w ? w->parent : nullptr;
}

BOOL ShowWindow(HWND h, int cmd) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  bool was = w->visible, was_zoomed = w->zoomed, was_iconic = w->iconic;
  bool show = cmd != SW_HIDE;
  w->iconic = cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED;
  if (cmd == SW_SHOWMAXIMIZED) w->zoomed = true;
  if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) w->zoomed = w->iconic = false;
  if (Display* d = display_for_windows(); d && w->xwin && (w->zoomed != was_zoomed || w->iconic != was_iconic)) {
    set_state_hints(d, w, was_zoomed, w->ex_style & WS_EX_TOPMOST);
    if (w->iconic && !was_iconic && w->visible) XIconifyWindow(d, w->xwin, DefaultScreen(d));
    XFlush(d);
  }
  if (show != was) {
    w->visible = show;
    if (show) w->style |= WS_VISIBLE; else w->style &= ~WS_VISIBLE;
    call_proc(h, w, WM_SHOWWINDOW, show, 0);
    if (Display* d = display_for_windows(); d && w->xwin) {
      if (show) XMapWindow(d, w->xwin); else XUnmapWindow(d, w->xwin);
      XFlush(d);
    }
    if (show) InvalidateRect(h, nullptr, TRUE);
  }
  if (show && !(w->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
      !(w->ex_style & WS_EX_NOACTIVATE) && !(w->style & WS_POPUP)) {
    thread_queue& q = my_queue();
    if (q.active != h) {
      q.active = h;
      call_proc(h, w, WM_ACTIVATE, 1, 0);
    }
  }
  return was ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND h, DWORD* process) {
  rec_ref w = find(h);
  if (process) *process = w ? DWORD(getpid()) : 0;
  return w ? w->thread : 0;
}

BOOL IsChild(HWND parent, HWND child) {
  rec_ref w = find(child);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

HWND WindowFromPoint(POINT pt) {
  // the newest top-level window that holds the point (no stacking order is
  // known beyond creation), then its deepest child there
  std::vector<std::pair<HWND, rec_ref>> all;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& [h, w] : reg().windows) all.emplace_back(h, w);
  }
  auto contains = [](window_rec* w, POINT at) {
    POINT o = screen_origin(w);
    return at.x >= o.x && at.y >= o.y && at.x < o.x + width_of(w->rect) && at.y < o.y + height_of(w->rect);
  };
  HWND top = nullptr;
  uint64_t best = 0;
  for (auto& [h, w] : all) {
    if ((w->style & WS_CHILD) || !w->visible || w->destroying || !contains(w, pt)) continue;
    if (!top || w->serial > best) {
      top = h;
      best = w->serial;
    }
  }
  for (HWND at = top; at;) {
    HWND deeper = nullptr;
    if (rec_ref w = find(at))
      for (HWND c : w->children)
        if (rec_ref cw = find(c); cw && cw->visible && contains(cw, pt)) deeper = c;
    if (!deeper) return at;
    at = deeper;
  }
  return nullptr;
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT* out) {
  rec_ref w = find(h);
  if (!w || !out) return FALSE;
  out->flags = 0;
  out->showCmd = !w->visible ? SW_HIDE : w->iconic ? SW_SHOWMINIMIZED : w->zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  out->ptMinPosition = POINT{-1, -1};
  out->ptMaxPosition = POINT{-1, -1};
  out->rcNormalPosition = w->rect;
  return TRUE;
}

UINT MapVirtualKeyW(UINT code, UINT map_type) {
  if (map_type != MAPVK_VSC_TO_VK_EX) return 0;
  switch (code) {
    case 0x2A: return VK_LSHIFT;
    case 0x36: return VK_RSHIFT;
    case 0x1D: return VK_LCONTROL;
    case 0x61: return VK_RCONTROL;  // the right keys' own codes on this platform
    case 0x38: return VK_LMENU;
    case 0x64: return VK_RMENU;
    default: return 0;
  }
}

BOOL IsWindowVisible(HWND h) {
  rec_ref w = find(h);
  return w && w->visible ? TRUE : FALSE;
}
BOOL IsIconic(HWND h) {
  rec_ref w = find(h);
  return w && w->iconic ? TRUE : FALSE;
}
BOOL IsZoomed(HWND h) {
  rec_ref w = find(h);
  return w && w->zoomed ? TRUE : FALSE;
}
BOOL EnableWindow(HWND h, BOOL enable) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  bool was_disabled = !w->enabled;
  w->enabled = enable != FALSE;
  if (w->enabled) w->style &= ~WS_DISABLED; else w->style |= WS_DISABLED;
  return was_disabled ? TRUE : FALSE;
}
BOOL IsWindowEnabled(HWND h) {
  rec_ref w = find(h);
  return w && w->enabled ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND h, HWND, int x, int y, int cx, int cy, UINT flags) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (flags & SWP_NOMOVE) { x = w->rect.left; y = w->rect.top; }
  if (flags & SWP_NOSIZE) { cx = width_of(w->rect); cy = height_of(w->rect); }
  cx = std::max(0, cx);
  cy = std::max(0, cy);
  if (Display* d = display_for_windows(); d && w->xwin) {
    XMoveResizeWindow(d, w->xwin, x, y, unsigned(std::max(1, cx)), unsigned(std::max(1, cy)));
    if (!(w->style & WS_CHILD)) {
      XSizeHints size{};
      size.flags = USPosition | USSize;
      size.x = x;
      size.y = y;
      size.width = cx;
      size.height = cy;
      XSetWMNormalHints(d, w->xwin, &size);
    }
    XFlush(d);
  }
  bool sized = cx != width_of(w->rect) || cy != height_of(w->rect);
  configure(h, w, x, y, cx, cy);
  if (sized) InvalidateRect(h, nullptr, TRUE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetClientRect(HWND h, RECT* out) {
  rec_ref w = find(h);
  if (!w || !out) return FALSE;
  *out = RECT{0, 0, width_of(w->rect), height_of(w->rect)};
  return TRUE;
}

BOOL GetWindowRect(HWND h, RECT* out) {
  rec_ref w = find(h);
  if (!w || !out) return FALSE;
  POINT o = screen_origin(w);
  *out = RECT{o.x, o.y, o.x + width_of(w->rect), o.y + height_of(w->rect)};
  return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* pt) {
  rec_ref w = find(h);
  if (!w || !pt) return FALSE;
  POINT o = screen_origin(w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND h, POINT* pt) {
  rec_ref w = find(h);
  if (!w || !pt) return FALSE;
  POINT o = screen_origin(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

BOOL SetWindowTextW(HWND h, LPCWSTR text) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  w->title = text ? text : u"";
  if (Display* d = display_for_windows(); d && w->xwin && !(w->style & WS_CHILD)) {
    set_x_title(d, w);
    XFlush(d);
  }
  return TRUE;
}

int GetWindowTextW(HWND h, WCHAR* out, int capacity) {
  rec_ref w = find(h);
  if (!w || !out || capacity <= 0) return 0;
  size_t n = std::min(w->title.size(), size_t(capacity - 1));
  std::copy_n(w->title.data(), n, out);
  out[n] = 0;
  return int(n);
}

// --- queue -----------------------------------------------------------------------------------------
namespace {
BOOL post_to(DWORD thread, HWND h, UINT m, WPARAM wp, LPARAM lp) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto it = reg().queues.find(thread);
  if (it == reg().queues.end()) return FALSE;
  thread_queue& q = *it->second;
  {
    std::lock_guard<std::mutex> gq(q.lock);
    q.posted.push_back(MSG{h, m, wp, lp, DWORD(now_ms()), {0, 0}});
  }
  wake(q);
  return TRUE;
}
} // namespace

BOOL PostMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (!h) return post_to(platform::current_thread_id(), nullptr, m, wp, lp);
  rec_ref w = find(h);
  return w ? post_to(w->thread, h, m, wp, lp) : FALSE;
}

BOOL PostThreadMessageW(DWORD thread, UINT m, WPARAM wp, LPARAM lp) {
  if (thread == platform::current_thread_id()) my_queue();  // the caller's own queue exists from now on
  return post_to(thread, nullptr, m, wp, lp);
}

LRESULT SendMessageW(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  uintptr_t result = 0;
  SendMessageTimeoutW(h, m, wp, lp, SMTO_NORMAL, platform::send_message_wait_ms, &result);
  return LRESULT(result);
}

LRESULT SendMessageTimeoutW(HWND h, UINT m, WPARAM wp, LPARAM lp, UINT, UINT timeout_ms, uintptr_t* result) {
  if (result) *result = 0;
  rec_ref w = find(h);
  if (!w) return 0;
  thread_queue& mine = my_queue();
  if (w->thread == mine.id) {
    LRESULT r = call_proc(h, w, m, wp, lp);
    if (result) *result = uintptr_t(r);
    return 1;
  }
  thread_queue* target = nullptr;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    auto it = reg().queues.find(w->thread);
    if (it != reg().queues.end()) target = it->second;
  }
  if (!target) return 0;
  auto s = std::make_shared<sent_rec>();
  s->msg = MSG{h, m, wp, lp, DWORD(now_ms()), {0, 0}};
  {
    std::lock_guard<std::mutex> g(target->lock);
    target->sent.push_back(s);
  }
  wake(*target);
  // The whole time-out is waited: a deadline in whole milliseconds could
  // give up to one early.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> g(target->lock);
  while (!s->done) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // Withdrawn when not taken yet; when it is running the answer is
      // dropped on arrival (the record is shared).
      auto it = std::find(target->sent.begin(), target->sent.end(), s);
      if (it != target->sent.end()) target->sent.erase(it);
      return 0;
    }
    // Messages sent to this thread meanwhile are answered, so that two
    // threads sending to each other do not wait on each other.
    g.unlock();
    run_sent(mine);
    g.lock();
    if (!s->done) target->sent_done.wait_for(g, std::chrono::milliseconds(5));
  }
  if (result) *result = uintptr_t(s->result);
  return 1;
}

void PostQuitMessage(int code) {
  thread_queue& q = my_queue();
  std::lock_guard<std::mutex> g(q.lock);
  q.quit = true;
  q.quit_code = code;
}

BOOL PeekMessageW(MSG* out, HWND window, UINT first, UINT last, UINT remove) {
  if (!out) return FALSE;
  thread_queue& q = my_queue();
  run_sent(q);
  apply_foreign_invalidations(q);
  pump_x(q);
  bool rm = remove & PM_REMOVE;
  if (take_posted(q, out, window, first, last, rm)) return TRUE;
  if (take_timer(q, out, window, first, last, rm)) return TRUE;
  {
    // the quit message comes once nothing posted before it is left
    std::lock_guard<std::mutex> g(q.lock);
    if (q.quit && matches(MSG{nullptr, WM_QUIT, 0, 0, 0, {0, 0}}, nullptr, first, last)) {
      *out = MSG{nullptr, WM_QUIT, WPARAM(q.quit_code), 0, DWORD(now_ms()), {0, 0}};
      if (rm) q.quit = false;
      return TRUE;
    }
  }
  if (take_paint(q, out, window, first, last)) return TRUE;
  return FALSE;
}

BOOL GetMessageW(MSG* out, HWND window, UINT first, UINT last) {
  for (;;) {
    if (PeekMessageW(out, window, first, last, PM_REMOVE)) return out->message == WM_QUIT ? FALSE : TRUE;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLEVENTS);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  thread_queue& q = my_queue();
  u16 text;
  auto found = std::find_if(q.key_texts.begin(), q.key_texts.end(),
                            [&](auto& k) { return k.lparam == msg->lParam && k.time == msg->time; });
  if (found != q.key_texts.end()) {
    text = found->text;
    q.key_texts.erase(q.key_texts.begin(), found + 1);
  } else {
    // keys whose character does not depend on a keyboard layout
    UINT vk = UINT(msg->wParam);
    bool shift = q.keys[VK_SHIFT] & 0x80;
    if (vk >= 'A' && vk <= 'Z') text = char16_t(shift ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !shift) text = char16_t(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
      text = char16_t(vk);
  }
  if (text.empty()) return FALSE;
  UINT m = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  std::lock_guard<std::mutex> g(q.lock);
  size_t at = 0;
  for (char16_t c : text) {
    // right after the key, ahead of anything queued later
    q.posted.insert(q.posted.begin() + long(at++), MSG{msg->hwnd, m, WPARAM(c), msg->lParam, msg->time, msg->pt});
  }
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  rec_ref w = find(msg->hwnd);
  if (!w) return 0;
  thread_queue& q = my_queue();
  q.last_time = msg->time;
  return call_proc(msg->hwnd, w, msg->message, msg->wParam, msg->lParam);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD ms, DWORD) {
  if (count != 0) return DWORD(-1);
  thread_queue& q = my_queue();
  Display* d = display_for_windows();
  bool owns_x = d && reg().x_owner == q.id;
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (!q.posted.empty() || !q.sent.empty() || q.quit) return WAIT_OBJECT_0;
  }
  if (owns_x && XPending(d)) return WAIT_OBJECT_0;
  if (has_paint(q)) return WAIT_OBJECT_0;
  int64_t now = now_ms();
  int64_t due = next_timer_due(q);
  if (due <= now) return WAIT_OBJECT_0;
  int64_t wait = ms == INFINITE ? -1 : int64_t(ms);
  if (due != INT64_MAX) wait = wait < 0 ? due - now : std::min(wait, due - now);
  std::vector<pollfd> fds;
  fds.push_back({q.wake_fd, POLLIN, 0});
  if (owns_x) fds.push_back({ConnectionNumber(d), POLLIN, 0});
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (int fd : reg().wait_fds) fds.push_back({fd, POLLIN, 0});
  }
  int r = poll(fds.data(), fds.size(), int(std::min<int64_t>(wait, INT32_MAX)));
  uint64_t drained;
  while (read(q.wake_fd, &drained, sizeof drained) > 0) {
  }
  if (r > 0) return WAIT_OBJECT_0;
  // a timer that fell due while waiting is input too
  return next_timer_due(q) <= now_ms() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !name[0]) return 0;
  std::lock_guard<std::mutex> g(reg().lock);
  auto& v = reg().registered;
  for (size_t i = 0; i < v.size(); ++i)
    if (same_name(v[i], name)) return UINT(0xC000 + i);
  if (v.size() >= 0x4000) return 0;
  v.emplace_back(name);
  return UINT(0xC000 + v.size() - 1);
}

DWORD GetMessageTime() { return my_queue().last_time; }

// --- hooks -------------------------------------------------------------------------------------------------
HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE, DWORD thread) {
  thread_queue& q = my_queue();
  if (id != WH_MSGFILTER || !proc || (thread != 0 && thread != q.id)) return nullptr;
  q.hooks.push_back(std::make_unique<hook_rec>(hook_rec{proc}));
  return reinterpret_cast<HHOOK>(q.hooks.back().get());
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  thread_queue& q = my_queue();
  for (auto it = q.hooks.begin(); it != q.hooks.end(); ++it)
    if (reinterpret_cast<HHOOK>(it->get()) == hook) {
      q.hooks.erase(it);
      return TRUE;
    }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wp, LPARAM lp) {
  thread_queue& q = my_queue();
  for (size_t i = q.hooks.size(); i-- > 0;)
    if (reinterpret_cast<HHOOK>(q.hooks[i].get()) == hook) return i > 0 ? q.hooks[i - 1]->proc(code, wp, lp) : 0;
  return 0;
}

BOOL CallMsgFilterW(MSG* msg, int code) {
  thread_queue& q = my_queue();
  if (q.hooks.empty()) return FALSE;
  return q.hooks.back()->proc(code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}

// --- timers --------------------------------------------------------------------------------------------------
uintptr_t SetTimer(HWND h, uintptr_t id, UINT ms, TIMERPROC proc) {
  thread_queue& q = my_queue();
  if (h && !find(h)) return 0;
  int64_t interval = std::max<int64_t>(10, ms);
  if (!h) {
    // a thread timer: a given id that exists is replaced, else a new id
    bool known = std::any_of(q.timers.begin(), q.timers.end(), [&](auto& t) { return !t.window && t.id == id; });
    if (!known) id = q.next_thread_timer++;
  }
  for (auto& t : q.timers)
    if (t.window == h && t.id == id) {
      t.interval = interval;
      t.due = now_ms() + interval;
      t.proc = proc;
      return h ? 1 : id;
    }
  q.timers.push_back(timer_rec{h, id, interval, now_ms() + interval, proc});
  return h ? 1 : id;
}

BOOL KillTimer(HWND h, uintptr_t id) {
  thread_queue& q = my_queue();
  auto it = std::find_if(q.timers.begin(), q.timers.end(), [&](auto& t) { return t.window == h && t.id == id; });
  if (it == q.timers.end()) return FALSE;
  q.timers.erase(it);
  return TRUE;
}

// --- scroll bars -----------------------------------------------------------------------------------------------------
int SetScrollInfo(HWND h, int bar, const SCROLLINFO* info, BOOL) {
  rec_ref w = find(h);
  if (!w || !info || info->cbSize != sizeof(SCROLLINFO) || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  auto& b = w->bars[bar];
  if (info->fMask & SIF_RANGE) {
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
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b.pos;
  return TRUE;
}

// --- hot keys --------------------------------------------------------------------------------------------------------
namespace {

int grab_error = 0;
int note_grab_error(Display*, XErrorEvent* e) {
  grab_error = e->error_code;
  return 0;
}

// The lock keys (caps lock, num lock) in every combination, so that a hot
// key works whatever their state.
constexpr unsigned lock_variants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

} // namespace

BOOL RegisterHotKey(HWND h, int id, UINT modifiers, UINT vk) {
  if (!find(h)) return FALSE;
  unsigned x_mods = ((modifiers & MOD_SHIFT) ? ShiftMask : 0) | ((modifiers & MOD_CONTROL) ? ControlMask : 0) |
                    ((modifiers & MOD_ALT) ? Mod1Mask : 0) | ((modifiers & MOD_WIN) ? Mod4Mask : 0);
  unsigned keycode = 0;
  Display* d = display_for_windows();
  if (d) {
    KeySym sym = platform::keysym_from_vk(vk);
    keycode = sym ? XKeysymToKeycode(d, sym) : 0;
    if (!keycode) return FALSE;
  } else if (!vk) {
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& k : reg().hot_keys) {
      if (k.window == h && k.id == id) return FALSE;  // the id is taken
      if (k.vk == vk && (k.modifiers & 0xF) == (modifiers & 0xF)) return FALSE;  // the key is taken
    }
  }
  if (d) {
    // another program may hold the key: the server refuses the grab
    XSync(d, False);
    grab_error = 0;
    auto previous = XSetErrorHandler(&note_grab_error);
    for (unsigned lock : lock_variants) XGrabKey(d, int(keycode), x_mods | lock, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (grab_error) {
      for (unsigned lock : lock_variants) XUngrabKey(d, int(keycode), x_mods | lock, DefaultRootWindow(d));
      XFlush(d);
      return FALSE;
    }
  }
  std::lock_guard<std::mutex> g(reg().lock);
  reg().hot_keys.push_back({h, id, modifiers, vk, keycode, x_mods});
  return TRUE;
}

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
  if (Display* d = display_for_windows(); d && found.keycode) {
    for (unsigned lock : lock_variants) XUngrabKey(d, int(found.keycode), found.x_mods | lock, DefaultRootWindow(d));
    XFlush(d);
  }
  return TRUE;
}

// --- input method contexts ---------------------------------------------------------------------------------------
HIMC ImmGetContext(HWND h) { return find(h) ? reinterpret_cast<HIMC>(h) : nullptr; }

BOOL ImmReleaseContext(HWND h, HIMC context) { return find(h) && context == reinterpret_cast<HIMC>(h) ? TRUE : FALSE; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* out, DWORD bytes) {
  rec_ref w = find(reinterpret_cast<HWND>(context));
  if (!w) return IMM_ERROR_GENERAL;
  if (index == GCS_CURSORPOS) return w->composition_caret;
  const u16* text = index == GCS_COMPSTR ? &w->composition : index == GCS_RESULTSTR ? &w->result : nullptr;
  if (!text) return IMM_ERROR_GENERAL;
  DWORD need = DWORD(text->size() * sizeof(char16_t));
  if (!out || bytes == 0) return LONG(need);  // the size asked for
  DWORD n = std::min<DWORD>(need, DWORD(bytes - bytes % sizeof(char16_t)));
  std::memcpy(out, text->data(), n);
  return LONG(n);
}

BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD) {
  HWND h = reinterpret_cast<HWND>(context);
  rec_ref w = find(h);
  if (!w || action != NI_COMPOSITIONSTR || index != CPS_COMPLETE || !w->composing) return FALSE;
  const u16 text = w->composition;
  // The method's own preedit is dropped: the text is committed here.
  if (w->xic) {
    if (char* dropped = Xutf8ResetIC(w->xic)) XFree(dropped);
  }
  if (!text.empty()) platform::ime_commit(h, text.data(), text.size());
  platform::ime_end_composition(h);
  return TRUE;
}

BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
  rec_ref w = find(reinterpret_cast<HWND>(context));
  if (!w || !form) return FALSE;
  // where the method shows its own window, it goes to the caret
  if (w->xic && (reg().xim_style & XIMPreeditPosition)) {
    XPoint spot{short(form->ptCurrentPos.x), short(form->ptCurrentPos.y)};
    XVaNestedList attrs = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(w->xic, XNPreeditAttributes, attrs, nullptr);
    XFree(attrs);
  }
  return TRUE;
}

// --- attention -------------------------------------------------------------------------------------------------
BOOL FlashWindowEx(const FLASHWINFO* info) {
  if (!info || info->cbSize != sizeof(FLASHWINFO)) return FALSE;
  rec_ref w = find(info->hwnd);
  if (!w) return FALSE;
  bool was = w->urgent;
  w->urgent = info->dwFlags != FLASHW_STOP;
  // the window manager shows attention by the urgency hint
  if (Display* d = display_for_windows(); d && w->xwin && !(w->style & WS_CHILD)) {
    XWMHints* hints = XGetWMHints(d, w->xwin);
    XWMHints fresh{};
    XWMHints* h = hints ? hints : &fresh;
    if (w->urgent) h->flags |= XUrgencyHint;
    else h->flags &= ~XUrgencyHint;
    XSetWMHints(d, w->xwin, h);
    if (hints) XFree(hints);
    // and by the window state desktops show attention by
    const bool above = w->ex_style & WS_EX_TOPMOST;
    set_state_hints(d, w, w->zoomed, above);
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

// --- painting ---------------------------------------------------------------------------------------------------
BOOL InvalidateRect(HWND h, const RECT* rect, BOOL erase) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (w->thread != platform::current_thread_id()) {
    UINT kind = (rect ? 0 : 2) | (erase ? 1 : 0);
    WPARAM wp = rect ? WPARAM(uint32_t(rect->left)) | (WPARAM(uint32_t(rect->top)) << 32) : 0;
    LPARAM lp = rect ? LPARAM(uint64_t(uint32_t(rect->right)) | (uint64_t(uint32_t(rect->bottom)) << 32)) : 0;
    return post_to(w->thread, h, invalidate_message + kind, wp, lp);
  }
  RECT client{0, 0, width_of(w->rect), height_of(w->rect)};
  RECT r = rect ? *rect : client;
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, client.right);
  r.bottom = std::min<LONG>(r.bottom, client.bottom);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  if (w->invalid) rect_union(w->invalid_rect, r);
  else w->invalid_rect = r;
  w->invalid = true;
  w->erase = w->erase || erase;
  return TRUE;
}

BOOL ValidateRect(HWND h, const RECT* rect) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  // a partial validation keeps the whole rectangle invalid unless it covers it
  if (!rect || (rect->left <= w->invalid_rect.left && rect->top <= w->invalid_rect.top &&
                rect->right >= w->invalid_rect.right && rect->bottom >= w->invalid_rect.bottom)) {
    w->invalid = false;
    w->erase = false;
    w->invalid_rect = RECT{};
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND h, RECT* out, BOOL) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (out) *out = w->invalid ? w->invalid_rect : RECT{};
  return w->invalid ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND h) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (w->invalid) call_proc(h, w, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND h, PAINTSTRUCT* ps) {
  rec_ref w = find(h);
  if (!w || !ps) return nullptr;
  ps->rcPaint = w->invalid ? w->invalid_rect : RECT{};
  ps->fErase = w->erase;
  ps->hdc = reinterpret_cast<HDC>(h);
  if (w->erase) {
    w->erase = false;
    call_proc(h, w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0);
  }
  w->invalid = false;
  w->invalid_rect = RECT{};
  return ps->hdc;
}

BOOL EndPaint(HWND h, const PAINTSTRUCT*) {
  rec_ref w = find(h);
  if (!w) return FALSE;
  if (w->surface) cairo_surface_flush(w->surface);
  if (Display* d = display_for_windows(); d && w->xwin) XFlush(d);
  return TRUE;
}

// --- input state ----------------------------------------------------------------------------------------------------
HWND SetCapture(HWND h) {
  thread_queue& q = my_queue();
  HWND old = q.capture;
  if (!find(h)) return old;
  if (old == h) return old;
  q.capture = h;
  if (rec_ref o = find(old)) call_proc(old, o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  if (Display* d = display_for_windows(); d && find(h)->xwin) {
    XGrabPointer(d, find(h)->xwin, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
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
  if (Display* d = display_for_windows()) {
    XUngrabPointer(d, CurrentTime);
    XFlush(d);
  }
  if (rec_ref o = find(old)) call_proc(old, o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return my_queue().capture; }

HWND SetFocus(HWND h) {
  thread_queue& q = my_queue();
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
    if (n->xic) XSetICFocus(n->xic);
    call_proc(h, n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    if (Display* d = display_for_windows(); d && n->xwin && n->visible) {
      XSetInputFocus(d, n->xwin, RevertToParent, CurrentTime);
      XFlush(d);
    }
  }
  return old;
}

HWND GetFocus() { return my_queue().focus; }
HWND GetActiveWindow() { return my_queue().active; }

HWND GetForegroundWindow() { return my_queue().active; }

HWND SetActiveWindow(HWND h) {
  HWND old = my_queue().active;
  return SetForegroundWindow(h) ? old : nullptr;
}

HWND GetWindow(HWND h, UINT cmd) {
  rec_ref w = find(h);
  if (!w || cmd != GW_OWNER || (w->style & WS_CHILD)) return nullptr;
  return find(w->parent) ? w->parent : nullptr;
}

BOOL AdjustWindowRectEx(RECT* r, DWORD, BOOL, DWORD) { return r ? TRUE : FALSE; }

namespace {
// The tooltip of the record, up to its terminating zero (at most 127 units).
u16 tip_text(const NOTIFYICONDATAW* data) {
  size_t n = 0;
  while (n < 127 && data->szTip[n]) ++n;
  return u16(data->szTip, n);
}
}  // namespace

BOOL Shell_NotifyIconW(DWORD message, const NOTIFYICONDATAW* data) {
  if (!data || !find(data->hWnd)) return FALSE;
  Display* d = display_for_windows();
  auto known = [&](registry::tray_icon& t) { return t.window == data->hWnd && t.id == data->uID; };
  if (message == NIM_DELETE) {
    Window gone = 0;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      auto& icons = reg().tray_icons;
      for (auto it = icons.begin(); it != icons.end(); ++it)
        if (known(*it)) {
          gone = it->xwin;
          icons.erase(it);
          break;
        }
    }
    if (!gone) return FALSE;
    if (d) {
      XDestroyWindow(d, gone);
      XFlush(d);
    }
    return TRUE;
  }
  if (message == NIM_MODIFY) {
    Window xwin = 0;
    HICON icon = nullptr;
    u16 tip;
    {
      std::lock_guard<std::mutex> g(reg().lock);
      for (auto& t : reg().tray_icons)
        if (known(t)) {
          if (data->uFlags & NIF_MESSAGE) t.callback = data->uCallbackMessage;
          if (data->uFlags & NIF_ICON) t.icon = data->hIcon;
          if (data->uFlags & NIF_TIP) t.tip = tip_text(data);
          xwin = t.xwin;
          icon = t.icon;
          tip = t.tip;
        }
    }
    if (!xwin) return FALSE;
    if (d) {
      if (data->uFlags & NIF_TIP) name_tray_icon(d, xwin, tip);
      if (data->uFlags & NIF_ICON) paint_tray_icon(d, xwin, icon);
      XFlush(d);
    }
    return TRUE;
  }
  if (message != NIM_ADD || !d) return FALSE;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& t : reg().tray_icons)
      if (known(t)) return FALSE;
  }
  // The tray is the owner of the screen's tray selection; without one the
  // desktop has no notification area.
  const int screen = DefaultScreen(d);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  Window tray = XGetSelectionOwner(d, XInternAtom(d, selection.c_str(), False));
  if (tray == None) return FALSE;
  XSetWindowAttributes a{};
  a.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask;
  Window icon = XCreateWindow(d, RootWindow(d, screen), 0, 0, 24, 24, 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWEventMask, &a);
  // XEmbed: protocol version 0, mapped once docked
  const long info[2] = {0, 1};
  Atom xembed_info = XInternAtom(d, "_XEMBED_INFO", False);
  XChangeProperty(d, icon, xembed_info, xembed_info, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  XEvent dock{};
  dock.xclient.type = ClientMessage;
  dock.xclient.window = tray;
  dock.xclient.message_type = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  dock.xclient.format = 32;
  dock.xclient.data.l[0] = CurrentTime;
  dock.xclient.data.l[1] = 0;  // SYSTEM_TRAY_REQUEST_DOCK
  dock.xclient.data.l[2] = long(icon);
  registry::tray_icon rec;
  rec.window = data->hWnd;
  rec.id = data->uID;
  rec.callback = (data->uFlags & NIF_MESSAGE) ? data->uCallbackMessage : 0;
  rec.xwin = icon;
  if (data->uFlags & NIF_ICON) rec.icon = data->hIcon;
  if (data->uFlags & NIF_TIP) {
    rec.tip = tip_text(data);
    name_tray_icon(d, icon, rec.tip);
  }
  XSendEvent(d, tray, False, NoEventMask, &dock);
  XFlush(d);
  std::lock_guard<std::mutex> g(reg().lock);
  reg().tray_icons.push_back(rec);
  return TRUE;
}

BOOL SetForegroundWindow(HWND h) {
  rec_ref w = find(h);
  if (!w || !w->visible) return FALSE;
  while (w && (w->style & WS_CHILD)) {  // the top-level window of a child
    h = w->parent;
    w = find(h);
  }
  if (!w) return FALSE;
  thread_queue& q = my_queue();
  if (q.active != h) {
    HWND old = q.active;
    q.active = h;
    if (rec_ref o = find(old)) call_proc(old, o, WM_ACTIVATE, WA_INACTIVE, 0);
    call_proc(h, w, WM_ACTIVATE, WA_ACTIVE, 0);
  }
  if (Display* d = display_for_windows(); d && w->xwin) {
    XRaiseWindow(d, w->xwin);
    XFlush(d);
  }
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  thread_queue& q = my_queue();
  HCURSOR old = q.cursor;
  q.cursor = cursor;
  if (Display* d = display_for_windows()) {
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
  Display* d = display_for_windows();
  if (!d) return TRUE;
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  if (XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) *out = POINT{rx, ry};
  return TRUE;
}

short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return (my_queue().keys[vk] & 0x80) ? short(0x8000) : 0;
}

DWORD GetDoubleClickTime() { return 500; }

namespace platform {

DWORD current_thread_id() { return my_queue().id; }

void set_headless(bool on) { reg().headless_forced = on; }

bool window_headless() { return display_for_windows() == nullptr; }

namespace detail {
HWND hwnd_of_x_window(Window x) { return hwnd_of_x(x); }
WPARAM mk_from_state(unsigned state) { return ::mk_from_state(state); }
void handle_window_event(XEvent& e) { handle_x_event(my_queue(), e); }
}  // namespace detail

unsigned long x_window(HWND h) {
  rec_ref w = find(h);
  return w ? w->xwin : 0;
}

cairo_surface_t* window_surface(HWND h) {
  rec_ref w = find(h);
  if (!w) return nullptr;
  if (!w->surface) {
    int width = std::max(1, width_of(w->rect)), height = std::max(1, height_of(w->rect));
    Display* d = display_for_windows();
    if (d && w->xwin)
      w->surface = cairo_xlib_surface_create(d, w->xwin, w->visual ? w->visual : DefaultVisual(d, DefaultScreen(d)),
                                             width, height);
    else
      w->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  }
  return w->surface;
}

void add_wait_fd(int fd) {
  std::lock_guard<std::mutex> g(reg().lock);
  reg().wait_fds.push_back(fd);
}

void remove_wait_fd(int fd) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto& v = reg().wait_fds;
  v.erase(std::remove(v.begin(), v.end(), fd), v.end());
}

void wake_thread(DWORD thread) {
  std::lock_guard<std::mutex> g(reg().lock);
  auto it = reg().queues.find(thread);
  if (it != reg().queues.end()) wake(*it->second);
}

int run_message_loop(const loop_steps& steps) {
  MSG msg;
  for (;;) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      if (CallMsgFilterW(&msg, 0)) continue;
      if (!steps.pre_translate || !steps.pre_translate(&msg, steps.data)) TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    if (steps.idle) steps.idle(steps.data);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 16, QS_ALLEVENTS | QS_TOUCH | QS_POINTER);
  }
  return int(msg.wParam);
}

namespace {
struct keysym_pair {
  unsigned long sym;
  UINT vk;
};
// Key symbols of the keys that are not letters, digits, F-keys or the
// number pad; the first symbol of a key is the one it types unshifted.
const keysym_pair keysym_table[] = {
      {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
      {XK_KP_Enter, VK_RETURN}, {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
      {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Pause, VK_PAUSE},
      {XK_Caps_Lock, VK_CAPITAL}, {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR},
      {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME}, {XK_Left, VK_LEFT}, {XK_Up, VK_UP},
      {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE},
      {XK_KP_Prior, VK_PRIOR}, {XK_KP_Next, VK_NEXT}, {XK_KP_End, VK_END}, {XK_KP_Home, VK_HOME},
      {XK_KP_Left, VK_LEFT}, {XK_KP_Up, VK_UP}, {XK_KP_Right, VK_RIGHT}, {XK_KP_Down, VK_DOWN},
      {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE}, {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_RWIN},
      {XK_Menu, VK_APPS}, {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT},
      {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE}, {XK_Num_Lock, VK_NUMLOCK},
      {XK_Scroll_Lock, VK_SCROLL}, {XK_semicolon, VK_OEM_1}, {XK_colon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS},
      {XK_plus, VK_OEM_PLUS}, {XK_comma, VK_OEM_COMMA}, {XK_less, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS},
      {XK_underscore, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD}, {XK_greater, VK_OEM_PERIOD},
      {XK_slash, VK_OEM_2}, {XK_question, VK_OEM_2}, {XK_grave, VK_OEM_3}, {XK_asciitilde, VK_OEM_3},
      {XK_bracketleft, VK_OEM_4}, {XK_braceleft, VK_OEM_4}, {XK_backslash, VK_OEM_5}, {XK_bar, VK_OEM_5},
      {XK_bracketright, VK_OEM_6}, {XK_braceright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7},
      {XK_quotedbl, VK_OEM_7},
      // shifted digits keep their key's code
      {XK_exclam, '1'}, {XK_at, '2'}, {XK_numbersign, '3'}, {XK_dollar, '4'}, {XK_percent, '5'},
      {XK_asciicircum, '6'}, {XK_ampersand, '7'}, {XK_asterisk, '8'}, {XK_parenleft, '9'}, {XK_parenright, '0'},
};

void post_ime(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (rec_ref w = find(h)) post_to(w->thread, h, m, wp, lp);
}
} // namespace

void ime_start_composition(HWND h) {
  rec_ref w = find(h);
  if (!w) return;
  w->composing = true;
  w->composition.clear();
  w->composition_caret = 0;
  post_ime(h, WM_IME_STARTCOMPOSITION, 0, 0);
}

void ime_update_composition(HWND h, int first, int length, const char16_t* text, size_t text_length, int caret) {
  rec_ref w = find(h);
  if (!w) return;
  if (!w->composing) ime_start_composition(h);
  // the method's numbers are not trusted: each is kept inside the text
  int size = int(w->composition.size());
  first = std::clamp(first, 0, size);
  length = std::clamp(length, 0, size - first);
  w->composition.replace(size_t(first), size_t(length), text ? u16(text, text_length) : u16());
  w->composition_caret = std::clamp(caret, 0, int(w->composition.size()));
  WPARAM last = w->composition.empty() ? 0 : WPARAM(w->composition.back());
  post_ime(h, WM_IME_COMPOSITION, last, LPARAM(GCS_COMPSTR | GCS_CURSORPOS));
}

void ime_end_composition(HWND h) {
  rec_ref w = find(h);
  if (!w || !w->composing) return;
  w->composing = false;
  w->composition.clear();
  w->composition_caret = 0;
  post_ime(h, WM_IME_ENDCOMPOSITION, 0, 0);
}

void ime_commit(HWND h, const char16_t* text, size_t length) {
  rec_ref w = find(h);
  if (!w || !text || !length) return;
  w->result.assign(text, length);
  if (w->composing) post_ime(h, WM_IME_COMPOSITION, WPARAM(text[length - 1]), LPARAM(GCS_RESULTSTR));
  for (size_t i = 0; i < length; ++i) post_ime(h, WM_CHAR, WPARAM(text[i]), 1);
}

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

} // namespace platform

namespace platform {

namespace {

bool cardinal_property(Display* d, ::Window win, Atom prop, long& out) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, win, prop, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) != Success ||
      !data)
    return false;
  const bool ok = type == XA_CARDINAL && format == 32 && items == 1;
  if (ok) out = *reinterpret_cast<long*>(data);
  XFree(data);
  return ok;
}

} // namespace

bool watch_current_desktop(HWND window) {
  rec_ref w = find(window);
  Display* d = display_for_windows();
  if (!w || !d) return false;
  intern_atoms(d);
  for (HWND h : desktop_watchers())
    if (h == window) return true;
  desktop_watchers().push_back(window);
  XWindowAttributes a{};
  XGetWindowAttributes(d, DefaultRootWindow(d), &a);
  XSelectInput(d, DefaultRootWindow(d), a.your_event_mask | PropertyChangeMask);
  XFlush(d);
  return true;
}

int on_current_desktop(HWND window) {
  rec_ref w = find(window);
  Display* d = display_for_windows();
  if (!w || !d || !w->xwin) return -1;
  intern_atoms(d);
  long desktop = 0, current = 0;
  if (!cardinal_property(d, w->xwin, reg().net_wm_desktop, desktop) ||
      !cardinal_property(d, DefaultRootWindow(d), reg().net_current_desktop, current))
    return -1;
  // 0xFFFFFFFF: shown on every desktop
  return desktop == current || (unsigned long)(desktop) == 0xFFFFFFFFul ? 1 : 0;
}

} // namespace platform
