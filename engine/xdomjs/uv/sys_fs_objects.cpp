// The File, Dir and WatchFS objects of "@sys" "fs".
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/uv/sys_fs.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

// Zero until fs_register_classes has run. fs_is_file and fs_file_path test for that, so they can
// be asked about a value before any class exists.
JSClassID file_class_id;
JSClassID dir_class_id;
JSClassID watch_class_id;

// --- File -----------------------------------------------------------------------------------

struct file_rec {
  JSContext* ctx;
  int fd;        // -1 once closed
  JSValue path;  // undefined once closed
};

// Closes the descriptor of a File the script left open, blocking, as there is no promise to
// settle. A started operation normally holds a reference to its File, which keeps this from
// running under it. The record is null when new_record_object could not make one.
void file_finalizer(JSRuntime* rt, JSValue v) {
  file_rec* f = static_cast<file_rec*>(JS_GetOpaque(v, file_class_id));
  if (!f) return;
  if (f->fd >= 0) {
    uv_fs_t req;
    uv_fs_close(nullptr, &req, f->fd, nullptr);
    uv_fs_req_cleanup(&req);
  }
  JS_FreeValueRT(rt, f->path);
  js_free_rt(rt, f);
}

// JS_GetOpaque2 throws a TypeError for any other object, so callers just return JS_EXCEPTION on
// null. A closed File still has its record, with fd -1.
file_rec* file_of(JSContext* ctx, JSValueConst v) {
  return static_cast<file_rec*>(JS_GetOpaque2(ctx, v, file_class_id));
}

// The File and a buffer for a read of (length, position): length default
// 65,536, position default -1 (the file's own). Null with an exception.
file_rec* prepare_read(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, uint8_t*& buffer,
                       uv_buf_t& b, int64_t& position) {
  file_rec* f = file_of(ctx, this_val);
  if (!f) return nullptr;
  uint64_t length = 65536;
  position = -1;
  // These conversions can run script, which may close the File. The record stays valid because
  // this_val is alive, and the callers read f->fd only after this function has returned.
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToIndex(ctx, &length, argv[0]) < 0) return nullptr;
  if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt64Ext(ctx, &position, argv[1]) < 0) return nullptr;
  // uv_buf_init takes an unsigned int: a length of 4294967296 would wrap to 0.
  if (length > UINT32_MAX) {
    JS_ThrowRangeError(ctx, "read length too large");
    return nullptr;
  }
  // Allocated after the checks, so the returns above have nothing to free. A length of 0 asks for
  // one byte, because an allocation of 0 bytes may answer null and would look like a failure.
  buffer = static_cast<uint8_t*>(js_malloc(ctx, length ? length : 1));
  if (!buffer) return nullptr;
  b = uv_buf_init(reinterpret_cast<char*>(buffer), unsigned(length));
  return f;
}

JSValue file_read(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  uint8_t* buffer = nullptr;
  uv_buf_t b;
  int64_t position = 0;
  file_rec* f = prepare_read(ctx, this_val, argc, argv, buffer, b, position);
  if (!f) return JS_EXCEPTION;
  fs_request* r = fs_request_alloc(ctx, 0);
  if (!r) {
    js_free(ctx, buffer);
    return JS_EXCEPTION;
  }
  // From here the request owns the buffer, and fs_request_discard or fs_request_done deals with
  // it. The local b may vanish on return: libuv copies the pointer and length, not the bytes.
  r->read_buffer = buffer;
  const int rc = uv_fs_read(sys_loop(), &r->req, f->fd, &b, 1, position, fs_request_done);
  return fs_request_started(ctx, r, rc, JS_DupValue(ctx, this_val));
}

