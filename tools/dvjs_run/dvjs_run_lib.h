// The script runner's engine side, shared by the dvjs_run tool and the
// tests: a context prepared for running scripts, the print function, the
// evaluation of a text, the job queue and the text of an uncaught error.
#pragma once

#include <cstddef>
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
// when it has one, with the column after the line of a syntax error's
// place), the string form of any other value.
std::string describe_exception(JSContext* ctx, JSValueConst exc);

// Runs a script text (it needs no terminating zero) with the first line
// number given; 0 on success, -1 after an uncaught exception, whose
// description is stored in *error. The completion value's string form goes
// to *value when value is not null.
int run_text(JSContext* ctx, const std::string& text, const char* filename, int first_line, std::string* error,
             std::string* value = nullptr);

// Runs a module text as the root of a module graph (first line 1): its
// imports load through the file loader installed by use_file_modules.
// 0 on success, -1 with the description in *error.
int run_module_text(JSContext* ctx, const std::string& text, const char* filename, std::string* error);

// Installs the module loader of the runner on the runtime: a module name is
// normalised against the importing module's folder ("./x.mjs", "../y.mjs");
// only names that are paths (beginning with "/", "./" or "../", or already
// resolved against a folder) are read from the file system, anything else is
// ReferenceError "could not load module '<name>'". Only regular files are
// read (a directory or a device is that ReferenceError too), and at most
// max_module_bytes of one (RangeError "module '<name>' is too large").
void use_file_modules(JSRuntime* rt);
// Lets scripts use the calling thread's whole stack (less the margin the
// engine keeps) instead of the engine's default budget.
void use_thread_stack(JSRuntime* rt);
// The largest module file the loader reads.
constexpr size_t max_module_bytes = size_t(64) << 20;

// Runs pending jobs until none is left; -1 with the description of the
// first job that threw.
int drain_jobs(JSRuntime* rt, std::string* error);

}  // namespace dvjs_run
