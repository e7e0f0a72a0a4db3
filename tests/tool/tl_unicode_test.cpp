/*
 * Checks the Unicode class, case and script tables and the functions that query them. The first
 * tests read the stored arrays directly for layout and order, since the lookups depend on both.
 * The next ones call the queries with hand-picked code points, masks and bounds, and compare the
 * cached class test with the uncached search. The last two run Python scripts against the
 * installed database, one computing the expected answers for each code point and one regenerating
 * the table source, and they skip themselves when the database is absent or of another version.
 */
#include "engine/tool/tl_unicode.h"

#include "engine/tool/tl_unicode_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/report_recorder.h"

namespace {

// As a mask this requests all 32 classes of a word. Classes 0 to 31 are bits of the first mask and
// classes 32 to 50 are bits 0 to 18 of the second.
constexpr uint32_t all = 0xFFFFFFFF;
// One past the last code point, U+10FFFF, so loops and array sizes use it as an exclusive bound.
constexpr uint32_t limit = 0x110000;
const char* const ucd = "/usr/share/unicode";

// ---- helpers -----------------------------------------------------------------

bool is_file(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Runs a shell command, returning its stdout; `status` receives the exit code.
std::string run(const std::string& command, int& status) {
  std::string out;
  status = dravin_test::program_output(command, out);
  return out;
}

// Why the tests that read the Unicode database cannot run here, or "".
std::string database_unavailable(std::string& python) {
  python = dravin_test::find_program("python3");
  if (python.empty()) return "python3 is not installed";
  for (const char* f : {"UnicodeData.txt", "DerivedAge.txt", "Blocks.txt", "extracted/DerivedGeneralCategory.txt",
                        "extracted/DerivedBidiClass.txt", "extracted/DerivedDecompositionType.txt"})
    if (!is_file(std::string(ucd) + "/" + f)) return std::string(ucd) + "/" + f + " is missing (package unicode-data)";
  if (dravin_test::source_dir().empty()) return "DRAVIN_SOURCE_DIR is not set";
  return "";
}

// The database version the committed tables were generated from.
std::string committed_version() {
  std::string text = dravin_test::read_text_file(dravin_test::source_dir() + "/engine/tool/tl_unicode_data.cpp");
  std::smatch m;
  static const std::regex version("database ([0-9.]+)");
  return std::regex_search(text, m, version) ? m[1].str() : "";
}

// Reads just the first line of the file, where the database states its own name and version.
std::string installed_version() {
  std::ifstream f(std::string(ucd) + "/DerivedAge.txt");
  std::string line;
  std::getline(f, line);
  std::smatch m;
  static const std::regex version("DerivedAge-([0-9.]+)\\.txt");
  return std::regex_search(line, m, version) ? m[1].str() : "";
}

// Pads to four digits and grows for larger values: 0x41 prints as U+0041 and 0x10FFFF as U+10FFFF.
// The longest result, U+FFFFFFFF, takes ten characters and the closing zero.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", v);
  return buf;
}

// The ranges of class `index` as stored.
std::vector<std::pair<uint32_t, uint32_t>> class_ranges(unsigned index) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  uint16_t from = unicode_class_offsets[index];
  if (from == 0xFFFF) return out;
  unsigned next = index + 1;
  while (next < unicode_class_count && unicode_class_offsets[next] == 0xFFFF) ++next;
  for (unsigned w = from; w < unicode_class_offsets[next]; w += 2)
    out.emplace_back(unicode_class_ranges[w], unicode_class_ranges[w + 1]);
  return out;
}

// Segment lengths are counted in words, not in mappings, so they can be added directly to get the
// start of the next segment.
uint32_t len1() { return unicode_case_lengths[0]; }
uint32_t len2() { return unicode_case_lengths[1]; }

// Which segment (1-3) keys `code`, or 0.
int segment_of(uint32_t code) {
  for (uint32_t w = 0; w < unicode_case_map_size; w += 3)
    if (unicode_case_map[w] == code) return w < len1() ? 1 : w < len1() + len2() ? 2 : 3;
  return 0;
}

// ---- the tables --------------------------------------------------------------

TEST(UnicodeTables, ClassLayout) {
  EXPECT_EQ(unicode_class_count, 51u);
  for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(unicode_bit_masks[i], 1u << i);
  // Running total of the words seen so far. Comparing it with the offset of each class that has
  // ranges shows that the classes lie back to back, and at the end it must equal the closing
  // entry.
  unsigned words = 0;
  for (unsigned i = 0; i < unicode_class_count; ++i) {
    auto r = class_ranges(i);
    bool empty = i == 13 || (i >= 40 && i <= 45);
    EXPECT_EQ(r.empty(), empty) << "class " << i;
    if (!r.empty()) {
      EXPECT_EQ(unicode_class_offsets[i], words) << "class " << i;
      EXPECT_EQ(unicode_class_offsets[i] % 2, 0) << "class " << i;
    }
    for (size_t k = 0; k < r.size(); ++k) {
      EXPECT_LE(r[k].first, r[k].second) << "class " << i;
      // Ascending, disjoint and merged: neighbours leave a gap.
      if (k) {
        // The extra 1 also rejects ranges that merely touch: after a range ending at 5 the next
        // may start at 7, but a start at 6 should have been merged into it.
        EXPECT_GT(r[k].first, r[k - 1].second + 1) << "class " << i << " " << hex(r[k].first);
      }
    }
    words += 2 * unsigned(r.size());
  }
  EXPECT_EQ(unicode_class_offsets[unicode_class_count], words);
  EXPECT_EQ(class_ranges(11), (std::vector<std::pair<uint32_t, uint32_t>>{{0x10000, 0x10FFFF}}));
}

