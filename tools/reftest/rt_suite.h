// The style suite's reftests as the runner reads them, the expectations
// file of the tests the engine is known to fail, and the comparison of a
// run with it.
//
// - The suite's table (tests.tsv): a header line naming the columns, then a
//   line per test with tab-separated fields; "test", "match" and "mismatch"
//   are read (references separated by spaces), other columns are ignored.
// - A list of tests: one path a line; blank lines and '#' lines are skipped.
// - The expectations file: '#' lines (kept as the header on a rewrite),
//   group lines ("fault NAME  what is being mended" or "dialect NAME  the
//   rule of the engine's dialect"), and one line per failing test, "PATH
//   GROUP..." under every group whose cause it needs to fail. A test is
//   listed once, each group once, under declared groups; a dialect group
//   must be named in the dialect table of the style docs (dialect_rules).
// - A listed test is proved as well (proof): painted again with its rules
//   lifted (rt_lift.h) it passes, and without any one of them it does not;
//   for a rule no lift undoes, it fails where the peer's picture under the
//   rule does (rt_peer.h), a picture that leaves most of the page out. A
//   test listed under a fault still fails with its rules lifted and with
//   every lift, and the peer's stored picture, when there is one, does not
//   explain it. A test whose proof does not hold is listed under a wrong
//   group, or under one it does not need.
// - Every fault group has a reproduction of its own: faults/NAME.htm, a
//   small page in the suite's form (its references named by its link
//   elements, rel="match" or rel="mismatch", beside it) that fails by the
//   fault as written and with every lift. A group that no listed test is
//   under, or whose page passes, leaves the file with the page; a page whose
//   group is not declared is stale. A test moved from one fault to another
//   is so a change to be read against the other group's page, and a move
//   that empties a group or names a new one shows in the run.
// - A test passes when it matches one of its match references (or has
//   none) and differs from every mismatch reference; a crash, a time-out,
//   an engine check that failed (tl_assert.h) while a page of the test was
//   painted and an unreadable page are failures that no expectation covers.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace reftest {

struct reftest_case {
  std::string path;  // below the suite's root: "backgrounds/background-001.htm"
  std::vector<std::string> match, mismatch;
  // a fault's reproduction: the folder its page ("NAME.htm") and its
  // references stand in; empty for a test of the suite
  std::string root;
};

// False with *error set when the header lacks the "test" column.
bool parse_table(const std::string& text, std::vector<reftest_case>* out, std::string* error);
std::vector<std::string> parse_list(const std::string& text);

// The reproduction `path` ("NAME.htm") as a case in the folder `root`: its
// references are the addresses its link elements name with rel="match" or
// rel="mismatch", taken beside it. False with *error set when it names no
// match reference or one outside its folder.
bool reproduction_case(const std::string& root, const std::string& path, const std::string& markup, reftest_case* out,
                       std::string* error);
// "column-boxes" for "faults/column-boxes.htm".
std::string reproduced_fault(const std::string& path);

struct reason_group {
  std::string name;
  bool dialect = false;
  std::string description;
};

struct expectations {
  std::vector<std::string> header;  // the leading comment lines
  std::vector<reason_group> groups;
  std::map<std::string, std::vector<std::string>> failing;  // test -> its groups

  const reason_group* group(const std::string& name) const;
  // "a b" for a test listed under a and b, "" for one not listed.
  std::string groups_text(const std::string& test) const;
};

// False with *error ("LINE: what") on a malformed line, an undeclared or
// doubly declared group, a test listed twice or a group named twice on a
// test's line.
bool parse_expectations(const std::string& text, expectations* out, std::string* error);

// The rule names of the dialect table in the style docs: the first cells,
// in backticks, of the table whose head is "| rule | ...".
std::set<std::string> dialect_rules(const std::string& doc_text);

enum class verdict { pass, fail, crash, timeout, asserted, unreadable };
// "pass", "fail", "crash", "timeout", "asserted", "unreadable"
const char* verdict_name(verdict v);

// What the proof of a listed test found.
enum class proof {
  none,           // nothing to prove: not listed, passed, broke, or listed under faults only
  holds,          // it passes with its rules lifted (or fails where the peer's picture does)
  fails,          // listed under dialect rules only, it still fails with them lifted
  fault_gone,     // listed under a fault too, it passes with its rules lifted
  peer_differs,   // its failing pixels lie away from the peer's under the rule (or the peer passes)
  no_peer,        // no peer picture under the rule is stored for it
  vacuous_peer,   // the peer's stored area takes in so much of the page that it places no failure
  needless,       // listed under rules with lifts, it passes without one of them lifted
  peer_explains,  // listed under a fault, the peer's stored pictures under a rule explain it
};
// "none", "holds", "fails", "fault-gone", "peer-differs", "no-peer",
// "vacuous-peer", "needless", "peer-explains"
const char* proof_name(proof p);

struct outcome {
  std::string path;
  verdict result = verdict::fail;
  long differing = -1;  // pixels off from the closest match reference (-1: none painted)
  std::string note;     // what could not be read, or what stopped the page
  proof proved = proof::none;
  std::string proof_note;  // what the proof measured
};

// What a run says against the expectations; `whole` when the run covered
// the whole list, so that a listed test that did not run is stale.
struct comparison {
  std::vector<std::string> newly_passing;  // listed, but passed
  std::vector<std::string> newly_failing;  // failed, but not listed
  std::vector<std::string> broken;         // crashed, timed out, asserted or unreadable
  std::vector<std::string> stale;          // listed, but in no run
  std::vector<std::string> unproven;       // listed under a rule that its proof does not bear out
  // the faults' reproductions (compare_reproductions)
  std::vector<std::string> no_reproduction;      // fault groups without a page
  std::vector<std::string> no_fault;             // pages of no declared fault
  std::vector<std::string> reproduction_passes;  // pages that pass (as written, or with every lift)
  std::vector<std::string> empty_faults;         // fault groups no listed test is under
  bool clean() const {
    return newly_passing.empty() && newly_failing.empty() && broken.empty() && stale.empty() && unproven.empty() &&
           no_reproduction.empty() && no_fault.empty() && reproduction_passes.empty() && empty_faults.empty();
  }
};

comparison compare(const expectations& e, const std::vector<outcome>& results, bool whole);

// Adds to *c what the reproductions that ran (`results`, proved with every
// lift: fault_gone when they pass so) say against the fault groups; with
// `whole`, `pages` (every reproduction there is) must name each fault group
// and each fault group must hold a listed test. A page that crashed, timed
// out or could not be read is broken.
void compare_reproductions(const expectations& e, const std::vector<std::string>& pages,
                           const std::vector<outcome>& results, bool whole, comparison* c);

// The expectations file for the run: the header and groups kept, every
// failing test listed under its old groups, a new one under "unexplained"
// (which no file may declare, so a person gives it its group).
std::string rewrite_expectations(const expectations& e, const std::vector<outcome>& results);

// "backgrounds" for "backgrounds/x.htm", "." for a test at the root.
std::string folder_of(const std::string& path);

}  // namespace reftest
