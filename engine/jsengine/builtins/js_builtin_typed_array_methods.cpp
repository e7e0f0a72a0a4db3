// The methods of %TypedArray%.prototype that work on the element storage:
// at, set, copyWithin, fill, the find family, the search family, join,
// reverse, slice, subarray and sort. The iteration methods shared with
// Array (every, some, forEach, map, filter, reduce, reduceRight) run the
// Array functions with the typed-array flag in their magic.
#include <math.h>
#include <string.h>

#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_operators.h"

// This holds for real arrays such as the static method tables below. Given a pointer, it would
// divide the size of the pointer itself and yield a meaningless count.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// Fetch this pointer again after anything that can run script, such as an argument conversion or a
// callback: the buffer may be detached meanwhile, and an earlier pointer would no longer describe
// the storage.
static uint8_t* ta_data(JSObject* p) { return static_cast<uint8_t*>(p->u.array.u.ptr); }

// true when the big integer holds a value of the signed (or unsigned) 64-bit
// range, its bits in *pbits
static bool js_bigint_fits_64(JSContext* ctx, JSValueConst val, bool is_unsigned, uint64_t* pbits) {
  int64_t v;
  // The conversion keeps the low 64 bits, so an oversized value comes back altered, not refused.
  // If the conversion fails, the pending exception is dropped too, and the search that asked
  // reports no match instead of throwing.
  if (JS_ToBigInt64(ctx, &v, val)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  *pbits = static_cast<uint64_t>(v);
  // Rebuilding a big integer from the bits shows whether wrapping changed the value. 2^64 + 5
  // wraps to 5, which differs, so it does not fit; -1 comes back as 2^64 - 1 when unsigned and
  // fails, but passes when signed.
  JSValue back = is_unsigned ? JS_NewBigUint64(ctx, static_cast<uint64_t>(v)) : JS_NewBigInt64(ctx, v);
  if (JS_IsException(back)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  return js_strict_equal(ctx, JS_DupValue(ctx, val), back);
}

// The index is saturated to 64 bits, so a huge argument such as Infinity stays out of range
// instead of wrapping round to a valid element. An absent argument is converted as undefined,
// which means index 0.
static JSValue js_typed_array_at(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  if (validate_typed_array(ctx, this_val)) return JS_EXCEPTION;
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  int64_t idx;
  if (JS_ToInt64Sat(ctx, &idx, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
  int64_t len = p->u.array.count;  // read after the conversion
  // With five elements, -1 becomes 4, while -6 becomes -1, is still negative and gives undefined.
  if (idx < 0) idx += len;
  if (idx < 0 || idx >= len) return JS_UNDEFINED;
  return JS_GetPropertyInt64(ctx, this_val, idx);
}

// An absent offset is passed on as undefined, so the internal function decides both the default
// and the range check.
static JSValue js_typed_array_set(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return js_typed_array_set_internal(ctx, this_val, argc > 0 ? argv[0] : JS_UNDEFINED,
                                     argc > 1 ? argv[1] : JS_UNDEFINED);
}

// All positions are settled as element indices in 0..len first, and the bytes move in one step at
// the end, so a failing conversion leaves the array unchanged.
static JSValue js_typed_array_copyWithin(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  int to, from, final_pos;
  // The last argument is added to a negative position before clamping: with length 5, -2 becomes 3
  // and -9 becomes 0.
  if (JS_ToInt32Clamp(ctx, &to, argc > 0 ? argv[0] : JS_UNDEFINED, 0, len, len)) return JS_EXCEPTION;
  if (JS_ToInt32Clamp(ctx, &from, argc > 1 ? argv[1] : JS_UNDEFINED, 0, len, len)) return JS_EXCEPTION;
  final_pos = len;
  if (argc > 2 && !JS_IsUndefined(argv[2])) {
    if (JS_ToInt32Clamp(ctx, &final_pos, argv[2], 0, len, len)) return JS_EXCEPTION;
  }
  // The smaller of what the source range holds and what fits after the target. With length 5,
  // copyWithin(3, 0) has to = 3 and from = 0, so count is min(5, 2) = 2. An end before the start
  // gives a negative count, and nothing moves.
  int count = final_pos - from < len - to ? final_pos - from : len - to;
  if (count > 0) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    // The conversions above can run script that detaches the buffer, so the length taken at the
    // start proves nothing by now.
    if (typed_array_is_detached(ctx, p)) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
    int shift = typed_array_size_log2(p->class_id);
    // Source and target may overlap within the same storage, which memmove handles and memcpy does
    // not.
    memmove(ta_data(p) + (static_cast<size_t>(to) << shift), ta_data(p) + (static_cast<size_t>(from) << shift),
            static_cast<size_t>(count) << shift);
  }
  return JS_DupValue(ctx, this_val);
}

// The value is converted once to the raw bits of an element, then the range is resolved, and the
// writing loop depends only on the element size. Conversion order is visible to scripts: value,
// then start, then end.
static JSValue js_typed_array_fill(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  JSValueConst value = argc > 0 ? argv[0] : JS_UNDEFINED;
  uint64_t bits = 0;
  switch (p->class_id) {
    case JS_CLASS_UINT8C_ARRAY: {
      int32_t v;
      if (JS_ToUint8ClampFree(ctx, &v, JS_DupValue(ctx, value))) return JS_EXCEPTION;
      bits = static_cast<uint32_t>(v);
      break;
    }
    case JS_CLASS_BIG_INT64_ARRAY:
    case JS_CLASS_BIG_UINT64_ARRAY: {
      int64_t v;
      if (JS_ToBigInt64(ctx, &v, value)) return JS_EXCEPTION;
      bits = static_cast<uint64_t>(v);
      break;
    }
    case JS_CLASS_FLOAT32_ARRAY: {
      double d;
      if (JS_ToFloat64(ctx, &d, value)) return JS_EXCEPTION;
      float f = static_cast<float>(d);
      // The bits are taken from the float, not the double, since four bytes are what the element
      // stores. memcpy reads the representation without breaking the aliasing rules.
      uint32_t u;
      memcpy(&u, &f, 4);
      bits = u;
      break;
    }
    case JS_CLASS_FLOAT64_ARRAY: {
      double d;
      if (JS_ToFloat64(ctx, &d, value)) return JS_EXCEPTION;
      memcpy(&bits, &d, 8);
      break;
    }
    default: {
      int32_t v;
      // All remaining integer types share this path, because the store below truncates to the
      // element width. For a 16-bit array, -1 gives the bits 0xFFFFFFFF, and the stored 0xFFFF
      // reads back as -1 or 65535 according to the type.
      if (JS_ToInt32(ctx, &v, value)) return JS_EXCEPTION;
      bits = static_cast<uint32_t>(v);
      break;
    }
  }
  int k = 0, final_pos = len;
  if (argc > 1 && JS_ToInt32Clamp(ctx, &k, argv[1], 0, len, len)) return JS_EXCEPTION;
  if (argc > 2 && !JS_IsUndefined(argv[2])) {
    if (JS_ToInt32Clamp(ctx, &final_pos, argv[2], 0, len, len)) return JS_EXCEPTION;
  }
  // The check comes after the last conversion and before the data pointer is taken; from here on
  // no script runs, so the pointer stays valid through the loops.
  if (typed_array_is_detached(ctx, p)) return JS_ThrowTypeErrorDetachedArrayBuffer(ctx);
  int shift = typed_array_size_log2(p->class_id);
  uint8_t* data = ta_data(p);
  switch (shift) {
    case 0:
      // The guard matters because an empty or reversed range, such as fill(v, 4, 2), would turn
      // the negative difference into an enormous size_t. The loops in the other cases simply do
      // not run.
      if (k < final_pos) memset(data + k, static_cast<uint8_t>(bits), static_cast<size_t>(final_pos - k));
      break;
    case 1:
      for (int i = k; i < final_pos; i++) {
        uint16_t v = static_cast<uint16_t>(bits);
        memcpy(data + (static_cast<size_t>(i) << 1), &v, 2);
      }
      break;
    case 2:
      for (int i = k; i < final_pos; i++) {
        uint32_t v = static_cast<uint32_t>(bits);
        memcpy(data + (static_cast<size_t>(i) << 2), &v, 4);
      }
      break;
    default:
      for (int i = k; i < final_pos; i++) memcpy(data + (static_cast<size_t>(i) << 3), &bits, 8);
      break;
  }
  return JS_DupValue(ctx, this_val);
}

// find (0), findIndex (1), findLast (2), findLastIndex (3)
static JSValue js_typed_array_find(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int mode) {
  // The length is fixed here, so the callback is called for up to that many positions even if it
  // detaches the buffer on the way; later elements then read as undefined.
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  JSValueConst func = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (!JS_IsFunction(ctx, func)) return JS_ThrowTypeError(ctx, "not a function");
  JSValueConst this_arg = argc > 1 ? argv[1] : JS_UNDEFINED;
  // Bit 0 of the mode selects the index as the result, and modes from 2 up walk from the end: mode
  // 3 does both.
  bool backward = mode >= 2, want_index = mode & 1;
  for (int n = 0; n < len; n++) {
    int k = backward ? len - 1 - n : n;
    JSValue val = JS_GetPropertyUint32(ctx, this_val, static_cast<uint32_t>(k));
    if (JS_IsException(val)) return val;
    // The array borrows val, which stays owned by this function and must be released on each path
    // except the one that returns it. The index is a plain integer and needs no release.
    JSValueConst args[3] = {val, JS_NewInt32(ctx, k), this_val};
    JSValue res = JS_Call(ctx, func, this_arg, 3, args);
    if (JS_IsException(res)) {
      JS_FreeValue(ctx, val);
      return res;
    }
    if (JS_ToBoolFree(ctx, res)) {
      if (want_index) {
        JS_FreeValue(ctx, val);
        return JS_NewInt32(ctx, k);
      }
      return val;
    }
    JS_FreeValue(ctx, val);
  }
  return want_index ? JS_NewInt32(ctx, -1) : JS_UNDEFINED;
}

// indexOf (0), lastIndexOf (1), includes (-1)
static JSValue js_typed_array_indexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv,
                                      int special) {
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  // -1 stands for not found throughout, and each way out through done turns it into the method's
  // own result: false for includes, -1 for the other two.
  int res = -1;
  int k = 0, stop = len, inc = 1;
  if (len == 0) goto done;
  if (special == 1) {
    k = len - 1;
    // The argument count is tested, not the value, because an explicit undefined converts to NaN
    // and starts at index 0, whereas an absent argument starts at the last element.
    if (argc > 1) {
      double d;
      if (JS_ToFloat64(ctx, &d, argv[1])) return JS_EXCEPTION;
      if (isnan(d)) {
        k = 0;
      } else if (d >= 0) {
        if (d < k) k = static_cast<int>(d);
      } else {
        // A negative start counts from the end: with length 5, -1 gives 4, and -6 gives -1, which
        // leaves nothing to search.
        d += len;
        if (d < 0) goto done;
        k = static_cast<int>(d);
      }
    }
    stop = -1;
    inc = -1;
  } else if (argc > 1) {
    // A start at or past the end clamps to len, equal to stop, so the loops below end at once and
    // memchr gets a length of zero.
    if (JS_ToInt32Clamp(ctx, &k, argv[1], 0, len, len)) return JS_EXCEPTION;
  }
  // the conversion may have detached the buffer
  if (typed_array_is_detached(ctx, p)) {
    // Elements of a detached array read as undefined, so includes reports a search for undefined
    // as found. The 0 serves just to make res non-negative.
    if (special == -1 && (argc == 0 || JS_IsUndefined(argv[0]))) res = 0;
    goto done;
  }
  {
    // The extra block keeps these initialised variables out of the scope of done, because C++
    // forbids a goto that jumps forward past an initialisation into the same scope.
    JSValueConst val = argc > 0 ? argv[0] : JS_UNDEFINED;
    int64_t v = 0;
    double d = 0;
    bool is_int = false, is_bigint = false;
    uint64_t big = 0;
    int tag = JS_VALUE_GET_TAG(val);
    if (tag == JS_TAG_INT) {
      v = JS_VALUE_GET_INT(val);
      d = static_cast<double>(v);
      is_int = true;
    } else if (tag == JS_TAG_FLOAT64) {
      d = JS_VALUE_GET_FLOAT64(val);
      // The range test must precede the cast, since converting an out-of-range double to int64_t
      // is undefined behaviour. The upper bound is exclusive because 2^63 itself does not fit. NaN
      // fails both comparisons and leaves is_int false.
      if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        v = static_cast<int64_t>(d);
        // The round trip rejects fractions: 2.5 becomes 2, which differs, so integer arrays skip
        // it, while the float arrays still search for d.
        is_int = static_cast<double>(v) == d;
      }
    } else if (tag == JS_TAG_BIG_INT) {
      if (p->class_id == JS_CLASS_BIG_INT64_ARRAY || p->class_id == JS_CLASS_BIG_UINT64_ARRAY) {
        if (js_bigint_fits_64(ctx, val, p->class_id == JS_CLASS_BIG_UINT64_ARRAY, &big))
          is_bigint = true;
        else
          goto done;
      } else {
        goto done;
      }
    } else {
      // Search compares without conversion, so a string, boolean, null or undefined cannot equal a
      // numeric element.
      goto done;
    }
    uint8_t* data = ta_data(p);
    // one element type at a time; each case either finds res or leaves it -1
    switch (p->class_id) {
      case JS_CLASS_INT8_ARRAY:
      case JS_CLASS_UINT8_ARRAY:
      case JS_CLASS_UINT8C_ARRAY: {
        if (!is_int) break;
        // A value outside the element's range matches nothing and must be refused before
        // narrowing: 200 cast to int8_t is -56 and would otherwise find a stored -56.
        if (p->class_id == JS_CLASS_INT8_ARRAY ? (v != static_cast<int8_t>(v)) : (v != static_cast<uint8_t>(v))) break;
        uint8_t b = static_cast<uint8_t>(v);
        if (inc > 0) {
          const void* q = memchr(data + k, b, static_cast<size_t>(len - k));
          if (q) res = static_cast<int>(static_cast<const uint8_t*>(q) - data);
        } else {
          for (; k != stop; k += inc) {
            if (data[k] == b) {
              res = k;
              break;
            }
          }
        }
        break;
      }
// The macro expands to a single for statement, so it can follow an if without braces. Its inner
// break leaves that loop alone, and the break written after each use leaves the switch.
#define TA_SEARCH(T)                             \
  for (; k != stop; k += inc) {                  \
    T e;                                         \
    memcpy(&e, data + k * sizeof(T), sizeof(T)); \
    if (e == static_cast<T>(v)) {                \
      res = k;                                   \
      break;                                     \
    }                                            \
  }
      case JS_CLASS_INT16_ARRAY:
        if (is_int && v == static_cast<int16_t>(v)) TA_SEARCH(int16_t)
        break;
      case JS_CLASS_UINT16_ARRAY:
        if (is_int && v == static_cast<uint16_t>(v)) TA_SEARCH(uint16_t)
        break;
      case JS_CLASS_INT32_ARRAY:
        if (is_int && v == static_cast<int32_t>(v)) TA_SEARCH(int32_t)
        break;
      case JS_CLASS_UINT32_ARRAY:
        if (is_int && v == static_cast<uint32_t>(v)) TA_SEARCH(uint32_t)
        break;
      case JS_CLASS_BIG_INT64_ARRAY:
      case JS_CLASS_BIG_UINT64_ARRAY: {
        if (is_bigint) {
          v = static_cast<int64_t>(big);
        } else if (is_int && is_math_mode(ctx)) {
          // In math mode a plain number may match a big integer, but just within ±(2^53 - 1),
          // where each integer has its own double. Beyond that, neighbouring integers share one
          // and a match would be ambiguous.
          const int64_t max_safe = (static_cast<int64_t>(1) << 53) - 1;
          if (v > max_safe || v < (p->class_id == JS_CLASS_BIG_UINT64_ARRAY ? 0 : -max_safe)) break;
        } else {
          break;
        }
        // Comparing as signed works for both classes because equal 64-bit patterns mean equal
        // values within one type: 2^64 - 1 and its stored element both appear here as -1.
        TA_SEARCH(int64_t)
        break;
      }
#undef TA_SEARCH
      case JS_CLASS_FLOAT32_ARRAY: {
        if (is_bigint) break;
        if (isnan(d)) {
          // NaN equals nothing under the strict comparison of indexOf and lastIndexOf; includes
          // treats NaN as equal to itself, hence the separate loop.
          if (special != -1) break;
          for (; k != stop; k += inc) {
            float e;
            memcpy(&e, data + k * 4, 4);
            if (isnan(e)) {
              res = k;
              break;
            }
          }
          break;
        }
        float f = static_cast<float>(d);
        // A number that float cannot represent exactly matches no element: 0.5 survives the round
        // trip, 0.1 does not, even in an array filled with 0.1.
        if (static_cast<double>(f) != d) break;
        for (; k != stop; k += inc) {
          float e;
          memcpy(&e, data + k * 4, 4);
          if (e == f) {
            res = k;
            break;
          }
        }
        break;
      }
      case JS_CLASS_FLOAT64_ARRAY: {
        if (is_bigint) break;
        bool want_nan = isnan(d);
        if (want_nan && special != -1) break;
        for (; k != stop; k += inc) {
          double e;
          memcpy(&e, data + k * 8, 8);
          if (want_nan ? isnan(e) : e == d) {
            res = k;
            break;
          }
        }
        break;
      }
      default: break;
    }
  }
done:
  if (special == -1) return JS_NewBool(ctx, res >= 0);
  return JS_NewInt32(ctx, res);
}

// join (0), toLocaleString (1)
static JSValue js_typed_array_join(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int to_locale) {
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  JSValue sep = JS_UNDEFINED;
  if (!to_locale && argc > 0 && !JS_IsUndefined(argv[0])) {
    // Converting the separator may run script, after the length was read. If that detaches an
    // array of three elements, the loop still writes its separators and the result is two of them
    // with nothing between.
    sep = JS_ToString(ctx, argv[0]);
    if (JS_IsException(sep)) return sep;
  }
  StringBuffer b_s, *b = &b_s;
  string_buffer_init(ctx, b, 0);
  for (int i = 0; i < len; i++) {
    if (i > 0) {
      int r = JS_IsUndefined(sep) ? string_buffer_putc8(b, ',') : string_buffer_concat_value(b, sep);
      if (r) goto fail;
    }
    JSValue el = JS_GetPropertyUint32(ctx, this_val, static_cast<uint32_t>(i));
    if (JS_IsException(el)) goto fail;
    if (JS_IsUndefined(el) || JS_IsNull(el)) continue;  // what a detached array yields
    if (to_locale) {
      JSValue r = JS_Invoke(ctx, el, JS_ATOM_toLocaleString, 0, nullptr);
      JS_FreeValue(ctx, el);
      if (JS_IsException(r)) goto fail;
      el = r;
    }
    // This call takes over el, so the failure path has just the buffer and the separator to
    // release.
    if (string_buffer_concat_value_free(b, el)) goto fail;
  }
  JS_FreeValue(ctx, sep);
  return string_buffer_end(b);
fail:
  string_buffer_free(b);
  JS_FreeValue(ctx, sep);
  return JS_EXCEPTION;
}

// There is no second detach check because nothing here runs script between reading the length and
// the last swap. Elements are swapped as raw bytes, and tmp holds the widest, eight bytes.
static JSValue js_typed_array_reverse(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  size_t size = static_cast<size_t>(1) << typed_array_size_log2(p->class_id);
  uint8_t* data = ta_data(p);
  uint8_t tmp[8];
  // For an empty array the start value of j wraps to the largest size_t; testing len > 1 first
  // keeps the loop from running on it.
  for (size_t i = 0, j = static_cast<size_t>(len) - 1; len > 1 && i < j; i++, j--) {
    memcpy(tmp, data + i * size, size);
    memcpy(data + i * size, data + j * size, size);
    memcpy(data + j * size, tmp, size);
  }
  return JS_DupValue(ctx, this_val);
}

static JSValue js_typed_array_slice(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  int first, final_pos = len;
  if (JS_ToInt32Clamp(ctx, &first, argc > 0 ? argv[0] : JS_UNDEFINED, 0, len, len)) return JS_EXCEPTION;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    if (JS_ToInt32Clamp(ctx, &final_pos, argv[1], 0, len, len)) return JS_EXCEPTION;
  }
  int count = final_pos - first > 0 ? final_pos - first : 0;
  JSValue count_val = JS_NewInt32(ctx, count);
  // Species creation can call a script constructor, which may detach the source or return an array
  // of another type, so everything below is checked again.
  JSValue arr = js_typed_array_species_create(ctx, this_val, 1, &count_val);
  if (JS_IsException(arr)) return arr;
  if (count > 0) {
    if (js_typed_array_require(ctx, this_val) || js_typed_array_require(ctx, arr)) goto fail;
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    JSObject* p1 = JS_VALUE_GET_OBJ(arr);
    int shift = typed_array_size_log2(p->class_id);
    // Raw bytes can be copied just when both arrays have the same element type and both ranges
    // still fit. The target's length is in bytes, so it is shifted down to elements, whereas
    // u.array.count already counts elements.
    if (p1->class_id == p->class_id && (p1->u.typed_array->length >> shift) >= static_cast<uint32_t>(count) &&
        p->u.array.count >= static_cast<uint32_t>(first + count)) {
      memmove(ta_data(p1), ta_data(p) + (static_cast<size_t>(first) << shift), static_cast<size_t>(count) << shift);
    } else {
      for (int n = 0; n < count; n++) {
        // The slow path reads and writes through properties, which converts between element types.
        // The setter consumes val, so it is not released here, even on failure.
        JSValue val = JS_GetPropertyUint32(ctx, this_val, static_cast<uint32_t>(first + n));
        if (JS_IsException(val)) goto fail;
        if (JS_SetPropertyUint32(ctx, arr, static_cast<uint32_t>(n), val) < 0) goto fail;
      }
    }
  }
  return arr;
fail:
  JS_FreeValue(ctx, arr);
  return JS_EXCEPTION;
}

