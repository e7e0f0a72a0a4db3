// Iteration: the for-in enumerator, iterator acquisition, and the for-of
// and iterator instructions that do more than one runtime call.
#include "engine/jsengine/interpreter/js_interp_iter.h"
#include "engine/jsengine/builtins/js_builtin_async.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp.h"

// ---- iterator acquisition ---------------------------------------------------------------------------

static JSValue js_get_iterator_from_method(JSContext* ctx, JSValueConst obj, JSValueConst method) {
  // The result belongs to the caller, and method stays with the caller to free. A result that is
  // not an object, such as 5, is released before the TypeError is raised.
  JSValue it = JS_Call(ctx, method, obj, 0, nullptr);
  if (JS_IsException(it)) return it;
  if (!JS_IsObject(it)) {
    JS_FreeValue(ctx, it);
    return JS_ThrowTypeErrorNotAnObject(ctx);
  }
  return it;
}

// Returns an owned iterator or an exception, and leaves obj to the caller. In the async case a
// null or undefined Symbol.asyncIterator falls back to the sync protocol. Another value that
// cannot be called does not fall back and ends in the "not iterable" error.
JSValue js_get_iterator(JSContext* ctx, JSValueConst obj, bool is_async) {
  JSValue method;
  if (is_async) {
    method = JS_GetProperty(ctx, obj, JS_ATOM_Symbol_asyncIterator);
    if (JS_IsException(method)) return method;
    if (JS_IsUndefined(method) || JS_IsNull(method)) {
      // a sync iterator adapted to the async protocol
      method = JS_GetProperty(ctx, obj, JS_ATOM_Symbol_iterator);
      if (JS_IsException(method)) return method;
      JSValue sync_iter = js_get_iterator_from_method(ctx, obj, method);
      JS_FreeValue(ctx, method);
      if (JS_IsException(sync_iter)) return sync_iter;
      JSValue it = js_async_from_sync_iterator_new(ctx, sync_iter);
      // The local reference is dropped whether the adapter was made or failed, so the adapter or
      // the error is returned unchanged.
      JS_FreeValue(ctx, sync_iter);
      return it;
    }
  } else {
    method = JS_GetProperty(ctx, obj, JS_ATOM_Symbol_iterator);
    if (JS_IsException(method)) return method;
  }
  // Reached by the sync lookup and by an async method that was found. A value without
  // Symbol.iterator arrives here as undefined.
  if (!JS_IsFunction(ctx, method)) {
    JS_FreeValue(ctx, method);
    return JS_ThrowTypeError(ctx, "value is not iterable");
  }
  JSValue it = js_get_iterator_from_method(ctx, obj, method);
  JS_FreeValue(ctx, method);
  return it;
}

// ---- for-in ---------------------------------------------------------------------------------------------------

static bool atom_is_string_key(JSContext* ctx, JSAtom atom) { return JS_AtomGetKind(ctx, atom) == JS_ATOM_KIND_STRING; }

// Whether the shape of an object holds an enumerable string-keyed entry.
static bool shape_has_enumerable_string(JSContext* ctx, JSObject* p) {
  // Reads keys and flags from the shape alone, so no getter runs and no error can arise. A removed
  // property leaves an entry with a null atom, which is passed over.
  JSShape* sh = p->shape;
  JSShapeProperty* prs = get_shape_prop(sh);
  for (int i = 0; i < sh->prop_count; i++, prs++) {
    if (prs->atom != JS_ATOM_NULL && (prs->flags & JS_PROP_ENUMERABLE) && atom_is_string_key(ctx, prs->atom))
      return true;
  }
  return false;
}

// 1, 0 or -1: whether an object has an enumerable string-keyed own
// property; exotic objects are asked through their key listing.
static int has_enumerable_string_key(JSContext* ctx, JSObject* p) {
  if (!p->is_exotic) return shape_has_enumerable_string(ctx, p);
  JSPropertyEnum* tab;
  uint32_t len;
  // Listing an exotic object can fail, hence the -1. Just the count matters here, so the list is
  // freed at once.
  if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, p, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY)) return -1;
  JS_FreePropertyEnum(ctx, tab, len);
  return len != 0;
}

