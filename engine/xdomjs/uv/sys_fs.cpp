// The "fs" object of "@sys": file-system functions in asynchronous and
// blocking forms, the "sync" object, stat conversion, open flags, whole-file
// reads, path splitting and wildcard matching.
#include "engine/xdomjs/uv/sys_fs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_charsets.h"

namespace dvjs {

// --- requests -------------------------------------------------------------------------------

fs_request* fs_request_alloc(JSContext* ctx, size_t extra) {
  fs_request* r = static_cast<fs_request*>(js_mallocz(ctx, sizeof(fs_request) + extra));
  if (!r) return nullptr;
  // A zeroed JSValue reads as the integer 0, not as undefined, so held is set by hand. The null
  // read_buffer of the zeroed block is relied on: fs_request_discard and fs_request_done free it
  // only when set.
  r->held = JS_UNDEFINED;
  sys_promise_clear(&r->promise);
  r->data_length = extra;
  return r;
}

// For a request libuv refused: no completion will come, so the read buffer and the block go here.
// r->ctx must be set, but no context reference is dropped, since only fs_request_start takes one.
void fs_request_discard(fs_request* r) {
  JSContext* ctx = r->ctx;
  uv_fs_req_cleanup(&r->req);
  if (r->read_buffer) js_free(ctx, r->read_buffer);
  js_free(ctx, r);
}

// Filling in data, held and ctx after the start works because libuv runs the completion from the
// event loop on this thread, not from inside the start call.
JSValue fs_request_start(JSContext* ctx, fs_request* r, JSValue held) {
  r->req.data = r;
  JSValue promise = sys_promise_init(ctx, &r->promise);
  if (JS_IsException(promise)) {
    // the operation runs on; its completion finds no promise to settle
    JS_FreeValue(ctx, held);
    r->held = JS_UNDEFINED;
  } else {
    r->held = held;
  }
  // Taken even when the promise could not be made, because fs_request_done still runs and drops
  // one reference. It keeps the context alive for as long as the operation is under way.
  r->ctx = JS_DupContext(ctx);
  return promise;
}

// Consumes both r and held whatever the outcome, so callers return its value directly and touch
// neither afterwards. On failure ctx is only borrowed, for fs_request_discard to free with.
JSValue fs_request_started(JSContext* ctx, fs_request* r, int start_result, JSValue held) {
  if (start_result < 0) {
    JS_FreeValue(ctx, held);
    r->ctx = ctx;
    fs_request_discard(r);
    return sys_throw_errno(ctx, start_result);
  }
  return fs_request_start(ctx, r, held);
}

JSValue fs_dirent_to_object(JSContext* ctx, const uv_dirent_t* d) {
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(o)) return o;
  JS_DefinePropertyValueStr(ctx, o, "name", JS_NewString(ctx, d->name), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "type", JS_NewInt32(ctx, int(d->type)), JS_PROP_C_W_E);
  return o;
}

JSValue fs_stat_to_object(JSContext* ctx, const uv_stat_t* st) {
  JSValue o = JS_NewObject(ctx);
  if (JS_IsException(o)) return o;
  // Sizes, inode and device numbers have 64 bits. A BigInt keeps them all, where a script number
  // is exact only up to 2^53.
  auto big = [&](const char* name, uint64_t v) {
    JS_DefinePropertyValueStr(ctx, o, name, JS_NewBigUint64(ctx, v), JS_PROP_C_W_E);
  };
  // Seconds with a fraction: tv_sec 10 and tv_nsec 500000000 give 10.5. Near 1.7e9 seconds a
  // double moves in steps of about 0.24 microseconds, so the last digits of the nanoseconds are
  // lost.
  auto time = [&](const char* name, const uv_timespec_t& t) {
    JS_DefinePropertyValueStr(ctx, o, name, JS_NewFloat64(ctx, double(t.tv_sec) + double(t.tv_nsec) * 1e-9),
                              JS_PROP_C_W_E);
  };
  big("st_dev", st->st_dev);
  // A plain number, unlike its neighbours, so that a script can mask it with S_IFMT and compare it
  // with the S_IF constants; a BigInt cannot be mixed with numbers in "&".
  JS_DefinePropertyValueStr(ctx, o, "st_mode", JS_NewUint32(ctx, uint32_t(st->st_mode)), JS_PROP_C_W_E);
  big("st_nlink", st->st_nlink);
  big("st_uid", st->st_uid);
  big("st_gid", st->st_gid);
  big("st_rdev", st->st_rdev);
  big("st_ino", st->st_ino);
  big("st_size", st->st_size);
  big("st_blksize", st->st_blksize);
  big("st_blocks", st->st_blocks);
  big("st_flags", st->st_flags);
  big("st_gen", st->st_gen);
  time("st_atime", st->st_atim);
  time("st_mtime", st->st_mtim);
  time("st_ctime", st->st_ctim);
  time("st_birthtime", st->st_birthtim);
  // The top four bits are a code, not flags: 0x81A4 & 0xF000 is 0x8000, a regular file, while a
  // link's 0xA000 also contains the 0x8000 bit. Hence the tests for equality. Just the matching
  // property is defined; the others read as undefined.
  const uint64_t type = st->st_mode & 0xF000;
  if (type == 0x8000) JS_DefinePropertyValueStr(ctx, o, "isFile", JS_TRUE, JS_PROP_C_W_E);
  if (type == 0x4000) JS_DefinePropertyValueStr(ctx, o, "isDirectory", JS_TRUE, JS_PROP_C_W_E);
  if (type == 0xA000) JS_DefinePropertyValueStr(ctx, o, "isSymbolicLink", JS_TRUE, JS_PROP_C_W_E);
  return o;
}

