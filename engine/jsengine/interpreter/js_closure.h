// Closures (js_closure.cpp): function objects made from compiled functions
// with their closure variable references.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSFunctionBytecode;
struct JSStackFrame;
struct JSVarRef;

// A function object made from a compiled function (js_closure.cpp); takes
// over bfunc. named_by (JS_ATOM_NULL for none) is the name an assignment or
// definition gives an anonymous function at once: the closure is made with
// it, as if renamed right after. Own properties, in order: "length", "name"
// (both configurable only), then for constructors a writable "prototype"
// made at its first read, for generators a writable "prototype" object.
// Costs: the first closure of each kind and layout defines its properties
// one by one; the next ones take its shape and fill their slots.
JSValue js_closure(JSContext* ctx, JSValue bfunc, JSVarRef** cur_var_refs, JSStackFrame* sf,
                   JSAtom named_by = JS_ATOM_NULL);

// Fills a new function object with the record (taken over) and its closure
// variables; on failure the object is released.
JSValue js_closure2(JSContext* ctx, JSValue func_obj, JSFunctionBytecode* b, JSVarRef** cur_var_refs, JSStackFrame* sf);
