// Binary JSON: the script class "BJSON" frames one value as a packet (a
// 4-byte big-endian payload length, then the engine's serialization of the
// value) and reassembles a stream of packets cut anywhere into values.
//
// Shared objects and cycles are written as references and read back as
// such, so every value that packs also unpacks. A payload the reader
// rejects is consumed and reported like a throwing callback. A length field
// above `max_payload` fails the stream for good (RangeError "BJSON packet
// too large" on this and every later call): no peer can make it buffer
// without end.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace dvjs {

class bjson_stream : public tool::resource {
 public:
  static constexpr uint32_t max_payload = 64u << 20;

  // One packet of the value (an ArrayBuffer); the exception marker, with the
  // serializer's exception pending, when it cannot be written.
  static JSValue pack(JSContext* ctx, JSValueConst v);
  // Appends the bytes and hands every completed value to the callback in
  // stream order. Throws exec_exception (exception pending) when the
  // callback threw or a payload was rejected - the rest stays buffered for
  // the next call - and om::range_error when the stream failed.
  bool unpack(JSContext* ctx, tool::slice<unsigned char> bytes, JSValueConst callback);

  tool::array<unsigned char> buffer;  // starts at a packet boundary
  uint32_t packet_length = 0;         // of the head packet; 0 before its header
  bool failed = false;
};

// Registers the class "BJSON" (constructor on the global object).
void init_bjson_class(JSContext* ctx);

}  // namespace dvjs
