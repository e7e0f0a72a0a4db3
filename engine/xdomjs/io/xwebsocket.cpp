// "WebSocket".
#include "engine/xdomjs/io/xwebsocket.h"

#include <iterator>

#include "engine/html/events/html_events.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/events/xevent.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

namespace {

// Connects script objects to native client connections: the constructor checks the URL, starts
// connecting and stores the native pointer in the object, where the prototype methods find it
// again. Connection callbacks never call script themselves; they hand deliver a step, and the
// queued step updates script_state and calls raise, which looks up the handler. Outgoing messages
// pass through send_message, which parks them until on_open flushes them. The script object and
// the native one hold each other until the close step cuts the tie.
JSClassID websocket_class_id;

// Close codes a client may send: the normal one and the range kept for
// applications and libraries. A close frame's reason fits 123 bytes.
bool valid_close(int code, const tool::string& reason) {
  // A control frame carries at most 125 bytes and the code takes two, hence 123. Codes 1000, 3000
  // and 4999 pass; 1001 and 2999 do not.
  return (code == 1000 || (code >= 3000 && code <= 4999)) && reason.length() <= 123;
}

}  // namespace

websocket::websocket(tool::async::dispatch* d, JSContext* ctx, JSValueConst object)
    : http::websocket_connection(d), script_object(ctx, object), context(ctx) {}

websocket::~websocket() = default;

bool websocket::get_interface(tool::slice<char> name, void** out) {
  if (name == class_name()) {
    // The cast picks one of the two base classes, so the address handed out is that of the
    // connection part. No reference is added here.
    if (out) *out = static_cast<http::websocket_connection*>(this);
    return true;
  }
  return http::websocket_connection::get_interface(name, out);
}

void websocket::send_message(tool::array<unsigned char> payload, int opcode) {
  // A connected socket whose handshake is unfinished still counts as on the way, since a frame
  // written then would land in the middle of the HTTP upgrade.
  const bool on_the_way = _state == RESOLVING || _state == CONNECTING || (_state == CONNECTED && !handshake_done);
  if (on_the_way && !close_sent) {
    // The two arrays run in parallel, a payload and its opcode sharing an index, so they must be
    // pushed and cleared together.
    held.push(payload);
    held_opcodes.push(opcode);
    return;
  }
  send(payload, opcode);  // a connection that is not live drops it
}

void websocket::close_by_script(int code, const tool::string& reason) {
  held.clear();
  held_opcodes.clear();
  // no message queued from here on is raised
  if (script_state < 2) script_state = 2;
  // By now the held messages are gone and script_state is at least 2, even when there is no live
  // connection to close or a close frame has already gone out.
  if (_state == INITIAL || _state == CLOSING || _state == CLOSED || close_sent) return;
  const bool valid = valid_close(code, reason);
  // An invalid code or reason discards both: 1001 with "bye" goes out as 1000 with no reason. When
  // the frame cannot be sent, the connection is closed directly.
  if (!send_close(uint16_t(valid ? code : int(CLOSE_NORMAL)), valid ? reason.chars() : tool::slice<char>())) close();
}

// Detaching gives up the value without releasing it, because the engine is already freeing that
// object.
void websocket::forget_object() { script_object.detach(); }

void websocket::deliver(size_t bytes, std::function<void(websocket*)> step) {
  ++undelivered;
  undelivered_bytes += bytes;
  // Either limit alone pauses reading: 256 small events do, and so does one message of 4 MiB. The
  // counters already include the event being queued.
  if (undelivered >= max_undelivered || undelivered_bytes >= max_undelivered_bytes) pause_reading();
  // The task owns this reference, so the native object outlives its script object for as long as
  // events are queued.
  const tool::handle<websocket> keep(this);
  owner->queue_task([keep, bytes, step = std::move(step)] {
    websocket* ws = keep.ptr();
    --ws->undelivered;
    ws->undelivered_bytes -= bytes;
    step(ws);
    // Resuming needs both counters at half or less, 128 events and 2 MiB. The gap between the
    // limits keeps reading from switching on and off with each message.
    if (ws->reading_paused() && ws->undelivered <= max_undelivered / 2 &&
        ws->undelivered_bytes <= max_undelivered_bytes / 2)
      ws->resume_reading();
  });
}

