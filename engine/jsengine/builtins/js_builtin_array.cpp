// The Array constructor and its statics, the element helpers shared by the
// array, typed-array and string built-ins (fast view, range copy, species
// creation) and the Array.prototype methods that build or change arrays.
#include <string.h>

#include <algorithm>
#include <utility>

#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"

static JSValue js_array_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);

namespace {

constexpr int64_t array_max_length = (static_cast<int64_t>(1) << 53) - 1;

JSValue throw_too_long(JSContext* ctx) { return JS_ThrowTypeError(ctx, "Array loo long"); }

// Loads a stored array before a change and marks it modified; -1 with an
// exception pending when its record cannot be read.
int array_modify_hook(JSContext* ctx, JSValueConst val) {
  return JS_VALUE_GET_TAG(val) == JS_TAG_OBJECT ? js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(val)) : 0;
}

// A constructor call of `this` with the given arguments, or the plain Array
// constructor when `this` cannot construct.
JSValue construct_this_or_array(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  if (JS_IsConstructor(ctx, this_val)) return JS_CallConstructor(ctx, this_val, argc, argv);
  if (argc == 0) return JS_NewArray(ctx);
  return js_array_constructor(ctx, JS_UNDEFINED, argc, argv);
}

// The array itself when push, pop and shift may work on its element vector
// without the general property steps: a fast Array that is not stored, whose
// length is writable and equal to its element count (so there is no hole at
// its end). Null for anything else, which takes the general steps.
JSObject* direct_array(JSValueConst this_val) {
  if (JS_VALUE_GET_TAG(this_val) != JS_TAG_OBJECT) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(this_val);
  if (p->class_id != JS_CLASS_ARRAY || !p->fast_array || p->persistent) return nullptr;
  JSValue len = p->prop[0].value;
  if (JS_VALUE_GET_TAG(len) != JS_TAG_INT || static_cast<uint32_t>(JS_VALUE_GET_INT(len)) != p->u.array.count)
    return nullptr;
  if (!(get_shape_prop(p->shape)->flags & JS_PROP_WRITABLE)) return nullptr;
  return p;
}

}  // namespace

JSValue js_get_this(JSContext* ctx, JSValueConst this_val) { return JS_DupValue(ctx, this_val); }

bool js_get_fast_array(JSContext*, JSValueConst obj, JSValue** arrpp, uint32_t* countp) {
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    if (p->class_id == JS_CLASS_ARRAY && p->fast_array) {
      *countp = p->u.array.count;
      *arrpp = p->u.array.u.values;
      return true;
    }
  }
  return false;
}

// Copies count elements inside obj, from `from` to `to`, walking up (dir +1)
// or down (dir -1); holes are copied as deletions. 0 or -1.
static int js_array_copy_range(JSContext* ctx, JSValueConst obj, int64_t to, int64_t from, int64_t count, int dir) {
  for (int64_t i = 0; i < count;) {
    int64_t f, t;
    if (dir < 0) {
      f = from + count - i - 1;
      t = to + count - i - 1;
    } else {
      f = from + i;
      t = to + i;
    }
    JSValue* arr;
    uint32_t cnt;
    if (js_get_fast_array(ctx, obj, &arr, &cnt) && f >= 0 && f < cnt && t >= 0 && t < cnt) {
      // a whole block inside the element vector; no script runs meanwhile
      int64_t l = count - i;
      if (dir < 0) {
        l = std::min(l, f + 1);
        l = std::min(l, t + 1);
      } else {
        l = std::min(l, static_cast<int64_t>(cnt) - f);
        l = std::min(l, static_cast<int64_t>(cnt) - t);
      }
      // The block moves with one memmove: of its values only those the
      // destination drops (outside the source) lose a reference, and those
      // the source keeps (outside the destination) gain one; the dropped
      // ones are released once the vector is whole again. Moves by a long
      // way, which drop many, go one element at a time.
      int64_t s0 = dir < 0 ? f - l + 1 : f, d0 = dir < 0 ? t - l + 1 : t;
      int64_t m = std::min(s0 > d0 ? s0 - d0 : d0 - s0, l);
      constexpr int64_t dropped_max = 32;
      if (m <= dropped_max) {
        JSValue dropped[dropped_max];
        int64_t drop0 = d0 < s0 ? d0 : d0 + l - m, keep0 = d0 < s0 ? s0 + l - m : s0;
        for (int64_t j = 0; j < m; j++) {
          dropped[j] = arr[drop0 + j];
          JS_DupValue(ctx, arr[keep0 + j]);
        }
        memmove(arr + d0, arr + s0, sizeof(JSValue) * l);
        for (int64_t j = 0; j < m; j++) JS_FreeValue(ctx, dropped[j]);
      } else {
        for (int64_t j = 0; j < l; j++) {
          int64_t src = dir < 0 ? f - j : f + j;
          int64_t dst = dir < 0 ? t - j : t + j;
          JSValue old = arr[dst];
          arr[dst] = JS_DupValue(ctx, arr[src]);
          JS_FreeValue(ctx, old);
        }
      }
      i += l;
      continue;
    }
    if (js_poll_interrupts(ctx)) return -1;
    JSValue val;
    int present = JS_TryGetPropertyInt64(ctx, obj, f, &val);
    if (present < 0) return -1;
    if (present) {
      if (JS_SetPropertyInt64(ctx, obj, t, val) < 0) return -1;
    } else {
      if (JS_DeletePropertyInt64(ctx, obj, t, JS_PROP_THROW) < 0) return -1;
    }
    i++;
  }
  return 0;
}

