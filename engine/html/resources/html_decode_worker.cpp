/*
 * Feeds jobs through one locked queue to detached threads that push starts on first use; run
 * executes each job outside the lock, and the busy count tells wait_idle when all are done.
 */
#include "engine/html/resources/html_decode_worker.h"

#include "platform/base/pl_thread.h"

namespace html {

void decode_worker::push(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> g(_lock);
    // The start call stands left of the ||, so every thread is tried; one success is enough.
    if (!_started)
      for (int i = 0; i < _threads; ++i) _started = platform::start_detached_thread([this] { run(); }) || _started;
    if (_started) {
      _queue.push_back(std::move(job));
      _more.notify_one();
      return;
    }
  }
  // The system refused every thread: the job runs here, and the next push
  // asks for the threads again.
  job();
}

void decode_worker::wait_idle() {
  std::unique_lock<std::mutex> g(_lock);
  _idle.wait(g, [this] { return _queue.empty() && !_busy; });
}

void decode_worker::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> g(_lock);
      _more.wait(g, [this] { return !_queue.empty(); });
      job = std::move(_queue.front());
      _queue.pop_front();
      ++_busy;
    }
    job();
    // Frees what the job captured before wait_idle can see it as finished.
    job = nullptr;
    {
      std::lock_guard<std::mutex> g(_lock);
      --_busy;
      if (_queue.empty() && !_busy) _idle.notify_all();
    }
  }
}

}  // namespace html
