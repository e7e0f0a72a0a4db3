/*
 * Exercises the basic helpers of tool: element copies and moves, construction and destruction of
 * runs, comparisons, character classes, hashes and scope guards. The copy and move cases are
 * templates over the element type, with el, text and fill translating between short strings and
 * arrays of that type. Where a helper is expected to complain, a report_recorder in scope collects
 * the reports, and the test checks their text or number next to the returned count. The other
 * tests are mostly tables of inputs and expected results.
 */
#include "engine/tool/tl_basic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

// The condition as the report spells it; the test compares the text, so rewording the check in the
// library means changing it here too.
const char* const overlap_text = "max(dst, src) >= min(dst + dst_elements, src + elements)";

// The same copy and move cases run over a block-form element (char) and a
// per-element one (std::string), which must behave alike.
template <class T> T el(char c);
template <> char el<char>(char c) { return c; }
template <> std::string el<std::string>(char c) { return std::string(1, c); }

template <class T> std::string text(const T* p, int n);
template <> std::string text<char>(const char* p, int n) { return std::string(p, size_t(n)); }
template <> std::string text<std::string>(const std::string* p, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += p[i];
  return s;
}

// Writes no terminator, so p needs room for just the characters of s.
template <class T> void fill(T* p, const char* s) {
  for (int i = 0; s[i]; ++i) p[i] = el<T>(s[i]);
}

template <class T> class ElementOps : public ::testing::Test {};
using ElementKinds = ::testing::Types<char, std::string>;
// The typed cases register as ElementOps/0 and ElementOps/1, which leaves the plain name
// ElementOps free for the untyped test further down.
TYPED_TEST_SUITE(ElementOps, ElementKinds);

TYPED_TEST(ElementOps, CopyWritesTheSmallerCountAndReportsOverlapOfTheWholeCapacity) {
  using T = TypeParam;
  T src[5], dst[8];
  fill(src, "abcde");
  fill(dst, "........");
  {
    dravin_test::report_recorder rec;
    // The count is the smaller of capacity and source length, here min(3, 5); cutting a longer
    // source is not reported.
    EXPECT_EQ(tool::copy(dst, 3, src, 5), 3u);
    EXPECT_EQ(text(dst, 8), "abc.....");
    EXPECT_EQ(tool::copy(dst, 8, src, 0), 0u);
    EXPECT_EQ(tool::copy<T>(nullptr, 0, src, 0), 0u);
    // Ranges that only touch do not overlap.
    EXPECT_EQ(tool::copy(dst, 3, dst + 3, 2), 2u);
    // dst covers [5, 8) and src [2, 5): the larger start, 5, equals the smaller end, 5, so the
    // condition just holds.
    EXPECT_EQ(tool::copy(dst + 5, 3, dst + 2, 3), 3u);
    EXPECT_EQ(rec.size(), 0u);
  }
  {
    // dst's capacity [0, 5) covers src at 3, although the one element
    // written (place 0) does not.
    fill(dst, "abcdefgh");
    dravin_test::report_recorder rec;
    // The starts are 0 and 3, the ends 5 and 4, and 3 >= 4 fails. The report does not stop the
    // copy: place 0 still receives the 'd'.
    EXPECT_EQ(tool::copy(dst, 5, dst + 3, 1), 1u);
    EXPECT_TRUE(rec.only(overlap_text));
    EXPECT_EQ(rec.reports()[0].file, "engine/tool/tl_basic");
    EXPECT_EQ(text(dst, 8), "dbcdefgh");
  }
}

TYPED_TEST(ElementOps, MoveHandlesOverlapInBothDirections) {
  using T = TypeParam;
  T buf[5];
  fill(buf, "abcde");
  // Shifting down is right only when the first element goes first; shifting up, below, needs the
  // last to go first, or 'a' would spread over the whole buffer.
  tool::move(buf, buf + 1, 4);
  EXPECT_EQ(text(buf, 5), "bcdee");
  fill(buf, "abcde");
  tool::move(buf + 1, buf, 4);
  EXPECT_EQ(text(buf, 5), "aabcd");
  fill(buf, "abcde");
  tool::move(buf, buf, 5);
  EXPECT_EQ(text(buf, 5), "abcde");
  T other[5];
  fill(other, "vwxyz");
  tool::move(buf + 1, other, 3);
  EXPECT_EQ(text(buf, 5), "avwxe");
}

