#include "engine/xdomjs/uv/sys_module.h"

#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

// --- errors ---------------------------------------------------------------------------------

namespace {

struct error_code {
  const char* name;
  int script;  // the published number scripts see
  int uv;      // what libuv answers on this platform
};

// In the order the "Error" constructor publishes them.
const error_code error_codes[] = {
    {"UV_E2BIG", -4093, UV_E2BIG},
    {"UV_EACCES", -4092, UV_EACCES},
    {"UV_EADDRINUSE", -4091, UV_EADDRINUSE},
    {"UV_EADDRNOTAVAIL", -4090, UV_EADDRNOTAVAIL},
    {"UV_EAFNOSUPPORT", -4089, UV_EAFNOSUPPORT},
    {"UV_EAGAIN", -4088, UV_EAGAIN},
    {"UV_EAI_ADDRFAMILY", -3000, UV_EAI_ADDRFAMILY},
    {"UV_EAI_AGAIN", -3001, UV_EAI_AGAIN},
    {"UV_EAI_BADFLAGS", -3002, UV_EAI_BADFLAGS},
    {"UV_EAI_BADHINTS", -3013, UV_EAI_BADHINTS},
    {"UV_EAI_CANCELED", -3003, UV_EAI_CANCELED},
    {"UV_EAI_FAIL", -3004, UV_EAI_FAIL},
    {"UV_EAI_FAMILY", -3005, UV_EAI_FAMILY},
    {"UV_EAI_MEMORY", -3006, UV_EAI_MEMORY},
    {"UV_EAI_NODATA", -3007, UV_EAI_NODATA},
    {"UV_EAI_NONAME", -3008, UV_EAI_NONAME},
    {"UV_EAI_OVERFLOW", -3009, UV_EAI_OVERFLOW},
    {"UV_EAI_PROTOCOL", -3014, UV_EAI_PROTOCOL},
    {"UV_EAI_SERVICE", -3010, UV_EAI_SERVICE},
    {"UV_EAI_SOCKTYPE", -3011, UV_EAI_SOCKTYPE},
    {"UV_EALREADY", -4084, UV_EALREADY},
    {"UV_EBADF", -4083, UV_EBADF},
    {"UV_EBUSY", -4082, UV_EBUSY},
    {"UV_ECANCELED", -4081, UV_ECANCELED},
    {"UV_ECHARSET", -4080, UV_ECHARSET},
    {"UV_ECONNABORTED", -4079, UV_ECONNABORTED},
    {"UV_ECONNREFUSED", -4078, UV_ECONNREFUSED},
    {"UV_ECONNRESET", -4077, UV_ECONNRESET},
    {"UV_EDESTADDRREQ", -4076, UV_EDESTADDRREQ},
    {"UV_EEXIST", -4075, UV_EEXIST},
    {"UV_EFAULT", -4074, UV_EFAULT},
    {"UV_EFBIG", -4036, UV_EFBIG},
    {"UV_EHOSTUNREACH", -4073, UV_EHOSTUNREACH},
    {"UV_EINTR", -4072, UV_EINTR},
    {"UV_EINVAL", -4071, UV_EINVAL},
    {"UV_EIO", -4070, UV_EIO},
    {"UV_EISCONN", -4069, UV_EISCONN},
    {"UV_EISDIR", -4068, UV_EISDIR},
    {"UV_ELOOP", -4067, UV_ELOOP},
    {"UV_EMFILE", -4066, UV_EMFILE},
    {"UV_EMSGSIZE", -4065, UV_EMSGSIZE},
    {"UV_ENAMETOOLONG", -4064, UV_ENAMETOOLONG},
    {"UV_ENETDOWN", -4063, UV_ENETDOWN},
    {"UV_ENETUNREACH", -4062, UV_ENETUNREACH},
    {"UV_ENFILE", -4061, UV_ENFILE},
    {"UV_ENOBUFS", -4060, UV_ENOBUFS},
    {"UV_ENODEV", -4059, UV_ENODEV},
    {"UV_ENOENT", -4058, UV_ENOENT},
    {"UV_ENOMEM", -4057, UV_ENOMEM},
    {"UV_ENONET", -4056, UV_ENONET},
    {"UV_ENOPROTOOPT", -4035, UV_ENOPROTOOPT},
    {"UV_ENOSPC", -4055, UV_ENOSPC},
    {"UV_ENOSYS", -4054, UV_ENOSYS},
    {"UV_ENOTCONN", -4053, UV_ENOTCONN},
    {"UV_ENOTDIR", -4052, UV_ENOTDIR},
    {"UV_ENOTEMPTY", -4051, UV_ENOTEMPTY},
    {"UV_ENOTSOCK", -4050, UV_ENOTSOCK},
    {"UV_ENOTSUP", -4049, UV_ENOTSUP},
    {"UV_EOVERFLOW", -4026, UV_EOVERFLOW},
    {"UV_EPERM", -4048, UV_EPERM},
    {"UV_EPIPE", -4047, UV_EPIPE},
    {"UV_EPROTO", -4046, UV_EPROTO},
    {"UV_EPROTONOSUPPORT", -4045, UV_EPROTONOSUPPORT},
    {"UV_EPROTOTYPE", -4044, UV_EPROTOTYPE},
    {"UV_ERANGE", -4034, UV_ERANGE},
    {"UV_EROFS", -4043, UV_EROFS},
    {"UV_ESHUTDOWN", -4042, UV_ESHUTDOWN},
    {"UV_ESPIPE", -4041, UV_ESPIPE},
    {"UV_ESRCH", -4040, UV_ESRCH},
    {"UV_ETIMEDOUT", -4039, UV_ETIMEDOUT},
    {"UV_ETXTBSY", -4038, UV_ETXTBSY},
    {"UV_EXDEV", -4037, UV_EXDEV},
    {"UV_UNKNOWN", -4094, UV_UNKNOWN},
    {"UV_EOF", -4095, UV_EOF},
    {"UV_ENXIO", -4033, UV_ENXIO},
    {"UV_EMLINK", -4032, UV_EMLINK},
    {"UV_EHOSTDOWN", -4031, UV_EHOSTDOWN},
    {"UV_EREMOTEIO", -4030, UV_EREMOTEIO},
    {"UV_ENOTTY", -4029, UV_ENOTTY},
    {"UV_EFTYPE", -4028, UV_EFTYPE},
    {"UV_EILSEQ", -4027, UV_EILSEQ},
    {"UV_ESOCKTNOSUPPORT", -4025, UV_ESOCKTNOSUPPORT},
};

}  // namespace