void websocket::on_open() {
  // Held messages go out here and not in the open task, because a script may send directly before
  // that task runs and would then overtake them.
  for (int i = 0; i < held.size(); ++i) send(held[i], held_opcodes[i]);
  held.clear();
  held_opcodes.clear();
  deliver(0, [](websocket* ws) {
    if (ws->script_state != 0) return;  // closed by the script meanwhile
    ws->script_state = 1;
    ws->raise(u"open", tool::value());
  });
}

void websocket::on_text_message(tool::slice<char16_t> text) {
  // The step runs after this callback has returned, so it captures a value of its own and not the
  // caller's slice.
  const tool::value message_text{tool::ustring(text)};
  // Counted in bytes, two per UTF-16 unit: 1000 units add 2000 to undelivered_bytes.
  deliver(size_t(text.length) * sizeof(char16_t), [message_text](websocket* ws) {
    if (ws->script_state == 1) ws->raise(u"message", message_text);
  });
}

void websocket::on_binary_message(tool::slice<unsigned char> bytes) {
  const tool::value message_bytes = tool::value::make_bytes(bytes);
  deliver(bytes.length, [message_bytes](websocket* ws) {
    if (ws->script_state == 1) ws->raise(u"message", message_bytes);
  });
}

void websocket::on_close() {
  held.clear();
  held_opcodes.clear();
  // Unlike the open and message steps this one checks no state, so the close event is raised even
  // after the script has closed the socket itself.
  deliver(0, [](websocket* ws) {
    // closing while its close event runs, closed after it
    ws->script_state = 2;
    ws->raise(u"close", tool::value());
    ws->script_state = 3;
    // This breaks the cycle between the two objects. It may run the finalizer, which releases a
    // reference; the handle held by the task keeps ws valid for the next line.
    ws->script_object.clear();
    ws->context = hcontext();
  });
}

void websocket::on_error_message(tool::slice<char> text) {
  const tool::value error_text(
      tool::from_utf8(tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(text.start), text.length)));
  deliver(0, [error_text](websocket* ws) { ws->raise(u"error", error_text); });
}

void websocket::raise(const char16_t* name, const tool::value& data) {
  JSContext* ctx = context;
  // After the close step has run, the context is empty and anything raised later ends here.
  if (!ctx || !script_object.is_defined() || xcontext::is_closed(ctx)) return;
  const tool::handle<websocket> keep(this);
  const tool::slice<char16_t> n = tool::make_slice(name);
  html::event_primitive e(n);
  e.set_data(data);
  xcontext c(ctx);
  // A second handle keeps the script object alive through the handler, whatever happens to the
  // member meanwhile.
  const hvalue self = script_object;
  tool::string key("on");
  key += tool::to_utf8(n).chars();
  // For "message" the key is "onmessage". The property may be a getter that throws, in which case
  // the exception is reported and the event dropped.
  hvalue handler(JS_GetPropertyStr(ctx, self, key.c_str()));
  if (JS_IsException(handler)) {
    hvalue x(JS_GetException(ctx));
    c.report_exception(x);
    return;
  }
  try {
    if (JS_IsFunction(ctx, handler)) {
      call_with_event(c, handler, self, &e);
    } else if (JS_IsObject(handler)) {
      // An object with a handleEvent function is accepted in place of a function, and is then
      // itself the "this" of the call.
      hvalue method(JS_GetPropertyStr(ctx, handler, "handleEvent"));
      if (JS_IsFunction(ctx, method)) call_with_event(c, method, handler, &e);
    }
  } catch (exec_exception&) {
    // Taking the exception out of the context also clears it, so it does not surface in the next
    // script call.
    hvalue x(JS_GetException(ctx));
    c.report_exception(x);
  }
}