// Has to run before uv_fs_req_cleanup, because the path, the resolved name and the name of a
// directory entry belong to the request. Expects a result of 0 or more; fs_request_done handles
// failures itself and turns an exception from here into a rejection.
JSValue fs_result_value(JSContext* ctx, uv_fs_t* req, JSValueConst held, uint8_t* read_buffer) {
  const ssize_t result = req->result;
  switch (req->fs_type) {
    case UV_FS_OPEN:
    case UV_FS_MKSTEMP: return fs_new_file(ctx, int(result), req->path);
    case UV_FS_CLOSE: fs_file_after_close(ctx, held); return JS_UNDEFINED;
    // The array buffer takes read_buffer over, as fs_request_done frees it only when the read
    // failed. The result can be shorter than the length asked for, and is 0 at the end of the
    // file.
    case UV_FS_READ: return sys_new_array_buffer(ctx, read_buffer, size_t(result));
    case UV_FS_WRITE: return JS_NewInt64(ctx, int64_t(result));
    case UV_FS_STAT:
    case UV_FS_LSTAT:
    case UV_FS_FSTAT: return fs_stat_to_object(ctx, &req->statbuf);
    case UV_FS_CHMOD:
    case UV_FS_UNLINK:
    case UV_FS_RMDIR:
    case UV_FS_MKDIR:
    case UV_FS_RENAME:
    case UV_FS_COPYFILE: return JS_UNDEFINED;
    case UV_FS_MKDTEMP: return JS_NewString(ctx, req->path);
    case UV_FS_REALPATH: return JS_NewString(ctx, static_cast<const char*>(req->ptr));
    case UV_FS_OPENDIR: return fs_new_dir(ctx, static_cast<uv_dir_t*>(req->ptr), req->path);
    // The result is the number of entries filled in. dir_next offers room for one, so it is 1 with
    // the entry in dirents[0], giving {done: false, value: {name, type}}, or 0 at the end, giving
    // {done: true}.
    case UV_FS_READDIR: {
      uv_dir_t* dir = static_cast<uv_dir_t*>(req->ptr);
      const bool done = result == 0;
      JSValue o = JS_NewObjectProto(ctx, JS_NULL);
      if (JS_IsException(o)) return o;
      JS_DefinePropertyValueStr(ctx, o, "done", JS_NewBool(ctx, done), JS_PROP_C_W_E);
      if (!done) JS_DefinePropertyValueStr(ctx, o, "value", fs_dirent_to_object(ctx, &dir->dirents[0]), JS_PROP_C_W_E);
      return o;
    }
    case UV_FS_CLOSEDIR: fs_dir_after_close(ctx, held); return JS_UNDEFINED;
    default: SYS_CHECK(ctx, !"unexpected file operation"); return JS_EXCEPTION;
  }
}

