// The program's end at the desktop's request: every window the window
// manager knows is asked to close, the newest first, and none may stay.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/window/pl_window_private.h"

namespace platform {

namespace {

std::atomic<bool> ending{false};
// The thread whose loop the end was asked to end (0: none).
std::atomic<DWORD> loop_ended{0};

}  // namespace

using namespace window_private;

int end_program(DWORD thread, bool end_loop) {
  ending.store(true, std::memory_order_release);
  std::vector<std::pair<uint64_t, HWND>> asked;
  {
    std::lock_guard<std::mutex> g(reg().lock);
    for (auto& [h, w] : reg().windows)
      if (w->thread == thread && !(w->style & WS_CHILD) && !w->override_redirect && !w->destroying)
        asked.emplace_back(w->serial, h);
  }
  // newest first: a window another one opened hears its own request before
  // its opener's close takes it along
  std::sort(asked.begin(), asked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [serial, h] : asked) PostMessageW(h, WM_CLOSE, 0, 0);
  if (end_loop) {
    loop_ended.store(thread, std::memory_order_release);
    PostThreadMessageW(thread, WM_QUIT, 0, 0);
  }
  return int(asked.size());
}

bool program_ending() { return ending.load(std::memory_order_acquire); }

namespace window_private {

bool loop_end_waits(DWORD thread) { return thread && loop_ended.load(std::memory_order_acquire) == thread; }

}  // namespace window_private

}  // namespace platform
