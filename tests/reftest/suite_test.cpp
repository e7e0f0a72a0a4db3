// The runner's reading of the suite's table, lists and the expectations
// file, the comparison of a run with the expectations, and the rewrite.
#include <gtest/gtest.h>

#include "tools/reftest/rt_suite.h"

using namespace reftest;

namespace {

// Path and verdict are all a caller sets here; every other field keeps its default. The comparison
// test leans on that: a listed failure made this way, with no proof set, still compares as clean.
outcome made(const std::string& path, verdict v) {
  outcome o;
  o.path = path;
  o.result = v;
  return o;
}

const char* const two_groups =
    "# header\n"
    "fault floats  Floats beside earlier floats.\n"
    "dialect no-counters  The engine has no counters.\n";

}  // namespace

// The columns stand in an unusual order with one the reader has no use for, so a reader that went
// by position would fail. A row whose cells are all empty makes no case, which leaves two cases
// from three rows.
TEST(ReftestSuite, ReadsTheTableByItsColumnNames) {
  std::vector<reftest_case> cases;
  std::string error;
  ASSERT_TRUE(
      parse_table("flags\tmismatch\ttest\tmatch\n"
                  "ahem\t\ta/one.htm\ta/one-ref.htm a/one-alt.htm\n"
                  "\tb/x-ref.htm\tb/two.htm\t\n"
                  "\t\t\t\n",
                  &cases, &error))
      << error;
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].path, "a/one.htm");
  EXPECT_EQ(cases[0].match, (std::vector<std::string>{"a/one-ref.htm", "a/one-alt.htm"}));
  EXPECT_TRUE(cases[0].mismatch.empty());
  EXPECT_EQ(cases[1].mismatch, (std::vector<std::string>{"b/x-ref.htm"}));
  // A table without a test column is refused, and the error names the column in quotes.
  EXPECT_FALSE(parse_table("name\tmatch\nx\ty\n", &cases, &error));
  EXPECT_NE(error.find("\"test\""), std::string::npos);
  // Comments and blank lines drop out, and indentation, trailing blanks and a carriage return are
  // trimmed from a path.
  EXPECT_EQ(parse_list("# comment\n\na/one.htm\n  b/two.htm \r\n"),
            (std::vector<std::string>{"a/one.htm", "b/two.htm"}));
}

TEST(ReftestSuite, ReadsExpectationsAndRefusesWhatCannotStand) {
  expectations e;
  std::string error;
  ASSERT_TRUE(parse_expectations(std::string(two_groups) + "\n# a note\na/one.htm  floats\nb/two.htm no-counters\n", &e,
                                 &error))
      << error;
  // Only the comment above the groups is kept as the header; "# a note", which comes after them,
  // is not.
  EXPECT_EQ(e.header, (std::vector<std::string>{"# header"}));
  ASSERT_EQ(e.groups.size(), 2u);
  EXPECT_FALSE(e.groups[0].dialect);
  EXPECT_TRUE(e.groups[1].dialect);
  EXPECT_EQ(e.groups[1].description, "The engine has no counters.");
  EXPECT_EQ(e.failing.at("a/one.htm"), (std::vector<std::string>{"floats"}));
  EXPECT_EQ(e.failing.at("b/two.htm"), (std::vector<std::string>{"no-counters"}));
  // a test listed under every rule it needs
  expectations several;
  ASSERT_TRUE(parse_expectations(std::string(two_groups) + "a/one.htm  floats no-counters\n", &several, &error))
      << error;
  EXPECT_EQ(several.failing.at("a/one.htm"), (std::vector<std::string>{"floats", "no-counters"}));
  EXPECT_EQ(several.groups_text("a/one.htm"), "floats no-counters");

  // Each text follows the three lines of two_groups, so a fault in its first line is reported at 4
  // and the repeated test in the second row at 5. Every word after the path is read as a group,
  // which is why "extra" is reported as undeclared.
  struct row {
    const char* text;
    const char* error;
  } rows[] = {
      {"a/one.htm  tables\n", "4: the group tables is not declared"},
      {"a/one.htm  floats\na/one.htm  floats\n", "5: a/one.htm is listed twice"},
      {"a/one.htm\n", "4: a failing test is listed as"},
      {"a/one.htm floats extra\n", "4: the group extra is not declared"},
      {"a/one.htm floats no-counters floats\n", "4: a/one.htm names floats twice"},
      {"fault floats  again\n", "4: the group floats is declared twice"},
      {"fault Tables  capitals\n", "4: a group needs a name"},
      {"dialect no-page\n", "4: a group needs a name"},
      {"fault unexplained  the rewrite's mark\n", "4: a group needs a name"},
  };
  for (const row& r : rows) {
    expectations bad;
    std::string why;
    EXPECT_FALSE(parse_expectations(std::string(two_groups) + r.text, &bad, &why)) << r.text;
    // Only the start of the message is compared, so its wording may go on after the part given in
    // the row.
    EXPECT_EQ(why.compare(0, strlen(r.error), r.error), 0) << r.text << " gave " << why;
  }
}

