// The stream classes of "@sys": TCP sockets, consoles (TTY) and named
// pipes. The three share one record and one implementation of reading,
// writing, closing, listening and accepting; each prototype publishes the
// subset that fits its kind, plus its own addressing and console controls.
//
// A pending read or accept holds its promise and its object as roots,
// unseen by the collector: the script waiting on the promise may be the
// only holder of the object, and an operation under way must not be
// collected with it.
//
// Reading takes exactly one delivery per "read": reading starts for the call
// and stops in the first callback that brings bytes, the end or an error.
// Writes try the immediate path first and copy only what the socket did not
// take. A named pipe "\\.\pipe\<name>" is the engine's Unix-domain socket of
// <name> (tool::async::pipe_connection::socket_path), so scripts and the
// engine's own pipes meet under the same names.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <sys/socket.h>
#include <unistd.h>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_sigpipe_guard.h"
#include "engine/xdomjs/uv/sys_module.h"

namespace dvjs {

namespace {

JSClassID tcp_class_id;
JSClassID tty_class_id;
JSClassID pipe_class_id;

enum class stream_kind : uint8_t { tcp, tty, pipe };

struct stream_record {
  sys_handle_record head;
  union {
    uv_handle_t handle;
    uv_stream_t stream;
    uv_tcp_t tcp;
    uv_tty_t tty;
    uv_pipe_t pipe;
  } h;
  stream_kind kind;
  uint32_t read_size;
  sys_promise read;
  sys_promise accept;
  // a connection the server was told of while no "accept" waited: libuv
  // holds it and reports no other until it is taken
  bool connection_waiting;
};

const char pipe_prefix[] = "\\\\.\\pipe\\";
constexpr size_t pipe_prefix_length = sizeof pipe_prefix - 1;
// the full pipe name with its terminating zero fits in this many bytes
constexpr size_t pipe_name_capacity = 512;

JSClassID class_of(stream_kind kind) {
  return kind == stream_kind::tcp ? tcp_class_id : kind == stream_kind::tty ? tty_class_id : pipe_class_id;
}

stream_record* record_of(JSContext* ctx, JSValueConst this_val, stream_kind kind) {
  return reinterpret_cast<stream_record*>(sys_handle_of(ctx, this_val, class_of(kind)));
}

// The record of `this` of any of the three classes, for the methods all
// share.
stream_record* any_record_of(JSContext* ctx, JSValueConst this_val) {
  for (JSClassID id : {tcp_class_id, tty_class_id, pipe_class_id})
    if (JS_GetOpaque(this_val, id)) return reinterpret_cast<stream_record*>(sys_handle_of(ctx, this_val, id));
  JS_ThrowTypeError(ctx, "not a TCP, TTY or Pipe object");
  return nullptr;
}

// Settles one of the two pending operations; the object is let go when
// neither is pending any more (the record may be gone after the call).
void stream_settle(stream_record* s, sys_promise* p, bool is_reject, JSValue value) {
  sys_promise_settle1(s->head.ctx, p, is_reject, value);
  if (!sys_promise_is_pending(&s->read) && !sys_promise_is_pending(&s->accept)) sys_handle_let_go(&s->head);
}

void stream_finalizer(JSRuntime* rt, JSValue v) {
  for (JSClassID id : {tcp_class_id, tty_class_id, pipe_class_id}) {
    stream_record* s = static_cast<stream_record*>(JS_GetOpaque(v, id));
    if (!s) continue;
    sys_promise_free_rt(rt, &s->read);
    sys_promise_free_rt(rt, &s->accept);
    sys_promise_clear(&s->read);
    sys_promise_clear(&s->accept);
    sys_handle_finalize(&s->head);
    return;
  }
}

void stream_let_go_pending(sys_handle_record* r) {
  stream_record* s = reinterpret_cast<stream_record*>(r);
  uv_read_stop(&s->h.stream);
  sys_promise_free(r->ctx, &s->read);
  sys_promise_free(r->ctx, &s->accept);
  sys_promise_clear(&s->read);
  sys_promise_clear(&s->accept);
}

// A new object of the kind with its record and initialised handle, or the
// exception marker.
JSValue stream_new(JSContext* ctx, stream_kind kind, int family, int fd, bool readable) {
  JSValue o = JS_NewObjectClass(ctx, int(class_of(kind)));
  if (JS_IsException(o)) return o;
  stream_record* s = sys_handle_new(ctx, &stream_record::h);
  if (!s) {
    JS_FreeValue(ctx, o);
    return JS_ThrowOutOfMemory(ctx);
  }
  uv_loop_t* loop = sys_loop();
  int r = 0;
  const char* what = "TCP";
  switch (kind) {
    case stream_kind::tcp: r = uv_tcp_init_ex(loop, &s->h.tcp, unsigned(sys_family_from_script(family))); break;
    case stream_kind::tty:
      what = "TTY";
      r = uv_tty_init(loop, &s->h.tty, fd, readable);
      break;
    case stream_kind::pipe:
      what = "Pipe";
      r = uv_pipe_init(loop, &s->h.pipe, 0);
      break;
  }
  if (r < 0) {
    free(s);
    JS_FreeValue(ctx, o);
    return JS_ThrowInternalError(ctx, "couldn't initialize %s handle", what);
  }
  s->kind = kind;
  s->head.let_go_pending = stream_let_go_pending;
  sys_promise_clear(&s->read);
  sys_promise_clear(&s->accept);
  sys_handle_attach(&s->head);
  JS_SetOpaque(o, s);
  return o;
}

// --- constructors -----------------------------------------------------------------------------

JSValue tcp_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t family = 0;
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &family, argv[0]) < 0) return JS_EXCEPTION;
  return stream_new(ctx, stream_kind::tcp, family, -1, false);
}