JSValue file_read_sync(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  uint8_t* buffer = nullptr;
  uv_buf_t b;
  int64_t position = 0;
  file_rec* f = prepare_read(ctx, this_val, argc, argv, buffer, b, position);
  if (!f) return JS_EXCEPTION;
  uv_fs_t req;
  const int rc = uv_fs_read(nullptr, &req, f->fd, &b, 1, position, nullptr);
  uv_fs_req_cleanup(&req);
  if (rc < 0) {
    js_free(ctx, buffer);
    return sys_throw_errno(ctx, rc);
  }
  // The array buffer takes the memory over and shows rc bytes of it: a 10-byte file read with the
  // default length gives 10, and a read at the end gives 0.
  return sys_new_array_buffer(ctx, buffer, size_t(rc));
}

// The bytes a write of (data, position) sends: a string's UTF-8, an
// ArrayBuffer's bytes or the bytes a typed array views; position default -1
// (the file's own, the end with the append flag). Released by the
// destructor.
struct write_data {
  explicit write_data(JSContext* c) : data(c) {}
  bool convert(int argc, JSValueConst* argv) {
    JSContext* ctx = data.ctx;
    // The position comes first because its conversion can run script that detaches or resizes the
    // data. The bytes are looked up afterwards, with no further script before they are used.
    if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt64Ext(ctx, &position, argv[1]) < 0) return false;
    if (!data.convert(argc > 0 ? argv[0] : JS_UNDEFINED, true)) return false;
    bytes = data.bytes;
    length = data.length;
    if (length <= UINT32_MAX) return true;
    JS_ThrowRangeError(ctx, "write length too large");
    return false;
  }
  sys_bytes data;
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  int64_t position = -1;
};

JSValue file_write(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  file_rec* f = file_of(ctx, this_val);
  if (!f) return JS_EXCEPTION;
  write_data w(ctx);
  if (!w.convert(argc, argv)) return JS_EXCEPTION;
  // libuv needs the bytes until the write completes. Placed behind the request in one block, they
  // are freed together with it.
  fs_request* r = fs_request_alloc(ctx, w.length);
  if (!r) return JS_EXCEPTION;
  // the script may change its data at once: the request writes its own copy
  if (w.length) memcpy(r->data(), w.bytes, w.length);
  uv_buf_t b = uv_buf_init(reinterpret_cast<char*>(r->data()), unsigned(w.length));
  const int rc = uv_fs_write(sys_loop(), &r->req, f->fd, &b, 1, w.position, fs_request_done);
  return fs_request_started(ctx, r, rc, JS_DupValue(ctx, this_val));
}

JSValue file_write_sync(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  file_rec* f = file_of(ctx, this_val);
  if (!f) return JS_EXCEPTION;
  write_data w(ctx);
  if (!w.convert(argc, argv)) return JS_EXCEPTION;
  uv_fs_t req;
  // Writes straight from the script's memory, since no script runs during a blocking call. The
  // cast only suits the type of uv_buf_t; a write does not change the bytes.
  uv_buf_t b = uv_buf_init(const_cast<char*>(reinterpret_cast<const char*>(w.bytes)), unsigned(w.length));
  const int rc = uv_fs_write(nullptr, &req, f->fd, &b, 1, w.position, nullptr);
  uv_fs_req_cleanup(&req);
  if (rc < 0) return sys_throw_errno(ctx, rc);
  // The count can be smaller than the length given; the remainder is left to the script.
  return JS_NewInt32(ctx, rc);
}

JSValue file_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  file_rec* f = file_of(ctx, this_val);
  if (!f) return JS_EXCEPTION;
  fs_request* r = fs_request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  const int rc = uv_fs_close(sys_loop(), &r->req, f->fd, fs_request_done);
  return fs_request_started(ctx, r, rc, JS_DupValue(ctx, this_val));
}

JSValue file_close_sync(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  file_rec* f = file_of(ctx, this_val);
  if (!f) return JS_EXCEPTION;
  uv_fs_t req;
  const int rc = uv_fs_close(nullptr, &req, f->fd, nullptr);
  uv_fs_req_cleanup(&req);
  if (rc < 0) return sys_throw_errno(ctx, rc);
  fs_file_after_close(ctx, this_val);
  return JS_UNDEFINED;
}

JSValue file_fileno(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  file_rec* f = file_of(ctx, this_val);
  return f ? JS_NewInt32(ctx, f->fd) : JS_EXCEPTION;
}

