/*
 * Runs the life of a libuv watch handle, from start through its events to an asynchronous close.
 * Stopping clears _handle at once, but the handle's memory lasts until libuv calls on_closed, and
 * _closing counts the handles in between. Several may be closing together, as each start opens a
 * new one.
 */
#include "engine/tool/tl_fs_monitor.h"

#include "engine/tool/tl_ustring.h"

namespace tool::filesystem {

struct monitor_callbacks {
  static void on_event(uv_fs_event_t* h, const char* filename, int events, int status) {
    monitor* m = static_cast<monitor*>(h->data);
    if (!m || h != m->_handle) return;  // a handle on its way out
    if (status != 0) {
      m->monitor::stop();
      m->on_error(status);
      return;
    }
    const ustring name = filename ? utf8_to_ustring(make_slice(filename)) : ustring();
    m->on_change(name, (events & UV_CHANGE) != 0, (events & UV_RENAME) != 0);
  }
  static void on_closed(uv_handle_t* h) {
    monitor* m = static_cast<monitor*>(h->data);
    uv_fs_event_t* e = reinterpret_cast<uv_fs_event_t*>(h);
    --m->_closing;
    m->release_handle(e);
  }
};

monitor::monitor(async::dispatch* owner) : entity(owner) { TOOL_ASSERT(owner); }

// Open or closing handles still point back at the monitor, so it must outlive their close
// callbacks.
monitor::~monitor() { TOOL_ASSERT(is_dead()); }

bool monitor::is_active() { return _handle && uv_is_active(reinterpret_cast<uv_handle_t*>(_handle)); }

void monitor::stop() {
  if (!_handle) return;
  uv_fs_event_t* h = _handle;
  _handle = nullptr;
  ++_closing;
  uv_close(reinterpret_cast<uv_handle_t*>(h), &monitor_callbacks::on_closed);
}

void monitor::release_handle(uv_fs_event_t* handle) {
  tool::clear(handle);
  delete handle;
}

int monitor::start(const ustring& path) {
  monitor::stop();
  _path = path;
  if (!owner) return UV_EINVAL;
  auto* h = new uv_fs_event_t;
  tool::clear(h);
  int r = uv_fs_event_init(owner->loop(), h);
  if (r < 0) {
    delete h;
    return r;
  }
  h->data = this;
  // Stored before the watch starts, so that monitor::stop can close it on failure; an initialised
  // handle must go through uv_close.
  _handle = h;
  r = uv_fs_event_start(h, &monitor_callbacks::on_event, to_utf8(path).c_str(), 0);
  if (r < 0) monitor::stop();  // the handle is closed; the monitor stays usable
  return r;
}

}  // namespace tool::filesystem
