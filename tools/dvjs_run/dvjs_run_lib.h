// The script runner's engine side, shared by the dvjs_run tool and the
// tests: a context prepared for running scripts, the print function, the
// evaluation of a text, the job queue and the text of an uncaught error.
#pragma once

#include <string>

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs_run {

// Prepares a new context for scripts: a global object and the object of
// top-level lexical bindings when the context has none yet, the compiler as
// its evaluator, the global `eval` (kept for direct eval), the thrower of
// strict arguments objects, and the runner's globals: print(...) writes its
// arguments, each converted to a string and separated by one space, and a
// line feed to *out (standard output when out is null); gc() runs the
// cycle collector.
int setup_context(JSContext* ctx, std::string* out);

// "Name: message" of an error object (its "stack" on the following lines
// when it has one), the string form of any other value.
std::string describe_exception(JSContext* ctx, JSValueConst exc);

// Runs a script text (it needs no terminating zero) with the first line
// number given; 0 on success, -1 after an uncaught exception, whose
// description is stored in *error. The completion value's string form goes
// to *value when value is not null.
int run_text(JSContext* ctx, const std::string& text, const char* filename, int first_line, std::string* error,
             std::string* value = nullptr);

// Runs pending jobs until none is left; -1 with the description of the
// first job that threw.
int drain_jobs(JSRuntime* rt, std::string* error);

}  // namespace dvjs_run