JSValue file_stat(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  file_rec* f = file_of(ctx, this_val);
  if (!f) return JS_EXCEPTION;
  fs_request* r = fs_request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  const int rc = uv_fs_fstat(sys_loop(), &r->req, f->fd, fs_request_done);
  return fs_request_started(ctx, r, rc, JS_DupValue(ctx, this_val));
}

JSValue file_path(JSContext* ctx, JSValueConst this_val) {
  file_rec* f = file_of(ctx, this_val);
  return f ? JS_DupValue(ctx, f->path) : JS_EXCEPTION;
}

const JSCFunctionListEntry file_proto[] = {
    JS_CFUNC_DEF("read", 2, file_read),
    JS_CFUNC_DEF("$read", 2, file_read_sync),
    JS_CFUNC_DEF("readSync", 2, file_read_sync),
    JS_CFUNC_DEF("write", 2, file_write),
    JS_CFUNC_DEF("$write", 2, file_write_sync),
    JS_CFUNC_DEF("writeSync", 2, file_write_sync),
    JS_CFUNC_DEF("close", 0, file_close),
    JS_CFUNC_DEF("$close", 0, file_close_sync),
    JS_CFUNC_DEF("closeSync", 0, file_close_sync),
    JS_CFUNC_DEF("fileno", 0, file_fileno),
    JS_CFUNC_DEF("stat", 0, file_stat),
    JS_CGETSET_DEF("path", file_path, nullptr),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "File", JS_PROP_CONFIGURABLE),
};

const JSClassDef file_class = {"File", file_finalizer, nullptr, nullptr, nullptr};

// --- Dir ------------------------------------------------------------------------------------

struct dir_rec {
  JSContext* ctx;
  uv_dir_t* dir;  // null once closed
  // Part of the record, not a local of dir_next, because libuv fills it after dir_next has
  // returned. The reference held by the request keeps the record in place until then.
  uv_dirent_t entry;
  JSValue path;  // undefined once closed
  bool done;
  bool reading;  // a "next" is outstanding: the entry buffer is libuv's
};

void dir_finalizer(JSRuntime* rt, JSValue v) {
  dir_rec* d = static_cast<dir_rec*>(JS_GetOpaque(v, dir_class_id));
  if (!d) return;
  if (d->dir) {
    uv_fs_t req;
    uv_fs_closedir(nullptr, &req, d->dir, nullptr);
    uv_fs_req_cleanup(&req);
  }
  JS_FreeValueRT(rt, d->path);
  js_free_rt(rt, d);
}

dir_rec* dir_of(JSContext* ctx, JSValueConst v) { return static_cast<dir_rec*>(JS_GetOpaque2(ctx, v, dir_class_id)); }

// Gives errors of "next" the same form as a failed read, a rejected promise. The local record is
// enough, as it is settled before the function returns.
JSValue rejected(JSContext* ctx, int uv_code) {
  sys_promise p;
  JSValue promise = sys_promise_init(ctx, &p);
  if (JS_IsException(promise)) return promise;
  sys_promise_settle1(ctx, &p, true, sys_new_error(ctx, uv_code));
  return promise;
}

JSValue dir_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  dir_rec* d = dir_of(ctx, this_val);
  if (!d) return JS_EXCEPTION;
  // Tested first, so a finished Dir answers undefined even after it was closed. The end itself was
  // already told by the last read as {done: true}.
  if (d->done) return JS_UNDEFINED;
  if (!d->dir) return rejected(ctx, UV_EBADF);
  if (d->reading) return rejected(ctx, UV_EBUSY);
  fs_request* r = fs_request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  d->dir->dirents = &d->entry;
  d->dir->nentries = 1;
  const int rc = uv_fs_readdir(sys_loop(), &r->req, d->dir, fs_request_done);
  // Set only after a successful start, because only a completion clears it. The completion cannot
  // come before this line, as it is called from the loop.
  if (rc >= 0) d->reading = true;
  return fs_request_started(ctx, r, rc, JS_DupValue(ctx, this_val));
}

