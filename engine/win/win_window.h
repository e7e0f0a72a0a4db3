// mswin::window: the platform side of every top-level or child window that
// shows a document. It is a script-enabled view (dvjs::xview) whose native
// window belongs to the class "N-CORAL-CHILD" (or to a back end's own class
// whose procedure calls process_message).
//
// Creating one. A window is made for a native window while that window is
// being created: its WM_CREATE (or WM_INITDIALOG) reaches process_message,
// which asks the application object for the engine window
// (application::create_window_object with the creation parameters) and
// attaches the handle. So the whole creation entry is:
//
//   HWND h = mswin::create_window(ex_style, style, x, y, w, h, parent, title);
//   tool::handle<mswin::window> w = mswin::window_from_hwnd(h);
//
// WS_CHILD makes a child window (type 4), anything else a frame window
// (type 5); a parent of the calling thread that has an engine window
// becomes the parent view. The engine window lives until its native window
// is destroyed (WM_DESTROY detaches it and drops its document).
//
// Messages. window_proc is the class procedure: process_message turns a
// message into view calls and reports through `handled` whether the
// default procedure must still run. While a message is handled the window
// is the thread's current view and is held alive.
//
// Timers: -84 runs the view's idle work every 10 ms while it has some,
// -86 steps animations every 10 ms while some run; view timers use their
// own ids (set_window_timer). "DravinIdle" runs the idle work at once: it
// is posted instead of the timer when work piles up.
//
// The code is split by concept: win_window.cpp (the window's life) and,
// beside it, win_window_state.cpp, _input, _services, _paint and _proc (the
// message step).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/base/html_host_call.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/win/win_dd_target.h"
#include "engine/win/win_direct_manipulation.h"
#include "engine/win/win_popup.h"
#include "engine/xdomjs/window/xview.h"
#include "platform/window/pl_window.h"

