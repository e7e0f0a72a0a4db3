// html::headless_view: a view whose window is kept in memory, for programs
// and tests that run documents without a display server.
//
// - The window: a client size the caller sets, 96 pixels per inch unless
//   told otherwise, and every invalidated rectangle recorded. attach_window
//   gives it a native handle of its own and enters it in the view registry,
//   which then holds it: only a view made on the heap and held by handles
//   may be attached (destroy_window detaches it again).
// - Time: a headless_clock the caller advances; the view's clock and its
//   window timers read it, and nothing sleeps. A timer fires inside pump()
//   once the clock has reached it.
// - Work: functors posted to the view (also from other threads) and idle
//   tasks run only when the owner calls pump(); pump() also runs the due
//   timers, the asynchronous dispatcher's pending work and one of its
//   tasks, as a turn of the UI thread's loop does.
// - Loading: a synchronous loader that answers every request at once from
//   a fixture folder (a relative URL, or a file: URL inside the folder);
//   anything outside it fails with status 404. Answered requests go through
//   the view's request delivery.
// - Diagnostics: every line the view outputs is captured in order.
// - Painting: into the graphics the owner sets, if any; element refreshes
//   reach the invalidated rectangles through the view's refresh.
// - Updates: element updates are kept in a queue (the strongest kind per
//   element) until take_updates() takes them. The queue holds the elements
//   weakly, as a view that updates in turn would soon let go of them: an
//   element no one else holds leaves the queue, there being nothing to
//   update.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/html/events/html_clipboard.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"

namespace html {

// Milliseconds that move only when told to.
// It may also stand for the calendar: set_wall_time fixes
// tool::date_time::now (process-wide) to a UTC instant that advances with
// the clock, until the clock goes.
class headless_clock : public tool::resource {
 public:
  explicit headless_clock(uint64_t start_ms = 0) : now_ms(start_ms) {}
  ~headless_clock() override;
  uint64_t now() const { return now_ms; }
  void advance(uint64_t ms);
  // Today and now for tool::date_time: the UTC instant in ticks.
  void set_wall_time(int64_t utc_ticks);

 private:
  uint64_t now_ms;
  bool wall_time_set = false;
  int64_t wall_ticks = 0;
};

// Keeps every diagnostic a view outputs.
class debug_capture : public view_debug_output {
 public:
  void output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) override {
    lines.push(debug_message{subsystem, severity, tool::ustring(text)});
  }
  // Every captured text joined, as UTF-8.
  tool::string text() const;
  tool::array<debug_message> lines;
};

class headless_view : public view {
 public:
  // The size is the client size.
  explicit headless_view(sizei size = sizei(800, 600));
  ~headless_view() override;
  // Gives the window a handle unique in the process and registers it;
  // answers the handle.
  uintptr_t attach_window();

  // --- the window -----------------------------------------------------------------------
  void set_client_size(sizei sz) { on_size(sz); }
  // The monitor's work area every rectangle is on (screen coordinates).
  recti work_area = recti(0, 0, 1920, 1080);
  recti get_screen_box() override { return work_area; }
  void invalidate(const recti& r) override;
  tool::array<recti> invalidations;
  int get_window_state() override { return shown ? WINDOW_SHOWN : WINDOW_HIDDEN; }
  bool show_window(int state) override;
  bool get_visibility_state() override { return shown; }
  // How often the window was asked to repaint at once.
  void update_window() override { ++window_updates; }
  int window_updates = 0;
  bool destroy_window() override;
  bool destroyed = false;

  // --- popup windows ---------------------------------------------------------------------
  // A popup window is a record in memory (html::popup): a transient one
  // (type 1) for a tooltip, else a popup window, listed in `popups` and
  // placed by calling `place`, its rectangle kept as its placement. With
  // `refuse_popups` none is made (null).
  iwindow* create_popup_window(element* e, element* anchor, std::function<recti()> place,
                               const popup_request& rq) override;
  bool refuse_popups = false;
  int popup_windows_made = 0;

  // --- painting ---------------------------------------------------------------------------
  // The graphics paint draws into: the one the owner gives (none by
  // default, and then paint draws nothing).
  tool::handle<gool::graphics> graphics;
  gool::graphics* get_graphics() override { return graphics.ptr(); }

  // --- the pointer ---------------------------------------------------------------------------
  // Where the test puts the pointer (client coordinates); the window's
  // client area starts at the screen origin.
  pointi cursor_position;
  pointi get_cursor_position() override { return cursor_position; }
  bool is_point_over_view(pointi screen) override {
    return screen.x >= 0 && screen.y >= 0 && screen.x < client_size.x && screen.y < client_size.y;
  }
  void set_cursor(gool::cursor* c) override { cursor = c; }
  tool::handle<gool::cursor> cursor;

