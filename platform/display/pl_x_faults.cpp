#include "platform/display/pl_x_faults.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace platform {

namespace {

// X_SetInputFocus of the core protocol (X11/Xproto.h, whose BOOL would
// clash with the layer's own)
constexpr unsigned char set_input_focus_request = 42;

std::mutex lock;
// The engine's connections (under the lock).
std::vector<Display*> ours;
// The handlers a host had installed before the engine's, or null when it
// was Xlib's own (under the lock).
XErrorHandler host_error = nullptr;
XIOErrorHandler host_io = nullptr;
bool installed = false;
// The render extension's first error code (BadPicture is one past it),
// -1 without the extension.
std::atomic<int> render_errors{-1};
// The ids called gone, with their connection.
std::vector<std::pair<Display*, unsigned long>> gone;
std::atomic<bool> gone_waiting{false};

struct error_kind {
  unsigned char error, request, minor;
};
constexpr size_t kinds_reported = 64;
error_kind reported[kinds_reported];
size_t reported_count = 0;

// The calling thread's innermost trap.
thread_local x_error_trap* current_trap = nullptr;

bool is_ours(Display* d) {
  std::lock_guard<std::mutex> g(lock);
  return std::find(ours.begin(), ours.end(), d) != ours.end();
}

bool names_a_gone_drawable(const XErrorEvent& e) { return e.error_code == BadWindow || e.error_code == BadDrawable; }

bool expected_error(const XErrorEvent& e) {
  if (names_a_gone_drawable(e)) return true;
  const int render = render_errors.load(std::memory_order_relaxed);
  if (render >= 0 && e.error_code == render + 1) return true;  // RenderBadPicture
  return e.error_code == BadMatch && e.request_code == set_input_focus_request;
}

void keep_gone(Display* d, unsigned long id) {
  std::lock_guard<std::mutex> g(lock);
  const auto entry = std::make_pair(d, id);
  if (std::find(gone.begin(), gone.end(), entry) != gone.end() || gone.size() >= gone_ids_kept) return;
  gone.push_back(entry);
  gone_waiting.store(true, std::memory_order_release);
}

// True the first time a kind is seen (then it is remembered), for the
// first kinds_reported kinds.
bool first_of_its_kind(const XErrorEvent& e) {
  std::lock_guard<std::mutex> g(lock);
  for (size_t i = 0; i < reported_count; ++i)
    if (reported[i].error == e.error_code && reported[i].request == e.request_code && reported[i].minor == e.minor_code)
      return false;
  if (reported_count == kinds_reported) return false;  // enough has been said
  reported[reported_count++] = {e.error_code, e.request_code, e.minor_code};
  return true;
}

int on_x_error(Display* d, XErrorEvent* e);

// Xlib's own error handler, known once the engine's is first installed.
std::atomic<XErrorHandler> xlib_error{nullptr};

// Installs the engine's error handler where another may stand: one that
// stood is a host's, called for the host's own connections. No X call is
// made under the lock (Xlib calls the handler, which takes it, with its
// own locks held).
void install_error_handler() {
  const XErrorHandler before = XSetErrorHandler(&on_x_error);
  if (before == &on_x_error || before == xlib_error.load()) return;
  std::lock_guard<std::mutex> g(lock);
  host_error = before;
}

}  // namespace

struct x_trap_access {
  static bool note(Display* d, const XErrorEvent& e) {
    x_error_trap* t = current_trap;
    if (!t) return false;
    for (x_error_trap* at = t; at; at = at->_outer)
      if (!at->_failed) {
        at->_failed = true;
        at->_first = e.error_code;
      }
    (void)d;
    return true;
  }
};

namespace {

int on_x_error(Display* d, XErrorEvent* e) {
  if (x_trap_access::note(d, *e)) return 0;
  XErrorHandler host = nullptr;
  if (!is_ours(d)) {
    std::lock_guard<std::mutex> g(lock);
    host = host_error;
  }
  if (host) return host(d, e);
  if (expected_error(*e)) {
    if (names_a_gone_drawable(*e)) keep_gone(d, e->resourceid);
    return 0;
  }
  if (!first_of_its_kind(*e)) return 0;
  char text[128] = "";
  XGetErrorText(d, e->error_code, text, int(sizeof text));
  std::fprintf(stderr, "%s: X error %s (request %u.%u, resource 0x%lx); going on\n", program_invocation_short_name,
               text, unsigned(e->request_code), unsigned(e->minor_code), e->resourceid);
  return 0;
}

int on_x_io_error(Display* d) {
  XIOErrorHandler host = nullptr;
  if (!is_ours(d)) {
    std::lock_guard<std::mutex> g(lock);
    host = host_io;
  }
  if (host) return host(d);
  std::fflush(stdout);
  char line[256];
  const int n = std::snprintf(line, sizeof line, "%s: the connection to the X display %s was lost\n",
                              program_invocation_short_name, d ? DisplayString(d) : "");
  if (n > 0) {
    const ssize_t written = write(2, line, std::min(size_t(n), sizeof line - 1));
    (void)written;
  }
  _exit(1);
}

}  // namespace

void take_gone_x_ids(Display* d, std::vector<unsigned long>& out) {
  out.clear();
  if (!gone_waiting.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(lock);
  auto keep = gone.begin();
  for (auto it = gone.begin(); it != gone.end(); ++it)
    if (it->first == d)
      out.push_back(it->second);
    else
      *keep++ = *it;
  gone.erase(keep, gone.end());
  gone_waiting.store(!gone.empty(), std::memory_order_release);
}

x_error_trap::x_error_trap(Display* d) : _d(d), _outer(current_trap) {
  if (!_d) return;
  // A host's handler installed after the engine's would see the errors
  // meant for the trap: the engine's comes back, the host's behind it.
  install_error_handler();
  XSync(_d, False);
  current_trap = this;
}

x_error_trap::~x_error_trap() {
  if (!_d) return;
  XSync(_d, False);
  current_trap = _outer;
}

bool x_error_trap::failed() {
  if (_d) XSync(_d, False);
  return _failed;
}

namespace detail {

void install_x_fault_handlers(Display* d) {
  int major = 0, first_event = 0, first_error = 0;
  if (XQueryExtension(d, "RENDER", &major, &first_event, &first_error))
    render_errors.store(first_error, std::memory_order_relaxed);
  bool first = false;
  {
    std::lock_guard<std::mutex> g(lock);
    if (std::find(ours.begin(), ours.end(), d) == ours.end()) ours.push_back(d);
    first = !installed;
    installed = true;
  }
  if (!first) return;
  // Setting null installs Xlib's own handler and answers the one before:
  // the second call tells Xlib's own apart from a host's.
  const XErrorHandler before = XSetErrorHandler(nullptr);
  xlib_error.store(XSetErrorHandler(&on_x_error));
  const XIOErrorHandler io_before = XSetIOErrorHandler(nullptr);
  const XIOErrorHandler xlib_io = XSetIOErrorHandler(&on_x_io_error);
  std::lock_guard<std::mutex> g(lock);
  host_error = before != xlib_error.load() && before != &on_x_error ? before : nullptr;
  host_io = io_before != xlib_io && io_before != &on_x_io_error ? io_before : nullptr;
}

void forget_x_connection(Display* d) {
  std::lock_guard<std::mutex> g(lock);
  ours.erase(std::remove(ours.begin(), ours.end(), d), ours.end());
  gone.erase(std::remove_if(gone.begin(), gone.end(), [d](const auto& e) { return e.first == d; }), gone.end());
  gone_waiting.store(!gone.empty(), std::memory_order_release);
}

}  // namespace detail

}  // namespace platform