namespace mswin {

class window_controls;

// The accessibility notices of a behavior event's command word: the UI
// Automation event id (0: none) and whether it is raised on the target's
// own provider rather than the window's root, and the WinEvent raised on
// the target (0: none). The codes 2, 5, 6 ("input" kinds), 4 and 23
// ("change"), 8 ("popupready": a menu-start notice on a MENU element),
// 9 ("popupdismissed"), 10 and 29 (focus), 21 ("contentchange"), 28 (on
// the element, a WinEvent only for a live region), 144 and 145 (collapse,
// expand) and 152 ("complete"); the handled bit gives the same notices,
// but code 23 handled gives none; any other word gives none.
struct accessibility_notice {
  int uia_event = 0;
  bool on_element = false;
  DWORD win_event = 0;
};
accessibility_notice accessibility_notice_of(uint32_t command_word, bool is_menu, bool is_live_region);

// The dialog program's argument vector for a file dialog of the mode (see
// window::ask_file_name): "zenity --file-selection", "--multiple" with a
// line break as separator for mode 1, "--save --confirm-overwrite" for mode
// 2, the title, the starting file, one "--file-filter=label | patterns" a
// filter.
tool::array<tool::string> file_dialog_arguments(int mode, const tool::ustring& caption, const tool::ustring& initial,
                                                const tool::ustring& filter);
// The same dialog as kdialog's argument vector ("--getopenfilename",
// "--multiple --separate-output" for mode 1, "--getsavefilename" for 2,
// "--getexistingdirectory" for 3, a folder dialog), the title first, then
// the start (or "."), then the filters as "patterns|label" lines.
tool::array<tool::string> kdialog_arguments(int mode, const tool::ustring& caption, const tool::ustring& initial,
                                            const tool::ustring& filter);
// "label|patterns|label|patterns" as (label, patterns) pairs, the patterns
// split at ";"; a label without patterns after it is dropped.
std::vector<std::pair<std::string, std::vector<std::string>>> file_dialog_filters(const tool::ustring& filter);
// What the user and the debug output are told where no file dialog can run.
extern const char missing_dialog_text[];
// A file dialog of the mode (3: a folder, starting in `initial`) through the
// desktop's ways in turn: the portal, zenity, kdialog. The owner (may be
// null) is disabled meanwhile and the calling thread's queue runs. The
// paths chosen; `missing` is set when none of the ways is there, which the
// debug output then says (a warning).
std::vector<std::string> run_file_dialog(HWND owner, int mode, const tool::ustring& caption,
                                         const tool::ustring& initial, const tool::ustring& filter, bool& missing);

// --- process-wide registrations --------------------------------------------------------------
// The class atom of "N-CORAL-CHILD" (0 while unregistered) and the numbers
// of the registered messages "DravinWhois", "DravinIdle" and
// "DravinTrayCallback" (taken once with the first registration).
extern ATOM child_class_atom;
extern UINT msg_whois, msg_idle, msg_tray_callback;
// The answer of an engine window to "DravinWhois".
constexpr LRESULT WHOIS_ANSWER = 175;
// Timer ids of every window.
constexpr uintptr_t IDLE_TIMER_ID = uintptr_t(-84), ANIMATION_TIMER_ID = uintptr_t(-86);

// With true: registers the three messages and the class (true when the
// class exists; a second call does nothing). With false: unregisters the
// class; true.
bool register_child_class(bool on);

// Creates a native window of the child class and so its engine window;
// null when either could not be made.
HWND create_window(DWORD ex_style, DWORD style, int x, int y, int width, int height, HWND parent,
                   const char16_t* title);

class window;
// The engine window registered for a native window, or null.
tool::handle<window> window_from_hwnd(HWND h);

// The element that stands for a window of the view's thread (the root of
// its document), asked with "DravinWhois"; null for a window of another
// thread or one that is not an engine window.
html::element* find_element_by_window(html::view* v, HWND h);

// The thread's message hook (installed on first use): it offers every
// message the loop takes to the popup filter of each registered engine
// window, newest first; the first that redirects it to its owner ends the
// round.
HHOOK message_hook();
// Removes the hook once no view is registered.
void release_message_hook();
// Moves a mouse message of another window to the view's window, its point
// mapped into the view's client area; false when it is the view's already.
bool redirect_mouse_message(html::view* v, MSG* m);
// Paints the area with the element's background colour (white when it has
// none): what a window shows until a back end draws the document.
void paint_background(HWND h, html::view* v, html::element* e, const RECT& area);

// --- coordinates and input words --------------------------------------------------------------
// The screen point a window-relative point counts from: the client area's
// origin when `client`, else the window rectangle's. A minimized or hidden
// window counts from its restored placement.
POINT window_origin(HWND h, bool client);
// Mirrors x (client width - x + 1) in a right-to-left window.
void mirror_x_for_rtl(HWND h, POINT& pt);
// A point relative to the window (its client area when `client`, else its
// whole rectangle) to the screen, and back. A minimized or hidden window
// counts from its restored placement.
void client_to_screen(HWND h, POINT& pt, bool client);
void screen_to_window_point(HWND h, POINT& pt, bool client);
// The modifier word of the engine (CONTROL 1, SHIFT 2, ALT 4, right SHIFT
// 8, a Windows key 0x10, extended key 0x20): from the keys' state now
// (with 0x40 for pen and touch input), and as queued with the message.
uint32_t key_state_now(LPARAM lp);
uint32_t key_state_queued(LPARAM lp);
// Hit codes of the sizing borders (HTLEFT .. HTBOTTOMRIGHT).
bool is_sizing_border_hit(LRESULT code);
// The engine key code of a virtual key (left and right modifiers told
// apart); 0 when the engine has none.
int16_t translate_key_code(WPARAM vk, LPARAM lp);
// The engine's sizing-edge code (keypad layout) of a WMSZ_ edge.
int sizing_edge_code(WPARAM edge);

// A host's hook on a window's messages: (window, message, wParam, lParam,
// the hook's value, out handled: non-zero when the hook handled it) ->
// the message's result when handled.
using window_delegate = intptr_t (*)(HWND h, UINT m, WPARAM wp, LPARAM lp, void* param, int32_t* handled);

// Offers the message to the host's hook at the engine's edge: an exception
// the hook lets out ends there (html::host_call), as a message it did not
// handle.
inline LRESULT call_window_delegate(window_delegate hook, HWND h, UINT m, WPARAM wp, LPARAM lp, void* param,
                                    int32_t* handled) {
  bool answered = false;
  const LRESULT r = html::host_call<LRESULT>("a window's message delegate", 0, [&] {
    const LRESULT answer = LRESULT(hook(h, m, wp, lp, param, handled));
    answered = true;
    return answer;
  });
  if (!answered) *handled = 0;
  return r;
}

// What an engine window is made from.
struct window_params {
  uint16_t type = html::WINDOW_FRAME;  // 4 child, 5 frame
  tool::handle<html::view> parent;
  bool rtl = false;
  bool direct_composition = false;
  // wParam 0xC0DADEFA at creation, or the engine API's creation flag 0x400.
  bool host_marker = false;
  // The engine API's creation flag 0x20, kept for the window's consumers;
  // nothing on this platform changes with it.
  bool glassy = false;
  // The engine API's creation flags 0x40 (the window is made layered) and
  // 0x200 (the view's debug mode).
  bool layered = false;
  bool debug = false;
  // What a frame or dialog window's creation reads (mswin::frame::create):
  // the title, the rectangle (nulls read as 0; used only when both width
  // and height are positive, then of the client area when
  // `client_coordinates`), the owner (the parent view's window unless
  // `detached`, else `parent_hwnd`), the styles, the host's hook and its
  // value, and whether the loop ends with this window.
  tool::ustring caption;
  tool::int_v x, y, width, height;
  bool client_coordinates = false;
  bool detached = false;
  HWND parent_hwnd = nullptr;
  window_delegate delegate = nullptr;
  void* delegate_param = nullptr;
  DWORD style = WS_OVERLAPPEDWINDOW, ex_style = 0;
  bool main_window = false;
};

class window : public dvjs::xview, public html::drop_target<window> {
 public:
  explicit window(const window_params& p);
  ~window() override;
  // Once the window's object is destroyed, with the view, documents and
  // script objects it held, the process owes the sweep that gives back
  // what they freed (owe_sweep, win_close_turns.h).
  void finalize() override;

