// The runner as a whole over a small suite of its own (fixture/suite): pages
// that read their sheets and pictures through "../" but nothing outside
// the suite, pages whose scripts change them before the picture, match and mismatch references, the expectations file
// (changes either way, stale lines, dialect rules the docs must name), the faults' reproductions (fixture/faults,
// and fixture/planted-faults: pages that do not bear their groups out), the pictures of failures, the rewrite, lost
// workers and the skip without an archive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The peer paints the planted pair alike as well.
const char* const alike_masks = "# the fixture's peer\npages/alike.htm same-boxes 1024x768 0 -\n";

const char* const fixture_expectations =
    "# The fixture suite's expected failures.\n"
    "fault colours  Boxes painted in another colour than their reference's.\n"
    "fault fuzzy  Pictures that their test's allowance does not cover.\n"
    "dialect same-boxes  Pages that are meant to differ and do not.\n"
    "dialect root-font-size  The root's font size.\n"
    "dialect drawn-red  The planted box is red.\n"
    "dialect ex-half-em  An ex is half an em.\n"
    "dialect z-index-fraction  A z-index with a fraction is rounded.\n"
    "dialect float-bottom-row  A float takes in the row of its bottom edge.\n"
    "dialect root-containing-block  A box placed against the root stands inside its border.\n";

class ReftestRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("reftest_runner_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    expectations_ = (dir_ / "expectations.txt").string();
    masks_ = (dir_ / "peer_masks.txt").string();
    std::ofstream(masks_) << alike_masks;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void expect(const std::string& lines) { std::ofstream(expectations_) << fixture_expectations << lines; }

  // The peer's failing pixels of pages/wrong.htm under drawn-red: a
  // rectangle of the picture, the area near it two pixels wider all round.
  void peer_masks(int x, int y, int w, int h) {
    const int top = std::max(0, y - 2), left = std::max(0, x - 2);
    std::ofstream(masks_) << alike_masks << "pages/wrong.htm drawn-red 1024x768 " << w * h << " " << top << "+"
                          << (y + h + 2 - top) << ":" << left << "-" << (x + w + 2) << "\n";
  }

  run_output run(const std::string& extra, const std::string& env = std::string(),
                 const std::string& faults = REFTEST_FIXTURE_DIR "/faults") {
    const std::string cmd = env +
                            " " REFTEST_RUN_PATH " --suite " REFTEST_FIXTURE_DIR
                            "/suite --dialect-doc " REFTEST_FIXTURE_DIR "/dialect.md --jobs 2 --expectations " +
                            expectations_ + " --peer-masks " + masks_ + " --faults " + faults + " " + extra + " 2>&1";
    run_output r;
    r.status = dravin_test::program_output(cmd, r.text);
    return r;
  }

  fs::path dir_;
  std::string expectations_, masks_;
};

const char* const both_listed =
    "pages/alike.htm  same-boxes\npages/wrong.htm  colours\nlifts/root-em.htm  root-font-size\n"
    "lifts/root-ex.htm  ex-half-em root-font-size\n"
    "fuzzy/too-tight.htm  fuzzy\nfuzzy/other-reference.htm  fuzzy\nfuzzy/exact.htm  fuzzy\n"
    "fuzzy/must-differ.htm  fuzzy\nfloats/cleared-float.htm  float-bottom-row\n"
    "placed/root-border.htm  root-containing-block\n";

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
  // a float that clears another stands a row lower, which the float lift
  // undoes, its margins given in pixels (which the engine reads back in
  // DIPs): the run proves its rule
  EXPECT_TRUE(r.has_line("  floats                                  0 of    1 pass (expected 0)")) << r.text;
  // a box placed by its bottom and right sides below a root with a top
  // border stands a border lower, which the lift undoes by moving the
  // sides the page gives and leaving its auto top and left as they are
  EXPECT_TRUE(r.has_line("  placed                                  0 of    1 pass (expected 0)")) << r.text;
  EXPECT_TRUE(r.has_line("reftests: 7 of 17 pass (41.2%)")) << r.text;
  EXPECT_EQ(r.text.find("NOW "), std::string::npos) << r.text;
}

