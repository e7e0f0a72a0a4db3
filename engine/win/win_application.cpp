#include "engine/win/win_application.h"
#include "engine/win/win_atspi_bridge.h"

#include "engine/win/win_shell_image.h"

#include <uv.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "engine/gool/gool_globals.h"
#include "engine/html/behaviors/html_windowed_element.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_slice.h"
#include "engine/win/win_close_turns.h"
#include "engine/win/win_desktop_notifications.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_monitors.h"
#include "engine/win/win_popup.h"
#include "engine/win/win_registration.h"
#include "engine/win/win_sys_menu.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xidle.h"
#include "platform/base/pl_thread_end.h"
#include "platform/com/pl_com.h"
#include "platform/kernel/pl_command_line.h"
#include "platform/mlang/pl_mlang.h"
#include "platform/print/pl_print.h"
#include "platform/touch/pl_touch.h"

namespace mswin {

namespace {

application* the_instance = nullptr;  // guarded by gool::application_lock
application_factory direct2d_factory = nullptr;
application_factory vector_factory = nullptr;

// Each thread that makes windows runs a loop of its own (DV_APP_RUN, or
// the host's loop stepped on its thread); the loops running now, each
// thread once, under the lock: a quit from a thread that runs none ends
// them all.
std::mutex loops_lock;
std::vector<DWORD>& running_loops() {
  static std::vector<DWORD>* const threads = new std::vector<DWORD>();
  return *threads;
}
// The calling thread's loops on its stack (run() and the nested ones).
thread_local int loop_depth = 0;
// Whether the idle step of the calling thread's loop left work.
thread_local bool idle_work_left = false;

void note_loop(DWORD thread, bool running) {
  std::lock_guard<std::mutex> g(loops_lock);
  std::vector<DWORD>& v = running_loops();
  const auto at = std::find(v.begin(), v.end(), thread);
  if (running && at == v.end()) v.push_back(thread);
  if (!running && at != v.end()) v.erase(at);
}

// The dispatcher's wake-up: the wait of the dispatcher's own thread ends,
// and on a thread that runs a view the topmost view of its chain also gets
// an idle turn.
void wake_dispatcher_thread(tool::async::dispatch* d) {
  if (d) platform::wake_thread(DWORD(d->owner_id()));
  html::view::wake_top_view();
}

// A thread other than the process's first that ends with windows open (a
// host's worker that made one and returned): they end on it, each as its
// destruction ends it (its documents and scripts, the host's callback
// hearing DV_ENGINE_DESTROYED), while the thread's engine state is whole
// (platform/base/pl_thread_end.h). A window another one owns goes with it.
void end_thread_windows() {
  const tool::array<tool::handle<html::view>> views = html::view::live_views();
  for (const tool::handle<html::view>& v : views)
    if (v && v->is_ui_thread() && v->get_hwnd()) v->destroy_window();
}

// Installed once for the process: the hook names the thread to wake.
void install_wake_hook() {
  static std::once_flag once;
  std::call_once(once, [] { tool::async::dispatch::set_notify_host(&wake_dispatcher_thread); });
}

// An application script reaches the loop, the quit message and the
// back-end choice through the script host's hooks.
[[maybe_unused]] const bool application_hooks_installed = [] {
  dvjs::application_services& h = dvjs::application_hooks();
  h.run = [] {
    application* a = app();
    return a ? a->run() : 0;
  };
  h.post_quit = [](int code) {
    if (application* a = app()) a->post_quit(code);
  };
  h.select_backend = [](int code) { gfx_backend_mode = code; };
  return true;
}();

}  // namespace

startup_steps& registration_steps() {
  static startup_steps steps = [] {
    startup_steps s;
    s.system_menus = &html::behavior::register_sys_menus;
    s.windowed = html::behavior::init_windowed;
    return s;
  }();
  return steps;
}

bool application::request_shell_image(const tool::ustring& path, int size,
                                      gool::load_file_thumbnail_callback* callback) {
  mswin::request_shell_image(path, size, callback);
  return true;
}

bool pre_translate_message(const MSG*) { return false; }

void set_application_factories(application_factory direct2d, application_factory vector) {
  tool::mutex_guard g(&gool::application_lock);
  direct2d_factory = direct2d;
  vector_factory = vector;
}

application* app() {
  tool::mutex_guard g(&gool::application_lock);
  if (the_instance) return the_instance;
  parse_gfx_switches();
  if ((gfx_backend_mode == 2 || gfx_backend_mode == 3) && direct2d_factory) {
    the_instance = direct2d_factory();
    if (the_instance) return the_instance;
  }
  if (vector_factory) the_instance = vector_factory();
  return the_instance;
}

application::application() {
  platform::set_thread_end_hook(&end_thread_windows);
  // The classes the system would have installed.
  platform::register_multi_language_class();
  platform::register_direct_manipulation_class();
  // Touches reach windows as pointer messages.
  if (!platform::window_headless()) platform::enable_touch_input();
  platform::set_printer_chooser(&choose_printer);
  if (dl::EnableMouseInPointer.is_available()) dl::EnableMouseInPointer.get()(TRUE);
  register_standard_behaviors();
  startup_steps& steps = registration_steps();
  if (steps.system_menus) steps.system_menus();
  register_child_class(true);
  register_popup_classes(true);
  if (steps.windowed) steps.windowed(true);
}

application::~application() {
  {
    tool::mutex_guard g(&gool::application_lock);
    if (the_instance == this) the_instance = nullptr;
  }
  if (desktop_notification_service) desktop_notification_service->Unregister(desktop_notification_cookie);
  desktop_notification_service.reset();
  desktop_manager.reset();
}

void application::before_finalize() {
  finish_closes();
  detach_host_loop();
  tool::mutex_guard g(&gool::application_lock);
  if (the_instance == this) the_instance = nullptr;
  html::application::before_finalize();
  register_child_class(false);
  register_popup_classes(false);
  if (registration_steps().windowed) registration_steps().windowed(false);
}

tool::array<tool::ustring> application::arguments() {
  if (argument_list.length() == 0) {
    int count = 0;
    if (LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count)) {
      for (int i = 0; i < count; ++i) argument_list.push(tool::ustring(tool::trim(tool::make_slice(args[i]))));
      LocalFree(args);
    }
  }
  return argument_list;
}

