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

}  // namespace
