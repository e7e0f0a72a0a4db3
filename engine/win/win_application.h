// mswin::application: the process's one application object as the
// platform's window layer sees it, and the user-interface thread's message
// loop.
//
// The object is made once, by the first mswin::app(): that reads the
// back-end switches and asks the chosen back end's factory for its
// application (the vector back end's xgl::application, which derives from
// this class; the Direct2D factory answers nothing on this platform).
// Constructing it performs the process-wide registrations in a fixed
// order: the name tables, the standard behaviors, the system-menu
// factories, the window classes and registered messages, the popup
// classes, the "windowed" factory. Its final release undoes them in
// reverse.
//
// run() is the loop: each message passes the message-filter hooks (a
// consumed one is dropped) and the pre-translation step, is translated
// unless that step claims it, and is dispatched; with an empty queue the
// idle step runs (the thread's asynchronous completions, then the pending
// script jobs) and the thread waits at most 16 ms for input, a post from
// another thread or readiness of the dispatcher's loop, whose network and
// timer callbacks therefore run on this thread.
#pragma once

#include <atomic>

#include "engine/html/view/html_application.h"
#include "engine/tool/tl_com.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"
#include "engine/win/win_printers.h"
#include "platform/dmanip/pl_dmanip.h"
#include "platform/window/pl_virtual_desktop.h"
#include "platform/window/pl_window.h"

namespace mswin {

struct window_params;
class window;

// What a step of the host's own loop did (application::host_loop_step).
enum class host_step { goes_on, quit, refused };

class application : public html::application {
  TOOL_CLASS_ID("application", html::application)

 public:
  application();
  ~application() override;

  // The thumbnail task (win_shell_image.h); always started.
  bool request_shell_image(const tool::ustring& path, int size, gool::load_file_thumbnail_callback* callback) override;

  // Clears the process-wide instance, lets the engine's layers go, then
  // unregisters the classes and shuts the behaviors down.
  void before_finalize() override;

  // The stored list; when it is empty, the process command line split by
  // the system rules with each element trimmed, program path first.
  tool::array<tool::ustring> arguments() override;
  // Replaces the argument list; true.
  bool start(const tool::array<tool::ustring>& args) override;
  // The platform's monitors (win_monitors.h).
  int monitor_count() override;
  bool get_monitor_info(int index, html::monitor_info& out) override;
  int monitor_of_window(html::view* v) override;
  tool::handle<gool::image> monitor_snapshot(int index) override;
  // --- fonts ------------------------------------------------------------------------------------
  // Appends the families the multi-language service links to the
  // character for the language (a BCP 47 name): the character's code-page
  // set, with the language's ANSI page given priority, stands as the page
  // whose script is asked for (a set that names no single page gives the
  // default script), then the proportional families of that script in the
  // service's order. False when the service cannot be made, the language
  // has no ANSI page, or a step fails; a zero code point is reported. The
  // second argument is the back end's and is not read here.
  virtual bool get_fallback_font_families(tool::slice<char16_t> language, int request, uint32_t char_code,
                                          tool::array<tool::ustring>& out);

  // --- printers (win_printers.h) ------------------------------------------------------------
  // The printers, the default first; empty when the spooler's list cannot
  // be had.
  virtual tool::array<printer_info> printers();
  // A print target (made by the back end, create_print_target) for the
  // printer whose id is `name`, or, for an empty name, the one the user
  // picks in the print setup dialog owned by the window (without a window:
  // the default printer, no dialog): its settings record, name, paper
  // size, physical page, the page in the printable area's coordinates and
  // resolution. Empty when the back end makes no target, the dialog is
  // cancelled or fails, or no such printer (or no context of it) exists.
  virtual tool::handle<gool::print_target> select_printer(window* w, const tool::ustring& name);
  // The document layer's forms of the two: the owner view's window (the
  // nearest view up its parents that is a window) owns the dialog.
  tool::handle<gool::print_target> select_print_target(html::view* owner, const tool::ustring& id) override;
  tool::array<html::printer_record> list_printers() override;

  // --- virtual desktops (the desktop's workspaces) -------------------------------------------
  // Whether the desktop keeps workspaces (the window manager publishes the
  // current one, pl_virtual_desktop.h), asked again on every call until
  // the shell gives its manager, then true. The first call that reaches
  // the shell also registers the receiver of workspace changes
  // (win_desktop_notifications.h), once for the application's life; the
  // destructor unregisters it.
  virtual bool enable_virtual_desktops();
  com::asset<IVirtualDesktopManager> desktop_manager;
  com::asset<IVirtualDesktopNotificationService> desktop_notification_service;
  DWORD desktop_notification_cookie = 0;
  // Whether the window is on the current workspace; undefined without
  // workspaces or when the window manager does not tell of the window.
  virtual tool::byte_v is_window_on_current_desktop(window* w);
  // The window's workspace as a GUID string in braces whose first field is
  // the workspace number ("{00000002-0000-0000-0000-000000000000}";
  // "{FFFFFFFF-...}" for a window on every one); undefined without
  // workspaces or when the window manager does not tell.
  virtual tool::value window_desktop_id(window* w);

