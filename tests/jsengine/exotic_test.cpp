// Exotic objects: typed arrays as property holders (reads, writes and
// definitions at numeric keys), their element readers, copy and sort
// comparisons, detaching array buffers, the proxy trap lookup and the
// duplicate-key search of ownKeys.
#include <math.h>

#include <algorithm>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::cfunc;
using jstest::js_fixture;
using jstest::make_typed_array;
using jstest::take_error;
using jstest::utf8;

// Shared fixture for the typed array tests, and for the proxy lookup, which needs only its
// context. Values made by the helpers belong to the test, which releases them itself before it
// ends.
class TypedArrays : public js_fixture {
 protected:
  // The zeros are copied into the new ArrayBuffer, so the vector may die on return. The caller
  // owns the result; typed arrays made over it are released separately.
  JSValue buffer(size_t len) {
    std::vector<uint8_t> zeros(len);
    return JS_NewArrayBufferCopy(ctx, zeros.data(), len);
  }
  // A throwing read comes back as "!" and the error text, so it can't be mistaken for the expected
  // value. Values are compared as strings, which is why a missing property shows up as
  // "undefined".
  std::string get(JSValueConst obj, const char* name) {
    JSValue v = JS_GetPropertyStr(ctx, obj, name);
    if (JS_IsException(v)) return "!" + take_error(ctx);
    std::string r = utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }
  // Takes over val, so callers pass a fresh value and don't free it. The raw result is passed on:
  // 1 for defined, 0 for a quiet refusal, -1 when JS_PROP_THROW turned the refusal into an
  // exception.
  int define(JSValueConst obj, const char* name, JSValue val, int flags) {
    JSAtom a = JS_NewAtom(ctx, name);
    int ret = JS_DefinePropertyValue(ctx, obj, a, val, flags);
    JS_FreeAtom(ctx, a);
    return ret;
  }
};

TEST_F(TypedArrays, NumericKeysNeverReachThePrototype) {
  JSValue buf = buffer(3);
  JSValue ta = make_typed_array(ctx, JS_CLASS_UINT8_ARRAY, buf, 0, 3);
  JSValue proto = JS_NewObject(ctx);
  // "5" is an index past the length of 3, while "-0" and "1.5" are canonical numeric strings that
  // can't name an element. "other" isn't numeric, so it is the control that shows the prototype is
  // really linked.
  for (const char* k : {"5", "-0", "1.5", "other"}) define(proto, k, JS_NewString(ctx, "proto"), JS_PROP_C_W_E);
  JS_SetPrototype(ctx, ta, proto);
  EXPECT_EQ(get(ta, "5"), "undefined");
  EXPECT_EQ(get(ta, "-0"), "undefined");
  EXPECT_EQ(get(ta, "1.5"), "undefined");
  EXPECT_EQ(get(ta, "other"), "proto");
  JSAtom five = JS_NewAtom(ctx, "5");
  // The prototype does have "5", so 0 shows that the presence test, like the read, stops at the
  // array for numeric keys.
  EXPECT_EQ(JS_HasProperty(ctx, ta, five), 0);
  JS_FreeAtom(ctx, five);
  JS_FreeValue(ctx, proto);
  JS_FreeValue(ctx, ta);
  JS_FreeValue(ctx, buf);
}

// A valueOf that returns 7 and counts its runs in the global property "calls". That property must
// already hold an int, because it is unpacked without a tag check.
JSValue value_of_seven(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  static int* counter = nullptr;
  (void)counter;
  JSValue calls = JS_GetPropertyStr(ctx, ctx->global_obj, "calls");
  int n = JS_VALUE_GET_INT(calls);
  JS_SetPropertyStr(ctx, ctx->global_obj, "calls", JS_NewInt32(ctx, n + 1));
  return JS_NewInt32(ctx, 7);
}