int sys_errno_to_script(int uv_code) {
  for (const error_code& e : error_codes)
    if (e.uv == uv_code) return e.script;
  return uv_code;
}

int sys_errno_from_script(int script_code) {
  for (const error_code& e : error_codes)
    if (e.script == script_code) return e.uv;
  return script_code;
}

namespace {

JSValue new_error_object(JSContext* ctx, int uv_code, int script_code) {
  JSValue e = JS_NewError(ctx);
  if (JS_IsException(e)) return e;
  const int flags = JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE;
  if (JS_DefinePropertyValueStr(ctx, e, "message", JS_NewString(ctx, uv_strerror(uv_code)), flags) < 0 ||
      JS_DefinePropertyValueStr(ctx, e, "errno", JS_NewInt32(ctx, script_code), flags) < 0) {
    JS_FreeValue(ctx, e);
    return JS_EXCEPTION;
  }
  return e;
}

JSValue error_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t code = 0;
  if (JS_ToInt32(ctx, &code, argc > 0 ? argv[0] : JS_UNDEFINED) < 0) return JS_EXCEPTION;
  return new_error_object(ctx, sys_errno_from_script(code), code);
}

JSValue error_strerror(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t code = 0;
  if (JS_ToInt32(ctx, &code, argc > 0 ? argv[0] : JS_UNDEFINED) < 0) return JS_EXCEPTION;
  return JS_NewString(ctx, uv_strerror(sys_errno_from_script(code)));
}

}  // namespace