JSValue tty_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t fd = 0;
  if (JS_ToInt32(ctx, &fd, argc > 0 ? argv[0] : JS_UNDEFINED) < 0) return JS_EXCEPTION;
  const int readable = JS_ToBool(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  if (readable < 0) return JS_EXCEPTION;
  return stream_new(ctx, stream_kind::tty, 0, fd, readable != 0);
}

JSValue pipe_ctor(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return stream_new(ctx, stream_kind::pipe, 0, -1, false);
}

// --- reading ----------------------------------------------------------------------------------

void stream_alloc(uv_handle_t* h, size_t, uv_buf_t* buf) {
  stream_record* s = reinterpret_cast<stream_record*>(h->data);
  void* block = js_malloc(s->head.ctx, s->read_size);
  *buf = uv_buf_init(static_cast<char*>(block), block ? s->read_size : 0);
}

void stream_read_done(uv_stream_t* stream, ssize_t count, const uv_buf_t* buf) {
  stream_record* s = reinterpret_cast<stream_record*>(stream->data);
  if (!TOOL_ASSERT(s != nullptr)) return;
  JSContext* ctx = s->head.ctx;
  // nothing was there after all (the socket would block): go on reading
  if (count == 0) {
    js_free(ctx, buf->base);
    return;
  }
  uv_read_stop(stream);
  if (!sys_promise_is_pending(&s->read)) {
    js_free(ctx, buf->base);
    return;
  }
  if (count < 0) {
    js_free(ctx, buf->base);
    if (count == UV_EOF)
      stream_settle(s, &s->read, false, JS_UNDEFINED);
    else
      stream_settle(s, &s->read, true, sys_new_error(ctx, int(count)));
    return;
  }
  stream_settle(s, &s->read, false, sys_new_array_buffer(ctx, reinterpret_cast<uint8_t*>(buf->base), size_t(count)));
}