// Backticked names count only inside the table headed "rule": the table before it and the row
// after the closing blank line are left out, as is a row whose name has no backticks.
TEST(ReftestSuite, ReadsTheDialectTableOnly) {
  const std::set<std::string> rules = dialect_rules(
      "# Doc\n\n| file | what |\n|---|---|\n| `not-a-rule` | x |\n\n"
      "| rule | what the engine does |\n|---|---|\n| `no-counters` | none |\n| `no-first-line` | none |\n"
      "| plain | no backticks |\n\nafter the table\n| `outside` | x |\n");
  EXPECT_EQ(rules, (std::set<std::string>{"no-counters", "no-first-line"}));
}

TEST(ReftestSuite, ComparesARunWithTheExpectations) {
  expectations e;
  std::string error;
  ASSERT_TRUE(parse_expectations(std::string(two_groups) + "a/listed-fails.htm floats\na/listed-passes.htm floats\n"
                                                           "a/listed-crashes.htm floats\nz/listed-not-run.htm floats\n",
                                 &e, &error))
      << error;
  const std::vector<outcome> run = {
      made("a/listed-fails.htm", verdict::fail),    made("a/listed-passes.htm", verdict::pass),
      made("a/listed-crashes.htm", verdict::crash), made("a/passes.htm", verdict::pass),
      made("a/fails.htm", verdict::fail),           made("a/times-out.htm", verdict::timeout),
      made("a/asserts.htm", verdict::asserted),     made("a/unreadable.htm", verdict::unreadable),
  };
  // a listed failure whose proof does not hold: its rule is not its cause
  outcome wrong_rule = made("a/listed-fails.htm", verdict::fail);
  // Each of these proofs makes a listed failure unproven, although the test fails as listed.
  for (proof p : {proof::fails, proof::fault_gone, proof::peer_differs, proof::no_peer}) {
    wrong_rule.proved = p;
    EXPECT_EQ(compare(e, {wrong_rule}, false).unproven, (std::vector<std::string>{"a/listed-fails.htm"}))
        << proof_name(p);
  }
  wrong_rule.proved = proof::holds;
  EXPECT_TRUE(compare(e, {wrong_rule}, false).clean());
  const comparison whole = compare(e, run, true);
  EXPECT_EQ(whole.newly_passing, (std::vector<std::string>{"a/listed-passes.htm"}));
  EXPECT_EQ(whole.newly_failing, (std::vector<std::string>{"a/fails.htm"}));
  // A crash is broken even where the test is listed, so a listing excuses only a plain failure.
  // The paths come in the order of the run, not sorted: times-out stands before asserts.
  EXPECT_EQ(whole.broken,
            (std::vector<std::string>{"a/listed-crashes.htm", "a/times-out.htm", "a/asserts.htm", "a/unreadable.htm"}));
  EXPECT_EQ(whole.stale, (std::vector<std::string>{"z/listed-not-run.htm"}));
  EXPECT_FALSE(whole.clean());
  // a part of the list holds no expectation of the rest against the run
  const comparison part = compare(e, {run[0]}, false);
  // Three listed tests are absent from this run, but with false as the last argument none of them
  // is stale.
  EXPECT_TRUE(part.stale.empty());
  EXPECT_TRUE(part.clean());
}

TEST(ReftestSuite, RewritesTheFileForTheRun) {
  expectations e;
  std::string error;
  ASSERT_TRUE(parse_expectations(std::string(two_groups) + "a/old.htm floats no-counters\na/gone.htm no-counters\n", &e,
                                 &error));
  // The new failure is handed in first and written last, since the tests come out ordered by path.
  // A listed test that crashed keeps both its groups, one that passed is dropped, and a failure
  // not listed before gets the mark "unexplained".
  const std::string text = rewrite_expectations(
      e, {made("b/new.htm", verdict::fail), made("a/old.htm", verdict::crash), made("a/gone.htm", verdict::pass)});
  EXPECT_EQ(text, std::string(two_groups) + "\na/old.htm  floats no-counters\nb/new.htm  unexplained\n");
  // the new failure needs a group before the file is read again
  expectations again;
  // The mark cannot be declared as a group either, as the refused "fault unexplained" row above
  // shows, so a rewritten file with a new failure does not parse until someone names a real group.
  EXPECT_FALSE(parse_expectations(text, &again, &error));
  EXPECT_NE(error.find("unexplained is not declared"), std::string::npos) << error;
  EXPECT_EQ(folder_of("a/b/c.htm"), "a/b");
  // A path without a slash belongs to the folder ".".
  EXPECT_EQ(folder_of("c.htm"), ".");
}