// A test matches a reference when no pixel differs by more than eight
// levels, unless it declares a fuzzy allowance, which then judges: four
// red pixels in a navy box fail without one, pass within "0-255;0-4", fail
// within "0-3" pixels or an allowance for another reference, and a test
// that asks for a least difference fails when its picture is the same.
TEST_F(ReftestRunner, JudgesPixelForPixelUnlessTheTestAllowsMore) {
  expect(both_listed);
  const run_output r = run("fuzzy/");
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.has_line("  fuzzy                                   1 of    5 pass (expected 1)")) << r.text;
  expect("fuzzy/within.htm  fuzzy\n");
  const run_output listed = run("fuzzy/");
  EXPECT_EQ(listed.status, 1) << listed.text;
  for (const char* line :
       {"NOW PASSES fuzzy/within.htm  (listed under fuzzy)", "NOW FAILS fuzzy/too-tight.htm  4 pixels differ",
        "NOW FAILS fuzzy/other-reference.htm  4 pixels differ", "NOW FAILS fuzzy/exact.htm  4 pixels differ",
        "NOW FAILS fuzzy/must-differ.htm  0 pixels differ"})
    EXPECT_TRUE(listed.has_line(line)) << line << "\n" << listed.text;
}

// A test listed under a rule is painted again with the rule lifted: under
// its true rules it passes, and fails without any one of them; a fault
// moved under a lifted rule still fails and fails the run, as do a fault
// that the test no longer needs once its rule is lifted, a rule's test
// relabelled as a fault (it passes with every lift) and a rule it does not
// need.
TEST_F(ReftestRunner, ProvesEveryListedRuleByItsLift) {
  struct row {
    const char* listed;
    const char* line;  // a line the run prints, or "" for a clean run
    int status;
  } rows[] = {
      {"lifts/root-em.htm  root-font-size\nlifts/root-ex.htm  ex-half-em root-font-size\npages/wrong.htm  colours\n",
       "", 0},
      {"lifts/root-em.htm  root-font-size\nlifts/root-ex.htm  ex-half-em root-font-size\n"
       "pages/wrong.htm  root-font-size\n",
       "FAILS LIFTED pages/wrong.htm  (listed under root-font-size)  9600 pixels differ with root-font-size lifted", 1},
      {"lifts/root-em.htm  colours root-font-size\nlifts/root-ex.htm  ex-half-em root-font-size\n"
       "pages/wrong.htm  colours\n",
       "PASSES LIFTED lifts/root-em.htm  (listed under colours root-font-size)  passes with root-font-size lifted", 1},
      {"lifts/root-em.htm  colours\nlifts/root-ex.htm  ex-half-em root-font-size\npages/wrong.htm  colours\n",
       "PASSES LIFTED lifts/root-em.htm  (listed under colours)  passes with every lift: its causes are rules that "
       "lifts undo",
       1},
      {"lifts/root-em.htm  root-font-size z-index-fraction\nlifts/root-ex.htm  ex-half-em root-font-size\n"
       "pages/wrong.htm  colours\n",
       "NEEDLESS RULE lifts/root-em.htm  (listed under root-font-size z-index-fraction)  passes with root-font-size "
       "lifted: z-index-fraction is no cause of it",
       1},
      {"lifts/root-em.htm  root-font-size\nlifts/root-ex.htm  ex-half-em\npages/wrong.htm  colours\n",
       "FAILS LIFTED lifts/root-ex.htm  (listed under ex-half-em)", 1},
  };
  for (const row& r : rows) {
    expect(r.listed);
    const run_output out = run("lifts/ pages/wrong");
    EXPECT_EQ(out.status, r.status) << r.listed << out.text;
    if (*r.line) {
      EXPECT_TRUE(out.has_line(r.line)) << r.line << "\n" << out.text;
    } else {
      EXPECT_EQ(out.text.find("LIFTED"), std::string::npos) << out.text;
    }
  }
}

