// Arrays: the fast element vector, appending, conversion to ordinary
// properties, the length rules, and the services of the array built-ins
// (64-bit element reads, the spreadable test, the sort comparison).
#include <math.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

int JS_ToArrayLengthFree(JSContext* ctx, uint32_t* plen, JSValue val, bool is_array_ctor) {
  uint32_t len;
  for (;;) {
    switch (JS_VALUE_GET_TAG(val)) {
      case JS_TAG_INT:
      case JS_TAG_BOOL:
      case JS_TAG_NULL: {
        int v = JS_VALUE_GET_INT(val);
        if (v < 0) goto fail;
        len = v;
        goto done;
      }
      case JS_TAG_BIG_INT:
      case JS_TAG_BIG_FLOAT: {
        // accepted only when the number is exactly an unsigned 32-bit integer
        int64_t v;
        const bf_t* a = &static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(val))->num;
        bool exact = bf_get_int64(&v, a, BF_GET_INT_MOD) == 0 && v >= 0 && v <= UINT32_MAX;
        JS_FreeValue(ctx, val);
        if (!exact) goto fail;
        len = static_cast<uint32_t>(v);
        goto done;
      }
      case JS_TAG_FLOAT64: {
        double d = JS_VALUE_GET_FLOAT64(val);
        if (!(d >= 0 && d <= UINT32_MAX)) goto fail;  // NaN too
        len = static_cast<uint32_t>(d);
        if (len != d) goto fail;
        goto done;
      }
      default:
        if (is_array_ctor) {
          val = JS_ToNumberFree(ctx, val);
          if (JS_IsException(val)) return -1;
          continue;  // the rule again on the number
        } else {
          // the length-write path: ToUint32 and ToNumber must agree, so the
          // value's conversion methods run twice
          if (JS_ToUint32(ctx, &len, val)) {
            JS_FreeValue(ctx, val);
            return -1;
          }
          val = JS_ToNumberFree(ctx, val);
          if (JS_IsException(val)) return -1;
          uint32_t len1;
          // the number is converted by the same rule and must give len
          if (JS_ToArrayLengthFree(ctx, &len1, val, true)) return -1;
          if (len1 != len) goto fail;
          goto done;
        }
    }
  }
done:
  *plen = len;
  return 0;
fail:
  JS_ThrowRangeError(ctx, "invalid array length");
  return -1;
}

int expand_fast_array(JSContext* ctx, JSObject* p, uint32_t new_len) {
  uint64_t new_size = max_uint32(new_len, p->u.array.u1.size * 3 / 2);
  size_t slack;
  JSValue* new_array_prop;
  if (!p->u.array.u.values && new_size != 0) {
    // an array's first vector (every array literal's): nothing to move
    size_t bytes = sizeof(JSValue) * new_size;
    new_array_prop = static_cast<JSValue*>(js_malloc(ctx, bytes));
    if (!new_array_prop) return -1;
    slack = js_malloc_usable_size(ctx, new_array_prop) - bytes;
  } else {
    new_array_prop = static_cast<JSValue*>(js_realloc2(ctx, p->u.array.u.values, sizeof(JSValue) * new_size, &slack));
    if (!new_array_prop) return -1;
  }
  new_size += slack / sizeof(*new_array_prop);
  if (new_size > UINT32_MAX) new_size = UINT32_MAX;
  p->u.array.u.values = new_array_prop;
  p->u.array.u1.size = static_cast<uint32_t>(new_size);
  return 0;
}

int add_fast_array_element(JSContext* ctx, JSObject* p, JSValue val, int flags) {
  uint32_t new_len = p->u.array.count + 1;
  JSValue* plen = &p->prop[0].value;
  bool grow_length = false;
  // a length of 2^31 or more is a double and is left alone
  if (JS_VALUE_GET_TAG(*plen) == JS_TAG_INT && new_len > static_cast<uint32_t>(JS_VALUE_GET_INT(*plen))) {
    if (!(get_shape_prop(p->shape)->flags & JS_PROP_WRITABLE)) {
      JS_FreeValue(ctx, val);
      return JS_ThrowTypeErrorReadOnly(ctx, flags, JS_ATOM_length);
    }
    grow_length = true;
  }
  // the vector grows before the length changes, so a failure leaves the
  // array as it was
  if (new_len > p->u.array.u1.size) {
    if (expand_fast_array(ctx, p, new_len)) {
      JS_FreeValue(ctx, val);
      return -1;
    }
  }
  if (grow_length) *plen = JS_NewUint32(ctx, new_len);
  p->u.array.u.values[new_len - 1] = val;
  p->u.array.count = new_len;
  return 1;
}