static JSValue js_typed_array_subarray(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSObject* p = get_typed_array(ctx, this_val, false);
  if (!p) return JS_EXCEPTION;
  int len = static_cast<int>(p->u.array.count);
  int first, final_pos = len;
  if (JS_ToInt32Clamp(ctx, &first, argc > 0 ? argv[0] : JS_UNDEFINED, 0, len, len)) return JS_EXCEPTION;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    if (JS_ToInt32Clamp(ctx, &final_pos, argv[1], 0, len, len)) return JS_EXCEPTION;
  }
  int count = final_pos - first > 0 ? final_pos - first : 0;
  JSValue byte_offset = js_typed_array_get_byteOffset(ctx, this_val, 0);
  if (JS_IsException(byte_offset)) return byte_offset;
  int64_t offset;
  if (JS_ToInt64Sat(ctx, &offset, byte_offset)) {
    JS_FreeValue(ctx, byte_offset);
    return JS_EXCEPTION;
  }
  JS_FreeValue(ctx, byte_offset);
  // The start is an element index and the offset is in bytes: a 32-bit view at byte 8 with first =
  // 2 gives 8 + (2 << 2) = 16.
  offset += static_cast<int64_t>(first) << typed_array_size_log2(p->class_id);
  // The new view is built over the same buffer, not a copy, so writes through either are seen by
  // both. The buffer reference in args[0] is owned here and released after the call.
  JSValue args[3] = {js_typed_array_get_buffer(ctx, this_val, 0), JS_NewInt64(ctx, offset), JS_NewInt32(ctx, count)};
  JSValue arr = js_typed_array_species_create(ctx, this_val, 3, args);
  JS_FreeValue(ctx, args[0]);
  JS_FreeValue(ctx, args[1]);
  return arr;
}