JSValue dir_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  dir_rec* d = dir_of(ctx, this_val);
  if (!d) return JS_EXCEPTION;
  // closing under an outstanding read would free what the read fills
  if (d->reading) return sys_throw_errno(ctx, UV_EBUSY);
  fs_request* r = fs_request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  const int rc = uv_fs_closedir(sys_loop(), &r->req, d->dir, fs_request_done);
  return fs_request_started(ctx, r, rc, JS_DupValue(ctx, this_val));
}

JSValue dir_path(JSContext* ctx, JSValueConst this_val) {
  dir_rec* d = dir_of(ctx, this_val);
  return d ? JS_DupValue(ctx, d->path) : JS_EXCEPTION;
}

JSValue dir_iterator(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  if (!dir_of(ctx, this_val)) return JS_EXCEPTION;
  // The Dir is its own iterator and has a single position: a second loop goes on where the first
  // one stopped.
  return JS_DupValue(ctx, this_val);
}

const JSCFunctionListEntry dir_proto[] = {
    JS_CFUNC_DEF("close", 0, dir_close),
    JS_CGETSET_DEF("path", dir_path, nullptr),
    JS_CFUNC_DEF("next", 0, dir_next),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Dir", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("[Symbol.asyncIterator]", 0, dir_iterator),
};

const JSClassDef dir_class = {"Directory", dir_finalizer, nullptr, nullptr, nullptr};

// --- WatchFS --------------------------------------------------------------------------------
// libuv does not watch recursively here, so a watch keeps one handle per
// folder of the tree, adding the folders that appear while it runs. Names
// reach the callback relative to the watched folder. The record lives on
// the C heap: the last handle's close callback releases it, possibly after
// the script context is gone.

struct watch_rec;

struct watch_node {
  // Embedded in the node, so the node's memory must last until watch_node_closed; libuv still uses
  // the handle after uv_close has returned.
  uv_fs_event_t handle;
  watch_rec* owner;
  char* rel;  // "" for the root, else "sub/dir/"
  // A closing node stays in the list until its callback, so lookups and events have to pass over
  // it.
  bool closing;
};

struct watch_rec {
  JSContext* ctx;
  JSValue callback;  // one reference, until stopped
  // A counted reference would keep the object alive for good, and its finalizer, which stops the
  // watch, would not run. The plain value is valid as long as the watch is not stopped.
  JSValue self;      // the WatchFS object, no reference
  char* root;
  watch_node** nodes;
  int count;
  int capacity;
  // Counts handles from their initialization to their close callback, those already closing
  // included, so the record outlasts them all.
  int open_handles;
  bool stopped;
};

void watch_free_if_done(watch_rec* w) {
  if (!w->stopped || w->open_handles > 0) return;
  free(w->nodes);
  free(w->root);
  free(w);
}

void watch_node_closed(uv_handle_t* h) {
  watch_node* n = static_cast<watch_node*>(h->data);
  watch_rec* w = n->owner;
  for (int i = 0; i < w->count; ++i) {
    if (w->nodes[i] != n) continue;
    // Shifts instead of filling the gap with the last node: the order stays, and nodes[0] remains
    // the root that watch_path asks about. Removing index 1 of 3 moves one pointer.
    memmove(w->nodes + i, w->nodes + i + 1, size_t(w->count - i - 1) * sizeof(watch_node*));
    --w->count;
    break;
  }
  free(n->rel);
  free(n);
  --w->open_handles;
  watch_free_if_done(w);
}

void watch_close_node(watch_node* n) {
  // uv_close may be called only once for a handle. Its callback comes in a later step of the loop,
  // so callers that walk w->nodes do not see the list change under them.
  if (n->closing) return;
  n->closing = true;
  uv_fs_event_stop(&n->handle);
  uv_close(reinterpret_cast<uv_handle_t*>(&n->handle), watch_node_closed);
}