// Before a move towards the end that writes every index from the length
// of a fast array up to new_len - 1 (unshift, a splice inserting more than
// it deletes): those writes would each append to the array, with nothing
// able to see the ones in between, so the elements are made at once
// (undefined, every one written over by the move) and the move stays one
// block of the element vector. Written one by one from the top down, they
// would turn the array into a sparse one. Anything but a plain fast array
// whose length is its element count is left to the writes.
static int grow_fast_array_for_move(JSContext* ctx, JSValueConst obj, int64_t len, int64_t new_len) {
  JSObject* p = direct_array(obj);
  if (!p || new_len <= len || new_len > INT32_MAX || p->u.array.count != len || !js_fast_append_allowed(ctx, p))
    return 0;
  uint32_t n = static_cast<uint32_t>(new_len);
  if (n > p->u.array.u1.size && expand_fast_array(ctx, p, n)) return -1;
  for (uint32_t i = p->u.array.count; i < n; i++) p->u.array.u.values[i] = JS_UNDEFINED;
  p->u.array.count = n;
  p->prop[0].value = JS_NewUint32(ctx, n);
  return 0;
}

static JSValue js_array_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // This realm's own Array constructs with its Array.prototype, which no
  // script can replace (the "prototype" property is read-only and fixed),
  // so its arrays start from the realm's ready-made array shape.
  JSValue obj = JS_IsUndefined(new_target) || (JS_VALUE_GET_TAG(new_target) == JS_TAG_OBJECT &&
                                               JS_VALUE_GET_PTR(new_target) == JS_VALUE_GET_PTR(ctx->array_ctor))
                    ? JS_NewArray(ctx)
                    : js_create_from_ctor(ctx, new_target, JS_CLASS_ARRAY);
  if (JS_IsException(obj)) return obj;
  if (argc == 1 && JS_IsNumber(argv[0])) {
    uint32_t len;
    if (JS_ToArrayLengthFree(ctx, &len, JS_DupValue(ctx, argv[0]), true)) goto fail;
    // the new array's own writable length, where the general write ends
    if (set_array_length(ctx, JS_VALUE_GET_OBJ(obj), JS_NewUint32(ctx, len), JS_PROP_THROW) < 0) goto fail;
  } else {
    for (int i = 0; i < argc; i++) {
      if (JS_SetPropertyUint32(ctx, obj, i, JS_DupValue(ctx, argv[i])) < 0) goto fail;
    }
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// Whether ctor's own [Symbol.species] is an accessor whose getter is the
// built-in one that answers its receiver: the species is then ctor itself,
// known without the getter's call.
static bool species_is_itself(JSValueConst ctor) {
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, JS_VALUE_GET_OBJ(ctor), JS_ATOM_Symbol_species);
  if (!prs || (prs->flags & JS_PROP_TMASK) != JS_PROP_GETSET || !pr->getset->getter) return false;
  const JSObject* g = pr->getset->getter;
  return g->class_id == JS_CLASS_C_FUNCTION && g->u.cfunc.cproto == JS_CFUNC_getter &&
         g->u.cfunc.c_function.getter == js_get_this;
}

