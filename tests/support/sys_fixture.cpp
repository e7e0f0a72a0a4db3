/*
 * Runs script bodies in a host and hands back their result as text. The constructor sets up the
 * mask, folder and module, run wraps a body in an async function and polls it through pump, and
 * the destructor undoes the setup. Script and C++ meet in two script globals, __done and __out,
 * which successive runs on one host reuse.
 */
#include "tests/support/sys_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/uv/sys_module.h"
#include "tests/support/programs.h"
#include "tests/support/run_until.h"

namespace dravin_test {

// The mask is in place before the module is created. If mkdtemp fails, dir stays empty and the
// destructor removes no folder.
sys_host::sys_host(uint32_t mask, const std::string& doc_url) : saved_mask_(tool::runtime_features) {
  url = doc_url;
  tool::runtime_features = mask;
  char templ[] = "/tmp/dravin-sys-XXXXXX";
  if (mkdtemp(templ)) dir = templ;
  dvjs::sys_module_create(context, "@sys");
}

sys_host::~sys_host() {
  // what the script still waits for is let go of, as a closing document does
  dvjs::sys_let_go_of_context(context);
  // a script's handles close on the next loop pass
  run_for(tool::async::dispatch::current(), 20);
  // Restored only after the loop has run, so that handles closing there still see the test's mask.
  tool::runtime_features = saved_mask_;
  if (!dir.empty()) shell_text("rm -rf '" + dir + "'");
}

void sys_host::pump() {
  JSContext* c = nullptr;
  // Ends when no job is left, and also when a job throws.
  while (JS_ExecutePendingJob(JS_GetRuntime(context), &c) > 0) {
  }
  tool::async::dispatch::current()->drain();
  tool::async::dispatch::current()->run_task();
}

// A body that returns nothing gives "undefined". The script sets __done after it has stored __out,
// so the text is ready once the poll sees true.
std::string sys_host::run(const std::string& body, int limit_ms) {
  static int serial = 0;
  const std::string code =
      "import * as sys from '@sys';\n"
      "const fs = sys.fs, dir = " +
      std::string("'") + dir +
      "';\n"
      "globalThis.__done = false;\n"
      "(async () => {\n" +
      body +
      "\n})().then(v => { globalThis.__out = String(v); },\n"
      "  e => { globalThis.__out = 'throw: ' + (e && e.errno !== undefined ? e.errno + ' ' + e.message : String(e)); "
      "})\n"
      "  .finally(() => { globalThis.__done = true; });\n";
  const std::string started = eval_module(code, "sys_case_" + std::to_string(++serial) + ".js");
  if (started != "ok") return started;
  const bool finished = run_until(
      tool::async::dispatch::current(),
      [this] {
        pump();
        return eval("globalThis.__done") == "true";
      },
      limit_ms);
  return finished ? eval("globalThis.__out") : "timeout";
}

std::string shell_text(const std::string& command) {
  std::string out;
  program_output(command, out);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace dravin_test
