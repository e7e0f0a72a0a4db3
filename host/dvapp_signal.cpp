#include "host/dvapp_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/base/pl_thread.h"
#include "platform/window/pl_window.h"

namespace dravin {

namespace {

// The pipe between the close signals' handler and the thread that acts on
// them: [0] is read by the thread, [1] written by the handler.
int close_pipe[2] = {-1, -1};
std::atomic<bool> end_the_loop{false};

void set_disposition(int sig, void (*handler)(int)) {
  struct sigaction a {};
  a.sa_handler = handler;
  sigemptyset(&a.sa_mask);
  a.sa_flags = SA_RESTART;
  sigaction(sig, &a, nullptr);
}

// Async-signal-safe: write(2) and sigaction(2) only, errno kept.
void close_signal_handler(int sig) {
  const int saved = errno;
  // the next close signal ends the process by its default disposition
  set_disposition(SIGTERM, SIG_DFL);
  set_disposition(SIGINT, SIG_DFL);
  const char byte = char(sig);
  while (write(close_pipe[1], &byte, 1) < 0 && errno == EINTR) {
  }
  errno = saved;
}

void watch_close_pipe(DWORD ui_thread) {
  char byte = 0;
  for (;;) {
    const ssize_t n = read(close_pipe[0], &byte, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;  // the pipe is gone: nothing will come
  }
  platform::end_program(ui_thread, end_the_loop.load(std::memory_order_acquire));
}

}  // namespace

void abort_signal_handler(int sig) { (void)sig; }

void install_abort_signal_handler() { std::signal(SIGABRT, abort_signal_handler); }

void ignore_broken_pipes() { set_disposition(SIGPIPE, SIG_IGN); }

void install_close_signals() {
  if (close_pipe[0] >= 0) return;
  if (pipe2(close_pipe, O_CLOEXEC) != 0) {
    close_pipe[0] = close_pipe[1] = -1;
    return;
  }
  // The thread waits in read(2) for the life of the process; it is the one
  // that may take locks and post messages, which the handler may not.
  // Without it (the system refused the thread) the signals keep their
  // default disposition: they end the process.
  const DWORD ui = platform::current_thread_id();
  if (!platform::start_detached_thread([ui] { watch_close_pipe(ui); })) {
    ::close(close_pipe[0]);
    ::close(close_pipe[1]);
    close_pipe[0] = close_pipe[1] = -1;
    return;
  }
  set_disposition(SIGTERM, close_signal_handler);
  set_disposition(SIGINT, close_signal_handler);
}

void close_signals_end_the_loop() { end_the_loop.store(true, std::memory_order_release); }

}  // namespace dravin