TEST(UnicodeTables, LeadingRangesOfTheClasses) {
  using r = std::pair<uint32_t, uint32_t>;
  struct {
    unsigned index;
    std::vector<r> first;
  } cases[] = {
      {0, {{0x300, 0x36F}, {0x483, 0x487}}},
      {1, {{0x903, 0x903}, {0x93E, 0x940}}},
      {2, {{0x488, 0x489}}},
      {3, {{0x30, 0x39}, {0x660, 0x669}}},
      {4, {{0x16EE, 0x16F0}, {0x2160, 0x2182}}},
      {5, {{0xB2, 0xB3}, {0xB9, 0xB9}}},
      {6, {{0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}}},
      {7, {{0x2028, 0x2028}}},
      {8, {{0x2029, 0x2029}}},
      {9, {{0x0, 0x1F}, {0x7F, 0x9F}}},
      {10, {{0xAD, 0xAD}, {0x600, 0x603}}},
      {12, {{0xE000, 0xF8FF}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}}},
      {14, {{0x41, 0x5A}, {0xC0, 0xD6}}},
      {15, {{0x61, 0x7A}}},
      {16, {{0x1C5, 0x1C5}, {0x1C8, 0x1C8}, {0x1CB, 0x1CB}}},
      {17, {{0x2B0, 0x2C1}}},
      {19, {{0x5F, 0x5F}, {0x203F, 0x2040}}},
      {20, {{0x2D, 0x2D}, {0x58A, 0x58A}}},
      {21, {{0x28, 0x28}, {0x5B, 0x5B}, {0x7B, 0x7B}}},
      {22, {{0x29, 0x29}, {0x5D, 0x5D}, {0x7D, 0x7D}}},
      {23, {{0x21, 0x23}, {0x25, 0x27}}},
      {24, {{0x2B, 0x2B}, {0x3C, 0x3E}}},
      {25, {{0x24, 0x24}, {0xA2, 0xA5}}},
      {26, {{0x5E, 0x5E}, {0x60, 0x60}}},
      {28, {{0x41, 0x5A}, {0x61, 0x7A}}},
      {29, {{0x5BE, 0x5BE}, {0x5C0, 0x5C0}}},
      {30, {{0x30, 0x39}, {0xB2, 0xB3}}},
      {31, {{0x2B, 0x2B}, {0x2D, 0x2D}}},
      {32, {{0x23, 0x25}, {0xA2, 0xA5}}},
      {33, {{0x600, 0x603}, {0x660, 0x669}}},
      {34, {{0x2C, 0x2C}, {0x2E, 0x2F}}},
      {35, {{0xA, 0xA}, {0xD, 0xD}, {0x1C, 0x1E}}},
      {36, {{0x9, 0x9}, {0xB, 0xB}, {0x1F, 0x1F}}},
      {37, {{0xC, 0xC}, {0x20, 0x20}}},
      {38, {{0x0, 0x8}, {0xE, 0x1B}}},
      {39, {{0xC0, 0xC5}, {0xC7, 0xCF}}},
      {46, {{0x0, 0x377}, {0x37A, 0x37E}}},
      {47, {{0xAB, 0xAB}, {0x2018, 0x2018}}},
      {48, {{0xBB, 0xBB}, {0x2019, 0x2019}}},
      {49, {{0x608, 0x608}, {0x60B, 0x60B}}},
      {50, {{0x41, 0x5A}, {0x61, 0x7A}, {0xB5, 0xB5}}},
  };
  for (auto& c : cases) {
    auto got = class_ranges(c.index);
    // Must hold before the resize below, which would otherwise pad a short list with {0, 0} ranges
    // and blur the failure.
    ASSERT_GE(got.size(), c.first.size()) << "class " << c.index;
    got.resize(c.first.size());
    EXPECT_EQ(got, c.first) << "class " << c.index;
  }
  // Left-to-right outside the basic plane is four whole ranges.
  auto l = class_ranges(28);
  // Stepping back four from the end needs at least four ranges, so a shorter list stops the test
  // here.
  ASSERT_GE(l.size(), 4u);
  std::vector<std::pair<uint32_t, uint32_t>> tail(l.end() - 4, l.end());
  EXPECT_EQ(tail, (std::vector<std::pair<uint32_t, uint32_t>>{
                      {0x10000, 0x2A6D6}, {0x2F800, 0x2FA1D}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}}));
  EXPECT_LT(l[l.size() - 5].second, 0x10000u);
}