// Takes over obj on every path. The enumerator is an object without a prototype whose own
// properties are the names to visit, plus a JSForInIterator record with the position. A dense
// array skips the names and stores an index range instead. js_for_in_next consumes either form.
JSValue js_build_for_in_iterator(JSContext* ctx, JSValue obj) {
  int tag = JS_VALUE_GET_TAG(obj);
  if (tag != JS_TAG_OBJECT && tag != JS_TAG_NULL && tag != JS_TAG_UNDEFINED) {
    // JS_ToObjectFree consumes the primitive, so nothing is left to release when it fails.
    obj = JS_ToObjectFree(ctx, obj);
    if (JS_IsException(obj)) return obj;
  }
  JSValue enum_obj = JS_NewObjectProtoClass(ctx, JS_NULL, JS_CLASS_FOR_IN_ITERATOR);
  if (JS_IsException(enum_obj)) {
    JS_FreeValue(ctx, obj);
    return enum_obj;
  }
  JSForInIterator* it = static_cast<JSForInIterator*>(js_malloc(ctx, sizeof(JSForInIterator)));
  if (!it) {
    // The record that would own obj does not exist yet, so obj is released by hand next to the
    // enumerator.
    JS_FreeValue(ctx, obj);
    JS_FreeValue(ctx, enum_obj);
    return JS_EXCEPTION;
  }
  it->obj = obj;  // the enumerator owns it from now on
  it->is_array = 0;
  it->array_length = 0;
  it->idx = 0;
  JSObject* penum = JS_VALUE_GET_OBJ(enum_obj);
  penum->u.for_in_iterator = it;
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return enum_obj;  // null and undefined visit nothing

  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSPropertyEnum* tab;
  uint32_t len;
  bool general = false;
  // Looks for one enumerable name above p. When there is none, the own names of p suffice and the
  // merge of the whole chain below is avoided.
  for (JSObject* p1 = p->shape->proto; p1; p1 = p1->shape->proto) {
    if (js_poll_interrupts(ctx)) goto fail;
    int r = has_enumerable_string_key(ctx, p1);
    if (r < 0) goto fail;
    if (r) {
      general = true;
      break;
    }
  }

  if (!general) {
    if (p->fast_array && !shape_has_enumerable_string(ctx, p)) {
      // dense elements and nothing else to visit: the indexes themselves
      it->is_array = 1;
      // The range is fixed now: with 3 elements the loop visits 0, 1 and 2, even if the body
      // appends a fourth. Elements removed meanwhile are caught in js_for_in_next.
      it->array_length = p->u.array.count;
      return enum_obj;
    }
    if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, p, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY)) goto fail;
    for (uint32_t i = 0; i < len; i++) {
      // The value is a placeholder, as js_for_in_next reads just the atom and the enumerable flag.
      if (JS_SetPropertyInternal(ctx, enum_obj, tab[i].atom, JS_NULL, enum_obj, JS_PROP_THROW) < 0) {
        JS_FreePropertyEnum(ctx, tab, len);
        goto fail;
      }
    }
    JS_FreePropertyEnum(ctx, tab, len);
    return enum_obj;
  }

  // The names of the whole chain, each once: a name first met as not
  // enumerable hides an enumerable one further up.
  for (JSObject* p1 = p; p1; p1 = p1->shape->proto) {
    if (p1 != p && js_poll_interrupts(ctx)) goto fail;
    // Names that are not enumerable are listed too, each marked with is_enumerable, because they
    // must hide names further up. If p has a non-enumerable x and its prototype an enumerable x,
    // the first is stored without the flag, the second is skipped as present, and js_for_in_next
    // passes over x.
    if (JS_GetOwnPropertyNamesInternal(ctx, &tab, &len, p1, JS_GPN_STRING_MASK | JS_GPN_SET_ENUM)) goto fail;
    for (uint32_t i = 0; i < len; i++) {
      if (find_own_property1(penum, tab[i].atom)) continue;
      if (JS_DefinePropertyValue(ctx, enum_obj, tab[i].atom, JS_NULL, tab[i].is_enumerable ? JS_PROP_ENUMERABLE : 0) <
          0) {
        JS_FreePropertyEnum(ctx, tab, len);
        goto fail;
      }
    }
    JS_FreePropertyEnum(ctx, tab, len);
  }
  return enum_obj;

fail:
  // The record already owns obj, so releasing the enumerator is enough.
  JS_FreeValue(ctx, enum_obj);
  return JS_EXCEPTION;
}

int js_for_in_next(JSContext* ctx, JSValue* sp) {
  // enum -> enum key done
  JSObject* penum = JS_VALUE_GET_OBJ(sp[-1]);
  // The index moves on before a key is tested, so a skipped key or a failed call does not leave
  // the position on the same entry. On -1 neither result slot has been written.
  JSForInIterator* it = penum->u.for_in_iterator;
  for (;;) {
    JSAtom atom;
    int has;
    if (it->is_array) {
      if (it->idx >= it->array_length) break;
      uint32_t idx = it->idx++;
      JSObject* p = JS_VALUE_GET_OBJ(it->obj);
      atom = __JS_AtomFromUInt32(idx);
      // An index still inside the dense part needs no lookup. If the body cuts an array of 5 down
      // to 2, the indexes 2, 3 and 4 go through JS_HasProperty and are skipped unless the
      // prototype chain has them.
      if (p->fast_array && idx < p->u.array.count) {
        has = 1;
      } else {
        has = JS_HasProperty(ctx, it->obj, atom);
        if (has < 0) return -1;
      }
    } else {
      JSShape* sh = penum->shape;
      if (it->idx >= static_cast<uint32_t>(sh->prop_count)) break;
      JSShapeProperty* prs = get_shape_prop(sh) + it->idx;
      it->idx++;
      atom = prs->atom;
      // Skips removed entries and the names stored just to hide others.
      if (atom == JS_ATOM_NULL || !(prs->flags & JS_PROP_ENUMERABLE)) continue;
      // a property deleted meanwhile is not visited
      has = JS_HasProperty(ctx, it->obj, atom);
      if (has < 0) return -1;
    }
    if (!has) continue;
    JSValue key = JS_AtomToString(ctx, atom);
    if (JS_IsException(key)) return -1;
    sp[0] = key;
    sp[1] = JS_FALSE;
    return 0;
  }
  sp[0] = JS_UNDEFINED;
  sp[1] = JS_TRUE;
  return 0;
}