  // --- the window procedure ------------------------------------------------------------------
  static LRESULT window_proc(HWND h, UINT m, WPARAM wp, LPARAM lp);
  static LRESULT process_message(HWND h, UINT m, WPARAM wp, LPARAM lp, bool* handled);

  HWND handle() const { return reinterpret_cast<HWND>(get_hwnd()); }

  // --- geometry ---------------------------------------------------------------------------------
  html::pointi get_window_position() override;
  html::pointi get_client_position() override;
  html::pointi get_cursor_position() override;
  bool get_cursor_pos(html::pointi& out) override;
  html::sizei get_client_size() override;
  html::sizei get_window_size() override;
  void invalidate(const html::recti& r) override;
  void update_window() override;
  int get_system_metric(int which) override;
  // Elements show their scrollbars in a window.
  bool shows_scrollbars() override { return true; }
  int scrollbar_thickness(bool vertical) override;
  // The resolution of the window's monitor, read again after each reset
  // (settings and display changes reset it).
  gool::geom::size_t<int> get_ppi() override;

  // --- the handle -------------------------------------------------------------------------------
  void on_attach(uintptr_t h) override;
  void on_detach(uintptr_t h) override;
  // Asks the window to close (WM_CLOSE; `unconditional` false lets the
  // document refuse). False without a document or handle; a child window
  // answers true and stays: its host hears the request
  // (tell_host_of_child_close).
  virtual bool request_close(bool unconditional);
  // The host's callback hears that the document asked for the child
  // window's close (DV_CHILD_CLOSE_REQUEST), from the loop: posted to the
  // view, told unless the window is gone by then.
  void tell_host_of_child_close();
  // The engine's close request (window command 1 with state 0): a close
  // the document may refuse.
  bool request_close() override { return request_close(false); }
  // The X window id: what a host on this platform takes screenshots of,
  // reparents and sends input to.
  bool query_native_handle(uint32_t* cell) override;
  bool destroy_window() override;
  // The window's accepted close waits for a later turn of the thread's
  // loop (win_close_turns.h): it is hidden and its idle and animation
  // timers stop; the window procedure then runs no timer and no second close
  // request until the window is destroyed.
  void wait_for_close_turn();
  bool close_waits = false;
  // Drops the document and per-document state of a closing window: the
  // windows of its child views are destroyed first (all of them for the
  // main window, else those that are not independent), then the drop
  // target is revoked and the manipulation part detached.
  virtual void reset();
  // The steps that follow the native window's creation: the window
  // becomes a drop target and attaches its manipulation part. Run once per
  // native window.
  virtual void apply_window_params();
  // --- size limits, aspect ratio, activation and focus ---------------------------------------------
  // A size with both sides non-zero becomes the limit, any other makes it
  // undefined (the window manager's and WM_GETMINMAXINFO's limits then stay
  // alone); true. get_ answers false while undefined.
  bool set_min_size(html::sizei s) override;
  bool set_max_size(html::sizei s) override;
  bool get_min_size(html::sizei& out) override;
  bool get_max_size(html::sizei& out) override;
  // The ratio kept while the user drags an edge; undefined when not set.
  void set_aspect_ratio(tool::float_v r) override { aspect_ratio = r; }
  tool::float_v get_aspect_ratio() override { return aspect_ratio; }
  tool::float_v aspect_ratio;
  // Shown unless minimized or hidden.
  bool is_shown();
  bool is_minimized() { return minimized.is_defined() && minimized.val(); }
  // The version code here is the newest the engine knows.
  bool is_recent_platform() { return true; }
  // Brings the window to the front (true) or just activates it; false
  // without a native window.
  bool activate(bool to_foreground) override;
  // The native window takes the keyboard focus first when an element is
  // to get it, the window is shown and has not the focus yet.
  bool set_focus_element(html::element* e, uint32_t cause, bool forced) override;
  // An enabled, shown window comes to the foreground when an element is
  // given the focus by the program (not forced).
  bool set_focus(html::element* e, uint32_t cause, bool forced) override;
  // The focus change asks for the input method or not (an editable
  // element's focus notice asks for it).
  void enable_ime(bool on) override { update_input_method(on); }

  // Offered the styles of a frame about to be made; this class leaves
  // them alone.
  virtual void adjust_window_styles(DWORD& style, DWORD& ex_style) {}
  // The window's kind for the script side: 1 ordinary and frame windows
  // (a dialog answers 2).
  virtual int window_kind() { return 1; }
  // The window kind, but 0 for a child or popup window.
  int view_kind() override { return is_child || is_popup_type() ? 0 : window_kind(); }
  // Shows the window normally and paints it at once; false without a
  // native window.
  virtual bool show();
  // Runs the window as a modal dialog over the windows of its parent
  // views (disabled meanwhile: they take no mouse or key input) until it is
  // destroyed or hidden; false without a native window or for one of zero
  // size, else whether a script gave a close value. The dialog takes the
  // keys, its initial focus set unless its document focused an element;
  // the thread's own loop runs nested meanwhile, and the owner is active
  // again afterwards. A quit message met meanwhile is posted again.
  virtual bool do_modal();
  // While a modal dialog over it runs (the native window disabled), the
  // view takes no mouse input.
  bool is_input_blocked() override;
  // Moves the window where the document asked and marks it placed.
  void place_window(const html::recti& r);
  // The window's first rectangle once its document loaded: its rectangle
  // now (the document's size attributes are read by the view).
  virtual html::recti calc_window_box();
  bool placed = false;
  // The margins of the standard frame around the client area (none for a
  // frame the document draws); the view's placements go through
  // set_window_rect, which moves the window.
  html::recti window_rect_from_client() override;
  bool set_window_rect(const html::recti& r, bool client) override;
  // Posts the close request (the window's handle as its argument unless
  // forced); a child window closes nothing. True with a native window.
  bool close_window(bool forced) override;
  bool enable_native_window(bool on) override;
  // The platform drag loop of the view's outgoing drags
  // (html::drop_target::do_drag).
  bool start_platform_drag(html::clipboard::data* d, uint32_t& effect, html::element* source, gool::image* img,
                           html::pointi hot_spot) override;

