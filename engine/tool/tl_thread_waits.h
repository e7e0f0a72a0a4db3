// tool::thread_wait: the record of one thread waiting for another (a call
// carried to a view's thread and waited for), kept process-wide so that a
// wait that would close a cycle is refused before it starts.
//
// Invariants: a thread waits for at most one other at a time (it is
// blocked while it waits); the records form chains, never cycles, since
// the wait that would close one is refused under the same lock that
// enters it. So two threads that call each other's windows at once never
// deadlock: the second to start waiting is refused at once and goes on
// (back to its loop, where it takes the first one's call).
//
// Costs: entering walks the chain from the target (as long as the threads
// waiting one behind the other), under one process-wide mutex.
//
// Misuse: a record lives on the waiting thread's stack for the wait only;
// waiting for the calling thread itself is always refused.
#pragma once

#include <uv.h>

namespace tool {

class thread_wait {
 public:
  // Enters the calling thread's wait for `target`; refused when `target`
  // is the caller or waits, directly or through others, for the caller.
  explicit thread_wait(uv_thread_t target);
  ~thread_wait();
  thread_wait(const thread_wait&) = delete;
  thread_wait& operator=(const thread_wait&) = delete;

  bool refused() const { return !entered; }
  // The number of threads waiting now (for tests that wait for a wait).
  static int waiting_threads();

 private:
  uv_thread_t self;
  bool entered = false;
};

}  // namespace tool
