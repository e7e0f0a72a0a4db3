// html::decode_worker: threads of the process that decode what the views
// hand them (pictures, SVG files), so that no file however large holds a
// window: jobs run in the order they came, each on one of the worker's
// threads, and hand their results back through a view's poster
// (view/html_view_poster.h).
//
// A worker is made once and never destroyed, nor are its threads (made on
// the first job): they may still wait on it while the process exits.
//
// Threads: push and wait_idle from any thread; a job runs on a worker
// thread and touches nothing of a view's but what it was given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace html {

class decode_worker {
 public:
  explicit decode_worker(int threads) : _threads(threads < 1 ? 1 : threads) {}
  decode_worker(const decode_worker&) = delete;
  decode_worker& operator=(const decode_worker&) = delete;

  // Queues the job; runs it on the calling thread instead while the
  // system refuses the worker's threads (each push asks again until one
  // is made).
  void push(std::function<void()> job);
  // Blocks until every job queued so far has run.
  void wait_idle();

 private:
  void run();

  const int _threads;
  std::mutex _lock;
  std::condition_variable _more, _idle;
  std::deque<std::function<void()>> _queue;
  bool _started = false;
  int _busy = 0;
};

}  // namespace html