// join("/data", "/", "sub/") gives "/data/sub/". The caller frees the result with free(); null
// means out of memory.
char* join(const char* a, const char* b, const char* c = "") {
  const size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  char* s = static_cast<char*>(malloc(la + lb + lc + 1));
  if (!s) return nullptr;
  memcpy(s, a, la);
  memcpy(s + la, b, lb);
  memcpy(s + la + lb, c, lc + 1);
  return s;
}

void watch_event(uv_fs_event_t* handle, const char* filename, int events, int status);

// Watches the folder at root + rel; 0 or the libuv code.
int watch_add(watch_rec* w, const char* rel) {
  // Grows 8, 16, 32 and so on. When realloc fails the old array is still valid, so the existing
  // watches go on.
  if (w->count == w->capacity) {
    const int cap = w->capacity ? w->capacity * 2 : 8;
    watch_node** grown = static_cast<watch_node**>(realloc(w->nodes, size_t(cap) * sizeof(watch_node*)));
    if (!grown) return UV_ENOMEM;
    w->nodes = grown;
    w->capacity = cap;
  }
  watch_node* n = static_cast<watch_node*>(calloc(1, sizeof(watch_node)));
  char* abs = join(w->root, "/", rel);
  if (!n || !abs || !(n->rel = strdup(rel))) {
    free(abs);
    if (n) free(n->rel);
    free(n);
    return UV_ENOMEM;
  }
  n->owner = w;
  int rc = uv_fs_event_init(sys_loop(), &n->handle);
  if (rc == 0) {
    n->handle.data = n;
    // Once initialized, a handle may be freed only through uv_close. A failed start therefore
    // still lists the node and closes it, while a failed init frees it directly.
    ++w->open_handles;
    rc = uv_fs_event_start(&n->handle, watch_event, *rel ? abs : w->root, UV_FS_EVENT_RECURSIVE);
    w->nodes[w->count++] = n;
    if (rc < 0) watch_close_node(n);
  } else {
    free(n->rel);
    free(n);
  }
  free(abs);
  return rc;
}

bool watch_has(const watch_rec* w, const char* rel) {
  // Closing nodes do not count, so a folder that came back under its old name gets a new watch.
  for (int i = 0; i < w->count; ++i)
    if (!w->nodes[i]->closing && strcmp(w->nodes[i]->rel, rel) == 0) return true;
  return false;
}

void watch_call(watch_rec* w, const char* name, int events, int status);

// Adds watches for the folder `rel` (ending in "/") and every folder below
// it; with `report`, entries found there are reported as they would have
// been had the watch been in place when they appeared.
int watch_tree(watch_rec* w, const char* rel, bool report) {
  if (*rel && watch_has(w, rel)) return 0;
  // Watching starts before the folder is listed, so an entry made in between is not missed. With
  // report, such an entry may be told twice.
  int rc = watch_add(w, rel);
  if (rc < 0) return rc;
  char* abs = join(w->root, "/", rel);
  if (!abs) return UV_ENOMEM;
  uv_fs_t req;
  const int n = uv_fs_scandir(nullptr, &req, abs, 0, nullptr);
  free(abs);
  if (n < 0) {
    uv_fs_req_cleanup(&req);
    return 0;  // the folder went away again: nothing below it to watch
  }
  uv_dirent_t ent;
  // Reporting runs script that may close the watch, hence the test. The record is still there
  // then: open handles keep it, and their close callbacks come only from the loop.
  while (uv_fs_scandir_next(&req, &ent) != UV_EOF && !w->stopped) {
    char* child = join(rel, ent.name);
    if (!child) break;
    if (report) watch_call(w, child, UV_RENAME, 0);
    // For rel "sub/" and a folder "x", child is "sub/x" and the nested call gets "sub/x/". Links
    // have another type, so one that points back up cannot cause endless descent. A subfolder that
    // fails does not stop its siblings.
    if (ent.type == UV_DIRENT_DIR) {
      char* sub = join(child, "/");
      if (sub) watch_tree(w, sub, report);
      free(sub);
    }
    free(child);
  }
  uv_fs_req_cleanup(&req);
  return 0;
}

