// The view's UI thread: whether a caller is on it, the queue of functors
// posted to it from any thread, and the calls other threads make onto it
// (run_on_ui_thread without waiting, exec_on_ui_thread waiting when asked).
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_clock.h"
#include "engine/html/view/html_view_poster.h"
#include "engine/tool/tl_functor.h"
#include "engine/tool/tl_thread_waits.h"

#include "engine/tool/tl_sysinfo.h"

namespace html {

// --- the UI thread -------------------------------------------------------------------------------

bool view::is_ui_thread() const {
  const uv_thread_t self = uv_thread_self();
  return uv_thread_equal(&self, &ui_thread) != 0;
}

void view::post_functor(tool::functor* f, bool replace) {
  if (!f) return;
  {
    tool::mutex_guard g(&queue_lock);
    if (replace) {
      for (const tool::handle<tool::functor>& q : posted_functors)
        if (q.ptr() == f) return;
    }
    posted_functors.push(f);
  }
  post_wakeup();
}

view_poster* view::poster() {
  if (!poster_) poster_ = new view_poster(this);
  return poster_.ptr();
}

bool view::has_posted_functors() {
  tool::mutex_guard g(&queue_lock);
  return posted_functors.size() > 0;
}

int view::run_posted_functors() {
  tool::array<tool::handle<tool::functor>> batch;
  {
    tool::mutex_guard g(&queue_lock);
    batch.swap(posted_functors);
  }
  // Outside the lock: a functor may post again.
  for (const tool::handle<tool::functor>& f : batch) f->call();
  return batch.size();
}

bool view::wait_for_call(const tool::handle<tool::function_functor>& f) {
  // Waiting for a thread that waits for this one would never end: the
  // call is refused before it is queued.
  const tool::thread_wait wait(ui_thread);
  if (wait.refused()) return false;
  {
    tool::mutex_guard g(&queue_lock);
    if (calls_closed) return false;
    waiting_calls.push(f);
  }
  post_functor(f, false);
  // A call not taken in time is cancelled by the wait; one the view
  // cancels when it leaves its window wakes the wait at once.
  const bool ran = f->wait(call_limit_ms);
  tool::mutex_guard g(&queue_lock);
  for (int i = 0; i < waiting_calls.size(); ++i)
    if (waiting_calls[i] == f) {
      waiting_calls.remove(i);
      break;
    }
  return ran;
}

bool view::run_on_ui_thread(std::function<bool()> task) {
  if (is_ui_thread()) return task ? task() : false;
  const tool::handle<tool::function_functor> f(new tool::function_functor(std::move(task)));
  // A call not taken is the caller's documented failure, not a fault of
  // the engine: nothing is reported.
  return wait_for_call(f) && f->result();
}

void view::exec_on_ui_thread(std::function<bool()> fn, bool wait) {
  if (wait && is_ui_thread()) {
    // Queued behind the caller, the call could only time out.
    if (fn) fn();
    return;
  }
  const tool::handle<tool::function_functor> f(new tool::function_functor(std::move(fn)));
  if (wait) {
    wait_for_call(f);
    return;
  }
  post_functor(f, false);
}

void view::close_waiting_calls() {
  tool::array<tool::handle<tool::function_functor>> calls;
  {
    tool::mutex_guard g(&queue_lock);
    calls_closed = true;
    calls.swap(waiting_calls);
  }
  for (const tool::handle<tool::function_functor>& f : calls) f->cancel();
}

bool view::run_pending_async_work() { return async_dispatch ? async_dispatch->drain() : false; }

bool view::has_pending_async_work() { return async_dispatch ? async_dispatch->has_pending() : false; }

uint64_t view::get_ticks() { return view_clock_now(); }

}  // namespace html
