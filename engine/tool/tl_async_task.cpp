/*
 * Connects a libuv work request to run and on_done, with _work.data carrying the object into the
 * static callbacks.
 */
#include "engine/tool/tl_async_task.h"

#include <cstring>

#include "engine/tool/tl_assert.h"

namespace tool {
namespace async {

task::task(dispatch* owner) : entity(owner) {
  std::memset(&_work, 0, sizeof _work);
  _work.data = this;
}

task::~task() { TOOL_ASSERT(finished); }

bool task::queue() {
  // Taken before queueing because libuv holds only a raw pointer, which must stay valid until
  // after_cb releases it.
  add_ref();
  if (uv_queue_work(loop(), &_work, work_cb, after_cb) == 0) return true;
  finished = true;
  on_done();
  release();
  return false;
}

void task::stop() {
  if (!finished) uv_cancel(reinterpret_cast<uv_req_t*>(&_work));
}

void task::work_cb(uv_work_t* w) { static_cast<task*>(w->data)->run(); }

void task::after_cb(uv_work_t* w, int) {
  task* t = static_cast<task*>(w->data);
  t->on_done();
  t->detach();
  t->finished = true;
  t->release();
}

}  // namespace async
}  // namespace tool
