// UDP sockets of "@sys": one datagram per "recv" (receiving starts for the
// call and stops at the datagram), sends tried at once before one is queued.
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>

#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/uv/sys_module.h"

namespace dvjs {

namespace {

// Wraps a libuv UDP handle in a script object and turns its callbacks into promises. The
// constructor ties one udp_record to one object, and the receive callbacks find that record again
// through the handle's data pointer. The record has room for one pending receive, while a queued
// send carries its own promise, context and bytes and doesn't use the record. Closing settles a
// waiting receive before the handle is closed.
JSClassID udp_class_id;

// head must stay the first member: udp_of and udp_let_go_pending cast a sys_handle_record pointer
// straight to a udp_record pointer, with no offset.
struct udp_record {
  sys_handle_record head;
  uv_udp_t udp;
  uint32_t recv_size;
  sys_promise recv;
};

udp_record* udp_of(JSContext* ctx, JSValueConst this_val) {
  return reinterpret_cast<udp_record*>(sys_handle_of(ctx, this_val, udp_class_id));
}

void udp_finalizer(JSRuntime* rt, JSValue v) {
  udp_record* u = static_cast<udp_record*>(JS_GetOpaque(v, udp_class_id));
  // The pointer is null when udp_ctor failed before JS_SetOpaque; there is no record to free then.
  if (!u) return;
  sys_promise_free_rt(rt, &u->recv);
  sys_promise_clear(&u->recv);
  sys_handle_finalize(&u->head);
}

void udp_let_go_pending(sys_handle_record* r) {
  udp_record* u = reinterpret_cast<udp_record*>(r);
  uv_udp_recv_stop(&u->udp);
  sys_promise_free(r->ctx, &u->recv);
  // udp_finalizer frees this promise too, so it is cleared here to keep the same values from being
  // freed twice.
  sys_promise_clear(&u->recv);
}

JSValue udp_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t family = 0;
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &family, argv[0]) < 0) return JS_EXCEPTION;
  JSValue o = JS_NewObjectClass(ctx, int(udp_class_id));
  if (JS_IsException(o)) return o;
  udp_record* u = sys_handle_new(ctx, &udp_record::udp);
  if (!u) {
    JS_FreeValue(ctx, o);
    return JS_ThrowOutOfMemory(ctx);
  }
  // only the address family goes to libuv, never its other flag bits
  const int af = sys_family_from_script(family);
  // libuv reads the low 8 bits of this argument as the family and the higher bits as flags, so
  // 0x100 and up is refused.
  if (af < 0 || af > 0xFF || uv_udp_init_ex(sys_loop(), &u->udp, unsigned(af)) < 0) {
    free(u);
    JS_FreeValue(ctx, o);
    return JS_ThrowInternalError(ctx, "couldn't initialize UDP handle");
  }
  // Must be cleared before script can reach the object, because udp_recv and udp_close read it to
  // see whether a receive is pending.
  sys_promise_clear(&u->recv);
  u->head.let_go_pending = udp_let_go_pending;
  sys_handle_attach(&u->head);
  JS_SetOpaque(o, u);
  return o;
}

// --- receiving --------------------------------------------------------------------------------

void udp_alloc(uv_handle_t* h, size_t, uv_buf_t* buf) {
  // udp_recv sets recv_size before receiving begins; libuv's suggested size is ignored. A failed
  // allocation gives a buffer of length 0, which libuv reports to udp_recv_done as UV_ENOBUFS, so
  // the promise is rejected.
  udp_record* u = static_cast<udp_record*>(h->data);
  void* block = js_malloc(u->head.ctx, u->recv_size);
  *buf = uv_buf_init(static_cast<char*>(block), block ? u->recv_size : 0);
}