  // --- focus notices ---------------------------------------------------------------------
  // What a platform window tells the accessibility service and the input
  // method, recorded in order.
  void on_focus_changed(element* e, bool entered) override;
  void enable_ime(bool on) override { ime_calls.push(on); }
  struct focus_notice {
    tool::weak_handle<element> e;
    bool entered;
  };
  tool::array<focus_notice> focus_notices;
  tool::array<bool> ime_calls;

  // --- time -------------------------------------------------------------------------------
  uint64_t get_ticks() override { return clock->now(); }
  // Starts (or restarts) a window timer that is due `ms` after now.
  void set_timer(uint64_t id, uint32_t ms);
  void kill_timer(uint64_t id);
  // Arms the animation timer (id 0, every 10 ms) when it is not running.
  bool request_animation_frame() override;
  bool has_timer(uint64_t id) const;
  // A window timer came due; the view's animation timer (id 0) steps the
  // animations, the idle timer runs the idle step, element timer uids go
  // to on_timer, any other id is the owner's.
  virtual void on_window_timer(uint64_t id);
  // The view's timers and idle turns on the injected clock: element timers
  // are window timers named by their uid (at least 10 ms apart); an idle
  // request starts the 10 ms idle timer, or at a pile-up posts the idle
  // message, which the next pump() delivers at once.
  void set_window_timer(uint32_t uid, uint32_t ms, uint32_t* platform_state) override;
  void schedule_idle() override;
  bool idle_message_posted = false;
  int idle_requests = 0;
  tool::handle<headless_clock> clock;
  tool::array<uint64_t> fired_timers;

  // --- work -------------------------------------------------------------------------------
  // Runs posted functors, a posted idle message, due timers (each once per
  // call, in due order), idle tasks, the dispatcher's pending work and one
  // of its tasks; answers how many pieces of work ran.
  int pump();
  // A task for the next pump(); it stays queued while it answers true.
  void add_idle_task(std::function<bool()> task);
  void post_wakeup() override { ++wakeups; }
  int wakeups = 0;
  // SVG files decode at once unless a test asks for decoding off the
  // thread (whose results then arrive in a later pump()).
  bool decodes_images_off_thread() override { return off_thread_decodes; }
  bool off_thread_decodes = false;

  // --- loading ----------------------------------------------------------------------------
  // The folder the loader answers from ("" answers nothing).
  tool::ustring fixture_folder;
  bool load_data(request* rq, bool synchronous) override;
  bool request_now(request* rq, bool wait) override;
  bool request_data(request* rq) override;
  using view::request_data;
  // A waiting request's turn: the pump runs, then `request_turn` when set,
  // else the clock moves on 1 ms (nothing else moves time here).
  void run_request_turn() override;
  std::function<void()> request_turn;

  // --- outgoing drags -----------------------------------------------------------------------
  // The platform drag is recorded: what was dragged, from where, with
  // which picture; `drag_mode_result` (when not 0) is written back as the
  // mode, `drag_answer` is the answer, and `during_drag` runs while the
  // drag is on (a test drops inside it).
  struct drag_record {
    tool::handle<clipboard::data> data;
    uint32_t mode = 0;
    tool::weak_handle<element> source;
    tool::handle<gool::image> image;
    pointi offset;
    bool in_drag_drop = false;
  };
  bool start_platform_drag(clipboard::data* d, uint32_t& mode, element* source, gool::image* img,
                           pointi offset) override;
  tool::array<drag_record> drags;
  bool drag_answer = true;
  uint32_t drag_mode_result = 0;
  std::function<void()> during_drag;
  // Loads the file (relative to the fixture folder) as the view's document,
  // through the request delivery; false when it could not be read.
  bool load_file(const tool::string& name);
  // Fills the request from the fixture folder: true with status 200 and
  // the bytes, else status 404.
  virtual bool serve(request* rq);
  // The URL of a file of the fixture folder.
  tool::string url_of(const tool::string& name) const;

  // --- updates ----------------------------------------------------------------------------
  void add_to_update(element* e, update_kind kind) override { request_update(e, kind); }
  void request_update(element* e, update_kind kind) override;
  bool absorb_change(element* e, uint32_t mask) override { return true; }
  element* popup_owner_of(element* popup) override { return nullptr; }
  tool::resource* script_host() override { return host; }
  // Takes the queued updates; the strongest kind per element.
  struct pending_update {
    tool::handle<element> e;
    int kind;
  };
  tool::array<pending_update> take_updates();
  int queued_updates() const;

  // --- diagnostics -----------------------------------------------------------------------
  tool::handle<debug_capture> debug_lines;

  tool::handle<tool::resource> host;

 protected:
  struct window_timer {
    uint64_t id;
    uint64_t due;
    uint32_t period;
  };
  tool::array<window_timer> timers;
  tool::array<std::function<bool()>> idle_tasks;
  struct queued_update {
    tool::weak_handle<element> e;
    int kind;
  };
  tool::array<queued_update> updates;
  tool::hash_table<uintptr_t, int> update_slots{64};  // element address -> its entry in `updates`
  bool shown = true;
};

}  // namespace html
