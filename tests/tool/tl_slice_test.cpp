/*
 * Exercises slices, which are a pointer and a length over storage they do not own, together with
 * the trimming, number parsing, wildcard, copying and token code built on them. S and W turn
 * literals into slices, the call under test runs, and str turns the result back into a std::string
 * for comparison. Most cases sit in tables whose loop prints the failing input. Where a call is
 * expected to report misuse, a report_recorder is created first in the same scope and then asked
 * what it saw. Out-of-range access goes to a spare element shared per type, so a test that writes
 * to it must set it back to zero.
 */
#include "engine/tool/tl_slice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

using cs = tool::slice<char>;
using ws = tool::slice<char16_t>;

cs S(const char* t) { return tool::make_slice(t); }
ws W(const char16_t* t) { return tool::make_slice(t); }
// A slice may have a null start, so an empty literal stands in for it before the pointer reaches
// std::string.
std::string str(cs s) { return std::string(s.start ? s.start : "", s.length); }
// Keeps the low byte of each unit, so the result is faithful for ASCII alone: U+4E2D would come
// out as the single byte 0x2D.
std::string str(ws s) {
  std::string r;
  for (char16_t c : s) r += char(c);
  return r;
}

TEST(Slice, Construction) {
  EXPECT_EQ(tool::make_slice(static_cast<const char*>(nullptr)).start, nullptr);
  EXPECT_EQ(tool::make_slice(static_cast<const char16_t*>(nullptr)).length, 0u);
  const char* empty = "";
  cs e = tool::make_slice(empty);
  // An empty text keeps its own pointer while a null text keeps null; both have length 0, and the
  // slice converts to false because of the length, not the pointer.
  EXPECT_EQ(e.start, empty);
  EXPECT_EQ(e.length, 0u);
  EXPECT_FALSE(bool(e));

  const int arr[5] = {1, 2, 3, 4, 5};
  tool::slice<int> a(arr);
  EXPECT_EQ(a.size(), 5u);
  // A single element makes a slice of length one over that element.
  tool::slice<int> one(arr[2]);
  EXPECT_EQ(one.length, 1u);
  EXPECT_EQ(one[0], 3);
  tool::slice<int> be(arr + 1, arr + 4);
  EXPECT_EQ(be.length, 3u);
  // An end before the start has to give 0. Taken as unsigned, the difference 1 - 4 would wrap to a
  // huge length.
  tool::slice<int> inverted(arr + 4, arr + 1);
  EXPECT_EQ(inverted.length, 0u);
  EXPECT_EQ(tool::slice<int>(arr, 0).length, 0u);
}

TEST(Slice, AccessOutOfRangeReportsAndYieldsTheSpare) {
  cs s = S("abc");
  EXPECT_EQ(s[2], 'c');
  EXPECT_EQ(s.last(), 'c');
  EXPECT_EQ(s.first(), 'a');
  dravin_test::report_recorder rec;
  EXPECT_EQ(s[3], 0);
  EXPECT_EQ(cs()[0], 0);
  EXPECT_EQ(cs().last(), 0);
  // The three reports come from s[3] and from the index and last() on an empty slice; the two
  // accesses inside "abc" and first() add none.
  EXPECT_EQ(rec.count("false"), 3u);
  EXPECT_EQ(rec.reports()[0].file, "engine/tool/tl_slice");
  EXPECT_EQ(cs().first(), 0);  // no report

  const std::string strs[2] = {"x", "y"};
  tool::slice<std::string> ss(strs);
  EXPECT_EQ(ss[5], "");  // the class type's spare, default-constructed
  // Compares addresses, not values: the access hands out the shared spare object itself, so the
  // reference stays valid after the call.
  EXPECT_EQ(&ss[7], &tool::spare_element<std::string>());
}

// pop_front() answers with the element it drops, advance() with the one that is in front after the
// drop. On "xyz" advance() gives 'y' and leaves "yz"; both give 0 once nothing is left.
TEST(Slice, PopFrontAndAdvance) {
  cs s = S("ab");
  EXPECT_EQ(s.pop_front(), 'a');
  EXPECT_EQ(str(s), "b");
  EXPECT_EQ(s.advance(), 0);  // dropped 'b', nothing left
  EXPECT_EQ(s.length, 0u);
  EXPECT_EQ(s.pop_front(), 0);
  EXPECT_EQ(s.advance(), 0);
  cs t = S("xyz");
  EXPECT_EQ(t.advance(), 'y');
  EXPECT_EQ(str(t), "yz");
}

