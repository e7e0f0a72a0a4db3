// Services of the exotic objects: proxy trap lookup and the duplicate-key
// test of ownKeys, the length of String objects, detaching array buffers,
// the typed-array element count, copy, element readers and sort
// comparisons, the SharedArrayBuffer function and the poisoned accessor.
#include <math.h>

#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- proxies ------------------------------------------------------------------------------------

JSProxyData* get_proxy_method(JSContext* ctx, JSValue* pmethod, JSValueConst obj, JSAtom name) {
  // Precondition: obj is already known to be a proxy, since its record is read without a null
  // test. On success the caller gets the record and owns the reference left in *pmethod. On a null
  // return an exception is pending and *pmethod is untouched.
  JSProxyData* s = static_cast<JSProxyData*>(JS_GetOpaque(obj, JS_CLASS_PROXY));
  // a chain of proxies cannot exhaust the native stack
  if (js_check_stack_overflow(ctx->rt, 0)) {
    JS_ThrowStackOverflow(ctx);
    return nullptr;
  }
  if (s->is_revoked) {
    JS_ThrowTypeErrorRevokedProxy(ctx);
    return nullptr;
  }
  JSValue method = JS_GetProperty(ctx, s->handler, name);
  if (JS_IsException(method)) return nullptr;
  // A null trap counts as absent, just like undefined, so callers need only one test before
  // falling back to the target.
  if (JS_IsNull(method)) method = JS_UNDEFINED;
  *pmethod = method;
  return s;
}

// Atoms are interned, so comparing the numbers compares the keys. The first match wins. Searching
// only the first i entries for the atom of entry i tells whether that key is a repeat.
int find_prop_key(const JSPropertyEnum* tab, int n, JSAtom atom) {
  for (int i = 0; i < n; i++) {
    if (tab[i].atom == atom) return i;
  }
  return -1;
}

// ---- String objects ------------------------------------------------------------------------------

uint32_t js_string_obj_get_length(JSContext*, JSValueConst obj) {
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSValue val = p->u.object_data;
  // An object whose wrapped value is not a string reports length 0 instead of failing.
  if (JS_VALUE_GET_TAG(val) == JS_TAG_STRING) return JS_VALUE_GET_STRING(val)->len;
  return 0;
}

// ---- array buffers and typed arrays --------------------------------------------------------------

int typed_array_size_log2(JSClassID class_id) {
  // Entries are shifts, not sizes, in class id order starting at JS_CLASS_UINT8C_ARRAY.
  // BigInt64Array is index 7, giving 3, so 1 << 3 = 8 bytes. There is no range check: class_id
  // must be one of the typed array classes, and DataView is not.
  static const uint8_t size_log2[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1] = {0, 0, 0, 1, 1, 2,
                                                                                        2, 3, 3, 2, 3};
  return size_log2[class_id - JS_CLASS_UINT8C_ARRAY];
}

// An object that has no view record yet counts as not detached.
bool typed_array_is_detached(JSContext*, JSObject* p) {
  JSTypedArray* ta = p->u.typed_array;
  return ta && ta->buffer->u.array_buffer->detached;
}

// Returns 0 for an attached typed array, and -1 with an exception pending otherwise.
int validate_typed_array(JSContext* ctx, JSValueConst this_val) {
  JSObject* p = get_typed_array(ctx, this_val, false);
  if (!p) return -1;
  if (typed_array_is_detached(ctx, p)) {
    JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    return -1;
  }
  return 0;
}