JSValue stream_read(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = any_record_of(ctx, this_val);
  if (!s) return JS_EXCEPTION;
  if (sys_promise_is_pending(&s->read)) return sys_throw_errno(ctx, UV_EBUSY);
  uint64_t size = 65536;
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToIndex(ctx, &size, argv[0]) < 0) return JS_EXCEPTION;
  // a read of nothing would take no delivery; the block is one allocation
  if (size == 0 || size > UINT32_MAX) return JS_ThrowRangeError(ctx, "invalid read size");
  s->read_size = uint32_t(size);
  const int r = uv_read_start(&s->h.stream, stream_alloc, stream_read_done);
  if (r < 0) return sys_throw_errno(ctx, r);
  JSValue promise = sys_promise_init(ctx, &s->read);
  if (JS_IsException(promise))
    uv_read_stop(&s->h.stream);
  else
    sys_handle_hold(&s->head, this_val);
  return promise;
}

// --- requests ---------------------------------------------------------------------------------

// One allocation per queued write, connect or shutdown: the libuv request,
// the promise and, for writes, the bytes. The request keeps its context.
struct stream_request {
  JSContext* ctx;
  union {
    uv_req_t req;
    uv_write_t write;
    uv_connect_t connect;
    uv_shutdown_t shutdown;
  } u;
  sys_promise promise;
  size_t length;
  uint8_t bytes[];
};

stream_request* request_alloc(JSContext* ctx, size_t length) {
  stream_request* r = static_cast<stream_request*>(js_malloc(ctx, sizeof(stream_request) + length));
  if (!r) return nullptr;
  r->ctx = JS_DupContext(ctx);
  r->u.req.data = r;
  r->length = length;
  sys_promise_clear(&r->promise);
  return r;
}

void request_free(stream_request* r) {
  JSContext* ctx = r->ctx;
  js_free(ctx, r);
  JS_FreeContext(ctx);
}

// Settles the request's promise with undefined or the error of a negative
// status, then frees the request.
void request_done(uv_req_t* req, int status) {
  stream_request* r = static_cast<stream_request*>(req->data);
  if (!TOOL_ASSERT(r != nullptr)) return;
  if (status < 0)
    sys_promise_settle1(r->ctx, &r->promise, true, sys_new_error(r->ctx, status));
  else
    sys_promise_settle1(r->ctx, &r->promise, false, JS_UNDEFINED);
  request_free(r);
}

void write_done(uv_write_t* req, int status) { request_done(reinterpret_cast<uv_req_t*>(req), status); }
void connect_done(uv_connect_t* req, int status) { request_done(reinterpret_cast<uv_req_t*>(req), status); }
void shutdown_done(uv_shutdown_t* req, int status) { request_done(reinterpret_cast<uv_req_t*>(req), status); }

// The promise of a started request, or - when the start failed - the
// thrown error with the request freed.
JSValue request_started(JSContext* ctx, stream_request* r, int start) {
  if (start < 0) {
    request_free(r);
    return sys_throw_errno(ctx, start);
  }
  return sys_promise_init(ctx, &r->promise);
}

JSValue stream_write(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = any_record_of(ctx, this_val);
  if (!s) return JS_EXCEPTION;
  sys_bytes data(ctx);
  if (!data.convert(argc > 0 ? argv[0] : JS_UNDEFINED, true)) return JS_EXCEPTION;
  // A peer that has gone (a closed socket or pipe, a child that ended)
  // fails the write with UV_EPIPE or UV_ECONNRESET, which rejects the
  // write's promise: the process never ends with SIGPIPE.
  const tool::sigpipe_guard quiet;
  size_t done = 0;
  if (data.length > 0) {
    uv_buf_t buf = uv_buf_init(const_cast<char*>(reinterpret_cast<const char*>(data.bytes)),
                               unsigned(data.length > UINT32_MAX ? UINT32_MAX : data.length));
    const int n = uv_try_write(&s->h.stream, &buf, 1);
    if (n > 0) done = size_t(n);
  }
  if (done == data.length) {
    JSValue none = JS_UNDEFINED;
    return sys_new_settled_promise(ctx, 1, &none);
  }
  const size_t rest = data.length - done;
  stream_request* r = request_alloc(ctx, rest);
  if (!r) return JS_EXCEPTION;
  memcpy(r->bytes, data.bytes + done, rest);
  // libuv takes one buffer of at most 4 GiB; a longer rest goes in pieces
  uv_buf_t bufs[8];
  unsigned count = 0;
  for (size_t at = 0; at < rest && count < 8; ++count) {
    const size_t piece = rest - at > UINT32_MAX ? UINT32_MAX : rest - at;
    bufs[count] = uv_buf_init(reinterpret_cast<char*>(r->bytes + at), unsigned(piece));
    at += piece;
  }
  return request_started(ctx, r, uv_write(&r->u.write, &s->h.stream, bufs, count, write_done));
}

