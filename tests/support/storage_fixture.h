// Test support for the script storage: a runtime and a context prepared as
// the script runner prepares them (print, gc), with the module "@storage",
// a temporary folder, the standard error stream captured around each
// script, where the storage prints its database errors, and the engine's
// traces (tool::debug_printf), where it says what a collection freed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/jsengine/dvjs_engine.h"
#include "tests/support/objstore_fault_file.h"
#include "tests/support/objstore_helpers.h"

namespace storage_test {

class storage_script_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs a module text (it may import "@storage"); "" on success, else the
  // first line of the uncaught error ("Name: message").
  std::string run(const std::string& module_text);
  // Runs global code (its completion value's text in *value); "" on
  // success, else the whole description of what it threw, its stack too.
  std::string script(const std::string& text, std::string* value = nullptr);
  // Makes a fresh runtime and context, as a new run of a program would.
  void restart();
  // Opens a writable storage over a memory disk (a page pool of poolBytes;
  // 0: the default) as the global `name`; an open that fails fails the test.
  void bind_storage(const char* name, const std::shared_ptr<objstore_test::fault_disk>& disk, size_t poolBytes = 0);

  // What print() wrote, what went to the standard error stream, and the
  // engine's traces (as UTF-8), since the last clear.
  std::string out, err, traces;
  void clear() {
    out.clear();
    err.clear();
    traces.clear();
  }

  objstore_test::temp_dir dir;
  std::string path(const std::string& name) const { return dir.file(name); }

  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;

 private:
  void open_context();
  void close_context();
  std::string leaks;
};

// Runs f with the standard error stream going to a string.
std::string capture_stderr(const std::function<void()>& f);

// Prepares a context as the script runner does (print writes to *out, gc
// collects) and adds "@storage"; 0 on success.
int setup_script_context(JSContext* ctx, std::string* out);
// Runs a module text, then the jobs it left; "" on success, else the first
// line of the uncaught error ("Name: message").
std::string run_module(JSContext* ctx, const std::string& module_text);

}  // namespace storage_test