TEST_F(TypedArrays, WritesConvertEvenWhenNothingIsStored) {
  // The context owns its reference to the global object, so the old one is released before the
  // field is overwritten. The new object has no built-ins, and "calls" has to be set before the
  // first conversion runs.
  JS_FreeValue(ctx, ctx->global_obj);  // a global object of the test's own
  ctx->global_obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, ctx->global_obj, "calls", JS_NewInt32(ctx, 0));
  JSValue buf = buffer(4);
  JSValue ta = make_typed_array(ctx, JS_CLASS_INT8_ARRAY, buf, 0, 4);
  // Each write consumes the value it is given, hence the JS_DupValue calls below; the test's own
  // reference is dropped once the counting is done.
  JSValue v = JS_NewObject(ctx);
  JS_DefinePropertyValue(ctx, v, JS_ATOM_valueOf, cfunc(ctx, value_of_seven), JS_PROP_C_W_E);
  // index 10 of a length-4 array: converted, nothing stored, success
  EXPECT_EQ(JS_SetPropertyUint32(ctx, ta, 10, JS_DupValue(ctx, v)), 1);
  // The count moved although index 10 is out of range, so the conversion comes before the bounds
  // decide whether to store. Script can observe valueOf, so skipping it would change behaviour.
  EXPECT_EQ(get(ctx->global_obj, "calls"), "1");
  // a numeric string key the array does not have
  EXPECT_EQ(JS_SetPropertyStr(ctx, ta, "1.5", JS_DupValue(ctx, v)), 1);
  EXPECT_EQ(get(ctx->global_obj, "calls"), "2");
  EXPECT_EQ(get(ta, "1.5"), "undefined");
  // within range: stored with the element type's wrap-around
  EXPECT_EQ(JS_SetPropertyUint32(ctx, ta, 1, JS_DupValue(ctx, v)), 1);
  // 200 doesn't fit a signed byte and wraps to 200 - 256 = -56, which the read below expects.
  EXPECT_EQ(JS_SetPropertyUint32(ctx, ta, 2, JS_NewInt32(ctx, 200)), 1);
  EXPECT_EQ(get(ta, "1"), "7");
  EXPECT_EQ(get(ta, "2"), "-56");
  JS_FreeValue(ctx, v);

  // a conversion that detaches the buffer: the store is silently dropped
  static JSValue detach_target;
  // Static, so that the lambda can use it without a capture and still convert to a plain C
  // function pointer. It is a borrowed copy; buf has to stay alive until the write is over.
  detach_target = buf;
  JSValue detacher = JS_NewObject(ctx);
  JS_DefinePropertyValue(ctx, detacher, JS_ATOM_valueOf,
                         cfunc(ctx,
                               [](JSContext* c, JSValueConst, int, JSValueConst*) {
                                 JS_DetachArrayBuffer(c, detach_target);
                                 return JS_NewInt32(c, 1);
                               }),
                         JS_PROP_C_W_E);
  // The index was in range when the write began, but valueOf detaches the buffer halfway through.
  // The bounds must therefore be checked after the conversion, or the store would hit released
  // memory. No JS_DupValue here: the write consumes the last reference to detacher.
  EXPECT_EQ(JS_SetPropertyUint32(ctx, ta, 0, detacher), 1);
  EXPECT_EQ(JS_VALUE_GET_OBJ(ta)->u.array.count, 0u);
  // The length query reports a detached array as -1 with an exception pending, which must be taken
  // before the test goes on.
  EXPECT_EQ(js_typed_array_get_length_internal(ctx, ta), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: ArrayBuffer is detached");
  JS_FreeValue(ctx, ta);
  JS_FreeValue(ctx, buf);
}

