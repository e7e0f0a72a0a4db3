// The script engine's Unicode tables: case conversion of every code point
// against UnicodeData.txt, SpecialCasing.txt and CaseFolding.txt; property,
// script and category sets and the case and identifier tests against the
// Unicode character database files; normalization against
// NormalizationTest.txt, the range-set operations, and the committed tables
// against a fresh run of their generator.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/jsengine/unicode/js_unicode.h"
#include "tests/support/programs.h"
#include "tests/support/report_recorder.h"

namespace {

// Holds no trailing slash: the code that opens files adds "/" itself, and the Python scripts get
// the bare directory as an argument.
const char* const ucd_dir = "/usr/share/unicode";

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool have_ucd() { return file_exists(std::string(ucd_dir) + "/UnicodeData.txt"); }

// The standard output of a shell command; ok is false when it failed.
std::string run_command(const std::string& cmd, bool* ok) {
  // Whatever the command printed is returned even when it failed, so a caller has to look at ok
  // before relying on the text.
  std::string out;
  *ok = dravin_test::program_output(cmd, out) == 0;
  return out;
}

// Runs the Python script that turns the database files into the line formats parsed below. A
// failed run is a non-fatal expectation, so the caller carries on with whatever was printed; the
// size assertions in the callers then stop a test from passing on empty data.
std::string oracle(const std::string& args) {
  bool ok;
  std::string out =
      run_command("python3 " + dravin_test::source_dir() + "/tests/jsengine/unicode_oracle.py " + args, &ok);
  EXPECT_TRUE(ok) << "unicode_oracle.py " << args << " failed";
  return out;
}

// Empty items are dropped, so an empty text gives an empty list and doubled separators do no harm.
// "0053 0053" split at ' ' gives {0x53, 0x53}.
std::vector<uint32_t> hex_list(const std::string& text, char sep) {
  std::vector<uint32_t> r;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, sep))
    if (!item.empty()) r.push_back(static_cast<uint32_t>(strtoul(item.c_str(), nullptr, 16)));
  return r;
}

// Wraps lre_case_conv, which writes its result into a caller's array and returns the number of
// code points, so that a mapping can be compared as a vector.
std::vector<uint32_t> convert(uint32_t c, int mode) {
  uint32_t res[LRE_CC_RES_LEN_MAX];
  int n = lre_case_conv(res, c, mode);
  return std::vector<uint32_t>(res, res + n);
}

// Inclusive ranges "a-b a-b" (hex) as the boundary points of a set.
std::vector<uint32_t> ranges_to_points(const std::string& text) {
  // A set is kept as sorted boundary points, each pair being a half-open interval, so the
  // inclusive end of a range is raised by one: "41-5A 61-7A" becomes {0x41, 0x5B, 0x61, 0x7B}.
  std::vector<uint32_t> pts;
  std::stringstream ss(text);
  std::string item;
  while (ss >> item) {
    // An item without a dash also works: find gives npos, the first substr takes the whole item,
    // and npos + 1 wraps to 0 so the second does too. "AA" becomes {0xAA, 0xAB}.
    size_t dash = item.find('-');
    pts.push_back(static_cast<uint32_t>(strtoul(item.substr(0, dash).c_str(), nullptr, 16)));
    pts.push_back(static_cast<uint32_t>(strtoul(item.substr(dash + 1).c_str(), nullptr, 16)) + 1);
  }
  return pts;
}

// Copies the points out, so the result stays valid after range_set_free.
std::vector<uint32_t> points(const RangeSet& s) { return std::vector<uint32_t>(s.points, s.points + s.len); }

// The first code point on which two point lists disagree, as text ("" when
// they are equal).
std::string first_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a == b) return "";
  // i stops at the first unequal point, or at the end of the shorter list when one is a prefix of
  // the other. As the lists differ, i is a valid index in at least one of them.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
  // The smaller of the two points is where membership changes in one list but not yet in the
  // other: {0x41, 0x5B} against {0x41, 0x5A} reports U+005A. If one list has ended, the next point
  // of the longer one is reported.
  uint32_t at = i < a.size() && i < b.size() ? std::min(a[i], b[i]) : i < a.size() ? a[i] : b[i];
  char buf[64];
  snprintf(buf, sizeof(buf), "first difference at U+%04X", at);
  return buf;
}

// Counts the points not greater than c; an odd count means that an interval was opened and not yet
// closed. With {0x41, 0x5B}, 0x41 counts 1 and is inside, 0x5B counts 2 and is outside. The list
// must be sorted for the binary search.
bool in_points(const std::vector<uint32_t>& pts, uint32_t c) {
  size_t n = std::upper_bound(pts.begin(), pts.end(), c) - pts.begin();
  return n & 1;
}

using uvec = std::vector<uint32_t>;

// ---- case conversion ---------------------------------------------------------------------

