// The object operations of the interpreter that the rest of the engine
// calls (js_interp_object.cpp): apply, instanceof, the copy of data
// properties and the native-function test.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// apply: magic 0 call, 1 construct (argv[0] is the new-target), 2 call
// refusing a missing argument list.
JSValue js_function_apply(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
int js_instanceof(JSContext* ctx, JSValueConst val, JSValueConst obj);
int js_ordinary_instanceof(JSContext* ctx, JSValueConst val, JSValueConst obj);
// Remembers in the code of the script function f (its instanceof fields)
// that a function of f's identity reads the built-in Symbol.hasInstance from
// its prototype, as a property that can neither change nor go, and its own
// "prototype" as a data property, when both hold; else leaves them.
void js_instanceof_remember(JSObject* f);

// Copies the own enumerable properties of source that excluded does not
// have (definitions, or writes with setprop).
int JS_CopyDataProperties(JSContext* ctx, JSValueConst target, JSValueConst source, JSValueConst excluded,
                          bool setprop);
// A native function object with that entry point and magic.
bool js_is_cfunction(JSContext* ctx, JSValueConst val, const void* func, int magic);