// Takes over data: it is freed on failure and otherwise moved into the object. Without a sender
// address the result has just "data", which is what udp_close hands to a waiting receive.
JSValue datagram(JSContext* ctx, JSValue data, unsigned flags, const sockaddr* from) {
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(o)) {
    JS_FreeValue(ctx, data);
    return o;
  }
  JS_DefinePropertyValueStr(ctx, o, "data", data, JS_PROP_C_W_E);
  if (!from) return o;
  JS_DefinePropertyValueStr(ctx, o, "flags", JS_NewUint32(ctx, flags), JS_PROP_C_W_E);
  JS_DefinePropertyValueStr(ctx, o, "addr", sys_addr_to_object(ctx, from), JS_PROP_C_W_E);
  return o;
}

// A count of 0 with an address is an empty datagram and resolves the promise; 0 without an address
// means that the socket had nothing to read. Paths that deliver no data free the block from
// udp_alloc themselves.
void udp_recv_done(uv_udp_t* handle, ssize_t count, const uv_buf_t* buf, const sockaddr* from, unsigned flags) {
  udp_record* u = static_cast<udp_record*>(handle->data);
  if (!TOOL_ASSERT(u != nullptr)) return;
  JSContext* ctx = u->head.ctx;
  // nothing more was waiting: go on receiving
  if (count == 0 && !from) {
    js_free(ctx, buf->base);
    return;
  }
  uv_udp_recv_stop(handle);
  if (!sys_promise_is_pending(&u->recv)) {
    js_free(ctx, buf->base);
    return;
  }
  if (count < 0) {
    js_free(ctx, buf->base);
    sys_promise_settle1(ctx, &u->recv, true, sys_new_error(ctx, int(count)));
  } else {
    // Unlike the branches above, this one hands the block on to sys_new_array_buffer and must not
    // free it.
    JSValue data = sys_new_array_buffer(ctx, reinterpret_cast<uint8_t*>(buf->base), size_t(count));
    JSValue o = JS_IsException(data) ? data : datagram(ctx, data, flags, from);
    if (JS_IsException(o))
      sys_promise_settle1(ctx, &u->recv, true, JS_GetException(ctx));
    else
      sys_promise_settle1(ctx, &u->recv, false, o);
  }
  // Pairs with sys_handle_hold in udp_recv and comes after the last use of u.
  sys_handle_let_go(&u->head);
}

JSValue udp_recv(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  udp_record* u = udp_of(ctx, this_val);
  if (!u) return JS_EXCEPTION;
  // The record has one promise slot, so a second receive would overwrite a promise that is still
  // waited for.
  if (sys_promise_is_pending(&u->recv)) return sys_throw_errno(ctx, UV_EBUSY);
  uint64_t size = 65536;
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToIndex(ctx, &size, argv[0]) < 0) return JS_EXCEPTION;
  // recv_size has 32 bits, so 1 to 4294967295 is accepted. A size of 0 would look to libuv like a
  // failed allocation.
  if (size == 0 || size > UINT32_MAX) return JS_ThrowRangeError(ctx, "invalid receive size");
  u->recv_size = uint32_t(size);
  // The callback runs from the event loop and not inside this call, so the promise is in place
  // before udp_recv_done looks at it. If making the promise fails, receiving is stopped again.
  const int r = uv_udp_recv_start(&u->udp, udp_alloc, udp_recv_done);
  if (r < 0) return sys_throw_errno(ctx, r);
  JSValue promise = sys_promise_init(ctx, &u->recv);
  if (JS_IsException(promise))
    uv_udp_recv_stop(&u->udp);
  else
    sys_handle_hold(&u->head, this_val);
  return promise;
}

// --- sending ----------------------------------------------------------------------------------

// A queued send: the libuv request, its promise and the bytes, one block.
struct send_request {
  JSContext* ctx;
  uv_udp_send_t req;
  sys_promise promise;
  // libuv doesn't copy the bytes it queues, so they have to live until udp_send_done; in the same
  // block, they go with its single js_free.
  uint8_t bytes[];
};

