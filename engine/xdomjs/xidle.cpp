// The idle step and the windowless script run.
#include "engine/xdomjs/xidle.h"

#include <algorithm>
#include <chrono>

#include "engine/html/view/html_view.h"
#include "engine/tool/tl_async_io.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "platform/window/pl_window.h"

namespace dvjs {

namespace {

// Whether the last step left tasks waiting, and when it ended.
struct burst_state {
  bool tasks_left = false;
  std::chrono::steady_clock::time_point left_at;
};
thread_local burst_state burst;

// The time the step gives tasks: a frame's time, or, while a burst goes
// on, as long as the loop took for the rest of its turn since the last
// step (its paints, its input; up to idle_task_slice_max_ms), so that
// however costly a paint, the tasks get half the thread.
std::chrono::milliseconds task_slice() {
  const std::chrono::milliseconds least(idle_task_slice_ms);
  if (!burst.tasks_left) return least;
  const auto outside =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - burst.left_at);
  return std::clamp(outside, least, std::chrono::milliseconds(idle_task_slice_max_ms));
}

// The windows of the calling thread that are still open when its script
// ends: each is destroyed as the program's end destroys windows, unasked,
// so that its document closes as at any close ("beforeunload", "unload",
// the window's "close"); the windows a closed one opened go with it.
void close_remaining_windows() {
  const DWORD thread = platform::current_thread_id();
  for (const tool::handle<html::view>& v : html::view::live_views()) {
    const HWND h = reinterpret_cast<HWND>(v->get_hwnd());
    if (h && GetWindowThreadProcessId(h, nullptr) == thread) v->destroy_window();
  }
}

}  // namespace

bool idle_step() {
  tool::async::dispatch* d = tool::async::dispatch::current();
  // the jobs and tasks below may close the last window holding it
  const tool::async::dispatch::step_scope step(d);
  const bool io_due = d && d->drain();
  JSRuntime* rt = xruntime::current().rt;
  int ran = run_pending_jobs(rt, idle_job_batch);
  // A task once the jobs before it are done (the microtasks of the task
  // before it among them), then the jobs it made; a batch that ran full
  // leaves the next task to a later step. Tasks go on for a slice of
  // time, each its own run: then, or as soon as a press or a close request
  // waits, the loop takes its input and paints.
  const auto slice_end = std::chrono::steady_clock::now() + task_slice();
  while (ran < idle_job_batch && d && d->run_task()) {
    ran = run_pending_jobs(rt, idle_job_batch);
    if (std::chrono::steady_clock::now() >= slice_end || !d->queued_tasks()) break;
    const platform::waiting_input w = platform::peek_waiting_input();
    if (w.input || w.close_request) break;
  }
  burst.tasks_left = d && d->queued_tasks() > 0;
  burst.left_at = std::chrono::steady_clock::now();
  return io_due || burst.tasks_left || ran >= idle_job_batch;
}

int exec_script_file(tool::slice<char> location, bootstrap_context::script_loader loader) {
  tool::handle<bootstrap_context> c(new bootstrap_context(std::move(loader)));
  const bool ran = c->load_script(location);
  close_remaining_windows();
  c->close();
  // A script that could not be read, or that threw before its end, fails
  // the run (its error was reported) unless its loop ended with a code; one
  // the watchdog stopped because the program's end waited on it ends as
  // the end's loop would have, with 0.
  if (!ran && application_exit_code() == 0 && !xruntime::current().watchdog.stopped_for_end()) return 1;
  return application_exit_code();
}

}  // namespace dvjs
