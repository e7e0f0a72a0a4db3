// Runtime helpers shared by the built-in objects: iterator result objects,
// the reviver walk of JSON parsing, the value filter of JSON serialisation,
// the unscopables test of `with`, the regular-expression test and the
// pending-element counter of the promise combinators. Their order of reads
// and calls is visible to scripts through getters and proxies.
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// Takes over val on every path. JS_DefinePropertyValue consumes the value it is given even when it
// fails, so the fail label releases only obj.
JSValue js_create_iterator_result(JSContext* ctx, JSValue val, bool done) {
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) {
    JS_FreeValue(ctx, val);
    return obj;
  }
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_value, val, JS_PROP_C_W_E) < 0) goto fail;
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_done, JS_NewBool(ctx, done), JS_PROP_C_W_E) < 0) goto fail;
  return obj;
fail:
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// The value is read even when done is true, because a finished iterator can still carry a return
// value. On failure *pdone is false, so callers must test the result for an exception before they
// trust the flag.
JSValue JS_IteratorGetCompleteValue(JSContext* ctx, JSValueConst obj, bool* pdone) {
  // "done" is always read first
  JSValue done_val = JS_GetProperty(ctx, obj, JS_ATOM_done);
  if (JS_IsException(done_val)) goto fail;
  {
    bool done = JS_ToBoolFree(ctx, done_val);
    JSValue value = JS_GetProperty(ctx, obj, JS_ATOM_value);
    if (JS_IsException(value)) goto fail;
    *pdone = done;
    return value;
  }
fail:
  *pdone = false;
  return JS_EXCEPTION;
}

// Walks depth first: the members of a value are revived before the reviver sees the value itself,
// with holder as `this`. The recursion follows the nesting of the data, hence the stack check at
// the top.
JSValue internalize_json_property(JSContext* ctx, JSValueConst holder, JSAtom name, JSValueConst reviver) {
  if (js_check_stack_overflow(ctx->rt, 0)) return JS_ThrowStackOverflow(ctx);
  JSValue val = JS_GetProperty(ctx, holder, name);
  if (JS_IsException(val)) return val;
  if (JS_IsObject(val)) {
    int is_array = JS_IsArray(ctx, val);
    if (is_array < 0) goto fail;
    uint32_t len;
    JSPropertyEnum* atoms = nullptr;
    if (is_array) {
      if (js_get_length32(ctx, &len, val)) goto fail;
    } else {
      if (JS_GetOwnPropertyNamesInternal(ctx, &atoms, &len, JS_VALUE_GET_OBJ(val),
                                         JS_GPN_ENUM_ONLY | JS_GPN_STRING_MASK) < 0)
        goto fail;
    }
    // The length or key list was taken once before the loop, so members the reviver adds to val
    // are not visited, while one it removed is simply read again as undefined.
    for (uint32_t i = 0; i < len; i++) {
      JSAtom prop;
      if (is_array) {
        prop = JS_NewAtomUInt32(ctx, i);
        if (prop == JS_ATOM_NULL) goto fail1;
      } else {
        // The duplicate gives both branches an atom of their own, so the single JS_FreeAtom per
        // round fits either.
        prop = JS_DupAtom(ctx, atoms[i].atom);
      }
      JSValue new_el = internalize_json_property(ctx, val, prop, reviver);
      if (JS_IsException(new_el)) {
        JS_FreeAtom(ctx, prop);
        goto fail1;
      }
      int ret;
      // An undefined result removes the member. Dropping index 1 of [1,2,3] leaves a hole and the
      // length stays 3. Only a negative ret, an exception, ends the walk.
      if (JS_IsUndefined(new_el))
        ret = JS_DeleteProperty(ctx, val, prop, 0);
      else
        ret = JS_DefinePropertyValue(ctx, val, prop, new_el, JS_PROP_C_W_E);
      JS_FreeAtom(ctx, prop);
      if (ret < 0) goto fail1;
    }
    JS_FreePropertyEnum(ctx, atoms, len);
    goto walked;
  fail1:
    JS_FreePropertyEnum(ctx, atoms, len);
    goto fail;
  }
walked : {
  JSValue name_val = JS_AtomToValue(ctx, name);
  if (JS_IsException(name_val)) goto fail;
  JSValueConst args[2] = {name_val, val};
  JSValue res = JS_Call(ctx, reviver, holder, 2, args);
  JS_FreeValue(ctx, name_val);
  JS_FreeValue(ctx, val);
  return res;
}
fail:
  JS_FreeValue(ctx, val);
  return JS_EXCEPTION;
}