static JSValue js_typed_array_sort(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int len = js_typed_array_get_length_internal(ctx, this_val);
  if (len < 0) return JS_EXCEPTION;
  JSValueConst cmp = argc > 0 ? argv[0] : JS_UNDEFINED;
  // The comparator is checked before the short-array exit, so a bad one throws even for an array
  // with nothing to sort.
  if (!JS_IsUndefined(cmp) && !JS_IsFunction(ctx, cmp)) return JS_ThrowTypeError(ctx, "not a function");
  if (len < 2) return JS_DupValue(ctx, this_val);
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  // The comparator and reader tables are indexed by distance from the first typed-array class, so
  // their order must follow the class ids. Adding or moving a class means changing the tables as
  // well.
  int idx = p->class_id - JS_CLASS_UINT8C_ARRAY;
  size_t elt_size = static_cast<size_t>(1) << typed_array_size_log2(p->class_id);
  if (JS_IsUndefined(cmp)) {
    // Built-in comparators run no script, so the elements can be sorted in place without a copy.
    rqsort(ta_data(p), static_cast<size_t>(len), elt_size, js_typed_array_comparators[idx], nullptr);
    return JS_DupValue(ctx, this_val);
  }
  // The comparator sees the values of a copy, and the sorted copy replaces
  // the elements whole: writes the comparator makes to the array are
  // overwritten, and no original value is lost to them.
  uint32_t* order = static_cast<uint32_t*>(js_malloc(ctx, sizeof(uint32_t) * static_cast<size_t>(len)));
  if (!order) return JS_EXCEPTION;
  uint8_t* copy = static_cast<uint8_t*>(js_malloc(ctx, elt_size * static_cast<size_t>(len)));
  if (!copy) {
    js_free(ctx, order);
    return JS_EXCEPTION;
  }
  memcpy(copy, ta_data(p), elt_size * static_cast<size_t>(len));
  // The sort moves 32-bit indices into the copy, not the elements. For 30, 10, 20 with an
  // ascending comparator, order ends as 1, 2, 0, and the write-back yields 10, 20, 30.
  for (int i = 0; i < len; i++) order[i] = static_cast<uint32_t>(i);
  TA_sort_context tsc;
  tsc.ctx = ctx;
  tsc.exception = 0;
  tsc.array_ptr = this_val;
  tsc.cmp = cmp;
  tsc.getfun = js_typed_array_readers[idx];
  tsc.array_ptr_data = copy;
  tsc.elt_size = static_cast<int>(elt_size);
  rqsort(order, static_cast<size_t>(len), sizeof(uint32_t), js_TA_cmp_generic, &tsc);
  // After an exception the sorted order is discarded and nothing is written back, though any
  // writes the comparator made itself remain.
  if (!tsc.exception) {
    // the comparator cannot shrink the array without detaching it, which
    // the comparison reports
    uint8_t* data = ta_data(p);
    for (int i = 0; i < len; i++) memcpy(data + elt_size * i, copy + elt_size * order[i], elt_size);
  }
  js_free(ctx, copy);
  js_free(ctx, order);
  // Both work buffers are released before this point on success and failure alike.
  return tsc.exception ? JS_EXCEPTION : JS_DupValue(ctx, this_val);
}

