#include "engine/gool/gool_text_reorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

using gool::tflow::text_run;

const char* const ucd = "/usr/share/unicode";

// Runs over `text`, one per entry of `pieces` ({length, level}), back to back.
std::vector<text_run> make_runs(const std::vector<std::pair<uint32_t, int>>& pieces) {
  std::vector<text_run> runs;
  uint32_t pos = 0;
  for (auto [length, level] : pieces) {
    text_run r;
    r.start = pos;
    r.length = length;
    r.first_glyph = pos;
    r.glyph_count = length;
    r.set_level(level);
    runs.push_back(r);
    pos += length;
  }
  return runs;
}

std::vector<uint32_t> reorder(const std::vector<text_run>& runs, uint32_t first, uint32_t count) {
  std::vector<uint32_t> order(count, 0xFFFFFFFF);
  gool::tflow::reorder_runs(tool::slice<text_run>(runs.data(), uint32_t(runs.size())), first, count,
                            tool::writable_slice<uint32_t>(order.data(), count));
  return order;
}

std::vector<uint32_t> reorder_levels(const std::vector<uint8_t>& levels, uint32_t base = 0) {
  std::vector<uint32_t> order(levels.size(), 0xFFFFFFFF);
  gool::tflow::reorder_levels(tool::slice<uint8_t>(levels.data(), uint32_t(levels.size())), base,
                              tool::writable_slice<uint32_t>(order.data(), uint32_t(order.size())));
  return order;
}

TEST(TextReorder, LevelsGiveTheVisualOrder) {
  struct Case {
    std::vector<uint8_t> levels;
    std::vector<uint32_t> order;
    const char* why;
  };
  const Case cases[] = {
      {{}, {}, "nothing to order"},
      {{1}, {0}, "one run stays where it is, whatever its level"},
      {{0, 0, 0}, {0, 1, 2}, "a left-to-right line keeps its order"},
      {{1, 1, 1}, {2, 1, 0}, "an all right-to-left line reverses as a whole (level 0 assumed around it)"},
      {{2, 2}, {0, 1}, "an even level reversed twice stays"},
      {{0, 1, 1, 0}, {0, 2, 1, 3}, "a right-to-left stretch inside left-to-right text"},
      {{1, 2, 2, 1}, {3, 1, 2, 0}, "numbers (level 2) keep their order inside right-to-left text"},
      {{1, 2, 3, 3, 2, 1}, {5, 1, 3, 2, 4, 0}, "nested levels: 3 reversed inside 2, both inside 1"},
      {{0, 3, 0}, {0, 1, 2}, "a lone odd level between level-0 neighbours"},
      {{2, 3}, {0, 1}, "a sequence ending at the line end merges with level 0 there"},
      {{3, 1, 3}, {2, 1, 0}, "sequences of one level on both sides of a lower one"},
      {{0, 2, 1, 2, 0}, {0, 3, 2, 1, 4}, "even sequences swap places inside an odd one"},
      {{60, 61, 61, 60}, {0, 2, 1, 3}, "levels beyond a run's 5 bits (deep embeddings)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reorder_levels(c.levels), c.order) << c.why;
    bool fits = true;
    for (uint8_t l : c.levels) fits = fits && l < 32;
    if (!fits) continue;
    std::vector<std::pair<uint32_t, int>> pieces;
    for (uint8_t l : c.levels) pieces.push_back({2, l});
    EXPECT_EQ(reorder(make_runs(pieces), 0, uint32_t(pieces.size())), c.order) << c.why << " (runs)";
  }
}

TEST(TextReorder, RangesOfRuns) {
  // The runs of a later line: indices start at `first` and only that
  // line's levels count.
  const auto runs = make_runs({{3, 0}, {1, 1}, {2, 1}, {1, 0}, {4, 1}, {2, 1}});
  EXPECT_EQ(reorder(runs, 1, 2), (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(reorder(runs, 3, 3), (std::vector<uint32_t>{3, 5, 4}));
  EXPECT_EQ(reorder_levels({1, 1}, 7), (std::vector<uint32_t>{8, 7}));
  // More runs than the inline working space holds.
  std::vector<uint8_t> many(250, 1);
  std::vector<uint32_t> reversed;
  for (uint32_t i = 0; i < 250; ++i) reversed.push_back(249 - i);
  EXPECT_EQ(reorder_levels(many), reversed);
}

TEST(TextReorder, BadRangesAreReportedAndCut) {
  const auto runs = make_runs({{1, 1}, {1, 1}, {1, 1}});
  {
    // A range reaching past the runs: the runs that exist are ordered, the
    // rest keeps first + i.
    dravin_test::report_recorder rec;
    EXPECT_EQ(reorder(runs, 1, 4), (std::vector<uint32_t>{2, 1, 3, 4}));
    EXPECT_EQ(rec.size(), 1u);
  }
  {
    // An order array shorter than the count is never written past its end.
    dravin_test::report_recorder rec;
    std::vector<uint32_t> order(3, 0xFFFFFFFF);
    gool::tflow::reorder_runs(tool::slice<text_run>(runs.data(), 3), 0, 3,
                              tool::writable_slice<uint32_t>(order.data(), 2));
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 0, 0xFFFFFFFF}));
    EXPECT_EQ(rec.size(), 1u);
  }
}