void udp_send_done(uv_udp_send_t* req, int status) {
  send_request* r = static_cast<send_request*>(req->data);
  if (!TOOL_ASSERT(r != nullptr)) return;
  JSContext* ctx = r->ctx;
  if (status < 0)
    sys_promise_settle1(ctx, &r->promise, true, sys_new_error(ctx, status));
  else
    sys_promise_settle1(ctx, &r->promise, false, JS_UNDEFINED);
  js_free(ctx, r);
  JS_FreeContext(ctx);
}

JSValue udp_send(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  udp_record* u = udp_of(ctx, this_val);
  if (!u) return JS_EXCEPTION;
  sys_bytes data(ctx);
  if (!data.convert(argc > 0 ? argv[0] : JS_UNDEFINED, false)) return JS_EXCEPTION;
  if (data.length > UINT32_MAX) return JS_ThrowRangeError(ctx, "datagram too large");
  sockaddr_storage addr;
  // Stays null when no address is given, which suits a connected socket; on an unconnected one
  // libuv refuses the send.
  const sockaddr* to = nullptr;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    if (sys_object_to_addr(ctx, argv[1], &addr) < 0) return JS_EXCEPTION;
    to = reinterpret_cast<const sockaddr*>(&addr);
  }
  uv_buf_t buf = uv_buf_init(const_cast<char*>(reinterpret_cast<const char*>(data.bytes)), unsigned(data.length));
  // Gives the bytes sent or a negative code, which isn't thrown here: with 1000 bytes and
  // UV_EAGAIN, done is 0 and rest is 1000, so the whole datagram is queued. A lasting error comes
  // back from uv_udp_send or its callback.
  const int n = uv_udp_try_send(&u->udp, &buf, 1, to);
  if (n >= 0 && size_t(n) == data.length) {
    JSValue none = JS_UNDEFINED;
    return sys_new_settled_promise(ctx, 1, &none);
  }
  const size_t done = n > 0 ? size_t(n) : 0;
  const size_t rest = data.length - done;
  send_request* r = static_cast<send_request*>(js_malloc(ctx, sizeof(send_request) + rest));
  if (!r) return JS_EXCEPTION;
  memcpy(r->bytes, data.bytes + done, rest);
  r->req.data = r;
  buf = uv_buf_init(reinterpret_cast<char*>(r->bytes), unsigned(rest));
  const int started = uv_udp_send(&r->req, &u->udp, &buf, 1, to, udp_send_done);
  // After a failed start libuv doesn't call udp_send_done, so the block is freed here.
  if (started < 0) {
    js_free(ctx, r);
    return sys_throw_errno(ctx, started);
  }
  // Filling these in after uv_udp_send is in time, because the callback comes from a later turn of
  // the loop. The extra reference keeps the context alive until udp_send_done gives it back.
  r->ctx = JS_DupContext(ctx);
  return sys_promise_init(ctx, &r->promise);
}

// --- addressing -------------------------------------------------------------------------------

JSValue udp_fileno(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  udp_record* u = udp_of(ctx, this_val);
  if (!u) return JS_EXCEPTION;
  uv_os_fd_t fd;
  const int r = uv_fileno(reinterpret_cast<uv_handle_t*>(&u->udp), &fd);
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_NewInt32(ctx, int32_t(fd));
}

// peer is the magic number from udp_proto: 0 asks for the local address, 1 for the connected one.
JSValue udp_name(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int peer) {
  udp_record* u = udp_of(ctx, this_val);
  if (!u) return JS_EXCEPTION;
  sockaddr_storage addr = {};
  int length = int(sizeof addr);
  sockaddr* sa = reinterpret_cast<sockaddr*>(&addr);
  const int r = peer ? uv_udp_getpeername(&u->udp, sa, &length) : uv_udp_getsockname(&u->udp, sa, &length);
  if (r < 0) return sys_throw_errno(ctx, r);
  return sys_addr_to_object(ctx, sa);
}