// The number after each name is the function's length property as scripts see it, not a limit on
// arguments. The trailing magic must agree with the mode numbers that the shared functions test.
static const JSCFunctionListEntry js_typed_array_method_funcs[] = {
    JS_CFUNC_DEF("at", 1, js_typed_array_at),
    JS_CFUNC_DEF("set", 1, js_typed_array_set),
    JS_CFUNC_DEF("copyWithin", 2, js_typed_array_copyWithin),
    JS_CFUNC_DEF("fill", 1, js_typed_array_fill),
    JS_CFUNC_MAGIC_DEF("find", 1, js_typed_array_find, 0),
    JS_CFUNC_MAGIC_DEF("findIndex", 1, js_typed_array_find, 1),
    JS_CFUNC_MAGIC_DEF("findLast", 1, js_typed_array_find, 2),
    JS_CFUNC_MAGIC_DEF("findLastIndex", 1, js_typed_array_find, 3),
    JS_CFUNC_DEF("reverse", 0, js_typed_array_reverse),
    JS_CFUNC_DEF("slice", 2, js_typed_array_slice),
    JS_CFUNC_DEF("subarray", 2, js_typed_array_subarray),
    JS_CFUNC_DEF("sort", 1, js_typed_array_sort),
    JS_CFUNC_MAGIC_DEF("join", 1, js_typed_array_join, 0),
    JS_CFUNC_MAGIC_DEF("toLocaleString", 0, js_typed_array_join, 1),
    JS_CFUNC_MAGIC_DEF("indexOf", 1, js_typed_array_indexOf, 0),
    JS_CFUNC_MAGIC_DEF("lastIndexOf", 1, js_typed_array_indexOf, 1),
    JS_CFUNC_MAGIC_DEF("includes", 1, js_typed_array_indexOf, -1),
};

void js_typed_array_add_methods(JSContext* ctx, JSValueConst proto) {
  JS_SetPropertyFunctionList(ctx, proto, js_typed_array_method_funcs, countof(js_typed_array_method_funcs));
  // the iteration methods of the Array built-ins, in their typed-array form
  {
    // The magics start at 8, with the method number added: every is 8, some 9 and map 11. The
    // reduce pair counts separately, from 8 again, because it runs another function.
    static const JSCFunctionListEntry shared[] = {
        JS_CFUNC_MAGIC_DEF("every", 1, js_array_every, 8),        JS_CFUNC_MAGIC_DEF("some", 1, js_array_every, 9),
        JS_CFUNC_MAGIC_DEF("forEach", 1, js_array_every, 10),     JS_CFUNC_MAGIC_DEF("map", 1, js_array_every, 11),
        JS_CFUNC_MAGIC_DEF("filter", 1, js_array_every, 12),      JS_CFUNC_MAGIC_DEF("reduce", 1, js_array_reduce, 8),
        JS_CFUNC_MAGIC_DEF("reduceRight", 1, js_array_reduce, 9),
    };
    JS_SetPropertyFunctionList(ctx, proto, shared, countof(shared));
  }
}