TYPED_TEST(ElementOps, MoveWithinClipsToTheBuffer) {
  using T = TypeParam;
  T buf[5];
  dravin_test::report_recorder rec;
  // A null buffer is accepted in silence while it has zero elements; with a size of 5 it is
  // reported.
  EXPECT_EQ(tool::move_within<T>(nullptr, 0, 0, 0, 0), 0u);
  EXPECT_EQ(rec.size(), 0u);
  EXPECT_EQ(tool::move_within<T>(nullptr, 5, 0, 1, 1), 0u);
  EXPECT_TRUE(rec.only("dst"));
  rec.clear();

  fill(buf, "abcde");
  // Arguments are buffer, size, to, from, n. From place 3 only 5 - 3 = 2 elements are left, so 2
  // of the 4 are moved and the clipping is reported once.
  EXPECT_EQ(tool::move_within(buf, 5, 0, 3, 4), 2u);
  EXPECT_TRUE(rec.only("n == elements"));
  EXPECT_EQ(text(buf, 5), "decde");
  rec.clear();

  // In the third row the target lies past the end: 5 - 9 would wrap around in uint32_t, yet the
  // count has to be 0.
  struct {
    uint32_t to, from, n;
    uint32_t moved;
  } cases[] = {
      {0, 5, 1, 0}, {5, 0, 1, 0}, {9, 0, 2, 0}, {1, 0, 4, 4}, {0, 1, 4, 4},
  };
  for (auto& c : cases) {
    fill(buf, "abcde");
    rec.clear();
    EXPECT_EQ(tool::move_within(buf, 5, c.to, c.from, c.n), c.moved) << c.to << " " << c.from;
    EXPECT_EQ(rec.size(), c.moved == c.n ? 0u : 1u);
  }
}

// Logs its id on destruction, so the log shows which objects were destroyed and in what order. The
// log pointer must be set before the first object dies, since the destructor does not test it.
struct tracked {
  static std::vector<int>* log;
  int id = 7;
  tracked() = default;
  ~tracked() { log->push_back(id); }
};
std::vector<int>* tracked::log = nullptr;

TEST(ElementOps, InitZeroesScalarsAndConstructsClassesDestroyRunsFirstToLast) {
  int ints[4] = {1, 2, 3, 4};
  tool::init(ints, 4);
  for (int v : ints) EXPECT_EQ(v, 0);
  tool::destroy(ints, 4);  // nothing to do for scalars

  struct plain {
    int a;
    double b;
    void* p;
  };
  plain pl[2];
  // The pattern makes sure that the zeros found afterwards were written by init.
  std::memset(static_cast<void*>(pl), 0xAB, sizeof pl);
  tool::init(pl, 2);
  EXPECT_EQ(pl[1].a, 0);
  EXPECT_EQ(pl[1].p, nullptr);

  std::vector<int> log;
  tracked::log = &log;
  // Raw storage keeps the language from constructing or destroying the objects itself; with a real
  // array the destructors would run a second time at the end of the scope.
  alignas(tracked) unsigned char raw[3 * sizeof(tracked)];
  tracked* t = reinterpret_cast<tracked*>(raw);
  tool::init(t, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t[i].id, 7);
    // New ids replace the 7 that the constructor set, so that the order of destruction can be read
    // from the log.
    t[i].id = i;
  }
  tool::destroy(t, 3);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
}

