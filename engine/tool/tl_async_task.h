// tool::async::task: blocking work run once on a worker thread of libuv's
// pool, whose completion comes back on the dispatcher's thread.
//
// Queueing takes a reference that the completion drops, so a task lives at
// least until its completion has run; the dispatcher's ring holds it like
// any entity while it is pending.
#pragma once

#include <uv.h>

#include "engine/tool/tl_async_io.h"

namespace tool {
namespace async {

class task : public entity {
 public:
  explicit task(dispatch* owner);
  ~task() override;

  // Queues run() on the pool; false when libuv refused the work (the task
  // is then finished at once and on_done runs).
  bool queue();

  // Cancels the work while it is still queued.
  void stop() override;
  bool is_active() override { return !finished; }
  bool is_dead() override { return finished; }

  // The work itself (worker thread).
  virtual void run() = 0;
  // After the work (dispatcher's thread); also after a cancel.
  virtual void on_done() {}

  bool finished = false;

 private:
  static void work_cb(uv_work_t* w);
  static void after_cb(uv_work_t* w, int status);
  uv_work_t _work;
};

}  // namespace async
}  // namespace tool