// Takes over val and returns the value to write, or undefined when nothing can be written for it.
// The caller decides what that means: arrays write null, objects leave the member out.
JSValue js_json_check(JSContext* ctx, JSONStringifyContext* jsc, JSValueConst holder, JSValue val, JSValueConst key) {
  // Primitive bigints are included because a toJSON method is a script's way to make them
  // writable; js_json_to_str refuses them with a TypeError.
  if (JS_IsObject(val) || JS_VALUE_GET_TAG(val) == JS_TAG_BIG_INT) {
    JSValue f = JS_GetProperty(ctx, val, JS_ATOM_toJSON);
    if (JS_IsException(f)) goto exception;
    if (JS_IsFunction(ctx, f)) {
      JSValue v = JS_CallFree(ctx, f, val, 1, &key);
      JS_FreeValue(ctx, val);
      val = v;
      if (JS_IsException(val)) goto exception;
    } else {
      JS_FreeValue(ctx, f);
    }
  }
  // The replacer runs second and therefore sees what toJSON returned, not the stored value.
  if (!JS_IsUndefined(jsc->replacer_func)) {
    JSValueConst args[2] = {key, val};
    JSValue v = JS_Call(ctx, jsc->replacer_func, holder, 2, args);
    JS_FreeValue(ctx, val);
    val = v;
    if (JS_IsException(val)) goto exception;
  }
  switch (JS_VALUE_GET_TAG(val)) {
    case JS_TAG_OBJECT:
      if (JS_IsFunction(ctx, val)) break;
      [[fallthrough]];
    case JS_TAG_STRING:
    case JS_TAG_INT:
    case JS_TAG_FLOAT64:
    case JS_TAG_BOOL:
    case JS_TAG_NULL:
    case JS_TAG_BIG_FLOAT:
    case JS_TAG_BIG_INT:
    case JS_TAG_EXCEPTION: return val;
    default: break;
  }
  // skipped: functions, undefined, symbols, big decimals, internal kinds
  JS_FreeValue(ctx, val);
  return JS_UNDEFINED;
exception:
  JS_FreeValue(ctx, val);
  return JS_EXCEPTION;
}

// Returns 1 when the name is blocked, 0 when not and -1 on an exception. An unscopables value that
// is not an object blocks nothing.
int js_has_unscopable(JSContext* ctx, JSValueConst obj, JSAtom atom) {
  JSValue arr = JS_GetProperty(ctx, obj, JS_ATOM_Symbol_unscopables);
  if (JS_IsException(arr)) return -1;
  int ret = 0;
  if (JS_IsObject(arr)) {
    JSValue val = JS_GetProperty(ctx, arr, atom);
    ret = JS_ToBoolFree(ctx, val);
  }
  JS_FreeValue(ctx, arr);
  return ret;
}

// A defined Symbol.match decides alone: a regular expression whose property is false counts as
// none, and a plain object with a true one counts as one. The internal class is asked only when
// the property is undefined.
int js_is_regexp(JSContext* ctx, JSValueConst obj) {
  if (!JS_IsObject(obj)) return 0;
  JSValue m = JS_GetProperty(ctx, obj, JS_ATOM_Symbol_match);
  if (JS_IsException(m)) return -1;
  if (!JS_IsUndefined(m)) return JS_ToBoolFree(ctx, m);
  return js_get_regexp(ctx, obj, false) != nullptr;
}

// The counter is element 0 of an array shared by the callbacks of one combinator. The result is 1
// when the new count is zero: with addend -1, a count of 2 gives 0 and a count of 1 gives 1. An
// exception gives -1, so callers cannot treat the result as a plain truth value.
int remainingElementsCount_add(JSContext* ctx, JSValueConst resolve_element_env, int addend) {
  JSValue val = JS_GetPropertyUint32(ctx, resolve_element_env, 0);
  if (JS_IsException(val)) return -1;
  int remaining;
  if (JS_ToInt32Free(ctx, &remaining, val)) return -1;
  remaining += addend;
  if (JS_SetPropertyUint32(ctx, resolve_element_env, 0, JS_NewInt32(ctx, remaining)) < 0) return -1;
  return remaining == 0;
}