JSValue js_array_species_create(JSContext* ctx, JSValueConst obj, JSValueConst len_val) {
  int res = JS_IsArray(ctx, obj);
  if (res < 0) return JS_EXCEPTION;
  if (!res) return js_array_constructor(ctx, JS_UNDEFINED, 1, &len_val);
  // through the remembered lookups: the read the general routine does,
  // found for nearly every array where its prototype holds it
  alignas(8) static const uint8_t constructor_site[8] = {};
  JSValue ctor = js_prop_cache_read(ctx, constructor_site, obj, JS_ATOM_constructor);
  if (JS_IsException(ctor)) return ctor;
  if (JS_IsConstructor(ctx, ctor)) {
    // the Array constructor of another realm stands for this realm's
    JSContext* realm = JS_GetFunctionRealm(ctx, ctor);
    if (!realm) {
      JS_FreeValue(ctx, ctor);
      return JS_EXCEPTION;
    }
    if (realm != ctx && js_same_value(ctx, ctor, realm->array_ctor)) {
      JS_FreeValue(ctx, ctor);
      ctor = JS_UNDEFINED;
    }
  }
  // This realm's Array with its own species getter builds what the plain
  // constructor builds: its "prototype" can be neither written nor
  // redefined, and neither the getter nor the constructor does anything
  // else a script could see.
  if (JS_VALUE_GET_TAG(ctor) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(ctor) == JS_VALUE_GET_OBJ(ctx->array_ctor) &&
      species_is_itself(ctor)) {
    JS_FreeValue(ctx, ctor);
    return js_array_constructor(ctx, JS_UNDEFINED, 1, &len_val);
  }
  if (JS_IsObject(ctor)) {
    JSValue species = JS_GetProperty(ctx, ctor, JS_ATOM_Symbol_species);
    JS_FreeValue(ctx, ctor);
    if (JS_IsException(species)) return species;
    ctor = JS_IsNull(species) ? JS_UNDEFINED : species;
  }
  if (JS_IsUndefined(ctor)) return js_array_constructor(ctx, JS_UNDEFINED, 1, &len_val);
  JSValue ret = JS_CallConstructor(ctx, ctor, 1, &len_val);
  JS_FreeValue(ctx, ctor);
  return ret;
}

// ---- statics -----------------------------------------------------------------------------------------------