// Runs on the loop thread and owns the request from here on. The order of release matters: the
// result is taken first, then the held object, the libuv request and the block go, and the context
// last, since the steps before still need it.
void fs_request_done(uv_fs_t* req) {
  fs_request* r = static_cast<fs_request*>(req->data);
  if (!TOOL_ASSERT(r != nullptr)) return uv_fs_req_cleanup(req);
  JSContext* ctx = r->ctx;
  const bool pending = sys_promise_is_pending(&r->promise);
  // the Dir takes its next read only once this one is over, failed or not
  if (req->fs_type == UV_FS_READDIR) fs_dir_after_read(r->held, req->result == 0);
  if (req->result < 0) {
    if (r->read_buffer) js_free(ctx, r->read_buffer);
    if (pending) sys_promise_settle1(ctx, &r->promise, true, sys_new_error(ctx, int(req->result)));
  } else {
    // The value is built even when no promise waits for it. For an open this wraps the descriptor
    // in a File, and freeing that File below closes the descriptor through its finalizer.
    JSValue v = fs_result_value(ctx, req, r->held, r->read_buffer);
    if (pending) {
      if (JS_IsException(v))
        sys_promise_settle1(ctx, &r->promise, true, JS_GetException(ctx));
      else
        sys_promise_settle1(ctx, &r->promise, false, v);
    } else {
      JS_FreeValue(ctx, v);
    }
  }
  JS_FreeValue(ctx, r->held);
  uv_fs_req_cleanup(req);
  js_free(ctx, r);
  JS_FreeContext(ctx);
}

// --- arguments ------------------------------------------------------------------------------

