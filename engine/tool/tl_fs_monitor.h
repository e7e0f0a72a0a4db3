// tool::filesystem::monitor: watches one file or folder through a libuv
// file-system event handle (inotify) and reports each change as a file name
// with two flags, "changed" (contents or attributes) and "renamed" (moved,
// created or deleted). Changes inside subfolders are not reported.
//
// The monitor is an abstract entity of the asynchronous dispatcher
// (tl_async_io.h): a subclass supplies on_change, on_error and stop
// (normally by calling monitor::stop), and the libuv callback runs in the
// owning thread's drain. A monitor is dead - and may be deleted by the
// dispatcher - when no handle of its is open: before its first start, and
// once libuv has closed the handle after stop. Each start watches with a
// fresh handle, closing the one before.
#pragma once

#include <uv.h>

#include <cstdint>

#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_string_t.h"

namespace tool::filesystem {

class monitor : public async::entity {
 public:
  explicit monitor(async::dispatch* owner);
  ~monitor() override;

  // Ends the watch: closes the handle when it is active. The subclass
  // supplies the entity's operation, normally as a call of this one.
  void stop() override = 0;
  bool is_active() override;
  bool is_dead() override { return !_handle && !_closing; }

  // A change of `name` (relative to the watched folder; empty when libuv
  // gives none). Both flags may be set.
  virtual void on_change(const ustring& name, bool change, bool rename) = 0;
  // The watch failed with a libuv code; the monitor has been stopped.
  virtual void on_error(int32_t code) = 0;
  // Forgets a handle libuv has finished with.
  virtual void release_handle(uv_fs_event_t* handle);

  // Releasing the last reference stops a watch that is still on.
  void before_finalize() override { monitor::stop(); }

  // Stops the current watch and watches `path` (no recursion into
  // subfolders). 0, or libuv's negative code when the path cannot be
  // watched.
  int start(const ustring& path);

  const ustring& path() const { return _path; }

 private:
  friend struct monitor_callbacks;

  uv_fs_event_t* _handle = nullptr;  // the open handle, or null
  int32_t _closing = 0;              // handles given to uv_close and not closed yet
  ustring _path;
};

}  // namespace tool::filesystem