JSValue sys_new_error(JSContext* ctx, int uv_code) {
  return new_error_object(ctx, uv_code, sys_errno_to_script(uv_code));
}

JSValue sys_throw_errno(JSContext* ctx, int uv_code) {
  JSValue e = sys_new_error(ctx, uv_code);
  if (JS_IsException(e)) {
    JSValue pending = JS_GetException(ctx);
    JS_FreeValue(ctx, pending);
    e = JS_NULL;
  }
  return JS_Throw(ctx, e);
}

JSValue sys_bad_argument(JSContext* ctx, const char* what) { return JS_ThrowTypeError(ctx, "%s expected", what); }

JSValue sys_error_constructor(JSContext* ctx) {
  JSValue ctor = JS_NewCFunction2(ctx, error_ctor, "Error", 1, JS_CFUNC_constructor, 0);
  if (JS_IsException(ctor)) return ctor;
  JS_DefinePropertyValueStr(ctx, ctor, "strerror", JS_NewCFunction(ctx, error_strerror, "strerror", 1),
                            JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
  for (const error_code& e : error_codes)
    JS_DefinePropertyValueStr(ctx, ctor, e.name, JS_NewInt32(ctx, e.script), JS_PROP_CONFIGURABLE);
  return ctor;
}

// --- promise record -------------------------------------------------------------------------

void sys_promise_clear(sys_promise* p) {
  p->promise = JS_UNDEFINED;
  p->resolve = JS_UNDEFINED;
  p->reject = JS_UNDEFINED;
}

JSValue sys_promise_init(JSContext* ctx, sys_promise* p) {
  JSValue funcs[2];
  JSValue promise = JS_NewPromise(ctx, funcs);
  if (JS_IsException(promise)) return promise;
  p->promise = promise;
  p->resolve = funcs[0];
  p->reject = funcs[1];
  return JS_DupValue(ctx, promise);
}

bool sys_promise_is_pending(const sys_promise* p) { return !JS_IsUndefined(p->promise); }

void sys_promise_settle(JSContext* ctx, sys_promise* p, bool is_reject, int argc, JSValue* argv) {
  JSValue r = JS_Call(ctx, is_reject ? p->reject : p->resolve, JS_UNDEFINED, argc, argv);
  if (JS_IsException(r)) {
    JSValue e = JS_GetException(ctx);
    JS_FreeValue(ctx, e);
  } else {
    JS_FreeValue(ctx, r);
  }
  for (int i = 0; i < argc; ++i) JS_FreeValue(ctx, argv[i]);
  sys_promise_free(ctx, p);
}

void sys_promise_settle1(JSContext* ctx, sys_promise* p, bool is_reject, JSValue value) {
  sys_promise_settle(ctx, p, is_reject, 1, &value);
  sys_promise_clear(p);
  // the settlement queued reaction jobs: let the host run them
  xcontext(ctx).schedule_pending_jobs();
}

void sys_promise_free(JSContext* ctx, sys_promise* p) { sys_promise_free_rt(JS_GetRuntime(ctx), p); }

void sys_promise_free_rt(JSRuntime* rt, sys_promise* p) {
  JS_FreeValueRT(rt, p->promise);
  JS_FreeValueRT(rt, p->resolve);
  JS_FreeValueRT(rt, p->reject);
}

void sys_promise_mark(JSRuntime* rt, const sys_promise* p, JS_MarkFunc* mark_func) {
  JS_MarkValue(rt, p->promise, mark_func);
  JS_MarkValue(rt, p->resolve, mark_func);
  JS_MarkValue(rt, p->reject, mark_func);
}

JSValue sys_new_settled_promise(JSContext* ctx, int argc, JSValue* argv) {
  sys_promise p;
  JSValue promise = sys_promise_init(ctx, &p);
  if (JS_IsException(promise)) {
    for (int i = 0; i < argc; ++i) JS_FreeValue(ctx, argv[i]);
    return promise;
  }
  sys_promise_settle(ctx, &p, false, argc, argv);
  return promise;
}

// --- values ---------------------------------------------------------------------------------

namespace {
void free_block(JSRuntime* rt, void*, void* ptr) { js_free_rt(rt, ptr); }
}  // namespace

JSValue sys_new_array_buffer(JSContext* ctx, uint8_t* block, size_t length) {
  return JS_NewArrayBuffer(ctx, block, length, free_block, nullptr, false);
}

int sys_family_to_script(int family) {
  if (family == AF_INET) return sys_af_inet;
  if (family == AF_INET6) return sys_af_inet6;
  if (family == AF_UNSPEC) return sys_af_unspec;
  return family;
}

int sys_family_from_script(int family) {
  if (family == sys_af_inet) return AF_INET;
  if (family == sys_af_inet6) return AF_INET6;
  if (family == sys_af_unspec) return AF_UNSPEC;
  return family;
}

JSValue sys_addr_to_object(JSContext* ctx, const struct sockaddr* sa) {
  char ip[66] = {};
  int port = 0;
  if (sa->sa_family == AF_INET) {
    const sockaddr_in* a4 = reinterpret_cast<const sockaddr_in*>(sa);
    uv_ip4_name(a4, ip, sizeof ip);
    port = ntohs(a4->sin_port);
  } else if (sa->sa_family == AF_INET6) {
    const sockaddr_in6* a6 = reinterpret_cast<const sockaddr_in6*>(sa);
    uv_ip6_name(a6, ip, sizeof ip);
    port = ntohs(a6->sin6_port);
  } else {
    return JS_UNDEFINED;
  }
  JSValue o = JS_NewObject(ctx);
  if (JS_IsException(o)) return o;
  JS_DefinePropertyValueStr(ctx, o, "family", JS_NewInt32(ctx, sys_family_to_script(sa->sa_family)), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "ip", JS_NewString(ctx, ip), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "port", JS_NewInt32(ctx, port), JS_PROP_C_W_E);
  if (sa->sa_family == AF_INET6) {
    const sockaddr_in6* a6 = reinterpret_cast<const sockaddr_in6*>(sa);
    JS_DefinePropertyValueStr(ctx, o, "flowinfo", JS_NewUint32(ctx, ntohl(a6->sin6_flowinfo)), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, o, "scopeId", JS_NewUint32(ctx, a6->sin6_scope_id), JS_PROP_C_W_E);
  }
  return o;
}

int sys_object_to_addr(JSContext* ctx, JSValueConst obj, struct sockaddr_storage* out) {
  JSValue ipv = JS_GetPropertyStr(ctx, obj, "ip");
  if (JS_IsException(ipv)) return -1;
  const char* ip = JS_ToCString(ctx, ipv);
  JS_FreeValue(ctx, ipv);
  if (!ip) return -1;
  JSValue portv = JS_GetPropertyStr(ctx, obj, "port");
  int32_t port = 0;
  const int bad_port = JS_IsException(portv) || JS_ToInt32(ctx, &port, portv) < 0;
  JS_FreeValue(ctx, portv);
  if (bad_port) {
    JS_FreeCString(ctx, ip);
    return -1;
  }
  memset(out, 0, sizeof *out);
  sockaddr_in* a4 = reinterpret_cast<sockaddr_in*>(out);
  sockaddr_in6* a6 = reinterpret_cast<sockaddr_in6*>(out);
  int r = 0;
  if (uv_inet_pton(AF_INET, ip, &a4->sin_addr) == 0) {
    a4->sin_family = AF_INET;
    a4->sin_port = htons(uint16_t(port));
  } else if (uv_inet_pton(AF_INET6, ip, &a6->sin6_addr) == 0) {
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(uint16_t(port));
  } else {
    sys_throw_errno(ctx, UV_EAFNOSUPPORT);
    r = -1;
  }
  JS_FreeCString(ctx, ip);
  return r;
}

// --- handle records -------------------------------------------------------------------------

sys_handle_record* sys_handle_alloc(JSContext* ctx, size_t size, size_t handle_offset) {
  char* block = static_cast<char*>(calloc(1, size));
  if (!block) return nullptr;
  sys_handle_record* r = reinterpret_cast<sys_handle_record*>(block);
  r->ctx = ctx;
  r->handle = reinterpret_cast<uv_handle_t*>(block + handle_offset);
  r->self = JS_UNDEFINED;
  return r;
}

void sys_handle_attach(sys_handle_record* r) { r->handle->data = r; }

namespace {
// The records that hold their object, of every context of the thread.
thread_local sys_handle_record* held_records = nullptr;
}  // namespace

void sys_handle_hold(sys_handle_record* r, JSValueConst obj) {
  if (!JS_IsUndefined(r->self)) return;
  r->self = JS_DupValue(r->ctx, obj);
  r->prev_held = nullptr;
  r->next_held = held_records;
  if (held_records) held_records->prev_held = r;
  held_records = r;
}

void sys_handle_let_go(sys_handle_record* r) {
  if (JS_IsUndefined(r->self)) return;
  if (r->prev_held)
    r->prev_held->next_held = r->next_held;
  else
    held_records = r->next_held;
  if (r->next_held) r->next_held->prev_held = r->prev_held;
  r->next_held = r->prev_held = nullptr;
  JSValue self = r->self;
  r->self = JS_UNDEFINED;
  JS_FreeValue(r->ctx, self);
}

void sys_let_go_of_context(JSContext* ctx) {
  for (sys_handle_record* r = held_records; r;) {
    sys_handle_record* next = r->next_held;
    if (r->ctx == ctx) {
      if (r->let_go_pending) r->let_go_pending(r);
      // the release may finalize the object and close its handle
      sys_handle_let_go(r);
      next = held_records;  // the ring may have changed: start over
      while (next && next->ctx != ctx) next = next->next_held;
    }
    r = next;
  }
}

namespace {
void handle_closed(uv_handle_t* h) {
  sys_handle_record* r = static_cast<sys_handle_record*>(h->data);
  r->closed = true;
  if (r->finalized) free(r);
}
}  // namespace

void sys_handle_close(sys_handle_record* r) {
  if (r->closed || uv_is_closing(r->handle)) return;
  r->handle->data = r;
  uv_close(r->handle, handle_closed);
}

void sys_handle_finalize(sys_handle_record* r) {
  r->finalized = true;
  if (r->closed)
    free(r);
  else
    sys_handle_close(r);
}

bool sys_handle_usable(const sys_handle_record* r) { return !r->closed && !uv_is_closing(r->handle); }

sys_handle_record* sys_handle_of(JSContext* ctx, JSValueConst this_val, JSClassID id) {
  sys_handle_record* r = static_cast<sys_handle_record*>(JS_GetOpaque2(ctx, this_val, id));
  if (!r) return nullptr;
  if (sys_handle_usable(r)) return r;
  sys_throw_errno(ctx, UV_EBADF);
  return nullptr;
}

void sys_register_class(JSContext* ctx, JSClassID* id, const JSClassDef* def, const JSCFunctionListEntry* tab, int n) {
  JS_NewClassID(id);
  JSRuntime* rt = JS_GetRuntime(ctx);
  if (!JS_IsRegisteredClass(rt, *id)) JS_NewClass(rt, *id, def);
  JSValue proto = JS_NewObject(ctx);
  if (JS_IsException(proto)) return;
  JS_SetPropertyFunctionList(ctx, proto, tab, n);
  JS_SetClassProto(ctx, *id, proto);
}

JSValue sys_class_constructor(JSContext* ctx, JSCFunction* ctor, const char* name, JSClassID id,
                              const JSCFunctionListEntry* statics, int count) {
  JSValue f = JS_NewCFunction2(ctx, ctor, name, 1, JS_CFUNC_constructor, 0);
  if (JS_IsException(f)) return f;
  JSValue proto = JS_GetClassProto(ctx, id);
  JS_SetConstructor(ctx, f, proto);
  JS_FreeValue(ctx, proto);
  if (count) JS_SetPropertyFunctionList(ctx, f, statics, count);
  return f;
}

// --- data arguments --------------------------------------------------------------------------

sys_bytes::~sys_bytes() {
  if (text) JS_FreeCString(ctx, text);
  JS_FreeValue(ctx, buffer);
}

bool sys_bytes::convert(JSValueConst v, bool array_buffers) {
  if (JS_IsString(v)) {
    text = JS_ToCStringLen(ctx, &length, v);
    bytes = reinterpret_cast<const uint8_t*>(text);
    return text != nullptr;
  }
  uint8_t* data = nullptr;
  size_t size = 0;
  if (array_buffers && JS_TryGetArrayBuffer(ctx, v, &data, &size)) {
    bytes = data;
    length = size;
    return true;
  }
  size_t offset = 0, element = 0;
  buffer = JS_GetTypedArrayBuffer(ctx, v, &offset, &length, &element);
  if (JS_IsException(buffer)) return false;
  data = JS_GetArrayBuffer(ctx, &size, buffer);
  if (!data) return false;
  if (offset > size || length > size - offset) {
    JS_ThrowRangeError(ctx, "typed array out of its buffer");
    return false;
  }
  bytes = data + offset;
  return true;
}

// --- paths ----------------------------------------------------------------------------------

int script_path_from_value(JSContext* ctx, JSValueConst v, char* out, size_t capacity) {
  if (!JS_IsString(v)) return -1;
  size_t len = 0;
  const char* text = JS_ToCStringLen(ctx, &len, v);
  if (!text) return -1;
  const tool::string path = tool::to_utf8(tool::url::file_url_to_path(tool::slice<char>(text, len)));
  JS_FreeCString(ctx, text);
  if (size_t(path.length()) + 1 > capacity) return UV_ENAMETOOLONG;
  memcpy(out, path.c_str(), size_t(path.length()) + 1);
  return 0;
}

bool sys_path_arg(JSContext* ctx, int argc, JSValueConst* argv, int index, char* out, const char* what) {
  const int r = script_path_from_value(ctx, index < argc ? argv[index] : JS_UNDEFINED, out, sys_path_capacity);
  if (r == 0) return true;
  if (r == -1) {
    // a failed conversion may have left its own exception
    JSValue pending = JS_GetException(ctx);
    JS_FreeValue(ctx, pending);
    sys_bad_argument(ctx, what);
  } else {
    sys_throw_errno(ctx, r);
  }
  return false;
}

// --- whole files ----------------------------------------------------------------------------

int sys_buffer_put(sys_buffer* b, const uint8_t* bytes, size_t count) {
  if (count > SIZE_MAX - b->size) return -1;
  if (b->size + count > b->capacity) {
    size_t cap = b->capacity ? b->capacity : 65536;
    while (cap < b->size + count) {
      if (cap > SIZE_MAX / 2) return -1;
      cap *= 2;
    }
    uint8_t* grown = static_cast<uint8_t*>(realloc(b->data, cap));
    if (!grown) return -1;
    b->data = grown;
    b->capacity = cap;
  }
  if (count) memcpy(b->data + b->size, bytes, count);
  b->size += count;
  return 0;
}

void sys_buffer_free(sys_buffer* b) {
  free(b->data);
  *b = sys_buffer{};
}

int sys_read_whole_file(sys_buffer* b, const char* path, size_t limit) {
  uv_fs_t req;
  const int fd = uv_fs_open(nullptr, &req, path, UV_FS_O_RDONLY, 0, nullptr);
  uv_fs_req_cleanup(&req);
  if (fd < 0) return fd;
  static constexpr size_t step = 65536;
  uint8_t* chunk = static_cast<uint8_t*>(malloc(step));
  int result = chunk ? 0 : UV_ENOMEM;
  int64_t offset = 0;
  while (chunk) {
    uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(chunk), unsigned(step));
    const int n = uv_fs_read(nullptr, &req, fd, &buf, 1, offset, nullptr);
    uv_fs_req_cleanup(&req);
    if (n <= 0) {
      result = n;
      break;
    }
    if (b->size > limit || size_t(n) > limit - b->size) {
      result = UV_EFBIG;
      break;
    }
    if (sys_buffer_put(b, chunk, size_t(n)) < 0) {
      result = UV_ENOMEM;
      break;
    }
    offset += n;
  }
  free(chunk);
  uv_fs_close(nullptr, &req, fd, nullptr);
  uv_fs_req_cleanup(&req);
  return result;
}