namespace {

websocket* this_socket(JSContext* ctx, JSValueConst v) {
  // The lookup gives null for an object of another class too, so a method borrowed for a foreign
  // "this" ends in this TypeError.
  websocket* ws = static_cast<websocket*>(JS_GetOpaque(v, websocket_class_id));
  if (!ws) JS_ThrowTypeError(ctx, "WebSocket was deleted");
  return ws;
}

void websocket_finalizer(JSRuntime*, JSValue v) {
  // The pointer is null when the constructor failed after making the object, for example for want
  // of a dispatcher.
  if (websocket* ws = static_cast<websocket*>(JS_GetOpaque(v, websocket_class_id))) {
    // Must come before release, which may destroy the native object and with it the handle to the
    // value being finalized.
    ws->forget_object();
    ws->release();
  }
}

JSValue websocket_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  if (JS_IsUndefined(new_target)) return JS_ThrowTypeError(ctx, "must be called with new");
  if (argc < 1 || !JS_IsString(argv[0])) return JS_ThrowSyntaxError(ctx, "URL expected");
  const tool::string text = from_js<tool::string>(ctx, argv[0]);
  tool::url u;
  if (!u.parse(text.chars())) return JS_ThrowSyntaxError(ctx, "URL expected");
  if (u.protocol != "ws" && u.protocol != "wss")
    return JS_ThrowSyntaxError(ctx, "ws:// or wss:// URL schema is expected");
  hvalue o(construct_object(ctx, new_target, websocket_class_id));
  if (JS_IsException(o)) return o.detach();
  tool::async::dispatch* d = xcontext(ctx).get_dispatch();
  if (!d) d = tool::async::dispatch::current();
  if (!d) return JS_ThrowTypeError(ctx, "no dispatcher to connect with");
  websocket* ws = new websocket(d, ctx, o);
  ws->add_ref();  // the script object's
  JS_SetOpaque(o, ws);
  // what the connection meets from here on is raised in tasks, after the
  // script that called the constructor has set its handlers
  ws->open(text);
  return o.detach();
}

JSValue websocket_ready_state(JSContext* ctx, JSValueConst self) {
  websocket* ws = this_socket(ctx, self);
  return ws ? JS_NewInt32(ctx, ws->ready_state()) : JS_EXCEPTION;
}

JSValue websocket_buffered_amount(JSContext* ctx, JSValueConst self) {
  websocket* ws = this_socket(ctx, self);
  return ws ? JS_NewInt64(ctx, ws->bytes_being_written()) : JS_EXCEPTION;
}

JSValue websocket_send(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  websocket* ws = this_socket(ctx, self);
  if (!ws) return JS_EXCEPTION;
  if (argc < 1) return JS_FALSE;
  if (JS_IsString(argv[0])) {
    const tool::string text = from_js<tool::string>(ctx, argv[0]);
    tool::array<unsigned char> bytes;
    bytes.push(reinterpret_cast<const unsigned char*>(text.c_str()), uint32_t(text.length()));
    ws->send_message(bytes, http::websocket_connection::TEXT);
    return JS_TRUE;
  }
  if (!JS_IsObject(argv[0])) return JS_FALSE;
  uint8_t kind = 0;
  if (!JS_GetTypedArrayType(ctx, argv[0], &kind)) return JS_FALSE;  // an ArrayBuffer itself is refused too
  size_t offset = 0, length = 0, element = 0;
  hvalue buffer(JS_GetTypedArrayBuffer(ctx, argv[0], &offset, &length, &element));
  if (JS_IsException(buffer)) return JS_EXCEPTION;
  size_t size = 0;
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, buffer);
  // Testing offset first keeps the subtraction from wrapping. With a 16-byte buffer and offset 8,
  // length 8 passes and 9 is refused.
  if (!data || offset > size || length > size - offset) return JS_FALSE;  // a detached buffer
  tool::array<unsigned char> bytes;
  bytes.push(data + offset, uint32_t(length));
  ws->send_message(bytes, http::websocket_connection::BINARY);
  return JS_TRUE;
}

JSValue websocket_close(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  websocket* ws = this_socket(ctx, self);
  if (!ws) return JS_EXCEPTION;
  int32_t code = 1000;
  // Only a conversion that throws fails the call. A text such as "abc" converts to 0, which
  // close_by_script replaces with 1000.
  if (argc > 0 && !JS_IsUndefined(argv[0]) && JS_ToInt32(ctx, &code, argv[0]) < 0) return JS_EXCEPTION;
  tool::string reason;
  if (argc > 1 && !JS_IsUndefined(argv[1])) reason = from_js<tool::string>(ctx, argv[1]);
  ws->close_by_script(code, reason);
  return JS_TRUE;
}

const JSCFunctionListEntry websocket_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "WebSocket", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("readyState", websocket_ready_state),
    DVJS_GETTER("bufferedAmount", websocket_buffered_amount),
    JS_CFUNC_DEF("send", 1, websocket_send),
    JS_CFUNC_DEF("close", 2, websocket_close),
};

const JSClassDef websocket_class = {"WebSocket", websocket_finalizer, nullptr, nullptr, nullptr};

}  // namespace

void register_websocket_class(JSContext* ctx) {
  class_spec spec{&websocket_class_id, &websocket_class, websocket_proto, int(std::size(websocket_proto))};
  spec.ctor = websocket_ctor;
  spec.ctor_length = 2;
  hvalue ctor(register_class(ctx, spec));
}

}  // namespace dvjs