TEST(Slice, EqualityAndSearch) {
  EXPECT_TRUE(S("abc") == S("abc"));
  EXPECT_TRUE(S("abc") != S("abd"));
  EXPECT_TRUE(S("abc") != S("ab"));
  // A null start and an empty text are equal, since no element is left to compare.
  EXPECT_TRUE(cs() == S(""));
  EXPECT_TRUE(S("abcd").starts_with(S("ab")));
  EXPECT_FALSE(S("ab").starts_with(S("abc")));
  EXPECT_TRUE(S("abcd").ends_with(S("cd")));
  EXPECT_FALSE(S("abcd").ends_with(S("bc")));
  EXPECT_TRUE(S("abcd").ends_with('d'));
  EXPECT_FALSE(cs().ends_with('d'));

  // The start position applies to index_of only; last_index_of looks at the whole text. So "c" in
  // "abc" from 3 is not found going forward but is found at 2 going back. Matches may overlap, as
  // "aa" in "aaa" at 0 and 1 shows, and an empty search text is never found.
  struct {
    const char* text;
    const char* sub;
    int from, first, last;
  } cases[] = {
      {"abcabc", "bc", 0, 1, 4}, {"abcabc", "bc", 2, 4, 4}, {"abcabc", "", 0, -1, -1},
      {"bb", "ab", 0, -1, -1},   {"ab", "abc", 0, -1, -1},  {"aaa", "aa", 0, 0, 1},
      {"abc", "abc", 0, 0, 0},   {"abc", "c", 3, -1, 2},    {"", "a", 0, -1, -1},
  };
  for (auto& c : cases) {
    EXPECT_EQ(S(c.text).index_of(S(c.sub), uint32_t(c.from)), c.first) << c.text << " / " << c.sub;
    EXPECT_EQ(S(c.text).last_index_of(S(c.sub)), c.last) << c.text << " / " << c.sub;
  }
  EXPECT_EQ(S("abcabc").index_of('c'), 2);
  EXPECT_EQ(S("abcabc").index_of('c', 3), 5);
  EXPECT_EQ(S("abcabc").last_index_of('a'), 3);
  EXPECT_EQ(S("abc").index_of('z'), -1);
  EXPECT_TRUE(S("abc").contains('b'));
  EXPECT_FALSE(S("abc").contains('z'));
}

TEST(Slice, SubSlicesClampOrYieldEmpty) {
  cs s = S("0123456789");
  // An end before the start gives an empty slice that still points at the start position, here
  // element 5.
  cs a = s(5, 2);
  EXPECT_EQ(a.start, s.start + 5);
  EXPECT_EQ(a.length, 0u);
  // The two-index form clamps to the text: -3 becomes 0 and, in the next case, 100 becomes 10.
  EXPECT_EQ(str(s(-3, 4)), "0123");
  EXPECT_EQ(str(s(8, 100)), "89");
  EXPECT_EQ(str(s(3)), "3456789");
  {
    dravin_test::report_recorder rec;
    // A start beyond the end is reported and then clamped, so the result is empty and points just
    // past the last element. Index 10 equals the size and counts as valid.
    cs past = s(11);
    EXPECT_TRUE(rec.only("idx1 <= size()"));
    EXPECT_EQ(past.start, s.start + 10);
    EXPECT_EQ(past.length, 0u);
    EXPECT_EQ(s(10).length, 0u);  // at the end: no report
    EXPECT_EQ(rec.size(), 1u);
  }

  cs t = S("abcdef");
  // sub() takes a start and a length. A negative start counts from the end and a length of -1
  // means up to the end, so (-2, -1) on "abcdef" gives "ef". It does not clamp: (2, 5) would need
  // seven elements and gives a default slice with a null start, as does a start equal to the
  // length.
  struct {
    int start, len;
    const char* out;
    bool is_default;
  } subs[] = {
      {-2, -1, "ef", false}, {6, 0, "", true}, {1, 2, "bc", false}, {0, -1, "abcdef", false},
      {-7, 1, "", true},     {2, 5, "", true}, {5, 1, "f", false},  {0, 0, "", false},
  };
  for (auto& c : subs) {
    cs r = t.sub(c.start, c.len);
    EXPECT_EQ(str(r), c.out) << c.start << "," << c.len;
    if (c.is_default) {
      EXPECT_EQ(r.start, nullptr) << c.start << "," << c.len;
    }
  }

  // prune() drops elements from both ends in place. When front and back together reach the length
  // the result is empty: 2 + 2 on "abc" must not leave a negative length that wraps.
  struct {
    const char* text;
    uint32_t front, back;
    const char* out;
  } prunes[] = {
      {"abc", 2, 2, ""}, {"abcd", 1, 1, "bc"}, {"abcd", 0, 0, "abcd"}, {"abcd", 9, 0, ""}, {"abcd", 0, 4, ""},
  };
  for (auto& c : prunes) {
    cs r = S(c.text);
    r.prune(c.front, c.back);
    EXPECT_EQ(str(r), c.out) << c.text << " " << c.front << " " << c.back;
  }
}

