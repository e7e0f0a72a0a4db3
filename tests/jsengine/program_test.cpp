// Whole programs: the ledger program (classes, closures, recursion, string
// building) gives its known output, in process and through the dvjs_run
// tool.
#include <string>

#include "tests/jsengine/script_support.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::read_text_file;

std::string program_path(const char* name) { return std::string(DVJS_PROGRAMS_DIR) + "/" + name; }

using Program = jstest::script_fixture;

TEST_F(Program, LedgerGivesItsKnownOutput) {
  std::string src = read_text_file(program_path("ledger.js"));
  std::string expected = read_text_file(program_path("ledger.expected"));
  ASSERT_FALSE(src.empty()) << "tests/jsengine/programs/ledger.js not found";
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run(src), expected);
}

TEST(RunnerTool, RunsTheProgram) {
  const auto r = dravin_test::run_program({DVJS_RUN_PATH, program_path("ledger.js")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, read_text_file(program_path("ledger.expected")));
}

// Ordinary recursive code runs a few thousand levels deep: the runner gives
// scripts the thread's whole stack, and a call through a built-in costs only
// the frame it needs.
TEST(RunnerTool, OrdinaryRecursionRunsDeep) {
  static const struct {
    const char* src;
    const char* out;
  } cases[] = {
      // plain script recursion
      {"function r(n) { return n ? 1 + r(n - 1) : 0; } print(r(2500));", "2500\n"},
      // recursion through a built-in: join calls toString calls join
      {"var a = [], n = []; for (var i = 0; i < 300; i++) { a = [a, i]; n.push(i); }"
       " print(String(a) === ',' + n.join());",
       "true\n"},
      // and the budget still ends an endless recursion with a catchable error
      {"function f() { f(); } try { f(); } catch (e) { print(e.message); }", "stack overflow\n"},
  };
  for (const auto& c : cases) {
    const auto r = dravin_test::run_program({DVJS_RUN_PATH, "-e", c.src});
    EXPECT_EQ(r.status, 0) << c.src << r.err;
    EXPECT_EQ(r.out, c.out) << c.src;
  }
}

}  // namespace