// Each row names a key, the definition flags and the expected error, or null where the definition
// succeeds. The array has four elements, so "10" is out of bounds, and so is "4294967296", which
// is 2^32 and too big for a 32-bit index.
TEST_F(TypedArrays, DefinitionRefusals) {
  JSValue buf = buffer(16);
  JSValue ta = make_typed_array(ctx, JS_CLASS_INT32_ARRAY, buf, 0, 4);
  const struct {
    const char* key;
    int flags;
    const char* error;
  } table[] = {
      {"1.5", JS_PROP_C_W_E, "TypeError: non integer index in typed array"},
      {"Infinity", JS_PROP_C_W_E, "TypeError: non integer index in typed array"},
      {"-0", JS_PROP_C_W_E, "TypeError: negative index in typed array"},
      {"-1", JS_PROP_C_W_E, "TypeError: negative index in typed array"},
      {"10", JS_PROP_C_W_E, "TypeError: out-of-bound index in typed array"},
      {"4294967296", JS_PROP_C_W_E, "TypeError: out-of-bound index in typed array"},
      {"1", JS_PROP_ENUMERABLE | JS_PROP_WRITABLE, "TypeError: invalid descriptor flags"},
      {"1", JS_PROP_C_W_E, nullptr},
      {"01", JS_PROP_C_W_E, nullptr},  // not canonical: an ordinary property
  };
  for (const auto& t : table) {
    // Every row runs twice. Without JS_PROP_THROW a refusal is a plain 0 and must leave no
    // exception pending; with it the same refusal becomes -1 and the row's message.
    EXPECT_EQ(define(ta, t.key, JS_NewInt32(ctx, 9), t.flags), t.error ? 0 : 1) << t.key;
    EXPECT_FALSE(jstest::exception_pending(ctx));
    int ret = define(ta, t.key, JS_NewInt32(ctx, 9), t.flags | JS_PROP_THROW);
    if (t.error) {
      EXPECT_EQ(ret, -1) << t.key;
      EXPECT_EQ(take_error(ctx), t.error) << t.key;
    } else {
      EXPECT_EQ(ret, 1) << t.key;
    }
  }
  EXPECT_EQ(get(ta, "1"), "9");
  // "01" converts to 1, which prints as "1" and not "01", so it is no numeric key. It lives beside
  // element 1 as a named property.
  EXPECT_EQ(get(ta, "01"), "9");
  // accessors are refused too
  JSAtom a = __JS_AtomFromUInt32(0);
  JSValue g = cfunc(ctx, [](JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; });
  // Index 0 is in range and no value is given, so the refusal can come only from the accessor. The
  // definition doesn't take over g, which is freed afterwards.
  EXPECT_EQ(JS_DefineProperty(ctx, ta, a, JS_UNDEFINED, g, JS_UNDEFINED, JS_PROP_HAS_GET | JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: invalid descriptor flags");
  JS_FreeValue(ctx, g);
  // creation of a numeric key is never allowed
  JSAtom k = JS_NewAtom(ctx, "-0");
  // Goes straight to the creation step, past the checks of JS_DefineProperty, which would have
  // refused "-0" earlier with a different message.
  EXPECT_EQ(JS_CreateProperty(ctx, JS_VALUE_GET_OBJ(ta), k, JS_NewInt32(ctx, 1), JS_UNDEFINED, JS_UNDEFINED,
                              JS_PROP_HAS_VALUE | JS_PROP_THROW),
            -1);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot create numeric index in typed array");
  JS_FreeAtom(ctx, k);
  // elements cannot be deleted
  EXPECT_EQ(JS_DeletePropertyInt64(ctx, ta, 1, 0), 0);
  JS_FreeValue(ctx, ta);
  JS_FreeValue(ctx, buf);
}

// Views of several classes share one 8-byte buffer, and the test writes raw bytes through data
// between reads. That pointer holds as long as buf isn't detached.
TEST_F(TypedArrays, ElementReaders) {
  JSValue buf = buffer(8);
  uint8_t* data = JS_VALUE_GET_OBJ(buf)->u.array_buffer->data;
  memset(data, 0xff, 8);
  JSValue u32 = make_typed_array(ctx, JS_CLASS_UINT32_ARRAY, buf, 0, 2);
  JSValue e = JS_GetPropertyUint32(ctx, u32, 0);
  // All bits set read as 4294967295, above INT32_MAX, so the reader has to fall back to a double;
  // an int would come out as -1.
  EXPECT_EQ(JS_VALUE_GET_TAG(e), JS_TAG_FLOAT64);
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(e), 4294967295.0);
  // Offset 2 is in bytes and length 2 in elements, so this view covers bytes 2 to 5 and its
  // element 1 is bytes 4 and 5.
  JSValue i16 = make_typed_array(ctx, JS_CLASS_INT16_ARRAY, buf, 2, 2);
  EXPECT_EQ(JS_GetPropertyUint32(ctx, i16, 1), JS_NewInt32(ctx, -1));
  float f = 1.5f;
  memcpy(data, &f, 4);
  JSValue f32 = make_typed_array(ctx, JS_CLASS_FLOAT32_ARRAY, buf, 0, 2);
  e = JS_GetPropertyUint32(ctx, f32, 0);
  EXPECT_EQ(JS_VALUE_GET_TAG(e), JS_TAG_FLOAT64);
  double d = 2.0;
  memcpy(data, &d, 8);
  JSValue f64 = make_typed_array(ctx, JS_CLASS_FLOAT64_ARRAY, buf, 0, 1);
  e = JS_GetPropertyUint32(ctx, f64, 0);
  EXPECT_EQ(JS_VALUE_GET_TAG(e), JS_TAG_FLOAT64);  // never the integer form
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(e), 2.0);
  int64_t big = -5;
  memcpy(data, &big, 8);
  JSValue b64 = make_typed_array(ctx, JS_CLASS_BIG_INT64_ARRAY, buf, 0, 1);
  e = JS_GetPropertyUint32(ctx, b64, 0);
  EXPECT_EQ(JS_VALUE_GET_TAG(e), JS_TAG_BIG_INT);
  int64_t back;
  // Consumes e, the big integer just read, so it needs no free of its own.
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &back, e), 0);
  EXPECT_EQ(back, -5);
  // and the 64-bit writes go through the big-integer conversion
  EXPECT_EQ(JS_SetPropertyUint32(ctx, b64, 0, JS_NewBigInt64(ctx, 42)), 1);
  memcpy(&big, data, 8);
  EXPECT_EQ(big, 42);
  // A number isn't converted to a big integer implicitly, so the write fails with -1 instead of
  // storing 1.
  EXPECT_EQ(JS_SetPropertyUint32(ctx, b64, 0, JS_NewInt32(ctx, 1)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert to bigint");
  // 99 is a marker: it shows that the call really wrote its output.
  uint8_t type = 99;
  EXPECT_TRUE(JS_GetTypedArrayType(ctx, u32, &type));
  EXPECT_EQ(type, 7);
  size_t off, len, bpe;
  // The offset and length come back in bytes: two 16-bit elements give 4. The returned buffer is a
  // new reference, released below, even though it is the same object as buf.
  JSValue b = JS_GetTypedArrayBuffer(ctx, i16, &off, &len, &bpe);
  EXPECT_EQ(b, buf);
  EXPECT_EQ(off, 2u);
  EXPECT_EQ(len, 4u);
  EXPECT_EQ(bpe, 2u);
  JS_FreeValue(ctx, b);
  JSValue plain = JS_NewObject(ctx);
  EXPECT_FALSE(JS_GetTypedArrayType(ctx, plain, &type));
  EXPECT_TRUE(JS_IsException(JS_GetTypedArrayBuffer(ctx, plain, &off, &len, &bpe)));
  EXPECT_EQ(take_error(ctx), "TypeError: not a TypedArray");
  EXPECT_EQ(js_typed_array_get_length_internal(ctx, plain), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not a TypedArray");
  for (JSValue v : {u32, i16, f32, f64, b64, plain, buf}) JS_FreeValue(ctx, v);
}

TEST_F(TypedArrays, DetachingLeavesDataViewsAlone) {
  // Static for the same reason as elsewhere: the free callback is a lambda without captures and
  // has no other way to reach the counter.
  static int free_calls = 0;
  uint8_t* data = static_cast<uint8_t*>(js_mallocz_rt(rt, 8));
  JSValue buf = JS_NewArrayBuffer(
      ctx, data, 8, [](JSRuntime* r, void*, void* ptr) { free_calls++, js_free_rt(r, ptr); }, nullptr, false);
  JSValue i8 = make_typed_array(ctx, JS_CLASS_INT8_ARRAY, buf, 0, 8);
  JSValue view = make_typed_array(ctx, JS_CLASS_DATAVIEW, buf, 2, 4);
  // The record belongs to view, so the pointer can still be read after the detach as long as view
  // itself is alive.
  JSTypedArray* view_rec = JS_VALUE_GET_OBJ(view)->u.typed_array;
  uint8_t type = 99;
  EXPECT_TRUE(JS_GetTypedArrayType(ctx, view, &type));
  EXPECT_EQ(type, 0);
  uint8_t* p;
  size_t size;
  EXPECT_TRUE(JS_TryGetArrayBuffer(ctx, buf, &p, &size));
  JS_DetachArrayBuffer(ctx, buf);
  // Detaching runs the free callback at once instead of waiting for the last reference, so data
  // dangles from here on.
  EXPECT_EQ(free_calls, 1);
  // The typed array's count drops to 0, which makes its element accesses out of range. The
  // DataView's record keeps its offset 2 and length 4 unchanged.
  EXPECT_EQ(JS_VALUE_GET_OBJ(i8)->u.array.count, 0u);
  EXPECT_EQ(view_rec->offset, 2u);
  EXPECT_EQ(view_rec->length, 4u);
  EXPECT_FALSE(JS_TryGetArrayBuffer(ctx, buf, &p, &size));
  EXPECT_EQ(JS_GetArrayBuffer(ctx, &size, buf), nullptr);
  EXPECT_EQ(take_error(ctx), "TypeError: ArrayBuffer is detached");
  JS_DetachArrayBuffer(ctx, buf);  // a second time does nothing
  // Still 1: a second run of the callback would free the same block twice.
  EXPECT_EQ(free_calls, 1);
  // a shared buffer is never detached
  JSValue sab = js_array_buffer_constructor2(ctx, JS_UNDEFINED, 4, JS_CLASS_SHARED_ARRAY_BUFFER);
  JS_DetachArrayBuffer(ctx, sab);
  EXPECT_TRUE(JS_TryGetArrayBuffer(ctx, sab, &p, &size));
  EXPECT_EQ(size, 4u);
  for (JSValue v : {i8, view, buf, sab}) JS_FreeValue(ctx, v);
}

TEST_F(TypedArrays, SharedArrayBufferLengths) {
  JSValue arg = JS_NewInt32(ctx, 8);
  JSValue sab = js_shared_array_buffer_constructor(ctx, JS_UNDEFINED, 1, &arg);
  ASSERT_FALSE(JS_IsException(sab));
  EXPECT_EQ(JS_VALUE_GET_OBJ(sab)->class_id, JS_CLASS_SHARED_ARRAY_BUFFER);
  size_t size;
  uint8_t* p = JS_GetArrayBuffer(ctx, &size, sab);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(std::count(p, p + 8, 0), 8);
  JS_FreeValue(ctx, sab);
  // 9007199254740992 is 2^53, one more than the largest safe integer, and -1 lies below the range.
  // Both fail while the argument is converted, before a length reaches the allocation.
  for (double bad : {9007199254740992.0, -1.0}) {
    arg = JS_NewFloat64(ctx, bad);
    EXPECT_TRUE(JS_IsException(js_shared_array_buffer_constructor(ctx, JS_UNDEFINED, 1, &arg)));
    EXPECT_EQ(take_error(ctx), "RangeError: invalid array index");
  }
  // 2^31 is one above INT32_MAX. Passed directly to the inner constructor, it meets that
  // function's own limit, hence the different message.
  EXPECT_TRUE(
      JS_IsException(js_array_buffer_constructor2(ctx, JS_UNDEFINED, uint64_t(1) << 31, JS_CLASS_ARRAY_BUFFER)));
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array buffer length");
}

TEST_F(TypedArrays, CopyingBetweenArrays) {
  JSValue buf = buffer(16);
  int16_t* data = reinterpret_cast<int16_t*>(JS_VALUE_GET_OBJ(buf)->u.array_buffer->data);
  for (int i = 0; i < 8; i++) data[i] = static_cast<int16_t>(i + 1);
  // the same class over one buffer, overlapping: one byte move
  JSValue dst = make_typed_array(ctx, JS_CLASS_INT16_ARRAY, buf, 0, 8);
  JSValue src = make_typed_array(ctx, JS_CLASS_INT16_ARRAY, buf, 0, 4);
  // Elements 0 to 3 go to 2 to 5, so source and target overlap at 2 and 3. A plain forward loop
  // would read elements it had already overwritten and give 1, 2, 1, 2, 1, 2, 7, 8; the expected
  // result needs a move that allows for overlap.
  EXPECT_EQ(js_typed_array_set_internal(ctx, dst, src, JS_NewInt32(ctx, 2)), JS_UNDEFINED);
  EXPECT_EQ(std::vector<int16_t>(data, data + 8), std::vector<int16_t>({1, 2, 1, 2, 3, 4, 7, 8}));
  // another class: element by element with conversion
  JSValue fbuf = buffer(32);
  JSValue f64 = make_typed_array(ctx, JS_CLASS_FLOAT64_ARRAY, fbuf, 0, 4);
  EXPECT_EQ(js_typed_array_set_internal(ctx, f64, src, JS_NewInt32(ctx, 0)), JS_UNDEFINED);
  // The first copy changed src as well, since it views the same buffer: it now reads 1, 2, 1, 2,
  // so its last element is 2.
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(JS_GetPropertyUint32(ctx, f64, 3)), 2.0);
  // too long for the room after the offset, or a negative offset
  EXPECT_TRUE(JS_IsException(js_typed_array_set_internal(ctx, f64, src, JS_NewInt32(ctx, 1))));
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array length");
  EXPECT_TRUE(JS_IsException(js_typed_array_set_internal(ctx, f64, src, JS_NewInt32(ctx, -1))));
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array length");
  // an ordinary array as the source
  JSValue arr = JS_NewArray(ctx);
  JS_SetPropertyUint32(ctx, arr, 0, JS_NewFloat64(ctx, 0.5));
  // One element at offset 3 just fits the length of 4, the boundary case beside the refused 4
  // elements at offset 1.
  EXPECT_EQ(js_typed_array_set_internal(ctx, f64, arr, JS_NewInt32(ctx, 3)), JS_UNDEFINED);
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(JS_GetPropertyUint32(ctx, f64, 3)), 0.5);
  EXPECT_TRUE(JS_IsException(js_typed_array_set_internal(ctx, arr, arr, JS_NewInt32(ctx, 0))));
  EXPECT_EQ(take_error(ctx), "TypeError: not a TypedArray");
  for (JSValue v : {dst, src, f64, fbuf, buf, arr}) JS_FreeValue(ctx, v);
}

