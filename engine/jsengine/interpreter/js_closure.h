// Closures (js_closure.cpp): function objects made from compiled functions
// with their closure variable references.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSFunctionBytecode;
struct JSStackFrame;
struct JSVarRef;

// A function object made from a compiled function (js_closure.cpp); takes
// over bfunc.
JSValue js_closure(JSContext* ctx, JSValue bfunc, JSVarRef** cur_var_refs, JSStackFrame* sf);

// Fills a new function object with the record (taken over) and its closure
// variables; on failure the object is released.
JSValue js_closure2(JSContext* ctx, JSValue func_obj, JSFunctionBytecode* b, JSVarRef** cur_var_refs, JSStackFrame* sf);