static JSValue js_array_isArray(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  int ret = JS_IsArray(ctx, argv[0]);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

static JSValue js_array_from(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValueConst items = argv[0];
  JSValueConst map_fn = JS_UNDEFINED, this_arg = JS_UNDEFINED;
  bool mapping = false;
  JSValue r = JS_UNDEFINED, array_like = JS_UNDEFINED, iter = JS_UNDEFINED, next_method = JS_UNDEFINED;
  JSValue v;
  int64_t k = 0;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    map_fn = argv[1];
    if (check_function(ctx, map_fn)) return JS_EXCEPTION;
    mapping = true;
    if (argc > 2) this_arg = argv[2];
  }
  JSValue using_iterator = JS_GetProperty(ctx, items, JS_ATOM_Symbol_iterator);
  if (JS_IsException(using_iterator)) return using_iterator;
  if (JS_IsUndefined(using_iterator)) {
    array_like = JS_ToObject(ctx, items);
    if (JS_IsException(array_like)) return array_like;
    int64_t len;
    if (js_get_length64(ctx, &len, array_like)) goto fail;
    JSValue len_val = JS_NewInt64(ctx, len);
    r = construct_this_or_array(ctx, this_val, 1, &len_val);
    if (JS_IsException(r)) goto fail;
    for (k = 0; k < len; k++) {
      if (js_poll_interrupts(ctx)) goto fail;
      v = JS_GetPropertyInt64(ctx, array_like, k);
      if (JS_IsException(v)) goto fail;
      if (mapping) {
        JSValueConst args[2] = {v, JS_NewInt64(ctx, k)};
        JSValue mapped = JS_Call(ctx, map_fn, this_arg, 2, args);
        JS_FreeValue(ctx, v);
        if (JS_IsException(mapped)) goto fail;
        v = mapped;
      }
      if (JS_DefinePropertyValueInt64(ctx, r, k, v, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto fail;
    }
  } else {
    JS_FreeValue(ctx, using_iterator);
    r = construct_this_or_array(ctx, this_val, 0, nullptr);
    if (JS_IsException(r)) goto fail;
    iter = js_get_iterator(ctx, items, false);
    if (JS_IsException(iter)) goto fail;
    next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
    if (JS_IsException(next_method)) goto fail;
    for (k = 0;; k++) {
      int done;
      v = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &done);
      if (JS_IsException(v)) goto fail;
      if (done) break;
      if (mapping) {
        JSValueConst args[2] = {v, JS_NewInt64(ctx, k)};
        JSValue mapped = JS_Call(ctx, map_fn, this_arg, 2, args);
        JS_FreeValue(ctx, v);
        if (JS_IsException(mapped)) goto fail_close;
        v = mapped;
      }
      if (JS_DefinePropertyValueInt64(ctx, r, k, v, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto fail_close;
    }
  }
  if (JS_SetProperty(ctx, r, JS_ATOM_length, JS_NewInt64(ctx, k)) < 0) goto fail;
  JS_FreeValue(ctx, array_like);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, next_method);
  return r;
fail_close:
  JS_IteratorClose(ctx, iter, true);
fail:
  JS_FreeValue(ctx, r);
  JS_FreeValue(ctx, array_like);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, next_method);
  return JS_EXCEPTION;
}

static JSValue js_array_of(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue r;
  if (JS_IsConstructor(ctx, this_val)) {
    JSValue len_val = JS_NewInt32(ctx, argc);
    r = JS_CallConstructor(ctx, this_val, 1, &len_val);
  } else {
    r = JS_NewArray(ctx);
  }
  if (JS_IsException(r)) return r;
  for (int i = 0; i < argc; i++) {
    if (JS_CreateDataPropertyIndex(ctx, r, i, JS_DupValue(ctx, argv[i]), JS_PROP_THROW) < 0) goto fail;
  }
  if (JS_SetProperty(ctx, r, JS_ATOM_length, JS_NewInt32(ctx, argc)) < 0) goto fail;
  return r;
fail:
  JS_FreeValue(ctx, r);
  return JS_EXCEPTION;
}

// ---- Array.prototype: building and changing ---------------------------------------------------------

static JSValue js_array_at(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  int64_t len, k;
  JSValue ret = JS_EXCEPTION;
  JSValue* arr;
  uint32_t count;
  if (js_get_length64(ctx, &len, obj)) goto done;
  if (JS_ToInt64Sat(ctx, &k, argv[0])) goto done;
  if (k < 0) k += len;
  if (k < 0 || k >= len) {
    ret = JS_UNDEFINED;
  } else if (js_get_fast_array(ctx, obj, &arr, &count) && k < count) {
    ret = JS_DupValue(ctx, arr[k]);
  } else {
    JSValue val;
    if (JS_TryGetPropertyInt64(ctx, obj, k, &val) >= 0) ret = val;
  }
done:
  JS_FreeValue(ctx, obj);
  return ret;
}

static JSValue js_array_concat(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSValue a = js_array_species_create(ctx, obj, JS_NewInt32(ctx, 0));
  if (JS_IsException(a)) {
    JS_FreeValue(ctx, obj);
    return a;
  }
  int64_t n = 0;
  for (int i = -1; i < argc; i++) {
    JSValueConst e = i < 0 ? static_cast<JSValueConst>(obj) : argv[i];
    int spreadable = JS_isConcatSpreadable(ctx, e);
    if (spreadable < 0) goto fail;
    if (spreadable) {
      int64_t len;
      if (js_get_length64(ctx, &len, e)) goto fail;
      if (n + len > array_max_length) {
        throw_too_long(ctx);
        goto fail;
      }
      for (int64_t k = 0; k < len; k++, n++) {
        if (js_poll_interrupts(ctx)) goto fail;
        JSValue val;
        int present = JS_TryGetPropertyInt64(ctx, e, k, &val);
        if (present < 0) goto fail;
        if (present && JS_DefinePropertyValueInt64(ctx, a, n, val, JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto fail;
      }
    } else {
      if (n >= array_max_length) {
        throw_too_long(ctx);
        goto fail;
      }
      if (JS_DefinePropertyValueInt64(ctx, a, n, JS_DupValue(ctx, e), JS_PROP_C_W_E | JS_PROP_THROW) < 0) goto fail;
      n++;
    }
  }
  if (JS_SetProperty(ctx, a, JS_ATOM_length, JS_NewInt64(ctx, n)) < 0) goto fail;
  JS_FreeValue(ctx, obj);
  return a;
fail:
  JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// magic 0 push, 1 unshift
static JSValue js_array_push(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int unshift) {
  // Appending to an array whose end no prototype's index key can see: the
  // values go straight into the element vector and the length follows each
  // one, as the general steps leave them (no script runs in between). The
  // bound keeps the length an int32.
  if (JSObject* p = unshift ? nullptr : direct_array(this_val);
      p && p->u.array.count + static_cast<uint32_t>(argc) <= INT32_MAX && js_fast_append_allowed(ctx, p)) {
    for (int i = 0; i < argc; i++)
      if (add_fast_array_element(ctx, p, JS_DupValue(ctx, argv[i]), JS_PROP_THROW) < 0) return JS_EXCEPTION;
    return JS_NewInt32(ctx, static_cast<int32_t>(p->u.array.count));
  }
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  int64_t len, new_len, from;
  if (js_get_length64(ctx, &len, obj)) goto fail;
  new_len = len + argc;
  if (new_len > array_max_length) {
    throw_too_long(ctx);
    goto fail;
  }
  from = len;
  if (unshift && argc > 0) {
    if (len > 0 && grow_fast_array_for_move(ctx, obj, len, new_len)) goto fail;
    if (js_array_copy_range(ctx, obj, argc, 0, len, -1)) goto fail;
    from = 0;
  }
  for (int i = 0; i < argc; i++) {
    if (JS_SetPropertyInt64(ctx, obj, from + i, JS_DupValue(ctx, argv[i])) < 0) goto fail;
  }
  if (JS_SetProperty(ctx, obj, JS_ATOM_length, JS_NewInt64(ctx, new_len)) < 0) goto fail;
  JS_FreeValue(ctx, obj);
  return JS_NewInt64(ctx, new_len);
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// magic 0 pop, 1 shift
static JSValue js_array_pop(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int shift) {
  // The end or first element of an array without holes at its end leaves
  // the vector with its reference; the writable length follows the count.
  if (JSObject* p = direct_array(this_val)) {
    uint32_t count = p->u.array.count;
    if (count == 0) return JS_UNDEFINED;
    JSValue* arr = p->u.array.u.values;
    JSValue res = arr[shift ? 0 : count - 1];
    if (shift) memmove(arr, arr + 1, (count - 1) * sizeof(arr[0]));
    p->u.array.count = count - 1;
    p->prop[0].value = JS_NewInt32(ctx, static_cast<int32_t>(count - 1));
    return res;
  }
  if (array_modify_hook(ctx, this_val) < 0) return JS_EXCEPTION;
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSValue res = JS_UNDEFINED;
  int64_t len, new_len = 0;
  JSValue* arr;
  uint32_t count;
  if (js_get_length64(ctx, &len, obj)) goto fail;
  if (len > 0) {
    new_len = len - 1;
    if (js_get_fast_array(ctx, obj, &arr, &count) && count == len) {
      // the taken value keeps its reference
      if (shift) {
        res = arr[0];
        memmove(arr, arr + 1, (count - 1) * sizeof(arr[0]));
      } else {
        res = arr[count - 1];
      }
      JS_VALUE_GET_OBJ(obj)->u.array.count--;
    } else {
      if (shift) {
        res = JS_GetPropertyInt64(ctx, obj, 0);
        if (JS_IsException(res)) goto fail;
        if (js_array_copy_range(ctx, obj, 0, 1, len - 1, +1)) goto fail;
      } else {
        res = JS_GetPropertyInt64(ctx, obj, new_len);
        if (JS_IsException(res)) goto fail;
      }
      if (JS_DeletePropertyInt64(ctx, obj, new_len, JS_PROP_THROW) < 0) goto fail;
    }
  }
  if (JS_SetProperty(ctx, obj, JS_ATOM_length, JS_NewInt64(ctx, new_len)) < 0) goto fail;
  JS_FreeValue(ctx, obj);
  return res;
fail:
  JS_FreeValue(ctx, res);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// the accessors first (magic 0) and last (magic 1)
static JSValue js_array_get_end(JSContext* ctx, JSValueConst this_val, int last) {
  int64_t len;
  if (js_get_length64(ctx, &len, this_val)) return JS_EXCEPTION;
  if (len == 0) return JS_UNDEFINED;
  return JS_GetPropertyUint32(ctx, this_val, static_cast<uint32_t>(last ? len - 1 : 0));
}

static JSValue js_array_set_end(JSContext* ctx, JSValueConst this_val, JSValueConst val, int last) {
  int64_t len;
  if (js_get_length64(ctx, &len, this_val)) return JS_EXCEPTION;
  if (len == 0) {
    JSValue r = js_array_push(ctx, this_val, 1, &val, 0);
    if (JS_IsException(r)) return r;
    JS_FreeValue(ctx, r);
    return JS_UNDEFINED;
  }
  if (JS_SetPropertyUint32(ctx, this_val, static_cast<uint32_t>(last ? len - 1 : 0), JS_DupValue(ctx, val)) < 0)
    return JS_EXCEPTION;
  return JS_UNDEFINED;
}

// magic 0 slice, 1 splice
static JSValue js_array_slice(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int splice) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSValue a = JS_UNDEFINED;
  int64_t len, k, k0, final, count, n, item_count = 0, del_count = 0;
  JSValue* arr;
  uint32_t cnt;
  if (js_get_length64(ctx, &len, obj)) goto fail;
  if (JS_ToInt64Clamp(ctx, &k, argv[0], 0, len, len)) goto fail;
  k0 = k;
  if (splice) {
    if (array_modify_hook(ctx, obj) < 0) goto fail;
    if (argc == 0) {
      item_count = 0;
      del_count = 0;
    } else if (argc == 1) {
      item_count = 0;
      del_count = len - k;
    } else {
      item_count = argc - 2;
      if (JS_ToInt64Clamp(ctx, &del_count, argv[1], 0, len - k, 0)) goto fail;
    }
    if (len + item_count - del_count > array_max_length) {
      throw_too_long(ctx);
      goto fail;
    }
    count = del_count;
  } else {
    final = len;
    if (!JS_IsUndefined(argv[1]) && JS_ToInt64Clamp(ctx, &final, argv[1], 0, len, len)) goto fail;
    count = std::max<int64_t>(final - k, 0);
  }
  a = js_array_species_create(ctx, obj, JS_NewInt64(ctx, count));
  if (JS_IsException(a)) goto fail;
  n = 0;
  final = k + count;
  if (js_get_fast_array(ctx, obj, &arr, &cnt) && js_is_fast_array(ctx, a)) {
    // A result apart from the source that is still empty, may grow and
    // whose length already covers the part takes its elements in one
    // copy, as the definitions one after the other would leave them.
    JSObject* pa = JS_VALUE_GET_OBJ(a);
    int64_t take = std::min<int64_t>(final, cnt) - k;
    JSValue a_len = pa->prop[0].value;
    if (take > 0 && pa != JS_VALUE_GET_OBJ(obj) && pa->u.array.count == 0 && pa->extensible && !pa->persistent &&
        JS_VALUE_GET_TAG(a_len) == JS_TAG_INT && JS_VALUE_GET_INT(a_len) >= take) {
      if (take > pa->u.array.u1.size && expand_fast_array(ctx, pa, static_cast<uint32_t>(take))) goto fail;
      JSValue* dst = pa->u.array.u.values;
      for (int64_t i = 0; i < take; i++) dst[i] = JS_DupValue(ctx, arr[k + i]);
      pa->u.array.count = static_cast<uint32_t>(take);
      k += take;
      n += take;
    }
    // otherwise one at a time, the element vector re-read at every step
    while (k < final && js_get_fast_array(ctx, obj, &arr, &cnt) && k < cnt) {
      if (JS_CreateDataPropertyIndex(ctx, a, n, JS_DupValue(ctx, arr[k]), JS_PROP_THROW) < 0) goto fail;
      k++;
      n++;
    }
  }
  for (; k < final; k++, n++) {
    if (js_poll_interrupts(ctx)) goto fail;
    JSValue val;
    int present = JS_TryGetPropertyInt64(ctx, obj, k, &val);
    if (present < 0) goto fail;
    if (present && JS_CreateDataPropertyIndex(ctx, a, n, val, JS_PROP_THROW) < 0) goto fail;
  }
  if (JS_SetProperty(ctx, a, JS_ATOM_length, JS_NewInt64(ctx, n)) < 0) goto fail;
  if (splice) {
    int64_t new_len = len + item_count - del_count;
    if (item_count != del_count) {
      if (del_count < item_count && len - (k0 + del_count) > 0 && grow_fast_array_for_move(ctx, obj, len, new_len))
        goto fail;
      if (js_array_copy_range(ctx, obj, k0 + item_count, k0 + del_count, len - (k0 + del_count),
                              del_count < item_count ? -1 : +1))
        goto fail;
      for (int64_t i = len - 1; i >= new_len; i--) {
        if (js_poll_interrupts(ctx)) goto fail;
        if (JS_DeletePropertyInt64(ctx, obj, i, JS_PROP_THROW) < 0) goto fail;
      }
    }
    for (int64_t i = 0; i < item_count; i++) {
      if (JS_SetPropertyInt64(ctx, obj, k0 + i, JS_DupValue(ctx, argv[i + 2])) < 0) goto fail;
    }
    if (JS_SetProperty(ctx, obj, JS_ATOM_length, JS_NewInt64(ctx, new_len)) < 0) goto fail;
  }
  JS_FreeValue(ctx, obj);
  return a;
fail:
  JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

static JSValue js_array_copyWithin(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  if (array_modify_hook(ctx, this_val) < 0) return JS_EXCEPTION;
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  int64_t len, to, from, final, count;
  if (js_get_length64(ctx, &len, obj)) goto fail;
  if (JS_ToInt64Clamp(ctx, &to, argv[0], 0, len, len)) goto fail;
  if (JS_ToInt64Clamp(ctx, &from, argv[1], 0, len, len)) goto fail;
  final = len;
  if (argc > 2 && !JS_IsUndefined(argv[2]) && JS_ToInt64Clamp(ctx, &final, argv[2], 0, len, len)) goto fail;
  count = std::min(final - from, len - to);
  if (js_array_copy_range(ctx, obj, to, from, count, (from < to && to < from + count) ? -1 : +1)) goto fail;
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

static JSValue js_array_fill(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  int64_t len, k = 0, final;
  if (js_get_length64(ctx, &len, obj)) goto fail;
  if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt64Clamp(ctx, &k, argv[1], 0, len, len)) goto fail;
  final = len;
  if (argc > 2 && !JS_IsUndefined(argv[2]) && JS_ToInt64Clamp(ctx, &final, argv[2], 0, len, len)) goto fail;
  for (; k < final; k++) {
    if (js_poll_interrupts(ctx)) goto fail;
    if (JS_SetPropertyInt64(ctx, obj, k, JS_DupValue(ctx, argv[0])) < 0) goto fail;
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

static JSValue js_array_reverse(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  int64_t len;
  JSValue* arr;
  uint32_t count;
  if (js_get_length64(ctx, &len, obj)) goto fail;
  if (js_get_fast_array(ctx, obj, &arr, &count) && count == len) {
    if (count > 1) {
      // the swaps bypass the property writes, which would otherwise mark a
      // stored array modified: mark it here so the change is not lost
      // (a load it may run can move the element vector: look again)
      if (array_modify_hook(ctx, obj) < 0) goto fail;
      if (!js_get_fast_array(ctx, obj, &arr, &count) || count != len) goto slow;
      for (uint32_t l = 0, h = count - 1; l < h; l++, h--) std::swap(arr[l], arr[h]);
    }
    return obj;
  }
slow:
  for (int64_t l = 0, h = len - 1; l < h; l++, h--) {
    if (js_poll_interrupts(ctx)) goto fail;
    JSValue lower, upper;
    int l_present = JS_TryGetPropertyInt64(ctx, obj, l, &lower);
    if (l_present < 0) goto fail;
    int h_present = JS_TryGetPropertyInt64(ctx, obj, h, &upper);
    if (h_present < 0) {
      JS_FreeValue(ctx, lower);
      goto fail;
    }
    if (h_present) {
      if (JS_SetPropertyInt64(ctx, obj, l, upper) < 0) {
        JS_FreeValue(ctx, lower);
        goto fail;
      }
      if (l_present) {
        if (JS_SetPropertyInt64(ctx, obj, h, lower) < 0) goto fail;
      } else if (JS_DeletePropertyInt64(ctx, obj, h, JS_PROP_THROW) < 0) {
        goto fail;
      }
    } else if (l_present) {
      if (JS_DeletePropertyInt64(ctx, obj, l, JS_PROP_THROW) < 0) {
        JS_FreeValue(ctx, lower);
        goto fail;
      }
      if (JS_SetPropertyInt64(ctx, obj, h, lower) < 0) goto fail;
    }
  }
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// ---- tables and installation ----------------------------------------------------------------------------

static const JSCFunctionListEntry js_array_funcs[] = {
    JS_CFUNC_DEF("isArray", 1, js_array_isArray),
    JS_CFUNC_DEF("from", 1, js_array_from),
    JS_CFUNC_DEF("of", 0, js_array_of),
    JS_CGETSET_DEF("[Symbol.species]", js_get_this, nullptr),
};

static const JSCFunctionListEntry js_array_proto_funcs[] = {
    JS_CFUNC_DEF("at", 1, js_array_at),
    JS_CFUNC_DEF("concat", 1, js_array_concat),
    JS_CFUNC_MAGIC_DEF("every", 1, js_array_every, 0),
    JS_CFUNC_MAGIC_DEF("some", 1, js_array_every, 1),
    JS_CFUNC_MAGIC_DEF("forEach", 1, js_array_every, 2),
    JS_CFUNC_MAGIC_DEF("map", 1, js_array_every, 3),
    JS_CFUNC_MAGIC_DEF("filter", 1, js_array_every, 4),
    JS_CFUNC_MAGIC_DEF("reduce", 1, js_array_reduce, 0),
    JS_CFUNC_MAGIC_DEF("reduceRight", 1, js_array_reduce, 1),
    JS_CFUNC_DEF("fill", 1, js_array_fill),
    JS_CFUNC_MAGIC_DEF("find", 1, js_array_find, 0),
    JS_CFUNC_MAGIC_DEF("findIndex", 1, js_array_find, 1),
    JS_CFUNC_MAGIC_DEF("findLast", 1, js_array_find, 2),
    JS_CFUNC_MAGIC_DEF("findLastIndex", 1, js_array_find, 3),
    JS_CFUNC_DEF("indexOf", 1, js_array_indexOf),
    JS_CFUNC_DEF("lastIndexOf", 1, js_array_lastIndexOf),
    JS_CFUNC_DEF("includes", 1, js_array_includes),
    JS_CFUNC_MAGIC_DEF("join", 1, js_array_join, 0),
    JS_CFUNC_DEF("toString", 0, js_array_toString),
    JS_CFUNC_MAGIC_DEF("toLocaleString", 0, js_array_join, 1),
    JS_CFUNC_MAGIC_DEF("pop", 0, js_array_pop, 0),
    JS_CFUNC_MAGIC_DEF("push", 1, js_array_push, 0),
    JS_CFUNC_MAGIC_DEF("shift", 0, js_array_pop, 1),
    JS_CFUNC_MAGIC_DEF("unshift", 1, js_array_push, 1),
    JS_CGETSET_MAGIC_DEF("first", js_array_get_end, js_array_set_end, 0),
    JS_CGETSET_MAGIC_DEF("last", js_array_get_end, js_array_set_end, 1),
    JS_CFUNC_DEF("reverse", 0, js_array_reverse),
    JS_CFUNC_DEF("sort", 1, js_array_sort),
    JS_CFUNC_MAGIC_DEF("slice", 2, js_array_slice, 0),
    JS_CFUNC_MAGIC_DEF("splice", 2, js_array_slice, 1),
    JS_CFUNC_DEF("copyWithin", 2, js_array_copyWithin),
    JS_CFUNC_MAGIC_DEF("flatMap", 1, js_array_flatten, 1),
    JS_CFUNC_MAGIC_DEF("flat", 0, js_array_flatten, 0),
    JS_CFUNC_MAGIC_DEF("values", 0, js_create_array_iterator, 1),
    JS_ALIAS_DEF("[Symbol.iterator]", "values"),
    JS_CFUNC_MAGIC_DEF("keys", 0, js_create_array_iterator, 0),
    JS_CFUNC_MAGIC_DEF("entries", 0, js_create_array_iterator, 2),
};

void js_init_array(JSContext* ctx) {
  JSValueConst proto = ctx->class_proto[JS_CLASS_ARRAY];
  JS_SetPropertyFunctionList(ctx, proto, js_array_proto_funcs,
                             static_cast<int>(sizeof(js_array_proto_funcs) / sizeof(js_array_proto_funcs[0])));
  JSValue ctor = JS_NewGlobalCConstructor(ctx, "Array", js_array_constructor, 1, proto);
  if (JS_IsException(ctor)) return;
  ctx->array_ctor = JS_DupValue(ctx, ctor);
  JS_SetPropertyFunctionList(ctx, ctor, js_array_funcs,
                             static_cast<int>(sizeof(js_array_funcs) / sizeof(js_array_funcs[0])));
}

void js_init_array_values(JSContext* ctx) {
  ctx->array_proto_values = JS_GetProperty(ctx, ctx->class_proto[JS_CLASS_ARRAY], JS_ATOM_values);
}
