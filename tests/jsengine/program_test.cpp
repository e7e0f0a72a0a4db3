// Whole programs: the ledger program (classes, closures, recursion, string
// building) gives its known output, in process and through the dvjs_run
// tool, and the tool reports an uncaught error with its backtrace.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/jsengine/script_support.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string program_path(const char* name) { return std::string(DVJS_PROGRAMS_DIR) + "/" + name; }

// Runs a command; its standard output and the exit status.
std::string run_command(const std::string& cmd, int* status) {
  FILE* f = popen(cmd.c_str(), "r");
  std::string out;
  if (!f) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  int st = pclose(f);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

using Program = jstest::script_fixture;

TEST_F(Program, LedgerGivesItsKnownOutput) {
  std::string src = read_file(program_path("ledger.js"));
  std::string expected = read_file(program_path("ledger.expected"));
  ASSERT_FALSE(src.empty()) << "tests/jsengine/programs/ledger.js not found";
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run(src), expected);
}

TEST(RunnerTool, RunsTheProgram) {
  int status;
  std::string out = run_command(std::string(DVJS_RUN_PATH) + " " + program_path("ledger.js"), &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, read_file(program_path("ledger.expected")));
}

TEST(RunnerTool, UncaughtErrorExitsWithBacktrace) {
  int status;
  std::string err = run_command(std::string(DVJS_RUN_PATH) +
                                    " --line 10 -e 'function f() {\n  missing();\n}\nprint(1);\nf();' 2>&1",
                                &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err,
            "1\n"
            "Uncaught ReferenceError: 'missing' is not defined\n"
            "    at f (<cmdline>:11)\n"
            "    at <script> (<cmdline>:14)\n\n");
}

TEST(RunnerTool, UsageErrors) {
  int status;
  run_command(std::string(DVJS_RUN_PATH) + " 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
  run_command(std::string(DVJS_RUN_PATH) + " /nonexistent/file.js 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
}

}  // namespace