// The comparator table starts at JS_CLASS_UINT8C_ARRAY, so class_id must be a typed array class. T
// must have that class's element size, because rqsort steps through the data by sizeof(T).
template <typename T> std::vector<T> sorted_by_class(JSClassID class_id, std::vector<T> v) {
  rqsort(v.data(), v.size(), sizeof(T), js_typed_array_comparators[class_id - JS_CLASS_UINT8C_ARRAY], nullptr);
  return v;
}

TEST(TypedArraySort, ComparatorsByClass) {
  // The expected order is -1, -0, +0, 1, NaN. An ordinary less-than can't produce it, as it treats
  // the zeros as equal and is false for every comparison with NaN.
  std::vector<double> d = sorted_by_class<double>(JS_CLASS_FLOAT64_ARRAY, {NAN, 1, -0.0, 0, -1});
  EXPECT_EQ(d[0], -1);
  // Both zeros compare equal to 0, so the sign bit is what tells them apart.
  EXPECT_TRUE(d[1] == 0 && signbit(d[1]));
  EXPECT_TRUE(d[2] == 0 && !signbit(d[2]));
  EXPECT_EQ(d[3], 1);
  EXPECT_TRUE(isnan(d[4]));
  EXPECT_EQ(sorted_by_class<int8_t>(JS_CLASS_INT8_ARRAY, {127, -128}), std::vector<int8_t>({-128, 127}));
  // Read as a signed byte, 200 would be -56 and sort first, so this pair catches a signed
  // comparator used for an unsigned class.
  EXPECT_EQ(sorted_by_class<uint8_t>(JS_CLASS_UINT8_ARRAY, {200, 100}), std::vector<uint8_t>({100, 200}));
  EXPECT_EQ(sorted_by_class<uint32_t>(JS_CLASS_UINT32_ARRAY, {4294967295u, 1}),
            std::vector<uint32_t>({1, 4294967295u}));
  // A comparator that subtracted would overflow on INT32_MAX and INT32_MIN, so the extremes are
  // put side by side.
  EXPECT_EQ(sorted_by_class<int32_t>(JS_CLASS_INT32_ARRAY, {INT32_MAX, INT32_MIN, 0}),
            std::vector<int32_t>({INT32_MIN, 0, INT32_MAX}));
  EXPECT_EQ(sorted_by_class<uint64_t>(JS_CLASS_BIG_UINT64_ARRAY, {UINT64_MAX, 0}),
            std::vector<uint64_t>({0, UINT64_MAX}));
  EXPECT_EQ(js_cmp_doubles(NAN, NAN), 0);
  EXPECT_EQ(js_cmp_doubles(-0.0, 0.0), -1);
  EXPECT_EQ(js_cmp_doubles(0.0, -0.0), 1);
}