int convert_fast_array_to_array(JSContext* ctx, JSObject* p) {
  if (js_shape_prepare_update(ctx, p, nullptr)) return -1;
  uint32_t len = p->u.array.count;
  JSShape* sh = p->shape;
  // one growth for all the elements, so the additions cannot fail
  uint32_t new_count = sh->prop_count + len;
  if (new_count > static_cast<uint32_t>(sh->prop_size)) {
    if (resize_properties(ctx, &p->shape, p, new_count)) return -1;
  }
  JSValue* tab = p->u.array.u.values;
  for (uint32_t i = 0; i < len; i++) {
    add_shape_property(ctx, &p->shape, p, __JS_AtomFromUInt32(i), JS_PROP_C_W_E);
    p->prop[p->shape->prop_count - 1].value = tab[i];
  }
  js_free(ctx, p->u.array.u.values);
  p->u.array.count = 0;
  p->u.array.u.values = nullptr;
  p->u.array.u1.size = 0;
  p->fast_array = 0;
  js_object_sync_kind(ctx->rt, p);
  return 0;
}

void js_array_regain_fast(JSContext* ctx, JSObject* p) {
  JSShape* sh = p->shape;
  JSValue plen = p->prop[0].value;
  // a slow array's vector size is the shape size at which to look again
  if (p->fast_array || p->persistent || JS_VALUE_GET_TAG(plen) != JS_TAG_INT ||
      static_cast<uint32_t>(sh->prop_count) < p->u.array.u1.size)
    return;
  uint32_t len = static_cast<uint32_t>(JS_VALUE_GET_INT(plen));
  // len may be the largest int: the count of its entries with "length" is
  // reckoned wider
  if (static_cast<int64_t>(sh->prop_count) - sh->deleted_prop_count != static_cast<int64_t>(len) + 1) return;
  JSShape* fast_sh = ctx->array_shape;
  JSShapeProperty* prs = get_shape_prop(sh);
  bool fits = fast_sh && fast_sh->proto == sh->proto && len > 0 && prs[0].atom == JS_ATOM_length &&
              prs[0].flags == (JS_PROP_WRITABLE | JS_PROP_LENGTH);
  // the live entries are distinct keys: len indexes below len are all of them
  for (int i = 1; fits && i < sh->prop_count; i++) {
    JSAtom atom = prs[i].atom;
    if (atom != JS_ATOM_NULL &&
        (!__JS_AtomIsTaggedInt(atom) || __JS_AtomToUInt32(atom) >= len || prs[i].flags != JS_PROP_C_W_E))
      fits = false;
  }
  JSValue* tab = fits ? static_cast<JSValue*>(js_malloc_rt(ctx->rt, sizeof(JSValue) * len)) : nullptr;
  if (!tab) {
    p->u.array.u1.size = static_cast<uint32_t>(sh->prop_count) * 2;
    return;
  }
  for (int i = 1; i < sh->prop_count; i++)
    if (prs[i].atom != JS_ATOM_NULL) tab[__JS_AtomToUInt32(prs[i].atom)] = p->prop[i].value;
  // the slots keep the length alone; the old shape's keys are indexes,
  // which hold no atom references
  // (a shrink that fails only keeps the larger block)
  if (!js_object_resize_slots(ctx, p, static_cast<uint32_t>(sh->prop_size), static_cast<uint32_t>(fast_sh->prop_size)))
    JS_FreeValue(ctx, JS_GetException(ctx));
  p->shape = js_dup_shape(fast_sh);
  js_free_shape(ctx->rt, sh);
  p->u.array.u.values = tab;
  p->u.array.count = len;
  p->u.array.u1.size = len;
  p->fast_array = 1;
  js_object_sync_shape_id(ctx->rt, p);
  js_object_sync_kind(ctx->rt, p);
}

