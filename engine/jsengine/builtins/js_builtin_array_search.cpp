// Array.prototype's reading and callback-driven methods: searching, the
// callback loop and reduce (shared with the typed arrays through bit 3 of
// their magic), joining, flattening and sorting.
#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_object.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

// 2^53 - 1 = 9007199254740991, the largest length an array-like object can report.
// js_array_flatten_into refuses to write at this index or beyond.
constexpr int64_t array_max_length = (static_cast<int64_t>(1) << 53) - 1;
// Bit 3 of magic. In js_array_every, magic 11 = 8 + 3 is map over a typed array, while 3 alone is
// map over an ordinary object.
constexpr int typed_array_mode = 8;

// obj = ToObject(this) and its length, or in typed-array mode `this` itself
// and its element count. -1 with nothing to release on failure.
int array_start(JSContext* ctx, JSValueConst this_val, bool typed, JSValue* pobj, int64_t* plen) {
  if (typed) {
    // A negative length means that an exception is pending. The object is duplicated after this
    // check, so the failure leaves nothing to release.
    int len = js_typed_array_get_length_internal(ctx, this_val);
    if (len < 0) return -1;
    *pobj = JS_DupValue(ctx, this_val);
    *plen = len;
    return 0;
  }
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return -1;
  // Reading length can run a getter or a conversion, and so can fail after the object was
  // obtained; the reference is dropped here because callers return at once on -1.
  if (js_get_length64(ctx, plen, obj)) {
    JS_FreeValue(ctx, obj);
    return -1;
  }
  *pobj = obj;
  return 0;
}

}  // namespace

// ---- searching -----------------------------------------------------------------------------------------------

