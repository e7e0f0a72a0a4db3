// Name resolution ("dns") and the operating-system queries of "@sys".
#include <cstdlib>
#include <cstring>

#include <netdb.h>

#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/uv/sys_module.h"

namespace dvjs {

namespace {

// --- dns ------------------------------------------------------------------------------------

struct dns_request {
  // A counted reference, taken only once the resolution has started. It keeps the context alive
  // until dns_resolved drops it, even if the script has let go of everything else.
  JSContext* ctx;
  // libuv works on this request in place, so the record must stay allocated at the same address
  // until the callback has run.
  uv_getaddrinfo_t req;
  sys_promise promise;
};

// Builds one result object without a prototype. Each define call takes over the value it is given,
// so nothing is released here; canonname is undefined where the resolver gave none.
JSValue addrinfo_entry(JSContext* ctx, const struct addrinfo* ai) {
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(o)) return o;
  JS_DefinePropertyValueStr(ctx, o, "addr", sys_addr_to_object(ctx, ai->ai_addr), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "socktype", JS_NewInt32(ctx, ai->ai_socktype), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "protocol", JS_NewInt32(ctx, ai->ai_protocol), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "canonname", ai->ai_canonname ? JS_NewString(ctx, ai->ai_canonname) : JS_UNDEFINED,
                            JS_PROP_C_W_E);
  return o;
}

// Completion on the loop's thread: settles the promise once, then releases the address list, the
// record and the context reference.
void dns_resolved(uv_getaddrinfo_t* req, int status, struct addrinfo* res) {
  dns_request* r = static_cast<dns_request*>(req->data);
  if (!TOOL_ASSERT(r != nullptr)) return uv_freeaddrinfo(res);
  JSContext* ctx = r->ctx;
  // A failed resolution rejects with the error object for libuv's code; res is then not read.
  if (status != 0) {
    sys_promise_settle1(ctx, &r->promise, true, sys_new_error(ctx, status));
  } else {
    JSValue list = JS_NewArray(ctx);
    uint32_t index = 0;
    // Entries without an address are skipped, and index advances only for stored ones, so the
    // array has no holes: with the second of three nodes empty, the others land at 0 and 1.
    for (const struct addrinfo* ai = res; ai && !JS_IsException(list); ai = ai->ai_next)
      if (ai->ai_addrlen != 0 && ai->ai_addr)
        JS_DefinePropertyValueUint32(ctx, list, index++, addrinfo_entry(ctx, ai), JS_PROP_C_W_E);
    // The engine's pending exception becomes the rejection value, since no script caller is on the
    // stack to receive a throw.
    if (JS_IsException(list))
      sys_promise_settle1(ctx, &r->promise, true, JS_GetException(ctx));
    else
      sys_promise_settle1(ctx, &r->promise, false, list);
  }
  // The order matters: the list is released after its texts and addresses were copied into script
  // values, and the context goes last because js_free still needs it.
  uv_freeaddrinfo(res);
  js_free(ctx, r);
  JS_FreeContext(ctx);
}

// A hint property: integer conversion when present; a failed conversion
// leaves the hint at 0 and the resolution goes on.
int hint(JSContext* ctx, JSValueConst hints, const char* name) {
  JSValue v = JS_GetPropertyStr(ctx, hints, name);
  int32_t out = 0;
  // Both the property read and the conversion can run script, through a getter or valueOf, and so
  // can throw. The exception is taken and dropped here, because one left pending would surface in
  // a later, unrelated engine call.
  if (JS_IsException(v) || (!JS_IsUndefined(v) && JS_ToInt32(ctx, &out, v) < 0)) {
    JSValue e = JS_GetException(ctx);
    JS_FreeValue(ctx, e);
    out = 0;
  }
  JS_FreeValue(ctx, v);
  return out;
}

// The published address-information bits (what scripts pass) and this
// platform's: libuv hands the flags to the system resolver unchanged.
const struct {
  int script;
  int native;
} ai_flags[] = {{1, AI_PASSIVE}, {2, AI_CANONNAME},     {4, AI_NUMERICHOST}, {2048, AI_V4MAPPED},
                {256, AI_ALL},   {1024, AI_ADDRCONFIG}, {8, AI_NUMERICSERV}};

// Translates bit by bit and drops bits that have no row. Script flags 9 (1 + 8) become AI_PASSIVE
// | AI_NUMERICSERV, while 16 becomes 0. Passing the script's number through would change its
// meaning where the platform numbers the bits differently: on Linux with glibc, 8 is AI_V4MAPPED.
int ai_flags_from_script(int flags) {
  int native = 0;
  for (const auto& f : ai_flags)
    if (flags & f.script) native |= f.native;
  return native;
}

JSValue dns_getaddrinfo(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const char* node = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!node) return JS_EXCEPTION;
  struct addrinfo hints;
  // Zero means no restriction for each hint, and getaddrinfo requires the fields not set below to
  // be zero or null.
  memset(&hints, 0, sizeof hints);
  const char* service = nullptr;
  if (argc > 1 && JS_IsObject(argv[1])) {
    hints.ai_family = sys_family_from_script(hint(ctx, argv[1], "family"));
    hints.ai_socktype = hint(ctx, argv[1], "socktype");
    hints.ai_protocol = hint(ctx, argv[1], "protocol");
    hints.ai_flags = ai_flags_from_script(hint(ctx, argv[1], "flags"));
    JSValue sv = JS_GetPropertyStr(ctx, argv[1], "service");
    // Any value other than undefined is converted to text, so the number 80 asks for service "80".
    if (!JS_IsUndefined(sv) && !JS_IsException(sv)) service = JS_ToCString(ctx, sv);
    // A null service alone is no failure, as an absent property leaves it null too; only a failed
    // read or a failed conversion counts.
    const bool failed = JS_IsException(sv) || (!JS_IsUndefined(sv) && !service);
    JS_FreeValue(ctx, sv);
    if (failed) {
      JS_FreeCString(ctx, node);
      return JS_EXCEPTION;
    }
  }
  dns_request* r = static_cast<dns_request*>(js_mallocz(ctx, sizeof(dns_request)));
  int rc = UV_ENOMEM;
  if (r) {
    r->req.data = r;
    sys_promise_clear(&r->promise);
    // libuv copies the node, the service and the hints before it returns, so the strings can be
    // freed and the hints can live on this stack frame.
    rc = uv_getaddrinfo(sys_loop(), &r->req, dns_resolved, node, service, &hints);
  }
  JS_FreeCString(ctx, node);
  if (service) JS_FreeCString(ctx, service);
  // Checked only after the strings are released, so that success and both failures share that
  // release. js_mallocz has already thrown the out-of-memory error.
  if (!r) return JS_EXCEPTION;
  if (rc < 0) {
    // The callback never runs for a request that failed to start, so the record is freed here. No
    // context reference has been taken yet, so none is dropped.
    js_free(ctx, r);
    return sys_throw_errno(ctx, rc);
  }
  // Setting this after the start is early enough: the callback runs from this same thread's loop,
  // not from inside uv_getaddrinfo.
  r->ctx = JS_DupContext(ctx);
  return sys_promise_init(ctx, &r->promise);
}