// A triple starts with the code point it is looked up by. The segments separate code points with
// just a lowercase, those with just an uppercase, and those with both, and the length checks come
// first because the loops below index by them.
TEST(UnicodeTables, CaseMapSegments) {
  ASSERT_EQ(len1() % 3, 0u);
  ASSERT_EQ(len2() % 3, 0u);
  ASSERT_EQ(unicode_case_map_size % 3, 0u);
  ASSERT_LE(len1() + len2(), unicode_case_map_size);
  // Each segment ascends strictly by its first word.
  uint32_t starts[] = {0, len1(), len1() + len2(), unicode_case_map_size};
  // Starts at the second triple and compares its key with the one before. Strict order also rules
  // out a duplicate key within a segment.
  for (int s = 0; s < 3; ++s)
    for (uint32_t w = starts[s] + 3; w < starts[s + 1]; w += 3)
      EXPECT_LT(unicode_case_map[w - 3], unicode_case_map[w]) << "segment " << s + 1 << " word " << w;
  // Class 50 is exactly the keyed code points.
  uint32_t keyed = 0;
  for (auto& r : class_ranges(50)) keyed += r.second - r.first + 1;
  // A class of K code points needs K triples, hence 3 * K words. Together with the membership
  // check on the keys below, this ties the class to the map in both directions, so a change to one
  // of them needs the matching change to the other.
  EXPECT_EQ(keyed * 3, unicode_case_map_size);
  for (uint32_t w = 0; w < unicode_case_map_size; w += 3)
    EXPECT_TRUE(unicode_class_lookup(unicode_case_map[w], 50)) << hex(unicode_case_map[w]);

  // Segment membership.
  struct {
    uint32_t first, last;
    int segment;
  } members[] = {
      {0x1F88, 0x1F8F, 1}, {0x1F98, 0x1F9F, 1}, {0x1FA8, 0x1FAF, 1}, {0x1FBC, 0x1FBC, 1}, {0x1FCC, 0x1FCC, 1},
      {0x1FFC, 0x1FFC, 1}, {0x2160, 0x216F, 1}, {0x24B6, 0x24CF, 1}, {0x0041, 0x005A, 1}, {0x0345, 0x0345, 2},
      {0x2170, 0x217F, 2}, {0x24D0, 0x24E9, 2}, {0x0061, 0x007A, 2}, {0x01C5, 0x01C5, 3}, {0x01C8, 0x01C8, 3},
      {0x01CB, 0x01CB, 3}, {0x01F2, 0x01F2, 3},
  };
  for (auto& m : members)
    for (uint32_t c = m.first; c <= m.last; ++c) EXPECT_EQ(segment_of(c), m.segment) << hex(c);
  EXPECT_EQ(unicode_case_map_size - len1() - len2(), 12u);  // the four digraph titlecase letters

  // Columns: a missing mapping holds the code point itself.
  uint32_t a[] = {unicode_case_map[0], unicode_case_map[1], unicode_case_map[2]};
  EXPECT_EQ(a[0], 0x41u);
  EXPECT_EQ(a[1], 0x61u);
  EXPECT_EQ(a[2], 0x41u);
  // The columns change meaning here. In segment 1 the second word is the lowercase, as with 0x41
  // and 0x61, but in segment 3 the second word is the uppercase and the third the lowercase. A
  // lookup must choose its column by segment.
  const uint32_t* dz = &unicode_case_map[len1() + len2()];
  EXPECT_EQ(dz[0], 0x1C5u);
  EXPECT_EQ(dz[1], 0x1C4u);  // uppercase
  EXPECT_EQ(dz[2], 0x1C6u);  // lowercase
}

// Rows may touch but not overlap, which is looser than the rule for class ranges: U+FF64 is in the
// han group and U+FF65 next to it in kana, so merging neighbours would lose the difference.
TEST(UnicodeTables, ScriptRowsAscendAndAreDisjoint) {
  for (unsigned i = 0; i < unicode_script_range_count; ++i) {
    EXPECT_LE(unicode_script_ranges[i].first, unicode_script_ranges[i].last);
    if (i) {
      EXPECT_GT(unicode_script_ranges[i].first, unicode_script_ranges[i - 1].last);
    }
  }
}

// ---- the queries -------------------------------------------------------------

TEST(UnicodeClasses, LookupOutsideTheTables) {
  // Values past U+10FFFF and the surrogates belong to no class, and a class index of 51 or more
  // answers false instead of reading beyond the offsets.
  for (unsigned i = 0; i < unicode_class_count; ++i) {
    EXPECT_FALSE(unicode_class_lookup(0x110000, i));
    EXPECT_FALSE(unicode_class_lookup(0xFFFFFFFF, i));
    EXPECT_FALSE(unicode_class_lookup(0xD800, i));
    EXPECT_FALSE(unicode_class_lookup(0xDFFF, i));
  }
  EXPECT_FALSE(unicode_class_lookup(0x41, 51));
  EXPECT_FALSE(unicode_class_lookup(0x41, 0xFFFFFFFF));
  // Both ends of a range are inside; the neighbours outside.
  EXPECT_FALSE(unicode_class_lookup(0x40, 14));
  EXPECT_TRUE(unicode_class_lookup(0x41, 14));
  EXPECT_TRUE(unicode_class_lookup(0x5A, 14));
  EXPECT_FALSE(unicode_class_lookup(0x5B, 14));
  EXPECT_TRUE(unicode_class_lookup(0x10FFFF, 11));
  EXPECT_TRUE(unicode_class_lookup(0x10000, 11));
  EXPECT_FALSE(unicode_class_lookup(0xFFFF, 11));
}