TEST(Slice, HeadTailChopSplit) {
  // head() stops at the first separator and gives the whole text when there is none.
  EXPECT_EQ(str(S("key=value=x").head('=')), "key");
  EXPECT_EQ(str(S("novalue").head('=')), "novalue");
  // tail() takes what follows the last separator. The flag decides what a text without one gives:
  // true for the whole text, false for an empty slice.
  EXPECT_EQ(str(S("a/b/c").tail('/', false)), "c");
  EXPECT_EQ(str(S("abc").tail('/', true)), "abc");
  EXPECT_EQ(str(S("abc").tail('/', false)), "");

  // chop() returns the part before the separator and moves the slice past it, so successive calls
  // may use different separators, even longer ones such as ";;".
  cs s = S("a,b;;c");
  EXPECT_EQ(str(s.chop(',')), "a");
  EXPECT_EQ(str(s), "b;;c");
  EXPECT_EQ(str(s.chop(S(";;"))), "b");
  EXPECT_EQ(str(s), "c");
  // The last chop() finds no separator and takes everything. The slice then stands empty at the
  // end of the text instead of becoming null.
  const char* end = s.start + s.length;
  EXPECT_EQ(str(s.chop(',')), "c");
  EXPECT_EQ(s.length, 0u);
  EXPECT_EQ(s.start, end);

  cs head;
  // split() stores the part before the separator in head and returns the part after it; without a
  // separator head gets the whole text and the rest is empty.
  cs rest = S("name: value").split(S(": "), head);
  EXPECT_EQ(str(head), "name");
  EXPECT_EQ(str(rest), "value");
  rest = S("plain").split(S(": "), head);
  EXPECT_EQ(str(head), "plain");
  EXPECT_EQ(rest.length, 0u);
}

TEST(Slice, TrimUsesWhiteSpaceButNeverCutsUtf8) {
  EXPECT_EQ(str(tool::trim(S(" \t a b \r\n"))), "a b");
  EXPECT_EQ(str(tool::trim_left(S("  x "))), "x ");
  EXPECT_EQ(str(tool::trim_right(S("  x "))), "  x");
  EXPECT_EQ(str(tool::trim(S("   "))), "");
  // "\xc3\xa0" is U+00E0; its second byte must not be taken for U+00A0.
  EXPECT_EQ(str(tool::trim(S("\xc3\xa0"))), "\xc3\xa0");
  // In wide text U+00A0 is one whole unit, so here it is trimmed, along with U+3000 and U+2028.
  EXPECT_EQ(str(tool::trim(W(u"\u3000\u00a0x\u2028"))), "x");
}