// ---- the Unicode conformance files ----------------------------------------------------
// Hundreds of thousands of cases: the readers below parse in place and
// reuse their buffers, so that the sanitizer build stays quick.

bool is_file(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void append_utf16(std::u16string& text, uint32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    text += char16_t(0xD800 + (cp >> 10));
    text += char16_t(0xDC00 + (cp & 0x3FF));
  } else {
    text += char16_t(cp);
  }
}

// Numbers of a field up to `stop` ('x' reads as -1), in the given base.
const char* read_numbers(const char* p, char stop, int base, std::vector<int>& out) {
  out.clear();
  while (*p && *p != stop) {
    if (*p == ' ' || *p == '\t') {
      ++p;
    } else if (*p == 'x') {
      out.push_back(-1);
      ++p;
    } else {
      char* end = nullptr;
      out.push_back(int(std::strtol(p, &end, base)));
      if (end == p) return nullptr;
      p = end;
    }
  }
  return *p == stop ? p + 1 : p;
}

// One case: characters (their text positions in `text`) at levels (-1 for
// a character removed by rule X9, which gets no run). The runs, one per
// kept character, are ordered; the answer is the character indices in
// visual order.
struct case_runner {
  std::u16string text;
  std::vector<uint32_t> char_start;
  std::vector<int> levels;
  std::vector<text_run> runs;
  std::vector<uint32_t> char_of_run;
  std::vector<uint8_t> plain;
  std::vector<uint32_t> order;

  void clear() {
    text.clear();
    char_start.clear();
  }
  void add_char(uint32_t cp) {
    char_start.push_back(uint32_t(text.size()));
    append_utf16(text, cp);
  }
  const std::vector<uint32_t>& visual_order() {
    runs.clear();
    char_of_run.clear();
    plain.clear();
    bool fits = true;
    for (size_t i = 0; i < levels.size() && i < char_start.size(); ++i) {
      if (levels[i] < 0) continue;
      const uint32_t end = i + 1 < char_start.size() ? char_start[i + 1] : uint32_t(text.size());
      text_run r;
      r.start = r.first_glyph = char_start[i];
      r.length = r.glyph_count = end - char_start[i];
      r.set_level(levels[i]);
      runs.push_back(r);
      fits = fits && levels[i] < 32;
      char_of_run.push_back(uint32_t(i));
      plain.push_back(uint8_t(levels[i]));
    }
    order.assign(runs.size(), 0xFFFFFFFF);
    const tool::writable_slice<uint32_t> out(order.data(), uint32_t(order.size()));
    // A run carries 5 bits of level; the deepest embeddings are ordered
    // from their levels directly.
    if (fits)
      gool::tflow::reorder_runs(tool::slice<text_run>(runs.data(), uint32_t(runs.size())), 0, uint32_t(runs.size()),
                                out);
    else
      gool::tflow::reorder_levels(tool::slice<uint8_t>(plain.data(), uint32_t(plain.size())), 0, out);
    for (uint32_t& o : order) o = o < char_of_run.size() ? char_of_run[o] : 0xFFFFFFFF;
    return order;
  }

  // Orders the case and compares with the file's order; the first few
  // mismatches are shown with their line.
  int cases = 0, failures = 0;
  void check(const std::vector<int>& want, const char* file, int line_no, const std::string& line) {
    ++cases;
    if (visual_order() != std::vector<uint32_t>(want.begin(), want.end()) && ++failures <= 10)
      ADD_FAILURE() << file << " line " << line_no << ": " << line;
  }
  void finish(const std::string& path) const {
    EXPECT_GT(cases, 0) << "no cases read from " << path;
    EXPECT_EQ(failures, 0);
  }
};

