// Starting a thread without an exception. std::thread's constructor throws
// std::system_error when the system refuses a thread (the process's or the
// user's thread limit, or no memory for its stack: a burst of work on a
// loaded machine), and an exception the caller did not expect ends the
// process. These give the refusal as a result instead, so that the caller
// fails what needed the thread, or does the work itself, and the process
// goes on.
//
// Contract: `fn` runs on the new thread exactly when the answer is true;
// when false nothing ran and nothing of `fn` is kept (it was destroyed on
// the calling thread). A thread is never refused for other reasons than
// the system's (or the allocation of its start record).
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

// Makes `t`, which holds no thread, run `fn`; false when refused (`t`
// left empty).
template <class F> bool start_thread(std::thread& t, F&& fn) noexcept {
  try {
    t = std::thread(std::forward<F>(fn));
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Runs `fn` on a thread that nobody joins; false when refused.
template <class F> bool start_detached_thread(F&& fn) noexcept {
  std::thread t;
  if (!start_thread(t, std::forward<F>(fn))) return false;
  t.detach();
  return true;
}

}  // namespace platform