JSValue udp_connect(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  udp_record* u = udp_of(ctx, this_val);
  if (!u) return JS_EXCEPTION;
  sockaddr_storage addr;
  if (sys_object_to_addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &addr) < 0) return JS_EXCEPTION;
  // Connecting a UDP socket sends nothing and just fixes the peer, so it finishes at once and
  // needs no promise. Later sends must leave out the address, or libuv refuses them.
  const int r = uv_udp_connect(&u->udp, reinterpret_cast<sockaddr*>(&addr));
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_UNDEFINED;
}

JSValue udp_bind(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  udp_record* u = udp_of(ctx, this_val);
  if (!u) return JS_EXCEPTION;
  sockaddr_storage addr;
  if (sys_object_to_addr(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, &addr) < 0) return JS_EXCEPTION;
  int32_t flags = 0;
  if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt32(ctx, &flags, argv[1]) < 0) return JS_EXCEPTION;
  const int r = uv_udp_bind(&u->udp, reinterpret_cast<sockaddr*>(&addr), unsigned(flags));
  if (r < 0) return sys_throw_errno(ctx, r);
  return JS_UNDEFINED;
}

JSValue udp_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  udp_record* u = static_cast<udp_record*>(JS_GetOpaque2(ctx, this_val, udp_class_id));
  if (!u) return JS_EXCEPTION;
  // A script waiting in "recv" gets an object whose "data" is undefined, rather than a promise
  // that stays pending.
  if (sys_promise_is_pending(&u->recv)) {
    uv_udp_recv_stop(&u->udp);
    JSValue o = datagram(ctx, JS_UNDEFINED, 0, nullptr);
    if (JS_IsException(o))
      sys_promise_settle1(ctx, &u->recv, true, JS_GetException(ctx));
    else
      sys_promise_settle1(ctx, &u->recv, false, o);
  }
  sys_handle_close(&u->head);
  sys_handle_let_go(&u->head);
  return JS_UNDEFINED;
}

const JSCFunctionListEntry udp_proto[] = {
    JS_CFUNC_DEF("close", 0, udp_close),
    JS_CFUNC_DEF("recv", 1, udp_recv),
    JS_CFUNC_DEF("send", 2, udp_send),
    JS_CFUNC_DEF("fileno", 0, udp_fileno),
    JS_CFUNC_MAGIC_DEF("getsockname", 0, udp_name, 0),
    JS_CFUNC_MAGIC_DEF("getpeername", 0, udp_name, 1),
    JS_CFUNC_DEF("connect", 1, udp_connect),
    JS_CFUNC_DEF("bind", 2, udp_bind),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "UDP", JS_PROP_CONFIGURABLE),
};

// IPV6ONLY and REUSEADDR are flags for "bind". PARTIAL is for testing the "flags" of a received
// datagram: libuv sets it when the datagram didn't fit the receive size and was cut.
const JSCFunctionListEntry udp_statics[] = {
    JS_PROP_INT32_DEF("IPV6ONLY", UV_UDP_IPV6ONLY, 0),
    JS_PROP_INT32_DEF("PARTIAL", UV_UDP_PARTIAL, 0),
    JS_PROP_INT32_DEF("REUSEADDR", UV_UDP_REUSEADDR, 0),
};

const JSClassDef udp_class = {"UDP", udp_finalizer, nullptr, nullptr, nullptr};

}  // namespace

JSValue sys_udp_constructor(JSContext* ctx) {
  // Registration has to come first: it takes the address of udp_class_id, and the next call passes
  // the id by value.
  sys_register_class(ctx, &udp_class_id, &udp_class, udp_proto, int(sizeof udp_proto / sizeof udp_proto[0]));
  return sys_class_constructor(ctx, udp_ctor, "UDP", udp_class_id, udp_statics,
                               int(sizeof udp_statics / sizeof udp_statics[0]));
}

}  // namespace dvjs
