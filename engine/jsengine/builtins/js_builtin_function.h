// Function.prototype and the Error prototype pieces that other files use
// (js_builtin_function.cpp).
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// Function.prototype[Symbol.hasInstance]
JSValue js_function_hasInstance(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

// the error prototype table applied by the basic objects
extern const JSCFunctionListEntry js_error_proto_funcs[3];