namespace {

char* path_buffer(JSContext* ctx) { return static_cast<char*>(js_malloc(ctx, sys_path_capacity)); }

// A path buffer freed at scope end.
struct path_arg {
  // The constructor cannot report a failed allocation. get() does it instead, answering false for
  // a null buffer while the error of js_malloc is pending.
  explicit path_arg(JSContext* c) : ctx(c), text(path_buffer(c)) {}
  ~path_arg() {
    if (text) js_free(ctx, text);
  }
  bool get(int argc, JSValueConst* argv, int index, const char* what) {
    return text && sys_path_arg(ctx, argc, argv, index, text, what);
  }
  JSContext* ctx;
  char* text;
};

// The open-flag string: each known character once, others ignored.
int open_flags(const char* s) {
  // "r+" sets read, then both, and gives O_RDWR without creating; "w" gives O_WRONLY with CREAT
  // and TRUNC; "wx+" gives O_RDWR with CREAT, TRUNC and EXCL. Order and repetition do not matter,
  // as bits are only added. An empty string opens for reading.
  bool read = false, write = false;
  int extra = 0;
  for (; *s; ++s) {
    switch (*s) {
      case 'r': read = true; break;
      case 'w':
        write = true;
        extra |= UV_FS_O_CREAT | UV_FS_O_TRUNC;
        break;
      case 'a':
        write = true;
        extra |= UV_FS_O_APPEND | UV_FS_O_CREAT;
        break;
      case '+': read = write = true; break;
      case 'x': extra |= UV_FS_O_EXCL; break;
      default: break;
    }
  }
  const int mode = read && write ? UV_FS_O_RDWR : write ? UV_FS_O_WRONLY : UV_FS_O_RDONLY;
  return mode | extra;
}

bool open_args(JSContext* ctx, int argc, JSValueConst* argv, int& flags, int& mode) {
  // A missing argument converts to the text "undefined", which contains none of the characters
  // open_flags knows, so the file opens read-only.
  const char* f = JS_ToCString(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  if (!f) return false;
  flags = open_flags(f);
  JS_FreeCString(ctx, f);
  // Applies when the mode is missing or undefined. On POSIX systems the umask still narrows it:
  // 0666 under a umask of 022 creates the file with 0644.
  mode = 0666;
  if (argc > 2 && !JS_IsUndefined(argv[2])) {
    int32_t m = 0;
    if (JS_ToInt32(ctx, &m, argv[2]) < 0) return false;
    mode = m;
  }
  return true;
}

// Takes numbers only and converts nothing else, so it runs no script and cannot fail: mkdir with
// the string "755" gets the fallback 0777.
int number_or(JSContext* ctx, int argc, JSValueConst* argv, int index, int fallback) {
  int32_t v = fallback;
  if (index < argc && JS_IsNumber(argv[index])) JS_ToInt32(ctx, &v, argv[index]);
  return v;
}

JSValue no_arguments(JSContext* ctx) { return sys_bad_argument(ctx, "path"); }

// --- asynchronous functions -----------------------------------------------------------------

// magic: which libuv operation starts
enum fs_op {
  op_open,
  op_stat,
  op_lstat,
  op_realpath,
  op_unlink,
  op_rename,
  op_mkdtemp,
  op_mkstemp,
  op_rmdir,
  op_chmod,
  op_mkdir,
  op_copyfile,
  op_opendir
};

// The converted arguments of an "fs" function by its operation.
struct fs_args {
  explicit fs_args(JSContext* c) : path(c), second(c), ctx(c) {}
  ~fs_args() {
    if (templ) JS_FreeCString(ctx, templ);
  }
  // Serves fs_async and fs_sync alike, so both forms of an operation read their arguments the same
  // way. False means that an exception is pending. Fields an operation does not use keep their
  // defaults.
  bool convert(int argc, JSValueConst* argv, int op) {
    // most refuse a call without arguments before converting anything
    const bool two_paths = op == op_rename || op == op_copyfile;
    const bool template_path = op == op_mkdtemp || op == op_mkstemp;
    if (!two_paths && !template_path && argc == 0) {
      no_arguments(ctx);
      return false;
    }
    if (template_path) {
      // passed as written: libuv fills in its "XXXXXX"
      templ = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
      return templ != nullptr;
    }
    if (!path.get(argc, argv, 0, "path")) return false;
    if (two_paths && !second.get(argc, argv, 1, "path")) return false;
    if (op == op_open && !open_args(ctx, argc, argv, flags, mode)) return false;
    if (op == op_mkdir) mode = number_or(ctx, argc, argv, 1, 0777);
    if (op == op_copyfile) flags = number_or(ctx, argc, argv, 2, 0);
    if (op == op_chmod) {
      int32_t m = 0;
      // Unlike the mode of mkdir, this one is converted whatever its type. Converting an object
      // can run script and throw, and that error then fails the call.
      if (JS_ToInt32(ctx, &m, argc > 1 ? argv[1] : JS_UNDEFINED) < 0) return false;
      mode = m;
    }
    return true;
  }
  path_arg path, second;
  JSContext* ctx;
  const char* templ = nullptr;
  int flags = 0;
  int mode = 0;
};

// Arguments are converted before the request is allocated, so a bad argument leaves nothing to
// release. They may go out of scope on return while the operation runs, because libuv copies path
// strings when it is given a callback.
JSValue fs_async(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  fs_args a(ctx);
  if (!a.convert(argc, argv, magic)) return JS_EXCEPTION;
  fs_request* r = fs_request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  uv_loop_t* loop = sys_loop();
  uv_fs_t* q = &r->req;
  q->data = r;
  int rc = 0;
  switch (magic) {
    case op_open: rc = uv_fs_open(loop, q, a.path.text, a.flags, a.mode, fs_request_done); break;
    case op_stat: rc = uv_fs_stat(loop, q, a.path.text, fs_request_done); break;
    case op_lstat: rc = uv_fs_lstat(loop, q, a.path.text, fs_request_done); break;
    case op_realpath: rc = uv_fs_realpath(loop, q, a.path.text, fs_request_done); break;
    case op_unlink: rc = uv_fs_unlink(loop, q, a.path.text, fs_request_done); break;
    case op_rename: rc = uv_fs_rename(loop, q, a.path.text, a.second.text, fs_request_done); break;
    case op_mkdtemp: rc = uv_fs_mkdtemp(loop, q, a.templ, fs_request_done); break;
    case op_mkstemp: rc = uv_fs_mkstemp(loop, q, a.templ, fs_request_done); break;
    case op_rmdir: rc = uv_fs_rmdir(loop, q, a.path.text, fs_request_done); break;
    case op_chmod: rc = uv_fs_chmod(loop, q, a.path.text, a.mode, fs_request_done); break;
    case op_mkdir: rc = uv_fs_mkdir(loop, q, a.path.text, a.mode, fs_request_done); break;
    case op_copyfile: rc = uv_fs_copyfile(loop, q, a.path.text, a.second.text, a.flags, fs_request_done); break;
    case op_opendir: rc = uv_fs_opendir(loop, q, a.path.text, fs_request_done); break;
    default: rc = UV_EINVAL; break;
  }
  return fs_request_started(ctx, r, rc, JS_UNDEFINED);
}

// --- blocking functions ---------------------------------------------------------------------

// A blocking request on the stack, cleaned up at scope end.
struct sync_req {
  // Zeroed, so that the cleanup finds nothing to free when no operation was started, as in the
  // default case of fs_sync.
  uv_fs_t req{};
  ~sync_req() { uv_fs_req_cleanup(&req); }
};

// magic: the operation; for stat and lstat a failure answers null
JSValue fs_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  fs_args a(ctx);
  if (!a.convert(argc, argv, magic)) return JS_EXCEPTION;
  // Declared after the arguments and therefore destroyed before them. Without a callback libuv
  // does not copy the path: s.req.path can point into the buffer of a.path, and fs_new_file below
  // still reads it.
  sync_req s;
  int rc = 0;
  switch (magic) {
    case op_open: rc = uv_fs_open(nullptr, &s.req, a.path.text, a.flags, a.mode, nullptr); break;
    case op_stat: rc = uv_fs_stat(nullptr, &s.req, a.path.text, nullptr); break;
    case op_lstat: rc = uv_fs_lstat(nullptr, &s.req, a.path.text, nullptr); break;
    case op_unlink: rc = uv_fs_unlink(nullptr, &s.req, a.path.text, nullptr); break;
    case op_rename: rc = uv_fs_rename(nullptr, &s.req, a.path.text, a.second.text, nullptr); break;
    case op_rmdir: rc = uv_fs_rmdir(nullptr, &s.req, a.path.text, nullptr); break;
    case op_chmod: rc = uv_fs_chmod(nullptr, &s.req, a.path.text, a.mode, nullptr); break;
    case op_mkdir: rc = uv_fs_mkdir(nullptr, &s.req, a.path.text, a.mode, nullptr); break;
    case op_copyfile: rc = uv_fs_copyfile(nullptr, &s.req, a.path.text, a.second.text, a.flags, nullptr); break;
    default: rc = UV_EINVAL; break;
  }
  // Any failure of stat or lstat gives null, a denied access as much as a missing file. Errors in
  // the arguments were thrown above and are not covered by this.
  if (rc < 0) return magic == op_stat || magic == op_lstat ? JS_NULL : sys_throw_errno(ctx, rc);
  switch (magic) {
    case op_open: return fs_new_file(ctx, rc, s.req.path);
    case op_stat:
    case op_lstat: return fs_stat_to_object(ctx, &s.req.statbuf);
    case op_chmod: return JS_UNDEFINED;
    // unlink, rename, rmdir, mkdir and copyfile have no result of their own and answer true.
    default: return JS_TRUE;
  }
}

// The blocking listing: every entry, or the error of the first failure - a
// listing cut short by a failed read is never answered as complete.
JSValue fs_readdir_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc == 0) return no_arguments(ctx);
  path_arg path(ctx);
  if (!path.get(argc, argv, 0, "path")) return JS_EXCEPTION;
  sync_req open;
  int rc = uv_fs_opendir(nullptr, &open.req, path.text, nullptr);
  if (rc < 0) return sys_throw_errno(ctx, rc);
  uv_dir_t* dir = static_cast<uv_dir_t*>(open.req.ptr);
  uv_dirent_t entry;
  // libuv writes into a buffer the caller supplies. With room for one entry, a read answers 1,
  // then 0 at the end, or a negative code.
  dir->dirents = &entry;
  dir->nentries = 1;
  JSValue list = JS_NewArray(ctx);
  uint32_t index = 0;
  for (;;) {
    // A fresh request for each entry: its cleanup at the end of the turn releases the name in
    // entry, so the script object has to be made within the same turn.
    sync_req read;
    rc = uv_fs_readdir(nullptr, &read.req, dir, nullptr);
    if (rc <= 0) break;
    JSValue e = fs_dirent_to_object(ctx, &entry);
    if (JS_IsException(e) || JS_IsException(list)) {
      JS_FreeValue(ctx, e);
      rc = UV_ENOMEM;
      break;
    }
    JS_DefinePropertyValueUint32(ctx, list, index++, e, JS_PROP_C_W_E);
  }
  // Every way out of the loop passes here, so the directory is closed exactly once. The outcome of
  // closing is not looked at, and rc keeps what the loop left in it.
  sync_req close;
  uv_fs_closedir(nullptr, &close.req, dir, nullptr);
  if (rc < 0 || JS_IsException(list)) {
    JS_FreeValue(ctx, list);
    if (rc == UV_ENOMEM && JS_IsException(list)) return JS_EXCEPTION;
    return sys_throw_errno(ctx, rc);
  }
  return list;
}

