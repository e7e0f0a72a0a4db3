// The Object functions that Reflect and the realm set-up share
// (js_builtin_object.cpp).
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// Object functions that Reflect (magic 1) and the realm set-up share.
JSValue js_object_getPrototypeOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_defineProperty(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_isExtensible(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_preventExtensions(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_getOwnPropertyDescriptor(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv,
                                           int magic);
JSValue js_object_seal(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int freeze_flag);

// Object.prototype.toString itself (Array.prototype.toString falls back on it).
JSValue js_object_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
