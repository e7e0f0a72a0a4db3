// Results of a conformance run against the committed baseline.
#include "tools/test262/t262_baseline.h"

#include <algorithm>
#include <set>

namespace t262 {
namespace {

// The carriage return counts as blank, so files with CR LF line ends read the same as those with
// LF.
std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) b++;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) e--;
  return s.substr(b, e - b);
}

// Calls fn(line number, first word, rest) for every line that is neither
// blank nor a comment; comment lines before the first entry go to *header.
template <class F> bool for_each_line(const std::string& text, std::vector<std::string>* header, F fn) {
  size_t pos = 0;
  int number = 0;
  bool seen_entry = false;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    // A last line without a newline is still read: its end is the end of the text, and `pos` then
    // moves past it and ends the loop.
    if (nl == std::string::npos) nl = text.size();
    std::string line = trim(text.substr(pos, nl - pos));
    pos = nl + 1;
    // Blank and comment lines are counted too, so the numbers in error messages are those of the
    // file itself.
    number++;
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (header && !seen_entry) header->push_back(line);
      continue;
    }
    // From here on comment lines are no longer collected; a comment between entries is therefore
    // not carried over by rewrite_baseline.
    seen_entry = true;
    size_t sp = line.find_first_of(" \t");
    std::string word = sp == std::string::npos ? line : line.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : trim(line.substr(sp));
    // The callback stops the reading by returning false, after it has set its own error text.
    if (!fn(number, word, rest)) return false;
  }
  return true;
}

}  // namespace

const char* mode_name(run_mode m) { return m == run_mode::strict ? "strict" : "non-strict"; }

const char* outcome_mark(outcome o) {
  switch (o) {
    case outcome::pass: return "PASS";
    case outcome::fail: return "FAIL";
    case outcome::crash: return "CRASH";
    case outcome::timeout: return "TIMEOUT";
  }
  return "?";
}

bool file_result::failed() const {
  for (auto& r : runs)
    if (r.result != outcome::pass) return true;
  return false;
}

// The reason is mandatory here, unlike in the baseline. A feature listed twice keeps the later
// reason, and after an error `out` still holds the lines read before it.
bool parse_feature_skips(const std::string& text, feature_skips* out, std::string* error) {
  out->clear();
  return for_each_line(text, nullptr, [&](int line, const std::string& word, const std::string& rest) {
    if (rest.empty()) {
      *error = "line " + std::to_string(line) + ": feature \"" + word + "\" has no reason";
      return false;
    }
    (*out)[word] = rest;
    return true;
  });
}

// The inverse of the suffix handling in parse_baseline: path "a.js" with one_mode and strict gives
// "a.js:strict", which reads back as the same entry.
std::string baseline_entry::label() const { return one_mode ? path + ":" + mode_name(mode) : path; }

// The pointer returned leads into `entries`, so it holds only until that vector is changed. Null
// means that a failure in this mode is not expected.
const baseline_entry* baseline::find(const std::string& path, run_mode m) const {
  auto range = by_path.equal_range(path);
  for (auto it = range.first; it != range.second; ++it)
    if (entries[it->second].covers(m)) return &entries[it->second];
  return nullptr;
}

bool parse_baseline(const std::string& text, baseline* out, std::string* error) {
  *out = baseline();
  return for_each_line(text, &out->header, [&](int line, const std::string& word, const std::string& rest) {
    baseline_entry e;
    e.path = word;
    e.reason = rest;
    // The last colon separates the mode: "a.js:strict" becomes path "a.js" in strict mode.
    // Whatever follows it must be a known mode name.
    size_t colon = word.rfind(':');
    if (colon != std::string::npos) {
      std::string m = word.substr(colon + 1);
      e.path = word.substr(0, colon);
      e.one_mode = true;
      if (m == "strict") {
        e.mode = run_mode::strict;
      } else if (m == "non-strict") {
        e.mode = run_mode::non_strict;
      } else {
        *error = "line " + std::to_string(line) + ": unknown mode \"" + m + "\"";
        return false;
      }
    }
    auto range = out->by_path.equal_range(e.path);
    for (auto it = range.first; it != range.second; ++it) {
      const baseline_entry& o = out->entries[it->second];
      // Two entries for one path may stand together only if one is strict and the other
      // non-strict. Thus a path has at most two entries, and find has at most one that covers a
      // given mode.
      if (!o.one_mode || !e.one_mode || o.mode == e.mode) {
        *error = "line " + std::to_string(line) + ": \"" + e.path + "\" is listed twice";
        return false;
      }
    }
    // The index is taken before the push, so it is the position the new entry is about to get. The
    // path must also be copied into the index before the entry is moved from.
    out->by_path.emplace(e.path, out->entries.size());
    out->entries.push_back(std::move(e));
    return true;
  });
}

// Prefix "test/a/" is first cut to "test/a", which then matches "test/a" and "test/a/x.js" but not
// "test/ab.js". A path shorter than the prefix already fails the comparison, so the character
// after the prefix is read only where the path has one.
bool under_prefix(const std::string& path, const std::string& prefix) {
  if (prefix.empty()) return true;
  std::string p = prefix;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (path.compare(0, p.size(), p) != 0) return false;
  return path.size() == p.size() || path[p.size()] == '/';
}

