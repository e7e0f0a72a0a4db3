// The eval entry (js_eval.cpp): evaluation of a value, of a function
// constructor's text, and the global eval function.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// A string is compiled and run as "<input>"; any other value is returned.
// Direct eval: JS_EVAL_TYPE_DIRECT with the scope index of the call.
JSValue JS_EvalObject(JSContext* ctx, JSValueConst this_obj, JSValueConst val, int flags, int scope_idx);
// Evaluates the text of one function expression in parentheses made by the
// Function constructors: its parameter list must end with the ")" at byte
// params_end and its body with the "}" at byte body_end (SyntaxError
// otherwise).
JSValue js_eval_function_text(JSContext* ctx, const char* input, size_t input_len, size_t params_end, size_t body_end);
// The global eval function: indirect eval of its first argument.
JSValue js_global_eval(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
