// The watchdog of long scripts: the rule of xwatchdog.h over the thread's
// queue, and the close it forces.
#include "engine/xdomjs/xwatchdog.h"

#include <algorithm>
#include <chrono>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/window/xview.h"
#include "platform/window/pl_window.h"

namespace dvjs {

namespace {

script_watchdog::waiting peek_queue() {
  const platform::waiting_input w = platform::peek_waiting_input();
  return script_watchdog::waiting{w.input, uintptr_t(w.close_request), w.program_end};
}

}  // namespace

bool script_watchdog::poll(int64_t running, uint32_t limit, const std::function<waiting()>& peek, uintptr_t& closing) {
  closing = 0;
  if (!limit) return false;
  // the loop has looked at its queue since, or another script runs: what
  // was counted is over
  if (running < stop_mark) stop_mark = 0;
  if (running < last_peek) last_peek = -1;
  if (running - stop_mark <= int64_t(limit)) return false;
  if (last_peek >= 0 && running - last_peek < peek_interval_ms) return false;
  last_peek = running;
  const waiting found = peek();
  if (!found.input && !found.close_request && !found.program_end) return false;
  closing = found.close_request;
  if (found.program_end) end_stop = true;
  stop_mark = running;
  return true;
}

int64_t script_watchdog::run_time(uint64_t runs, int64_t now) {
  if (!runs_seen || runs != last_runs) {
    runs_seen = true;
    last_runs = runs;
    run_start = now;
  }
  return now - run_start;
}

int script_watchdog::interrupt(JSRuntime* rt, void* opaque) {
  auto* w = static_cast<script_watchdog*>(opaque);
  const uint32_t limit = html::options().script_time_limit_ms.load(std::memory_order_relaxed);
  if (!w || !limit) return 0;
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  const int64_t running = std::min(platform::queue_unlooked_ms(), w->run_time(JS_GetHostRunCount(rt), now));
  uintptr_t closing = 0;
  if (!w->poll(running, limit, peek_queue, closing)) return 0;
  if (closing) {
    const tool::handle<html::view> v = html::view::find_view(closing);
    if (v) v->stop_flag = true;
    if (auto* xv = dynamic_cast<xview*>(v.ptr())) xv->close_forced = true;
  }
  return 1;
}

}  // namespace dvjs
