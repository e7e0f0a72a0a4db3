/*
 * Turns the text of the suite's table, test lists, expectations file, style docs and reproduction
 * pages into plain structures, and sets the outcomes of a run against them. Input arrives as
 * strings already in memory, and results go to out-parameters or return values, so nothing here
 * opens a file or paints a page. The parsers share the small line and word splitters, and those
 * that can fail stop at the first error with a message in *error. An `expectations` filled by
 * parse_expectations is what compare, compare_reproductions and rewrite_expectations then read;
 * compare_reproductions adds to the comparison that compare returned.
 */
#include "tools/reftest/rt_suite.h"

#include "tools/reftest/rt_markup.h"
#include "tools/reftest/rt_text.h"

#include <algorithm>
#include <sstream>

namespace reftest {

namespace {

// Splits on runs of white space, so repeated blanks give no empty entries and a blank string gives
// an empty list.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Drops only the one empty piece after a final newline; blank lines inside the text stay, so index
// + 1 is still the line number that parse_expectations reports. A carriage return at a line's end
// goes too, so CRLF text reads the same.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out = split(text, '\n');
  if (!out.empty() && out.back().empty()) out.pop_back();
  for (std::string& l : out)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return out;
}

bool group_name_ok(const std::string& n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

// Columns are found by name, so their order is free and "match" and "mismatch" may be missing;
// only "test" is required. Cases are appended to *out, which is not cleared first.
bool parse_table(const std::string& text, std::vector<reftest_case>* out, std::string* error) {
  const std::vector<std::string> lines = lines_of(text);
  if (lines.empty()) {
    *error = "the table is empty";
    return false;
  }
  const std::vector<std::string> head = split(lines[0], '\t');
  int test = -1, match = -1, mismatch = -1;
  for (int i = 0; i < int(head.size()); ++i) {
    if (head[i] == "test") test = i;
    if (head[i] == "match") match = i;
    if (head[i] == "mismatch") mismatch = i;
  }
  if (test < 0) {
    *error = "the table has no \"test\" column";
    return false;
  }
  for (size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string> f = split(lines[n], '\t');
    // A blank line or a row too short to reach the test column is skipped without an error.
    if (int(f.size()) <= test || f[test].empty()) continue;
    reftest_case c;
    c.path = f[test];
    // A row may end before this column; the case then has no references of this kind.
    if (match >= 0 && int(f.size()) > match) c.match = words(f[match]);
    if (mismatch >= 0 && int(f.size()) > mismatch) c.mismatch = words(f[mismatch]);
    out->push_back(std::move(c));
  }
  return true;
}

std::vector<std::string> parse_list(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(text)) {
    const std::string t = trimmed(l);
    if (!t.empty() && t[0] != '#') out.push_back(t);
  }
  return out;
}

bool reproduction_case(const std::string& root, const std::string& path, const std::string& markup, reftest_case* out,
                       std::string* error) {
  const size_t slash = path.rfind('/');
  // Keeps the trailing slash so that an address can be appended directly: "faults/a.htm" gives
  // "faults/", and "a.htm" gives "".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  reftest_case c;
  c.path = path;
  c.root = root;
  // Cleared by the first bad address and never set again; the error is raised only after the scan
  // of the tags.
  bool beside = true;
  each_tag(markup, [&](const markup_tag& t) {
    if (t.closing || t.name != "link") return true;
    const markup_attribute* rel = t.attribute("rel");
    const markup_attribute* href = t.attribute("href");
    if (!rel || !href) return true;
    // The whole rel value is compared, so a list such as "match stylesheet" does not count as a
    // reference.
    const std::string kind = lower_case(trimmed(rel->value));
    if (kind != "match" && kind != "mismatch") return true;
    const std::string address = trimmed(href->value);
    // Any slash or colon refuses the address, which rules out subfolders, "../" and addresses with
    // a scheme.
    if (address.empty() || address.find('/') != std::string::npos || address.find(':') != std::string::npos)
      beside = false;
    (kind == "match" ? c.match : c.mismatch).push_back(folder + address);
    return true;
  });
  if (!beside) {
    *error = path + ": a reproduction's references stand beside it";
    return false;
  }
  // Mismatch references alone are not enough.
  if (c.match.empty()) {
    *error = path + ": a reproduction names its reference with <link rel=\"match\">";
    return false;
  }
  *out = std::move(c);
  return true;
}

std::string reproduced_fault(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Searched after the folder is cut off, so a dot in a folder name does no harm. Only the last
  // extension goes: "a.b.htm" gives "a.b".
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// The pointer leads into `groups` and is invalid once that vector grows; null means the name is
// not declared.
const reason_group* expectations::group(const std::string& name) const {
  for (const reason_group& g : groups)
    if (g.name == name) return &g;
  return nullptr;
}

std::string expectations::groups_text(const std::string& test) const {
  const auto it = failing.find(test);
  std::string out;
  if (it != failing.end())
    for (const std::string& g : it->second) out += (out.empty() ? "" : " ") + g;
  return out;
}

// Group uses are collected with their line numbers and checked only after the last line, so a test
// may stand above the declaration of its group. On failure *out keeps what was read up to then.
bool parse_expectations(const std::string& text, expectations* out, std::string* error) {
  const std::vector<std::string> lines = lines_of(text);
  bool in_header = true;
  std::vector<std::pair<std::string, int>> uses;  // group, line
  for (size_t n = 0; n < lines.size(); ++n) {
    const int number = int(n) + 1;
    const std::string t = trimmed(lines[n]);
    if (t.empty() || t[0] == '#') {
      // Kept untrimmed, blank lines included. Comments after the first group or test line are
      // skipped and so do not survive a rewrite.
      if (in_header) out->header.push_back(lines[n]);
      continue;
    }
    in_header = false;
    const std::vector<std::string> w = words(t);
    if (w[0] == "fault" || w[0] == "dialect") {
      if (w.size() < 3 || !group_name_ok(w[1]) || w[1] == "unexplained") {
        *error = std::to_string(number) + ": a group needs a name (a-z, 0-9, -) and what it stands for";
        return false;
      }
      if (out->group(w[1])) {
        *error = std::to_string(number) + ": the group " + w[1] + " is declared twice";
        return false;
      }
      reason_group g;
      g.name = w[1];
      g.dialect = w[0] == "dialect";
      // The search starts behind the keyword because the name may also occur inside it: in "fault
      // ault x", a search from 0 would hit position 1, while one from 5 finds 6, and the
      // description is "x".
      g.description = trimmed(t.substr(t.find(w[1], w[0].size()) + w[1].size()));
      out->groups.push_back(g);
      continue;
    }
    if (w.size() < 2) {
      *error = std::to_string(number) + ": a failing test is listed as \"PATH GROUP...\"";
      return false;
    }
    const std::vector<std::string> names(w.begin() + 1, w.end());
    // Each name is looked for only among those before it, so the second occurrence is the one
    // reported.
    for (size_t i = 0; i < names.size(); ++i)
      if (std::find(names.begin(), names.begin() + long(i), names[i]) != names.begin() + long(i)) {
        *error = std::to_string(number) + ": " + w[0] + " names " + names[i] + " twice";
        return false;
      }
    // emplace leaves an existing entry alone and reports false, which is how a repeated path is
    // noticed.
    if (!out->failing.emplace(w[0], names).second) {
      *error = std::to_string(number) + ": " + w[0] + " is listed twice";
      return false;
    }
    for (const std::string& g : names) uses.emplace_back(g, number);
  }
  for (const auto& u : uses)
    if (!out->group(u.first)) {
      *error = std::to_string(u.second) + ": the group " + u.first + " is not declared";
      return false;
    }
  return true;
}

std::set<std::string> dialect_rules(const std::string& doc_text) {
  std::set<std::string> out;
  bool in_table = false;
  for (const std::string& l : lines_of(doc_text)) {
    const std::string t = trimmed(l);
    // True only when the line starts with "|"; any other line ends the table.
    if (t.rfind("|", 0) != 0) {
      in_table = false;
      continue;
    }
    // The text before the leading "|" is cell 0 and empty, so the first visible cell is cells[1].
    const std::vector<std::string> cells = split(t, '|');
    const std::string first = cells.size() > 1 ? trimmed(cells[1]) : std::string();
    if (!in_table) {
      in_table = first == "rule";
      continue;
    }
    // The dashed line under the head has no backticks and drops out here; the length test refuses
    // an empty pair of backticks.
    if (first.size() > 2 && first.front() == '`' && first.back() == '`') out.insert(first.substr(1, first.size() - 2));
  }
  return out;
}

const char* proof_name(proof p) {
  switch (p) {
    case proof::none: return "none";
    case proof::holds: return "holds";
    case proof::fails: return "fails";
    case proof::fault_gone: return "fault-gone";
    case proof::peer_differs: return "peer-differs";
    case proof::no_peer: return "no-peer";
    case proof::vacuous_peer: return "vacuous-peer";
    case proof::needless: return "needless";
    case proof::peer_explains: return "peer-explains";
  }
  return "?";
}

const char* verdict_name(verdict v) {
  switch (v) {
    case verdict::pass: return "pass";
    case verdict::fail: return "fail";
    case verdict::crash: return "crash";
    case verdict::timeout: return "timeout";
    case verdict::asserted: return "asserted";
    case verdict::unreadable: return "unreadable";
  }
  return "?";
}

// The branches are ordered: a result that is neither pass nor fail is broken whether listed or
// not, and a proof counts only for a listed test that failed. A listed failure with proof `none`
// or `holds` is reported nowhere.
comparison compare(const expectations& e, const std::vector<outcome>& results, bool whole) {
  comparison c;
  std::set<std::string> ran;
  for (const outcome& o : results) {
    ran.insert(o.path);
    const bool listed = e.failing.count(o.path) != 0;
    if (o.result == verdict::pass) {
      if (listed) c.newly_passing.push_back(o.path);
    } else if (o.result != verdict::fail) {
      c.broken.push_back(o.path);
    } else if (!listed) {
      c.newly_failing.push_back(o.path);
    } else if (o.proved != proof::none && o.proved != proof::holds) {
      c.unproven.push_back(o.path);
    }
  }
  // In a partial run, listed tests that were not chosen would all look stale.
  if (whole)
    for (const auto& f : e.failing)
      if (!ran.count(f.first)) c.stale.push_back(f.first);
  return c;
}

void compare_reproductions(const expectations& e, const std::vector<std::string>& pages,
                           const std::vector<outcome>& results, bool whole, comparison* c) {
  for (const outcome& o : results) {
    // The page's file name alone decides its group. A page named after a dialect group counts as
    // having no fault, and this is tested before the verdict, so such a page is not also entered
    // as broken.
    const reason_group* g = e.group(reproduced_fault(o.path));
    if (!g || g->dialect)
      c->no_fault.push_back(o.path);
    else if (o.result == verdict::pass || o.proved == proof::fault_gone)
      c->reproduction_passes.push_back(o.path);
    else if (o.result != verdict::fail)
      c->broken.push_back(o.path);
  }
  if (!whole) return;
  std::set<std::string> reproduced, held;
  for (const std::string& p : pages) reproduced.insert(reproduced_fault(p));
  // Gathers every group that a listed test names, whatever the run's results were.
  for (const auto& f : e.failing) held.insert(f.second.begin(), f.second.end());
  for (const reason_group& g : e.groups) {
    if (g.dialect) continue;
    if (!reproduced.count(g.name)) c->no_reproduction.push_back(g.name);
    if (!held.count(g.name)) c->empty_faults.push_back(g.name);
  }
}

// Failing tests come from `results` alone, so a listed test absent from them is left out of the
// new text; the results must cover the whole list to keep every entry.
std::string rewrite_expectations(const expectations& e, const std::vector<outcome>& results) {
  std::ostringstream out;
  for (const std::string& h : e.header) out << h << "\n";
  for (const reason_group& g : e.groups)
    out << (g.dialect ? "dialect " : "fault ") << g.name << "  " << g.description << "\n";
  std::vector<std::pair<std::string, std::string>> failing;
  // Everything but a pass is written, crashes and time-outs included, though compare still reports
  // those as broken when listed.
  for (const outcome& o : results)
    if (o.result != verdict::pass) {
      const std::string groups = e.groups_text(o.path);
      failing.emplace_back(o.path, groups.empty() ? std::string("unexplained") : groups);
    }
  // Sorted by path, so the text does not depend on the order in which the tests finished.
  std::sort(failing.begin(), failing.end());
  if (!failing.empty()) out << "\n";
  for (const auto& f : failing) out << f.first << "  " << f.second << "\n";
  return out.str();
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace reftest