void watch_call(watch_rec* w, const char* name, int events, int status) {
  if (w->stopped) return;
  JSContext* ctx = w->ctx;
  JSValue argv[3] = {name ? JS_NewString(ctx, name) : JS_NULL, JS_NewInt32(ctx, events), JS_NewInt32(ctx, status)};
  // Closing the watch from inside the callback frees w->callback, so this reference keeps the
  // function alive until the call is over.
  JSValue callback = JS_DupValue(ctx, w->callback);
  JSValue self = JS_DupValue(ctx, w->self);  // the callback may close the watch
  JSValue r = JS_Call(ctx, callback, self, 3, argv);
  // No script is waiting for this call that could catch the exception, so it is handed to the
  // context for reporting.
  if (JS_IsException(r)) {
    JSValue e = JS_GetException(ctx);
    xcontext(ctx).report_exception(e);
    JS_FreeValue(ctx, e);
  } else {
    JS_FreeValue(ctx, r);
  }
  for (JSValue& a : argv) JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, callback);
  JS_FreeValue(ctx, self);
  xcontext(ctx).schedule_pending_jobs();
}

void watch_event(uv_fs_event_t* handle, const char* filename, int events, int status) {
  watch_node* n = static_cast<watch_node*>(handle->data);
  if (!TOOL_ASSERT(n != nullptr)) return;
  watch_rec* w = n->owner;
  if (w->stopped || n->closing) return;
  // libuv cannot always name the entry. The callback then gets null, and there is no folder to
  // look up.
  if (!filename) return watch_call(w, nullptr, events, status);
  char* name = join(n->rel, filename);
  if (!name) return;
  watch_call(w, name, events, status);
  // UV_RENAME stands for entries that appear as well as those that vanish; the lstat below tells
  // them apart, failing for the latter. It does not follow links, so a link to a folder is not
  // watched.
  if (!w->stopped && (events & UV_RENAME)) {
    // a folder that appeared (or came back) is watched from now on
    char* abs = join(w->root, "/", name);
    uv_fs_t req;
    const bool is_dir =
        abs && uv_fs_lstat(nullptr, &req, abs, nullptr) == 0 && (req.statbuf.st_mode & 0xF000) == 0x4000;
    if (abs) uv_fs_req_cleanup(&req);
    free(abs);
    char* sub = is_dir ? join(name, "/") : nullptr;
    if (sub) {
      // Existing watches may belong to a removed folder of the same name, so the whole branch is
      // closed and built anew. The final "/" bounds the prefix: "logs/" matches "logs/" and
      // "logs/old/", not "logs2/".
      for (int i = 0; i < w->count; ++i)
        if (!w->nodes[i]->closing && strncmp(w->nodes[i]->rel, sub, strlen(sub)) == 0) watch_close_node(w->nodes[i]);
      watch_tree(w, sub, true);
    }
    free(sub);
  }
  free(name);
}

void watch_stop(JSRuntime* rt, watch_rec* w) {
  if (w->stopped) return;
  // Set before anything is released, so a repeated stop returns at once and late events are
  // dropped. The function takes the runtime because the finalizer has no context to give.
  w->stopped = true;
  JS_FreeValueRT(rt, w->callback);
  w->callback = JS_UNDEFINED;
  for (int i = 0; i < w->count; ++i) watch_close_node(w->nodes[i]);
  watch_free_if_done(w);
}

void watch_finalizer(JSRuntime* rt, JSValue v) {
  watch_rec* w = static_cast<watch_rec*>(JS_GetOpaque(v, watch_class_id));
  if (w) watch_stop(rt, w);
}

// A callback that refers to its own WatchFS object forms a cycle. Marking it lets the collector
// see the cycle and free both.
void watch_mark(JSRuntime* rt, JSValueConst v, JS_MarkFunc* mark_func) {
  watch_rec* w = static_cast<watch_rec*>(JS_GetOpaque(v, watch_class_id));
  if (w && !w->stopped) JS_MarkValue(rt, w->callback, mark_func);
}

