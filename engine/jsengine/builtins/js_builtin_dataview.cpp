// DataView: reads and writes of every element type at any byte offset of a
// buffer, in either byte order. One getter and one setter serve all types;
// their magic is the class id of the typed array with the same element type.
#include <stdlib.h>
#include <string.h>

#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

static JSValue js_dataview_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  JSValueConst buffer = argc > 0 ? argv[0] : JS_UNDEFINED;
  JSArrayBuffer* abuf = js_array_buffer_record(ctx, buffer);
  if (!abuf) return JS_EXCEPTION;
  uint64_t offset = 0, len;
  if (argc > 1 && JS_ToIndex(ctx, &offset, argv[1])) return JS_EXCEPTION;
  if (abuf->detached) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  if (offset > static_cast<uint64_t>(abuf->byte_length)) return JS_ThrowRangeError(ctx, "invalid byteOffset");
  len = abuf->byte_length - offset;
  if (argc > 2 && !JS_IsUndefined(argv[2])) {
    uint64_t l;
    if (JS_ToIndex(ctx, &l, argv[2])) return JS_EXCEPTION;
    if (l > len) return JS_ThrowRangeError(ctx, "invalid byteLength");
    len = l;
  }
  JSValue obj = js_create_from_ctor(ctx, new_target, JS_CLASS_DATAVIEW);
  if (JS_IsException(obj)) return obj;
  // the prototype lookup may have run script that detached the buffer
  if (abuf->detached) {
    JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  JSTypedArray* ta = static_cast<JSTypedArray*>(js_malloc(ctx, sizeof(*ta)));
  if (!ta) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  ta->obj = p;
  ta->buffer = JS_VALUE_GET_OBJ(JS_DupValue(ctx, buffer));
  ta->offset = static_cast<uint32_t>(offset);
  ta->length = static_cast<uint32_t>(len);
  list_add_tail(&ta->link, &abuf->array_list);
  p->u.typed_array = ta;
  return obj;
}

static inline uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }
static inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
static inline uint64_t swap64(uint64_t v) { return __builtin_bswap64(v); }

