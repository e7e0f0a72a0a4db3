// The baseline of expected failures: reading, comparing and rewriting.
#include <gtest/gtest.h>

#include "tools/test262/t262_baseline.h"

using namespace t262;

namespace {

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so cannot be used in a
// function that returns one. After a failed parse the test goes on with whatever parse_baseline
// left in b, so callers that index entries have to assert the size first.
baseline parse_ok(const std::string& text) {
  baseline b;
  std::string error;
  EXPECT_TRUE(parse_baseline(text, &b, &error)) << error;
  return b;
}

// Outcomes go to modes by position: {P, F} is a non-strict pass and a strict failure, and a list
// of one gives a non-strict run alone. The list may hold at most two outcomes, since modes has two
// elements and the loop runs to the length of the list.
file_result make(const std::string& path, std::vector<outcome> non_strict_then_strict) {
  file_result f;
  f.path = path;
  run_mode modes[] = {run_mode::non_strict, run_mode::strict};
  for (size_t i = 0; i < non_strict_then_strict.size(); i++)
    f.runs.push_back({modes[i], non_strict_then_strict[i], non_strict_then_strict[i] == outcome::pass ? "" : "why"});
  return f;
}

// A file with a single strict run, which make cannot build because its first outcome is the
// non-strict one. The difference matters to the rewrite, where a failure in the sole mode of a
// file gets no mode suffix.
file_result strict_only(const std::string& path, outcome o) {
  file_result f;
  f.path = path;
  f.runs.push_back({run_mode::strict, o, ""});
  return f;
}

const outcome P = outcome::pass, F = outcome::fail, C = outcome::crash, T = outcome::timeout;

}  // namespace

