// What the files of the window layer share (not for use outside
// platform/window): the records of classes, windows, timers, hooks and
// sent messages, the queue of each thread, the one registry that holds
// them, and the steps one part of the layer asks of another.
//
// Ownership and locking. The registry lives to the end of the process
// (windows may outlive static objects); its lock guards the class list, the
// window and queue maps, the registered message names, the added wait
// descriptors, the hot keys and the tray icons. A window record is shared:
// find() holds it, so a window destroyed meanwhile by another thread stays
// readable until the holder lets go. A window's paint state is written only
// by the thread that owns the window (other threads' invalidations travel as
// messages). In a queue, the posted and sent lists are guarded by the
// queue's lock; everything else belongs to its thread.
//
// X connections. Each thread that makes windows has a connection of its
// own (thread_queue::display) on which its windows are made, their events
// read and their input contexts made, so that no thread ever waits on
// another's events: the first such thread takes the process's connection
// (platform::x_display; registry::x_owner names it), and with it the
// process's services whose events come there (tray icons, hot keys, the
// desktop's workspaces); every other thread opens one. A window's record
// keeps its connection (window_rec::display), which any thread may use for
// requests about the window (Xlib locks each connection); only the owning
// thread reads its events. Atoms are the server's, the same on every
// connection.
//
// Without a display, service_display() and every connection are null and
// every X step is skipped by its caller: the records alone carry the
// windows.
#pragma once

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/pl_window.h"
#include "platform/window/pl_window_x.h"

