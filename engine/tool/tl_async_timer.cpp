/*
 * Wraps a libuv timer handle whose two flags take it from open through closing to closed, the last
 * step coming from the loop in on_close.
 */
#include "engine/tool/tl_async_timer.h"

namespace tool {
namespace async {

timer::timer(dispatch* owner, uint64_t ms, std::function<void()> callback) : entity(owner) {
  if (uv_timer_init(loop(), &_handle) != 0) return;
  _handle.data = this;
  _open = true;
  restart(ms, std::move(callback));
}

timer::~timer() = default;

bool timer::restart(uint64_t ms, std::function<void()> callback) {
  if (!is_armed()) return false;
  _callback = std::move(callback);
  uv_timer_start(&_handle, on_fire, ms, 0);
  return true;
}

void timer::stop() {
  _callback = nullptr;
  close_handle();
}

void timer::close_handle() {
  // A handle may be passed to uv_close only once, so a stop during or after firing ends here.
  if (!_open || _closing) return;
  _closing = true;
  uv_timer_stop(&_handle);
  uv_close(reinterpret_cast<uv_handle_t*>(&_handle), on_close);
}

void timer::on_fire(uv_timer_t* h) {
  timer* t = static_cast<timer*>(h->data);
  // Moving the callback out and closing first means that a restart from within it returns false.
  std::function<void()> cb = std::move(t->_callback);
  t->_callback = nullptr;
  t->close_handle();
  if (cb) cb();
}

void timer::on_close(uv_handle_t* h) {
  timer* t = static_cast<timer*>(h->data);
  t->_open = false;
  t->_closing = false;
}

}  // namespace async
}  // namespace tool
