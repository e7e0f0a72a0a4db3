// A host in another language: api_python_host.py loads the engine's
// library with Python's ctypes and no header, finds each entry by its slot,
// gives a page native functions, runs the loop until the page closes its
// window and ends the engine, on a private X server. What a host of
// another language relies on holds: the table's version word and slot
// count, texts in UTF-16LE both ways, a native function's result reaching
// the script, a host exception becoming undefined in the script, the
// notification record's layout, and the loop and the end answering as
// documented. A sanitized library runs with the sanitizers' run-time
// libraries preloaded, as docs/EMBEDDING.md says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "sdk/include/dravin_api.h"
#include "tests/support/programs.h"
#include "tests/support/xvfb_server.h"

namespace {

class ApiPythonHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(320, 240);
    std::atexit([] { delete server; });
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
  }

  std::map<std::string, std::string> run() {
    std::vector<std::string> command{"/usr/bin/env", "DISPLAY=" + server->display()};
    if (*PYTHON_PRELOAD) {
      // The interpreter is no sanitized program: the runtimes come first,
      // and what the interpreter itself keeps at its exit is not reported.
      command.push_back(std::string("LD_PRELOAD=") + PYTHON_PRELOAD);
      command.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    command.insert(command.end(), {PYTHON_PROGRAM, PYTHON_HOST, ENGINE_LIBRARY});
    last = dravin_test::run_program(command);
    return dravin_test::named_lines(last.out);
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  dravin_test::program_run last;
};

TEST_F(ApiPythonHost, AHostWithoutTheHeadersRunsAPage) {
  auto a = run();
  ASSERT_EQ(last.status, 0) << last.out << last.err;
  const struct {
    const char* name;
    std::string value;
  } rows[] = {
      {"version", std::to_string(DV_API_VERSION)},
      {"table_version", std::to_string(DV_API_VERSION)},
      {"slots", std::to_string(DV_API_SLOTS)},
      {"value_size", std::to_string(DV_SIZE_VALUE)},
      {"set_host_add", "0"},
      {"set_host_throws", "0"},
      {"window", "1"},
      {"load", "1"},
      {"call", "1"},
      {"twice", "42"},  // the script called the host's function
      {"eval", "1"},
      {"text", "xundefined"},  // UTF-16 both ways; the host's exception is undefined in script
      {"run", "0"},            // the page's close ended the loop
      {"destroyed", "1"},      // the host callback read the record's code
      {"shutdown", "1"},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(a.count(r.name)) << r.name << " was not answered\n" << last.out << last.err;
    EXPECT_EQ(a[r.name], r.value) << r.name;
  }
  // The exception was the interpreter's to report; the engine said nothing.
  EXPECT_NE(last.err.find("a host exception"), std::string::npos) << last.err;
  EXPECT_EQ(last.err.find("Sanitizer"), std::string::npos) << last.err;
  EXPECT_EQ(last.err.find("runtime error"), std::string::npos) << last.err;
}

}  // namespace