TEST_F(TypedArrays, ComparatorSortStopsWhenTheArrayIsDetached) {
  JSValue buf = buffer(3);
  JSValue ta = make_typed_array(ctx, JS_CLASS_UINT8_ARRAY, buf, 0, 3);
  uint8_t* data = JS_VALUE_GET_OBJ(buf)->u.array_buffer->data;
  data[0] = 3, data[1] = 1, data[2] = 2;
  JSValue desc = cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst* argv) {
    // Unsigned byte elements arrive as ints, so they can be unpacked directly. b - a sorts in
    // descending order.
    int a = JS_VALUE_GET_INT(argv[0]), b = JS_VALUE_GET_INT(argv[1]);
    return JS_NewInt32(c, b - a);
  });
  // The context borrows the array, the comparator and the data pointer, and starts with its
  // exception flag at 0. The reader is picked by class, with the same offset as the comparator
  // table.
  TA_sort_context tsc = {ctx,  0, ta, desc, js_typed_array_readers[JS_CLASS_UINT8_ARRAY - JS_CLASS_UINT8C_ARRAY],
                         data, 1};
  // The sort moves indices and leaves the elements in place. With data 3, 1, 2 and a descending
  // comparator, idx ends as 0, 2, 1.
  uint32_t idx[3] = {0, 1, 2};
  rqsort(idx, 3, sizeof(uint32_t), js_TA_cmp_generic, &tsc);
  EXPECT_EQ(tsc.exception, 0);
  EXPECT_EQ(data[idx[0]], 3);
  EXPECT_EQ(data[idx[2]], 1);
  // equal answers keep the index order
  JSValue same = cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_NewInt32(c, 0); });
  tsc.cmp = same;
  // A comparator result of 0 is decided by the original position, which keeps the sort stable:
  // idx[2] is 1 and idx[0] is 0, so the answer is 1.
  EXPECT_EQ(js_TA_cmp_generic(&idx[2], &idx[0], &tsc), idx[2] > idx[0] ? 1 : -1);
  // a comparator that detaches the buffer: that comparison sets the flag
  static JSValue target;
  target = buf;
  JSValue detacher = cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) {
    JS_DetachArrayBuffer(c, target);
    return JS_NewInt32(c, 1);
  });
  tsc.cmp = detacher;
  // The comparator's own 1 is still returned for this call, but the flag is now set and an error
  // is pending. From here data points to a detached buffer and must not be read.
  EXPECT_EQ(js_TA_cmp_generic(&idx[0], &idx[1], &tsc), 1);
  EXPECT_EQ(tsc.exception, 1);
  EXPECT_EQ(take_error(ctx), "TypeError: ArrayBuffer is detached");
  // With the flag set the answer is 0, not the comparator's 1. rqsort can't be interrupted, so the
  // remaining comparisons have to be harmless.
  EXPECT_EQ(js_TA_cmp_generic(&idx[0], &idx[1], &tsc), 0);
  for (JSValue v : {desc, same, detacher, ta, buf}) JS_FreeValue(ctx, v);
}