  // --- state and frame --------------------------------------------------------------------------
  int get_window_state() override;
  bool show_window(int state) override;
  // Follows the platform's placement after sizing and showing.
  void track_window_state();
  // Whether the user may resize the window: the resizable setting, else
  // FRAME_WINDOW by default, and false when either root attribute
  // "resizeable" or "window-resizable" says false. Cached in the setting.
  bool is_resizable() override;
  // Stores the setting; the window's sizing frame follows it.
  bool set_resizable_flag(bool on) override;
  // The switches are style bits of the native window; setting one answers
  // true, with or without a native window. Topmost is also a place in the
  // stacking order (SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST): the
  // window rises, and the desktop keeps it above the others.
  bool is_topmost() override;
  bool is_minimizable() override;
  bool is_maximizable() override;
  bool set_topmost(bool on) override;
  bool set_minimizable(bool on) override;
  bool set_maximizable(bool on) override;
  int get_frame_type() override { return frame_type; }
  // Types 1-4 draw their own frame: frame controls (win_window_controls.h)
  // join the window-level behaviors in place of any "window-frame" one and
  // take the system's caption off; 0 gives the standard styles back.
  // Without a document the frame stays as it is and the answer is false;
  // any type outside 1-4 is the standard frame. The desktop composition
  // follows (update_dwm_frame), then the view gets its client size again.
  bool set_frame_type(int type) override;
  tool::handle<window_controls> frame_controls;
  // The desktop composition's part of a frame type: type 4 extends the
  // frame into the client area by a pixel each side, type 2 takes that
  // back when `active_type` says a custom frame is in effect, type 3 asks
  // the desktop to render the non-client area and extends the frame by one
  // pixel on the left (that call's result is the answer); other types do
  // nothing. False when DwmExtendFrameIntoClientArea cannot be bound.
  bool update_dwm_frame(int type, int active_type);
  // The extended frame's margins of 1 (on) or 0 (off) each side, where the
  // desktop composition's function can be bound.
  void extend_frame_into_client(bool on);
  // After a state change: an extended frame (type 4) keeps its margins
  // while shown normally and drops them while maximized.
  void after_show(int state);
  // The window's WS_EX_LAYERED follows the flag, which the window keeps.
  void set_layered(bool on) override;
  // The element whose "sys-menu-bar" behavior gives the window its menu
  // bar; null without one.
  tool::handle<html::element> menu_bar_element;
  // A WM_COMMAND: the menu bar's behavior routes it to the chosen item;
  // false without a menu bar or when no item holds the command.
  bool handle_menu_command(WPARAM wp, LPARAM lp);
  tool::ustring get_window_caption() override;
  bool set_window_caption(const tool::ustring& text) override;
  // The window's icons from an image: a bitmap at its own size as both
  // icons, any other image (a vector one) drawn at 48 pixels for the small
  // and at 256 for the big one; null removes both. False without a native
  // window or when no icon could be made of the image (nothing changes).
  bool set_window_icon(gool::image* img) override;
  gool::image* get_window_icon() override { return window_icon.ptr(); }
  // Whether the window is on the desktop's current workspace
  // (_NET_WM_DESKTOP against _NET_CURRENT_DESKTOP); undefined without a
  // native window or when the desktop tells neither.
  tool::byte_v is_on_active_space() override;
  // Moves the window (a client rectangle is the window's own here: the
  // desktop's frame lies outside the native window), first without and
  // then with repainting.
  bool move_window(const html::recti& r, bool client) override;
  using dvjs::xview::move_window;
  // A script subscribing to "spacechange" switches the application's
  // workspace notifications on (application::enable_virtual_desktops); a
  // change reaches every view's on_space_change.
  void note_subscribed_name(const tool::ustring& name) override;
  bool is_active();
  bool is_window_active() override { return is_active(); }