// --- whole files ----------------------------------------------------------------------------

struct fs_read_file {
  uv_work_t work;
  JSContext* ctx;
  sys_buffer content;
  int result;
  char* path;  // C allocator: the work runs on the thread pool
  sys_promise promise;
};

void read_file_release(fs_read_file* r) {
  sys_buffer_free(&r->content);
  free(r->path);
  free(r);
}

// Runs on a pool thread, where the script engine must not be touched. It leaves bytes and code in
// the record, and read_file_after makes script values of them on the loop thread.
void read_file_work(uv_work_t* w) {
  fs_read_file* r = static_cast<fs_read_file*>(w->data);
  r->result = sys_read_whole_file(&r->content, r->path);
}

// The engine calls this when the ArrayBuffer lets go of its bytes. Until then the whole record
// stays, since the buffer points into its content. No context is needed, because the record and
// its path come from the C allocator.
void read_file_buffer_gone(JSRuntime*, void* opaque, void*) { read_file_release(static_cast<fs_read_file*>(opaque)); }

void read_file_after(uv_work_t* w, int status) {
  fs_read_file* r = static_cast<fs_read_file*>(w->data);
  if (!TOOL_ASSERT(r != nullptr)) return;
  JSContext* ctx = r->ctx;
  // A nonzero status means the work was cancelled before it ran. It goes first, because r->result
  // then still holds the -1 it started with and says nothing about the cause.
  const int failure = status != 0 ? status : r->result < 0 ? r->result : 0;
  if (failure) {
    sys_promise_settle1(ctx, &r->promise, true, sys_new_error(ctx, failure));
    read_file_release(r);
  } else {
    static uint8_t empty;
    // An empty file can leave no data pointer. The static byte gives the ArrayBuffer a non-null
    // address, and with size 0 it is not read.
    uint8_t* data = r->content.data ? r->content.data : &empty;
    JSValue buf = JS_NewArrayBuffer(ctx, data, r->content.size, read_file_buffer_gone, r, false);
    if (JS_IsException(buf)) {
      read_file_release(r);
      sys_promise_settle1(ctx, &r->promise, true, JS_GetException(ctx));
    } else {
      sys_promise_settle1(ctx, &r->promise, false, buf);
    }
  }
  JS_FreeContext(ctx);
}