// These numbers must stay equal to the script column of ai_flags, which translates them back.
const JSCFunctionListEntry dns_funcs[] = {
    JS_CFUNC_DEF("getaddrinfo", 2, dns_getaddrinfo),
    JS_PROP_INT32_DEF("AI_PASSIVE", 1, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_CANONNAME", 2, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_NUMERICHOST", 4, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_V4MAPPED", 2048, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_ALL", 256, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_ADDRCONFIG", 1024, JS_PROP_CONFIGURABLE),
    JS_PROP_INT32_DEF("AI_NUMERICSERV", 8, JS_PROP_CONFIGURABLE),
};

// --- system ---------------------------------------------------------------------------------

JSValue os_hrtime(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewBigUint64(ctx, uv_hrtime()); }

JSValue os_gettimeofday(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_timeval64_t tv;
  const int rc = uv_gettimeofday(&tv);
  if (rc < 0) return sys_throw_errno(ctx, rc);
  // Whole milliseconds, the rest cut off: 12 s and 345,678 µs give 12,345.
  return JS_NewInt64(ctx, tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

JSValue os_uname(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_utsname_t u;
  const int rc = uv_os_uname(&u);
  if (rc < 0) return sys_throw_errno(ctx, rc);
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(o)) return o;
  JS_DefinePropertyValueStr(ctx, o, "sysname", JS_NewString(ctx, u.sysname), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "release", JS_NewString(ctx, u.release), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "version", JS_NewString(ctx, u.version), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "machine", JS_NewString(ctx, u.machine), JS_PROP_C_W_E);
  return o;
}

JSValue os_isatty(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t fd = 0;
  if (JS_ToInt32(ctx, &fd, argc > 0 ? argv[0] : JS_UNDEFINED) < 0) return JS_EXCEPTION;
  // A missing argument converts to 0 and so asks about standard input. A descriptor that is not
  // open answers false instead of throwing.
  return JS_NewBool(ctx, uv_guess_handle(fd) == UV_TTY);
}

JSValue os_environ(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_env_item_t* items = nullptr;
  int count = 0;
  const int rc = uv_os_environ(&items, &count);
  if (rc < 0) return sys_throw_errno(ctx, rc);
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  // If the object could not be made, the loop is skipped, yet the item list is still freed before
  // the exception marker is returned.
  for (int i = 0; i < count && !JS_IsException(o); ++i)
    JS_DefinePropertyValueStr(ctx, o, items[i].name, JS_NewString(ctx, items[i].value), JS_PROP_C_W_E);
  uv_os_free_environ(items, count);
  return o;
}

// A text query: a 1,024-byte buffer first, the size libuv asks for next.
template <class Query> JSValue text_query(JSContext* ctx, Query query) {
  char stack[1024];
  size_t size = sizeof stack;
  int rc = query(stack, &size);
  // libuv has now stored the size it needs, terminating zero included, in size. A 2,000-byte text
  // sets it to 2,001; the second query is offered 2,002 bytes and sets again to 2,000, the length
  // without the zero.
  if (rc == UV_ENOBUFS) {
    char* heap = static_cast<char*>(js_malloc(ctx, size + 1));
    if (!heap) return JS_EXCEPTION;
    size_t again = size + 1;
    rc = query(heap, &again);
    // There is no third attempt: if the text grew between the two queries, the second UV_ENOBUFS
    // is thrown like any other error.
    JSValue v = rc < 0 ? sys_throw_errno(ctx, rc) : JS_NewStringLen(ctx, heap, again);
    js_free(ctx, heap);
    return v;
  }
  if (rc < 0) return sys_throw_errno(ctx, rc);
  return JS_NewStringLen(ctx, stack, size);
}

JSValue os_getenv(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const char* name = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!name) return JS_EXCEPTION;
  // The lambda holds only the pointer, which suffices because text_query finishes before name is
  // freed. A variable that is not set throws the error for UV_ENOENT, not an undefined result.
  JSValue v = text_query(ctx, [name](char* b, size_t* s) { return uv_os_getenv(name, b, s); });
  JS_FreeCString(ctx, name);
  return v;
}

JSValue os_setenv(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const char* name = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!name) return JS_EXCEPTION;
  const char* value = JS_ToCString(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  if (!value) {
    JS_FreeCString(ctx, name);
    return JS_EXCEPTION;
  }
  // The environment belongs to the whole process, so the change is seen by other contexts and
  // inherited by children started later without an environment of their own.
  const int rc = uv_os_setenv(name, value);
  JS_FreeCString(ctx, name);
  JS_FreeCString(ctx, value);
  return rc < 0 ? sys_throw_errno(ctx, rc) : JS_UNDEFINED;
}

JSValue os_unsetenv(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const char* name = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!name) return JS_EXCEPTION;
  // Removing a variable that is not set succeeds.
  const int rc = uv_os_unsetenv(name);
  JS_FreeCString(ctx, name);
  return rc < 0 ? sys_throw_errno(ctx, rc) : JS_UNDEFINED;
}