JSValue stream_shutdown(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  stream_record* s = record_of(ctx, this_val, stream_kind::tcp);
  if (!s) return JS_EXCEPTION;
  stream_request* r = request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  return request_started(ctx, r, uv_shutdown(&r->u.shutdown, &s->h.stream, shutdown_done));
}

JSValue stream_fileno(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  stream_record* s = any_record_of(ctx, this_val);
  if (!s) return JS_EXCEPTION;
  uv_os_fd_t fd;
  const int r = uv_fileno(&s->h.handle, &fd);
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_NewInt32(ctx, int32_t(fd));
}

// --- closing ----------------------------------------------------------------------------------

JSValue stream_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  stream_record* s = nullptr;
  for (JSClassID id : {tcp_class_id, tty_class_id, pipe_class_id})
    if (!s) s = static_cast<stream_record*>(JS_GetOpaque(this_val, id));
  if (!s) return JS_ThrowTypeError(ctx, "not a TCP, TTY or Pipe object");
  if (sys_promise_is_pending(&s->read)) {
    uv_read_stop(&s->h.stream);
    sys_promise_settle1(ctx, &s->read, false, JS_UNDEFINED);
  }
  if (sys_promise_is_pending(&s->accept)) sys_promise_settle1(ctx, &s->accept, false, JS_UNDEFINED);
  sys_handle_close(&s->head);
  // `this` still holds the object
  sys_handle_let_go(&s->head);
  return JS_UNDEFINED;
}

// --- listening and accepting ------------------------------------------------------------------

// Takes the waiting connection into a new object of the server's kind and
// settles the pending accept with it, or with the error.
void take_connection(stream_record* server) {
  JSContext* ctx = server->head.ctx;
  server->connection_waiting = false;
  JSValue client = stream_new(ctx, server->kind, 0, -1, false);
  if (JS_IsException(client)) {
    stream_settle(server, &server->accept, true, JS_GetException(ctx));
    return;
  }
  stream_record* c = static_cast<stream_record*>(JS_GetOpaque(client, class_of(server->kind)));
  const int r = uv_accept(&server->h.stream, &c->h.stream);
  if (r < 0) {
    JS_FreeValue(ctx, client);
    stream_settle(server, &server->accept, true, sys_new_error(ctx, r));
    return;
  }
  stream_settle(server, &server->accept, false, client);
}

void stream_connection(uv_stream_t* stream, int status) {
  stream_record* s = reinterpret_cast<stream_record*>(stream->data);
  if (!TOOL_ASSERT(s != nullptr)) return;
  if (!sys_promise_is_pending(&s->accept)) {
    // libuv keeps this connection and tells of no other until it is
    // taken: the next "accept" takes it
    if (status == 0) s->connection_waiting = true;
    return;
  }
  if (status < 0)
    stream_settle(s, &s->accept, true, sys_new_error(s->head.ctx, status));
  else
    take_connection(s);
}

JSValue stream_listen(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = any_record_of(ctx, this_val);
  if (!s) return JS_EXCEPTION;
  int32_t backlog = 511;
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &backlog, argv[0]) < 0) return JS_EXCEPTION;
  const int r = uv_listen(&s->h.stream, backlog, stream_connection);
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_UNDEFINED;
}

JSValue stream_accept(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  stream_record* s = any_record_of(ctx, this_val);
  if (!s) return JS_EXCEPTION;
  if (sys_promise_is_pending(&s->accept)) return sys_throw_errno(ctx, UV_EBUSY);
  JSValue promise = sys_promise_init(ctx, &s->accept);
  if (JS_IsException(promise)) return promise;
  sys_handle_hold(&s->head, this_val);
  if (s->connection_waiting) take_connection(s);
  return promise;
}