static JSValue js_dataview_getValue(JSContext* ctx, JSValueConst this_obj, int argc, JSValueConst* argv, int class_id) {
  JSTypedArray* ta = static_cast<JSTypedArray*>(JS_GetOpaque2(ctx, this_obj, JS_CLASS_DATAVIEW));
  if (!ta) return JS_EXCEPTION;
  int size = 1 << typed_array_size_log2(class_id);
  uint64_t pos;
  if (JS_ToIndex(ctx, &pos, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
  bool little_endian = false;
  if (argc > 1) little_endian = JS_ToBool(ctx, argv[1]);
  JSArrayBuffer* abuf = ta->buffer->u.array_buffer;
  if (abuf->detached) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  // pos is at most 2^53 - 1: the sum cannot wrap
  if (pos + size > ta->length) return JS_ThrowRangeError(ctx, "out of bound");
  const uint8_t* ptr = abuf->data + ta->offset + pos;
  switch (class_id) {
    case JS_CLASS_INT8_ARRAY: return JS_NewInt32(ctx, static_cast<int8_t>(*ptr));
    case JS_CLASS_UINT8_ARRAY: return JS_NewInt32(ctx, *ptr);
    case JS_CLASS_INT16_ARRAY:
    case JS_CLASS_UINT16_ARRAY: {
      uint16_t v;
      memcpy(&v, ptr, 2);
      if (!little_endian) v = swap16(v);
      return JS_NewInt32(ctx, class_id == JS_CLASS_INT16_ARRAY ? static_cast<int16_t>(v) : v);
    }
    case JS_CLASS_INT32_ARRAY:
    case JS_CLASS_UINT32_ARRAY: {
      uint32_t v;
      memcpy(&v, ptr, 4);
      if (!little_endian) v = swap32(v);
      if (class_id == JS_CLASS_INT32_ARRAY) return JS_NewInt32(ctx, static_cast<int32_t>(v));
      return JS_NewUint32(ctx, v);
    }
    case JS_CLASS_BIG_INT64_ARRAY:
    case JS_CLASS_BIG_UINT64_ARRAY: {
      uint64_t v;
      memcpy(&v, ptr, 8);
      if (!little_endian) v = swap64(v);
      if (class_id == JS_CLASS_BIG_INT64_ARRAY) return JS_NewBigInt64(ctx, static_cast<int64_t>(v));
      return JS_NewBigUint64(ctx, v);
    }
    case JS_CLASS_FLOAT32_ARRAY: {
      uint32_t v;
      memcpy(&v, ptr, 4);
      if (!little_endian) v = swap32(v);
      float f;
      memcpy(&f, &v, 4);
      return __JS_NewFloat64(ctx, f);
    }
    case JS_CLASS_FLOAT64_ARRAY: {
      uint64_t v;
      memcpy(&v, ptr, 8);
      if (!little_endian) v = swap64(v);
      double d;
      memcpy(&d, &v, 8);
      return __JS_NewFloat64(ctx, d);
    }
    default: abort();
  }
}

static JSValue js_dataview_setValue(JSContext* ctx, JSValueConst this_obj, int argc, JSValueConst* argv, int class_id) {
  JSTypedArray* ta = static_cast<JSTypedArray*>(JS_GetOpaque2(ctx, this_obj, JS_CLASS_DATAVIEW));
  if (!ta) return JS_EXCEPTION;
  int size = 1 << typed_array_size_log2(class_id);
  uint64_t pos;
  if (JS_ToIndex(ctx, &pos, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
  JSValueConst val = argc > 1 ? argv[1] : JS_UNDEFINED;
  uint64_t bits = 0;  // the element's bytes in machine order, low bytes first
  if (class_id <= JS_CLASS_UINT32_ARRAY) {
    int32_t v;
    if (JS_ToInt32(ctx, &v, val)) return JS_EXCEPTION;
    bits = static_cast<uint32_t>(v);
  } else if (class_id <= JS_CLASS_BIG_UINT64_ARRAY) {
    int64_t v;
    if (JS_ToBigInt64(ctx, &v, val)) return JS_EXCEPTION;
    bits = static_cast<uint64_t>(v);
  } else {
    double d;
    if (JS_ToFloat64(ctx, &d, val)) return JS_EXCEPTION;
    if (class_id == JS_CLASS_FLOAT32_ARRAY) {
      float f = static_cast<float>(d);
      uint32_t u;
      memcpy(&u, &f, 4);
      bits = u;
    } else {
      memcpy(&bits, &d, 8);
    }
  }
  bool little_endian = false;
  if (argc > 2) little_endian = JS_ToBool(ctx, argv[2]);
  JSArrayBuffer* abuf = ta->buffer->u.array_buffer;
  if (abuf->detached) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  if (pos + size > ta->length) return JS_ThrowRangeError(ctx, "out of bound");
  uint8_t* ptr = abuf->data + ta->offset + pos;
  switch (size) {
    case 1: *ptr = static_cast<uint8_t>(bits); break;
    case 2: {
      uint16_t v = static_cast<uint16_t>(bits);
      if (!little_endian) v = swap16(v);
      memcpy(ptr, &v, 2);
      break;
    }
    case 4: {
      uint32_t v = static_cast<uint32_t>(bits);
      if (!little_endian) v = swap32(v);
      memcpy(ptr, &v, 4);
      break;
    }
    default: {
      uint64_t v = bits;
      if (!little_endian) v = swap64(v);
      memcpy(ptr, &v, 8);
      break;
    }
  }
  return JS_UNDEFINED;
}

static const JSCFunctionListEntry js_dataview_proto_funcs[] = {
    JS_CGETSET_MAGIC_DEF("buffer", js_typed_array_get_buffer, nullptr, 1),
    JS_CGETSET_MAGIC_DEF("byteLength", js_typed_array_get_byteLength, nullptr, 1),
    JS_CGETSET_MAGIC_DEF("byteOffset", js_typed_array_get_byteOffset, nullptr, 1),
    JS_CFUNC_MAGIC_DEF("getInt8", 1, js_dataview_getValue, JS_CLASS_INT8_ARRAY),
    JS_CFUNC_MAGIC_DEF("getUint8", 1, js_dataview_getValue, JS_CLASS_UINT8_ARRAY),
    JS_CFUNC_MAGIC_DEF("getInt16", 1, js_dataview_getValue, JS_CLASS_INT16_ARRAY),
    JS_CFUNC_MAGIC_DEF("getUint16", 1, js_dataview_getValue, JS_CLASS_UINT16_ARRAY),
    JS_CFUNC_MAGIC_DEF("getInt32", 1, js_dataview_getValue, JS_CLASS_INT32_ARRAY),
    JS_CFUNC_MAGIC_DEF("getUint32", 1, js_dataview_getValue, JS_CLASS_UINT32_ARRAY),
    JS_CFUNC_MAGIC_DEF("getBigInt64", 1, js_dataview_getValue, JS_CLASS_BIG_INT64_ARRAY),
    JS_CFUNC_MAGIC_DEF("getBigUint64", 1, js_dataview_getValue, JS_CLASS_BIG_UINT64_ARRAY),
    JS_CFUNC_MAGIC_DEF("getFloat32", 1, js_dataview_getValue, JS_CLASS_FLOAT32_ARRAY),
    JS_CFUNC_MAGIC_DEF("getFloat64", 1, js_dataview_getValue, JS_CLASS_FLOAT64_ARRAY),
    JS_CFUNC_MAGIC_DEF("setInt8", 2, js_dataview_setValue, JS_CLASS_INT8_ARRAY),
    JS_CFUNC_MAGIC_DEF("setUint8", 2, js_dataview_setValue, JS_CLASS_UINT8_ARRAY),
    JS_CFUNC_MAGIC_DEF("setInt16", 2, js_dataview_setValue, JS_CLASS_INT16_ARRAY),
    JS_CFUNC_MAGIC_DEF("setUint16", 2, js_dataview_setValue, JS_CLASS_UINT16_ARRAY),
    JS_CFUNC_MAGIC_DEF("setInt32", 2, js_dataview_setValue, JS_CLASS_INT32_ARRAY),
    JS_CFUNC_MAGIC_DEF("setUint32", 2, js_dataview_setValue, JS_CLASS_UINT32_ARRAY),
    JS_CFUNC_MAGIC_DEF("setBigInt64", 2, js_dataview_setValue, JS_CLASS_BIG_INT64_ARRAY),
    JS_CFUNC_MAGIC_DEF("setBigUint64", 2, js_dataview_setValue, JS_CLASS_BIG_UINT64_ARRAY),
    JS_CFUNC_MAGIC_DEF("setFloat32", 2, js_dataview_setValue, JS_CLASS_FLOAT32_ARRAY),
    JS_CFUNC_MAGIC_DEF("setFloat64", 2, js_dataview_setValue, JS_CLASS_FLOAT64_ARRAY),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "DataView", JS_PROP_CONFIGURABLE),
};

// DataView and its prototype, installed by the typed-array installer.
void js_init_dataview(JSContext* ctx) {
  ctx->class_proto[JS_CLASS_DATAVIEW] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_DATAVIEW], js_dataview_proto_funcs,
                             countof(js_dataview_proto_funcs));
  JS_NewGlobalCConstructorOnly(ctx, "DataView", js_dataview_constructor, 1, ctx->class_proto[JS_CLASS_DATAVIEW]);
}
