// The conformance-suite runner: results, the list of skipped features, the
// baseline of expected failures with their reasons, and the comparison of a
// run against the baseline.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace t262 {

enum class run_mode { non_strict, strict };
enum class outcome { pass, fail, crash, timeout };

const char* mode_name(run_mode m);    // "non-strict", "strict"
const char* outcome_mark(outcome o);  // "PASS", "FAIL", "CRASH", "TIMEOUT"

struct mode_result {
  run_mode mode = run_mode::non_strict;
  outcome result = outcome::pass;
  std::string message;     // why it failed (empty for a pass)
  double cpu_seconds = 0;  // what the run took of the CPU
};

// What happened to one test file: skipped (with the reason), or one result
// per mode it ran in.
struct file_result {
  std::string path;  // "test/built-ins/Object/is/x.js"
  bool skipped = false;
  std::string skip_reason;
  std::vector<mode_result> runs;

  bool failed() const;
};

// "feature  reason" lines; '#' starts a comment line.
typedef std::map<std::string, std::string> feature_skips;
bool parse_feature_skips(const std::string& text, feature_skips* out, std::string* error);

// One expected failure: the test in every mode it runs in, or in one mode
// only (written "path:strict" or "path:non-strict").
struct baseline_entry {
  std::string path;
  bool one_mode = false;
  run_mode mode = run_mode::non_strict;
  std::string reason;  // may be empty when a directory reason covers it

  std::string label() const;  // the path with its mode suffix
  bool covers(run_mode m) const { return !one_mode || mode == m; }
};

struct baseline {
  std::vector<std::string> header;  // leading comment lines, kept on rewrite
  std::vector<baseline_entry> entries;
  std::multimap<std::string, size_t> by_path;

  const baseline_entry* find(const std::string& path, run_mode m) const;
};

// "path[:mode]  reason" lines; '#' starts a comment line. A line naming an
// unknown mode or a test already listed for the same mode is an error.
bool parse_baseline(const std::string& text, baseline* out, std::string* error);

// Reasons that hold for every test under a path prefix ("prefix  reason"
// lines, '#' comments). The longest prefix that ends at a '/' boundary wins.
struct reason_table {
  std::vector<std::pair<std::string, std::string>> prefixes;
  std::string reason_for(const std::string& path) const;
};
bool parse_reasons(const std::string& text, reason_table* out, std::string* error);

struct comparison {
  struct failure {
    std::string path;
    mode_result run;
    bool two_modes;  // the test ran in both modes (the mode is worth naming)
  };
  std::vector<failure> new_failures;       // failed and not in the baseline
  std::vector<failure> expected_failures;  // failed as the baseline says
  std::vector<std::string> newly_passing;  // baseline labels whose test now passes
};

comparison compare(const std::vector<file_result>& results, const baseline& base);

// The baseline text after a run: entries outside the paths that were run
// (prefixes; an empty list is the whole suite) stay as they are; inside them
// every failing test gets an entry, keeping the reason its test had before
// (a new entry has none: its reason is written by hand, or comes from a
// directory reason).
std::string rewrite_baseline(const baseline& old, const std::vector<file_result>& results,
                             const std::vector<std::string>& run_prefixes);

// True when the path is the prefix itself or lies below it.
bool under_prefix(const std::string& path, const std::string& prefix);

}  // namespace t262