// --- module ---------------------------------------------------------------------------------

uv_loop_t* sys_loop() { return tool::async::dispatch::current()->loop(); }

namespace {

uint32_t mask_of(JSContext* ctx) { return html::script_features_of(xcontext(ctx).trust_level()); }

// Declares (when `m` is given) or sets the exports the mask allows, in the
// one order both passes share.
int for_each_export(JSContext* ctx, JSModuleDef* m, uint32_t mask, bool set) {
  auto one = [&](const char* name, JSValue (*make)(JSContext*)) {
    if (!set) return JS_AddModuleExport(ctx, m, name);
    JSValue v = make(ctx);
    if (JS_IsException(v)) return -1;
    return JS_SetModuleExport(ctx, m, name, v);
  };
  if (one("Error", sys_error_constructor) < 0) return -1;
  if (mask & tool::RUNTIME_SOCKET_IO) {
    if (one("dns", sys_dns_object) < 0 || one("TCP", sys_tcp_constructor) < 0 || one("TTY", sys_tty_constructor) < 0 ||
        one("Pipe", sys_pipe_constructor) < 0 || one("UDP", sys_udp_constructor) < 0)
      return -1;
  }
  if ((mask & tool::RUNTIME_FILE_IO) && one("fs", sys_fs_object) < 0) return -1;
  if (mask & tool::RUNTIME_SYSINFO) {
    const int r = set ? JS_SetModuleExportList(ctx, m, sys_system_exports, sys_system_export_count)
                      : JS_AddModuleExportList(ctx, m, sys_system_exports, sys_system_export_count);
    if (r < 0) return -1;
    if (one("spawn", sys_spawn_function) < 0) return -1;
  }
  return 0;
}

int sys_module_init(JSContext* ctx, JSModuleDef* m) { return for_each_export(ctx, m, mask_of(ctx), true); }

// The module of a document the engine does not trust: it links, so that
// the script sees one clear error instead of a missing name, and its
// evaluation refuses.
int sys_module_refuse(JSContext* ctx, JSModuleDef*) {
  JS_ThrowTypeError(ctx, "\"@sys\" is not available to documents loaded from the network");
  return -1;
}

}  // namespace

JSModuleDef* sys_module_create(JSContext* ctx, const char* name) {
  const bool trusted = xcontext(ctx).trust_level() == html::trust::trusted;
  JSModuleDef* m = JS_NewCModule(ctx, name, trusted ? sys_module_init : sys_module_refuse);
  if (!m) return nullptr;
  if (for_each_export(ctx, m, mask_of(ctx), false) < 0) return nullptr;
  return m;
}

void register_sys_module(JSContext* ctx) { sys_module_create(ctx, "@sys"); }

}  // namespace dvjs
