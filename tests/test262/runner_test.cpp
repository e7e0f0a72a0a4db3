// The runner as a whole over a small suite of its own (fixture/): modes,
// negative tests, async tests, skips, the time limit, $262, the baseline
// round trip and samples.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/programs.h"

namespace {

struct run_output {
  int status = -1;
  std::string text;
  bool has_line(const std::string& prefix) const {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
      if (line.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  std::string last_line() const {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t.substr(t.rfind('\n') + 1);
  }
};

class T262Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("t262_runner_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    baseline_ = (dir_ / "baseline.txt").string();
    reasons_ = (dir_ / "reasons.txt").string();
    std::ofstream(reasons_) << "test/language/negative  wrong phases are the fixture's point\n";
    run_once_ = (dir_ / "run_once.txt").string();
    std::ofstream(run_once_) << "";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  run_output run(const std::string& extra) {
    std::string cmd = std::string(T262_RUN_PATH) + " --root " T262_FIXTURE_DIR " --jobs 2 --timeout 2" +
                      " --skip-features " T262_FIXTURE_DIR "/features_skip.txt --baseline " + baseline_ +
                      " --reasons " + reasons_ + " --run-once " + run_once_ + " " + extra + " 2>&1";
    run_output r;
    r.status = dravin_test::program_output(cmd, r.text);
    return r;
  }

  std::filesystem::path dir_;
  std::string baseline_, reasons_, run_once_;
};

}  // namespace

TEST_F(T262Runner, ClassifiesEveryKindOfTest) {
  std::ofstream(baseline_) << "";
  run_output r = run("");
  SCOPED_TRACE(r.text);
  EXPECT_EQ(r.status, 1);  // failures that the (empty) baseline does not list
  const char* new_failures[] = {
      "FAIL test/language/basics/fail.js:non-strict: ",
      "FAIL test/language/basics/fail.js:strict: ",
      "FAIL test/language/basics/sloppy-global.js:strict: ",
      "TIMEOUT test/language/basics/loop.js: ",
      "FAIL test/language/basics/async-silent.js: the async test did not signal completion",
      "FAIL test/language/negative/wrong-phase.js: expected SyntaxError at parse, the test compiled",
  };
  for (const char* f : new_failures) EXPECT_TRUE(r.has_line(f)) << f;
  EXPECT_FALSE(r.has_line("FAIL test/language/basics/sloppy-global.js:non-strict"));
  EXPECT_FALSE(r.has_line("FAIL test/built-ins/host/"));
  EXPECT_FALSE(r.has_line("FAIL test/language/negative/parse.js"));
  EXPECT_FALSE(r.has_line("FAIL test/language/negative/runtime.js"));
  // per directory two levels under test/, then the totals
  EXPECT_TRUE(r.has_line("built-ins/host ")) << "table row";
  EXPECT_TRUE(r.has_line("language/basics "));
  // passing: pass, only-strict, raw, includes, async-done, host, parse, runtime
  // and the module (through the loader, importing its fixture);
  // failing: fail, sloppy-global, loop, async-silent, wrong-phase;
  // skipped: the feature (fixtures are not tests)
  EXPECT_EQ(r.last_line(), "9 passed, 5 failed, 1 skipped");
}

TEST_F(T262Runner, BaselineRoundTrip) {
  std::ofstream(baseline_) << "test/language/basics/fail.js  arithmetic is wrong on purpose\n";
  run_output r = run("--update-baseline");
  EXPECT_EQ(r.status, 0) << r.text;
  std::ifstream in(baseline_);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(),
            "# Tests expected to fail: one per line, \"path\" (every mode it runs in) or\n"
            "# \"path:strict\" / \"path:non-strict\" (that mode only), then the reason.\n"
            "# Reasons for whole directories are in baseline_reasons.txt.\n"
            "test/language/basics/async-silent.js\n"
            "test/language/basics/fail.js  arithmetic is wrong on purpose\n"
            "test/language/basics/loop.js\n"
            "test/language/basics/sloppy-global.js:strict\n"
            "test/language/negative/wrong-phase.js\n");
  // three of the entries have neither their own reason nor a directory one
  r = run("");
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.has_line("3 baseline entries have no reason")) << r.text;
  EXPECT_FALSE(r.has_line("New failures"));

  // a listed test that passes is reported, and does not fail the run
  std::ofstream(baseline_, std::ios::app) << "test/language/basics/pass.js  was broken\n";
  r = run("test/language/basics/pass.js language/basics/fail.js");
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.has_line("PASS test/language/basics/pass.js")) << r.text;
  EXPECT_EQ(r.last_line(), "1 passed, 1 failed, 0 skipped");
}

// A test on the run-once list runs in the mode its flags need, once: the
// failure no longer names a mode, and an onlyStrict test still runs strict.
TEST_F(T262Runner, RunOnceListRunsOneMode) {
  std::ofstream(baseline_) << "";
  std::ofstream(run_once_) << "test/language/basics/fail.js  fails alike in both modes\n"
                              "test/language/basics/only-strict.js  strict by its flags\n";
  run_output r = run("--verbose language/basics/fail.js language/basics/only-strict.js");
  EXPECT_EQ(r.status, 1) << r.text;
  EXPECT_TRUE(r.has_line("FAIL test/language/basics/fail.js: ")) << r.text;
  EXPECT_FALSE(r.has_line("FAIL test/language/basics/fail.js:strict")) << r.text;
  EXPECT_EQ(r.last_line(), "1 passed, 1 failed, 0 skipped");
}

// A sample takes the first file and every Nth after it in sorted order
// (host, includes, pass, parse of the fixture's fifteen at 4), so a failure
// outside it goes unseen; a sample cannot rewrite the whole baseline.
TEST_F(T262Runner, EveryNthFileIsAFixedSample) {
  std::ofstream(baseline_) << "";
  run_output r = run("--verbose --every 4");
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_FALSE(r.has_line("New failures")) << r.text;
  EXPECT_TRUE(r.has_line("built-ins/host ")) << r.text;
  EXPECT_TRUE(r.has_line("language/negative ")) << r.text;
  EXPECT_EQ(r.last_line(), "4 passed, 0 failed, 0 skipped");
  r = run("--every 3 language/basics");  // async-done, includes, only-strict, skipped
  EXPECT_EQ(r.last_line(), "3 passed, 0 failed, 1 skipped") << r.text;
  r = run("--every 4 --update-baseline");
  EXPECT_EQ(r.status, 2) << r.text;
}

TEST_F(T262Runner, ArchiveAbsentSkips) {
  std::string cmd = "DRAVIN_SHARED_DIR=" + dir_.string() + "/none " T262_RUN_PATH " >/dev/null 2>&1";
  int st = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(st), 77);
}