// The three case maps of every code point as the Unicode 15 data files give
// them: full upper and lower case from UnicodeData.txt overridden by the
// unconditional lines of SpecialCasing.txt (the conditional ones - final
// sigma, language rules - are the callers' business), simple folding from the
// C and S lines of CaseFolding.txt. Code points no file names map to
// themselves.
struct ucd_case_maps {
  // The UNICODE_CASE_ constants are used as indexes here, so this relies on them being 0 to 2; the
  // test loop passes the same numbers to lre_case_conv.
  std::map<uint32_t, uvec> map[3];  // indexed by mode: upper, lower, fold
};

// Cuts a line at '#', splits it at ';' and trims spaces from each field. A closing semicolon
// yields one more, empty field: "00DF; 00DF; 0053 0073; 0053 0053; # x" gives five fields, the
// last one empty. A blank or comment line gives a single empty field, which the callers reject by
// field count.
std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> r;
  std::string body = line.substr(0, line.find('#'));
  size_t pos = 0;
  for (;;) {
    size_t semi = body.find(';', pos);
    std::string f = body.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
    size_t a = f.find_first_not_of(' '), b = f.find_last_not_of(' ');
    r.push_back(a == std::string::npos ? "" : f.substr(a, b - a + 1));
    if (semi == std::string::npos) return r;
    pos = semi + 1;
  }
}

// The order of the first two loops matters: SpecialCasing.txt is read after UnicodeData.txt so
// that its full mappings replace the simple ones for the same code point. Returns false, with m
// untouched, if one of the three files cannot be opened.
bool read_case_files(ucd_case_maps* m) {
  std::ifstream data(std::string(ucd_dir) + "/UnicodeData.txt");
  std::ifstream special(std::string(ucd_dir) + "/SpecialCasing.txt");
  std::ifstream folding(std::string(ucd_dir) + "/CaseFolding.txt");
  if (!data || !special || !folding) return false;
  std::string line;
  while (std::getline(data, line)) {
    auto f = split_fields(line);
    if (f.size() < 15) continue;
    uint32_t c = static_cast<uint32_t>(strtoul(f[0].c_str(), nullptr, 16));
    // Fields 12 and 13 are the simple upper and lower case mappings. An empty field means the code
    // point maps to itself, and it is left out of the map.
    if (!f[12].empty()) m->map[UNICODE_CASE_UPPER][c] = hex_list(f[12], ' ');
    if (!f[13].empty()) m->map[UNICODE_CASE_LOWER][c] = hex_list(f[13], ' ');
  }
  while (std::getline(special, line)) {
    auto f = split_fields(line);
    // code; lower; title; upper; [condition;]
    if (f.size() < 5 || f[0].empty() || !f[4].empty()) continue;
    // The filter above keeps a line when its fifth field is empty. The final sigma line has
    // Final_Sigma there and is passed over, so U+03A3 keeps its simple lower case from
    // UnicodeData.txt.
    uint32_t c = static_cast<uint32_t>(strtoul(f[0].c_str(), nullptr, 16));
    // The file lists lower, title and upper case in that order; title case (field 2) is not used.
    // A line may map a code point to itself, as U+00DF does for lower case, and the entry is
    // stored all the same.
    m->map[UNICODE_CASE_LOWER][c] = hex_list(f[1], ' ');
    m->map[UNICODE_CASE_UPPER][c] = hex_list(f[3], ' ');
  }
  while (std::getline(folding, line)) {
    auto f = split_fields(line);
    // The F lines (full folding to several code points) and T lines (Turkic) are passed over.
    // U+00DF has just an F line, so it folds to itself here, as special_mappings expects too.
    if (f.size() < 3 || (f[1] != "C" && f[1] != "S")) continue;
    m->map[UNICODE_CASE_FOLD][static_cast<uint32_t>(strtoul(f[0].c_str(), nullptr, 16))] = hex_list(f[2], ' ');
  }
  return true;
}

TEST(unicode_case, every_code_point_agrees_with_the_data_files) {
  ucd_case_maps m;
  if (!read_case_files(&m)) GTEST_SKIP() << "the unicode-data package is not installed";
  // a sanity floor, so that a misread file cannot pass as "nothing changes"
  ASSERT_GT(m.map[UNICODE_CASE_UPPER].size(), 1400u);
  ASSERT_GT(m.map[UNICODE_CASE_LOWER].size(), 1400u);
  ASSERT_GT(m.map[UNICODE_CASE_FOLD].size(), 1400u);
  int failures = 0;
  // One iterator per map moves forward in step with c, which saves a lookup per code point. It
  // works because std::map iterates in ascending key order, as c does.
  std::map<uint32_t, uvec>::const_iterator next[3];
  for (int mode = 0; mode < 3; mode++) next[mode] = m.map[mode].begin();
  uint32_t res[LRE_CC_RES_LEN_MAX];
  // Stops soon after ten failures, so that a broken table does not flood the report.
  for (uint32_t c = 0; c < 0x110000 && failures < 10; c++) {
    for (int mode = 0; mode < 3; mode++) {
      // the maps are sorted: walk each alongside the code points
      bool listed = next[mode] != m.map[mode].end() && next[mode]->first == c;
      // An unlisted code point is expected to map to itself, so want points at the loop variable
      // as an array of length one.
      const uint32_t* want = listed ? next[mode]->second.data() : &c;
      size_t want_len = listed ? next[mode]->second.size() : 1;
      // Advancing the iterator leaves want valid, since it points into the vector held by the
      // map's element and not into the iterator.
      if (listed) ++next[mode];
      int n = lre_case_conv(res, c, mode);
      // The lengths are compared first, so std::equal does not read past the end of want. A
      // negative n becomes a huge size_t and counts as a mismatch.
      if (static_cast<size_t>(n) != want_len || !std::equal(res, res + n, want)) {
        ADD_FAILURE() << "U+" << std::hex << c << " mode " << mode << ": got " << n << " code points, first U+"
                      << res[0];
        failures++;
      }
    }
  }
}

