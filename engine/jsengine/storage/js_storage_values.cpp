// Script values and their stored forms.
//
// Numbers held as 32-bit integers are stored as integers, other numbers as
// doubles; booleans as one byte; BigInts as 64-bit longs (modulo 2^64);
// Dates as 100-nanosecond ticks since 1601 (a date the ticks cannot hold,
// and an invalid date, as the one value no date converts to); strings as
// their UTF-8 text; ArrayBuffers as byte strings; arrays, objects and
// indexes as references to their records. Null, undefined and values with
// no stored form (functions, symbols, objects of other classes) are stored
// as the empty string, which reads back as null.
//
// A stored string may begin with a marker byte: 0, the rest is an
// ArrayBuffer's bytes; 1, the rest is UTF-8; 2, the rest is 16-bit units.
// The writer marks every string that would otherwise read back changed (the
// empty string, and text whose first character is U+0000 to U+0002) with 1,
// and an empty ArrayBuffer with 0, so that every value comes back as it
// went.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/jsengine/storage/js_storage_record.h"
#include "engine/tool/tl_endian.h"

namespace {

// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr double epochOffsetMs = 11644473600000.0;
constexpr int64_t ticksPerMs = 10000;
// The ticks of a date that has none: no valid date converts to it.
constexpr int64_t invalidDateTicks = INT64_MIN;

void putLe64(uint8_t* p, uint64_t v) {
  tool::put_le32(p, uint32_t(v));
  tool::put_le32(p + 4, uint32_t(v >> 32));
}

void setScalar(js_stored& out, uint32_t type, const void* bytes, size_t n) {
  out.type = type;
  std::memcpy(out.scalar, bytes, n);
  out.ptr = out.scalar;
  out.length = 0;
}

void setNull(js_stored& out) {
  out.type = objstore_string_type;
  out.ptr = out.scalar;
  out.length = 0;
}

int64_t dateTicks(double ms) {
  if (!std::isfinite(ms)) return invalidDateTicks;
  const double t = std::trunc(ms + epochOffsetMs);
  if (t < double(INT64_MIN / ticksPerMs) || t > double(INT64_MAX / ticksPerMs)) return invalidDateTicks;
  return int64_t(t) * ticksPerMs;
}

// A string from bytes read as 16-bit little-endian units, each unit
// written out on its own as UTF-8.
JSValue unitsToUtf8(JSContext* ctx, const uint8_t* p, uint32_t n, char*& text, size_t& len) {
  text = static_cast<char*>(std::malloc(size_t(n) * 3 / 2 + 1));
  if (!text) return JS_ThrowOutOfMemory(ctx);
  len = 0;
  for (uint32_t i = 0; i + 1 < n; i += 2) {
    const uint32_t u = tool::get_le16(p + i);
    if (u < 0x80) {
      text[len++] = char(u);
    } else if (u < 0x800) {
      text[len++] = char(0xC0 | (u >> 6));
      text[len++] = char(0x80 | (u & 0x3F));
    } else {
      text[len++] = char(0xE0 | (u >> 12));
      text[len++] = char(0x80 | ((u >> 6) & 0x3F));
      text[len++] = char(0x80 | (u & 0x3F));
    }
  }
  return JS_UNDEFINED;
}

}  // namespace

void js_stored::release() {
  if (text) JS_FreeCString(ctx, text);
  std::free(marked);
  text = nullptr;
  marked = nullptr;
}

