// The file-system request shared by the "fs" functions and the File and
// Dir methods: one block holding the libuv request, the context, the object
// the operation belongs to, the promise record and, for reads, the buffer;
// the bytes of a write follow it in the same block.
#pragma once

#include "engine/xdomjs/uv/sys_module.h"

namespace dvjs {

struct fs_request {
  uv_fs_t req;
  JSContext* ctx;
  JSValue held;  // the File or Dir, or undefined
  sys_promise promise;
  uint8_t* read_buffer;
  size_t data_length;  // bytes following the request (writes)
  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// A zeroed request with `extra` bytes behind it; null with the engine's
// out-of-memory error pending.
fs_request* fs_request_alloc(JSContext* ctx, size_t extra);
// Releases a request whose operation never started.
void fs_request_discard(fs_request* r);
// After a successful start: keeps the context (a reference) and the held
// value (taken over) and answers the promise.
JSValue fs_request_start(JSContext* ctx, fs_request* r, JSValue held);
// The completion of every asynchronous file operation.
void fs_request_done(uv_fs_t* req);
// After a start result: the promise, or the thrown error (the request is
// released then).
JSValue fs_request_started(JSContext* ctx, fs_request* r, int start_result, JSValue held);

// The objects of the operations' results.
JSValue fs_new_file(JSContext* ctx, int fd, const char* path);
JSValue fs_new_dir(JSContext* ctx, uv_dir_t* dir, const char* path);
JSValue fs_stat_to_object(JSContext* ctx, const uv_stat_t* st);
// {name, type} of a directory entry.
JSValue fs_dirent_to_object(JSContext* ctx, const uv_dirent_t* d);

// The result a completed operation gives, by its type (see fs_request_done),
// also used by the blocking forms; the held object is updated for close
// and readdir.
JSValue fs_result_value(JSContext* ctx, uv_fs_t* req, JSValueConst held, uint8_t* read_buffer);

// The classes of the "fs" group, registered in the context on first use.
void fs_register_classes(JSContext* ctx);
// "watch" (path, callback) of "fs".
JSValue fs_watch(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// For the results above: the Dir's state after a read or close, the File's
// after a close.
void fs_dir_after_read(JSValueConst dir, bool done);
void fs_dir_after_close(JSContext* ctx, JSValueConst dir);
void fs_file_after_close(JSContext* ctx, JSValueConst file);

}  // namespace dvjs