TEST(TextReorderConformance, BidiCharacterTest) {
  const std::string path = std::string(ucd) + "/BidiCharacterTest.txt";
  if (!is_file(path)) GTEST_SKIP() << path << " is missing (package unicode-data): the conformance cases were not run";
  std::ifstream in(path);
  std::string line;
  case_runner run;
  std::vector<int> numbers, want;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    // code points; paragraph direction; paragraph level; levels; order
    const char* p = read_numbers(line.c_str(), ';', 16, numbers);
    ASSERT_TRUE(p) << "line " << line_no;
    run.clear();
    for (int cp : numbers) run.add_char(uint32_t(cp));
    for (int skip = 0; skip < 2 && p; ++skip) p = std::strchr(p, ';') ? std::strchr(p, ';') + 1 : nullptr;
    ASSERT_TRUE(p) << "line " << line_no;
    p = read_numbers(p, ';', 10, run.levels);
    ASSERT_TRUE(p && read_numbers(p, '\0', 10, want)) << "line " << line_no;
    ASSERT_EQ(run.levels.size(), run.char_start.size()) << "line " << line_no;
    run.check(want, "BidiCharacterTest.txt", line_no, line);
  }
  run.finish(path);
}

// One representative character of each bidi class, so that the runs of a
// class sequence stand over real text.
struct class_char {
  const char* name;
  char32_t ch;
};
const class_char class_chars[] = {
    {"L", U'a'},     {"R", 0x05D0},   {"AL", 0x0627},  {"EN", U'1'},    {"ES", U'+'},    {"ET", U'$'},
    {"AN", 0x0660},  {"CS", U','},    {"NSM", 0x0300}, {"BN", 0x00AD},  {"B", 0x2029},   {"S", U'\t'},
    {"WS", U' '},    {"ON", U'!'},    {"LRE", 0x202A}, {"LRO", 0x202D}, {"RLE", 0x202B}, {"RLO", 0x202E},
    {"PDF", 0x202C}, {"LRI", 0x2066}, {"RLI", 0x2067}, {"FSI", 0x2068}, {"PDI", 0x2069},
};

// The representative of the class named by [p, end), or -1.
int32_t class_representative(const char* p, const char* end) {
  for (const class_char& c : class_chars)
    if (std::strlen(c.name) == size_t(end - p) && std::strncmp(c.name, p, size_t(end - p)) == 0) return int32_t(c.ch);
  return -1;
}

TEST(TextReorderConformance, BidiTest) {
  const std::string path = std::string(ucd) + "/BidiTest.txt";
  if (!is_file(path)) GTEST_SKIP() << path << " is missing (package unicode-data): the conformance cases were not run";
  std::ifstream in(path);
  std::string line;
  case_runner run;
  std::vector<int> levels, want, ordered;
  int line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("@Levels:", 0) == 0) {
      ASSERT_TRUE(read_numbers(line.c_str() + 8, '\0', 10, levels)) << "line " << line_no;
      continue;
    }
    if (line.rfind("@Reorder:", 0) == 0) {
      ASSERT_TRUE(read_numbers(line.c_str() + 9, '\0', 10, want)) << "line " << line_no;
      continue;
    }
    if (line[0] == '@') continue;
    // "classes; paragraph-level bitset": the levels in force are the
    // file's for every paragraph level of the set, so one ordering per
    // class sequence covers them all. Runs are ordered from their levels
    // alone, so every sequence under one @Levels line orders alike: the
    // first one is ordered, every further one's length is checked against
    // the levels.
    if (run.levels == levels && ordered == want) {
      // A further sequence of the block: its length must match the levels.
      size_t classes = 0;
      for (const char* q = line.c_str(); *q && *q != ';'; ++q)
        if (*q != ' ' && (q == line.c_str() || q[-1] == ' ')) ++classes;
      ASSERT_EQ(levels.size(), classes) << "line " << line_no;
      ++run.cases;
      continue;
    }
    run.clear();
    const char* p = line.c_str();
    while (*p && *p != ';') {
      if (*p == ' ') {
        ++p;
        continue;
      }
      const char* e = p;
      while (*e && *e != ' ' && *e != ';') ++e;
      const int32_t ch = class_representative(p, e);
      ASSERT_GE(ch, 0) << "unknown class on line " << line_no;
      run.add_char(uint32_t(ch));
      p = e;
    }
    ASSERT_EQ(levels.size(), run.char_start.size()) << "line " << line_no;
    run.levels = levels;
    ordered = want;
    run.check(want, "BidiTest.txt", line_no, line);
  }
  run.finish(path);
}

}  // namespace