// ---- proxies -----------------------------------------------------------------------------------------------

TEST_F(TypedArrays, ProxyTrapLookup) {
  ASSERT_TRUE(JS_IsRegisteredClass(rt, JS_CLASS_PROXY));  // by the context's Proxy installer
  JSValue proxy = JS_NewObjectProtoClass(ctx, JS_NULL, JS_CLASS_PROXY);
  // The proxy is assembled by hand instead of through its constructor. Zeroed memory leaves
  // is_revoked at 0, and the record owns target and handler; once attached it goes with the proxy,
  // so freeing proxy is the only release.
  JSProxyData* s = static_cast<JSProxyData*>(js_mallocz(ctx, sizeof(JSProxyData)));
  s->target = JS_NewArray(ctx);
  s->handler = JS_NewObject(ctx);
  JS_SetOpaque(proxy, s);
  JSAtom get_atom = JS_ATOM_get, has_atom = JS_ATOM_has;
  JS_DefinePropertyValue(ctx, s->handler, has_atom, JS_NULL, JS_PROP_C_W_E);
  // Starts as 1, so that undefined afterwards proves the lookup wrote it. The has trap is null and
  // the get trap is absent, and both must look the same to the caller.
  JSValue method = JS_NewInt32(ctx, 1);
  EXPECT_EQ(get_proxy_method(ctx, &method, proxy, has_atom), s);
  EXPECT_EQ(method, JS_UNDEFINED);  // null is a missing trap
  EXPECT_EQ(get_proxy_method(ctx, &method, proxy, get_atom), s);
  EXPECT_EQ(method, JS_UNDEFINED);
  // a proxy of an array is not a plain object
  EXPECT_FALSE(JS_IsPlainObject(ctx, proxy));
  s->is_revoked = 1;
  // Revocation is checked before the handler is consulted: the result is null with an exception
  // pending, unlike a missing trap, which still returns the record.
  EXPECT_EQ(get_proxy_method(ctx, &method, proxy, get_atom), nullptr);
  EXPECT_EQ(take_error(ctx), "TypeError: revoked proxy");
  // False here also leaves an error pending, unlike the false for the live proxy above, so it must
  // be taken before the next check.
  EXPECT_FALSE(JS_IsPlainObject(ctx, proxy));
  EXPECT_EQ(take_error(ctx), "TypeError: revoked proxy");
  JS_FreeValue(ctx, proxy);

  // JS_ATOM_get appears at positions 0 and 2, and the search must report the first. A count of 0
  // finds nothing although the table has entries, so the count alone bounds the search.
  JSPropertyEnum tab[3] = {{0, JS_ATOM_get}, {0, JS_ATOM_has}, {0, JS_ATOM_get}};
  EXPECT_EQ(find_prop_key(tab, 0, JS_ATOM_get), -1);
  EXPECT_EQ(find_prop_key(tab, 3, JS_ATOM_get), 0);
  EXPECT_EQ(find_prop_key(tab, 3, JS_ATOM_has), 1);
  EXPECT_EQ(find_prop_key(tab, 3, JS_ATOM_set), -1);
}

}  // namespace