  // --- dialogs and nested loops (win_window_dialogs.cpp) ------------------------------------------------
  // The file dialog: mode 0 opens one file, 1 several, 2 saves (asking
  // before it overwrites); `filter` is "label|patterns|label|patterns"
  // (patterns separated by ";"); a saved name without an extension gets
  // `default_extension` (null: none). The paths chosen, as the desktop
  // gives them; empty when cancelled or when the desktop has no dialog
  // (no portal, zenity or kdialog). The window is disabled meanwhile and its
  // queue keeps running; a quit met there ends the dialog and goes back on
  // the queue.
  tool::array<tool::ustring> ask_file_name(int mode, const tool::ustring& caption, const tool::ustring& initial,
                                           const char16_t* default_extension, const tool::ustring& filter);
  // The folder dialog, starting in `path`: true with `path` the folder
  // chosen; false when cancelled or without a dialog program.
  bool ask_folder(const tool::ustring& caption, tool::ustring& path);
  // Whether the last file or folder dialog found no way to run at all.
  bool file_dialogs_missing() const override { return file_dialogs_missing_; }
  // One step or one nested loop of the queue for the view: mode 0 waits for
  // one message or completed asynchronous I/O (run as the idle step runs
  // it; a message there then is handled), 1 takes one if there is one, 2 takes all there are, 3 runs
  // with the mouse captured until the primary button goes up (`ok` true) or
  // Escape is pressed or the captured element lets go (`ok` false), 4 runs
  // the view's pending asynchronous work. False when the window, its
  // document or its life is gone, for another mode, or when a quit was met
  // (it goes back on the queue).
  bool run_event_loop(int mode, bool& ok) override;

  // --- drag images (win_window_drag_images.cpp) ------------------------------------------------------
  // The pictures of a drag of the image (compose_drag_images,
  // win_drag_images.h) with the system arrow and the built-in sign images
  // "dravin:icon-copy-sign.png" and "dravin:icon-none-sign.png", read
  // through the window's own requests (a sign that does not load is left
  // out). `offset`, the mouse point in the image, becomes the mouse point
  // in the pictures. When the arrow has no pixels, all three are the image
  // itself and the offset stays.
  void make_drag_images(gool::image* img, html::pointi& offset, tool::handle<gool::image>& plain,
                        tool::handle<gool::image>& copy, tool::handle<gool::image>& none);
  void get_drag_images(gool::image* img, gool::geom::point_t<int>& offset, tool::handle<gool::image>& normal,
                       tool::handle<gool::image>& copy, tool::handle<gool::image>& no_drop) override {
    make_drag_images(img, offset, normal, copy, no_drop);
  }

  // --- media ----------------------------------------------------------------------------------------
  // Fills the view's media variables with what the desktop and the window
  // report (win_window_media.cpp): "width"/"height" (the client size, else
  // the screen's), "min-"/"max-" sizes, "aspect-ratio", "monitors",
  // "device-width"/"device-height" (the work area), "device-aspect-ratio"
  // (1.0 for a work area of no height), the orientations, "color",
  // "color-index" (-1 for 32 bits), the resolutions in dpi and dpcm, the
  // input devices, accessibility, animations, "composition-supported" and
  // the theme ("ui-blurbehind", "ui-ambience", "ui-accented-window-
  // decoration", from the registry where the desktop tells).
  void evaluate_media() override;
  // The variables are filled afresh before the documents hear of the change.
  bool update_media() override;
  void set_doc(html::document* d) override;
  // The desktop moves the window with the pointer (a press on a caption
  // the document draws); false when it cannot.
  bool start_window_move() override { return handle() && platform::begin_window_move(handle()); }

  // --- input --------------------------------------------------------------------------------------
  void set_capture(html::element* e) override;
  void release_capture(html::element* e) override;
  void set_cursor(gool::cursor* c) override;
  // The hover check at the cursor: the element under it, or null when the
  // cursor is over no window of this view.
  html::element* update_hover_from_cursor(html::pointi& pt);
  bool is_point_over(int x, int y);
  bool is_point_over_view(html::pointi screen) override { return is_point_over(screen.x, screen.y); }
  // The focus came from another window, or went to a hosted child window.
  bool on_focus_from(HWND from);
  // Past the last (before the first) tab stop of a window inside an
  // embedder the keys go back to the embedder (platform::embed_focus_next)
  // rather than around to the first (last) stop; inside another program's
  // plain window, to the parent when the host's callback answers
  // DV_CHILD_FOCUS_LEAVING with 1.
  bool on_focus_wrap(bool forward) override;
  bool focus_hosting_element(HWND to);

  // --- scroll bars ------------------------------------------------------------------------------
  html::pointi get_scroll_info();
  bool is_h_scrollable(bool& scrollable);
  bool is_v_scrollable(bool& scrollable);

  // --- window services ----------------------------------------------------------------------------
  // A hot key (engine key code and key-state bits) that reaches the window
  // wherever the focus is; the id, or 0 when the key has no virtual key or
  // is taken.
  uint32_t register_hotkey(uint32_t id, uint32_t key, uint32_t modifiers) override;
  bool unregister_hotkey(uint32_t id) override;
  // The native scroll bars' range and page (the client width or height);
  // `size` gets the client size after; true when the other side changed.
  bool set_h_scroll_info(int min, int max, bool always_shown, html::sizei& size);
  bool set_v_scroll_info(int min, int max, bool always_shown, html::sizei& size);
  void set_scroll_pos(int x, int y);
  // Asks for the user's attention: 0 stop, 1 the task bar, 2 everywhere.
  bool request_attention(int mode) override;
  // The work area of the window's monitor (the primary one's size for the
  // work-area size).
  html::recti get_screen_box() override;
  html::sizei get_work_area_size();

