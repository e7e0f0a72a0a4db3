#include "platform/display/pl_x_faults.h"

#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

Display* ours = nullptr;
// The handlers a host had installed before the engine's, or null when it
// was Xlib's own.
XErrorHandler host_error = nullptr;
XIOErrorHandler host_io = nullptr;
// The render extension's first error code (BadPicture is one past it),
// -1 without the extension.
int render_errors = -1;
// X_SetInputFocus of the core protocol (X11/Xproto.h, whose BOOL would
// clash with the layer's own)
constexpr unsigned char set_input_focus_request = 42;

std::mutex lock;
std::vector<unsigned long> gone;
std::atomic<bool> gone_waiting{false};

struct error_kind {
  unsigned char error, request, minor;
};
constexpr size_t kinds_reported = 64;
error_kind reported[kinds_reported];
size_t reported_count = 0;

bool names_a_gone_drawable(const XErrorEvent& e) { return e.error_code == BadWindow || e.error_code == BadDrawable; }

bool expected_error(const XErrorEvent& e) {
  if (names_a_gone_drawable(e)) return true;
  if (render_errors >= 0 && e.error_code == render_errors + 1) return true;  // RenderBadPicture
  return e.error_code == BadMatch && e.request_code == set_input_focus_request;
}

void keep_gone(unsigned long id) {
  std::lock_guard<std::mutex> g(lock);
  if (std::find(gone.begin(), gone.end(), id) != gone.end() || gone.size() >= gone_ids_kept) return;
  gone.push_back(id);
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

int on_x_error(Display* d, XErrorEvent* e) {
  if (d != ours && host_error) return host_error(d, e);
  if (expected_error(*e)) {
    if (d == ours && names_a_gone_drawable(*e)) keep_gone(e->resourceid);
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
  if (d != ours && host_io) return host_io(d);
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

void take_gone_x_ids(std::vector<unsigned long>& out) {
  out.clear();
  if (!gone_waiting.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(lock);
  out.swap(gone);
  gone_waiting.store(false, std::memory_order_release);
}

namespace detail {

void install_x_fault_handlers(Display* d) {
  ours = d;
  int major = 0, first_event = 0, first_error = 0;
  if (XQueryExtension(d, "RENDER", &major, &first_event, &first_error)) render_errors = first_error;
  // Setting null installs Xlib's own handler and answers the one before:
  // the second call tells Xlib's own apart from a host's.
  const XErrorHandler before = XSetErrorHandler(nullptr);
  const XErrorHandler xlib_error = XSetErrorHandler(&on_x_error);
  host_error = before != xlib_error && before != &on_x_error ? before : nullptr;
  const XIOErrorHandler io_before = XSetIOErrorHandler(nullptr);
  const XIOErrorHandler xlib_io = XSetIOErrorHandler(&on_x_io_error);
  host_io = io_before != xlib_io && io_before != &on_x_io_error ? io_before : nullptr;
}

}  // namespace detail

}  // namespace platform