bool application::start(const tool::array<tool::ustring>& args) {
  // Nothing of the thread needs initialising for drag and drop or the
  // clipboard here: both run over the X connection of the window layer.
  return html::application::start(args);
}

void application::post_quit(int code) {
  // A thread that runs a loop ends its own; one that runs none (a host's
  // worker) ends every loop that runs, not its own queue, which no loop
  // reads.
  const DWORD me = platform::current_thread_id();
  std::vector<DWORD> others;
  {
    std::lock_guard<std::mutex> g(loops_lock);
    const std::vector<DWORD>& v = running_loops();
    if (std::find(v.begin(), v.end(), me) == v.end()) others = v;
  }
  if (others.empty()) {
    PostQuitMessage(code);
    return;
  }
  for (DWORD t : others) PostThreadMessageW(t, WM_QUIT, WPARAM(code), 0);
}

void application::idle_step() {
  idle_work_left = dvjs::idle_step();
  atspi::step();
}

int application::idle_wait_ms() {
  if (idle_work_left) return 0;
  tool::async::dispatch* d = tool::async::dispatch::current();
  return d ? d->wait_limit_ms() : -1;
}

bool application::enable_virtual_desktops() {
  if (desktop_manager) return true;
  com::asset<IServiceProvider> shell;
  if (FAILED(CoCreateInstance(CLSID_ImmersiveShell, nullptr, CLSCTX_LOCAL_SERVER, IServiceProvider::iid, shell.out())))
    return false;
  shell->QueryService(IVirtualDesktopManager::iid, IVirtualDesktopManager::iid, desktop_manager.out());
  // The receiver is registered once: a later call made while the manager
  // is still missing would otherwise add another, and every view would
  // hear each change once per call.
  if (!desktop_notification_service &&
      SUCCEEDED(shell->QueryService(SID_VirtualDesktopNotificationService, IVirtualDesktopNotificationService::iid,
                                    desktop_notification_service.out()))) {
    const tool::handle<virtual_desktop_notification_receiver> receiver = new virtual_desktop_notification_receiver;
    DWORD cookie = 0;
    if (SUCCEEDED(desktop_notification_service->Register(receiver.ptr(), &cookie)))
      desktop_notification_cookie = cookie;
  }
  return bool(desktop_manager);
}

tool::byte_v application::is_window_on_current_desktop(window* w) {
  BOOL on = FALSE;
  if (!w || !enable_virtual_desktops() || FAILED(desktop_manager->IsWindowOnCurrentVirtualDesktop(w->handle(), &on)))
    return tool::byte_v();
  return tool::byte_v(on ? 1u : 0u);
}

