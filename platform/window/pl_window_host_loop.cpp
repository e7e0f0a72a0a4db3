// The loop of a program that keeps its own (a toolkit's, a game's): one
// descriptor that tells it when the thread has work, the time until the
// thread's own work falls due, and a step that does what is ready and never
// waits. The turns are run_message_loop's; only the waiting is the
// program's.
//
// The descriptor is an epoll set of the thread's wake-up (posts and sends
// from other threads, timer edits, the dispatcher's wake-up), the thread's
// X connection (from its first window on), the descriptors it added
// (platform::add_wait_fd: the dispatcher's loop) and a timer descriptor
// that each step arms for the next work of the thread's own: a window
// timer, a paint, X events already read into Xlib's queue, what the idle
// step left (loop_steps::wait_ms). So a program that watches the
// descriptor alone misses nothing; one that also sleeps no longer than
// loop_wait_ms says is woken no later.
#include <X11/Xlib.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/window/pl_window_private.h"

namespace platform::window_private {

namespace {

void set_add(int set, int fd) {
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.fd = fd;
  epoll_ctl(set, EPOLL_CTL_ADD, fd, &e);
}

// The thread's X connection joins the set once its first window opened it.
void add_x_connection(thread_queue& q) {
  if (q.host_set < 0 || q.host_set_has_x || !q.display) return;
  set_add(q.host_set, ConnectionNumber(q.display));
  q.host_set_has_x = true;
}

// Arms the set's timer to fire after `ms` (0: at once; negative: never).
void arm_timer(thread_queue& q, int64_t ms) {
  if (q.host_timer < 0) return;
  itimerspec t{};
  if (ms == 0) t.it_value.tv_nsec = 1;  // an all-zero time disarms
  if (ms > 0) {
    t.it_value.tv_sec = time_t(ms / 1000);
    t.it_value.tv_nsec = long(ms % 1000) * 1000000L;
  }
  timerfd_settime(q.host_timer, 0, &t, nullptr);
}

// How long the thread may sleep: what queue_wait_ms says, within what the
// idle step asks (loop_steps::wait_ms; without one, 16 ms, as the loop
// waits).
int64_t wait_of(thread_queue& q, const loop_steps& steps) {
  const int idle = steps.wait_ms ? steps.wait_ms(steps.data) : 16;
  if (idle == 0) return 0;
  return queue_wait_ms(q, idle < 0 ? -1 : int64_t(idle));
}

}  // namespace

void host_set_add(thread_queue& q, int fd) {
  if (q.host_set >= 0) set_add(q.host_set, fd);
}

void host_set_remove(thread_queue& q, int fd) {
  if (q.host_set >= 0) epoll_ctl(q.host_set, EPOLL_CTL_DEL, fd, nullptr);
}

void close_host_set(thread_queue& q) {
  if (q.host_set >= 0) close(q.host_set);
  if (q.host_timer >= 0) close(q.host_timer);
  q.host_set = q.host_timer = -1;
}

}  // namespace platform::window_private

namespace platform {

using namespace window_private;

int loop_descriptor() {
  thread_queue& q = my_queue();
  if (q.host_set >= 0) {
    add_x_connection(q);
    return q.host_set;
  }
  const int set = epoll_create1(EPOLL_CLOEXEC);
  const int timer = set >= 0 ? timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC) : -1;
  if (timer < 0) {
    if (set >= 0) close(set);
    return -1;
  }
  set_add(set, q.wake_fd);
  set_add(set, timer);
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (int fd : q.wait_fds) set_add(set, fd);
    q.host_set = set;
    q.host_timer = timer;
  }
  add_x_connection(q);
  // Whatever is ready already is told at once.
  arm_timer(q, 0);
  return set;
}

int loop_wait_ms(const loop_steps& steps) {
  thread_queue& q = my_queue();
  add_x_connection(q);  // a window made since the last step
  const int64_t wait = wait_of(q, steps);
  return wait < 0 ? -1 : int(std::min<int64_t>(wait, INT32_MAX));
}

bool loop_step(const loop_steps& steps, int* exit_code) {
  thread_queue& q = my_queue();
  // What woke the program is taken first: a wake-up or timer that comes
  // after this reports work that the step below may not have seen.
  drain_wake(q);
  if (q.host_timer >= 0) {
    uint64_t expirations;
    while (read(q.host_timer, &expirations, sizeof expirations) > 0) {
    }
  }
  add_x_connection(q);
  MSG msg{};
  bool quit = false;
  const int64_t start = now_ms();
  for (;;) {
    const loop_turn turn = take_turn(steps, msg);
    if (turn == loop_turn::quit) {
      quit = true;
      if (exit_code) *exit_code = int(msg.wParam);
      break;
    }
    // A queue that never runs dry gives the program its turn all the same.
    if (turn == loop_turn::empty || now_ms() - start >= loop_idle_every_ms) break;
  }
  if (!quit) run_idle_step(steps);
  arm_timer(q, wait_of(q, steps));
  return quit;
}

}  // namespace platform
