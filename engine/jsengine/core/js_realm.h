// The realm set-up (js_realm.cpp): native function objects, the installers
// JS_NewContext runs in their fixed order (each defined in its family's
// file), the functions of the global table and the names of the native
// errors. An installer runs once per context, after the basic objects it
// builds on; it defines what it installs with the definition operations.
#pragma once

#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- native function objects and the basic objects (js_realm.cpp) -----------------------------

void JS_AddIntrinsicBasicObjects(JSContext* ctx);
JSValue JS_NewCFunction3(JSContext* ctx, JSCFunction* func, const char* name, int length, JSCFunctionEnum cproto,
                         int magic, JSValueConst proto_val);
int js_function_set_properties(JSContext* ctx, JSValueConst func_obj, JSAtom name, int len);
// The [Symbol.iterator] / [Symbol.asyncIterator] of the iterator prototypes:
// returns this.
JSValue js_iterator_proto_iterator(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// the names of the native errors in index order
extern const char* const js_native_error_names[JS_NATIVE_ERROR_COUNT];

// ---- the installers, each in its family's file ------------------------------------------------

// Object, Function with the Error constructors, Reflect and Symbol; the base
// objects' steps of each family are in the family's file.
void js_init_object(JSContext* ctx);
void js_init_function_and_errors(JSContext* ctx);
void js_init_reflect(JSContext* ctx);
void js_init_symbol(JSContext* ctx);
// Array.prototype's table and the Array constructor; array_proto_values;
// the Array Iterator prototype (all installed with the base objects)
void js_init_array(JSContext* ctx);
void js_init_array_values(JSContext* ctx);
void js_init_array_iterator(JSContext* ctx);
// Number and Boolean (installed with the base objects)
void js_init_number_boolean(JSContext* ctx);
// the random seed, then the global Math (installed with the base objects)
void js_init_math(JSContext* ctx);
// String and the String Iterator prototype, installed with the base objects
// (js_builtin_string.cpp)
void js_init_string(JSContext* ctx);
// String.prototype.normalize, installed after Date and eval
void JS_InitStringNormalize(JSContext* ctx);
// the Generator and GeneratorFunction prototypes and the call handler of
// generator functions, installed with the base objects
void js_init_generator_prototypes(JSContext* ctx);
void JS_InitProxy(JSContext* ctx);
void JS_InitJSON(JSContext* ctx);
// the Date constructor and Date.prototype (js_builtin_date.cpp)
void JS_InitDate(JSContext* ctx);
// RegExp, its prototype and the match iterator prototype; the compiler hook
// for literals (js_builtin_regexp.cpp, js_builtin_regexp_symbol.cpp)
void JS_InitRegExp(JSContext* ctx);
// Map, Set, WeakMap, WeakSet and the two collection iterator prototypes
void JS_InitMapSet(JSContext* ctx);
// ArrayBuffer, SharedArrayBuffer, %TypedArray%, the eleven typed arrays, DataView
void JS_InitTypedArrays(JSContext* ctx);
// Promise and the classes 49 to 57 (async functions and generators)
void JS_InitPromise(JSContext* ctx);
// BigInt (js_builtin_bigint.cpp)
void JS_InitBigInt(JSContext* ctx);

// ---- the functions of the global table (js_builtin_global.cpp) --------------------------------

JSValue js_global_parseInt(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_parseFloat(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_isNaN(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_isFinite(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// magic 0: decodeURI / encodeURI, magic 1: the Component forms
JSValue js_global_decodeURI(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_global_encodeURI(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_global_escape(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_unescape(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// __date_clock: microseconds since 1970 with millisecond resolution
JSValue js_global_date_clock(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