// Needs no data files, so these mappings are checked even where the test above skips. The last two
// rows lie beyond U+10FFFF and must come back unchanged.
TEST(unicode_case, special_mappings) {
  struct row {
    uint32_t c;
    int mode;
    uvec want;
  } rows[] = {
      {0x0390, UNICODE_CASE_UPPER, {0x0399, 0x0308, 0x0301}},
      {0x0390, UNICODE_CASE_FOLD, {0x0390}},
      {0x1E9E, UNICODE_CASE_FOLD, {0x00DF}},
      {0x1E9E, UNICODE_CASE_LOWER, {0x00DF}},
      {0x00DF, UNICODE_CASE_UPPER, {0x0053, 0x0053}},
      {0x00DF, UNICODE_CASE_FOLD, {0x00DF}},
      {0x0130, UNICODE_CASE_LOWER, {0x0069, 0x0307}},
      {0x0130, UNICODE_CASE_FOLD, {0x0130}},
      {0x00B5, UNICODE_CASE_UPPER, {0x039C}},
      {0x00B5, UNICODE_CASE_FOLD, {0x03BC}},
      {0x01C5, UNICODE_CASE_UPPER, {0x01C4}},
      {0x01C5, UNICODE_CASE_LOWER, {0x01C6}},
      {0x01C4, UNICODE_CASE_FOLD, {0x01C6}},
      {0x1F80, UNICODE_CASE_UPPER, {0x1F08, 0x0399}},
      {0x1F88, UNICODE_CASE_FOLD, {0x1F80}},
      {0x03A3, UNICODE_CASE_LOWER, {0x03C3}},  // the final-sigma rule is the caller's
      {0x212A, UNICODE_CASE_FOLD, {0x006B}},
      {0x017F, UNICODE_CASE_FOLD, {0x0073}},
      {0x017F, UNICODE_CASE_UPPER, {0x0053}},
      {0x10400, UNICODE_CASE_LOWER, {0x10428}},
      {0x1E900, UNICODE_CASE_FOLD, {0x1E922}},
      {'a', UNICODE_CASE_UPPER, {'A'}},
      {'A', UNICODE_CASE_FOLD, {'a'}},
      {0x110000, UNICODE_CASE_UPPER, {0x110000}},
      {0xFFFFFFFF, UNICODE_CASE_LOWER, {0xFFFFFFFF}},
  };
  for (const row& r : rows) EXPECT_EQ(convert(r.c, r.mode), r.want) << std::hex << r.c << " mode " << r.mode;
}

// ---- properties, scripts, categories, case and identifier tests -----------------------------

struct ucd_sets {
  // Each map goes from a set's name to its boundary points. The pairing with the engine's
  // functions is in the families table of every_set_matches_the_database.
  std::map<std::string, std::vector<uint32_t>> gc, sc, scx, bp;
};

const ucd_sets& database_sets() {
  // A function-local static, so the script runs once per process and the tests that use the sets
  // share one result.
  static ucd_sets sets = [] {
    ucd_sets r;
    std::stringstream ss(oracle(std::string("props ") + ucd_dir));
    std::string line;
    while (std::getline(ss, line)) {
      // A line is a kind, a name and the ranges, separated by spaces: "gc Lu 41-5A" stores {0x41,
      // 0x5B} under Lu in gc.
      size_t a = line.find(' ');
      size_t b = line.find(' ', a + 1);
      std::string kind = line.substr(0, a);
      std::string name = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      // With no second space the set is empty. It is still stored, so its name counts towards the
      // sizes and is compared with the engine.
      auto pts = b == std::string::npos ? std::vector<uint32_t>() : ranges_to_points(line.substr(b + 1));
      (kind == "gc" ? r.gc : kind == "sc" ? r.sc : kind == "scx" ? r.scx : r.bp)[name] = pts;
    }
    return r;
  }();
  return sets;
}

using set_fn = int (*)(RangeSet*, const char*);

// Fills a fresh set through fn and returns a copy of its points. The status is handed out
// separately so that the set is freed on failure as well.
std::vector<uint32_t> engine_set(set_fn fn, const char* name, int* status) {
  RangeSet s;
  range_set_init(&s, nullptr, nullptr);
  *status = fn(&s, name);
  auto r = points(s);
  range_set_free(&s);
  return r;
}

