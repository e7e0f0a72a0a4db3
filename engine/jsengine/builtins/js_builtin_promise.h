// Promises (js_builtin_promise.cpp): the services other built-ins call.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// Promise.resolve (magic 0) / Promise.reject (magic 1) with `this` as the
// constructor: a promise of that constructor for argv[0]
JSValue js_promise_resolve(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
// Attaches handlers[2] to a Promise object; their outcome settles cap[2]
// (either may be undefined: the outcome is then dropped). 0 or -1.
int js_promise_add_reactions(JSContext* ctx, JSValueConst promise, JSValueConst* handlers, JSValueConst* cap);
// Rejects a pending Promise object with the reason.
void js_promise_reject_with(JSContext* ctx, JSValueConst promise, JSValueConst reason);