TEST(Slice, ParseIntTable) {
  // Radix 0 lets the prefix choose: "0x1F" is hexadecimal, "010" octal, others decimal, so "019"
  // stops after 1 and leaves "9". The sign is looked for before white space is skipped, which is
  // why "- 5" is -5 but " -5" fails with the space already consumed. With radix 16 a bare "0x" is
  // a prefix without digits and fails; with radix 0 it reads as 0 and leaves "x".
  struct {
    const char16_t* text;
    unsigned radix;
    bool ok;
    int value;
    const char* rest;
  } cases[] = {
      {u"0x1F", 0, true, 31, ""},
      {u"010", 0, true, 8, ""},
      {u"0", 0, true, 0, ""},
      {u"-12", 0, true, -12, ""},
      {u" -5", 0, false, 0, "-5"},
      {u"- 5", 0, true, -5, ""},
      {u"0x", 16, false, 0, ""},
      {u"0x", 0, true, 0, "x"},
      {u"0xg", 0, true, 0, "xg"},
      {u"+42abc", 10, true, 42, "abc"},
      {u"019", 0, true, 1, "9"},
      {u"ff", 16, true, 255, ""},
      {u"0XfF", 16, true, 255, ""},
      {u"12", 2, true, 1, "2"},
      {u"", 10, false, 0, ""},
      {u"abc", 10, false, 0, "abc"},
      // out of the signed range: saturated, never wrapped (nor negated
      // into INT32_MIN by a caller)
      {u"2147483647", 10, true, 2147483647, ""},
      {u"2147483648", 10, true, 2147483647, ""},
      {u"4294967295", 10, true, 2147483647, ""},
      {u"4294967297", 10, true, 2147483647, ""},
      {u"-2147483648", 10, true, -2147483647 - 1, ""},
      {u"-2147483649", 10, true, -2147483647 - 1, ""},
      {u"-4294967295", 10, true, -2147483647 - 1, ""},
      {u"184467440737095516161", 10, true, 2147483647, ""},  // wraps 64 bits to 1
      {u"-184467440737095516161", 10, true, -2147483647 - 1, ""},
      {u"0xFFFFFFFF", 0, true, 2147483647, ""},
      {u"-80000000", 16, true, -2147483647 - 1, ""},
      {u"7fffffff", 16, true, 2147483647, ""},
      {u"11111111111111111111111111111111111", 2, true, 2147483647, ""},
      {u"1111111111111111", 2, true, 65535, ""},
      {u"  7 ", 10, true, 7, " "},
  };
  for (auto& c : cases) {
    ws s = W(c.text);
    // The odd start value shows that a failed parse leaves the output alone, even though the slice
    // may have moved.
    int v = 12345;
    EXPECT_EQ(tool::parse_int(s, v, c.radix), c.ok) << str(W(c.text));
    EXPECT_EQ(v, c.ok ? c.value : 12345) << str(W(c.text));
    EXPECT_EQ(str(s), c.rest) << str(W(c.text));
  }
  // Signs and prefixes are looked at only inside the slice.
  const char16_t buf[] = u"0x10";
  // The slice covers only the "0" of "0x10". Looking past its end for an "x" would turn this into
  // hexadecimal 16.
  ws cut(buf, 1);
  int v = 0;
  EXPECT_TRUE(tool::parse_int(cut, v, 0));
  EXPECT_EQ(v, 0);

  // With a slice the second argument is the value to fall back on; with a zero-terminated text it
  // is the radix, so "zz" with 10 gives 0 and not 10.
  EXPECT_EQ(tool::to_int(W(u"17px"), -1), 17);
  EXPECT_EQ(tool::to_int(W(u"px"), -1), -1);
  EXPECT_EQ(tool::to_int(u"0x20", 0), 32);
  EXPECT_EQ(tool::to_int(u"zz", 10), 0);
  EXPECT_EQ(tool::to_int(static_cast<const char16_t*>(nullptr), 10), 0);
}

TEST(Slice, ParseFloatTable) {
  // White space may come before the sign here, unlike in parse_int. An exponent without digits is
  // given back whole, so "3e+" leaves "e+". A value too large becomes infinity and one too small
  // becomes 0, and both count as success.
  struct {
    const char* text;
    bool ok;
    float value;
    const char* rest;
  } cases[] = {
      {"1.5", true, 1.5f, ""},
      {"  -2e3x", true, -2000.0f, "x"},
      {"+.25,", true, 0.25f, ","},
      {"7.", true, 7.0f, ""},
      {"3e", true, 3.0f, "e"},
      {"3e+", true, 3.0f, "e+"},
      {"1e-2 5", true, 0.01f, " 5"},
      {"0.5*", true, 0.5f, "*"},
      {"-", false, 0, "-"},
      {".", false, 0, "."},
      {"", false, 0, ""},
      {"x1", false, 0, "x1"},
      {"1e999", true, INFINITY, ""},
      {"-1e999", true, -INFINITY, ""},
      {"1e-999", true, 0.0f, ""},
  };
  for (auto& c : cases) {
    tool::slice<char> s = tool::make_slice(c.text);
    float v = 12345;
    EXPECT_EQ(tool::parse_float(s, v), c.ok) << c.text;
    // The comparison is exact, so "1e-2" must give the very float of the literal 0.01f; infinity
    // compares equal to itself.
    EXPECT_EQ(v, c.ok ? c.value : 12345.0f) << c.text;
    EXPECT_EQ(std::string(s.start, s.length), c.rest) << c.text;
  }
}