JSValue fs_read_file_async(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc == 0) return no_arguments(ctx);
  path_arg path(ctx);
  if (!path.get(argc, argv, 0, "path")) return JS_EXCEPTION;
  fs_read_file* r = static_cast<fs_read_file*>(calloc(1, sizeof(fs_read_file)));
  char* copy = strdup(path.text);
  if (!r || !copy) {
    free(r);
    free(copy);
    return JS_ThrowOutOfMemory(ctx);
  }
  // The fields the work uses must be set before uv_queue_work, since a pool thread may pick the
  // record up at once. The promise and ctx can follow later, because read_file_after comes from
  // the loop.
  r->work.data = r;
  r->result = -1;
  r->path = copy;
  sys_promise_clear(&r->promise);
  const int rc = uv_queue_work(sys_loop(), &r->work, read_file_work, read_file_after);
  if (rc < 0) {
    read_file_release(r);
    return sys_throw_errno(ctx, rc);
  }
  JSValue promise = sys_promise_init(ctx, &r->promise);
  r->ctx = JS_DupContext(ctx);
  return promise;
}

JSValue fs_read_file_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc == 0) return no_arguments(ctx);
  path_arg path(ctx);
  if (!path.get(argc, argv, 0, "path")) return JS_EXCEPTION;
  sys_buffer content;
  const int rc = sys_read_whole_file(&content, path.text);
  if (rc != 0) {
    sys_buffer_free(&content);
    return sys_throw_errno(ctx, rc);
  }
  // The bytes are copied, so the content can be released right away; the asynchronous form lends
  // its bytes to the buffer instead.
  JSValue buf = JS_NewArrayBufferCopy(ctx, content.data, content.size);
  sys_buffer_free(&content);
  return buf;
}

// --- path splitting and matching ------------------------------------------------------------