// These two wrappers fix the last argument of unicode_script_set, so that scripts and script
// extensions fit the set_fn signature.
int script_set(RangeSet* s, const char* name) { return unicode_script_set(s, name, false); }
int script_ext_set(RangeSet* s, const char* name) { return unicode_script_set(s, name, true); }

TEST(unicode_properties, every_set_matches_the_database) {
  if (!have_ucd()) GTEST_SKIP() << "the unicode-data package is not installed";
  const ucd_sets& db = database_sets();
  // Exact counts, so that a failed script or a changed output format stops the test here instead
  // of leaving nothing to compare.
  ASSERT_EQ(db.gc.size(), 38u);
  ASSERT_EQ(db.sc.size(), 163u);
  ASSERT_EQ(db.bp.size(), 53u);
  struct family {
    const std::map<std::string, std::vector<uint32_t>>* sets;
    set_fn fn;
  } families[] = {{&db.gc, unicode_general_category_set},
                  {&db.sc, script_set},
                  {&db.scx, script_ext_set},
                  {&db.bp, unicode_binary_property_set}};
  for (const family& f : families) {
    for (const auto& [name, want] : *f.sets) {
      int status;
      auto got = engine_set(f.fn, name.c_str(), &status);
      // a complement runs on beyond every code point
      if (!got.empty() && got.back() == 0xFFFFFFFF) {
        // The database sets end at 0x110000, so the engine's result is cut to match. If the last
        // interval is {0x110000, 0xFFFFFFFF} it holds no code point and is dropped; otherwise it
        // starts lower and is shortened, as {0x80, 0xFFFFFFFF} becomes {0x80, 0x110000}. Points
        // come in pairs, so a non-empty list has at least two.
        if (got[got.size() - 2] == 0x110000)
          got.resize(got.size() - 2);
        else
          got.back() = 0x110000;
      }
      EXPECT_EQ(status, 0) << name;
      EXPECT_EQ(first_difference(got, want), "") << name;
    }
  }
}

TEST(unicode_properties, names_aliases_and_unknown_names) {
  struct row {
    set_fn fn;
    const char* a;
    const char* b;
  } same[] = {
      {unicode_general_category_set, "L", "Letter"},
      {unicode_general_category_set, "Lu", "Uppercase_Letter"},
      {unicode_general_category_set, "Cc", "cntrl"},
      {unicode_general_category_set, "Nd", "digit"},
      {unicode_general_category_set, "P", "punct"},
      {unicode_general_category_set, "M", "Combining_Mark"},
      {script_set, "Latin", "Latn"},
      {script_set, "Coptic", "Qaac"},
      {script_set, "Inherited", "Qaai"},
      {script_ext_set, "Common", "Zyyy"},
      {unicode_binary_property_set, "White_Space", "space"},
      {unicode_binary_property_set, "Alphabetic", "Alpha"},
      {unicode_binary_property_set, "Changes_When_NFKC_Casefolded", "CWKCF"},
  };
  for (const row& r : same) {
    int s1, s2;
    auto a = engine_set(r.fn, r.a, &s1);
    auto b = engine_set(r.fn, r.b, &s2);
    EXPECT_EQ(s1, 0) << r.a;
    EXPECT_EQ(s2, 0) << r.b;
    // Without this, two names that both gave an empty set would count as equal.
    EXPECT_FALSE(a.empty()) << r.a;
    EXPECT_EQ(a, b) << r.a << " / " << r.b;
  }
  struct unknown {
    set_fn fn;
    const char* name;
  } unknowns[] = {{unicode_general_category_set, "lu"},
                  {unicode_general_category_set, ""},
                  {unicode_general_category_set, "Lu,Ll"},
                  {script_set, "latin"},
                  {script_set, "Unknown"},
                  {script_set, "Zzzz"},
                  {unicode_binary_property_set, "alphabetic"},
                  {unicode_binary_property_set, "Lu"}};
  for (const unknown& u : unknowns) {
    int status;
    engine_set(u.fn, u.name, &status);
    // An unknown name gives -2, distinct from the -1 of exhausted memory. Names are matched
    // exactly, so "lu" and "latin" are unknown although "Lu" and "Latin" exist, and a category
    // name is no binary property.
    EXPECT_EQ(status, -2) << u.name;
  }
  // \p{Any} inverted leaves only what lies beyond every code point
  RangeSet s;
  range_set_init(&s, nullptr, nullptr);
  ASSERT_EQ(unicode_binary_property_set(&s, "Any"), 0);
  EXPECT_EQ(points(s), (uvec{0, 0x110000}));
  ASSERT_EQ(range_set_invert(&s), 0);
  EXPECT_EQ(points(s), (uvec{0x110000, 0xFFFFFFFF}));
  // a property is appended to what the set holds
  ASSERT_EQ(unicode_binary_property_set(&s, "ASCII"), 0);
  // The new interval lies below the one already held, and the points must still come out in
  // ascending order.
  EXPECT_EQ(points(s), (uvec{0, 0x80, 0x110000, 0xFFFFFFFF}));
  range_set_free(&s);
}

