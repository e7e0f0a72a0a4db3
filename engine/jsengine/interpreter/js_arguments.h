// Arguments objects (js_arguments.cpp): the unmapped and mapped forms and the
// exotic behaviour of the mapped one.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSStackFrame;

// The arguments objects of a call's real arguments.
JSValue js_build_arguments(JSContext* ctx, int argc, JSValueConst* argv);
JSValue js_build_mapped_arguments(JSContext* ctx, int argc, JSValueConst* argv, JSStackFrame* sf, int arg_count);
// The exotic behaviour of class 8, installed by JS_NewRuntime2.
extern const JSClassExoticMethods js_arguments_exotic_methods;