JSValue os_cwd(JSContext* ctx, JSValueConst, int, JSValueConst*) { return text_query(ctx, uv_cwd); }
JSValue os_homedir(JSContext* ctx, JSValueConst, int, JSValueConst*) { return text_query(ctx, uv_os_homedir); }
JSValue os_tmpdir(JSContext* ctx, JSValueConst, int, JSValueConst*) { return text_query(ctx, uv_os_tmpdir); }
JSValue os_exepath(JSContext* ctx, JSValueConst, int, JSValueConst*) { return text_query(ctx, uv_exepath); }

JSValue os_random(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  size_t size = 0;
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, argc > 0 ? argv[0] : JS_UNDEFINED);
  // Passing this check also proves that argv[0] exists, which the second lookup below relies on.
  if (!data) return JS_EXCEPTION;
  uint64_t offset = 0, length = size;
  if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToIndex(ctx, &offset, argv[1]) < 0) return JS_EXCEPTION;
  if (argc > 2 && !JS_IsUndefined(argv[2]) && JS_ToIndex(ctx, &length, argv[2]) < 0) return JS_EXCEPTION;
  // the conversions may have run script that detached or shrank the buffer
  data = JS_GetArrayBuffer(ctx, &size, argv[0]);
  if (!data) return JS_EXCEPTION;
  // The offset is tested first, so size - offset cannot wrap below zero. For a 16-byte buffer and
  // offset 4, length 12 passes and 13 is refused.
  if (offset > size || length > size - offset) return JS_ThrowRangeError(ctx, "array buffer overflow");
  // Without a loop, request and callback, libuv fills the bytes on this thread before it returns,
  // so script cannot touch the buffer meanwhile.
  const int rc = uv_random(nullptr, nullptr, data + offset, size_t(length), 0, nullptr);
  return rc < 0 ? sys_throw_errno(ctx, rc) : JS_UNDEFINED;
}

}  // namespace