// [directory, file name] of a path cut at its last "/": a path without a
// folder part fails.
JSValue fs_splitpath(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc == 0) return no_arguments(ctx);
  path_arg path(ctx);
  if (!path.get(argc, argv, 0, "path")) return JS_EXCEPTION;
  const char* slash = strrchr(path.text, '/');
  if (!slash) return sys_bad_argument(ctx, "path with a folder");
  JSValue a = JS_NewArray(ctx);
  if (JS_IsException(a)) return a;
  // The slash belongs to neither part. For the text "/a/b.txt" the last slash is at index 2,
  // giving "/a" and "b.txt"; "/a" gives "" and "a", and "dir/" gives "dir" and "".
  const size_t dir_len = size_t(slash - path.text);
  JS_DefinePropertyValueUint32(ctx, a, 0, JS_NewStringLen(ctx, path.text, dir_len), JS_PROP_C_W_E);
  JS_DefinePropertyValueUint32(ctx, a, 1, JS_NewString(ctx, slash + 1), JS_PROP_C_W_E);
  return a;
}

JSValue fs_match(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc < 2) return sys_bad_argument(ctx, "text and pattern");
  const char* text = JS_ToCString(ctx, argv[0]);
  if (!text) return JS_EXCEPTION;
  const char* pattern = JS_ToCString(ctx, argv[1]);
  if (!pattern) {
    JS_FreeCString(ctx, text);
    return JS_EXCEPTION;
  }
  // The answer is computed before the two strings are released, as the matcher reads their memory
  // directly.
  const bool m = tool::matches_pattern(text, pattern);
  JS_FreeCString(ctx, text);
  JS_FreeCString(ctx, pattern);
  return JS_NewBool(ctx, m);
}

#define FS_CONST(name, value) JS_PROP_INT32_DEF(name, value, JS_PROP_CONFIGURABLE)
// The operation travels as the magic number, so one C function serves many names: "$stat" and
// "statSync" both call fs_sync with op_stat.
#define FS_ASYNC(name, length, op) JS_CFUNC_MAGIC_DEF(name, length, fs_async, op)
#define FS_SYNC(name, length, op) JS_CFUNC_MAGIC_DEF(name, length, fs_sync, op)

// The blocking functions under plain names. "readdir" answers the complete array here, while
// "readdir" of the "fs" object resolves to a Dir that is read entry by entry.
const JSCFunctionListEntry sync_funcs[] = {
    FS_SYNC("open", 3, op_open),
    FS_SYNC("stat", 1, op_stat),
    FS_SYNC("lstat", 1, op_lstat),
    FS_SYNC("rmdir", 1, op_rmdir),
    FS_SYNC("unlink", 1, op_unlink),
    FS_SYNC("chmod", 2, op_chmod),
    FS_SYNC("rename", 2, op_rename),
    FS_SYNC("mkdir", 2, op_mkdir),
    JS_CFUNC_DEF("readdir", 1, fs_readdir_sync),
    JS_CFUNC_DEF("readfile", 1, fs_read_file_sync),
    JS_CFUNC_DEF("readFile", 1, fs_read_file_sync),
    FS_SYNC("copyfile", 3, op_copyfile),
    FS_SYNC("copyFile", 3, op_copyfile),
    JS_CFUNC_DEF("splitpath", 1, fs_splitpath),
    JS_CFUNC_DEF("match", 2, fs_match),
};