  // The notification-area icon with its tooltip: false when the desktop
  // has no notification area. Clicks come back as "DravinTrayCallback".
  bool show_tray_icon(const tool::ustring& tip);
  // The same with a picture: the image drawn at 64 x 64 (null keeps the
  // window's own icon as the picture).
  bool show_tray_icon(gool::image* img, const tool::ustring& tip) override;
  // Removes it (true in every case).
  bool remove_tray_icon() override;
  // Puts a shown icon back after the desktop's tray came back; false when
  // none is shown.
  bool update_tray_icon();
  tool::ustring tray_tip;

  // --- loading ----------------------------------------------------------------------------------
  // Answers the request from the sources that answer at once (archives,
  // the host, built-in resources, data: URLs, local files) without
  // delivering it: the caller delivers. A URL of the network is left
  // pending and delivered when it arrives; false then, and on failure.
  bool request_now(html::request* rq, bool wait) override;
  // Modules and other script resources come the same way, waited for.
  bool load_data(html::request* rq, bool synchronous) override { return request_now(rq, true); }

  // --- timers and idle work -----------------------------------------------------------------------
  void schedule_idle() override;
  void set_window_timer(uint32_t uid, uint32_t ms, uint32_t* platform_state) override;
  // Starts the animation timer; false when it already runs.
  // Arms the 10 ms animation timer when none runs; always true.
  bool request_animation_frame() override;
  void post_wakeup() override;

  // --- popup windows ---------------------------------------------------------------------------
  // Shows the element in a popup window at the rectangle (screen pixels):
  // kind word (low byte the kind: 2 on top, 3 sticky), popup mode, and
  // whether the window is layered. Null when no window could be made.
  popup* create_popup_window(html::element* e, html::element* anchor, const html::recti& screen_box, uint16_t kind_word,
                             int mode, bool transparent);
  // The view's popup window: the element measured and placed by `place`,
  // then shown in a native popup window at that rectangle.
  html::iwindow* create_popup_window(html::element* e, html::element* anchor, std::function<html::recti()> place,
                                     const html::popup_request& rq) override;
  // Destroys the record's native window, which then forgets the record
  // (a record without one is forgotten at once).
  void close_popup_window(html::iwindow* w) override;
  // The record of the view's list that shows the element, as this
  // window's popup.
  popup* popup_of_element(html::element* e);
  // The open popup of the native window; null also for a detached one.
  popup* find_popup_by_hwnd(HWND h);
  // The popup's native window went: the view forgets its record, if it
  // still lists it.
  void forget_popup(popup* p);
  // Closes every popup of the window, those anchored nowhere too.
  void close_every_popup();
  // Closes every popup but `keep` and those that hold its element.
  void close_other_popups(popup* keep);
  html::element* popup_window_root_of(html::element* e) override;
  // The newest popup anchored at the element, else a child view's window.
  html::iwindow* window_of_element(html::element* e) override;
  // Places the native windows of the view again, as the update queue's
  // flush, a move of the window and a scroll ask (replace_popups), in two
  // deferred batches: first each window hosted in an element of this view
  // (the embedded windows) goes to the element's box in the client area,
  // shown or hidden as the element is, each stacked after the previous; one
  // whose place and visibility match is left alone. Then each open popup
  // whose element is visible follows its element: laid out first when its
  // layout is not valid, its window moves by the element's move on the
  // screen and grows by its change of size since the last placement
  // ("replace popup l t w h" to the debugger output), its whole area
  // refreshed when the size changed. Nothing is done, and no batch made,
  // for a popup or hosted window already in place, so a flush that moved
  // nothing costs a box per entry. The answer of the last batch (true when
  // there was nothing to place).
  bool replace_popup();
  void replace_popups() override { replace_popup(); }
  // The thread hook's look at a message: mouse input over a popup goes to
  // this window; a press outside every popup closes them all.
  bool popup_message_filter(MSG* m);

  // --- painting -----------------------------------------------------------------------------------
  // WM_PAINT: a running animation takes its step first, and every 16th
  // paint of the thread fires the overdue timers of its views; then,
  // unless the window is closing or a frame is being drawn already, the
  // paint rectangle goes through the window's paint routing
  // (html::iwindow::paint_window).
  virtual void on_paint();
  // Draws the document into a device context the caller gives (what
  // WM_PRINTCLIENT asks for): the window's render with the same arguments.
  virtual bool render_to_dc(uintptr_t dc, const html::recti& r) { return render_window(dc, r); }
  // Drawing outside WM_PAINT, and of one element into a host's graphics,
  // belongs to back ends with windows of their own render targets; these
  // windows answer false.
  virtual bool render_now(html::element* e, bool layer) { return false; }
  virtual bool render_element_to(html::element* e, gool::graphics* gx) { return false; }
  // WM_PRINTCLIENT: the client area into the device context, unless the
  // window's painting is suspended (closing or a frame under way).
  void print_client(uintptr_t dc);
  // Paints the area with the document's background over the class's white:
  // what a window without a back end shows. The back ends' windows paint
  // the document itself.
  bool render_window(uintptr_t dc, const html::recti& r) override;
  bool render_layered(uintptr_t dc, const html::recti& r) override { return render_window(dc, r); }
  // A window without a back end has no graphics.
  gool::graphics* get_graphics() override { return nullptr; }
  // Lets the back end's drawing device go (made again when next needed);
  // a window without a back end has none.
  virtual void release_device() {}
  // The popup object of a new popup window (the back ends make their own
  // kind); null when none can be made.
  virtual popup* create_popup(uint16_t kind_word);

