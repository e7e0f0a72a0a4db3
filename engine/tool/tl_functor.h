// tool::functor: a counted piece of work that a thread queues for another
// (a view's UI thread) to run; tool::function_functor holds a function and
// lets the thread that queued it wait for its end.
//
// A waiter that gives up (its time limit passed), or the owner of the queue
// the call waits in (a view that ends), cancels the call, so that
// when the owning thread reaches the queued functor later the function no
// longer runs: it may refer to what the waiter has released since. A call
// that has already started when the limit passes is waited for to its end.
#pragma once

#include <uv.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/tool/tl_handle.h"

namespace tool {

class functor : public resource {
 public:
  // Runs the work; the answer is the work's own.
  virtual bool call() = 0;
  // Whether a false answer means "not finished, run me again" (a view's
  // idle step queues such a task once more). A call that answers a value
  // instead says no: it has run and is done.
  virtual bool reruns_on_false() const { return true; }
};

class function_functor : public functor {
 public:
  explicit function_functor(std::function<bool()> fn);
  ~function_functor() override;
  function_functor(const function_functor&) = delete;
  function_functor& operator=(const function_functor&) = delete;

  // Runs the function unless the call was cancelled, then marks it done
  // and wakes a waiter. A cancelled call answers false and runs nothing.
  bool call() override;
  // Its answer is the function's value: one run is the whole work.
  bool reruns_on_false() const override { return false; }
  // Waits at most `ms` milliseconds for the call to end; true when it ran.
  // On time-out a call that has not started is cancelled.
  bool wait(uint32_t ms);
  // Cancels a call that has not started and wakes its waiter (the view it
  // was queued to has gone); false when it has started or ended already.
  bool cancel();
  bool is_done() const { return done.load() != 0; }
  bool is_cancelled();
  // The function's answer once done.
  bool result() const { return answer; }

 private:
  std::function<bool()> fn;
  std::atomic<int32_t> done{0};
  bool started = false;
  bool cancelled = false;
  bool answer = false;
  uv_mutex_t lock;
  uv_cond_t ended;
};

}  // namespace tool
