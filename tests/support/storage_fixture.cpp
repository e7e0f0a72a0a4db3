/*
 * Runs scripts in an engine context with the storage module, and collects standard error, traces
 * and leak reports as text for the tests. A context lives from open_context to close_context, and
 * restart puts a new one in place within the same test. Both ways of running a script return an
 * error text that is empty on success, and append what they wrote to standard error to err.
 */
#include "tests/support/storage_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/jsengine/storage/js_storage.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"
#include "tools/dvjs_run/dvjs_run_lib.h"

namespace storage_test {

std::string capture_stderr(const std::function<void()>& f) {
  // Text buffered earlier must leave before descriptor 2 is switched, or it would land in the
  // capture. The flush after f() does the same for the captured text before the switch back.
  std::fflush(stderr);
  char name[] = "/tmp/dravin-stderr-XXXXXX";
  const int fd = mkstemp(name);
  const int saved = dup(2);
  dup2(fd, 2);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(fd);
  // Opened anew by name, so reading starts at the beginning whatever the offset of the closed
  // descriptor was.
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  unlink(name);
  return text.str();
}

int setup_script_context(JSContext* ctx, std::string* out) {
  if (dvjs_run::setup_context(ctx, out) < 0) return -1;
  return js_storage_module_create(ctx, "@storage") ? 0 : -1;
}

// Pending jobs run only when the module itself succeeded, so the first failure is the one
// reported. Just its first line is kept: "TypeError: x" followed by a stack gives "TypeError: x",
// and a text without a newline stays whole.
std::string run_module(JSContext* ctx, const std::string& module_text) {
  std::string error;
  if (dvjs_run::run_module_text(ctx, module_text, "test.mjs", &error) == 0) error.clear();
  std::string jobs;
  if (error.empty() && dvjs_run::drain_jobs(JS_GetRuntime(ctx), &jobs) < 0) error = jobs;
  return error.substr(0, error.find('\n'));
}

void storage_script_test::open_context() {
  // the engine's traces to `traces`, its warnings and errors where they go
  tool::set_debug_output(
      &traces, [](void* to, uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length) {
        if (subsystem == tool::DEBUG_ENGINE && severity == tool::DEBUG_INFO)
          *static_cast<std::string*>(to) += tool::to_utf8(tool::slice<char16_t>(text, length)).c_str();
        else
          tool::default_debug_output(nullptr, subsystem, severity, text, length);
      });
  // Installed before the runtime exists and removed after it is freed, so that leaks reported
  // during JS_FreeRuntime still reach the string.
  JS_SetDebugOutput([](void* opaque, const char* piece) { *static_cast<std::string*>(opaque) += piece; }, &leaks);
  rt = JS_NewRuntime();
  ctx = JS_NewContext(rt);
  ASSERT_EQ(setup_script_context(ctx, &out), 0);
}

// The context must go before its runtime. The null checks and resets let this run after an open
// that failed partway, and clearing leaks gives the next context an empty start.
void storage_script_test::close_context() {
  if (ctx) JS_FreeContext(ctx);
  if (rt) JS_FreeRuntime(rt);
  ctx = nullptr;
  rt = nullptr;
  JS_SetDebugOutput(nullptr, nullptr);
  tool::set_debug_output(nullptr, &tool::default_debug_output);
  EXPECT_EQ(leaks, "") << "the engine reported leaks";
  leaks.clear();
}

void storage_script_test::SetUp() { open_context(); }

void storage_script_test::TearDown() { close_context(); }

void storage_script_test::restart() {
  close_context();
  clear();
  open_context();
}

void storage_script_test::bind_storage(const char* name, const std::shared_ptr<objstore_test::fault_disk>& disk,
                                       size_t poolBytes) {
  JSValue s = js_storage_open_file(ctx, new objstore_test::fault_file(disk), true, poolBytes);
  ASSERT_FALSE(JS_IsException(s)) << "the storage does not open";
  JSValue global = JS_GetGlobalObject(ctx);
  // Takes over the reference to the storage object, so s is not freed here.
  JS_SetPropertyStr(ctx, global, name, s);
  JS_FreeValue(ctx, global);
}

std::string storage_script_test::run(const std::string& module_text) {
  std::string error;
  err += capture_stderr([&] { error = run_module(ctx, module_text); });
  return error;
}

// Unlike run(), this drains no pending jobs and returns the error text in full.
std::string storage_script_test::script(const std::string& text, std::string* value) {
  std::string error;
  err += capture_stderr([&] {
    if (dvjs_run::run_text(ctx, text, "script.js", 1, &error, value) == 0) error.clear();
  });
  return error;
}

}  // namespace storage_test
