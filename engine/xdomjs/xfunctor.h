// The script class NativeFunctor: a callable object over a native
// `tool::native_functor_holder` that a tool::value carried into script.
// Each call converts its arguments to tool::value records (up to 8 in the
// call's own frame, more allocated), calls the holder and converts its
// result back; `this` and `new` make no difference.
//
// Scripts cannot make NativeFunctor objects: the published constructor
// refuses every call. A C++ exception thrown by the holder's call becomes
// a script InternalError; it never crosses the engine's frames.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_native_functor.h"

namespace dvjs {

// Registers NativeFunctor in the context (global constructor, configurable
// only).
void init_native_functor_class(JSContext* ctx);

// A new NativeFunctor object holding one reference to the holder; the
// exception marker when the class is not registered in the context's
// runtime or the object cannot be made.
JSValue native_functor_to_js(JSContext* ctx, tool::native_functor_holder* holder);

}  // namespace dvjs
