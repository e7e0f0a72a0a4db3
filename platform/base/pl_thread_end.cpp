/*
 * Runs an installed hook at most once on each ending thread other than the process's first, which
 * is recognised by its thread id being equal to the process id.
 */
#include "platform/base/pl_thread_end.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace platform {

namespace {

std::atomic<thread_end_hook> installed{nullptr};
thread_local bool ended = false;

}  // namespace

void set_thread_end_hook(thread_end_hook hook) { installed.store(hook, std::memory_order_release); }

bool first_thread() { return syscall(SYS_gettid) == getpid(); }

void thread_ending() {
  if (ended) return;
  // Set before the hook runs, so that a nested call returns at once.
  ended = true;
  if (first_thread()) return;
  if (thread_end_hook hook = installed.load(std::memory_order_acquire)) hook();
}

}  // namespace platform