JSValue watch_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  watch_rec* w = static_cast<watch_rec*>(JS_GetOpaque2(ctx, this_val, watch_class_id));
  if (!w) return JS_EXCEPTION;
  // The record can be freed during watch_stop or later by the last close callback, so the object
  // forgets it first; the finalizer then finds null.
  JS_SetOpaque(this_val, nullptr);
  watch_stop(JS_GetRuntime(ctx), w);
  return JS_UNDEFINED;
}

JSValue watch_path(JSContext* ctx, JSValueConst this_val) {
  watch_rec* w = static_cast<watch_rec*>(JS_GetOpaque(this_val, watch_class_id));
  if (!w || w->stopped || w->count == 0) return JS_UNDEFINED;
  char buf[1024];
  size_t size = sizeof buf;
  // size goes in as the capacity and comes back as the length. A path that does not fit fails with
  // a libuv code, which is thrown.
  const int rc = uv_fs_event_getpath(&w->nodes[0]->handle, buf, &size);
  if (rc < 0) return sys_throw_errno(ctx, rc);
  return JS_NewStringLen(ctx, buf, size);
}

const JSCFunctionListEntry watch_proto[] = {
    JS_CFUNC_DEF("close", 0, watch_close),
    JS_CGETSET_DEF("path", watch_path, nullptr),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "WatchFS", JS_PROP_CONFIGURABLE),
};

const JSClassDef watch_class = {"WatchFS", watch_finalizer, watch_mark, nullptr, nullptr};

}  // namespace

void fs_register_classes(JSContext* ctx) {
  sys_register_class(ctx, &file_class_id, &file_class, file_proto, int(sizeof file_proto / sizeof file_proto[0]));
  sys_register_class(ctx, &dir_class_id, &dir_class, dir_proto, int(sizeof dir_proto / sizeof dir_proto[0]));
  sys_register_class(ctx, &watch_class_id, &watch_class, watch_proto, int(sizeof watch_proto / sizeof watch_proto[0]));
}

namespace {

// A new object of the class with a zeroed record of type T for its context
// and path; null (with the object released) when either cannot be made.
template <class T> T* new_record_object(JSContext* ctx, JSClassID id, const char* path, JSValue& o) {
  o = JS_NewObjectClass(ctx, int(id));
  T* r = JS_IsException(o) ? nullptr : static_cast<T*>(js_mallocz(ctx, sizeof(T)));
  if (!r) {
    // No record is attached yet, so the finalizer this triggers returns early.
    JS_FreeValue(ctx, o);
    o = JS_EXCEPTION;
    return nullptr;
  }
  r->ctx = ctx;
  r->path = JS_NewString(ctx, path ? path : "");
  JS_SetOpaque(o, r);
  return r;
}

}  // namespace

JSValue fs_new_file(JSContext* ctx, int fd, const char* path) {
  JSValue o;
  if (file_rec* f = new_record_object<file_rec>(ctx, file_class_id, path, o)) {
    // The zeroed record holds fd 0, a valid descriptor that the finalizer would close, so the real
    // one is stored at once.
    f->fd = fd;
    return o;
  }
  // the descriptor would otherwise be lost
  uv_fs_t req;
  uv_fs_close(nullptr, &req, fd, nullptr);
  uv_fs_req_cleanup(&req);
  return JS_EXCEPTION;
}

JSValue fs_new_dir(JSContext* ctx, uv_dir_t* dir, const char* path) {
  JSValue o;
  if (dir_rec* d = new_record_object<dir_rec>(ctx, dir_class_id, path, o)) {
    d->dir = dir;
    return o;
  }
  // The directory is taken over in either case: without an object to own it, it is closed here.
  uv_fs_t req;
  uv_fs_closedir(nullptr, &req, dir, nullptr);
  uv_fs_req_cleanup(&req);
  return JS_EXCEPTION;
}