TEST(unicode_properties, single_code_point_tests_match_the_database) {
  if (!have_ucd()) GTEST_SKIP() << "the unicode-data package is not installed";
  const ucd_sets& db = database_sets();
  // at() throws on a missing name, so a property absent from the script's output fails the test.
  const auto& cased = db.bp.at("Cased");
  const auto& ignorable = db.bp.at("Case_Ignorable");
  const auto& id_start = db.bp.at("ID_Start");
  const auto& id_continue = db.bp.at("ID_Continue");
  int failures = 0;
  // every code point of the planes 0, 1 and 14, a sample of the others (the
  // ideographs of planes 2 and 3 come in long uniform runs)
  for (uint32_t c = 0; c < 0x110000 && failures < 10; c += (c < 0x20000 || (c >= 0xE0000 && c < 0xE1000)) ? 1 : 61) {
    bool ok = unicode_is_cased(c) == in_points(cased, c) && unicode_is_case_ignorable(c) == in_points(ignorable, c);
    // ASCII is left to identifier_tests, because there the engine also accepts '$' and '_', which
    // the database sets do not both contain.
    if (c >= 128) {
      ok = ok && lre_is_id_start(c) == in_points(id_start, c);
      // JavaScript allows U+200C and U+200D inside identifiers although they are not in
      // ID_Continue, so they are added to the expectation.
      ok = ok && lre_is_id_continue(c) == (in_points(id_continue, c) || c == 0x200C || c == 0x200D);
    }
    if (!ok) {
      ADD_FAILURE() << "U+" << std::hex << c;
      failures++;
    }
  }
  // Values past the last code point must be refused by all four tests, the first such value
  // included.
  for (uint32_t c : {0x110000u, 0x7FFFFFFFu}) {
    EXPECT_FALSE(unicode_is_cased(c) || unicode_is_case_ignorable(c) || lre_is_id_start(c) || lre_is_id_continue(c));
  }
}