TEST(UnicodeClasses, MembershipOutputs) {
  // Odd starting values make it visible whether an output was written: they survive a call with
  // two zero masks, whereas a call that evaluates a mask overwrites them, with 0 if nothing
  // matches.
  uint32_t o1 = 77, o2 = 88;
  // Masks 0 and 0: false, nothing written.
  EXPECT_FALSE(unicode_classes_of(0x41, 0, 0, &o1, &o2));
  EXPECT_EQ(o1, 77u);
  EXPECT_EQ(o2, 88u);
  EXPECT_FALSE(unicode_is_ex(0x41, 0, 0, &o1, &o2));
  EXPECT_EQ(o1, 77u);
  EXPECT_EQ(o2, 88u);

  // Every requested bit is evaluated.
  EXPECT_TRUE(unicode_classes_of(0x41, all, all, &o1, &o2));
  EXPECT_EQ(o1, 0x4000u | 0x10000000u);    // Lu, L
  EXPECT_EQ(o2, (1u << 14) | (1u << 18));  // defined, cased
  // A null output skips its mask.
  EXPECT_FALSE(unicode_classes_of(0x41, 0, all, nullptr, nullptr));
  o2 = 5;
  // U+0041 does have class 14, but with a null first output that mask is not evaluated, so the
  // answer is false. The second output is still set to 0, because one of the masks was nonzero.
  EXPECT_FALSE(unicode_classes_of(0x41, 0x4000, 0, nullptr, &o2));
  EXPECT_EQ(o2, 0u);
  EXPECT_TRUE(unicode_classes_of(0x41, 0, 1u << 14, nullptr, &o2));
  EXPECT_EQ(o2, 1u << 14);

  // The cached test restricts its outputs to the masks and writes 0 too.
  EXPECT_TRUE(unicode_is_ex(0x41, 0x4000, 0, &o1, &o2));
  EXPECT_EQ(o1, 0x4000u);
  EXPECT_EQ(o2, 0u);
  // The answer is false and the output is written all the same, so a caller can read it without
  // looking at the result first.
  EXPECT_FALSE(unicode_is_ex(0x41, 0x8000, 0, &o1, nullptr));
  EXPECT_EQ(o1, 0u);
  EXPECT_TRUE(unicode_is_ex(0x41, 0, 1u << 18, nullptr, &o2));
  EXPECT_EQ(o2, 1u << 18);
}

