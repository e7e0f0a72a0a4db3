// Generators (js_builtin_generator.cpp): the resume kinds the code after a
// yield dispatches on and the constructors of the function kinds.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// the resume kinds that the code after a yield dispatches on
enum { JS_RESUME_NEXT, JS_RESUME_RETURN, JS_RESUME_THROW };
// GeneratorFunction (magic 1), AsyncFunction (2), AsyncGeneratorFunction (3):
// the Function constructor's entry point under that name, with the Function
// constructor as prototype
JSValue js_new_function_kind_ctor(JSContext* ctx, const char* name, int magic);