TEST(unicode_properties, identifier_tests) {
  // Collecting the accepted characters in code order lets one string comparison check both what is
  // accepted and what is refused.
  std::string start, part;
  for (uint32_t c = 0; c < 128; c++) {
    if (lre_is_id_start(c)) start += static_cast<char>(c);
    if (lre_is_id_continue(c)) part += static_cast<char>(c);
  }
  EXPECT_EQ(start, "$ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(part, "$0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
  EXPECT_FALSE(lre_is_id_start(0x200C));
  EXPECT_TRUE(lre_is_id_continue(0x200C));
  EXPECT_TRUE(lre_is_id_continue(0x200D));
  EXPECT_TRUE(lre_is_id_start(0x00E9));
  EXPECT_TRUE(lre_is_id_start(0x11F04));  // a Kawi letter, new in Unicode 15
  EXPECT_FALSE(lre_is_id_start(0x0301));  // a combining mark continues
  EXPECT_TRUE(lre_is_id_continue(0x0301));
  EXPECT_FALSE(lre_is_id_start(0x2E2F));  // vertical tilde: Lm but Pattern_Syntax
}

// ---- range sets ----------------------------------------------------------------------------

TEST(unicode_range_set, operations) {
  // The lists are boundary points of half-open intervals: {1, 5, 10, 20} holds 1 to 4 and 10 to
  // 19, and {3, 12} holds 3 to 11. Their intersection is therefore 3, 4, 10 and 11, written {3, 5,
  // 10, 12}. The lengths passed to range_set_op count points, not intervals.
  struct row {
    uvec a, b;
    int op;
    uvec want;
  } rows[] = {
      {{1, 5, 10, 20}, {3, 12}, RANGE_SET_OP_UNION, {1, 20}},
      {{1, 5, 10, 20}, {3, 12}, RANGE_SET_OP_INTER, {3, 5, 10, 12}},
      {{1, 5, 10, 20}, {3, 12}, RANGE_SET_OP_XOR, {1, 3, 5, 10, 12, 20}},
      {{1, 5}, {5, 9}, RANGE_SET_OP_UNION, {1, 9}},  // touching intervals join
      {{1, 5}, {5, 9}, RANGE_SET_OP_INTER, {}},
      {{1, 5}, {1, 5}, RANGE_SET_OP_XOR, {}},
      {{}, {2, 4}, RANGE_SET_OP_UNION, {2, 4}},
      {{}, {2, 4}, RANGE_SET_OP_INTER, {}},
      {{0, 0xFFFFFFFF}, {7, 8}, RANGE_SET_OP_XOR, {0, 7, 8, 0xFFFFFFFF}},
  };
  for (const row& r : rows) {
    RangeSet res;
    range_set_init(&res, nullptr, nullptr);
    ASSERT_EQ(
        range_set_op(&res, r.a.data(), static_cast<int>(r.a.size()), r.b.data(), static_cast<int>(r.b.size()), r.op),
        0);
    EXPECT_EQ(points(res), r.want) << "op " << r.op;
    range_set_free(&res);
  }

  RangeSet s;
  range_set_init(&s, nullptr, nullptr);
  // Inverting toggles the points 0 and 0xFFFFFFFF at the two ends, so an empty set becomes {0,
  // 0xFFFFFFFF} and a second inversion empties it again.
  ASSERT_EQ(range_set_invert(&s), 0);
  EXPECT_EQ(points(s), (uvec{0, 0xFFFFFFFF}));
  ASSERT_EQ(range_set_invert(&s), 0);
  EXPECT_EQ(points(s), uvec{});
  // appended intervals: one that starts where the last ends extends it
  ASSERT_EQ(range_set_add_interval(&s, 0, 3), 0);
  ASSERT_EQ(range_set_add_interval(&s, 3, 6), 0);
  ASSERT_EQ(range_set_add_interval(&s, 9, 10), 0);
  EXPECT_EQ(points(s), (uvec{0, 6, 9, 10}));
  // The leading 0 cancels and 0xFFFFFFFF is added at the end, which turns the gap from 6 to 8 into
  // an interval and excludes 9.
  ASSERT_EQ(range_set_invert(&s), 0);
  EXPECT_EQ(points(s), (uvec{6, 9, 10, 0xFFFFFFFF}));
  // inclusive union
  ASSERT_EQ(range_set_union_interval(&s, 2, 7), 0);
  EXPECT_EQ(points(s), (uvec{2, 9, 10, 0xFFFFFFFF}));
  // A single value, 9, fills the gap between the two intervals and joins them.
  ASSERT_EQ(range_set_union_interval(&s, 9, 9), 0);
  EXPECT_EQ(points(s), (uvec{2, 0xFFFFFFFF}));
  // compression drops empty intervals and joins touching ones
  RangeSet c;
  range_set_init(&c, nullptr, nullptr);
  // Read in pairs, these are [1, 1), [2, 4), [4, 6) and [8, 9). The first is empty and goes, the
  // next two touch at 4 and join, the last stays.
  for (uint32_t v : {1u, 1u, 2u, 4u, 4u, 6u, 8u, 9u}) ASSERT_EQ(range_set_add_point(&c, v), 0);
  ASSERT_EQ(range_set_compress(&c), 0);
  EXPECT_EQ(points(c), (uvec{2, 6, 8, 9}));
  // Copying replaces what c held: its earlier points 6 and 8 are gone afterwards.
  ASSERT_EQ(range_set_copy(&c, &s), 0);
  EXPECT_EQ(points(c), points(s));
  // The value 1 remains outside the set, so [0, 1) and [2, 0xFFFFFFFF) must not be joined.
  ASSERT_EQ(range_set_union_points(&c, uvec{0, 1}.data(), 2), 0);
  EXPECT_EQ(points(c), (uvec{0, 1, 2, 0xFFFFFFFF}));
  // reservation grows by at least half the old capacity
  ASSERT_EQ(range_set_reserve(&c, 100), 0);
  // The member size is the capacity, while len counts the points in use. From a capacity of 100, a
  // request for 101 must give 150.
  int cap = c.size;
  ASSERT_EQ(range_set_reserve(&c, cap + 1), 0);
  EXPECT_EQ(c.size, cap + cap / 2);
  range_set_free(&c);
  range_set_free(&s);
}

// An allocator that refuses after a number of blocks.
struct failing_alloc {
  // Number of requests still granted. Growing an existing block uses one up just as a new block
  // does.
  int left;
  static void* realloc_fn(void* opaque, void* ptr, size_t size) {
    auto* f = static_cast<failing_alloc*>(opaque);
    // Size 0 is a release and is handled before the count, so that blocks can still be freed once
    // the allocator has begun to refuse.
    if (size == 0) {
      free(ptr);
      return nullptr;
    }
    // A refusal leaves the old block as it was, so its owner can still use and free it. The count
    // runs on below zero, which keeps later requests refused.
    if (f->left-- <= 0) return nullptr;
    return realloc(ptr, size);
  }
};

TEST(unicode_range_set, memory_exhaustion_is_reported) {
  for (int left = 0; left < 6; left++) {
    failing_alloc fa{left};
    RangeSet s;
    range_set_init(&s, &fa, failing_alloc::realloc_fn);
    int r = unicode_binary_property_set(&s, "XID_Continue");
    EXPECT_EQ(r, -1) << left;  // the machine needs more blocks than that
    range_set_free(&s);
  }
  failing_alloc fa{0};
  RangeSet s;
  range_set_init(&s, &fa, failing_alloc::realloc_fn);
  // With no block granted, even the first interval fails and must leave len at 0. The same set is
  // then used for the further calls, so a failure has to leave it usable.
  EXPECT_EQ(range_set_add_interval(&s, 1, 2), -1);
  EXPECT_EQ(s.len, 0);
  EXPECT_EQ(unicode_general_category_set(&s, "L"), -1);
  EXPECT_EQ(unicode_script_set(&s, "Greek", true), -1);
  // The unknown name takes precedence over the lack of memory: -2 is expected although no
  // allocation could succeed.
  EXPECT_EQ(unicode_general_category_set(&s, "nope"), -2);
  range_set_free(&s);
}

// ---- normalization ---------------------------------------------------------------------------

uvec normalize(const uvec& in, UnicodeNormalizationEnum form) {
  // The library allocates the result and the caller owns it; with no allocator passed it is
  // released with free. A failure is turned into a one-element list that none of the expected
  // results equals.
  uint32_t* out;
  int n = unicode_normalize_text(&out, in.data(), static_cast<int>(in.size()), form, nullptr, nullptr);
  if (n < 0) return {0xDEAD};
  uvec r(out, out + n);
  free(out);
  return r;
}

// Normalizes many texts at once: joined with U+0000, a starter that neither
// decomposes nor composes with anything, so each text is normalized as if
// alone.
std::vector<uvec> normalize_all(const std::vector<uvec>& texts, UnicodeNormalizationEnum form) {
  uvec joined;
  for (const uvec& t : texts) {
    joined.insert(joined.end(), t.begin(), t.end());
    // Each text gets a terminator, the last one included, so the loop below closes every text at
    // its zero and an empty text yields an empty entry. The texts themselves must not contain
    // U+0000.
    joined.push_back(0);
  }
  uvec out = normalize(joined, form);
  std::vector<uvec> r;
  uvec cur;
  for (uint32_t c : out) {
    if (c == 0) {
      r.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  return r;
}

TEST(unicode_normalization, matches_the_conformance_test) {
  if (!have_ucd()) GTEST_SKIP() << "the unicode-data package is not installed";
  std::stringstream ss(oracle(std::string("norm ") + ucd_dir));
  std::string line;
  std::vector<uvec> col[5];
  std::vector<uint32_t> part1;
  while (std::getline(ss, line)) {
    // rfind with position 0 tests for a prefix. That line carries the ranges of the code points
    // listed in @Part1; the other lines are test rows of five columns.
    if (line.rfind("part1 ", 0) == 0) {
      part1 = ranges_to_points(line.substr(6));
      continue;
    }
    std::stringstream ls(line);
    std::string field;
    for (int i = 0; i < 5; i++) {
      std::getline(ls, field, ';');
      col[i].push_back(hex_list(field, ' '));
    }
  }
  ASSERT_GT(col[0].size(), 19000u);
  ASSERT_FALSE(part1.empty());
  // NFC: c2 from c1..c3, c4 from c4 and c5; NFD: c3 from c1..c3, c5 from
  // c4 and c5; NFKC: c4 from all; NFKD: c5 from all.
  for (auto form : {UNICODE_NFC, UNICODE_NFD, UNICODE_NFKC, UNICODE_NFKD}) {
    for (int i = 0; i < 5; i++) {
      // A zero-based column index, one less than the number in the names c1 to c5. For NFC,
      // columns c1 to c3 expect c2, which is index 1, and c4 and c5 expect c4, index 3.
      int want = form == UNICODE_NFC    ? (i < 3 ? 1 : 3)
                 : form == UNICODE_NFD  ? (i < 3 ? 2 : 4)
                 : form == UNICODE_NFKC ? 3
                                        : 4;
      auto got = normalize_all(col[i], form);
      // A lost or extra separator would shift the texts against their rows, and the loop below
      // indexes both lists with k.
      ASSERT_EQ(got.size(), col[i].size());
      int failures = 0;
      for (size_t k = 0; k < got.size() && failures < 5; k++) {
        if (got[k] != col[want][k]) {
          ADD_FAILURE() << "form " << form << " of column " << i + 1 << ", line " << k + 1;
          failures++;
        }
      }
    }
  }
  // every code point that the @Part1 section does not list is its own normal
  // form (the planes 0, 1 and 14 whole, a sample of the others)
  uvec singles;
  for (uint32_t c = 1; c < 0x110000; c += (c < 0x20000 || (c >= 0xE0000 && c < 0xE1000)) ? 1 : 61) {
    // Surrogates are left out as they are no characters. U+0000 is left out by starting at 1,
    // since it serves as the separator.
    if (in_points(part1, c) || (c >= 0xD800 && c < 0xE000)) continue;
    singles.push_back(c);
    // The separator keeps neighbouring marks from being reordered or composed with each other.
    singles.push_back(0);
  }
  for (auto form : {UNICODE_NFC, UNICODE_NFD, UNICODE_NFKC, UNICODE_NFKD}) {
    uvec got = normalize(singles, form);
    size_t k = 0;
    while (k < got.size() && k < singles.size() && got[k] == singles[k]) k++;
    // Code points stand at even indexes and separators at odd ones, so clearing the low bit of k
    // names the code point concerned: a mismatch at index 5 reports singles[4].
    EXPECT_TRUE(k == got.size() && k == singles.size())
        << "form " << form << ": U+" << std::hex << (k < singles.size() ? singles[k & ~size_t(1)] : 0);
  }
}

TEST(unicode_normalization, edge_cases) {
  // Two rows show reordering before composition. In {'a', 0x0301, 0x0327} the mark of class 202
  // moves ahead of the one of class 230, yet does not block it, so 'a' still composes to U+00E1.
  // U+1E0A with U+0323 is first taken apart, then the dot below comes first and composes to
  // U+1E0C, leaving U+0307.
  struct row {
    uvec in;
    UnicodeNormalizationEnum form;
    uvec want;
  } rows[] = {
      {{0x1100, 0x1161, 0x11A8}, UNICODE_NFC, {0xAC01}},
      {{0xAC01}, UNICODE_NFD, {0x1100, 0x1161, 0x11A8}},
      {{0xAC00, 0x11A7}, UNICODE_NFC, {0xAC00, 0x11A7}},  // U+11A7 is not a trailing consonant
      {{0xAC00, 0x11A8}, UNICODE_NFC, {0xAC01}},
      {{0xFB01}, UNICODE_NFKD, {'f', 'i'}},
      {{0xFB01}, UNICODE_NFD, {0xFB01}},
      {{'a', 0x0301, 0x0327}, UNICODE_NFC, {0x00E1, 0x0327}},
      {{'a', 0x0301, 0x0327}, UNICODE_NFD, {'a', 0x0327, 0x0301}},
      {{0x00C5, 0x00FF, 0x0041}, UNICODE_NFC, {0x00C5, 0x00FF, 0x0041}},
      {{0x00C5}, UNICODE_NFD, {0x0041, 0x030A}},
      {{0x1E0A, 0x0323}, UNICODE_NFC, {0x1E0C, 0x0307}},
      {{0x0344}, UNICODE_NFC, {0x0308, 0x0301}},  // a composition exclusion
      {{0xFDFA},
       UNICODE_NFKD,  // the longest compatibility decomposition
       {0x635, 0x644, 0x649, 0x20, 0x627, 0x644, 0x644, 0x647, 0x20, 0x639, 0x644, 0x64A, 0x647, 0x20, 0x648, 0x633,
        0x644, 0x645}},
      {{}, UNICODE_NFC, {}},
      {{}, UNICODE_NFKD, {}},
      {{0x1D15E}, UNICODE_NFC, {0x1D157, 0x1D165}},
  };
  for (const row& r : rows) EXPECT_EQ(normalize(r.in, r.form), r.want) << "form " << r.form;

  // a long run of marks is ordered stably by class (the sorting work space
  // of a long run is allocated)
  uvec marks{'a'}, sorted{'a'};
  // Odd i adds U+0316 and even i one of U+0300 to U+0304, so the two classes alternate and the
  // marks of class 230 can be told apart, which is what makes the stability check meaningful.
  for (int i = 0; i < 40; i++) marks.push_back(i % 2 ? 0x0316 : 0x0300 + i % 5);  // classes 220 and 230
  // The expected order is built in two passes: the lower class 220 first, then the others in the
  // order in which they stood in marks.
  for (uint32_t c : marks)
    if (c == 0x0316) sorted.push_back(c);
  for (uint32_t c : marks)
    if (c != 'a' && c != 0x0316) sorted.push_back(c);
  EXPECT_EQ(normalize(marks, UNICODE_NFD), sorted);
  EXPECT_EQ(unicode_combining_class(0x0316), 220);
  EXPECT_EQ(unicode_combining_class(0x0300), 230);
  EXPECT_EQ(unicode_combining_class('a'), 0);
  EXPECT_EQ(unicode_compose_pair('a', 0x0301), 0x00E1u);
  // U+0344 decomposes to this pair but is excluded from composition, so the result is 0, which
  // means no composite.
  EXPECT_EQ(unicode_compose_pair(0x0308, 0x0301), 0u);

  // memory exhaustion: -1 and no array
  for (int left = 0; left < 2; left++) {
    failing_alloc fa{left};
    // Starts as a non-null value, so that a null pointer afterwards shows that the failing call
    // has set it.
    uint32_t* out = reinterpret_cast<uint32_t*>(1);
    EXPECT_EQ(unicode_normalize_text(&out, marks.data(), static_cast<int>(marks.size()), UNICODE_NFC, &fa,
                                     failing_alloc::realloc_fn),
              -1);
    EXPECT_EQ(out, nullptr);
  }
}

// ---- the committed tables -------------------------------------------------------------------

TEST(unicode_tables, regenerated_tables_equal_the_committed_file) {
  if (!have_ucd()) GTEST_SKIP() << "the unicode-data package is not installed";
  std::string src = dravin_test::source_dir();
  // The process id in the name keeps test processes running at the same time from overwriting each
  // other's output.
  std::string tmp = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/js_unicode_tables_" +
                    std::to_string(getpid()) + ".inc";
  bool ok;
  run_command("python3 " + src + "/tools/unicode/gen_js_unicode_tables.py --ucd " + ucd_dir + " --output " + tmp, &ok);
  // Has to be checked before the next command, which reuses ok.
  ASSERT_TRUE(ok) << "the generator failed";
  // cmp -s prints nothing and answers through its exit status, so ok becomes false when the files
  // differ or one cannot be read.
  run_command("cmp -s " + tmp + " " + src + "/engine/jsengine/unicode/js_unicode_tables.inc", &ok);
  remove(tmp.c_str());
  EXPECT_TRUE(ok) << "engine/jsengine/unicode/js_unicode_tables.inc differs from what the generator writes";
}

}  // namespace
