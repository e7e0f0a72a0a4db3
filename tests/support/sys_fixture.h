// Test support of the "@sys" module: a script host with the module under
// its name, the runtime feature mask set for the test's lifetime, a fresh
// temporary folder, and a runner that evaluates an asynchronous module body
// and drives the dispatcher and the script jobs until it has finished.
#pragma once

#include <cstdint>
#include <string>

#include "engine/html/view/html_view.h"
#include "tests/support/xdomjs_fixture.h"

namespace dravin_test {

class sys_host : public test_host {
 public:
  // `mask` becomes the runtime feature mask; `doc_url` the document URL
  // that decides whether the context is trusted.
  explicit sys_host(uint32_t mask = 15, const std::string& doc_url = "file:///app/index.htm");
  ~sys_host() override;

  // Runs `body` as the body of an async function in a module that imported
  // "@sys" as `sys` (with `fs` bound when present) and `dir` (the temporary
  // folder); the text of what it returns, or "throw: " and, for an "@sys"
  // error, its errno and message ("-4058 no such file or directory"), else
  // the exception's text. "timeout" when it did not finish in time.
  std::string run(const std::string& body, int limit_ms = 10000);
  // Runs the engine's pending jobs and the dispatcher once.
  void pump();

  std::string dir;  // the temporary folder, removed with the host
  // The view the context loads through (none unless a test gives one).
  tool::handle<html::view> view;
  html::view* get_view() const override { return view.ptr(); }

 private:
  uint32_t saved_mask_;
};

// One body for sys_host::run and the text it must give.
struct sys_case {
  std::string body;
  std::string expected;
};
// Runs every case; a failure names the case's body.
template <size_t N> void run_sys_cases(sys_host& host, const sys_case (&cases)[N]) {
  for (const sys_case& c : cases) EXPECT_EQ(host.run(c.body), c.expected) << c.body;
}

// The standard output of a shell command without its last line feed.
std::string shell_text(const std::string& command);

}  // namespace dravin_test