  // Runs the loop on the calling thread until a quit message; its code.
  virtual int run();
  // The same loop, nested (a modal dialog's), while `running` answers true:
  // the same dispatch, pre-translation and idle step, so that the
  // dispatcher's callbacks, script jobs and every window of the thread go
  // on. False when a quit message ended it (the message is put back for
  // the loop outside).
  bool run_nested(bool (*running)(void* data), void* data);
  // Posts the quit message with the code: on a thread that runs a loop
  // (run(), or the host's loop it steps) to its own queue, which ends that
  // loop; on a thread that runs none (a host's worker) to every thread
  // that runs one, which ends them all; with no loop running, to the
  // calling thread's queue (its next loop ends at once).
  virtual void post_quit(int code);
  // One idle step: the thread's asynchronous completions, the pending
  // script jobs, one task of the dispatcher (dvjs::idle_step), the
  // accessibility bus.
  void idle_step();
  // How long the loop may sleep after the idle step: 0 when it left work
  // (a task, jobs, callbacks due), else until the dispatcher's earliest
  // timer (-1: none); descriptors, messages and window timers wake it.
  int idle_wait_ms();

  // --- the host's own loop -----------------------------------------------------------------
  // For a host that keeps its own loop (a toolkit's, a game's) in place of
  // run(): the descriptor it watches, the time it may sleep and the step
  // that does what is ready (platform::loop_descriptor, loop_wait_ms,
  // loop_step, with this loop's steps). The first call makes the calling
  // thread the host loop's, as run() does for its length: the dispatcher's
  // descriptor joins the set and its wake-up reaches the thread, until the
  // application's end. Other threads run loops of their own with run()
  // meanwhile; a call of these three from another thread than the host
  // loop's is refused: host_step::refused, and -1 for the other two.
  int host_loop_descriptor();
  int host_loop_wait_ms();
  host_step host_loop_step(int* exit_code);
  // Whether the calling thread runs the host's loop: true for the first
  // thread that asks (the three above ask first), false for any other.
  bool attach_host_loop();

 private:
  std::atomic<DWORD> host_loop_thread{0};
  int host_loop_fd = -1;  // the dispatcher's descriptor in the set (the host loop's thread's)

  void detach_host_loop();
  // The loop's steps: pre-translation, the idle step and its wait.
  platform::loop_steps loop_steps_of(bool (*running)(void* data), void* data);
  // run() and run_nested(): the loop steps, with the dispatcher's wake-up
  // and descriptor set up by the outermost loop of the thread.
  int run_loop(bool (*running)(void* data), void* data, bool* quit_seen);

 public:
  // Makes the engine window of a native window being created (the back
  // ends make their own kind); null when none can be made.
  virtual window* create_window_object(const window_params& p);
  // A top-level frame (or modal dialog) window made from the parameters
  // (mswin::frame, mswin::dialog), returned whether or not its native
  // window could be made.
  virtual tool::handle<window> create_frame_window(const window_params& p);
  virtual tool::handle<window> create_dialog_window(const window_params& p);
  // A dialog window for type 6, a frame window for any other type, made
  // from the engine's record: its style words, title, rectangle, owner (the
  // parent view unless the parent was only implied, else the native
  // parent), debug mode and main-window flag. Null when the native window
  // could not be made.
  tool::handle<html::view> create_window(const html::window_params& p) override;

  // This platform has no Direct2D windows.
  virtual bool supports_dx_windows() const { return false; }
};

// The process's application, made on the first call; null when no back end
// gives one (the next call tries again). Any thread.
application* app();

// The back ends' factories: each answers its process-wide application
// (made on its first call) or null. Installed by the program before the
// first app(); a missing factory counts as one that answers null.
using application_factory = application* (*)();
void set_application_factories(application_factory direct2d, application_factory vector);

// The registrations of the behavior layer that the application's
// construction and teardown run, each null while the code that owns it is
// not part of the program: the system-menu factories, and the "windowed"
// factory (true adds it, false shuts the file-icon caches down).
struct startup_steps {
  void (*system_menus)() = nullptr;
  void (*windowed)(bool on) = nullptr;
};
startup_steps& registration_steps();

// The loop's pre-translation step: whether the engine claims the message
// so that it is dispatched without translation. The engine claims none.
bool pre_translate_message(const MSG* msg);

}  // namespace mswin