tool::value application::window_desktop_id(window* w) {
  GUID id{};
  if (!w || !enable_virtual_desktops() || FAILED(desktop_manager->GetWindowDesktopId(w->handle(), &id)))
    return tool::value();
  LPOLESTR text = nullptr;
  if (FAILED(StringFromCLSID(id, &text))) return tool::value();
  const tool::ustring s(text);
  CoTaskMemFree(text);
  return tool::value(s);
}

int application::monitor_count() { return mswin::monitor_count(); }
bool application::get_monitor_info(int index, html::monitor_info& out) { return mswin::get_monitor_info(index, out); }
int application::monitor_of_window(html::view* v) { return mswin::monitor_of_window(v); }
tool::handle<gool::image> application::monitor_snapshot(int index) { return mswin::monitor_snapshot(index); }

int application::run() { return run_loop(nullptr, nullptr, nullptr); }

bool application::run_nested(bool (*running)(void* data), void* data) {
  bool quit = false;
  run_loop(running, data, &quit);
  return !quit;
}

platform::loop_steps application::loop_steps_of(bool (*running)(void* data), void* data) {
  platform::loop_steps steps;
  steps.pre_translate = [](MSG* m, void*) { return pre_translate_message(m); };
  steps.idle = [](void* self) { static_cast<application*>(self)->idle_step(); };
  steps.wait_ms = [](void* self) { return static_cast<application*>(self)->idle_wait_ms(); };
  steps.data = this;
  steps.running = running;
  steps.running_data = data;
  return steps;
}

int application::run_loop(bool (*running)(void* data), void* data, bool* quit_seen) {
  const platform::loop_steps steps = loop_steps_of(running, data);
  const DWORD me = platform::current_thread_id();
  // A loop inside the thread's running loop (or inside the host's loop
  // that the thread steps) finds the wake-up in place.
  if (loop_depth > 0 || host_loop_thread.load() == me) {
    ++loop_depth;
    const int code = platform::run_message_loop(steps, quit_seen);
    --loop_depth;
    return code;
  }
  // The dispatcher's loop wakes the wait when one of its descriptors or its
  // async handle is ready; work posted from other threads wakes it through
  // the host hook, which wakes the dispatcher's own thread.
  install_wake_hook();
  tool::async::dispatch* d = tool::async::dispatch::current();
  int fd = d ? uv_backend_fd(d->loop()) : -1;
  if (fd >= 0) platform::add_wait_fd(fd);
  ++loop_depth;
  note_loop(me, true);
  int code = platform::run_message_loop(steps, quit_seen);
  note_loop(me, false);
  --loop_depth;
  if (fd >= 0) platform::remove_wait_fd(fd);
  return code;
}

// --- the host's own loop ------------------------------------------------------------------------

bool application::attach_host_loop() {
  const DWORD me = platform::current_thread_id();
  {
    std::lock_guard<std::mutex> g(loops_lock);
    if (DWORD owner = host_loop_thread.load()) return owner == me;
    host_loop_thread.store(me);
  }
  install_wake_hook();
  tool::async::dispatch* d = tool::async::dispatch::current();
  host_loop_fd = d ? uv_backend_fd(d->loop()) : -1;
  if (host_loop_fd >= 0) platform::add_wait_fd(host_loop_fd);
  note_loop(me, true);
  return true;
}

void application::detach_host_loop() {
  const DWORD owner = host_loop_thread.load();
  if (!owner) return;
  // The descriptor belongs to the loop's thread's set: it leaves there.
  if (owner == platform::current_thread_id() && host_loop_fd >= 0) platform::remove_wait_fd(host_loop_fd);
  note_loop(owner, false);
  host_loop_thread.store(0);
  host_loop_fd = -1;
}

int application::host_loop_descriptor() { return attach_host_loop() ? platform::loop_descriptor() : -1; }

int application::host_loop_wait_ms() {
  if (!attach_host_loop()) return -1;
  return platform::loop_wait_ms(loop_steps_of(nullptr, nullptr));
}

host_step application::host_loop_step(int* exit_code) {
  if (!attach_host_loop()) return host_step::refused;
  return platform::loop_step(loop_steps_of(nullptr, nullptr), exit_code) ? host_step::quit : host_step::goes_on;
}

}  // namespace mswin