TEST(SmallHelpers, MinMaxReturnTheSecondOnTiesAndFalseComparisons) {
  // signbit is needed because +0.0 == -0.0 holds. The second argument wins whenever the comparison
  // is false, which covers ties and NaN: max(nan, 2) is 2, but max(2, nan) is NaN.
  EXPECT_TRUE(std::signbit(tool::max(+0.0, -0.0)));
  EXPECT_FALSE(std::signbit(tool::max(-0.0, +0.0)));
  EXPECT_TRUE(std::signbit(tool::min(+0.0, -0.0)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(tool::max(nan, 2.0), 2.0);
  EXPECT_TRUE(std::isnan(tool::max(2.0, nan)));
  EXPECT_EQ(tool::min(nan, 2.0), 2.0);
  EXPECT_EQ(tool::max(-1, 1), 1);
  EXPECT_EQ(tool::max(0xFFFFFFFFu, 1u), 0xFFFFFFFFu);  // unsigned comparison
}

// The lower bound has the last word: 5 in [10, 3] is cut to 3 by the upper bound and then raised
// to 10. The other order would give 3.
TEST(SmallHelpers, LimitYieldsTheLowerBoundOfAnEmptyInterval) {
  struct {
    int v, lo, hi, out;
  } cases[] = {
      {5, 10, 3, 10}, {5, 3, 3, 3}, {1, 3, 9, 3}, {12, 3, 9, 9}, {4, 3, 9, 4}, {-7, -9, -1, -7},
  };
  for (auto& c : cases) EXPECT_EQ(tool::limit(c.v, c.lo, c.hi), c.out) << c.v << " " << c.lo << " " << c.hi;
}

TEST(SmallHelpers, WordsAndTexts) {
  EXPECT_EQ(tool::rotl1(0x80000001u), 3u);
  EXPECT_EQ(tool::rotl1(0x40000000u), 0x80000000u);
  EXPECT_EQ(tool::hi_dword(0x1122334455667788ull), 0x11223344u);
  EXPECT_EQ(tool::lo_dword(0x1122334455667788ull), 0x55667788u);

  // The result is the difference of the first unequal units, not just a sign: the closing zero of
  // "ab" against 'c' gives -99.
  EXPECT_EQ(tool::text_compare(u"ab", u"abc"), -int('c'));
  EXPECT_EQ(tool::text_compare(u"abc", u"abc"), 0);
  EXPECT_EQ(tool::text_compare(u"", u""), 0);
  EXPECT_GT(tool::text_compare(u"\x8000", u"a"), 0);  // units above 0x7FFF are large
  EXPECT_EQ(tool::text_compare(u"\xFFFF", u"\x0001"), 0xFFFE);
  EXPECT_EQ(tool::text_length(""), 0u);
  EXPECT_EQ(tool::text_length(u""), 0u);
  EXPECT_EQ(tool::text_length(u"h\x00E9llo"), 5u);

  char z[6] = "hello";
  tool::zero_memory(z, 3);
  EXPECT_EQ(std::string(z + 3), "lo");
  struct rec {
    int a;
    char b[5];
  } r{5, "abc"};
  tool::clear(&r);
  EXPECT_EQ(r.a, 0);
  EXPECT_EQ(r.b[0], 0);
}

// '@', '[' and '{' sit directly beside the letter ranges and catch a bound that is off by one.
// Bytes above 0x7F stay as they are, even where a Latin code page has a letter there.
TEST(SmallHelpers, CaseMappingOfBytesTouchesOnlyAsciiLetters) {
  EXPECT_EQ(tool::to_lower_char('Q'), 'q');
  EXPECT_EQ(tool::to_lower_char('q'), 'q');
  EXPECT_EQ(tool::to_lower_char('@'), '@');
  EXPECT_EQ(tool::to_lower_char('['), '[');
  EXPECT_EQ(tool::to_lower_char(char(0xC4)), char(0xC4));
  EXPECT_EQ(tool::to_upper_char('z'), 'Z');
  EXPECT_EQ(tool::to_upper_char('{'), '{');
  EXPECT_EQ(tool::to_upper_char(char(0xE4)), char(0xE4));
}

// Digits are ASCII only, yet the Arabic-Indic zero 0x0660 and the fullwidth zero 0xFF10 count as
// alphanumeric, so is_alnum is wider than is_alpha or is_digit together. The Roman numeral 0x2160,
// the superscript 0xB2 and a lone surrogate belong to no class.
TEST(SmallHelpers, CharacterClasses) {
  struct {
    char16_t c;
    bool space, digit, xdigit, alpha, alnum;
  } cases[] = {
      {u' ', 1, 0, 0, 0, 0},   {u'\t', 1, 0, 0, 0, 0},  {u'\r', 1, 0, 0, 0, 0},  {0x1C, 0, 0, 0, 0, 0},
      {0x85, 1, 0, 0, 0, 0},   {0xA0, 1, 0, 0, 0, 0},   {0x1680, 1, 0, 0, 0, 0}, {0x2000, 1, 0, 0, 0, 0},
      {0x200A, 1, 0, 0, 0, 0}, {0x200B, 0, 0, 0, 0, 0}, {0x2028, 1, 0, 0, 0, 0}, {0x2029, 1, 0, 0, 0, 0},
      {0x202F, 1, 0, 0, 0, 0}, {0x205F, 1, 0, 0, 0, 0}, {0x3000, 1, 0, 0, 0, 0}, {0x180E, 0, 0, 0, 0, 0},
      {u'0', 0, 1, 1, 0, 1},   {u'9', 0, 1, 1, 0, 1},   {u'a', 0, 0, 1, 1, 1},   {u'F', 0, 0, 1, 1, 1},
      {u'g', 0, 0, 0, 1, 1},   {u'Z', 0, 0, 0, 1, 1},   {u'_', 0, 0, 0, 0, 0},   {0xAA, 0, 0, 0, 1, 1},
      {0xB5, 0, 0, 0, 1, 1},   {0xBA, 0, 0, 0, 1, 1},   {0xB2, 0, 0, 0, 0, 0},   {0xC0, 0, 0, 0, 1, 1},
      {0xD7, 0, 0, 0, 0, 0},   {0xF7, 0, 0, 0, 0, 0},   {0xFF, 0, 0, 0, 1, 1},   {0x0660, 0, 0, 0, 0, 1},
      {0xFF10, 0, 0, 0, 0, 1}, {0x0416, 0, 0, 0, 1, 1}, {0x4E00, 0, 0, 0, 1, 1}, {0x01C5, 0, 0, 0, 1, 1},
      {0x02B0, 0, 0, 0, 1, 1}, {0x2160, 0, 0, 0, 0, 0}, {0xD800, 0, 0, 0, 0, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(tool::is_space(c.c), c.space) << std::hex << int(c.c);
    EXPECT_EQ(tool::is_digit(c.c), c.digit) << std::hex << int(c.c);
    EXPECT_EQ(tool::is_xdigit(c.c), c.xdigit) << std::hex << int(c.c);
    EXPECT_EQ(tool::is_alpha(c.c), c.alpha) << std::hex << int(c.c);
    EXPECT_EQ(tool::is_alnum(c.c), c.alnum) << std::hex << int(c.c);
  }
}

TEST(SmallHelpers, HashesMatchAnIndependentComputation) {
  // Reference values computed separately (ELF hash, 32-bit integer mix).
  EXPECT_EQ(tool::hash_text("abc", 3), 26499u);
  EXPECT_EQ(tool::hash_text("mousedown-and-then-some", 23), 129049461u);
  EXPECT_EQ(tool::hash_text("\xc3\xa9t\xc3\xa9", 5), 0x0f23fe29u);  // bytes enter sign-extended
  const char16_t wide[] = u"\u00e9t\u00e9\u4e2d\u6587-long-text";
  EXPECT_EQ(tool::hash_text(wide, tool::text_length(wide)), 0x05de79c4u);
  EXPECT_EQ(tool::hash_text("abc\0def", 7), 26499u);  // stops at the first zero
  struct {
    uint32_t x, h;
  } mix[] = {
      {0, 0xac85e9bd}, {1, 0x9d1ca0ca}, {42, 0xe177b8a3}, {0xFFFFFFFF, 0xee985707}, {0x80000000, 0x5642f4de},
  };
  for (auto& m : mix) EXPECT_EQ(tool::hash_uint32(m.x), m.h) << m.x;
  // A signed key hashes as its unsigned bit pattern, so -1 matches the 0xFFFFFFFF row above.
  EXPECT_EQ(tool::key_traits<int>::hash(-1), 0xee985707u);
  EXPECT_EQ(tool::hash_combine(0, 0), 0x9e3779b9u);
  EXPECT_EQ(tool::hash_combine(5, 7), 0x9e377b01u);
  // 64-bit keys mix both halves.
  EXPECT_NE(tool::key_traits<int64_t>::hash(1), tool::key_traits<int64_t>::hash(int64_t(1) << 32 | 1));
}

TEST(SmallTemplates, AutoStateRestoresTheValueFromBeforeTheGuard) {
  int v = 1;
  {
    tool::auto_state<int> g(v, 2);
    EXPECT_EQ(v, 2);
    // A change made under the guard is lost as well: the guard puts back the 1 it found, not the 2
    // it set.
    v = 3;
  }
  EXPECT_EQ(v, 1);
  bool flag = false;
  {
    tool::auto_state<bool> g(flag, true);
    EXPECT_TRUE(flag);
  }
  EXPECT_FALSE(flag);
}

TEST(SmallTemplates, ScopeExitRunsOnceAndPairKeepsOrder) {
  int calls = 0;
  {
    auto g = tool::on_scope_exit([&] { ++calls; });
    // Handing the guard out of on_scope_exit must not run the action; it waits for the end of the
    // scope.
    EXPECT_EQ(calls, 0);
  }
  EXPECT_EQ(calls, 1);
  try {
    auto g = tool::on_scope_exit([&] { ++calls; });
    // Leaving the scope by an exception runs the action too, during unwinding and before the
    // handler is entered.
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(calls, 2);

  tool::pair<int, int> p(4, 9);
  EXPECT_EQ(p.first, 4);
  EXPECT_EQ(p.second, 9);
  EXPECT_TRUE(p == (tool::pair<int, int>(4, 9)));
}

}  // namespace