TEST(UnicodeClasses, EdgeCases) {
  EXPECT_TRUE(unicode_is(0x41, 0x4000, 0));
  EXPECT_FALSE(unicode_is(0x41, 0x8000, 0));
  // 0x2040 is bit 6 plus bit 13. Class 13 has no ranges, so bit 6 alone decides, and the output
  // shows 0x40.
  EXPECT_TRUE(unicode_is(0x20, 0x2040, 0));
  uint32_t o1 = 0, o2 = 0;
  EXPECT_TRUE(unicode_is_ex(0x20, 0x2040, 0, &o1, nullptr));
  EXPECT_EQ(o1, 0x40u);  // Zs only; bit 13 never contributes

  // U+D800 has no class; U+10FFFF only bit 11; U+110000 none.
  for (uint32_t c : {0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(unicode_is_ex(c, all, all, &o1, &o2)) << hex(c);
    EXPECT_EQ(o1 | o2, 0u) << hex(c);
  }
  EXPECT_TRUE(unicode_is_ex(0x10FFFF, all, all, &o1, &o2));
  EXPECT_EQ(o1, 1u << 11);
  EXPECT_EQ(o2, 0u);
  // Bit 13 and bits 40-45 are never set anywhere.
  for (uint32_t c = 0; c < limit; c += 0x3F) EXPECT_FALSE(unicode_is(c, 1u << 13, 0x3F00)) << hex(c);

  // U+00A0 is Zs and CS; U+0627 is Lo and AL but not R.
  EXPECT_TRUE(unicode_is_ex(0xA0, all, all, &o1, &o2));
  EXPECT_TRUE(o1 & 0x40);
  EXPECT_TRUE(o2 & (1u << 2));
  EXPECT_TRUE(unicode_is(0x627, 1u << 18, 0));
  EXPECT_TRUE(unicode_is(0x627, 0, 0x20000));
  EXPECT_FALSE(unicode_is(0x627, 0x20000000, 0));
  EXPECT_TRUE(unicode_is(0x5D0, 0x20000000, 0x20000));  // Hebrew alef: right-to-left

  // Masks callers build.
  struct {
    uint32_t code, m1, m2;
    bool in;
  } masks[] = {
      {'a', 0x7C008, 0, true},         {'7', 0x7C008, 0, true},
      {'_', 0x7C008, 0, false},        {0x3042, 0x7C008, 0, true},
      {' ', 0x7C008, 0, false},        {0x3000, 0x2040, 0, true},
      {'\t', 0x2040, 0, false},        {',', 0xF00000, 0x18000, true},
      {0xAB, 0xF00000, 0x18000, true}, {0xBB, 0xF00000, 0x18000, true},
      {'a', 0xF00000, 0x18000, false}, {'a', 0x10000000, 0, true},
      {0xE000, 0x10000000, 0, true},   {0x10900, 0x20000000, 0x20000, true},
      {0xAD, 1u << 10, 0, true},
  };
  for (auto& m : masks) EXPECT_EQ(unicode_is(m.code, m.m1, m.m2), m.in) << hex(m.code);

  // The left-to-right ranges cover the whole supplementary span they name,
  // unassigned code points included.
  EXPECT_TRUE(unicode_is(0x1FFFF, 0x10000000, 0));
  EXPECT_TRUE(unicode_is(0x2A6D6, 0x10000000, 0));
  EXPECT_FALSE(unicode_is(0x2A6D7, 0x10000000, 0));
  EXPECT_FALSE(unicode_is(0xFFFFE, 0x10000000, 0));
  // Private use is left-to-right but not "defined".
  EXPECT_TRUE(unicode_is_ex(0xF0000, all, all, &o1, &o2));
  // The bits are 11 for the supplementary planes, 12 for private use and 28 for left-to-right. Bit
  // 14 of the second word, the "defined" class 46, stays clear.
  EXPECT_EQ(o1, (1u << 11) | (1u << 12) | (1u << 28));
  EXPECT_EQ(o2, 0u);
  // A code point assigned after 5.1 is unassigned here.
  EXPECT_FALSE(unicode_is(0x20B9, all, all));  // the rupee sign arrived in 6.0
}

TEST(UnicodeCase, LookupBounds) {
  // Outside the map or outside a triple nothing is found.
  EXPECT_EQ(unicode_case_lookup(0x41, -3, int(len1()) - 3, 1), 0x41u);
  EXPECT_EQ(unicode_case_lookup(0x41, 0, int(unicode_case_map_size), 1), 0x41u);
  EXPECT_EQ(unicode_case_lookup(0x41, 0, int(len1()) - 3, 3), 0x41u);
  EXPECT_EQ(unicode_case_lookup(0x41, 0, int(len1()) - 3, -1), 0x41u);
  EXPECT_EQ(unicode_case_lookup(0x41, 0, int(len1()) - 3, 0), 0x41u);
  EXPECT_EQ(unicode_case_lookup(0x41, 0, int(len1()) - 3, 1), 0x61u);
  EXPECT_EQ(unicode_case_lookup(0x61, 0, int(len1()) - 3, 1), 0x61u);  // not in segment 1
  // First and last triple of each segment are reachable.
  uint32_t starts[] = {0, len1(), len1() + len2(), unicode_case_map_size};
  for (int s = 0; s < 3; ++s) {
    // The last offset is that of the final triple itself, three words before the segment's end.
    // Testing both ends shows that the search includes its bounds.
    int first = int(starts[s]), last = int(starts[s + 1]) - 3;
    for (int w : {first, last}) {
      uint32_t code = unicode_case_map[w];
      EXPECT_EQ(unicode_case_lookup(code, first, last, 1), unicode_case_map[w + 1]) << hex(code);
      EXPECT_EQ(unicode_case_lookup(code, first, last, 2), unicode_case_map[w + 2]) << hex(code);
    }
  }
}

// Mappings go from one code point to one code point, so U+00DF, whose full uppercase is two
// letters, maps to itself. Going there and back need not return to the start: U+1E9E lowers to
// U+00DF, which has no way back, and U+0130 lowers to 0x69, an ordinary "i". Titlecase differs
// from uppercase for the digraphs: U+01C4 titles to U+01C5.
TEST(UnicodeCase, EdgeCases) {
  struct {
    uint32_t code, lower, upper, title;
  } cases[] = {
      {0x0041, 0x0061, 0x0041, 0x0041},
      {0x0061, 0x0061, 0x0041, 0x0041},
      {0x01C4, 0x01C6, 0x01C4, 0x01C5},
      {0x01C5, 0x01C6, 0x01C4, 0x01C5},
      {0x01C6, 0x01C6, 0x01C4, 0x01C5},
      {0x0130, 0x0069, 0x0130, 0x0130},
      {0x0131, 0x0131, 0x0049, 0x0049},
      {0x00DF, 0x00DF, 0x00DF, 0x00DF},
      {0x0149, 0x0149, 0x0149, 0x0149},
      {0x1E9E, 0x00DF, 0x1E9E, 0x1E9E},
      {0x00B5, 0x00B5, 0x039C, 0x039C},
      {0x0345, 0x0345, 0x0345, 0x0345},  // Mn: not mapped although keyed
      {0x2160, 0x2160, 0x2160, 0x2160},  // Nl: not mapped although keyed
      {0x2170, 0x2170, 0x2170, 0x2170},
      {0x24B6, 0x24B6, 0x24B6, 0x24B6},  // So
      {0x24D0, 0x24D0, 0x24D0, 0x24D0},
      {0x1F88, 0x1F80, 0x1F88, 0x1F88},  // Lt keyed in the lowercase-only segment
      {0x1FFC, 0x1FF3, 0x1FFC, 0x1FFC},
      {0x1F80, 0x1F80, 0x1F88, 0x1F88},
      {0x0410, 0x0430, 0x0410, 0x0410},
      {0x10400, 0x10428, 0x10400, 0x10400},
      {0x10428, 0x10428, 0x10400, 0x10400},
      {0x13A0, 0x13A0, 0x13A0, 0x13A0},  // its lowercase arrived after 5.1
      {0x10D0, 0x10D0, 0x10D0, 0x10D0},  // its uppercase arrived after 5.1
      {0x0030, 0x0030, 0x0030, 0x0030},
      {0xD800, 0xD800, 0xD800, 0xD800},
      {0x110000, 0x110000, 0x110000, 0x110000},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (auto& c : cases) {
    EXPECT_EQ(unicode_to_lower(c.code), c.lower) << hex(c.code);
    EXPECT_EQ(unicode_to_upper(c.code), c.upper) << hex(c.code);
    EXPECT_EQ(unicode_to_title(c.code), c.title) << hex(c.code);
  }
}

TEST(UnicodeCase, SixteenBitOverloads) {
  EXPECT_EQ(tool::to_lower_char(u'Q'), u'q');
  EXPECT_EQ(tool::to_upper_char(u'q'), u'Q');
  EXPECT_EQ(tool::to_lower_char(u'\u0130'), u'i');
  EXPECT_EQ(tool::to_upper_char(u'\u0131'), u'I');
  EXPECT_EQ(tool::to_lower_char(u'\u0416'), u'\u0436');
  EXPECT_EQ(tool::to_upper_char(char16_t(0xFF41)), char16_t(0xFF21));
  // Units, not code points: surrogates and the top of the plane stay.
  for (char16_t c : {char16_t(0xD801), char16_t(0xDC00), char16_t(0xDC28), char16_t(0xFFFF)}) {
    EXPECT_EQ(tool::to_lower_char(c), c);
    EXPECT_EQ(tool::to_upper_char(c), c);
  }
  // Every unit agrees with the code-point function.
  for (uint32_t c = 0; c < 0x10000; ++c) {
    ASSERT_EQ(tool::to_lower_char(char16_t(c)), char16_t(unicode_to_lower(c))) << hex(c);
    ASSERT_EQ(tool::to_upper_char(char16_t(c)), char16_t(unicode_to_upper(c))) << hex(c);
  }
}

TEST(UnicodeCase, TextHelpers) {
  using tool::slice;
  auto sl = [](const char16_t* s) { return tool::make_slice(s); };
  EXPECT_TRUE(tool::equal_ignore_case(sl(u"Abc"), sl(u"aBC")));
  EXPECT_TRUE(tool::equal_ignore_case(sl(u"\u0416x"), sl(u"\u0436X")));
  EXPECT_FALSE(tool::equal_ignore_case(sl(u"ab"), sl(u"abc")));
  // A slice with a null start and a slice of an empty string both have length 0 and count as
  // equal.
  EXPECT_TRUE(tool::equal_ignore_case(slice<char16_t>(), sl(u"")));
  // Slice against a zero-terminated string: the string must end with the slice.
  EXPECT_TRUE(tool::equal_ignore_case(sl(u"MouseDown"), u"mousedown"));
  EXPECT_FALSE(tool::equal_ignore_case(sl(u"ab"), u"abc"));
  EXPECT_FALSE(tool::equal_ignore_case(sl(u"abc"), u"ab"));
  // The slice has three characters with a zero in the middle. Its first two match "a" and the
  // terminator, so a comparison that took that zero for an ordinary match would read on beyond the
  // end of the string. The answer must be false.
  const char16_t with_zero[] = {u'a', 0, u'b'};
  EXPECT_FALSE(tool::equal_ignore_case(slice<char16_t>(with_zero, 3), u"a"));
  EXPECT_TRUE(tool::equal_ignore_case(slice<char16_t>(), nullptr));

  // A surrogate pair passes through lower-casing unit by unit, unchanged.
  char16_t text[] = {u'A', 0xD801, 0xDC00, u'\u0130', u'Z'};
  tool::lowercase_in_place(tool::writable_slice<char16_t>(text, 5));
  const char16_t want[] = {u'a', 0xD801, 0xDC00, u'i', u'z'};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text[i], want[i]) << i;
}

// The cached answers (shared by all threads) agree with the uncached search,
// also when many threads fill the cache at once.
TEST(UnicodeClasses, CacheAgreesAcrossThreads) {
  // Requests all classes both ways, so the comparison covers the whole answer and not one bit.
  // Mismatches are counted in the caller's integer and checked after the threads have ended.
  auto check = [](uint32_t seed, int* bad) {
    uint32_t x = seed;
    for (int i = 0; i < 4000; ++i) {
      x = x * 1103515245u + 12345u;
      // Drops the low 8 bits, which repeat with short periods in a generator of this kind, and
      // keeps the code points below 0x30000, the first three planes.
      const uint32_t code = (x >> 8) % 0x30000;
      uint32_t a1 = 0, a2 = 0, b1 = 0, b2 = 0;
      unicode_is_ex(code, all, all, &a1, &a2);
      unicode_classes_of(code, all, all, &b1, &b2);
      if (a1 != b1 || a2 != b2) ++*bad;
    }
  };
  int bad[4] = {};
  std::vector<std::thread> threads;
  // Each thread gets its own seed and its own counter, so the cache behind unicode_is_ex is what
  // they share. The counters are read after the joins.
  for (int t = 0; t < 4; ++t) threads.emplace_back(check, uint32_t(t * 7919 + 1), &bad[t]);
  for (auto& t : threads) t.join();
  for (int b : bad) EXPECT_EQ(b, 0);
  // Values beyond the code space are cached too, with no class.
  uint32_t o1 = 1, o2 = 1;
  EXPECT_FALSE(unicode_is_ex(0x110000, all, all, &o1, &o2));
  EXPECT_EQ(o1, 0u);
  EXPECT_EQ(o2, 0u);
}

// The rows probe group borders from both sides: U+03FF is outside, U+0400 and U+04FF are cyrillic,
// and U+0500 is outside again. Values beyond the code space answer none.
TEST(UnicodeScript, Groups) {
  struct {
    uint32_t code;
    unicode_script group;
  } cases[] = {
      {0x0410, unicode_script::cyrillic}, {0x4E00, unicode_script::han},      {0x30A2, unicode_script::kana},
      {0xAC00, unicode_script::hangul},   {0x1F600, unicode_script::symbols}, {0x0041, unicode_script::none},
      {0xFF64, unicode_script::han},      {0xFF65, unicode_script::kana},     {0x05D0, unicode_script::hebrew},
      {0x0627, unicode_script::arabic},   {0x03FF, unicode_script::none},     {0x0400, unicode_script::cyrillic},
      {0x04FF, unicode_script::cyrillic}, {0x0500, unicode_script::none},     {0x25FA, unicode_script::none},
      {0x25FB, unicode_script::symbols},  {0x25FF, unicode_script::none},     {0xFFEF, unicode_script::none},
      {0x1B002, unicode_script::none},    {0x2FA1F, unicode_script::han},     {0x2FA20, unicode_script::none},
      {0x110000, unicode_script::none},   {0xFFFFFFFF, unicode_script::none}, {0, unicode_script::none},
  };
  for (auto& c : cases) EXPECT_EQ(unicode_script_of(c.code), c.group) << hex(c.code);
}

// ---- against the Unicode database --------------------------------------------

// Every code point: class bits, case maps and writing-system group agree with
// an independent computation from the Unicode database files.
//
// The class data are compared at every code point by expanding the stored
// ranges; the class searches (whose full run over all 51 classes for every
// code point would take long under the sanitizers) are compared wherever any
// stored range or reference run begins or ends, one code point on either side,
// and at a stride. The case and script functions run for every code point.
TEST(UnicodeReference, EveryCodePointAgrees) {
  std::string python;
  std::string why = database_unavailable(python);
  if (!why.empty()) GTEST_SKIP() << why;
  if (installed_version() != committed_version())
    GTEST_SKIP() << "installed Unicode database " << installed_version() << " differs from the tables' "
                 << committed_version() << "; regenerate engine/tool/tl_unicode_data.cpp";

  int status = 0;
  std::string out =
      run("'" + python + "' '" + dravin_test::source_dir() + "/tests/tool/unicode_reference.py' " + ucd, status);
  ASSERT_EQ(status, 0) << "unicode_reference.py failed";

  std::vector<uint32_t> w1(limit, 0), w2(limit, 0), lower(limit), upper(limit), title(limit);
  std::vector<uint8_t> group(limit, 0), covered(limit, 0);
  std::vector<uint32_t> probes;  // code points where the class searches are compared
  // The reference lists just the code points that have a mapping, so the others must start out
  // mapped to themselves.
  for (uint32_t c = 0; c < limit; ++c) lower[c] = upper[c] = title[c] = c;
  std::istringstream lines(out);
  std::string line;
  size_t class_rows = 0, case_rows = 0, script_rows = 0;
  while (std::getline(lines, line)) {
    unsigned a = 0, b = 0, x = 0, y = 0;
    // The script prints hexadecimal rows marked by their first letter: C for a range and its two
    // class words, M for a code point with lowercase, uppercase and titlecase, and S for a range
    // and its group number.
    if (std::sscanf(line.c_str(), "C %x %x %x %x", &a, &b, &x, &y) == 4) {
      ASSERT_TRUE(a <= b && b < limit) << line;
      for (uint32_t c = a; c <= b; ++c) w1[c] = x, w2[c] = y, ++covered[c];
      // For a range starting at 0, a - 1 wraps to 0xFFFFFFFF, and b + 1 can equal the limit. The
      // probe loop below skips both.
      probes.insert(probes.end(), {a - 1, a, b, b + 1});
      ++class_rows;
    } else if (std::sscanf(line.c_str(), "M %x %x %x %x", &a, &b, &x, &y) == 4) {
      ASSERT_LT(a, limit) << line;
      lower[a] = b, upper[a] = x, title[a] = y;
      ++case_rows;
    } else if (std::sscanf(line.c_str(), "S %x %x %x", &a, &b, &x) == 3) {
      ASSERT_TRUE(a <= b && b < limit) << line;
      for (uint32_t c = a; c <= b; ++c) group[c] = uint8_t(x);
      ++script_rows;
    }
  }
  // Lower bounds that catch a script which ran without error but printed little or nothing, since
  // the comparisons would otherwise blame the tables.
  ASSERT_GT(class_rows, 1000u);
  ASSERT_GT(case_rows, 1000u);
  ASSERT_GT(script_rows, 20u);
  // The class rows must cover the code space without gaps or overlaps. A code point left out would
  // otherwise pass as one expected to have no class.
  for (uint32_t c = 0; c < limit; ++c) ASSERT_EQ(covered[c], 1) << hex(c);

  // The stored ranges, expanded.
  std::vector<uint32_t> t1(limit, 0), t2(limit, 0);
  for (unsigned i = 0; i < unicode_class_count; ++i) {
    for (auto& r : class_ranges(i)) {
      // Checked before the range is expanded, because its ends are used as indexes into arrays of
      // this size.
      ASSERT_LT(r.second, limit) << "class " << i;
      for (uint32_t c = r.first; c <= r.second; ++c) {
        if (i < 32)
          t1[c] |= 1u << i;
        else
          t2[c] |= 1u << (i - 32);
      }
      probes.insert(probes.end(), {r.first - 1, r.first, r.second, r.second + 1});
    }
  }
  size_t failures = 0;
  for (uint32_t c = 0; c < limit && failures < 20; ++c) {
    if (t1[c] != w1[c] || t2[c] != w2[c]) {
      ++failures;
      ADD_FAILURE() << hex(c) << ": stored classes " << std::hex << t1[c] << "/" << t2[c] << " expected " << w1[c]
                    << "/" << w2[c];
    }
  }

  for (uint32_t c = 0; c < limit; c += 97) probes.push_back(c);
  probes.push_back(limit - 1);
  // Compares the uncached search and the cached test with the same expected words, so a message
  // shows which of the two is wrong. Values at or above the limit come from the border probes and
  // are dropped.
  for (uint32_t c : probes) {
    if (c >= limit || failures >= 20) continue;
    uint32_t o1 = 0, o2 = 0, e1 = 0, e2 = 0;
    unicode_classes_of(c, all, all, &o1, &o2);
    unicode_is_ex(c, all, all, &e1, &e2);
    if (o1 != w1[c] || o2 != w2[c] || e1 != w1[c] || e2 != w2[c]) {
      ++failures;
      ADD_FAILURE() << hex(c) << ": classes " << std::hex << o1 << "/" << o2 << ", cached test " << e1 << "/" << e2
                    << ", expected " << w1[c] << "/" << w2[c];
    }
  }

  for (uint32_t c = 0; c < limit && failures < 20; ++c) {
    uint32_t lo = unicode_to_lower(c), up = unicode_to_upper(c), ti = unicode_to_title(c);
    uint32_t g = uint32_t(unicode_script_of(c));
    if (lo != lower[c] || up != upper[c] || ti != title[c] || g != group[c]) {
      ++failures;
      ADD_FAILURE() << hex(c) << std::hex << ": lower " << lo << " expected " << lower[c] << "; upper " << up
                    << " expected " << upper[c] << "; title " << ti << " expected " << title[c] << "; group " << g
                    << " expected " << unsigned(group[c]);
    }
  }
}

// The committed tables are what the generator makes from the installed
// database.
TEST(UnicodeReference, GeneratedTablesAreCurrent) {
  std::string python;
  std::string why = database_unavailable(python);
  if (!why.empty()) GTEST_SKIP() << why;
  if (installed_version() != committed_version())
    GTEST_SKIP() << "installed Unicode database " << installed_version() << " differs from the tables' "
                 << committed_version();

  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/tl_unicode_data_XXXXXX";
  // mkstemp replaces the X characters in place, so it needs a writable buffer with a closing zero.
  // The real path is therefore taken from the buffer after the call.
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  int fd = ::mkstemp(name.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string out_path(name.data());

  int status = 0;
  std::string src = dravin_test::source_dir();
  run("'" + python + "' '" + src + "/tools/unicode/gen_unicode_tables.py' --quiet --ucd " + ucd + " --out '" +
          out_path + "'",
      status);
  // The file is read and removed before the status is asserted. A failing ASSERT leaves the
  // function at once and would otherwise leave the temporary file behind.
  std::string generated = dravin_test::read_text_file(out_path);
  ::unlink(out_path.c_str());
  ASSERT_EQ(status, 0) << "gen_unicode_tables.py failed";
  std::string committed = dravin_test::read_text_file(src + "/engine/tool/tl_unicode_data.cpp");
  ASSERT_FALSE(generated.empty());
  // Comparing inside EXPECT_TRUE keeps a failure to the short message below, where EXPECT_EQ would
  // print the contents of the two files.
  EXPECT_TRUE(generated == committed)
      << "engine/tool/tl_unicode_data.cpp differs from the generator's output; regenerate it "
         "with tools/unicode/gen_unicode_tables.py";
}

}  // namespace