void JS_DetachArrayBuffer(JSContext* ctx, JSValueConst obj) {
  JSArrayBuffer* abuf = static_cast<JSArrayBuffer*>(JS_GetOpaque(obj, JS_CLASS_ARRAY_BUFFER));
  // Detaching twice, or passing something other than an ArrayBuffer, does nothing.
  if (!abuf || abuf->detached) return;
  // The memory is released while data still points at it. js_array_buffer_finalizer calls
  // free_func once more when the buffer object dies, by then with null data, so a free_func has to
  // accept null.
  if (abuf->free_func) abuf->free_func(ctx->rt, abuf->opaque, abuf->data);
  abuf->data = nullptr;
  abuf->byte_length = 0;
  abuf->detached = true;
  // the views lose their elements; DataViews keep their record
  list_head* el;
  list_for_each(el, &abuf->array_list) {
    JSTypedArray* ta = list_entry(el, JSTypedArray, link);
    JSObject* p = ta->obj;
    if (p->class_id != JS_CLASS_DATAVIEW) {
      // Each view caches its element count and pointer in its own object, so clearing the buffer
      // alone would leave the views pointing at released memory.
      p->u.array.count = 0;
      p->u.array.u.ptr = nullptr;
    }
  }
}

int js_typed_array_get_length_internal(JSContext* ctx, JSValueConst obj) {
  JSObject* p = get_typed_array(ctx, obj, false);
  if (!p) return -1;
  // Detaching sets the count to 0, so without this test a detached array would pass for an empty
  // one.
  if (typed_array_is_detached(ctx, p)) {
    JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    return -1;
  }
  return p->u.array.count;
}

// The address is worked out from the buffer on each call, with ta->offset in bytes. Use it only
// after a detached test, as a detached buffer's data is null.
static uint8_t* typed_array_data(JSObject* p) {
  JSTypedArray* ta = p->u.typed_array;
  return ta->buffer->u.array_buffer->data + ta->offset;
}

JSValue js_typed_array_set_internal(JSContext* ctx, JSValueConst dst, JSValueConst src, JSValueConst off) {
  // Starts as undefined so that the shared exits can free it even when a failure comes before the
  // source is converted.
  JSValue src_obj = JS_UNDEFINED;
  int64_t src_len, offset;
  JSObject* p = get_typed_array(ctx, dst, false);
  if (!p) goto fail;
  // Converting the offset can run script, which may detach the target, so the detached test has to
  // come after it. The conversion saturates: Infinity becomes a huge offset that fails the range
  // test instead of wrapping.
  if (JS_ToInt64Sat(ctx, &offset, off)) goto fail;
  if (offset < 0) goto range_error;
  if (typed_array_is_detached(ctx, p)) {
  detached:
    JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    goto fail;
  }
  {
    int64_t dst_len = p->u.array.count;
    src_obj = JS_ToObject(ctx, src);
    if (JS_IsException(src_obj)) goto fail;
    JSObject* src_p = JS_VALUE_GET_OBJ(src_obj);
    if (js_class_is_typed_array(src_p->class_id)) {
      if (typed_array_is_detached(ctx, src_p)) goto detached;
      src_len = src_p->u.array.count;
      // Written as a subtraction so that a huge offset cannot overflow a sum. With 8 target
      // elements and 3 source elements, offset 5 passes and 6 is a range error; a source longer
      // than the target makes the right side negative and always fails.
      if (offset > dst_len - src_len) goto range_error;
      // Equal element size is not enough: Int32Array and Float32Array both use 4 bytes, but their
      // values need converting, so they take the element loop below.
      if (p->class_id == src_p->class_id) {
        // the same element type: one byte move, overlap included
        int shift = typed_array_size_log2(p->class_id);
        // Offset and length count elements, and the shift turns them into bytes: for an
        // Int16Array, offset 3 and length 4 move 8 bytes to byte 6.
        memmove(typed_array_data(p) + (offset << shift), typed_array_data(src_p),
                static_cast<size_t>(src_len) << shift);
        goto done;
      }
    } else {
      if (js_get_length64(ctx, &src_len, src_obj)) goto fail;
      if (offset > dst_len - src_len) goto range_error;
    }
    // element by element, through ordinary reads and writes
    for (int64_t i = 0; i < src_len; i++) {
      // The index casts lose nothing, because the range tests keep offset + src_len within the
      // target's element count. Reads and writes here can run script and fail midway; elements
      // already written stay written.
      JSValue val = JS_GetPropertyUint32(ctx, src_obj, static_cast<uint32_t>(i));
      if (JS_IsException(val)) goto fail;
      // The write takes over val, so the loop does not free it, even on failure.
      if (JS_SetPropertyUint32(ctx, dst, static_cast<uint32_t>(offset + i), val) < 0) goto fail;
    }
  }
done:
  JS_FreeValue(ctx, src_obj);
  return JS_UNDEFINED;
// Falls through into fail, which releases src_obj after the throw.
range_error:
  JS_ThrowRangeError(ctx, "invalid array length");
fail:
  JS_FreeValue(ctx, src_obj);
  return JS_EXCEPTION;
}