int set_array_length(JSContext* ctx, JSObject* p, JSValue val, int flags) {
  uint32_t len;
  // before the read-only test: a bad length is reported even when frozen
  if (JS_ToArrayLengthFree(ctx, &len, val, false)) return -1;
  if (!(get_shape_prop(p->shape)->flags & JS_PROP_WRITABLE))
    return JS_ThrowTypeErrorReadOnly(ctx, flags, JS_ATOM_length);

  if (p->fast_array) {
    uint32_t old_len = p->u.array.count;
    if (len < old_len) {
      for (uint32_t i = len; i < old_len; i++) JS_FreeValue(ctx, p->u.array.u.values[i]);
      p->u.array.count = len;
    }
    p->prop[0].value = JS_NewUint32(ctx, len);
    return 1;
  }

  uint32_t cur_len;
  JS_ToUint32(ctx, &cur_len, p->prop[0].value);
  if (len < cur_len) {
    uint32_t d = cur_len - len;
    JSShape* sh = p->shape;
    if (d <= static_cast<uint32_t>(sh->prop_count)) {
      // few to go: one at a time from the end, stopping at the first that
      // refuses
      while (cur_len > len) {
        JSAtom atom = JS_NewAtomUInt32(ctx, cur_len - 1);
        if (atom == JS_ATOM_NULL) break;
        int ret = delete_property(ctx, p, atom);
        JS_FreeAtom(ctx, atom);
        if (ret <= 0) break;
        cur_len--;
      }
    } else {
      // the highest non-configurable element at or above the new length
      // raises the target; then every element at or above it goes
      cur_len = len;
      JSShapeProperty* prs = get_shape_prop(sh);
      for (int i = 0; i < sh->prop_count; i++, prs++) {
        uint32_t idx;
        if (prs->atom != JS_ATOM_NULL && JS_AtomIsArrayIndex(ctx, &idx, prs->atom)) {
          if (idx >= cur_len && !(prs->flags & JS_PROP_CONFIGURABLE)) cur_len = idx + 1;
        }
      }
      for (int i = 0; i < p->shape->prop_count; i++) {
        prs = &get_shape_prop(p->shape)[i];
        uint32_t idx;
        if (prs->atom != JS_ATOM_NULL && JS_AtomIsArrayIndex(ctx, &idx, prs->atom) && idx >= cur_len) {
          int count_before = p->shape->prop_count;
          JSAtom atom = JS_DupAtom(ctx, prs->atom);
          delete_property(ctx, p, atom);
          JS_FreeAtom(ctx, atom);
          // a compaction moved the entries: scan again from the start
          if (p->shape->prop_count != count_before) i = -1;
        }
      }
    }
  } else {
    cur_len = len;
  }
  set_value(ctx, &p->prop[0].value, JS_NewUint32(ctx, cur_len));
  if (cur_len > len) return JS_ThrowTypeErrorOrFalse(ctx, flags, "not configurable");
  return 1;
}

bool js_is_fast_array(JSContext*, JSValueConst obj) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  return p->class_id == JS_CLASS_ARRAY && p->fast_array;
}

JS_BOOL JS_GetFastArray(JSContext*, JSValueConst obj, JSValue** arrpp, uint32_t* countp) {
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

int JS_TryGetPropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx, JSValue* pval) {
  JSValue val = JS_UNDEFINED;
  int present;
  if (idx >= 0 && idx <= INT32_MAX) {
    // the integer atom needs no allocation
    JSAtom prop = __JS_AtomFromUInt32(static_cast<uint32_t>(idx));
    present = JS_HasProperty(ctx, obj, prop);
    if (present > 0) {
      val = JS_GetPropertyValue(ctx, obj, JS_NewInt32(ctx, static_cast<int32_t>(idx)));
      if (JS_IsException(val)) present = -1;
    }
  } else {
    JSAtom prop = JS_NewAtomInt64(ctx, idx);
    present = -1;
    if (prop != JS_ATOM_NULL) {
      present = JS_HasProperty(ctx, obj, prop);
      if (present > 0) {
        val = JS_GetProperty(ctx, obj, prop);
        if (JS_IsException(val)) present = -1;
      }
      JS_FreeAtom(ctx, prop);
    }
  }
  if (present < 0) val = JS_UNDEFINED;
  *pval = val;
  return present;
}

int JS_isConcatSpreadable(JSContext* ctx, JSValueConst obj) {
  if (!JS_IsObject(obj)) return 0;
  JSValue val = JS_GetProperty(ctx, obj, JS_ATOM_Symbol_isConcatSpreadable);
  if (JS_IsException(val)) return -1;
  if (!JS_IsUndefined(val)) return JS_ToBoolFree(ctx, val);
  return JS_IsArray(ctx, obj);
}

