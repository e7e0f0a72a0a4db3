// Test support: driving a dispatcher (tl_async_io.h) until something holds.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/tool/tl_async_io.h"

namespace dravin_test {

// Drains, and runs one of the dispatcher's tasks, as a turn of the UI
// thread's loop does, until done() holds; false after the time limit.
inline bool run_until(tool::async::dispatch* d, const std::function<bool()>& done, int limit_ms = 15000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    d->drain();
    d->run_task();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Drains for a while, whatever happens.
inline void run_for(tool::async::dispatch* d, int ms) {
  run_until(
      d, [] { return false; }, ms);
}

}  // namespace dravin_test
