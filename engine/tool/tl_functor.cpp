#include "engine/tool/tl_functor.h"

#include <utility>

namespace tool {

function_functor::function_functor(std::function<bool()> f) : fn(std::move(f)) {
  uv_mutex_init(&lock);
  uv_cond_init(&ended);
}

function_functor::~function_functor() {
  uv_cond_destroy(&ended);
  uv_mutex_destroy(&lock);
}

bool function_functor::call() {
  uv_mutex_lock(&lock);
  if (cancelled || started) {
    uv_mutex_unlock(&lock);
    return false;
  }
  started = true;
  uv_mutex_unlock(&lock);

  const bool r = fn ? fn() : false;
  // The function's captures may hold what only the caller's side should
  // release; drop them here, on the thread that ran it.
  fn = nullptr;

  uv_mutex_lock(&lock);
  answer = r;
  done.store(1);
  uv_cond_broadcast(&ended);
  uv_mutex_unlock(&lock);
  return r;
}

bool function_functor::wait(uint32_t ms) {
  const uint64_t deadline = uv_hrtime() + uint64_t(ms) * 1000000u;
  uv_mutex_lock(&lock);
  while (!done.load()) {
    if (cancelled) {
      uv_mutex_unlock(&lock);
      return false;
    }
    if (started) {
      // Running now: its end is near and its captures are still valid.
      uv_cond_wait(&ended, &lock);
      continue;
    }
    const uint64_t now = uv_hrtime();
    if (now >= deadline || uv_cond_timedwait(&ended, &lock, deadline - now) != 0) {
      if (!done.load() && !started) {
        cancelled = true;
        uv_mutex_unlock(&lock);
        return false;
      }
    }
  }
  uv_mutex_unlock(&lock);
  return true;
}

bool function_functor::cancel() {
  std::function<bool()> gone;
  uv_mutex_lock(&lock);
  const bool now = !started && !done.load();
  if (now) {
    cancelled = true;
    // The captures go now, on the cancelling thread (the queue's owner):
    // a queue that never runs again must not keep what they hold.
    gone = std::move(fn);
    fn = nullptr;
  }
  uv_cond_broadcast(&ended);
  uv_mutex_unlock(&lock);
  return now;
}

bool function_functor::is_cancelled() {
  uv_mutex_lock(&lock);
  const bool c = cancelled;
  uv_mutex_unlock(&lock);
  return c;
}

}  // namespace tool