TEST(T262Baseline, ReadsEntriesModesAndReasons) {
  baseline b = parse_ok(
      "# header line\n"
      "\n"
      "test/a/x.js  the engine keeps its own order here\n"
      "test/a/y.js:strict\n"
      "test/a/y.js:non-strict\tanother reason\n");
  // The checks below index entries up to 2, so a wrong count has to end the test here. The header
  // and the blank line make no entry, which leaves three of the five lines.
  ASSERT_EQ(b.entries.size(), 3u);
  EXPECT_EQ(b.header, (std::vector<std::string>{"# header line"}));
  EXPECT_EQ(b.entries[0].reason, "the engine keeps its own order here");
  EXPECT_FALSE(b.entries[0].one_mode);
  EXPECT_TRUE(b.entries[1].one_mode);
  EXPECT_EQ(b.entries[1].mode, run_mode::strict);
  EXPECT_EQ(b.entries[2].reason, "another reason");
  // An entry without a mode is found for a strict run as well. For y.js, listed once per mode,
  // comparing addresses shows that the strict entry itself was picked.
  EXPECT_NE(b.find("test/a/x.js", run_mode::strict), nullptr);
  EXPECT_EQ(b.find("test/a/y.js", run_mode::strict), &b.entries[1]);
  EXPECT_EQ(b.find("test/a/z.js", run_mode::strict), nullptr);

  // An entry without a mode already covers strict, so adding path:strict to it counts as a
  // duplicate, while y.js above may stand twice because its modes differ. Lines in the messages
  // count from 1.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"test/a.js\ntest/a.js:strict\n", "line 2: \"test/a.js\" is listed twice"},
      {"test/a.js:strict\ntest/a.js:strict\n", "line 2: \"test/a.js\" is listed twice"},
      {"test/a.js:sloppy\n", "line 1: unknown mode \"sloppy\""},
  };
  for (auto& c : bad) {
    std::string error;
    EXPECT_FALSE(parse_baseline(c.text, &b, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(T262Baseline, SkipListAndDirectoryReasons) {
  feature_skips skips;
  std::string error;
  // Two spaces or a tab part the name from its reason, and the comment line yields no feature.
  ASSERT_TRUE(parse_feature_skips("# c\nTemporal  not in the engine\nShadowRealm\tnot either\n", &skips, &error));
  EXPECT_EQ(skips.size(), 2u);
  EXPECT_EQ(skips["ShadowRealm"], "not either");
  // A feature must have a reason, unlike a baseline entry: test/a/y.js:strict above is read
  // without one.
  EXPECT_FALSE(parse_feature_skips("Temporal\n", &skips, &error));
  EXPECT_EQ(error, "line 1: feature \"Temporal\" has no reason");

  reason_table r;
  ASSERT_TRUE(parse_reasons("test/built-ins/Array  general\ntest/built-ins/Array/from  more specific\n", &r, &error));
  EXPECT_EQ(r.reason_for("test/built-ins/Array/of/x.js"), "general");
  // This path lies under both prefixes and takes the reason of the longer one. The general prefix
  // comes first in the table, so a lookup that stopped at the first match would fail here.
  EXPECT_EQ(r.reason_for("test/built-ins/Array/from/x.js"), "more specific");
  EXPECT_EQ(r.reason_for("test/built-ins/ArrayBuffer/x.js"), "");  // a prefix ends at a '/'
  EXPECT_TRUE(under_prefix("test/a/b.js", "test/a/"));
  EXPECT_FALSE(under_prefix("test/ab/b.js", "test/a"));
}

TEST(T262Baseline, CompareFindsNewFailuresAndNewlyPassing) {
  baseline b = parse_ok(
      "test/both.js  r\n"
      "test/strict.js:strict  r\n"
      "test/fixed.js  r\n"
      "test/half-fixed.js  r\n"
      "test/only-strict-fixed.js:strict  r\n"
      "test/not-run.js  r\n");
  std::vector<file_result> results = {
      make("test/both.js", {F, C}),        // expected in both modes
      make("test/strict.js", {F, F}),      // non-strict is new
      make("test/fixed.js", {P, P}),       // newly passing
      make("test/half-fixed.js", {P, T}),  // the non-strict mode now passes
      strict_only("test/only-strict-fixed.js", P),
      make("test/new.js", {P, F}),
      make("test/pass.js", {P, P}),
  };
  // This file is in the baseline but has no runs. It must not be taken for newly passing merely
  // because no failure was seen.
  file_result skipped;
  skipped.path = "test/not-run.js";
  skipped.skipped = true;
  results.push_back(skipped);

  comparison c = compare(results, b);
  std::vector<std::string> fresh;
  for (auto& f : c.new_failures) fresh.push_back(f.path + ":" + mode_name(f.run.mode));
  EXPECT_EQ(fresh, (std::vector<std::string>{"test/strict.js:non-strict", "test/new.js:strict"}));
  // Counted per run, not per file: both.js gives two, strict.js one for its strict run, and
  // half-fixed.js one for its strict timeout, which its entry without a mode covers.
  EXPECT_EQ(c.expected_failures.size(), 4u);
  // The suffix tells how much of an entry can go: fixed.js passes in both modes and is named bare,
  // while half-fixed.js has to keep its strict half.
  EXPECT_EQ(c.newly_passing, (std::vector<std::string>{"test/fixed.js", "test/half-fixed.js:non-strict",
                                                       "test/only-strict-fixed.js:strict"}));
}

TEST(T262Baseline, RewriteKeepsReasonsAndUnrunEntries) {
  baseline b = parse_ok(
      "# kept header\n"
      "test/a/fixed.js  old reason\n"
      "test/a/still.js:strict  keep me\n"
      "test/b/elsewhere.js  not run this time\n");
  std::vector<file_result> results = {
      make("test/a/fixed.js", {P, P}), make("test/a/still.js", {F, F}),        // now both modes: one entry, reason kept
      make("test/a/new.js", {P, F}), strict_only("test/a/strict-only.js", F),  // its only mode: no suffix
  };
  // The last argument names the part of the suite that was run. The entry under test/b lies
  // outside it and stays without a result, while fixed.js was run, passed and is dropped. The
  // entries come out sorted by path, not in the order of the results.
  EXPECT_EQ(rewrite_baseline(b, results, {"test/a"}),
            "# kept header\n"
            "test/a/new.js:strict\n"
            "test/a/still.js  keep me\n"
            "test/a/strict-only.js\n"
            "test/b/elsewhere.js  not run this time\n");
  // a whole run drops what it did not see
  std::string all = rewrite_baseline(b, results, {});
  EXPECT_EQ(all.find("elsewhere"), std::string::npos);
  // the rewritten text reads back
  baseline again = parse_ok(all);
  // These are new.js, still.js and strict-only.js; the header line is not an entry.
  EXPECT_EQ(again.entries.size(), 3u);
}