// ---- for-of and the iterator instructions -----------------------------------------------------------------

int js_for_of_start(JSContext* ctx, JSValue* sp, bool is_async) {
  // v -> it next marker
  JSValue it = js_get_iterator(ctx, sp[-1], is_async);
  // The stack still holds v on both failure paths, so the unwinding releases it. The slots change
  // once the iterator and its next method are both in hand.
  if (JS_IsException(it)) return -1;
  JSValue next = JS_GetProperty(ctx, it, JS_ATOM_next);
  if (JS_IsException(next)) {
    JS_FreeValue(ctx, it);
    return -1;
  }
  JS_FreeValue(ctx, sp[-1]);
  sp[-1] = it;
  sp[0] = next;
  // The marker carries the catch-offset tag that js_iterator_close_return searches for when it
  // unwinds to this loop.
  sp[1] = JS_NewCatchOffset(ctx, 0);
  return 0;
}

int js_for_of_next(JSContext* ctx, JSValue* sp, int offset) {
  // it next marker ... -> it next marker ... value done
  JSValue* pit = &sp[offset];
  // The offset counts from the stack top to the iterator: with nothing above the marker it is -3,
  // so next is at sp[-2]. An undefined iterator slot means the loop has already ended, and next is
  // not called again.
  if (!JS_IsUndefined(*pit)) {
    JS_BOOL done;
    JSValue value = JS_IteratorNext(ctx, *pit, sp[offset + 1], 0, nullptr, &done);
    if (JS_IsException(value) || done) {
      // an exhausted or failed iterator is never closed
      JS_FreeValue(ctx, *pit);
      *pit = JS_UNDEFINED;
      if (JS_IsException(value)) return -1;
      JS_FreeValue(ctx, value);
    } else {
      sp[0] = value;
      sp[1] = JS_FALSE;
      return 0;
    }
  }
  sp[0] = JS_UNDEFINED;
  sp[1] = JS_TRUE;
  return 0;
}

JSValue* js_iterator_close_return(JSContext* ctx, JSValue* sp, JSValue* stack_buf, bool* failed) {
  // it next marker ... v -> v it next marker
  JSValue val = *--sp;
  while (sp > stack_buf && JS_VALUE_GET_TAG(sp[-1]) != JS_TAG_CATCH_OFFSET) JS_FreeValue(ctx, *--sp);
  // Also catches a search that found no marker. The values above have been released by then, and
  // the returned top covers just what is left to unwind.
  if (sp - stack_buf < 3) {
    JS_FreeValue(ctx, val);
    JS_ThrowInternalError(ctx, "iterator_close_return");
    *failed = true;
    return sp;
  }
  // Shifts the three loop slots up by one to put the value below them. For "it next marker x v", v
  // is taken off, x is released, and the result is "v it next marker" with the top after the
  // fourth slot.
  sp[0] = sp[-1];
  sp[-1] = sp[-2];
  sp[-2] = sp[-3];
  sp[-3] = val;
  *failed = false;
  return sp + 1;
}

int js_iterator_call_method(JSContext* ctx, JSValue* sp, int flags) {
  // it next marker v -> it next marker r done; done true when no method
  JSValueConst it = sp[-4];
  // Bit 0 of flags picks throw over return, and bit 1 drops the argument: 0 calls it.return(v), 1
  // calls it.throw(v), 2 calls it.return().
  JSValue method = JS_GetProperty(ctx, it, (flags & 1) ? JS_ATOM_throw : JS_ATOM_return);
  if (JS_IsException(method)) return -1;
  if (JS_IsUndefined(method) || JS_IsNull(method)) {
    sp[0] = JS_TRUE;
    return 0;
  }
  JSValue ret = (flags & 2) ? JS_CallFree(ctx, method, it, 0, nullptr) : JS_CallFree(ctx, method, it, 1, &sp[-1]);
  if (JS_IsException(ret)) return -1;
  // The old v was the call's argument, so it is released after the call. On an exception it stays
  // in its slot for the unwinding.
  JS_FreeValue(ctx, sp[-1]);
  sp[-1] = ret;
  sp[0] = JS_FALSE;
  return 0;
}