void fs_dir_after_read(JSValueConst dir, bool done) {
  dir_rec* d = static_cast<dir_rec*>(JS_GetOpaque(dir, dir_class_id));
  if (!d) return;
  // Cleared after a failed read too, so the script can call "next" again. done, once set, stays.
  d->reading = false;
  if (done) d->done = true;
}

void fs_dir_after_close(JSContext* ctx, JSValueConst dir) {
  dir_rec* d = static_cast<dir_rec*>(JS_GetOpaque(dir, dir_class_id));
  if (!d) return;
  // libuv has freed the directory by now; null keeps the finalizer from closing it again.
  d->dir = nullptr;
  JS_FreeValue(ctx, d->path);
  d->path = JS_UNDEFINED;
}

void fs_file_after_close(JSContext* ctx, JSValueConst file) {
  file_rec* f = static_cast<file_rec*>(JS_GetOpaque(file, file_class_id));
  if (!f) return;
  // The system may give the old number to another file, which the finalizer would then close.
  f->fd = -1;
  JS_FreeValue(ctx, f->path);
  f->path = JS_UNDEFINED;
}

bool fs_is_file(JSContext*, JSValueConst v) { return file_class_id && JS_GetOpaque(v, file_class_id) != nullptr; }

JSValue fs_file_path(JSContext* ctx, JSValueConst v) {
  file_rec* f = file_class_id ? static_cast<file_rec*>(JS_GetOpaque(v, file_class_id)) : nullptr;
  // The integer 0 means "not a File", undefined a closed one; nothing is thrown.
  return f ? JS_DupValue(ctx, f->path) : JS_NewInt32(ctx, 0);
}

JSValue fs_watch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 2) return sys_bad_argument(ctx, "path and callback");
  if (!JS_IsFunction(ctx, argv[1])) return JS_ThrowTypeError(ctx, "no callback function provided");
  char* path = static_cast<char*>(js_malloc(ctx, sys_path_capacity));
  if (!path) return JS_EXCEPTION;
  if (!sys_path_arg(ctx, argc, argv, 0, path, "path")) {
    js_free(ctx, path);
    return JS_EXCEPTION;
  }
  watch_rec* w = static_cast<watch_rec*>(calloc(1, sizeof(watch_rec)));
  if (!w || !(w->root = strdup(path))) {
    free(w);
    js_free(ctx, path);
    return JS_ThrowOutOfMemory(ctx);
  }
  js_free(ctx, path);
  // a trailing separator would double in the names joined to the root
  size_t len = strlen(w->root);
  while (len > 1 && w->root[len - 1] == '/') w->root[--len] = 0;
  w->ctx = ctx;
  w->callback = JS_UNDEFINED;
  w->self = JS_UNDEFINED;
  // The root goes first: it becomes nodes[0], and a path that cannot be watched is reported to the
  // caller.
  int rc = watch_add(w, "");
  if (rc < 0) {
    // Without an initialized handle the record is freed right here, otherwise by
    // watch_node_closed.
    w->stopped = true;
    watch_free_if_done(w);
    return sys_throw_errno(ctx, rc);
  }
  JSValue o = JS_NewObjectClass(ctx, int(watch_class_id));
  if (JS_IsException(o)) {
    watch_stop(JS_GetRuntime(ctx), w);
    return o;
  }
  // Early enough, as events arrive only once the loop runs again.
  w->callback = JS_DupValue(ctx, argv[1]);
  w->self = o;
  JS_SetOpaque(o, w);
  // the folders already there
  uv_fs_t req;
  const int n = uv_fs_scandir(nullptr, &req, w->root, 0, nullptr);
  if (n >= 0) {
    uv_dirent_t ent;
    while (uv_fs_scandir_next(&req, &ent) != UV_EOF) {
      if (ent.type != UV_DIRENT_DIR) continue;
      char* sub = join(ent.name, "/");
      // Entries already present are not news, so nothing is reported. A subfolder that cannot be
      // watched is passed over, unlike the root.
      if (sub) watch_tree(w, sub, false);
      free(sub);
    }
  }
  uv_fs_req_cleanup(&req);
  return o;
}

}  // namespace dvjs
