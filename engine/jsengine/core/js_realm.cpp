// Native function objects and the realm set-up: the basic objects of a raw
// context (the Object, Function, Error and Array prototypes, the native error
// prototypes and the initial shape of arrays), the base objects and
// JS_NewContext with its installers in their fixed order.
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/builtins/js_builtin_function.h"
#include "engine/jsengine/builtins/js_builtin_object.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/compiler/js_eval.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

int js_function_set_properties(JSContext* ctx, JSValueConst func_obj, JSAtom name, int len) {
  if (JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_length, JS_NewInt32(ctx, len), JS_PROP_CONFIGURABLE) < 0) return -1;
  JSValue name_val = JS_AtomToString(ctx, name);
  if (JS_IsException(name_val)) return -1;
  return JS_DefinePropertyValue(ctx, func_obj, JS_ATOM_name, name_val, JS_PROP_CONFIGURABLE);
}

JSValue JS_NewCFunction3(JSContext* ctx, JSCFunction* func, const char* name, int length, JSCFunctionEnum cproto,
                         int magic, JSValueConst proto_val) {
  JSValue func_obj = JS_NewObjectProtoClass(ctx, proto_val, JS_CLASS_C_FUNCTION);
  if (JS_IsException(func_obj)) return func_obj;
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  p->u.cfunc.realm = JS_DupContext(ctx);
  p->u.cfunc.c_function.generic = func;
  // the kinds that read fixed arguments get them even when declared with a
  // smaller length, so no call reads past the caller's array
  int passed = length;
  switch (cproto) {
    case JS_CFUNC_setter:
    case JS_CFUNC_setter_magic:
    case JS_CFUNC_f_f: passed = max_int(passed, 1); break;
    case JS_CFUNC_f_f_f: passed = max_int(passed, 2); break;
    default: break;
  }
  p->u.cfunc.length = static_cast<uint8_t>(passed);
  p->u.cfunc.cproto = static_cast<uint8_t>(cproto);
  p->u.cfunc.magic = static_cast<int16_t>(magic);
  p->is_constructor = cproto == JS_CFUNC_constructor || cproto == JS_CFUNC_constructor_magic ||
                      cproto == JS_CFUNC_constructor_or_func || cproto == JS_CFUNC_constructor_or_func_magic;
  JSAtom name_atom = JS_NewAtom(ctx, name ? name : "");
  if (name_atom == JS_ATOM_NULL || js_function_set_properties(ctx, func_obj, name_atom, length) < 0) {
    JS_FreeAtom(ctx, name_atom);
    JS_FreeValue(ctx, func_obj);
    return JS_EXCEPTION;
  }
  JS_FreeAtom(ctx, name_atom);
  return func_obj;
}

JSValue JS_NewCFunction2(JSContext* ctx, JSCFunction* func, const char* name, int length, JSCFunctionEnum cproto,
                         int magic) {
  return JS_NewCFunction3(ctx, func, name, length, cproto, magic, ctx->function_proto);
}

JSValue JS_NewCFunctionData(JSContext* ctx, JSCFunctionData* func, int length, int magic, int data_len,
                            JSValueConst* data) {
  if (data_len < 0) data_len = 0;
  JSValue func_obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_C_FUNCTION_DATA);
  if (JS_IsException(func_obj)) return func_obj;
  JSDataFunctionRecord* s = static_cast<JSDataFunctionRecord*>(js_malloc(ctx, sizeof(*s) + data_len * sizeof(JSValue)));
  if (!s) {
    JS_FreeValue(ctx, func_obj);
    return JS_EXCEPTION;
  }
  s->func = func;
  s->length = static_cast<uint8_t>(length);
  s->data_len = data_len;
  s->magic = static_cast<int16_t>(magic);
  for (int i = 0; i < data_len; i++) s->data[i] = JS_DupValue(ctx, data[i]);
  JS_SetOpaque(func_obj, s);
  if (js_function_set_properties(ctx, func_obj, JS_ATOM_empty_string, length) < 0) {
    JS_FreeValue(ctx, func_obj);
    return JS_EXCEPTION;
  }
  return func_obj;
}

