// The runner as a whole over a small suite of its own (fixture/suite): pages
// that read their sheets and pictures through "../" but nothing outside
// the suite, pages whose scripts change them before the picture, match and mismatch references, the expectations file
// (changes either way, stale lines, dialect rules the docs must name), the pictures of failures, the rewrite, lost
// workers and the skip without an archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/programs.h"

namespace fs = std::filesystem;

namespace {

struct run_output {
  int status = -1;
  std::string text;
  bool has_line(const std::string& line) const {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (l == line || l.compare(0, line.size() + 1, line + " ") == 0) return true;
    return false;
  }
};

const char* const fixture_expectations =
    "# The fixture suite's expected failures.\n"
    "fault colours  Boxes painted in another colour than their reference's.\n"
    "dialect same-boxes  Pages that are meant to differ and do not.\n";

class ReftestRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("reftest_runner_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    expectations_ = (dir_ / "expectations.txt").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void expect(const std::string& lines) { std::ofstream(expectations_) << fixture_expectations << lines; }

  run_output run(const std::string& extra, const std::string& env = std::string()) {
    const std::string cmd = env +
                            " " REFTEST_RUN_PATH " --suite " REFTEST_FIXTURE_DIR
                            "/suite --dialect-doc " REFTEST_FIXTURE_DIR "/dialect.md --jobs 2 --expectations " +
                            expectations_ + " " + extra + " 2>&1";
    run_output r;
    r.status = dravin_test::program_output(cmd, r.text);
    return r;
  }

  fs::path dir_;
  std::string expectations_;
};

const char* const both_listed = "pages/alike.htm  same-boxes\npages/wrong.htm  colours\n";

}  // namespace

TEST_F(ReftestRunner, HoldsTheSuiteToItsExpectations) {
  expect(both_listed);
  const run_output r = run("");
  EXPECT_EQ(r.status, 0) << r.text;
  // the sheet and the picture come through "../"; the picture outside the
  // suite does not (escape.htm passes only with no picture)
  EXPECT_TRUE(r.has_line("  .                                       1 of    1 pass (expected 1)")) << r.text;
  EXPECT_TRUE(r.has_line("  pages                                   3 of    5 pass (expected 3)")) << r.text;
  EXPECT_TRUE(r.has_line("  scripts                                 2 of    2 pass (expected 2)")) << r.text;
  EXPECT_TRUE(r.has_line("reftests: 6 of 8 pass (75.0%)")) << r.text;
  EXPECT_EQ(r.text.find("NOW "), std::string::npos) << r.text;
}

// A page's script changes what is painted three times: as the page is
// parsed, on its load event and on a timer the load sets; a page whose
// timer never ends is painted once the page's time runs out, before a
// timer due later. Both match a reference painted without scripts.
TEST_F(ReftestRunner, PaintsWhatThePageScriptsMade) {
  expect(both_listed);
  const run_output r = run("scripts/");
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.has_line("  scripts                                 2 of    2 pass (expected 2)")) << r.text;
  EXPECT_EQ(r.text.find("NOW "), std::string::npos) << r.text;
}

TEST_F(ReftestRunner, NamesEveryChangeAgainstTheExpectations) {
  struct row {
    const char* listed;
    const char* args;
    const char* line;
    int status;
  } rows[] = {
      {"pages/alike.htm  same-boxes\n", "", "NOW FAILS pages/wrong.htm", 1},
      {"pages/alike.htm  same-boxes\npages/wrong.htm  colours\npages/sheet.htm  colours\n", "",
       "NOW PASSES pages/sheet.htm  (listed under colours)", 1},
      {"pages/alike.htm  same-boxes\npages/wrong.htm  colours\npages/gone.htm  colours\n", "", "NOT RUN pages/gone.htm",
       1},
      // a run of some folders holds only their tests to the file
      {"pages/alike.htm  same-boxes\npages/wrong.htm  colours\npages/gone.htm  colours\n", "pages/wrong pages/sheet",
       "reftests: 1 of 2 pass (50.0%)", 0},
  };
  for (const row& r : rows) {
    expect(r.listed);
    const run_output out = run(r.args);
    EXPECT_EQ(out.status, r.status) << r.listed << out.text;
    EXPECT_TRUE(out.has_line(r.line)) << r.line << "\n" << out.text;
  }
  // a group the file does not declare, a dialect rule the docs do not name
  struct bad_file {
    const char* text;
    const char* error;
  } bad[] = {
      {"pages/wrong.htm  tables\n", "4: the group tables is not declared"},
      {"dialect no-such-rule  x\npages/wrong.htm no-such-rule\n",
       "the dialect rule no-such-rule is not in the dialect table"},
  };
  for (const bad_file& b : bad) {
    expect(b.text);
    const run_output out = run("");
    EXPECT_EQ(out.status, 2);
    EXPECT_NE(out.text.find(b.error), std::string::npos) << out.text;
  }
}

TEST_F(ReftestRunner, LeavesThePicturesOfFailuresAndRewritesTheFile) {
  expect("pages/alike.htm  same-boxes\n");
  const fs::path pictures = dir_ / "pictures";
  const std::string rewritten = (dir_ / "rewritten.txt").string();
  const run_output r = run("--pictures " + pictures.string() + " --write-expectations " + rewritten);
  EXPECT_EQ(r.status, 1) << r.text;
  for (const char* name : {"test.png", "reference.png", "difference.png"}) {
    EXPECT_TRUE(fs::exists(pictures / "pages/wrong.htm" / name)) << name;
    EXPECT_TRUE(fs::exists(pictures / "pages/alike.htm" / name)) << name;
  }
  EXPECT_FALSE(fs::exists(pictures / "pages/sheet.htm"));
  std::ifstream in(rewritten);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            std::string(fixture_expectations) + "\npages/alike.htm  same-boxes\npages/wrong.htm  unexplained\n");
}

TEST_F(ReftestRunner, ReplacesWorkersThatRunOutOfTime) {
  expect(both_listed);
  const run_output r = run("--timeout 0.001");
  EXPECT_EQ(r.status, 1) << r.text;
  // every test is settled, each by a worker of its own
  for (const char* t :
       {"escape.htm", "pages/alike.htm", "pages/apart.htm", "pages/picture.htm", "pages/sheet.htm", "pages/wrong.htm"})
    EXPECT_TRUE(r.has_line(std::string("TIMEOUT ") + t)) << t << "\n" << r.text;
}

TEST_F(ReftestRunner, IsSkippedWithoutTheArchive) {
  run_output r;
  r.status =
      dravin_test::program_output("DRAVIN_SHARED_DIR=" + dir_.string() + " " REFTEST_RUN_PATH " --jobs 1 2>&1", r.text);
  EXPECT_EQ(r.status, 77) << r.text;
  EXPECT_TRUE(r.has_line("reftests: skipped: the suite archive " + dir_.string() + "/css21/css21-dev.tar.xz is absent"))
      << r.text;
}