// --- TCP addressing ---------------------------------------------------------------------------

JSValue tcp_name(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int peer) {
  stream_record* s = record_of(ctx, this_val, stream_kind::tcp);
  if (!s) return JS_EXCEPTION;
  sockaddr_storage addr = {};
  int length = int(sizeof addr);
  sockaddr* sa = reinterpret_cast<sockaddr*>(&addr);
  const int r = peer ? uv_tcp_getpeername(&s->h.tcp, sa, &length) : uv_tcp_getsockname(&s->h.tcp, sa, &length);
  if (r < 0) return sys_throw_errno(ctx, r);
  return sys_addr_to_object(ctx, sa);
}

JSValue tcp_connect(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = record_of(ctx, this_val, stream_kind::tcp);
  if (!s) return JS_EXCEPTION;
  sockaddr_storage addr;
  if (sys_object_to_addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &addr) < 0) return JS_EXCEPTION;
  stream_request* r = request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  return request_started(ctx, r,
                         uv_tcp_connect(&r->u.connect, &s->h.tcp, reinterpret_cast<sockaddr*>(&addr), connect_done));
}

JSValue tcp_bind(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = record_of(ctx, this_val, stream_kind::tcp);
  if (!s) return JS_EXCEPTION;
  sockaddr_storage addr;
  if (sys_object_to_addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &addr) < 0) return JS_EXCEPTION;
  int32_t flags = 0;
  if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt32(ctx, &flags, argv[1]) < 0) return JS_EXCEPTION;
  const int r = uv_tcp_bind(&s->h.tcp, reinterpret_cast<sockaddr*>(&addr), unsigned(flags));
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_UNDEFINED;
}

// --- pipe naming ------------------------------------------------------------------------------

// The socket path of the script's pipe name; 0, or the error: a name whose
// full form does not fit, or that makes no socket path, is refused rather
// than cut, so it never reaches another pipe.
int pipe_socket_path(JSContext* ctx, JSValueConst v, tool::string& path) {
  size_t length = 0;
  const char* name = JS_ToCStringLen(ctx, &length, v);
  if (!name) return -1;
  int r = 0;
  if (pipe_prefix_length + length + 1 > pipe_name_capacity)
    r = UV_ENAMETOOLONG;
  else if (memchr(name, 0, length))
    r = UV_EINVAL;
  else
    r = tool::async::pipe_connection::socket_path(tool::string(name, uint32_t(length)), path);
  JS_FreeCString(ctx, name);
  return r;
}

// The full pipe name of a socket path: the prefix and the name the engine's
// folder holds, or the path itself for a socket elsewhere.
JSValue pipe_full_name(JSContext* ctx, const char* path, size_t length) {
  tool::string folder;
  const bool has_folder = tool::async::pipe_connection::socket_path(tool::string(), folder) == 0;
  const size_t n = size_t(folder.length());
  if (!has_folder || length < n || memcmp(path, folder.c_str(), n) != 0) return JS_NewStringLen(ctx, path, length);
  tool::string full(pipe_prefix);
  full += tool::slice<char>(path + n, length - n);
  return JS_NewStringLen(ctx, full.c_str(), size_t(full.length()));
}

JSValue pipe_name(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int peer) {
  stream_record* s = record_of(ctx, this_val, stream_kind::pipe);
  if (!s) return JS_EXCEPTION;
  char buf[1024];
  size_t length = sizeof buf;
  const int r = peer ? uv_pipe_getpeername(&s->h.pipe, buf, &length) : uv_pipe_getsockname(&s->h.pipe, buf, &length);
  if (r < 0) return sys_throw_errno(ctx, r);
  return pipe_full_name(ctx, buf, length);
}