// Function.prototype itself: a function that answers undefined.
static JSValue js_function_proto(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

const char* const js_native_error_names[JS_NATIVE_ERROR_COUNT] = {
    "EvalError", "RangeError",    "ReferenceError", "SyntaxError",      "TypeError",
    "URIError",  "InternalError", "AggregateError", "Assertion failed",
};

void JS_AddIntrinsicBasicObjects(JSContext* ctx) {
  ctx->class_proto[JS_CLASS_OBJECT] = JS_NewObjectProto(ctx, JS_NULL);
  js_object_shape_renew(ctx);
  ctx->function_proto =
      JS_NewCFunction3(ctx, js_function_proto, "", 0, JS_CFUNC_generic, 0, ctx->class_proto[JS_CLASS_OBJECT]);
  ctx->class_proto[JS_CLASS_BYTECODE_FUNCTION] = JS_DupValue(ctx, ctx->function_proto);
  // Error.prototype with its members
  ctx->class_proto[JS_CLASS_ERROR] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_ERROR], js_error_proto_funcs,
                             static_cast<int>(sizeof(js_error_proto_funcs) / sizeof(js_error_proto_funcs[0])));

  for (int i = 0; i < JS_NATIVE_ERROR_COUNT; i++) {
    JSValue proto = JS_NewObjectProto(ctx, ctx->class_proto[JS_CLASS_ERROR]);
    if (!JS_IsException(proto)) {
      JSValue name = JS_NewAtomString(ctx, js_native_error_names[i]);
      if (!JS_IsException(name))
        JS_DefinePropertyValue(ctx, proto, JS_ATOM_name, name, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
      JS_DefinePropertyValue(ctx, proto, JS_ATOM_message, JS_AtomToString(ctx, JS_ATOM_empty_string),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    }
    ctx->native_error_proto[i] = proto;
  }

  // Array.prototype is itself an array
  ctx->class_proto[JS_CLASS_ARRAY] = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_OBJECT], JS_CLASS_ARRAY);
  ctx->array_shape = js_new_shape2(ctx, get_proto_obj(ctx->class_proto[JS_CLASS_ARRAY]), JS_PROP_INITIAL_HASH_SIZE, 1);
  if (ctx->array_shape &&
      add_shape_property(ctx, &ctx->array_shape, nullptr, JS_ATOM_length, JS_PROP_WRITABLE | JS_PROP_LENGTH)) {
    js_free_shape(ctx->rt, ctx->array_shape);
    ctx->array_shape = nullptr;
  }
}

#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

JSValue js_iterator_proto_iterator(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return JS_DupValue(ctx, this_val);
}

// The getter of Function.prototype.caller and .arguments: undefined for an
// ordinary non-strict script function (one that carries a "prototype"
// property), the "invalid property access" TypeError for anything else.
static JSValue js_function_proto_caller(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  if (JS_VALUE_GET_TAG(this_val) == JS_TAG_OBJECT) {
    JSObject* p = JS_VALUE_GET_OBJ(this_val);
    if (p->class_id == JS_CLASS_BYTECODE_FUNCTION) {
      JSFunctionBytecode* b = p->u.func.function_bytecode;
      if (b && !(b->js_mode & JS_MODE_STRICT) && b->has_prototype) return JS_UNDEFINED;
    }
  }
  return JS_ThrowTypeError(ctx, "invalid property access");
}

static const JSCFunctionListEntry js_iterator_proto_funcs[] = {
    JS_CFUNC_DEF("[Symbol.iterator]", 0, js_iterator_proto_iterator),
};

// The global functions and values (the functions are in
// js_builtin_global.cpp), in this order.
static const JSCFunctionListEntry js_global_funcs[] = {
    JS_CFUNC_DEF("parseInt", 2, js_global_parseInt),
    JS_CFUNC_DEF("parseFloat", 1, js_global_parseFloat),
    JS_CFUNC_DEF("isNaN", 1, js_global_isNaN),
    JS_CFUNC_DEF("isFinite", 1, js_global_isFinite),
    JS_CFUNC_MAGIC_DEF("decodeURI", 1, js_global_decodeURI, 0),
    JS_CFUNC_MAGIC_DEF("decodeURIComponent", 1, js_global_decodeURI, 1),
    JS_CFUNC_MAGIC_DEF("encodeURI", 1, js_global_encodeURI, 0),
    JS_CFUNC_MAGIC_DEF("encodeURIComponent", 1, js_global_encodeURI, 1),
    JS_CFUNC_DEF("escape", 1, js_global_escape),
    JS_CFUNC_DEF("unescape", 1, js_global_unescape),
    JS_PROP_DOUBLE_DEF("Infinity", 1.0 / 0.0, 0),
    JS_PROP_DOUBLE_DEF("NaN", 0.0 / 0.0, 0),
    JS_PROP_UNDEFINED_DEF("undefined", 0),
    JS_CFUNC_DEF("__date_clock", 0, js_global_date_clock),
};

// The names of Array.prototype[Symbol.unscopables], in this order.
static const char* const js_array_unscopables[] = {
    "copyWithin",    "entries", "fill",    "find",     "findIndex", "findLast",
    "findLastIndex", "flat",    "flatMap", "includes", "keys",      "values",
};