  // --- window events (also offered to a back end) ---------------------------------------------------
  bool on_size_msg(WPARAM kind, LPARAM lp);
  LRESULT on_nc_hit_test(WPARAM wp, LPARAM lp, bool* handled);
  bool on_timer_message(WPARAM id, LPARAM lp);
  LRESULT on_tray_callback(WPARAM wp, LPARAM lp, bool* handled);
  bool on_mouse_down(uint32_t button, WPARAM wp, LPARAM lp);
  bool on_mouse_up(uint32_t button, WPARAM wp, LPARAM lp);
  bool on_mouse_dblclick(uint32_t button, WPARAM wp, LPARAM lp);
  bool on_mouse_move(WPARAM wp, LPARAM lp);
  bool on_mouse_wheel(WPARAM wp, LPARAM lp, bool vertical);
  bool on_scroll_message(bool vertical, WPARAM wp, LPARAM lp);
  // The document's close request; false when a handler refused it.
  bool ask_close(bool by_window);
  // WM_MOVING: the rectangle the user is moving the window to; true when
  // the rule changed it (this window has none).
  virtual bool on_moving(html::recti& r) { return false; }
  // WM_NCCALCSIZE of a top-level window: a frame of type 4 ("extended")
  // takes its whole rectangle as client area (handled when `calc` is set);
  // answers 0.
  LRESULT on_nc_calc_size(WPARAM calc, LPARAM params, bool* handled);
  // WM_GETOBJECT, under the view's lock. While engine option 17 is on, the
  // automation root id (-25) marks an automation client (`uia_client`) and
  // is answered with a new html::accessible_root_provider for the document
  // (handled). Any other request marks an accessibility client
  // (`msaa_client`); the client object id (-4) is
  // answered with the cookie of a new html::accessible for the document
  // (handled); any other id, or no document, answers 0 unhandled, so the
  // default procedure answers.
  LRESULT on_get_object(WPARAM wp, LPARAM lp, bool* handled);

  // The host's callback first; when it declines, a text asks for the
  // on-screen keyboard (show_touch_keyboard) and an empty one closes it
  // (hide_touch_keyboard, win_touch_keyboard.h). True in every case.
  bool ask_callback_command(html::element* e, tool::slice<char16_t> text) override;

  // --- accessibility notices (win_window_accessibility_events.cpp) ------------------------------
  // A behavior event about to be sent, with a target, raises the
  // automation event of accessibility_notice_of once an automation client
  // asked for the root (`uia_client`), then the WinEvent on its target once
  // an accessibility client asked the window for an object (`msaa_client`);
  // a value change first writes "EVENT_OBJECT_VALUECHANGE a" and the
  // element's line to the debugger output.
  void before_send_event(html::event_behavior& evt) override;
  // NotifyWinEvent (event, the window, the client object, the element's
  // unique id); nothing without a native window or element.
  void notify_win_event(DWORD event, html::element* e);
  // The focus entered an element: automation event 20005 on the root, then
  // EVENT_OBJECT_FOCUS for it while an accessibility client asked
  // (notify_focus only when `flag` is true).
  void on_focus_changed(html::element* e, bool entered) override;
  // What changes the accessible tree (children, styles, visibility, an
  // element leaving) is also told to the desktop's accessibility bridge,
  // which answers from the tree again from then on.
  void note_children_changed(html::element* e, uint32_t mask) override;
  void notify_style_changed(html::element* e, html::style* was) override;
  void notify_visibility_changed(html::element* e, bool visible) override;
  void notify_element_detached(html::element* e) override;
  void notify_focus(html::element* e, bool flag);
  void notify_focus_element(html::element* e);
  // The automation event on the window's host provider, or on the
  // element's provider (under a fresh root); nothing unless the automation
  // functions can be bound, a client listens and the id is not 0.
  void raise_root_automation_event(int id);
  void raise_element_automation_event(html::element* e, int id);
  // Set once a client asked the window for an accessibility object (an
  // automation root: `uia_client`), and once the window initialised the
  // object model for an answer.
  bool msaa_client = false;
  bool uia_client = false;
  bool ole_initialized = false;
  // WM_INPUTLANGCHANGE: the locale's name (lParam's low word) goes to the
  // view.
  void on_input_language_message(LPARAM lp);
  // The input method's messages: WM_IME_STARTCOMPOSITION,
  // WM_IME_COMPOSITION (the committed text, then the text being composed
  // with its caret, read from the window's input context) and
  // WM_IME_ENDCOMPOSITION (an open composition ends with empty text).
  // Commits the text being composed as it stands (a click, or the input
  // context going elsewhere, ends the composition).
  void complete_composition();
  void on_ime_start_composition();
  void on_ime_composition(LPARAM what);
  void on_ime_end_composition();
  // WM_IME_SETCONTEXT: whether the window's context is active; an active
  // one gets the caret ready, any composition is completed, and the method
  // is told never to draw its own composition window.
  void on_ime_set_context(WPARAM active, LPARAM show);
  // Gives the input context to the window and puts the method's candidate
  // list at the focus element when `on` (and a focus element exists);
  // otherwise completes any composition and takes the context away, so
  // that nothing is composed for an element that takes no text.
  void update_input_method(bool on);
  // After each paint (the layout then places the caret): while the focus
  // element takes the method's text, a caret that moved puts the candidate
  // list at its new place, so the method's list opens at the caret (methods that draw no
  // composition window of their own place it by the last place told).
  void follow_caret();
  // The candidate list at the caret rectangle (nothing while it is empty):
  // at its top-left corner, then keeping the rectangle clear; the caret the
  // window made follows (lowered by its height for Japanese layouts).
  void place_candidate_window();
  // Chinese and Japanese methods place their lists by the system caret:
  // one is made (1 x 1) the first time, then the list is placed.
  void prepare_ime_caret();
  // The primary language of the keyboard layout (its low 10 bits).
  int ime_language() const { return int(uintptr_t(keyboard_layout) & 0x3FF); }