bool parse_reasons(const std::string& text, reason_table* out, std::string* error) {
  out->prefixes.clear();
  return for_each_line(text, nullptr, [&](int line, const std::string& word, const std::string& rest) {
    if (rest.empty()) {
      *error = "line " + std::to_string(line) + ": \"" + word + "\" has no reason";
      return false;
    }
    out->prefixes.emplace_back(word, rest);
    return true;
  });
}

// Only a strictly longer prefix replaces the best one, so of two equal prefixes the first listed
// wins. With "test/a" and "test/a/b" listed, "test/a/b/x.js" gets the reason of the second. No
// match gives an empty string.
std::string reason_table::reason_for(const std::string& path) const {
  const std::pair<std::string, std::string>* best = nullptr;
  for (auto& p : prefixes)
    if (under_prefix(path, p.first) && (!best || p.first.size() > best->first.size())) best = &p;
  return best ? best->second : std::string();
}

// Works from the results, not from the baseline: an entry whose test was skipped or is not among
// the results is reported nowhere.
comparison compare(const std::vector<file_result>& results, const baseline& base) {
  comparison c;
  for (const file_result& f : results) {
    if (f.skipped) continue;
    bool two = f.runs.size() > 1;
    for (const mode_result& r : f.runs) {
      if (r.result == outcome::pass) continue;
      if (base.find(f.path, r.mode))
        c.expected_failures.push_back({f.path, r, two});
      else
        c.new_failures.push_back({f.path, r, two});
    }
    auto range = base.by_path.equal_range(f.path);
    for (auto it = range.first; it != range.second; ++it) {
      const baseline_entry& e = base.entries[it->second];
      std::vector<run_mode> passing, failing;
      for (const mode_result& r : f.runs)
        if (e.covers(r.mode)) (r.result == outcome::pass ? passing : failing).push_back(r.mode);
      // Also taken when the entry names a mode the test did not run in, as both lists are then
      // empty.
      if (passing.empty()) continue;
      // a whole-test entry of which one mode now passes names that mode
      if (!e.one_mode && !failing.empty())
        c.newly_passing.push_back(f.path + ":" + mode_name(passing[0]));
      else
        c.newly_passing.push_back(e.label());
    }
  }
  return c;
}

// Entries outside the run are copied and those inside are built anew from the results. A test
// inside the run that passed, was skipped or has no result therefore loses its entry.
std::string rewrite_baseline(const baseline& old, const std::vector<file_result>& results,
                             const std::vector<std::string>& run_prefixes) {
  auto was_run = [&](const std::string& path) {
    if (run_prefixes.empty()) return true;
    for (auto& p : run_prefixes)
      if (under_prefix(path, p)) return true;
    return false;
  };
  std::vector<baseline_entry> out;
  for (const baseline_entry& e : old.entries)
    if (!was_run(e.path)) out.push_back(e);
  for (const file_result& f : results) {
    if (f.skipped || !f.failed() || !was_run(f.path)) continue;
    std::string reason;
    auto range = old.by_path.equal_range(f.path);
    // Takes the first non-empty reason of the path whatever its mode, so a test whose failure
    // moves from strict to non-strict keeps its reason.
    for (auto it = range.first; it != range.second && reason.empty(); ++it) reason = old.entries[it->second].reason;
    std::vector<run_mode> failing;
    for (auto& r : f.runs)
      if (r.result != outcome::pass) failing.push_back(r.mode);
    baseline_entry e;
    e.path = f.path;
    e.reason = reason;
    // A failure in one of two modes gets a mode suffix. A test that ran in one mode only and
    // failed has 1 of 1 failing and is written as a plain path. failed() above guarantees that
    // `failing` is not empty.
    if (failing.size() < f.runs.size()) {
      e.one_mode = true;
      e.mode = failing[0];
    }
    out.push_back(e);
  }
  // Sorting makes the text independent of the order in which results arrived. The label decides
  // only between two entries of one path, putting "a.js:non-strict" before "a.js:strict".
  std::sort(out.begin(), out.end(), [](const baseline_entry& a, const baseline_entry& b) {
    if (a.path != b.path) return a.path < b.path;
    return a.label() < b.label();
  });
  std::string text;
  if (old.header.empty()) {
    text += "# Tests expected to fail: one per line, \"path\" (every mode it runs in) or\n";
    text += "# \"path:strict\" / \"path:non-strict\" (that mode only), then the reason.\n";
    text += "# Reasons for whole directories are in baseline_reasons.txt.\n";
  } else {
    for (auto& h : old.header) text += h + "\n";
  }
  for (auto& e : out) {
    text += e.label();
    // The reader trims the rest of the line, so the two spaces do not become part of the reason
    // when the file is parsed again.
    if (!e.reason.empty()) text += "  " + e.reason;
    text += "\n";
  }
  return text;
}

}  // namespace t262
