// The conformance-suite runner's engine side: a realm prepared for tests
// (print, $262), the evaluation of harness files and the run of one test.
#pragma once

#include <string>

#include "engine/jsengine/dvjs_engine.h"
#include "tools/test262/t262_baseline.h"
#include "tools/test262/t262_meta.h"

namespace t262 {

// One runtime with one context prepared for tests. print(...) appends its
// line to `output`; $262 is defined on the global object.
struct test_realm {
  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
  std::string output;
};

// Creates the runtime and its first realm; false with a message on failure.
// A memory limit of zero means none.
bool new_realm(test_realm* realm, size_t memory_limit, std::string* error);
void free_realm(test_realm* realm);

// Evaluates a harness file as non-strict global code.
bool eval_harness(test_realm* realm, const std::string& text, const std::string& name, std::string* error);

// Runs a test source in the realm (its harness files already evaluated) in
// the given mode, as its metadata says: negative tests must throw the named
// error at the named phase, async tests must print the completion line after
// the pending jobs ran. `path` is the test's file name (the module loader
// resolves "./" specifiers beside it).
mode_result run_test(test_realm* realm, const test_meta& meta, const std::string& source, const std::string& path,
                     run_mode mode);

}  // namespace t262