JSValue pipe_connect(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = record_of(ctx, this_val, stream_kind::pipe);
  if (!s) return JS_EXCEPTION;
  tool::string path;
  const int bad = pipe_socket_path(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, path);
  if (bad == -1) return JS_EXCEPTION;
  stream_request* r = request_alloc(ctx, 0);
  if (!r) return JS_EXCEPTION;
  JSValue promise = sys_promise_init(ctx, &r->promise);
  if (JS_IsException(promise)) {
    request_free(r);
    return promise;
  }
  if (bad == 0) {
    uv_pipe_connect(&r->u.connect, &s->h.pipe, path.c_str(), connect_done);
    return promise;
  }
  // libuv has no start result for pipes: a name refused here rejects as a
  // failed connection would
  sys_promise_settle1(ctx, &r->promise, true, sys_new_error(ctx, bad));
  request_free(r);
  return promise;
}

JSValue pipe_bind(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = record_of(ctx, this_val, stream_kind::pipe);
  if (!s) return JS_EXCEPTION;
  tool::string path;
  int r = pipe_socket_path(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, path);
  if (r == -1) return JS_EXCEPTION;
  if (r == 0) r = uv_pipe_bind(&s->h.pipe, path.c_str());
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_UNDEFINED;
}

// Whether the process at the other end of a connected pipe runs as this
// process's user (the kernel's record of the peer, SO_PEERCRED). Another
// user can create a pipe name first in a shared folder such as /tmp, so a
// script that trusts what comes over a pipe asks this before anything
// else. False when the peer cannot be told. The environment variable
// "DRAVIN_TEST_FOREIGN_PEER", when not empty, makes every peer look foreign
// (tests of the refusal); it can only make the answer false.
JSValue pipe_peer_is_own_user(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  stream_record* s = record_of(ctx, this_val, stream_kind::pipe);
  if (!s) return JS_EXCEPTION;
  uv_os_fd_t fd;
  if (uv_fileno(&s->h.handle, &fd) < 0) return JS_FALSE;
  struct ucred cred = {};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return JS_FALSE;
  const char* foreign = std::getenv("DRAVIN_TEST_FOREIGN_PEER");
  const uid_t seen = foreign && *foreign ? cred.uid + 1 : cred.uid;
  return JS_NewBool(ctx, seen == geteuid());
}

// --- consoles ---------------------------------------------------------------------------------

JSValue tty_set_mode(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  stream_record* s = record_of(ctx, this_val, stream_kind::tty);
  if (!s) return JS_EXCEPTION;
  int32_t mode = 0;
  if (JS_ToInt32(ctx, &mode, argc > 0 ? argv[0] : JS_UNDEFINED) < 0) return JS_EXCEPTION;
  if (mode < UV_TTY_MODE_NORMAL || mode > UV_TTY_MODE_IO) return sys_throw_errno(ctx, UV_EINVAL);
  const int r = uv_tty_set_mode(&s->h.tty, uv_tty_mode_t(mode));
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_UNDEFINED;
}

JSValue tty_win_size(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  stream_record* s = record_of(ctx, this_val, stream_kind::tty);
  if (!s) return JS_EXCEPTION;
  int width = 0, height = 0;
  const int r = uv_tty_get_winsize(&s->h.tty, &width, &height);
  if (r < 0) return sys_throw_errno(ctx, r);
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(o)) return o;
  JS_DefinePropertyValueStr(ctx, o, "width", JS_NewInt32(ctx, width), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "height", JS_NewInt32(ctx, height), JS_PROP_C_W_E);
  return o;
}

// --- classes ----------------------------------------------------------------------------------