// S_IFBLK and S_IFSOCK carry this platform's values: st_mode is the real mode.
const JSCFunctionListEntry fs_funcs[] = {
    FS_CONST("UV_DIRENT_UNKNOWN", UV_DIRENT_UNKNOWN),
    FS_CONST("UV_DIRENT_FILE", UV_DIRENT_FILE),
    FS_CONST("UV_DIRENT_DIR", UV_DIRENT_DIR),
    FS_CONST("UV_DIRENT_LINK", UV_DIRENT_LINK),
    FS_CONST("UV_DIRENT_FIFO", UV_DIRENT_FIFO),
    FS_CONST("UV_DIRENT_SOCKET", UV_DIRENT_SOCKET),
    FS_CONST("UV_DIRENT_CHAR", UV_DIRENT_CHAR),
    FS_CONST("UV_DIRENT_BLOCK", UV_DIRENT_BLOCK),
    FS_CONST("UV_FS_COPYFILE_EXCL", UV_FS_COPYFILE_EXCL),
    FS_CONST("UV_FS_COPYFILE_FICLONE", UV_FS_COPYFILE_FICLONE),
    FS_CONST("UV_FS_COPYFILE_FICLONE_FORCE", UV_FS_COPYFILE_FICLONE_FORCE),
    FS_CONST("S_IFMT", 0xF000),
    FS_CONST("S_IFIFO", 0x1000),
    FS_CONST("S_IFCHR", 0x2000),
    FS_CONST("S_IFDIR", 0x4000),
    FS_CONST("S_IFBLK", 0x6000),
    FS_CONST("S_IFREG", 0x8000),
    FS_CONST("S_IFSOCK", 0xC000),
    FS_CONST("S_IFLNK", 0xA000),
    FS_ASYNC("open", 3, op_open),
    FS_SYNC("$open", 3, op_open),
    FS_SYNC("openSync", 3, op_open),
    FS_ASYNC("stat", 1, op_stat),
    FS_SYNC("$stat", 1, op_stat),
    FS_SYNC("statSync", 1, op_stat),
    FS_ASYNC("lstat", 1, op_lstat),
    FS_SYNC("$lstat", 1, op_lstat),
    FS_SYNC("lstatSync", 1, op_lstat),
    FS_ASYNC("realpath", 1, op_realpath),
    FS_ASYNC("unlink", 1, op_unlink),
    FS_SYNC("$unlink", 1, op_unlink),
    FS_SYNC("unlinkSync", 1, op_unlink),
    FS_ASYNC("rename", 2, op_rename),
    FS_ASYNC("mkdtemp", 1, op_mkdtemp),
    FS_ASYNC("mkstemp", 1, op_mkstemp),
    FS_ASYNC("rmdir", 1, op_rmdir),
    FS_SYNC("$rmdir", 1, op_rmdir),
    FS_SYNC("rmdirSync", 1, op_rmdir),
    FS_ASYNC("chmod", 2, op_chmod),
    FS_SYNC("$chmod", 2, op_chmod),
    FS_SYNC("chmodSync", 2, op_chmod),
    FS_ASYNC("mkdir", 2, op_mkdir),
    FS_SYNC("$mkdir", 2, op_mkdir),
    FS_SYNC("mkdirSync", 2, op_mkdir),
    FS_ASYNC("copyfile", 3, op_copyfile),
    FS_ASYNC("copyFile", 3, op_copyfile),
    FS_SYNC("$copyfile", 3, op_copyfile),
    FS_SYNC("copyfileSync", 3, op_copyfile),
    FS_ASYNC("readdir", 1, op_opendir),
    JS_CFUNC_DEF("$readdir", 1, fs_readdir_sync),
    JS_CFUNC_DEF("readdirSync", 1, fs_readdir_sync),
    JS_CFUNC_DEF("readFile", 1, fs_read_file_async),
    JS_CFUNC_DEF("readfile", 1, fs_read_file_async),
    JS_CFUNC_DEF("$readFile", 1, fs_read_file_sync),
    JS_CFUNC_DEF("$readfile", 1, fs_read_file_sync),
    JS_CFUNC_DEF("readFileSync", 1, fs_read_file_sync),
    JS_CFUNC_DEF("watch", 1, fs_watch),
    JS_CFUNC_DEF("splitpath", 1, fs_splitpath),
    JS_CFUNC_DEF("match", 2, fs_match),
};

}  // namespace

JSValue sys_fs_object(JSContext* ctx) {
  // Must come first: open, readdir and watch create objects of these classes, and the class ids
  // are not usable before.
  fs_register_classes(ctx);
  JSValue fs = JS_NewObject(ctx);
  if (JS_IsException(fs)) return fs;
  JS_SetPropertyFunctionList(ctx, fs, fs_funcs, int(sizeof fs_funcs / sizeof fs_funcs[0]));
  JSValue sync = JS_NewObject(ctx);
  if (JS_IsException(sync)) {
    JS_FreeValue(ctx, fs);
    return sync;
  }
  JS_SetPropertyFunctionList(ctx, sync, sync_funcs, int(sizeof sync_funcs / sizeof sync_funcs[0]));
  // JS_SetPropertyStr takes the sync object over even when it fails, so only fs is left to free.
  if (JS_SetPropertyStr(ctx, fs, "sync", sync) < 0) {
    JS_FreeValue(ctx, fs);
    return JS_EXCEPTION;
  }
  return fs;
}

}  // namespace dvjs