int js_array_cmp_generic(const void* a, const void* b, void* opaque) {
  array_sort_context* psc = static_cast<array_sort_context*>(opaque);
  JSContext* ctx = psc->ctx;
  ValueSlot* ap = const_cast<ValueSlot*>(static_cast<const ValueSlot*>(a));
  ValueSlot* bp = const_cast<ValueSlot*>(static_cast<const ValueSlot*>(b));
  int cmp;
  if (psc->exception) return 0;

  if (psc->has_method) {
    // the same value compares equal without a call
    if (ap->val == bp->val) goto cmp_same;
    JSValueConst argv[2] = {ap->val, bp->val};
    JSValue res = JS_Call(ctx, psc->method, JS_UNDEFINED, 2, argv);
    if (JS_IsException(res)) goto exception;
    if (JS_VALUE_GET_TAG(res) == JS_TAG_INT) {
      int val = JS_VALUE_GET_INT(res);
      cmp = (val > 0) - (val < 0);
    } else {
      double val;
      if (JS_ToFloat64Free(ctx, &val, res) < 0) goto exception;
      cmp = (val > 0) - (val < 0);  // NaN gives 0
    }
  } else {
    // strings, made once per slot
    if (!ap->str) {
      JSValue str = JS_ToString(ctx, ap->val);
      if (JS_IsException(str)) goto exception;
      ap->str = JS_VALUE_GET_STRING(str);
    }
    if (!bp->str) {
      JSValue str = JS_ToString(ctx, bp->val);
      if (JS_IsException(str)) goto exception;
      bp->str = JS_VALUE_GET_STRING(str);
    }
    cmp = js_string_compare(ctx, ap->str, bp->str);
  }
  if (cmp != 0) return cmp;
cmp_same:
  // ties keep the order before sorting: the sort is stable
  return (ap->pos > bp->pos) - (ap->pos < bp->pos);
exception:
  psc->exception = 1;
  return 0;
}

