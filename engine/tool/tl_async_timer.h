// tool::async::timer: a one-shot libuv timer of a dispatcher that calls a
// function on the dispatcher's thread. Firing or stopping closes the handle;
// a closed timer is dead and the dispatcher's purge deletes it, so holders
// keep it through weak handles and ask is_armed() before restarting it.
#pragma once

#include <uv.h>

#include <cstdint>
#include <functional>

#include "engine/tool/tl_async_io.h"

namespace tool {
namespace async {

class timer : public entity, public weakable {
 public:
  timer(dispatch* owner, uint64_t ms, std::function<void()> callback);
  ~timer() override;

  // Arms the timer again with a new time-out and callback; false when it
  // has fired or been stopped already (make a new one then).
  bool restart(uint64_t ms, std::function<void()> callback);
  // Disarms and closes; the callback never runs.
  void stop() override;
  bool is_active() override { return _open; }
  bool is_dead() override { return !_open && !_closing; }
  // Armed: neither fired nor stopped.
  bool is_armed() const { return _open && !_closing; }

 private:
  static void on_fire(uv_timer_t* h);
  static void on_close(uv_handle_t* h);
  void close_handle();

  uv_timer_t _handle;
  std::function<void()> _callback;
  bool _open = false;
  bool _closing = false;
};

}  // namespace async
}  // namespace tool