int js_to_stored(JSContext* ctx, js_storage* s, JSValueConst v, js_stored& out, bool bind) {
  out.release();
  setNull(out);
  switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_INT: {
      uint8_t b[4];
      tool::put_le32(b, uint32_t(JS_VALUE_GET_INT(v)));
      setScalar(out, objstore_integer_type, b, 4);
      return 0;
    }
    case JS_TAG_BOOL: {
      const uint8_t b = JS_VALUE_GET_BOOL(v) ? 1 : 0;
      setScalar(out, objstore_bool_type, &b, 1);
      return 0;
    }
    case JS_TAG_FLOAT64: {
      const double d = JS_VALUE_GET_FLOAT64(v);
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      uint8_t b[8];
      putLe64(b, bits);
      setScalar(out, objstore_float_type, b, 8);
      return 0;
    }
    case JS_TAG_BIG_INT: {
      int64_t n;
      if (JS_ToBigInt64(ctx, &n, v) < 0) return -1;
      uint8_t b[8];
      putLe64(b, uint64_t(n));
      setScalar(out, objstore_long_type, b, 8);
      return 0;
    }
    case JS_TAG_STRING: {
      size_t len;
      const char* text = JS_ToCStringLen(ctx, &len, v);
      if (!text) return -1;
      out.ctx = ctx;
      out.text = text;
      if (len > UINT32_MAX - 1) {
        JS_ThrowRangeError(ctx, "string too long to store");
        return -1;
      }
      out.type = objstore_string_type;
      if (len == 0 || uint8_t(text[0]) <= 2) {
        out.marked = static_cast<uint8_t*>(std::malloc(len + 1));
        if (!out.marked) {
          JS_ThrowOutOfMemory(ctx);
          return -1;
        }
        out.marked[0] = 1;
        if (len) std::memcpy(out.marked + 1, text, len);
        out.ptr = out.marked;
        out.length = uint32_t(len + 1);
      } else {
        out.ptr = text;
        out.length = uint32_t(len);
      }
      return 0;
    }
    case JS_TAG_OBJECT: {
      auto handleOf = [&] {
        return bind ? js_make_persistent(ctx, s, v) : js_storage_bound_to(v, s) ? js_storage_handle_of(v) : 0;
      };
      if (JS_IsPersistable(v) && JS_IsArray(ctx, v) > 0) {
        uint8_t b[4];
        tool::put_le32(b, handleOf());
        setScalar(out, objstore_array_ref_type, b, 4);
        return 0;
      }
      if (JS_GetClassID(v, nullptr) == js_storage_index_class()) {
        if (js_storage_bound_to(v, s)) {
          uint8_t b[4];
          tool::put_le32(b, js_storage_handle_of(v));
          setScalar(out, objstore_index_ref_type, b, 4);
        }
        return 0;
      }
      uint8_t* data;
      size_t size;
      if (JS_TryGetArrayBuffer(ctx, v, &data, &size)) {
        if (size > UINT32_MAX) {
          JS_ThrowRangeError(ctx, "ArrayBuffer too large to store");
          return -1;
        }
        if (size == 0) {
          // Marked, so that it does not read back as null.
          static const uint8_t emptyBuffer = 0;
          out.type = objstore_string_type;
          out.ptr = &emptyBuffer;
          out.length = 1;
        } else {
          out.type = objstore_bytes_type;
          out.ptr = data;
          out.length = uint32_t(size);
        }
        return 0;
      }
      if (JS_IsPersistable(v)) {
        uint8_t b[4];
        tool::put_le32(b, handleOf());
        setScalar(out, objstore_object_ref_type, b, 4);
        return 0;
      }
      double ms;
      if (JS_IsDate(ctx, v, &ms)) {
        uint8_t b[8];
        putLe64(b, uint64_t(dateTicks(ms)));
        setScalar(out, objstore_date_type, b, 8);
      }
      return 0;
    }
    default: return 0;  // null, undefined and values without a stored form
  }
}

JSValue js_read_value(JSContext* ctx, js_storage* s, objstore_load_handle* h) {
  uint32_t type, length;
  const void* value;
  objstore_load_value(h, &type, &value, &length);
  const uint8_t* p = static_cast<const uint8_t*>(value);
  switch (type) {
    case objstore_object_ref_type:
    case objstore_array_ref_type:
    case objstore_index_ref_type: {
      const oid_t handle = tool::get_le32(p);
      return handle == 0 ? JS_NULL : js_object_for_handle(ctx, s, handle, type);
    }
    case objstore_bool_type: return JS_NewBool(ctx, p[0] != 0);
    case objstore_integer_type: return JS_NewInt32(ctx, int32_t(tool::get_le32(p)));
    case objstore_date_type: {
      const int64_t ticks = int64_t(tool::get_le64(p));
      const double ms = ticks == invalidDateTicks ? NAN : double(ticks) / double(ticksPerMs) - epochOffsetMs;
      return JS_NewDate(ctx, ms);
    }
    case objstore_float_type: {
      const uint64_t bits = tool::get_le64(p);
      double d;
      std::memcpy(&d, &bits, 8);
      return JS_NewFloat64(ctx, d);
    }
    case objstore_long_type: return JS_NewBigInt64(ctx, int64_t(tool::get_le64(p)));
    case objstore_bytes_type: return length == 0 ? JS_NULL : JS_NewArrayBufferCopy(ctx, p, length);
    case objstore_string_type: {
      if (length == 0) return JS_NULL;
      switch (p[0]) {
        case 0: return JS_NewArrayBufferCopy(ctx, p + 1, length - 1);
        case 1: return JS_NewStringLen(ctx, reinterpret_cast<const char*>(p + 1), length - 1);
        case 2: {
          char* text;
          size_t len;
          if (JS_IsException(unitsToUtf8(ctx, p + 1, length - 1, text, len))) return JS_EXCEPTION;
          JSValue str = JS_NewStringLen(ctx, text, len);
          std::free(text);
          return str;
        }
        default: return JS_NewStringLen(ctx, reinterpret_cast<const char*>(p), length);
      }
    }
    default: return JS_ThrowTypeError(ctx, "stored value of type %u cannot be read here", type);
  }
}

JSAtom js_read_key(JSContext* ctx, objstore_load_handle* h) {
  uint32_t type, length;
  const void* value;
  objstore_load_value(h, &type, &value, &length);
  const uint8_t* p = static_cast<const uint8_t*>(value);
  if (type != objstore_string_type || length == 0 || p[0] == 0) return JS_ATOM_NULL;
  if (p[0] == 1) return JS_NewAtomLen(ctx, reinterpret_cast<const char*>(p + 1), length - 1);
  if (p[0] == 2) {
    char* text;
    size_t len;
    if (JS_IsException(unitsToUtf8(ctx, p + 1, length - 1, text, len))) return JS_ATOM_NULL;
    const JSAtom atom = JS_NewAtomLen(ctx, text, len);
    std::free(text);
    return atom;
  }
  return JS_NewAtomLen(ctx, reinterpret_cast<const char*>(p), length);
}