TEST(Slice, WildcardTable) {
  // In a pattern "*" takes any run, even an empty one, "?" exactly one character and "#" one
  // digit; brackets hold a class that "^" negates, and a backslash makes the next character
  // literal. "a*bc" on "abcbc" needs a second try: the first "bc" matches too early and leaves
  // text over, so the star has to take more.
  struct {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"file:///c:/x", "file:///*", true},
      {"a1", "*[0-9]", true},
      {"ab", "*[0-9]", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"x", "#", false},
      {"7", "#", true},
      {"*", "\\*", true},
      {"a", "\\*", false},
      {"", "", true},
      {"a", "", false},
      {"", "*", true},
      {"", "a", false},
      {"[]", "[]", true},
      {"abc", "*", true},
      {"abc", "a*c", true},
      {"abcbc", "a*bc", true},
      {"abcbd", "a*bc", false},
      {"mississippi", "m*iss*ppi", true},
      {"b", "[^a]", true},
      {"a", "[^a]", false},
      {"-", "[-a]", true},
      {"c", "[a-ce-g]", true},
      {"d", "[a-ce-g]", false},
      {"]", "[\\]]", true},
      {"q", "[z-a]", false},
      {"x", "[", false},
      {"abc", "abc*", true},
      {"abc", "ab", false},
      {"a?", "a\\?", true},
      {"ab", "a\\?", false},
      {"\xc3\xa9", "[\xc3][\xa0-\xbf]", true},  // bytes compare unsigned
  };
  for (auto& c : cases) {
    // wildcard_match answers 0 for a match and -1 for none, so its result must not be used as a
    // truth value; match() gives the bool.
    EXPECT_EQ(tool::wildcard_match(S(c.text), c.pattern), c.match ? 0 : -1)
        << '"' << c.text << "\" ~ \"" << c.pattern << '"';
    EXPECT_EQ(S(c.text).match(c.pattern), c.match);
  }
  // The text ends at its first zero element.
  const char withzero[] = {'a', 'b', 0, 'c'};
  EXPECT_EQ(tool::wildcard_match(cs(withzero, 4), "ab"), 0);
  // Wide text and wide classes.
  EXPECT_EQ(tool::wildcard_match(W(u"\u4e2d\u6587.txt"), u"*.txt"), 0);
  EXPECT_EQ(tool::wildcard_match(W(u"\u4e2d"), u"[\u4e00-\u9fff]"), 0);
  EXPECT_EQ(tool::wildcard_match(W(u"\u4e2d"), u"[^\u4e00-\u9fff]"), -1);
}

TEST(WritableSlice, CopyFillMoveAndLowering) {
  char buf[8] = "xxxxxxx";
  tool::writable_slice<char> w(buf, 3);
  {
    dravin_test::report_recorder rec;
    // Only three of the five characters fit: the copy is reported and cut, and the fourth element
    // of buf stays 'x'.
    tool::writable_slice<char> rest = w.copy(S("hello"));
    EXPECT_TRUE(rec.only("n >= src.length"));
    EXPECT_EQ(rest.length, 0u);
    EXPECT_EQ(std::string(buf), "helxxxx");
  }
  tool::writable_slice<char> all(buf, 7);
  // copy() returns the part not yet filled, here the five elements after "ab", so that copies can
  // be chained.
  tool::writable_slice<char> rest = all.copy(S("ab"));
  EXPECT_EQ(rest.start, buf + 2);
  EXPECT_EQ(rest.length, 5u);
  // Overlapping source: the same storage shifted by one element.
  std::strcpy(buf, "abcdefg");
  // A plain front-to-back loop would read elements it had already overwritten and spread 'a' over
  // the buffer; the opposite shift below would break a back-to-front loop.
  tool::writable_slice<char>(buf + 1, 6).copy(cs(buf, 6));
  EXPECT_EQ(std::string(buf), "aabcdef");
  std::strcpy(buf, "abcdefg");
  tool::writable_slice<char>(buf, 6).copy(cs(buf + 1, 6));
  EXPECT_EQ(std::string(buf), "bcdefgg");

  std::strcpy(buf, "abcdefg");
  all.copy_at(5, S("XY"));
  EXPECT_EQ(std::string(buf), "abcdeXY");
  {
    dravin_test::report_recorder rec;
    // Position 9 lies outside the seven elements, so two reports follow: one for the index and one
    // for the source that does not fit into the empty remainder.
    all.copy_at(9, S("Q"));
    EXPECT_TRUE(rec.saw("idx1 <= size()"));
    EXPECT_TRUE(rec.saw("n >= src.length"));
    EXPECT_EQ(std::string(buf), "abcdeXY");
  }
  all.fill('z');
  EXPECT_EQ(std::string(buf), "zzzzzzz");
  std::strcpy(buf, "abcdefg");
  // Moves three elements from index 2 to index 0 and returns the number moved; the elements after
  // the target keep their values.
  EXPECT_EQ(all.move(0, 2, 3), 3u);
  EXPECT_EQ(std::string(buf), "cdedefg");

  // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, and 0xC4 is a byte outside it; none of
  // them may change.
  std::strcpy(buf, "AbZ\xc4@[");
  tool::to_lower(tool::writable_slice<char>(buf, 6));
  EXPECT_EQ(std::string(buf), "abz\xc4@[");

  // A null start forces the length to 0, whatever length was asked for.
  tool::writable_slice<char> null_one(nullptr, 5);
  EXPECT_EQ(null_one.length, 0u);
  dravin_test::report_recorder rec;
  all[7] = 'q';  // lands in the shared spare, not in buf
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(tool::spare_element<char>(), 'q');
  // Other tests expect an out-of-range read to give 0, so the 'q' must not stay in the spare.
  tool::spare_element<char>() = 0;
  EXPECT_EQ(std::string(buf), "abz\xc4@[");
}

