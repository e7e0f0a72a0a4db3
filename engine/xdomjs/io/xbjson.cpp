// The BJSON class and its packet stream.
#include "engine/xdomjs/io/xbjson.h"

#include <cstring>

#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

// Turns script values into length-prefixed packets and rebuilds the values from a byte stream that
// may be cut anywhere. Packing keeps no state; unpacking appends each chunk to the stream's buffer
// and hands the packets completed so far to the script callback, in order. The script object owns
// one reference to its native stream, so a partial packet survives between calls. A header
// announcing too large a payload ends the stream for good.
JSClassID bjson_class_id = 0;

uint32_t read_length(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

JSValue js_pack(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // a missing value is the empty one, which the serializer refuses
  return bjson_stream::pack(ctx, argc > 0 ? argv[0] : JS_UNINITIALIZED);
}

JSValue js_unpack(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  auto* s = static_cast<bjson_stream*>(JS_GetOpaque(self, bjson_class_id));
  if (!s) return JS_ThrowTypeError(ctx, "BJSON expected");
  size_t size = 0;
  uint8_t* bytes = argc > 0 ? JS_GetArrayBuffer(ctx, &size, argv[0]) : nullptr;
  if (!bytes) {
    // an empty buffer may have no storage and raises nothing
    JSValue e = argc > 0 ? JS_GetException(ctx) : JS_UNDEFINED;
    // Null means nothing was raised, so an empty ArrayBuffer goes on as a chunk of zero bytes; a
    // missing argument leaves undefined here and is refused.
    const bool refused = !JS_IsNull(e);
    JS_FreeValue(ctx, e);
    if (refused) return JS_ThrowTypeError(ctx, "ArrayBuffer is expected");
  }
  // The callback runs script, so the call keeps its own reference to the stream until it returns.
  tool::handle<bjson_stream> hold(s);
  try {
    return JS_NewBool(
        ctx, s->unpack(ctx, tool::slice<unsigned char>(bytes, uint32_t(size)), argc > 1 ? argv[1] : JS_UNDEFINED));
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (const exec_exception&) {
    // An unreadable packet or a throwing callback is reported and answers false; packets behind it
    // stay buffered for the next call.
    JSValue ex = JS_GetException(ctx);
    report_js_exception(ctx, ex);
    JS_FreeValue(ctx, ex);
    return JS_FALSE;
  }
}

JSValue js_construct(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  JSValue obj = construct_object(ctx, new_target, bjson_class_id);
  if (JS_IsException(obj)) return obj;
  bjson_stream* s = new bjson_stream();
  // The finalizer gives this reference back.
  s->add_ref();
  JS_SetOpaque(obj, s);
  return obj;
}

void bjson_finalizer(JSRuntime*, JSValue obj) {
  if (auto* s = static_cast<bjson_stream*>(JS_GetOpaque(obj, bjson_class_id))) s->release();
}

const JSCFunctionListEntry bjson_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "BJSON", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("pack", 1, js_pack),
    JS_CFUNC_DEF("unpack", 2, js_unpack),
};

}  // namespace

JSValue bjson_stream::pack(JSContext* ctx, JSValueConst v) {
  size_t n = 0;
  uint8_t* payload = JS_WriteObject(ctx, &n, v, JS_WRITE_OBJ_REFERENCE);
  if (!payload) return JS_EXCEPTION;
  if (n > max_payload) {
    js_free(ctx, payload);
    return JS_ThrowRangeError(ctx, "BJSON packet too large");
  }
  tool::array<unsigned char> packet;
  packet.reserve(int(n + 4));
  // Big-endian, as read_length expects: a payload of 300 bytes gets the header 0, 0, 1, 44 and
  // makes a packet of 304.
  const unsigned char head[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  packet.push(tool::slice<unsigned char>(head, 4));
  packet.push(tool::slice<unsigned char>(payload, uint32_t(n)));
  js_free(ctx, payload);
  return JS_NewArrayBufferCopy(ctx, packet.head(), size_t(packet.size()));
}

bool bjson_stream::unpack(JSContext* ctx, tool::slice<unsigned char> bytes, JSValueConst callback) {
  if (failed) throw om::range_error("BJSON packet too large");
  buffer.push(bytes);
  for (;;) {
    if (!packet_length) {
      if (buffer.size() < 4) return true;
      packet_length = read_length(buffer.head());
      if (packet_length > max_payload) {
        // a length no packet may have: the stream cannot find its next packet
        failed = true;
        buffer.clear();
        packet_length = 0;
        throw om::range_error("BJSON packet too large");
      }
    }
    // With a length of 300 and 10 bytes buffered, 6 < 300 returns; packet_length stays 300, so the
    // next call skips the header. At least 4 bytes are buffered here, so the subtraction cannot
    // wrap.
    if (uint32_t(buffer.size()) - 4 < packet_length) return true;
    JSValue v = JS_ReadObject(ctx, buffer.head() + 4, packet_length, JS_READ_OBJ_REFERENCE);
    // Removed before the error check and the callback: a bad packet is not read twice, and a
    // callback that calls unpack again finds the next header in front.
    buffer.remove(0, int(packet_length) + 4);
    packet_length = 0;                              // the next header is read (and checked) at the top
    if (JS_IsException(v)) throw exec_exception();  // the reader's error is pending
    JSValueConst arg[1] = {v};
    JSValue r = JS_Call(ctx, callback, JS_UNDEFINED, 1, arg);
    JS_FreeValue(ctx, v);
    if (JS_IsException(r)) throw exec_exception();
    JS_FreeValue(ctx, r);
  }
}

void init_bjson_class(JSContext* ctx) {
  static const JSClassDef def = {"BJSON", bjson_finalizer, nullptr, nullptr, nullptr};
  class_spec spec{&bjson_class_id, &def};
  spec.proto_funcs = bjson_funcs;
  spec.proto_count = int(sizeof bjson_funcs / sizeof *bjson_funcs);
  spec.ctor = &js_construct;
  spec.ctor_length = 2;
  JS_FreeValue(ctx, register_class(ctx, spec));
}

}  // namespace dvjs