// The length of obj when it is an own data property holding a non-negative
// int32 of an object whose reads need no hook: an ordinary object, an
// Array (its length is its first slot) or an arguments object (exotic for
// index keys only). Its read then runs no code and converts to itself.
// False for anything else: the general read answers.
static bool own_length_fast(JSValueConst obj, int32_t* plen) {
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return false;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (p->persistent) return false;
  JSValue v;
  if (p->class_id == JS_CLASS_ARRAY) {
    v = p->prop[0].value;
  } else {
    if (p->is_exotic && p->class_id != JS_CLASS_ARGUMENTS && p->class_id != JS_CLASS_MAPPED_ARGUMENTS) return false;
    // both forms of arguments objects are made with length first
    JSShape* sh = p->shape;
    const JSShapeProperty* prs = get_shape_prop(sh);
    JSProperty* pr = p->prop;
    if (sh->prop_count == 0 || prs->atom != JS_ATOM_length) {
      prs = find_own_property(&pr, p, JS_ATOM_length);
      if (!prs) return false;
    }
    if ((prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return false;
    v = pr->value;
  }
  if (JS_VALUE_GET_TAG(v) != JS_TAG_INT || JS_VALUE_GET_INT(v) < 0) return false;
  *plen = JS_VALUE_GET_INT(v);
  return true;
}

int js_get_length32(JSContext* ctx, uint32_t* pres, JSValueConst obj) {
  int32_t len;
  if (own_length_fast(obj, &len)) {
    *pres = static_cast<uint32_t>(len);
    return 0;
  }
  JSValue len_val = JS_GetProperty(ctx, obj, JS_ATOM_length);
  if (JS_IsException(len_val)) {
    *pres = 0;
    return -1;
  }
  return JS_ToUint32Free(ctx, pres, len_val);
}

int js_get_length64(JSContext* ctx, int64_t* pres, JSValueConst obj) {
  int32_t len;
  if (own_length_fast(obj, &len)) {
    *pres = len;
    return 0;
  }
  JSValue len_val = JS_GetProperty(ctx, obj, JS_ATOM_length);
  if (JS_IsException(len_val)) {
    *pres = 0;
    return -1;
  }
  return JS_ToLengthFree(ctx, pres, len_val);
}

JSValue JS_NewArrayFrom(JSContext* ctx, uint32_t count, JSValue* values) {
  JSValue obj = JS_NewArray(ctx);
  if (!JS_IsException(obj) && count) {
    JSObject* p = JS_VALUE_GET_OBJ(obj);
    // the element vector of a fresh array, filled as the appends would fill it
    if (expand_fast_array(ctx, p, count)) {
      JS_FreeValue(ctx, obj);
      obj = JS_EXCEPTION;
    } else {
      for (uint32_t i = 0; i < count; i++) p->u.array.u.values[i] = values[i];
      p->u.array.count = count;
      p->prop[0].value = JS_NewUint32(ctx, count);
      return obj;
    }
  }
  if (JS_IsException(obj))
    for (uint32_t i = 0; i < count; i++) JS_FreeValue(ctx, values[i]);
  return obj;
}

JSValue JS_NewArrayLike(JSContext* ctx, int count, JSValueConst* values) {
  if (count < 0) count = 0;
  JSValue obj = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_ARRAY);
  if (JS_IsException(obj)) return obj;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  // its own length is a plain value property
  JSShapeProperty* prs = get_shape_prop(p->shape);
  if (js_update_property_flags(ctx, p, &prs, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE)) goto fail;
  p->prop[0].value = JS_NewInt32(ctx, count);
  if (count > 0) {
    p->u.array.u.values = static_cast<JSValue*>(js_malloc(ctx, sizeof(JSValue) * count));
    if (!p->u.array.u.values) goto fail;
    for (int i = 0; i < count; i++) p->u.array.u.values[i] = JS_DupValue(ctx, values[i]);
    p->u.array.count = count;
    p->u.array.u1.size = count;
  }
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_Symbol_iterator, JS_DupValue(ctx, ctx->array_proto_values),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0)
    goto fail;
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// ---- argument lists of apply-style calls ------------------------------------------------------------------

void free_arg_list_in(JSContext* ctx, JSValue* tab, uint32_t len, const JSValue* buf) {
  for (uint32_t i = 0; i < len; i++) JS_FreeValue(ctx, tab[i]);
  if (tab != buf) js_free(ctx, tab);
}

void free_arg_list(JSContext* ctx, JSValue* tab, uint32_t len) { free_arg_list_in(ctx, tab, len, nullptr); }

// The first len elements of a mapped arguments object as the general reads
// give them, taken from its own entries: element i at entry 1 + i (after
// length), a data property or a parameter's variable reference. False, with
// nothing taken, when the entries are laid out otherwise (an element
// deleted, made an accessor or moved by a redefinition) or the object is
// stored.
static bool mapped_arguments_values(JSRuntime* rt, JSObject* p, uint32_t len, JSValue* tab) {
  if (p->class_id != JS_CLASS_MAPPED_ARGUMENTS || p->persistent || p->shape->prop_count < 1 + len) return false;
  const JSShapeProperty* prs = get_shape_prop(p->shape) + 1;
  const JSProperty* pr = p->prop + 1;
  // one pass: the values taken so far go back when an entry is out of order
  for (uint32_t i = 0; i < len; i++) {
    uint32_t type = prs[i].flags & JS_PROP_TMASK;
    JSValueConst v = type == JS_PROP_VARREF ? *pr[i].var_ref->pvalue : pr[i].value;
    if (prs[i].atom != __JS_AtomFromUInt32(i) ||
        (type == JS_PROP_VARREF ? JS_IsUninitialized(v) : type != JS_PROP_NORMAL)) {
      while (i > 0) JS_FreeValueRT(rt, tab[--i]);
      return false;
    }
    tab[i] = JS_DupValue(nullptr, v);
  }
  return true;
}

JSValue* build_arg_list(JSContext* ctx, uint32_t* plen, JSValueConst array_arg) {
  return build_arg_list_in(ctx, plen, array_arg, nullptr, 0);
}

JSValue* build_arg_list_in(JSContext* ctx, uint32_t* plen, JSValueConst array_arg, JSValue* buf, uint32_t buf_len) {
  *plen = 0;
  if (JS_VALUE_GET_TAG(array_arg) != JS_TAG_OBJECT) {
    JS_ThrowTypeError(ctx, "not a object");
    return nullptr;
  }
  // the whole length: one beyond 2^32 must not wrap to a small count
  int64_t len64;
  if (js_get_length64(ctx, &len64, array_arg)) return nullptr;
  if (len64 > 65536) {
    JS_ThrowInternalError(ctx, "too many arguments");
    return nullptr;
  }
  const uint32_t len = static_cast<uint32_t>(len64);
  JSValue* tab =
      buf && len <= buf_len ? buf : static_cast<JSValue*>(js_mallocz(ctx, sizeof(tab[0]) * max_uint32(1, len)));
  if (!tab) return nullptr;
  JSObject* p = JS_VALUE_GET_OBJ(array_arg);
  if ((p->class_id == JS_CLASS_ARRAY || p->class_id == JS_CLASS_ARGUMENTS) && p->fast_array &&
      len == p->u.array.count) {
    for (uint32_t i = 0; i < len; i++) tab[i] = JS_DupValue(ctx, p->u.array.u.values[i]);
  } else if (!mapped_arguments_values(ctx->rt, p, len, tab)) {
    for (uint32_t i = 0; i < len; i++) {
      tab[i] = JS_GetPropertyUint32(ctx, array_arg, i);
      if (JS_IsException(tab[i])) {
        free_arg_list_in(ctx, tab, i, buf);
        return nullptr;
      }
    }
  }
  *plen = len;
  return tab;
}