  // --- fields -----------------------------------------------------------------------------------------
  // Touch panning and zooming (win_direct_manipulation.h): attached once
  // the native window exists, detached with the document.
  direct_manipulation manipulation;
  uintptr_t idle_timer_id = 0;
  uintptr_t anim_timer_id = 0;
  tool::int_v tray_icon_shown;
  // The image of set_window_icon and the icons made of it, and the tray
  // picture's: the platform keeps only the handles, so the window owns
  // them while they are shown and destroys them when replaced or detached.
  tool::handle<gool::image> window_icon;
  HICON icon_small_made = nullptr, icon_big_made = nullptr;
  HICON tray_icon_made = nullptr;
  html::pointi mouse_pos;
  bool scroll_update_guard = false;
  int last_show_cmd = 0;
  tool::int_v minimized;
  tool::int_v full_screen;
  bool is_child = false;
  // What the parent showed under this child window, for back ends that
  // draw it under a document that lets it show through; empty otherwise.
  tool::handle<gool::bitmap> parent_background;
  int frame_type = 0;
  bool in_non_client_mouse = false;
  tool::handle<gool::cursor> cursor;
  html::sizei min_size, max_size;  // undefined while a side is 0
  // The input method's part: the composing flag, the keyboard layout and
  // whether it is an input-method one, the caret the window made for the
  // method, the focus element's caret in window coordinates (empty until
  // known) and whether the window's input context is active.
  bool composing = false;
  bool ime_layout = false;
  HKL keyboard_layout = reinterpret_cast<HKL>(uintptr_t(0x400));
  bool ime_caret_created = false;
  html::recti ime_caret_rect;
  bool ime_context_active = false;
  // The focus element takes the method's text (update_input_method).
  bool ime_for_focus = false;
  tool::int_v focus_by_mouse;
  // Set by the engine to close the window after the current message.
  bool close_requested = false;
  // The creation parameters.
  window_params params;
  // The host's message delegate of a window made through the engine's API:
  // offered every message before the engine (the procedure, its parameter).
  using message_delegate = LRESULT (*)(HWND h, UINT m, WPARAM wp, LPARAM lp, void* param, int32_t* handled);
  message_delegate delegate = nullptr;
  void* delegate_param = nullptr;

  // Runs the view's idle work; kills the idle timer once none is left.
  // Nothing runs while a script's own wait holds the view.
  void run_idle_work();

  // --- a script's own wait (win_window_script_wait.cpp) ----------------------------------------
  // While a wait holds the view (html_script_wait.h), what the window would
  // run for its messages waits too: input (keys, characters, composition,
  // the mouse, scroll bars, commands, hot keys) is kept, at most
  // max_held_messages of it (later ones are dropped), and handed to the
  // window procedure in its order once the wait has ended, from the
  // window's idle work; a paint is taken now and becomes a repaint of the
  // whole window then; a close request ends the wait and is posted again
  // then. True when the message was held.
  static constexpr int max_held_messages = 1024;
  bool hold_for_script_wait(HWND h, UINT m, WPARAM wp, LPARAM lp);
  void on_script_wait_end() override;
  tool::array<MSG> held_messages;
  bool repaint_held = false;
  bool close_held = false;
  WPARAM close_held_wparam = 0;

 protected:
  bool file_dialogs_missing_ = false;
  // A press, release or double click at a client point (mirrored in a
  // right-to-left window).
  bool mouse_button_event(uint32_t cmd, uint32_t button, LPARAM lp);
  static void idle_timer_proc(HWND h, UINT, uintptr_t, DWORD);
  static void animation_timer_proc(HWND h, UINT, uintptr_t, DWORD);
};

}  // namespace mswin
