// The Reflect namespace object: the runtime's object operations as functions.
// Five of its entries are Object's functions called with magic 1 (which
// refuses primitives and answers booleans), apply is the interpreter's apply
// with magic 2.
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_object.h"
#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp_object.h"

// Exposes the engine's internal object operations to scripts as plain functions. The local
// handlers mostly follow one path: check that the target is an object, turn the key into an atom,
// run the internal operation, free the atom, then map the result. An internal result below zero
// means an exception is pending; otherwise zero or nonzero becomes false or true, so a refused
// operation is an answer rather than an error. The handlers share no state, and two static tables
// bind them to the global object when the realm is set up.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

// Drops the function from the arguments: for (f, self, list) argc 3 becomes 2 and argv + 1 starts
// at self. The guard keeps the count from going negative when no argument was passed.
static JSValue js_reflect_apply(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return js_function_apply(ctx, argv[0], argc > 1 ? argc - 1 : 0, argv + 1, 2);
}

static JSValue js_reflect_construct(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValueConst func = argv[0];
  JSValueConst new_target = func;
  // Tests the count, not the value, so an explicit undefined as third argument is rejected instead
  // of falling back to func.
  if (argc > 2) {
    new_target = argv[2];
    // checked before the argument list is built
    if (!JS_IsConstructor(ctx, new_target)) return JS_ThrowTypeError(ctx, "not a constructor");
  }
  uint32_t len;
  JSValue* tab = build_arg_list(ctx, &len, argv[1]);
  if (!tab) return JS_EXCEPTION;
  JSValue ret = JS_CallConstructor2(ctx, func, new_target, static_cast<int>(len), tab);
  // The list is owned here and is released whether the constructor returned or threw.
  free_arg_list(ctx, tab, len);
  return ret;
}

static JSValue js_reflect_deleteProperty(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // Comes before the key conversion, which can run script code through the key's toString.
  if (JS_VALUE_GET_TAG(argv[0]) != JS_TAG_OBJECT) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSAtom atom = JS_ValueToAtom(ctx, argv[1]);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  // With flags 0 a property that cannot be deleted gives 0, hence false, even for strict callers.
  int ret = JS_DeleteProperty(ctx, argv[0], atom, 0);
  JS_FreeAtom(ctx, atom);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

static JSValue js_reflect_get(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValueConst obj = argv[0];
  // A getter found on obj or its prototype chain runs with receiver as its this value.
  JSValueConst receiver = argc > 2 ? argv[2] : obj;
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSAtom atom = JS_ValueToAtom(ctx, argv[1]);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue ret = JS_GetPropertyInternal(ctx, obj, atom, receiver, false);
  JS_FreeAtom(ctx, atom);
  return ret;
}

static JSValue js_reflect_has(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  if (JS_VALUE_GET_TAG(argv[0]) != JS_TAG_OBJECT) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSAtom atom = JS_ValueToAtom(ctx, argv[1]);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  int ret = JS_HasProperty(ctx, argv[0], atom);
  JS_FreeAtom(ctx, atom);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

static JSValue js_reflect_ownKeys(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  if (JS_VALUE_GET_TAG(argv[0]) != JS_TAG_OBJECT) return JS_ThrowTypeErrorNotAnObject(ctx);
  // Without an enumerable-only flag, non-enumerable keys are listed too.
  return JS_GetOwnPropertyNames2(ctx, argv[0], JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK, JS_ITERATOR_KIND_KEY);
}

static JSValue js_reflect_set(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValueConst obj = argv[0];
  JSValueConst receiver = argc > 3 ? argv[3] : obj;
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSAtom atom = JS_ValueToAtom(ctx, argv[1]);
  if (atom == JS_ATOM_NULL) return JS_EXCEPTION;
  // The setter consumes the value while argv is only borrowed, hence the duplicate; it is taken
  // after the key conversion so that a failure there leaks nothing.
  int ret = JS_SetPropertyInternal(ctx, obj, atom, JS_DupValue(ctx, argv[2]), receiver, 0);
  JS_FreeAtom(ctx, atom);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

static JSValue js_reflect_setPrototypeOf(JSContext* ctx, JSValueConst, int, JSValueConst* argv) {
  // The final false turns a refusal, such as a non-extensible target, into 0 instead of an
  // exception.
  int ret = JS_SetPrototypeInternal(ctx, argv[0], argv[1], false);
  if (ret < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, ret);
}

// Must stay static: a function not yet read is represented by a pointer to its table entry.
static const JSCFunctionListEntry js_reflect_funcs[] = {
    JS_CFUNC_DEF("apply", 3, js_reflect_apply),
    JS_CFUNC_DEF("construct", 2, js_reflect_construct),
    JS_CFUNC_MAGIC_DEF("defineProperty", 3, js_object_defineProperty, 1),
    JS_CFUNC_DEF("deleteProperty", 2, js_reflect_deleteProperty),
    JS_CFUNC_DEF("get", 2, js_reflect_get),
    JS_CFUNC_MAGIC_DEF("getOwnPropertyDescriptor", 2, js_object_getOwnPropertyDescriptor, 1),
    JS_CFUNC_MAGIC_DEF("getPrototypeOf", 1, js_object_getPrototypeOf, 1),
    JS_CFUNC_DEF("has", 2, js_reflect_has),
    JS_CFUNC_MAGIC_DEF("isExtensible", 1, js_object_isExtensible, 1),
    JS_CFUNC_DEF("ownKeys", 1, js_reflect_ownKeys),
    JS_CFUNC_MAGIC_DEF("preventExtensions", 1, js_object_preventExtensions, 1),
    JS_CFUNC_DEF("set", 3, js_reflect_set),
    JS_CFUNC_DEF("setPrototypeOf", 2, js_reflect_setPrototypeOf),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Reflect", JS_PROP_CONFIGURABLE),
};

// Not enumerable, so a for-in over the global object skips it, though scripts may replace or
// delete it.
static const JSCFunctionListEntry js_reflect_obj[] = {
    JS_OBJECT_DEF("Reflect", js_reflect_funcs, countof(js_reflect_funcs), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE),
};

// Needs ctx->global_obj to exist already.
void js_init_reflect(JSContext* ctx) {
  JS_SetPropertyFunctionList(ctx, ctx->global_obj, js_reflect_obj, countof(js_reflect_obj));
}