static void js_init_array_unscopables(JSContext* ctx) {
  JSValue obj = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(obj)) return;
  for (const char* name : js_array_unscopables) JS_DefinePropertyValueStr(ctx, obj, name, JS_TRUE, JS_PROP_C_W_E);
  JS_DefinePropertyValue(ctx, ctx->class_proto[JS_CLASS_ARRAY], JS_ATOM_Symbol_unscopables, obj, JS_PROP_CONFIGURABLE);
}

static void JS_InitBaseObjects(JSContext* ctx) {
  // the thrower, the caller/arguments accessors of Function.prototype;
  // the thrower is frozen
  ctx->throw_type_error = JS_NewCFunction(ctx, js_throw_type_error, "", 0);
  JSValue caller = JS_NewCFunction(ctx, js_function_proto_caller, "", 0);
  JS_DefineProperty(ctx, ctx->function_proto, JS_ATOM_caller, JS_UNDEFINED, caller, ctx->throw_type_error,
                    JS_PROP_HAS_GET | JS_PROP_HAS_SET | JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE);
  JS_DefineProperty(ctx, ctx->function_proto, JS_ATOM_arguments, JS_UNDEFINED, caller, ctx->throw_type_error,
                    JS_PROP_HAS_GET | JS_PROP_HAS_SET | JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE);
  JS_FreeValue(ctx, caller);
  JS_FreeValue(ctx, js_object_seal(ctx, JS_UNDEFINED, 1, &ctx->throw_type_error, 1));

  // the global object (the object of the global lexical bindings is made
  // with the context)
  ctx->global_obj = JS_NewObject(ctx);

  // Object, Function.prototype's table, Function, Error and the native
  // errors
  js_init_object(ctx);
  js_init_function_and_errors(ctx);

  // %IteratorPrototype%
  ctx->iterator_proto = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->iterator_proto, js_iterator_proto_funcs, countof(js_iterator_proto_funcs));

  // Array.prototype's table and the Array constructor
  js_init_array(ctx);
  // Array.prototype[Symbol.unscopables]
  js_init_array_unscopables(ctx);
  // array_proto_values = Array.prototype.values
  js_init_array_values(ctx);
  // the Array Iterator prototype
  js_init_array_iterator(ctx);

  // the global functions and values
  JS_SetPropertyFunctionList(ctx, ctx->global_obj, js_global_funcs, countof(js_global_funcs));

  // Number and Boolean
  js_init_number_boolean(ctx);

  // String and the String Iterator prototype
  js_init_string(ctx);

  // the random seed and Math
  js_init_math(ctx);

  // Reflect
  js_init_reflect(ctx);
  // Symbol and the well-known symbols
  js_init_symbol(ctx);

  // the Generator prototype, GeneratorFunction and its prototype
  js_init_generator_prototypes(ctx);

  // eval
  ctx->eval_obj = JS_NewCFunction(ctx, js_global_eval, "eval", 1);
  JS_DefinePropertyValue(ctx, ctx->global_obj, JS_ATOM_eval, JS_DupValue(ctx, ctx->eval_obj),
                         JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  // globalThis
  JS_DefinePropertyValue(ctx, ctx->global_obj, JS_ATOM_globalThis, JS_DupValue(ctx, ctx->global_obj),
                         JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  // the JSX accessors
  js_add_jsx_global_accessors(ctx);
}

static void JS_InitEval(JSContext* ctx) { JS_AddIntrinsicEval(ctx); }

// A context with its intrinsic objects: the raw context ends with the basic
// objects; the installers follow in their fixed order. None reports failure:
// an allocation failure leaves a pending exception and an incomplete realm.
JSContext* JS_NewContext(JSRuntime* rt) {
  JSContext* ctx = JS_NewContextRaw(rt);
  if (!ctx) return nullptr;
  JS_InitBaseObjects(ctx);
  JS_InitDate(ctx);
  JS_InitEval(ctx);
  // String.prototype.normalize
  JS_InitStringNormalize(ctx);
  // RegExp
  JS_InitRegExp(ctx);
  // JSON
  JS_InitJSON(ctx);
  // Proxy
  JS_InitProxy(ctx);
  // Map, Set, WeakMap, WeakSet
  JS_InitMapSet(ctx);
  // ArrayBuffer, SharedArrayBuffer, the typed arrays and DataView
  JS_InitTypedArrays(ctx);
  // Promise, AsyncFunction, the async iterator prototypes, AsyncGenerator
  JS_InitPromise(ctx);
  // BigInt
  JS_InitBigInt(ctx);
  // BigFloat, BigFloatEnv, BigDecimal and Operators are the host's: its
  // script-context set-up calls JS_InitBigFloat, JS_InitBigDecimal and
  // JS_InitOperators, in that order, and then turns math mode on.
  return ctx;
}