namespace platform::window_private {

using u16 = std::u16string;

// The monotonic clock in milliseconds (message times and timers).
inline int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline int width_of(const RECT& r) { return r.right - r.left; }
inline int height_of(const RECT& r) { return r.bottom - r.top; }
// Grows `into` to hold `r` too.
inline void rect_union(RECT& into, const RECT& r) {
  into.left = std::min(into.left, r.left);
  into.top = std::min(into.top, r.top);
  into.right = std::max(into.right, r.right);
  into.bottom = std::max(into.bottom, r.bottom);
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
  HWND parent = nullptr;  // WS_CHILD: the parent; otherwise the owner
  intptr_t user_data = 0, id = 0;
  RECT rect{};  // in parent coordinates for a child, screen coordinates otherwise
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
  uint64_t serial = 0;       // creation order
  bool sizing_loop = false;  // inside a move-size loop made outside the program
  // The connection the X window was made on (its thread's); null without one.
  Display* display = nullptr;
  Window xwin = 0;
  // Placed by the engine itself, past the window manager: a window made as
  // a popup. A top-level window that takes WS_POPUP later (a frame drawn by
  // its document) stays a frame to the desktop.
  bool override_redirect = false;
  Visual* visual = nullptr;  // a window of its own visual (layered windows: 32-bit ARGB)
  Colormap colormap = 0;
  HICON icon_big = nullptr, icon_small = nullptr;
  XIC xic = nullptr;       // the input method's context of the window
  bool wants_xic = false;  // a context is made when the window first takes the keyboard
  // the input method's composition: its text and caret; the last result
  u16 composition, result;
  std::vector<BYTE> composition_attributes;  // a byte per unit of the composition
  int composition_caret = 0;
  bool ime_detached = false;         // ImmAssociateContextEx took the context away
  CANDIDATEFORM candidates[4] = {};  // the last candidate form of each index
  // Where typing happens as the input method was last told (its spot, in
  // the X window's coordinates), and the spot asked for since (in client
  // coordinates), told once the thread is back in its loop (tell_spots):
  // the engine places the candidate window more than once for one caret
  // move, and each telling waits for the method's answer.
  bool spot_told = false, spot_asked = false;
  XPoint spot{};
  POINT spot_wanted{};
  bool composing = false;
  cairo_surface_t* surface = nullptr;
  // A strip at the top of a top-level window, above its client area (a
  // menu bar's): client coordinates start below it.
  int top_inset = 0;
  std::vector<HWND> children;
  // A child window inside another program's X window (its parent handle
  // is then that window's foreign handle): the parent's X window and its
  // size as last told, and the window's distances to the parent's right
  // and bottom edges, which it keeps while the parent is sized.
  Window foreign_parent = 0;
  SIZE parent_size{};
  SIZE far_margins{};
  // The embedder that took the window by the XEmbed protocol (the window
  // its XEMBED_EMBEDDED_NOTIFY names; 0: none): it sizes and maps the
  // window and hands it the keys; whether it has given them and not taken
  // them back.
  Window embedder = 0;
  bool embed_focused = false;
  // Whether the X window selects the keys (a child of a plain parent does
  // only while it holds the X focus: pl_window_embed.cpp).
  bool keys_selected = true;
};

// The X events every window of the layer selects.
constexpr long window_event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                                   PointerMotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                                   EnterWindowMask | LeaveWindowMask;

// The client area's height: the window's less the strip above it.
inline int client_height(const window_rec* w) { return std::max(0, height_of(w->rect) - w->top_inset); }

struct timer_rec {
  HWND window;
  uintptr_t id;
  int64_t interval;
  int64_t due;
  TIMERPROC proc;
};

// A timer set or killed for one of the thread's windows by another thread:
// the thread that owns the window applies it to its own timers, in the
// order the edits were made, the next time it looks at its queue.
struct timer_edit {
  bool kill;
  timer_rec timer;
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
  // The thread's X connection (see the top of the file): null until its
  // first window, and headless; the process's or one of its own
  // (own_display), closed with the queue.
  Display* display = nullptr;
  bool own_display = false;
  // Whether the keyboard's group and layout changes are selected on the
  // connection (watch_keyboard).
  bool keyboard_watched = false;
  // The descriptors the thread's loop waits on besides its wake-up
  // (platform::add_wait_fd from this thread; guarded by the registry's
  // lock).
  std::vector<int> wait_fds;
  // The descriptor a program that runs its own loop watches
  // (platform::loop_descriptor: an epoll set of the wake-up, the X
  // connection, the added descriptors and the timer below), -1 until it
  // asks; the timer that the set reports when the next work falls due;
  // whether the X connection is in the set yet (the thread reads X events
  // only from its first window on). Closed with the queue.
  int host_set = -1;
  int host_timer = -1;
  bool host_set_has_x = false;
  std::mutex lock;
  std::condition_variable sent_done;
  std::deque<MSG> posted;
  // Shared with the sender, which may stop waiting before the answer comes.
  std::deque<std::shared_ptr<sent_rec>> sent;
  bool quit = false;
  int quit_code = 0;
  std::vector<timer_edit> timer_edits;
  // owner-thread state
  std::vector<timer_rec> timers;
  // Since when a paint has waited (now_ms; 0: none waits): one that has
  // waited long comes before the timers, so windows whose timers are
  // always due still paint.
  int64_t paint_waiting_since = 0;
  uintptr_t next_thread_timer = 1;
  std::vector<std::unique_ptr<hook_rec>> hooks;  // oldest first
  HWND capture = nullptr, focus = nullptr, active = nullptr, mouse_window = nullptr;
  // The X focus left one of the thread's windows in the batch of events
  // being read: where it went is asked once the batch is read.
  bool focus_left = false;
  // Another program has the desktop's focus (deactivate_for_desktop): a
  // window shown meanwhile is not made active, so that it stays inactive
  // until the desktop gives it the focus and it hears its activation then.
  bool focus_elsewhere = false;
  HCURSOR cursor = nullptr;
  DWORD last_time = 0;
  // When the thread last looked at its queue (now_ms): at the queue's
  // making, then at every PeekMessageW and MsgWaitForMultipleObjects.
  int64_t looked_at = 0;
  // What the thread's loop did (platform::loop_counts).
  uint64_t idle_steps = 0;
  uint64_t waits = 0;
  // The key and button state as of the input message the thread took last
  // (what GetKeyState answers), and as of the last input read from X: X
  // events are read in batches, so a release can be read before the
  // messages of the keys pressed with it are handled, and a shortcut would
  // then look like plain typing.
  uint8_t keys[256] = {};
  uint8_t arrived_keys[256] = {};
  // The arrived state each queued input message was posted with, oldest
  // first; guarded by the lock. Taking the message makes it current.
  // What the server said of a key: its symbol, code, modifier state and
  // text (all zero and empty for other input).
  struct x_key {
    unsigned long keysym = 0;
    unsigned keycode = 0;
    unsigned state = 0;
    u16 text;
    u16 value;  // the key's value as web pages read it (key_value)
  };
  struct key_snapshot {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    DWORD time;
    std::array<uint8_t, 256> keys;
    x_key key;
  };
  std::deque<key_snapshot> key_snapshots;
  // The key message taken last and what the server said of it.
  UINT taken_key_message = 0;
  LPARAM taken_key_lparam = 0;
  DWORD taken_key_time = 0;
  x_key taken_key;
  // the thread's caret (CreateCaret)
  HWND caret_window = nullptr;
  POINT caret_pos{};
  int caret_width = 0, caret_height = 0;
  // The text of key presses read from X and not yet translated, oldest
  // first: X events are read in batches, so several presses can wait in the
  // queue at once.
  struct key_text {
    LPARAM lparam;
    DWORD time;
    u16 text;
  };
  std::deque<key_text> key_texts;
  // The key presses the input method filtered and has neither answered nor
  // given back, oldest first: the method answers them in order, so when it
  // composes or commits, the oldest was its own, and the window hears it as
  // VK_PROCESSKEY before the composition's messages. Keys typed faster than
  // the method answers wait here together; a key the method took without
  // a word is heard at its next answer. At most max_filtered_keys wait (the
  // oldest goes).
  struct filtered_key {
    unsigned keycode = 0;
    unsigned state = 0;
    Time time = 0;
    int root_x = 0, root_y = 0;
  };
  static constexpr size_t max_filtered_keys = 64;
  std::deque<filtered_key> filtered;
  // The windows whose input-method spot was asked for and not yet told.
  std::vector<HWND> spot_windows;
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
  bool headless_forced = false;
  // The thread whose windows use the process's connection and that reads
  // its events (the first to make a window; 0 before, and once it ended).
  DWORD x_owner = 0;
  Atom wm_protocols = 0, wm_delete = 0, net_wm_name = 0, utf8_string = 0;
  Atom net_wm_window_type = 0, type_normal = 0, type_dialog = 0, type_utility = 0, type_popup = 0, state_attention = 0,
       net_wm_desktop = 0, net_current_desktop = 0;
  Atom net_wm_state = 0, state_max_vert = 0, state_max_horz = 0, state_above = 0, state_hidden = 0, motif_wm_hints = 0,
       net_wm_icon = 0, net_wm_pid = 0;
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
};

// The one registry of the process.
registry& reg();

// The record of a window, held: a window destroyed meanwhile on another
// thread leaves its record alive until the caller lets it go. It reads as
// the record's address where a helper takes one.
struct rec_ref : std::shared_ptr<window_rec> {
  using std::shared_ptr<window_rec>::shared_ptr;
  rec_ref(std::shared_ptr<window_rec> p) : std::shared_ptr<window_rec>(std::move(p)) {}
  operator window_rec*() const { return get(); }
};

// --- windows (pl_window.cpp) ------------------------------------------------------------------
// The record of a live window; null for null and for a destroyed one.
rec_ref find(HWND h);
// The process's X connection, for the services whose events come there
// (tray icons, hot keys, the desktop's hints on the root window) and for
// what any connection may ask (the screen, atoms); null when headless (no
// display, or platform::set_headless).
Display* service_display();
// The thread's connection, opened with its first window (see the top of
// the file); null when headless.
Display* thread_display(thread_queue& q);
// The connection of the window's X window; null when it has none.
inline Display* display_of(const window_rec* w) { return w ? w->display : nullptr; }
// Another program's window (FindWindowW's handles): the handle of its X
// window and back, whether an X window exists (asked without letting an
// error through), whether the window exists, and the one message it takes
// (WM_SYSCOMMAND SC_CLOSE).
HWND foreign_handle(Window xid);
Window foreign_xid(HWND h);
bool x_window_exists(Display* d, Window xid);
bool foreign_window_exists(HWND h);
BOOL post_to_foreign_window(HWND h, UINT m, WPARAM wp);
// The window's origin on the screen (the sum of its ancestors' origins).
POINT screen_origin(window_rec* w);
// Where a child's X window sits in its parent's: its rectangle moved below
// the strip the parent keeps above its client area.
int x_top_of(window_rec* w);
// The window's procedure, else the default one.
LRESULT call_proc(HWND h, window_rec* w, UINT m, WPARAM wp, LPARAM lp);

// --- windows inside another program's (pl_window_embed.cpp) -----------------------------------
// Whether the window is a child of another program's window: the top of
// its chain of windows in this layer, as a top-level window is.
inline bool embedded_root(const window_rec* w) { return (w->style & WS_CHILD) && w->foreign_parent; }
// The top of the window's chain: its top-level window, or the child of
// another program's window it is inside (itself, for either); `h` becomes
// its handle. Null for an unknown window.
rec_ref top_of(HWND& h);
// A child window being made inside another program's X window: false when
// the handle names no X window that exists (then no window is made);
// else the parent's X window and size go to the record, and an empty
// rectangle (CW_USEDEFAULT) becomes the parent's whole area.
bool adopt_foreign_parent(window_rec* w, HWND parent, int& x, int& y, int& width, int& height);
// Its X window was made: the protocol's property (_XEMBED_INFO, not yet
// mapped) and the parent's size changes, selected.
void embed_x_window_made(Display* d, window_rec* w);
// Shown or hidden: the protocol's flag follows (the embedder maps it).
void embed_shown(Display* d, window_rec* w);
// The program placed or sized the window: its distances to the parent's
// far edges are taken again.
void embed_placed(window_rec* w);
// Its screen origin, asked of the server (the parent's place is another
// program's).
POINT embedded_screen_origin(Display* d, window_rec* w);
// The window goes: the parent's events are let go when no other window
// is inside it.
void embed_window_gone(Display* d, window_rec* w);
// SetFocus of a window inside one an embedder took: the keys are asked of
// it (XEMBED_REQUEST_FOCUS) rather than taken; true when the window is
// such, whatever the answer.
bool embed_asks_focus(Display* d, window_rec* top);
// A child of a plain parent (no embedder) selects the keys only while it
// holds the X focus, so that a key typed with the pointer over it while
// the parent's program has the focus goes past it to that program: the
// selection follows (nothing for any other window).
void plain_child_keys(window_rec* top, bool selected);
// Another program's parent window was sized (its ConfigureNotify): the
// windows inside it follow; an XEmbed message to one of the layer's
// windows. True when the event was either.
bool embed_event(thread_queue& q, XEvent& e);

// --- queue and loop (pl_window_queue.cpp) -----------------------------------------------------
// The calling thread's queue, made on first use (it goes with the thread).
thread_queue& my_queue();
// Wakes the queue's thread out of its wait.
void wake(thread_queue& q);
// Posts to the queue of a thread by its id and wakes it; FALSE when that
// thread has no queue.
BOOL post_to(DWORD thread, HWND h, UINT m, WPARAM wp, LPARAM lp);
// The same with the message's own time and point.
BOOL post_to(DWORD thread, const MSG& msg);
// Applies the timer edits other threads made for this thread's windows.
void apply_timer_edits(thread_queue& q);
// The earliest due time of the thread's timers (now_ms; INT64_MAX: none).
int64_t next_timer_due(thread_queue& q);
// How long the thread may sleep before it has work (limit ms at most, -1
// none): 0 while a message is posted or sent, X events wait (what Xlib
// held back is sent first), a window waits for its paint or a timer is
// due; else until the next timer, within the limit.
int64_t queue_wait_ms(thread_queue& q, int64_t limit);
// Empties the queue's wake-up descriptor.
void drain_wake(thread_queue& q);
// One turn of a loop: a message taken and handled as the loop handles it
// (the message-filter hooks, the pre-translation, translation, dispatch),
// the quit message taken (`msg` holds it), or nothing to take.
enum class loop_turn { dispatched, quit, empty };
loop_turn take_turn(const loop_steps& steps, MSG& msg);
// The loop's idle step, counted (platform::loop_counts).
void run_idle_step(const loop_steps& steps);
// The added descriptor joins (leaves) the thread's set, when it has one
// (platform::loop_descriptor). Under the registry's lock.
void host_set_add(thread_queue& q, int fd);
void host_set_remove(thread_queue& q, int fd);
// Closes the thread's set and its timer (the queue's end).
void close_host_set(thread_queue& q);

// --- the keyboard focus (pl_window_input.cpp) -------------------------------------------------
// The thread's focus moves to the window (nullptr: to none): the window
// that had it hears WM_KILLFOCUS, the new one WM_SETFOCUS. With
// `ask_server` the X focus is asked for as well (SetFocus); without, the
// server has given it already (its FocusIn) and is not asked again, since
// asking would answer each FocusIn with a new one and two windows whose
// FocusIn events cross would take the focus from each other for ever.
// Returns the window that had the focus.
HWND move_thread_focus(thread_queue& q, HWND h, bool ask_server);

// --- X event translation (pl_window_events.cpp) -----------------------------------------------
// Reads every X event waiting on the thread's connection and hands each to
// the windows; nothing before the thread's first window.
void pump_x(thread_queue& q);
// A window's new rectangle, as X reports it or the program sets it: the
// record takes it, a window surface follows the size, and the procedure
// hears WM_SIZE and WM_MOVE for what changed.
void configure(HWND h, window_rec* w, int x, int y, int width, int height);

// --- desktop hints (pl_window_hints.cpp) ------------------------------------------------------
// Interns the layer's atoms once for the process (one round trip; any
// connection serves, atoms are the server's); every thread that calls it
// finds them all set.
void intern_atoms(Display* d);
// What the window manager is told of a top-level window: its type, whether
// it draws a frame and whether it may be sized.
void set_frame_hints(Display* d, window_rec* w);
// The window's state (maximized, kept above, minimized, asking for
// attention) as _NET_WM_STATE; a mapped window also asks a running manager
// for the changes since `was_zoomed` and `was_above`.
void set_state_hints(Display* d, window_rec* w, bool was_zoomed, bool was_above);
// The window's icons as _NET_WM_ICON (deleted when it has none).
void set_icon_hint(Display* d, window_rec* w);
// The window's title as its X name (_NET_WM_NAME in UTF-8 and WM_NAME).
void set_x_title(Display* d, window_rec* w);
// Whose window it is: WM_CLASS with the window class as the instance and
// the program's name as the class (what desktop files match), and the
// process id as _NET_WM_PID beside the host's name as WM_CLIENT_MACHINE,
// which give the id its meaning (EWMH).
void set_owner_hints(Display* d, window_rec* w);
// A change of the desktop's current workspace, told to the receivers of
// the notification service (tell_current_desktop_changed, in
// pl_virtual_desktop.cpp); true when the event was that change.
bool desktop_change_event(XEvent& e);
void tell_current_desktop_changed();

// --- the desktop's settings (pl_desktop_watch.cpp) --------------------------------------------
// Starts listening to the desktop's settings (once, on the first thread
// that reads X events, through its connection; the events and the bus are
// read on that thread alone): the settings manager, the root's resource
// database, the accessibility bus's screen reader.
void watch_desktop_settings(Display* d);
// An event that may change them: they are read again and the thread's
// top-level windows told what changed (WM_SETTINGCHANGE for the look,
// WM_DPICHANGED for the resolution); true when the event was one of these.
bool desktop_settings_event(XEvent& e);
// What the accessibility bus said meanwhile, told the same way.
void poll_desktop_settings();

// --- input method (pl_window_ime.cpp) ---------------------------------------------------------
// Makes the window's input context when it wants one, on its own thread
// (see the input-method file for why it waits until then).
void ensure_input_context(HWND h, window_rec* w);
// Whether the event belongs to the connection's input method (then it is
// taken); false without one.
bool input_method_filters(Display* d, XEvent& e);
// Whether the connection's input method is the desktop's (XMODIFIERS).
bool desktop_input_method(Display* d);
// The connection closes: its input method goes first.
void close_input_method(Display* d);
// The oldest key press the method filtered and has not answered was its
// own (it composes or commits now): the window hears it once as WM_KEYDOWN
// with VK_PROCESSKEY. Nothing when no key waits.
void report_process_key(thread_queue& q, HWND h);
// Tells the input method the spot each of the thread's windows asked for
// since, once each, and only where it moved.
void tell_spots(thread_queue& q);

// --- the keyboard (pl_window_keyboard.cpp) ----------------------------------------------------
// The virtual key of the US board's key at a scan code; 0 for none.
UINT scan_virtual_key(unsigned scan);
// The virtual key of a key (its X key code, the event's state and the
// symbol it gives): a key whose shifted or unshifted symbol is a digit is
// that digit; a Latin or function symbol its own key; any other symbol the
// key's Latin symbol in another group of the layout, else the US board's
// key at its place; 0 when nothing gives one.
UINT key_virtual_key(Display* d, unsigned keycode, unsigned state, unsigned long sym);
// The key's value as web pages read it: the text it types (a control
// character's letter under Control), else the key's name ("Enter", "End",
// "Shift", "Dead", "F5"); "Unidentified" for a key of neither.
u16 key_value(unsigned long sym, const u16& text);
// Selects the keyboard's group and layout changes on the thread's
// connection, once.
void watch_keyboard(thread_queue& q);
// A change of the keyboard's group or layouts: the focus window (else the
// active one) hears WM_INPUTLANGCHANGE with the new layout; true for
// every XKB event.
bool keyboard_event(thread_queue& q, XEvent& e);

// --- tray (pl_window_tray.cpp) ----------------------------------------------------------------
// An exposure or a click of a tray icon's window; true when the event was
// one of the icons'.
bool tray_icon_event(thread_queue& q, XEvent& e);

// --- window services (pl_window_services.cpp) -------------------------------------------------
// A key press on the root window is a grabbed hot key: it is posted as
// WM_HOTKEY to its window's thread; true for every key press on the root.
bool hot_key_event(XEvent& e);

// --- painting (pl_window_paint.cpp) -----------------------------------------------------------
// Applies the invalidations other threads posted to this thread's windows.
void apply_foreign_invalidations(thread_queue& q);

// --- the program's end (pl_window_ending.cpp) -------------------------------------------------
// Whether the program's end asked the loop of `thread` to end (its WM_QUIT is
// posted); false for thread 0.
bool loop_end_waits(DWORD thread);

}  // namespace platform::window_private