// A rule without a lift is proved by the peer's stored pictures: the
// engine's failing pixels must lie where the peer's do.
TEST_F(ReftestRunner, ProvesARuleWithoutALiftByThePeersPictures) {
  expect("pages/wrong.htm  drawn-red\n");
  peer_masks(0, 0, 120, 80);  // the box the engine paints red
  const run_output where = run("pages/wrong");
  EXPECT_EQ(where.status, 0) << where.text;
  peer_masks(400, 300, 120, 80);  // the peer fails elsewhere
  const run_output elsewhere = run("pages/wrong");
  EXPECT_EQ(elsewhere.status, 1) << elsewhere.text;
  EXPECT_TRUE(
      elsewhere.has_line("UNLIKE PEER pages/wrong.htm  (listed under drawn-red)  the peer fails: 0 of the "
                         "engine's 9600 failing pixels lie near the peer's 9600 (share 0.00)"))
      << elsewhere.text;
  std::ofstream(masks_) << alike_masks;
  const run_output none = run("pages/wrong");
  EXPECT_EQ(none.status, 1) << none.text;
  EXPECT_TRUE(
      none.has_line("NO PEER pages/wrong.htm  (listed under drawn-red)  no peer picture under drawn-red is stored"))
      << none.text;
}

// A peer's picture proves only where it leaves most of the page out, and
// one that explains a test listed under a fault makes the fault needless:
// a rule's test relabelled as a fault, or given a fault beside its rule,
// fails the run.
TEST_F(ReftestRunner, HoldsEveryLabelToThePeersPictures) {
  struct row {
    const char* listed;
    int x, y, w, h;  // the peer's failing box
    const char* line;
  } rows[] = {
      {"pages/wrong.htm  drawn-red\n", 0, 0, 1022, 766,
       "VACUOUS PEER pages/wrong.htm  (listed under drawn-red)  the peer's mask takes in 100% of the page: it places "
       "no failure"},
      {"pages/wrong.htm  drawn-red\n", 0, 0, 1010, 710,
       "VACUOUS PEER pages/wrong.htm  (listed under drawn-red)  the peer's mask takes in 92% of the page"},
      {"pages/wrong.htm  colours\n", 0, 0, 120, 80,
       "RULE NOT FAULT pages/wrong.htm  (listed under colours)  the peer under drawn-red fails it alike, the peer "
       "fails: 9600 of the engine's 9600 failing pixels lie near the peer's 9600 (share 1.00)"},
      {"pages/wrong.htm  colours drawn-red\n", 0, 0, 120, 80,
       "RULE NOT FAULT pages/wrong.htm  (listed under colours drawn-red)  the peer under drawn-red fails it alike"},
  };
  for (const row& r : rows) {
    expect(r.listed);
    peer_masks(r.x, r.y, r.w, r.h);
    const run_output out = run("pages/wrong");
    EXPECT_EQ(out.status, 1) << r.listed << out.text;
    EXPECT_NE(out.text.find(r.line), std::string::npos) << r.line << "\n" << out.text;
  }
  // a fault the peer's picture does not explain stands
  expect("pages/wrong.htm  colours\n");
  peer_masks(400, 300, 120, 80);
  const run_output stands = run("pages/wrong");
  EXPECT_EQ(stands.status, 0) << stands.text;
}

