// Async functions, async generators and async-from-sync iterators
// (js_builtin_async.cpp): their prototypes, call handlers, finalizers and
// marks, registered by JS_InitPromise.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// the AsyncFunction, AsyncGenerator and async iterator prototypes (run by
// JS_InitPromise)
void js_init_async_prototypes(JSContext* ctx);

// the classes 49 to 57 that JS_InitPromise registers
void js_async_generator_finalizer(JSRuntime* rt, JSValue val);
void js_async_generator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
void js_async_from_sync_iterator_finalizer(JSRuntime* rt, JSValue val);
void js_async_from_sync_iterator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
JSValue js_async_function_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                               JSValueConst* argv, int flags);
JSValue js_async_function_resumer_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                                       JSValueConst* argv, int flags);
JSValue js_async_generator_function_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                                         JSValueConst* argv, int flags);

// The async-from-sync iterator of for-await over a sync iterable.
JSValue js_async_from_sync_iterator_new(JSContext* ctx, JSValueConst sync_iter);