const JSCFunctionListEntry tcp_proto[] = {
    JS_CFUNC_DEF("close", 0, stream_close),
    JS_CFUNC_DEF("read", 1, stream_read),
    JS_CFUNC_DEF("write", 1, stream_write),
    JS_CFUNC_DEF("shutdown", 0, stream_shutdown),
    JS_CFUNC_DEF("fileno", 0, stream_fileno),
    JS_CFUNC_DEF("listen", 1, stream_listen),
    JS_CFUNC_DEF("accept", 0, stream_accept),
    JS_CFUNC_MAGIC_DEF("getsockname", 0, tcp_name, 0),
    JS_CFUNC_MAGIC_DEF("getpeername", 0, tcp_name, 1),
    JS_CFUNC_DEF("connect", 1, tcp_connect),
    JS_CFUNC_DEF("bind", 1, tcp_bind),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "TCP", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry tty_proto[] = {
    JS_CFUNC_DEF("close", 0, stream_close),
    JS_CFUNC_DEF("read", 1, stream_read),
    JS_CFUNC_DEF("write", 1, stream_write),
    JS_CFUNC_DEF("fileno", 0, stream_fileno),
    JS_CFUNC_DEF("setMode", 1, tty_set_mode),
    JS_CFUNC_DEF("getWinSize", 0, tty_win_size),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "TTY", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry pipe_proto[] = {
    JS_CFUNC_DEF("close", 0, stream_close),
    JS_CFUNC_DEF("read", 1, stream_read),
    JS_CFUNC_DEF("write", 1, stream_write),
    JS_CFUNC_DEF("fileno", 0, stream_fileno),
    JS_CFUNC_DEF("listen", 1, stream_listen),
    JS_CFUNC_DEF("accept", 0, stream_accept),
    JS_CFUNC_MAGIC_DEF("getsockname", 0, pipe_name, 0),
    JS_CFUNC_MAGIC_DEF("getpeername", 0, pipe_name, 1),
    JS_CFUNC_DEF("connect", 1, pipe_connect),
    JS_CFUNC_DEF("bind", 1, pipe_bind),
    JS_CFUNC_DEF("peerIsOwnUser", 0, pipe_peer_is_own_user),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Pipe", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry tcp_statics[] = {
    JS_PROP_INT32_DEF("IPV6ONLY", UV_TCP_IPV6ONLY, 0),
};
const JSCFunctionListEntry tty_statics[] = {
    JS_PROP_INT32_DEF("MODE_NORMAL", UV_TTY_MODE_NORMAL, 0),
    JS_PROP_INT32_DEF("MODE_RAW", UV_TTY_MODE_RAW, 0),
    JS_PROP_INT32_DEF("MODE_IO", UV_TTY_MODE_IO, 0),
};

const JSClassDef tcp_class = {"TCP", stream_finalizer, nullptr, nullptr, nullptr};
const JSClassDef tty_class = {"TTY", stream_finalizer, nullptr, nullptr, nullptr};
const JSClassDef pipe_class = {"Pipe", stream_finalizer, nullptr, nullptr, nullptr};

template <size_t N> constexpr int count_of(const JSCFunctionListEntry (&)[N]) { return int(N); }

}  // namespace

void stream_register_classes(JSContext* ctx) {
  sys_register_class(ctx, &tcp_class_id, &tcp_class, tcp_proto, count_of(tcp_proto));
  sys_register_class(ctx, &tty_class_id, &tty_class, tty_proto, count_of(tty_proto));
  sys_register_class(ctx, &pipe_class_id, &pipe_class, pipe_proto, count_of(pipe_proto));
}

namespace {}  // namespace

JSValue sys_tcp_constructor(JSContext* ctx) {
  // every context registers the classes again in its runtime
  stream_register_classes(ctx);
  return sys_class_constructor(ctx, tcp_ctor, "TCP", tcp_class_id, tcp_statics, count_of(tcp_statics));
}

JSValue sys_tty_constructor(JSContext* ctx) {
  return sys_class_constructor(ctx, tty_ctor, "TTY", tty_class_id, tty_statics, count_of(tty_statics));
}

JSValue sys_pipe_constructor(JSContext* ctx) {
  return sys_class_constructor(ctx, pipe_ctor, "Pipe", pipe_class_id, nullptr, 0);
}

JSValue stream_new_pipe(JSContext* ctx) { return stream_new(ctx, stream_kind::pipe, 0, -1, false); }

uv_stream_t* stream_pipe_handle(JSContext*, JSValueConst v) {
  stream_record* s = pipe_class_id ? static_cast<stream_record*>(JS_GetOpaque(v, pipe_class_id)) : nullptr;
  return s ? &s->h.stream : nullptr;
}

}  // namespace dvjs