TEST(Tokenizer, SplitsAtSeparators) {
  // Each character of seps separates by itself, so " ;" splits at a space or a semicolon. Two
  // separators in a row give an empty token, but one at the end gives none: "a,,b," yields three
  // tokens and an empty text yields none.
  struct {
    const char* text;
    const char* seps;
    std::vector<std::string> tokens;
  } cases[] = {
      {"a,,b,", ",", {"a", "", "b"}}, {"", ",", {}},
      {",a", ",", {"", "a"}},         {"one two;three", " ;", {"one", "two", "three"}},
      {"abc", ",", {"abc"}},          {",", ",", {""}},
  };
  for (auto& c : cases) {
    tool::tokenizer<char> tz(S(c.text), S(c.seps));
    std::vector<std::string> got;
    cs tok;
    while (tz.next(tok)) got.push_back(str(tok));
    EXPECT_EQ(got, c.tokens) << c.text;
    // Once used up, the tokenizer keeps answering false.
    EXPECT_FALSE(tz.next(tok));
  }
  tool::tokenizer<char16_t> wt(W(u"x\u3000y"), W(u"\u3000"));
  ws t;
  ASSERT_TRUE(wt.next(t));
  EXPECT_EQ(str(t), "x");
  ASSERT_TRUE(wt.next(t));
  EXPECT_EQ(str(t), "y");
  EXPECT_FALSE(wt.next(t));
}

}  // namespace

namespace {

// The style readers' number reader: what it returns and what it leaves.
TEST(ReadFloat, NumbersAndWhatIsLeft) {
  const float inf = __builtin_inff();
  // Differs from parse_float in what it gives back: after "3e+" only the "+" is left, where
  // parse_float leaves "e+".
  struct {
    const char16_t* text;
    float number;
    const char* rest;
  } cases[] = {
      {u"12.5px", 12.5f, "px"}, {u"  -3", -3, ""},       {u"+.5", 0.5f, ""}, {u"1.", 1, ""},  // a final "." is taken
      {u"1.x", 1, "x"},                                                     // as is one before anything but "."
      {u"1..2", 1, "..2"},                                                  // but not one before another "."
      {u"2em", 2, "em"},                                                    // "e" without digits goes back
      {u"1e3", 1000, ""},       {u"2.5E-2", 0.025f, ""}, {u"3e+", 3, "+"},  // only one character goes back
      {u"1e2000", inf, ""},                                                 // beyond the float range
      {u"-1e2000", -inf, ""},   {u"1e-2000", 0, ""},     {u"0.1", 0.1f, ""},
  };
  for (auto& c : cases) {
    ws s = W(c.text);
    EXPECT_FLOAT_EQ(tool::read_float(s, -7), c.number) << str(W(c.text));
    EXPECT_EQ(str(s), c.rest) << str(W(c.text));
  }
  // Without a digit the default comes back; white space and sign are gone.
  ws s = W(u" -x");
  EXPECT_EQ(tool::read_float(s, -7), -7);
  EXPECT_EQ(str(s), "x");
  s = W(u".");
  EXPECT_EQ(tool::read_float(s, 4), 4);
  // Without a digit beside it the point is no number and stays in the slice.
  EXPECT_EQ(str(s), ".");
}

}  // namespace