// ---- element readers -------------------------------------------------------------------------------

template <typename T> static T read_elem(const void* ptr) {
  // Copying the bytes avoids alignment and aliasing trouble when ptr is a raw byte address.
  T v;
  memcpy(&v, ptr, sizeof(T));
  return v;
}

static JSValue js_TA_get_uint8(JSContext* ctx, const void* a) { return JS_NewInt32(ctx, read_elem<uint8_t>(a)); }
static JSValue js_TA_get_int8(JSContext* ctx, const void* a) { return JS_NewInt32(ctx, read_elem<int8_t>(a)); }
static JSValue js_TA_get_int16(JSContext* ctx, const void* a) { return JS_NewInt32(ctx, read_elem<int16_t>(a)); }
static JSValue js_TA_get_uint16(JSContext* ctx, const void* a) { return JS_NewInt32(ctx, read_elem<uint16_t>(a)); }
static JSValue js_TA_get_int32(JSContext* ctx, const void* a) { return JS_NewInt32(ctx, read_elem<int32_t>(a)); }
// Values above the int32 range, such as 4294967295, must not turn negative, hence the unsigned
// constructor.
static JSValue js_TA_get_uint32(JSContext* ctx, const void* a) { return JS_NewUint32(ctx, read_elem<uint32_t>(a)); }
// A BigInt result is a counted value, so whoever calls a reader has to free what it returns.
static JSValue js_TA_get_int64(JSContext* ctx, const void* a) { return JS_NewBigInt64(ctx, read_elem<int64_t>(a)); }
static JSValue js_TA_get_uint64(JSContext* ctx, const void* a) { return JS_NewBigUint64(ctx, read_elem<uint64_t>(a)); }
// the float readers always make the double form
static JSValue js_TA_get_float32(JSContext* ctx, const void* a) { return __JS_NewFloat64(ctx, read_elem<float>(a)); }
static JSValue js_TA_get_float64(JSContext* ctx, const void* a) { return __JS_NewFloat64(ctx, read_elem<double>(a)); }

// Indexed by class id minus JS_CLASS_UINT8C_ARRAY, so the order must follow the class ids. Clamped
// and plain uint8 share a reader because clamping matters only when storing.
const TypedArrayElementReader js_typed_array_readers[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1] = {
    js_TA_get_uint8,  js_TA_get_int8,  js_TA_get_uint8,  js_TA_get_int16,   js_TA_get_uint16,  js_TA_get_int32,
    js_TA_get_uint32, js_TA_get_int64, js_TA_get_uint64, js_TA_get_float32, js_TA_get_float64,
};

// ---- sort comparisons --------------------------------------------------------------------------------

int js_cmp_doubles(double x, double y) {
  // NaN sorts after every number and equals another NaN. Plain < and > would make it equal to
  // everything, which is no consistent order for a sort.
  if (isnan(x)) return isnan(y) ? 0 : 1;
  if (isnan(y)) return -1;
  if (x < y) return -1;
  if (x > y) return 1;
  if (x != 0) return 0;
  // two zeros: -0 before +0
  if (signbit(x))
    return signbit(y) ? 0 : -1;
  else
    return signbit(y) ? 1 : 0;
}