JSValue js_array_includes(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue obj;
  int64_t len, k = 0;
  if (array_start(ctx, this_val, false, &obj, &len)) return JS_EXCEPTION;
  JSValue ret = JS_FALSE;
  JSValue* arr;
  uint32_t count;
  // An empty object answers before the start index is converted, so a valueOf on that argument
  // does not run.
  if (len == 0) goto done;
  // A negative start counts from the end and the result is kept within 0 to len. With len 5, -2
  // gives 3, -9 gives 0, and 7 gives 5, which searches nothing. The conversion may run script that
  // changes the array, so the element vector is fetched after it.
  if (argc > 1 && JS_ToInt64Clamp(ctx, &k, argv[1], 0, len, len)) goto fail;
  // the comparisons run no script, yet count is re-read at every step
  for (; js_get_fast_array(ctx, obj, &arr, &count) && k < count; k++) {
    // Polling at each element lets a long scan be interrupted; a nonzero answer leaves through the
    // failure path.
    if (js_poll_interrupts(ctx)) goto fail;
    // This comparison treats NaN as equal to NaN and +0 as equal to -0, so includes finds a NaN
    // that indexOf does not.
    if (js_same_value_zero(ctx, arr[k], argv[0])) {
      ret = JS_TRUE;
      goto done;
    }
  }
  // Continues from the k where the fast loop stopped, be it 0 for an object that is not a fast
  // array or the old count if the array shrank. A missing index reads as undefined here, so
  // searching for undefined matches a hole.
  for (; k < len; k++) {
    if (js_poll_interrupts(ctx)) goto fail;
    JSValue val = JS_GetPropertyInt64(ctx, obj, k);
    if (JS_IsException(val)) goto fail;
    bool eq = js_same_value_zero(ctx, val, argv[0]);
    JS_FreeValue(ctx, val);
    if (eq) {
      ret = JS_TRUE;
      goto done;
    }
  }
done:
  JS_FreeValue(ctx, obj);
  return ret;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// Same two-stage scan as js_array_includes, but with strict equality and with holes skipped: NaN
// is not found, and searching for undefined does not match a missing index.
JSValue js_array_indexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue obj;
  int64_t len, k = 0;
  if (array_start(ctx, this_val, false, &obj, &len)) return JS_EXCEPTION;
  JSValue* arr;
  uint32_t count;
  if (len == 0) goto not_found;
  if (argc > 1 && JS_ToInt64Clamp(ctx, &k, argv[1], 0, len, len)) goto fail;
  for (; js_get_fast_array(ctx, obj, &arr, &count) && k < count; k++) {
    if (js_poll_interrupts(ctx)) goto fail;
    // js_strict_eq2 consumes both operands, hence the two duplicates; the vector and the caller
    // keep their references.
    if (js_strict_eq2(ctx, JS_DupValue(ctx, arr[k]), JS_DupValue(ctx, argv[0]), JS_EQ_STRICT)) goto found;
  }
  for (; k < len; k++) {
    if (js_poll_interrupts(ctx)) goto fail;
    JSValue val;
    // The answer is negative on an exception, 0 for a missing index and positive for a present
    // one. A present value is handed to the comparison, which releases it.
    int present = JS_TryGetPropertyInt64(ctx, obj, k, &val);
    if (present < 0) goto fail;
    if (present && js_strict_eq2(ctx, val, JS_DupValue(ctx, argv[0]), JS_EQ_STRICT)) goto found;
  }
not_found:
  JS_FreeValue(ctx, obj);
  return JS_NewInt32(ctx, -1);
found:
  JS_FreeValue(ctx, obj);
  // k still holds the matching index, whichever of the two loops jumped here.
  return JS_NewInt64(ctx, k);
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// Scans downwards and reads each index through the property lookup, skipping holes; there is no
// separate loop over the fast element vector.
JSValue js_array_lastIndexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue obj;
  int64_t len, k;
  if (array_start(ctx, this_val, false, &obj, &len)) return JS_EXCEPTION;
  if (len == 0) goto not_found;
  k = len - 1;
  // The lower bound is -1, so a start before the first element leaves the loop with nothing to do.
  // With len 5, -1 gives 4, 10 gives 4, and -7 gives -2, raised to -1. The test is on argc: an
  // explicit undefined converts to 0 and checks index 0 alone.
  if (argc > 1 && JS_ToInt64Clamp(ctx, &k, argv[1], -1, len - 1, len)) goto fail;
  for (; k >= 0; k--) {
    if (js_poll_interrupts(ctx)) goto fail;
    JSValue val;
    int present = JS_TryGetPropertyInt64(ctx, obj, k, &val);
    if (present < 0) goto fail;
    if (present && js_strict_eq2(ctx, val, JS_DupValue(ctx, argv[0]), JS_EQ_STRICT)) {
      JS_FreeValue(ctx, obj);
      return JS_NewInt64(ctx, k);
    }
  }
not_found:
  JS_FreeValue(ctx, obj);
  return JS_NewInt32(ctx, -1);
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// magic 0 find, 1 findIndex, 2 findLast, 3 findLastIndex
JSValue js_array_find(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int mode) {
  JSValue obj;
  int64_t len;
  if (array_start(ctx, this_val, false, &obj, &len)) return JS_EXCEPTION;
  // The callback is checked after the length was read and before the loop, so a bad callback is an
  // error for an empty array too.
  if (check_function(ctx, argv[0])) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  JSValueConst this_arg = argc > 1 ? argv[1] : JS_UNDEFINED;
  // Mode 3, for instance, is backwards (3 >= 2) and wants the index (bit 0 set); mode 2 is
  // backwards and returns the value.
  bool backwards = mode >= 2;
  bool want_index = mode & 1;
  for (int64_t i = 0; i < len; i++) {
    // i counts the steps and k is the index visited: with len 4, searching backwards, i = 0 reads
    // index 3 and i = 3 reads index 0.
    int64_t k = backwards ? len - 1 - i : i;
    JSValue index = JS_NewInt64(ctx, k);
    // A plain read, so a hole reaches the callback as undefined instead of being skipped as in
    // js_array_every.
    JSValue val = JS_GetPropertyInt64(ctx, obj, k);
    if (JS_IsException(val)) goto fail;
    // the callback sees `this` as received, not its object form
    JSValueConst args[3] = {val, index, this_val};
    JSValue res = JS_Call(ctx, argv[0], this_arg, 3, args);
    if (JS_IsException(res)) {
      JS_FreeValue(ctx, val);
      goto fail;
    }
    // JS_ToBoolFree releases the callback's result. On a match, val either passes to the caller or
    // is released in favour of the index, which is a number and needs no release on the other
    // paths.
    if (JS_ToBoolFree(ctx, res)) {
      JS_FreeValue(ctx, obj);
      if (want_index) {
        JS_FreeValue(ctx, val);
        return index;
      }
      return val;
    }
    JS_FreeValue(ctx, val);
  }
  JS_FreeValue(ctx, obj);
  return want_index ? JS_NewInt32(ctx, -1) : JS_UNDEFINED;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// ---- the callback loop and reduce ---------------------------------------------------------------------------

// magic bits 0-2: 0 every, 1 some, 2 forEach, 3 map, 4 filter; bit 3 the
// typed-array form
JSValue js_array_every(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  enum { every, some, for_each, map, filter };
  // The low three bits choose the method in both forms, so magic 12 and magic 4 both reach the
  // filter cases.
  int special = magic & 7;
  bool typed = magic & typed_array_mode;
  // acc owns the result under construction. It starts as undefined so that the shared failure path
  // can release it at any point.
  JSValue obj, acc = JS_UNDEFINED, ret;
  int64_t len, n = 0;
  if (array_start(ctx, this_val, typed, &obj, &len)) return JS_EXCEPTION;
  if (check_function(ctx, argv[0])) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  JSValueConst this_arg = argc > 1 ? argv[1] : JS_UNDEFINED;
  // The starting value is also the answer when the callback is not called at all: every gives true
  // and some gives false for an empty array.
  switch (special) {
    case every: acc = JS_TRUE; break;
    case some: acc = JS_FALSE; break;
    case map:
      if (typed) {
        // The typed result gets its full length up front, since map stores exactly one value per
        // element.
        JSValue len_val = JS_NewInt64(ctx, len);
        acc = js_typed_array_species_create(ctx, obj, 1, &len_val);
      } else {
        acc = js_array_species_create(ctx, obj, JS_NewInt64(ctx, len));
      }
      if (JS_IsException(acc)) goto fail;
      break;
    case filter:
      // How many values a typed filter keeps is unknown until the loop ends, so they are gathered
      // in an ordinary array first and copied at done.
      acc = typed ? JS_NewArray(ctx) : js_array_species_create(ctx, obj, JS_NewInt32(ctx, 0));
      if (JS_IsException(acc)) goto fail;
      break;
  }
  // len was fixed at the start: elements the callback appends are not visited, and ordinary
  // elements it deletes before their turn are skipped as holes.
  for (int64_t k = 0; k < len; k++) {
    JSValue val;
    if (typed) {
      val = JS_GetPropertyInt64(ctx, obj, k);
      if (JS_IsException(val)) goto fail;
    } else {
      int present = JS_TryGetPropertyInt64(ctx, obj, k, &val);
      if (present < 0) goto fail;
      // For map, skipping leaves the same index unset in the result, so holes are preserved; for
      // filter they vanish, as n does not advance.
      if (!present) continue;
    }
    JSValueConst args[3] = {val, JS_NewInt64(ctx, k), obj};
    JSValue res = JS_Call(ctx, argv[0], this_arg, 3, args);
    if (JS_IsException(res)) {
      JS_FreeValue(ctx, val);
      goto fail;
    }
    switch (special) {
      case every:
        // The first falsy result settles the answer. val is released before the jump because done
        // releases obj alone.
        if (!JS_ToBoolFree(ctx, res)) {
          JS_FreeValue(ctx, val);
          acc = JS_FALSE;
          goto done;
        }
        break;
      case some:
        if (JS_ToBoolFree(ctx, res)) {
          JS_FreeValue(ctx, val);
          acc = JS_TRUE;
          goto done;
        }
        break;
      case map: {
        // The typed form assigns, which converts the result to the element type; the ordinary form
        // defines an own property, so setters are bypassed. Either call takes over res, which is
        // therefore not released here.
        int r = typed ? JS_SetPropertyValue(ctx, acc, JS_NewInt64(ctx, k), res, JS_PROP_THROW)
                      : JS_DefinePropertyValueInt64(ctx, acc, k, res, JS_PROP_C_W_E | JS_PROP_THROW);
        if (r < 0) {
          JS_FreeValue(ctx, val);
          goto fail;
        }
        break;
      }
      case filter:
        if (JS_ToBoolFree(ctx, res)) {
          // n is the next free index of the result: filtering 5, 8, 9 for values above 6 stores 8
          // at 0 and 9 at 1. The value is duplicated because the loop releases val below.
          if (JS_DefinePropertyValueInt64(ctx, acc, n++, JS_DupValue(ctx, val), JS_PROP_C_W_E | JS_PROP_THROW) < 0) {
            JS_FreeValue(ctx, val);
            goto fail;
          }
        }
        break;
      default: JS_FreeValue(ctx, res); break;
    }
    JS_FreeValue(ctx, val);
  }
done:
  if (typed && special == filter) {
    // the kept values go into a new typed array of the exemplar's species
    JSValue n_val = JS_NewInt64(ctx, n);
    ret = js_typed_array_species_create(ctx, obj, 1, &n_val);
    if (JS_IsException(ret)) goto fail;
    JSValueConst set_args[1] = {acc};
    // set is looked up on the new object and copies the gathered values into it. On failure ret is
    // released here, while the gathering array in acc is left to the shared path.
    JSValue r = JS_Invoke(ctx, ret, JS_ATOM_set, 1, set_args);
    if (JS_IsException(r)) {
      JS_FreeValue(ctx, ret);
      goto fail;
    }
    JS_FreeValue(ctx, r);
    JS_FreeValue(ctx, acc);
    // The gathering array has been released, so acc can take over the typed array and the common
    // return serves each method.
    acc = ret;
  }
  JS_FreeValue(ctx, obj);
  return special == for_each ? JS_UNDEFINED : acc;
fail:
  JS_FreeValue(ctx, acc);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// magic bit 0: right to left; bit 3: the typed-array form
JSValue js_array_reduce(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  // k counts steps in both directions and idx is the index derived from it, so one pair of loops
  // serves reduce and reduceRight.
  bool right = magic & 1;
  bool typed = magic & typed_array_mode;
  JSValue obj, acc = JS_UNDEFINED;
  int64_t len, k = 0;
  if (array_start(ctx, this_val, typed, &obj, &len)) return JS_EXCEPTION;
  if (check_function(ctx, argv[0])) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  // Without an initial value the first present element becomes the accumulator and k is left just
  // past it. For an array with holes at 0 and 1 and then 7, 8, acc is 7 taken at k = 2, and the
  // main loop starts at k = 3 with 8.
  if (argc < 2) {
    for (;; k++) {
      // Reached when the length is 0 and also when each index turned out to be a hole.
      if (k >= len) {
        JS_ThrowTypeError(ctx, "empty array");
        goto fail;
      }
      int64_t idx = right ? len - 1 - k : k;
      if (typed) {
        acc = JS_GetPropertyInt64(ctx, obj, idx);
        if (JS_IsException(acc)) goto fail;
        k++;
        break;
      }
      int present = JS_TryGetPropertyInt64(ctx, obj, idx, &acc);
      if (present < 0) goto fail;
      if (present) {
        k++;
        break;
      }
    }
  } else {
    // The choice depends on argc, so an explicitly passed undefined does count as the initial
    // value.
    acc = JS_DupValue(ctx, argv[1]);
  }
  for (; k < len; k++) {
    // Example: from the right with len 4, k = 1 visits index 2. The callback receives this idx,
    // not the step count.
    int64_t idx = right ? len - 1 - k : k;
    JSValue val;
    if (typed) {
      val = JS_GetPropertyInt64(ctx, obj, idx);
      if (JS_IsException(val)) goto fail;
    } else {
      int present = JS_TryGetPropertyInt64(ctx, obj, idx, &val);
      if (present < 0) goto fail;
      if (!present) continue;
    }
    // acc is lent to the call, so its old reference is dropped after the callback has returned. If
    // the callback throws, acc is still owned and the failure path releases it.
    JSValueConst args[4] = {acc, val, JS_NewInt64(ctx, idx), obj};
    JSValue res = JS_Call(ctx, argv[0], JS_UNDEFINED, 4, args);
    JS_FreeValue(ctx, val);
    if (JS_IsException(res)) goto fail;
    JS_FreeValue(ctx, acc);
    acc = res;
  }
  JS_FreeValue(ctx, obj);
  return acc;
fail:
  JS_FreeValue(ctx, acc);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// ---- joining -------------------------------------------------------------------------------------------------

// magic 0 join, 1 toLocaleString
JSValue js_array_join(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int to_locale) {
  JSValue obj, sep = JS_UNDEFINED;
  int64_t len;
  StringBuffer b;
  if (array_start(ctx, this_val, false, &obj, &len)) return JS_EXCEPTION;
  // sep left undefined stands for the default comma. A null argument is converted and gives the
  // separator "null"; toLocaleString ignores its arguments.
  if (!to_locale && argc > 0 && !JS_IsUndefined(argv[0])) {
    sep = JS_ToString(ctx, argv[0]);
    if (JS_IsException(sep)) {
      JS_FreeValue(ctx, obj);
      return sep;
    }
  }
  // Set up after the separator conversion, whose failure returns directly and so has no buffer to
  // release. From here on errors go through fail.
  string_buffer_init(ctx, &b, 0);
  {
    // The separators alone may already be longer than any string: that
    // fails at once, without visiting every index first.
    const int64_t sep_len = JS_IsUndefined(sep) ? 1 : static_cast<int64_t>(JS_VALUE_GET_STRING(sep)->len);
    // Dividing the limit avoids overflowing a product, and the test for an empty separator avoids
    // dividing by zero. If the limit were 100 and the separator 10 long, 11 elements would pass
    // (10 separators, 100 characters) and 12 would fail.
    if (len > 1 && sep_len > 0 && (len - 1) > JS_STRING_LEN_MAX / sep_len) {
      JS_ThrowInternalError(ctx, "string too long");
      goto fail;
    }
  }
  for (int64_t i = 0; i < len; i++) {
    if (js_poll_interrupts(ctx)) goto fail;
    if (i > 0) {
      // Both buffer calls report failure with a nonzero result. The separator is written before
      // the element is read, so an empty element still keeps its place.
      if (JS_IsUndefined(sep) ? string_buffer_putc8(&b, ',') : string_buffer_concat_value(&b, sep)) goto fail;
    }
    JSValue el = JS_GetPropertyInt64(ctx, obj, i);
    if (JS_IsException(el)) goto fail;
    // Null and undefined add no text: 1, null, 2 joins to "1,,2". Neither needs a release, so the
    // loop may go on at once.
    if (JS_IsNull(el) || JS_IsUndefined(el)) continue;
    if (to_locale) {
      // The conversion releases the element and el becomes its text, which the append below
      // releases in turn; the failure exits therefore have no element to free.
      el = JS_ToLocaleStringFree(ctx, el);
      if (JS_IsException(el)) goto fail;
    }
    if (string_buffer_concat_value_free(&b, el)) goto fail;
  }
  JS_FreeValue(ctx, sep);
  JS_FreeValue(ctx, obj);
  return string_buffer_end(&b);
fail:
  string_buffer_free(&b);
  JS_FreeValue(ctx, sep);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

JSValue js_array_toString(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  // join is looked up on the object, so an own or inherited replacement is the one that runs.
  JSValue func = JS_GetProperty(ctx, obj, JS_ATOM_join);
  JSValue ret;
  if (JS_IsException(func)) {
    ret = func;
  } else if (JS_IsFunction(ctx, func)) {
    // JS_CallFree releases func, as the other branch does by hand; obj is still needed by both and
    // is released once at the end.
    ret = JS_CallFree(ctx, func, obj, 0, nullptr);
  } else {
    // the built-in Object.prototype.toString itself, whatever the property
    // holds now
    JS_FreeValue(ctx, func);
    ret = js_object_toString(ctx, obj, 0, nullptr);
  }
  JS_FreeValue(ctx, obj);
  return ret;
}

// ---- flattening ----------------------------------------------------------------------------------------------

// The next free index of target, or -1 with an exception pending.
static int64_t js_array_flatten_into(JSContext* ctx, JSValueConst target, JSValueConst source, int64_t source_len,
                                     int64_t start, int depth, JSValueConst mapper, JSValueConst this_arg) {
  // The recursion goes as deep as the arrays nest and the requested depth allows, which may be
  // very far, so running out of native stack is turned into a script exception.
  if (js_check_stack_overflow(ctx->rt, 0)) {
    JS_ThrowStackOverflow(ctx);
    return -1;
  }
  // n is the write position in target, shared along the recursion by passing it in and returning
  // it. Flattening 1, [2, [3]] with depth 1 writes 1 at 0; the nested call starts at 1 with depth
  // 0, writes 2 and [3], and returns 3.
  int64_t n = start;
  for (int64_t i = 0; i < source_len; i++) {
    if (js_poll_interrupts(ctx)) return -1;
    JSValue el;
    int present = JS_TryGetPropertyInt64(ctx, source, i, &el);
    if (present < 0) return -1;
    // Holes are dropped: n does not advance for them, so the result closes the gap.
    if (!present) continue;
    if (!JS_IsUndefined(mapper)) {
      JSValueConst args[3] = {el, JS_NewInt64(ctx, i), source};
      JSValue mapped = JS_Call(ctx, mapper, this_arg, 3, args);
      JS_FreeValue(ctx, el);
      if (JS_IsException(mapped)) return -1;
      // From here el is the callback's result, owned by this step; whether to flatten is decided
      // on it, not on the source element.
      el = mapped;
    }
    // At depth 0 or below, arrays are stored as they are.
    if (depth > 0) {
      // The array test can itself fail, as for a revoked proxy, so it has three outcomes.
      int is_array = JS_IsArray(ctx, el);
      if (is_array < 0) {
        JS_FreeValue(ctx, el);
        return -1;
      }
      if (is_array) {
        int64_t el_len;
        if (js_get_length64(ctx, &el_len, el)) {
          JS_FreeValue(ctx, el);
          return -1;
        }
        // The mapper is not passed down: flatMap maps the top-level elements and flattens each
        // result by one level, as its depth of 1 becomes 0 here.
        n = js_array_flatten_into(ctx, target, el, el_len, n, depth - 1, JS_UNDEFINED, JS_UNDEFINED);
        // The nested array is released before n is tested, so the failure exit has nothing left to
        // free.
        JS_FreeValue(ctx, el);
        if (n < 0) return -1;
        continue;
      }
    }
    if (n >= array_max_length) {
      JS_FreeValue(ctx, el);
      JS_ThrowTypeError(ctx, "Array too long");
      return -1;
    }
    // The call takes over el even when it fails, which is why this exit does not release it.
    if (JS_DefinePropertyValueInt64(ctx, target, n, el, JS_PROP_C_W_E | JS_PROP_THROW) < 0) return -1;
    n++;
  }
  return n;
}

// magic 0 flat, 1 flatMap
JSValue js_array_flatten(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int map) {
  JSValue obj;
  int64_t len;
  if (array_start(ctx, this_val, false, &obj, &len)) return JS_EXCEPTION;
  // The depth for flat without an argument, and for flatMap, which does not change it.
  int depth = 1;
  JSValueConst mapper = JS_UNDEFINED, this_arg = JS_UNDEFINED;
  JSValue a;
  if (map) {
    // Borrowed from the arguments, like this_arg, so neither is released.
    mapper = argv[0];
    if (check_function(ctx, mapper)) goto fail;
    if (argc > 1) this_arg = argv[1];
  } else if (argc > 0 && !JS_IsUndefined(argv[0])) {
    // Saturating conversion: flat(Infinity) becomes the largest int instead of wrapping to a small
    // or negative depth.
    if (JS_ToInt32Sat(ctx, &depth, argv[0])) goto fail;
  }
  // Created once the arguments have been accepted, so a bad mapper or depth does not run a species
  // constructor.
  a = js_array_species_create(ctx, obj, JS_NewInt32(ctx, 0));
  if (JS_IsException(a)) goto fail;
  if (js_array_flatten_into(ctx, a, obj, len, 0, depth, mapper, this_arg) < 0) {
    JS_FreeValue(ctx, a);
    goto fail;
  }
  JS_FreeValue(ctx, obj);
  return a;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// ---- sorting -------------------------------------------------------------------------------------------------

JSValue js_array_sort(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  // An object is put to js_persistent_modify_rule before anything else; a refusal ends the sort
  // before the comparator is checked or an element is read.
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT && js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(this_val)) < 0)
    return JS_EXCEPTION;
  array_sort_context asc = {ctx, 0, 0, argv[0]};
  // Undefined selects the default order. Any other value that is not callable, null included, is
  // an error even for an empty array.
  if (!JS_IsUndefined(argv[0])) {
    if (check_function(ctx, argv[0])) return JS_EXCEPTION;
    asc.has_method = 1;
  }
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  ValueSlot* array = nullptr;
  // pos is the number of filled slots and n the first slot this function still owns. The exception
  // path releases slots n to pos - 1, so each step below keeps these two exact.
  size_t array_size = 0, pos = 0, n = 0;
  int64_t len, undefined_count = 0, i;
  if (js_get_length64(ctx, &len, obj)) goto exception;
  // collect the present values; undefined is only counted
  for (i = 0; i < len; i++) {
    if (js_poll_interrupts(ctx)) goto exception;
    if (pos >= array_size) {
      // Grows by about half, rounded to a multiple of 16: 0 gives 16, 16 gives 48 (55 rounded
      // down), 48 gives 96 (103 rounded down).
      size_t new_size = (array_size + array_size / 2 + 31) & ~static_cast<size_t>(15);
      size_t slack;
      ValueSlot* new_array = static_cast<ValueSlot*>(js_realloc2(ctx, array, new_size * sizeof(*array), &slack));
      if (!new_array) goto exception;
      // Spare bytes the allocator reports are turned into further slots, which delays the next
      // reallocation.
      new_size += slack / sizeof(*new_array);
      array = new_array;
      array_size = new_size;
    }
    // The value is read straight into the next free slot. pos advances only for a value that is
    // kept, so a hole or an undefined leaves the slot to be reused.
    int present = JS_TryGetPropertyInt64(ctx, obj, i, &array[pos].val);
    if (present < 0) goto exception;
    if (present == 0) continue;
    if (JS_IsUndefined(array[pos].val)) {
      undefined_count++;
      continue;
    }
    // str must be empty before the sort, because each slot with a non-null str has it released
    // afterwards. The original index is noted now, since it is lost once the sort moves the slot.
    array[pos].str = nullptr;
    array[pos].pos = i;
    pos++;
  }
  // The sort works on the collected slots, so a comparator that changes the object does not
  // disturb them. rqsort reports no result; a comparison that failed is known from asc.exception.
  rqsort(array, pos, sizeof(*array), js_array_cmp_generic, &asc);
  if (asc.exception) goto exception;
  // every slot is written, also one whose value stayed: the value may have
  // come from a getter or from the prototype, and the slot must hold it now
  while (n < pos) {
    if (array[n].str) JS_FreeValue(ctx, JS_MKPTR(JS_TAG_STRING, array[n].str));
    if (JS_SetPropertyInt64(ctx, obj, n, array[n].val) < 0) {
      // The value was given away to the failed store and its string is already released, so n
      // steps past this slot to keep the exception path from releasing it again.
      n++;
      goto exception;
    }
    n++;
  }
  // All slots have been handed over by now, so errors from here on go to fail, which leaves the
  // array alone.
  js_free(ctx, array);
  // Undefined values follow the sorted ones. For 3, undefined, a hole, 1: pos is 2 and the count
  // 1, so 1 and 3 go to 0 and 1, undefined to 2, and index 3 is deleted below.
  for (i = n; undefined_count-- > 0; i++) {
    if (js_poll_interrupts(ctx) || JS_SetPropertyInt64(ctx, obj, i, JS_UNDEFINED) < 0) goto fail;
  }
  // The remaining indexes match the holes that were skipped, which thereby move to the end.
  // JS_PROP_THROW turns a refused deletion into an exception.
  for (; i < len; i++) {
    if (js_poll_interrupts(ctx) || JS_DeletePropertyInt64(ctx, obj, i, JS_PROP_THROW) < 0) goto fail;
  }
  return obj;
exception:
  for (; n < pos; n++) {
    JS_FreeValue(ctx, array[n].val);
    if (array[n].str) JS_FreeValue(ctx, JS_MKPTR(JS_TAG_STRING, array[n].str));
  }
  js_free(ctx, array);
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}