// Every fault group has a page of its own that fails by it, as written and
// with every lift: a fault without one, a test moved to another fault that
// leaves its group empty, a page whose fault is mended or is a rule that a
// lift undoes, and a page whose group is gone each fail the run.
TEST_F(ReftestRunner, HoldsEveryFaultToAReproductionOfItsOwn) {
  const std::string moved = std::string(both_listed).replace(std::string(both_listed).find("colours"), 7, "fuzzy");
  struct row {
    std::string listed;
    const char* faults;  // the folder of reproductions, below the fixture
    int status;
    std::vector<const char*> lines;
  } rows[] = {
      {both_listed, "faults", 0, {"fault reproductions: 2 of 2 fail by their faults"}},
      // a second fault for a test, and no page shows it
      {std::string(both_listed).replace(std::string(both_listed).find("colours"), 7, "colours tables") +
           "fault tables  Tables.\n",
       "faults",
       1,
       {"NO REPRODUCTION tables  (the fault has no page " REFTEST_FIXTURE_DIR "/faults/tables.htm)"}},
      // the test of one fault moved to another
      {moved, "faults", 1, {"EMPTY FAULT colours  (no listed test is under it: the group and its page leave)"}},
      {both_listed,
       "planted-faults",
       1,
       {"REPRODUCTION PASSES faults/colours.htm  (the fault colours is mended: the group and its page leave)",
        "REPRODUCTION PASSES faults/fuzzy.htm  (the fault fuzzy: passes with every lift: its cause is a rule that a "
        "lift undoes)",
        "NO FAULT faults/gone.htm  (no fault gone is declared: the page leaves with its group)",
        "fault reproductions: 0 of 3 fail by their faults"}},
  };
  for (const row& r : rows) {
    expect(r.listed);
    const run_output out = run("", "", std::string(REFTEST_FIXTURE_DIR "/") + r.faults);
    EXPECT_EQ(out.status, r.status) << r.listed << out.text;
    for (const char* line : r.lines) EXPECT_TRUE(out.has_line(line)) << line << "\n" << out.text;
  }
  // a run of some folders holds no fault to its page, and runs the pages
  // only when asked for them
  expect(moved);
  EXPECT_EQ(run("pages/").status, 0);
  const run_output only = run("faults/");
  EXPECT_EQ(only.status, 0) << only.text;
  EXPECT_TRUE(only.has_line("fault reproductions: 2 of 2 fail by their faults")) << only.text;
  EXPECT_TRUE(only.has_line("reftests: 0 of 0 pass (100.0%)")) << only.text;
}

// With a rule lifted in every page, a test listed only under it is to pass.
TEST_F(ReftestRunner, RunsTheSuiteWithRulesLifted) {
  expect(both_listed);
  const run_output r = run("--lift root-font-size lifts/");
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.has_line("  lifts                                   1 of    2 pass (expected 1)")) << r.text;
  const run_output unknown = run("--lift no-such-rule");
  EXPECT_EQ(unknown.status, 2) << unknown.text;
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
      {"pages/wrong.htm  tables\n", "11: the group tables is not declared"},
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
  const run_output r = run("--pictures " + pictures.string() + " --write-expectations " + rewritten + " pages/");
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
  r.status = dravin_test::program_output(
      "CI= DRAVIN_SHARED_DIR=" + dir_.string() + " " REFTEST_RUN_PATH " --jobs 1 2>&1", r.text);
  EXPECT_EQ(r.status, 77) << r.text;
  EXPECT_TRUE(r.has_line("reftests: skipped: the suite archive " + dir_.string() + "/css21/css21-dev.tar.xz is absent"))
      << r.text;
  // CI has the shared data: there a missing archive fails the run
  run_output ci;
  ci.status = dravin_test::program_output(
      "CI=true DRAVIN_SHARED_DIR=" + dir_.string() + " " REFTEST_RUN_PATH " --jobs 1 2>&1", ci.text);
  EXPECT_EQ(ci.status, 1) << ci.text;
  EXPECT_TRUE(ci.has_line("reftests: failed: the suite archive " + dir_.string() +
                          "/css21/css21-dev.tar.xz is absent, and CI=true needs it"))
      << ci.text;
}