// the 8-bit and 16-bit comparators answer a difference, the wider ones
// compare without subtracting
template <typename T> static int js_TA_cmp_diff(const void* a, const void* b, void*) {
  // The operands are widened to int first, so the largest gap, 65535, fits.
  return static_cast<int>(read_elem<T>(a)) - static_cast<int>(read_elem<T>(b));
}
template <typename T> static int js_TA_cmp_order(const void* a, const void* b, void*) {
  T x = read_elem<T>(a), y = read_elem<T>(b);
  // Subtracting could overflow here: 2000000000 and -2000000000 differ by more than an int holds,
  // while this form yields 1.
  return (x > y) - (x < y);
}
template <typename T> static int js_TA_cmp_float(const void* a, const void* b, void*) {
  // Widening a float to double is exact, so one comparison serves both types.
  return js_cmp_doubles(read_elem<T>(a), read_elem<T>(b));
}

// Same index rule as js_typed_array_readers; the two tables must stay in step.
const TypedArrayElementCompare js_typed_array_comparators[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1] = {
    js_TA_cmp_diff<uint8_t>,   js_TA_cmp_diff<int8_t>,   js_TA_cmp_diff<uint8_t>,   js_TA_cmp_diff<int16_t>,
    js_TA_cmp_diff<uint16_t>,  js_TA_cmp_order<int32_t>, js_TA_cmp_order<uint32_t>, js_TA_cmp_order<int64_t>,
    js_TA_cmp_order<uint64_t>, js_TA_cmp_float<float>,   js_TA_cmp_float<double>,
};

int js_TA_cmp_generic(const void* a, const void* b, void* opaque) {
  TA_sort_context* psc = static_cast<TA_sort_context*>(opaque);
  JSContext* ctx = psc->ctx;
  // The sort moves element indexes, not elements: a and b point at uint32_t positions in the array
  // as it was before sorting.
  uint32_t a_idx = *static_cast<const uint32_t*>(a);
  uint32_t b_idx = *static_cast<const uint32_t*>(b);
  int cmp = 0;
  // A comparison cannot stop the sort, so after a failure the remaining ones return at once
  // without calling script, which also keeps the first exception pending.
  if (psc->exception) return 0;
  JSValueConst argv[2];
  argv[0] = psc->getfun(ctx, psc->array_ptr_data + static_cast<size_t>(a_idx) * psc->elt_size);
  argv[1] = psc->getfun(ctx, psc->array_ptr_data + static_cast<size_t>(b_idx) * psc->elt_size);
  JSValue res = JS_Call(ctx, psc->cmp, JS_UNDEFINED, 2, argv);
  if (JS_IsException(res)) {
    psc->exception = 1;
    goto done;
  }
  if (JS_VALUE_GET_TAG(res) == JS_TAG_INT) {
    int val = JS_VALUE_GET_INT(res);
    cmp = (val > 0) - (val < 0);
  } else {
    double val;
    // The conversion consumes res, and an int result holds no reference, so neither branch frees
    // it. A NaN answer makes both tests below false and counts as a tie.
    if (JS_ToFloat64Free(ctx, &val, res) < 0) {
      psc->exception = 1;
      goto done;
    }
    cmp = (val > 0) - (val < 0);
  }
  // Equal elements keep their original order: indexes 3 and 7 give -1.
  if (cmp == 0) cmp = (a_idx > b_idx) - (a_idx < b_idx);  // stable
  // the comparator may have detached or replaced the array
  if (validate_typed_array(ctx, psc->array_ptr) < 0) psc->exception = 1;
done:
  JS_FreeValue(ctx, argv[0]);
  JS_FreeValue(ctx, argv[1]);
  return cmp;
}

// ---- constructors of the buffers -----------------------------------------------------------------------

JSValue js_shared_array_buffer_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  uint64_t len;
  // A missing length converts like undefined, to 0.
  if (JS_ToIndex(ctx, &len, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
  return js_array_buffer_constructor2(ctx, new_target, len, JS_CLASS_SHARED_ARRAY_BUFFER);
}

JSValue js_throw_type_error(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  // Ignores its receiver and arguments, so any use of the accessor throws.
  return JS_ThrowTypeError(ctx, "invalid property access");
}
