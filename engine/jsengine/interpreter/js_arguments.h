// Arguments objects (js_arguments.cpp): the unmapped and mapped forms and the
// exotic behaviour of the mapped one.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSStackFrame;
struct JSInterpFrame;

// The arguments objects of a call's real arguments.
JSValue js_build_arguments(JSContext* ctx, int argc, JSValueConst* argv);
JSValue js_build_mapped_arguments(JSContext* ctx, int argc, JSValueConst* argv, JSStackFrame* sf, int arg_count);

// Frames whose function makes no arguments object until a use needs one
// (compiler/js_frame_arguments.h): `slot` is the frame's local that then
// holds the object, undefined before. The object made late is the one the
// function would have made at its entry, as nothing could have changed it:
// mapped elements read the parameters' current values, the unmapped form's
// parameters are never written.
// arguments[key] when the fast read (an int32 below the count, no object)
// does not apply: the object is made if need be and read; takes the key.
JSValue js_frame_argument_read(JSContext* ctx, JSInterpFrame* sf, JSValue* slot, JSValue key);
// The method call ops[0].<ops[1]>(ops[2], arguments), the operands
// borrowed: with ops[1] the built-in Function.prototype.apply and ops[0] a
// function, ops[0] is called with the frame's values and apply's own frame
// on the frame list, as apply would; otherwise the object is made and the
// call goes the general way. The frame's running position is the
// instruction's operand.
JSValue js_frame_arguments_apply(JSContext* ctx, JSInterpFrame* sf, JSValue* slot, JSValueConst* ops);
// The exotic behaviour of class 8, installed by JS_NewRuntime2.
extern const JSClassExoticMethods js_arguments_exotic_methods;