JSValue sys_dns_object(JSContext* ctx) {
  JSValue o = JS_NewObject(ctx);
  if (JS_IsException(o)) return o;
  JS_SetPropertyFunctionList(ctx, o, dns_funcs, int(sizeof dns_funcs / sizeof dns_funcs[0]));
  return o;
}

// The address families carry the engine's published numbers, not the platform's;
// sys_family_from_script turns them back where a hint is read.
const JSCFunctionListEntry sys_system_exports[] = {
    JS_PROP_INT32_DEF("AF_INET", sys_af_inet, 0),
    JS_PROP_INT32_DEF("AF_INET6", sys_af_inet6, 0),
    JS_PROP_INT32_DEF("AF_UNSPEC", sys_af_unspec, 0),
    JS_CFUNC_DEF("hrtime", 0, os_hrtime),
    JS_CFUNC_DEF("gettimeofday", 0, os_gettimeofday),
    JS_CFUNC_DEF("uname", 0, os_uname),
    JS_CFUNC_DEF("isatty", 1, os_isatty),
    JS_CFUNC_DEF("environ", 0, os_environ),
    JS_CFUNC_DEF("getenv", 0, os_getenv),
    JS_CFUNC_DEF("setenv", 2, os_setenv),
    JS_CFUNC_DEF("unsetenv", 1, os_unsetenv),
    JS_CFUNC_DEF("cwd", 0, os_cwd),
    JS_CFUNC_DEF("homedir", 0, os_homedir),
    JS_CFUNC_DEF("tmpdir", 0, os_tmpdir),
    JS_CFUNC_DEF("exepath", 0, os_exepath),
    JS_CFUNC_DEF("random", 3, os_random),
};
// Other sources see the array only as an extern of unknown size, so its length has to be exported
// beside it.
const int sys_system_export_count = int(sizeof sys_system_exports / sizeof sys_system_exports[0]);

}  // namespace dvjs
