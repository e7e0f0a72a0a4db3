// The regular-expression compiler and executor: matches with their captures
// (run over 8-bit and 16-bit input alike), the program layout, every syntax
// error message, the limits, memory exhaustion, and a catastrophic pattern
// stopped through the runtime's interrupt handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/regexp/js_regexp.h"
#include "tests/jsengine/js_test_support.h"

namespace {

using jstest::js_fixture;

int flag_bits(const char* flags) {
  int f = 0;
  for (const char* p = flags; *p; p++) {
    switch (*p) {
      case 'g': f |= REGEX_GLOBAL; break;
      case 'i': f |= REGEX_IGNORE_CASE; break;
      case 'm': f |= REGEX_MULTILINE; break;
      case 's': f |= REGEX_DOT_ALL; break;
      case 'u': f |= REGEX_UNICODE; break;
      case 'y': f |= REGEX_STICKY; break;
    }
  }
  return f;
}

class regexp : public js_fixture {
 protected:
  // Compiles a pattern; the program's bytes, or empty with the message in error.
  std::vector<uint8_t> compile(const std::string& pattern, const char* flags, std::string* error = nullptr,
                               int error_size = 128) {
    char msg[128];
    memset(msg, 'x', sizeof(msg));
    int len = -1;
    uint8_t* bc = regex_compile(&len, msg, error_size, pattern.c_str(), pattern.size(), flag_bits(flags), ctx);
    std::vector<uint8_t> r;
    if (bc) {
      r.assign(bc, bc + len);
      lre_realloc(ctx, bc, 0);
      if (error) error->clear();
    } else {
      EXPECT_EQ(len, 0);
      if (error) *error = msg;
    }
    return r;
  }

  std::string error_of(const std::string& pattern, const char* flags) {
    std::string e;
    auto bc = compile(pattern, flags, &e);
    return bc.empty() ? e : "<compiled>";
  }

  // Runs a program over 16-bit input (or 8-bit when wide is false) from
  // index: "no", "memory", "interrupted", or the captures as "s-e,s-e,-".
  std::string run(const std::vector<uint8_t>& bc, const std::u16string& input, int index, bool wide) {
    std::vector<uint8_t> bytes;
    for (char16_t u : input) {
      if (wide) {
        bytes.push_back(static_cast<uint8_t>(u));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
      } else {
        bytes.push_back(static_cast<uint8_t>(u));
      }
    }
    bytes.push_back(0);  // a non-empty array even for empty input
    int count = regex_get_capture_count(bc.data());
    std::vector<uint8_t*> capture(2 * count);
    int r =
        regex_exec(capture.data(), bc.data(), bytes.data(), index, static_cast<int>(input.size()), wide ? 1 : 0, ctx);
    // the run with the program's hints skips only what cannot match: the
    // same answer and, for a match, the same captures
    RegexHints hints;
    if (r >= 0 && regex_scan_hints(bc.data(), &hints, ctx)) {
      std::vector<uint8_t*> hinted(2 * count);
      int rh = regex_exec(hinted.data(), bc.data(), bytes.data(), index, static_cast<int>(input.size()), wide ? 1 : 0,
                          ctx, &hints);
      EXPECT_EQ(rh, r) << "with hints";
      if (r == REGEX_EXEC_MATCH) {
        EXPECT_EQ(hinted, capture) << "with hints";
      }
    }
    if (r == REGEX_EXEC_NO_MATCH) return "no";
    if (r == REGEX_EXEC_MEMORY) return "memory";
    if (r == REGEX_EXEC_INTERRUPTED) return "interrupted";
    std::string out;
    int unit = wide ? 2 : 1;
    for (int i = 0; i < count; i++) {
      if (i) out += ',';
      if (!capture[2 * i] || !capture[2 * i + 1]) {
        out += '-';
        continue;
      }
      out += std::to_string((capture[2 * i] - bytes.data()) / unit) + "-" +
             std::to_string((capture[2 * i + 1] - bytes.data()) / unit);
    }
    return out;
  }

  // The result over 16-bit input, checked to be the same over 8-bit input
  // when every unit fits in a byte.
  std::string match(const std::string& pattern, const char* flags, const std::u16string& input, int index = 0) {
    std::string err;
    auto bc = compile(pattern, flags, &err);
    if (bc.empty()) return "error: " + err;
    std::string wide = run(bc, input, index, true);
    bool narrow_ok = true;
    for (char16_t u : input) narrow_ok &= u < 256;
    if (narrow_ok) {
      EXPECT_EQ(run(bc, input, index, false), wide) << "8-bit input of /" << pattern << "/" << flags;
    }
    return wide;
  }
};

std::u16string repeated(const std::u16string& unit, int times) {
  std::u16string r;
  for (int i = 0; i < times; i++) r += unit;
  return r;
}

struct match_case {
  const char* pattern;
  const char* flags;
  std::u16string input;
  int index;
  const char* want;
};

#define CHECK_TABLE(rows)                                           \
  for (const match_case& r : rows) {                                \
    EXPECT_EQ(match(r.pattern, r.flags, r.input, r.index), r.want)  \
        << "/" << r.pattern << "/" << r.flags << " at " << r.index; \
  }

TEST_F(regexp, search_alternatives_and_quantifiers) {
  const match_case rows[] = {
      {"", "", u"abc", 0, "0-0"},
      {"", "", u"abc", 3, "3-3"},
      {"b", "", u"abc", 0, "1-2"},
      {"b", "", u"abc", 2, "no"},
      {"c", "", u"abc", 1, "2-3"},
      {"a|ab", "", u"abc", 0, "0-1"},
      {"((a)|(ab))((c)|(bc))", "", u"abc", 0, "0-3,0-1,0-1,-,1-3,-,1-3"},
      {"(a|ab)(c|bcd)(d*)", "", u"abcd", 0, "0-4,0-1,1-4,4-4"},
      {"a[a-z]{2,4}", "", u"abcdefghi", 0, "0-5"},
      {"a[a-z]{2,4}?", "", u"abcdefghi", 0, "0-3"},
      {"(aa|aabaac|ba|b|c)*", "", u"aabaac", 0, "0-4,2-4"},
      {"(z)((a+)?(b+)?(c))*", "", u"zaacbbbcac", 0, "0-10,0-1,8-10,8-9,-,9-10"},
      {"(?:(a)|b)+", "", u"ab", 0, "0-2,-"},
      {"(?:(a)|b){2}", "", u"ab", 0, "0-2,-"},
      {"(a)?b", "", u"b", 0, "0-1,-"},
      {"a{0}b", "", u"ab", 0, "1-2"},
      {"(a){0}b", "", u"ab", 0, "1-2,-"},
      {"a{2}", "", u"aaa", 0, "0-2"},
      {"a{2,}", "", u"aaaa", 0, "0-4"},
      {"a{2,}?", "", u"aaaa", 0, "0-2"},
      {"(?:ab){2,3}", "", u"abababab", 0, "0-6"},
      {"(?:ab){2,3}?", "", u"abababab", 0, "0-4"},
      {"(?:ab){2,3}", "", u"abx", 0, "no"},
      {"a*?b", "", u"aab", 0, "0-3"},
      {"(a+?)(a*)", "", u"aaa", 0, "0-3,0-1,1-3"},
      {"x*y", "", u"xxxz", 0, "no"},
      {"(?:)*", "", u"x", 0, "0-0"},
      {"(a*)*", "", u"b", 0, "0-0,-"},  // an iteration that matches empty fails
      {"(a*)+", "", u"b", 0, "0-0,0-0"},
      {"(a*)*b", "", u"aab", 0, "0-3,0-2"},
      {"(a*?)*?b", "", u"aab", 0, "0-3,1-2"},
      {"(a|)*?b", "", u"ab", 0, "0-2,0-1"},
      {"(?:a|b()){2,}", "", u"ab", 0, "0-2,2-2"},
      {"(a*){2,}", "", u"aa", 0, "0-2,2-2"},
      {"(a|)?b", "", u"b", 0, "0-1,-"},
      {"(a|)??b", "", u"ab", 0, "0-2,0-1"},
      {"(a|){0,3}b", "", u"ab", 0, "0-2,0-1"},
      {"(a|){2,3}b", "", u"ab", 0, "0-2,1-1"},
      {"(?:a|b|){1,3}?c", "", u"abc", 0, "0-3"},
      {"(?:a|)*b", "", u"aab", 0, "0-3"},
      {"(?:a*)*b", "", u"aaab", 0, "0-4"},
      {"(?:a*?)+?b", "", u"aab", 0, "0-3"},
      {"(?:\\b)+a", "", u"a", 0, "0-1"},
      {"a{1,3}a", "", u"aaaa", 0, "0-4"},
      {"(?:a{1,3}){2}", "", u"aaaa", 0, "0-4"},
      {"[a-c]+d", "", u"xabcabd", 0, "1-7"},
      {"\\d+", "", u"ab 123", 0, "3-6"},
      {"\\D\\S\\W", "", u"1a b", 0, "no"},
      {"\\s+", "", u"a \t\u00A0\uFEFF\u3000b", 0, "1-6"},
      {"\\s", "", u"\u180E", 0, "no"},
      {"\\w+", "", u"--a_9Z--", 0, "2-6"},
      {"a.c", "", u"abc", 0, "0-3"},
      {"a{,2}", "", u"a{,2}", 0, "0-5"},  // not a quantifier outside unicode mode
      {"a{1", "", u"a{1", 0, "0-3"},
      {"x{", "", u"x{", 0, "0-2"},
      {"]}", "", u"]}", 0, "0-2"},
  };
  CHECK_TABLE(rows);
}

// A search tries the pattern at each position in turn; one that starts
// with a literal character skips to where that character is.
TEST_F(regexp, search_positions) {
  const match_case rows[] = {
      {"na", "", u"banana", 0, "2-4"},
      {"na", "", u"banana", 3, "4-6"},               // from an index past one occurrence
      {"na$", "", u"nanana", 0, "4-6"},              // earlier occurrences fail later in the pattern
      {"(n)(a)?x", "", u"nanax", 0, "2-5,2-3,3-4"},  // captures of failed tries are not kept
      {"a", "", u"bbbbbb", 0, "no"},
      {"b", "", u"aaaab", 0, "4-5"},  // at the very end
      {"b", "", u"", 0, "no"},
      {"B", "i", u"aab", 0, "2-3"},  // case folded: no skipping by the literal
      {"\\u00e9t", "", u"\u00e9\u00e9t", 0, "1-3"},
      {"\\u20acx", "", u"\u20ac\u20acx", 0, "1-3"},
      {"\\u20acx", "u", u"\U0001F600\u20acx", 0, "2-4"},
      {".x", "u", u"\U0001F600x", 0, "0-3"},  // a pair is one position
      {"(?=a)|b", "", u"cba", 0, "1-2"},
      // each try starts afresh: no capture of a try that failed without a
      // saved state, no counter of one that failed inside a counted loop
      {"(a)x|c", "", u"aac", 0, "2-3,-"},
      {"(?:a|b){3}c", "", repeated(u"abx", 300) + u"abac", 0, "900-904"},
      {"\\ude00|x", "u", u"\U0001F600x", 0, "2-3"},  // the next try after a pair
      {"x*y|$", "", u"ab", 0, "2-2"},                // the last try at the end
  };
  CHECK_TABLE(rows);
}

// Over 16-bit text the literal is looked for eight units at a time: these
// cases put it at the edges of such blocks, in the units left after them,
// and where only the bytes of two neighbouring units would spell it.
TEST_F(regexp, search_positions_by_blocks) {
  const match_case rows[] = {
      {"x", "", u"aaaaaaax", 0, "7-8"},                 // the last unit of the first block
      {"x", "", u"aaaaaaaax", 0, "8-9"},                // the first unit of the next one
      {"x", "", u"aaaaaaaaaaaaaaaaaaaax", 0, "20-21"},  // among the units left after whole blocks
      {"x", "", u"aaaaaaaaaaaaaaaaa", 0, "no"},         // none in the blocks nor after them
      {"x", "", u"xaaaaaaaaaaaaaaaax", 1, "17-18"},     // blocks counted from the start index
      {"x", "", u"aaaaaaaaaaaaaaax", 15, "15-16"},      // a start at the last unit
      {"xy", "", u"xaaaaaaaaxaaaaaaxy", 0, "16-18"},    // found, then failing, in several blocks
      // the high byte of U+7800 and the low byte of U+0100 read as 'x' at an odd address
      {"x", "", u"\u7800\u0100\u7800\u0100\u7800\u0100\u7800\u0100\u7800\u0100x", 0, "10-11"},
      {"x", "", u"\u7800\u0100\u7800\u0100\u7800\u0100\u7800\u0100\u7800\u0100", 0, "no"},
  };
  CHECK_TABLE(rows);
}

TEST_F(regexp, anchors_dot_all_multiline_and_sticky) {
  const match_case rows[] = {
      {".", "", u"\n", 0, "no"},
      {".", "", u"\r\u2028\u2029", 0, "no"},
      {".", "s", u"\n", 0, "0-1"},
      {"^b", "", u"a\nb", 0, "no"},
      {"^b", "m", u"a\nb", 0, "2-3"},
      {"^b", "m", u"a\u2028b", 0, "2-3"},
      {"a$", "", u"a\nb", 0, "no"},
      {"a$", "m", u"a\nb", 0, "0-1"},
      {"a$", "", u"ba", 0, "1-2"},
      {"^", "", u"ab", 1, "no"},
      {"$", "", u"ab", 0, "2-2"},
      {"b", "y", u"abc", 0, "no"},
      {"b", "y", u"abc", 1, "1-2"},
      {"a|b", "y", u"cab", 1, "1-2"},
      {"", "y", u"abc", 2, "2-2"},
      {"^a", "my", u"b\na", 2, "2-3"},
      {"\\bfoo\\b", "", u"a foo.", 0, "2-5"},
      {"\\Boo", "", u"foo", 0, "1-3"},
      {"\u00e9\\b", "", u"\u00e9", 0, "no"},  // a non-ASCII letter is no word character
      {"\\B\u00e9", "", u"\u00e9", 0, "0-1"},
      {"a\\b", "i", u"A\u017F", 0, "0-1"},
      {"a\\b", "iu", u"A\u017F", 0, "no"},  // under u and i the long s is a word character
      {"\\b", "iu", u"\u212a", 0, "0-0"},
      {"\\b", "u", u"\u212a", 0, "no"},
  };
  CHECK_TABLE(rows);
}

TEST_F(regexp, unicode_mode_reads_code_points) {
  const match_case rows[] = {
      {".", "u", u"\U0001F600", 0, "0-2"},
      {".", "", u"\U0001F600", 0, "0-1"},
      {"^.$", "u", u"\U0001F600", 0, "0-2"},
      {"^.$", "", u"\U0001F600", 0, "no"},
      {"\\u{1F600}", "u", u"x\U0001F600", 0, "1-3"},
      {"\\uD83D\\uDE00", "u", u"\U0001F600", 0, "0-2"},  // an escaped pair is one character
      {"\xF0\x9F\x98\x80+", "u", u"\U0001F600\U0001F600", 0, "0-4"},
      {"[\xF0\x9F\x98\x80]", "u", u"\U0001F600", 0, "0-2"},
      {"[\\uD83D\\uDE00]", "", u"\U0001F600", 0, "0-1"},  // two units outside unicode mode
      {"\\uD83D", "u", u"\U0001F600", 0, "no"},
      {"\\uDE00", "u", u"\U0001F600", 1, "no"},  // an index inside a pair stands for the pair
      {"", "u", u"a\U0001F600", 2, "1-1"},
      {".", "uy", u"\U0001F600", 1, "0-2"},
      {"\\uDE00", "", u"\U0001F600", 1, "1-2"},
      {"\\uD83D", "", u"\U0001F600", 0, "0-1"},
      {"\\uD83D", "u", std::u16string{char16_t(0xD83D), u'x'}, 0, "0-1"},  // a lone surrogate is a character
      {"^.+(.)$", "u", u"a\U0001F600\U0001F601", 0, "0-5,3-5"},            // the greedy step back crosses a pair
      {"^.+(.)$", "", u"a\U0001F600\U0001F601", 0, "0-5,4-5"},
      {"^.*?(.)$", "u", u"\U0001F600\U0001F601", 0, "0-4,2-4"},
      {"[\\u{1F600}-\\u{1F64F}]", "u", u"\U0001F642", 0, "0-2"},
      {"[^a]", "u", u"\U0001F642", 0, "0-2"},
      {"[\\0-\\uFFFF]", "u", u"\U0001F642", 0, "no"},
      {"[\\0-\\uFFFE]", "u", u"\U0001F642", 0, "no"},
      {"\\S", "u", u"\U0001F642", 0, "0-2"},
      {"(?<=\U0001F600)x", "u", u"\U0001F600x", 0, "2-3"},
      {"(?<=.)x", "u", u"\U0001F600x", 0, "2-3"},
      {"(.)\\1", "u", u"\U0001F600\U0001F600", 0, "0-4,0-2"},
      {"\\p{L}+", "u", u"1ab\u00e9\u4e2d2", 0, "1-5"},
      {"\\P{L}", "u", u"ab1", 0, "2-3"},
      {"\\p{Lu}", "u", u"aB", 0, "1-2"},
      {"\\p{Script=Greek}+", "u", u"a\u03b1\u03b2", 0, "1-3"},
      {"\\p{sc=Grek}", "u", u"\u0342", 0, "no"},
      {"\\p{scx=Grek}", "u", u"\u0342", 0, "0-1"},
      {"\\p{gc=Nd}", "u", u"a\u0663", 0, "1-2"},
      {"\\p{ASCII_Hex_Digit}+", "u", u"xBEEFy", 0, "1-5"},
      {"[\\p{Nd}\\p{Lu}]+", "u", u"aB1C", 0, "1-4"},
      {"\\p{Any}", "u", u"\U0010FFFF", 0, "0-2"},
      {"\\p{Emoji_Presentation}", "u", u"a\U0001F600", 0, "1-3"},
      {"\\p{L}", "", u"p{L}", 0, "0-4"},  // the letter p outside unicode mode
  };
  CHECK_TABLE(rows);
}

TEST_F(regexp, case_folding) {
  const match_case rows[] = {
      {"[a-z]+", "i", u"ABC", 0, "0-3"},
      {"[A-Z]+", "i", u"abc", 0, "0-3"},
      {"[a-z]+", "iu", u"ABC", 0, "0-3"},
      {"[A-Z]+", "iu", u"abc", 0, "0-3"},
      {"abc", "i", u"xAbC", 0, "1-4"},
      {"[\u00e0]", "i", u"\u00c0\u00e0", 0, "0-1"},
      {"[\u00e0]", "iu", u"\u00c0", 0, "0-1"},
      {"\u00c0", "i", u"\u00e0", 0, "0-1"},
      {"\\p{Lu}", "iu", u"a", 0, "0-1"},
      {"\\P{Lu}", "u", u"A", 0, "no"},
      {"[^a]", "i", u"aA", 0, "no"},
      {"[^a]", "i", u"aAb", 0, "2-3"},
      {"[^a]", "iu", u"A", 0, "no"},
      {"\u00df", "i", u"\u1e9e", 0, "no"},  // the upper case of sharp s is two letters
      {"\u00df", "iu", u"\u1e9e", 0, "0-1"},
      {"\u212a", "i", u"k", 0, "no"},  // ASCII never joins a character from beyond it
      {"\u212a", "iu", u"k", 0, "0-1"},
      {"k", "iu", u"\u212a", 0, "0-1"},
      {"\u017f", "i", u"s", 0, "no"},
      {"\u017f", "iu", u"S", 0, "0-1"},
      {"\\w", "iu", u"\u017f", 0, "0-1"},
      {"\\W", "iu", u"\u017f\u212aSsKk", 0, "no"},
      {"[^\\W]+", "iu", u"\u017f\u212aSsKk", 0, "0-6"},
      {"\\w", "i", u"\u017f", 0, "no"},
      {"\u03c3", "i", u"\u03a3\u03c2", 0, "0-1"},
      {"\u03c2", "i", u"\u03a3", 0, "0-1"},
      {"\u03c2", "iu", u"\u03c3", 0, "0-1"},
      {"[\u03c3-\u03c3]", "i", u"\u03c2", 0, "0-1"},
      {"\u0130", "i", u"i", 0, "no"},
      {"\u01c5", "i", u"\u01c4", 0, "0-1"},
      {"\u01c5", "iu", u"\u01c6", 0, "0-1"},
      {"\\u{10428}", "iu", u"\U00010400", 0, "0-2"},
      {"(a)\\1", "i", u"aA", 0, "0-2,0-1"},
      {"(\u00e0)\\1", "iu", u"\u00e0\u00c0", 0, "0-2,0-1"},
      {"[k-l]", "iu", u"\u212a", 0, "0-1"},
      {"[\\u212a]", "i", u"K", 0, "no"},
  };
  CHECK_TABLE(rows);
}

TEST_F(regexp, back_references) {
  const match_case rows[] = {
      {"(a)\\1", "", u"aa", 0, "0-2,0-1"},
      {"(a)\\1", "", u"ab", 0, "no"},
      {"\\1(a)", "", u"aa", 0, "0-1,0-1"},  // a forward reference matches the empty string
      {"(a)|\\1b", "", u"b", 0, "0-1,-"},
      {"(.)\\1{2}", "", u"xaaa", 0, "1-4,1-2"},
      {"(a*)b\\1", "", u"aabaa", 0, "0-5,0-2"},
      {"(a*)b\\1$", "", u"aaba", 0, "1-4,1-2"},
      {"(\\w+) \\1", "", u"ab ab", 0, "0-5,0-2"},
      {"\\8", "", u"8", 0, "0-1"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)\\8", "u", u"abcdefghh", 0, "0-9,0-1,1-2,2-3,3-4,4-5,5-6,6-7,7-8"},
      {"(a)\\2", "", u"a\x02", 0, "0-2,0-1"},  // no group 2: an octal escape
      {"\\101", "", u"A", 0, "0-1"},
      {"\\401", "",
       u"\x20"
       u"1",
       0, "0-2"},
      {"[\\101]", "", u"A", 0, "0-1"},
      {"\\0", "", std::u16string(1, u'\0'), 0, "0-1"},
      {"\\012", "", u"\n", 0, "0-1"},
      {"(?<a>.)\\k<a>", "", u"xyzz", 0, "2-4,2-3"},
      {"\\k<a>(?<a>b)", "", u"b", 0, "0-1,0-1"},
      {"(?<a>.)\\k<a>", "u", u"\U0001F600\U0001F600", 0, "0-4,0-2"},
      {"\\k<x>", "", u"k<x>", 0, "0-4"},  // no named group: the letter k
      {"\\k", "", u"k", 0, "0-1"},
      {"(?:(a)|b)\\1", "", u"b", 0, "0-1,-"},
  };
  CHECK_TABLE(rows);
}

TEST_F(regexp, lookaround) {
  const match_case rows[] = {
      {"(?=(a))a", "", u"a", 0, "0-1,0-1"},
      {"(?!(a))b", "", u"b", 0, "0-1,-"},
      {"(?=(a+))", "", u"baaabac", 0, "1-1,1-4"},
      {"(?=(a+))a*b\\1", "", u"baaabac", 0, "3-6,3-4"},
      {"(.*?)a(?!(a+)b\\2c)\\2(.*)", "", u"baaabaac", 0, "0-8,0-2,-,3-8"},
      {"a(?=b)", "", u"acab", 0, "2-3"},
      {"a(?!b)", "", u"abac", 0, "2-3"},
      {"(?=a)*a", "", u"a", 0, "0-1"},  // quantifiable outside unicode mode
      {"(?<=\\$)\\d+", "", u"cost $42", 0, "6-8"},
      {"(?<!\\$)\\b\\d+", "", u"$4 and 17", 0, "7-9"},
      {"(?<!abc)\\w\\w\\w", "", u"abcdef", 0, "0-3"},
      {"(?<=(c))def", "", u"abcdef", 0, "3-6,2-3"},
      {"(?<=(\\w{2}))def", "", u"abcdef", 0, "3-6,1-3"},
      {"(?<=(\\w(\\w)))def", "", u"abcdef", 0, "3-6,1-3,2-3"},
      {"(?<=(\\w){3})f", "", u"abcdef", 0, "5-6,2-3"},
      {"(?<=^abc)def", "", u"abcdef", 0, "3-6"},
      {"(?<=^[a-c]{3})def", "", u"xabcdef", 0, "no"},
      {"(?<=a|bc)d", "", u"bcd", 0, "2-3"},
      {"(?<=ab(?=c)\\w)\\w", "", u"abcd", 0, "3-4"},
      {"(.)(?<=(\\1\\1))", "", u"abb", 0, "2-3,2-3,1-3"},
      {"(.)(?<=(\\1\\1))", "i", u"abB", 0, "2-3,2-3,1-3"},
      {"((\\w)\\w)(?<=\\1\\2\\1)", "i", u"aabAaBa", 0, "4-6,4-6,4-5"},
      {"(?<=\\b)b", "", u"a b", 0, "2-3"},
      {"(?<!.)a", "", u"aa", 0, "0-1"},
  };
  CHECK_TABLE(rows);
}

TEST_F(regexp, classes_and_escapes) {
  const match_case rows[] = {
      {"[]", "", u"a", 0, "no"},
      {"[^]", "", u"\n", 0, "0-1"},
      {"[\\d-a]+", "", u"x5-a", 0, "1-4"},
      {"[a-]+", "", u"-a-", 0, "0-3"},
      {"[-a]", "", u"-", 0, "0-1"},
      {"[\\w-\\d]+", "", u"a-1", 0, "0-3"},
      {"[\\b]", "", u"\b", 0, "0-1"},
      {"[\\-]", "u", u"-", 0, "0-1"},
      {"\\cJ", "", u"\n", 0, "0-1"},
      {"[\\c_]", "", u"\x1f", 0, "0-1"},
      {"[\\c1]", "", u"\x11", 0, "0-1"},
      {"\\c_", "", u"\\c_", 0, "0-3"},
      {"\\c", "", u"\\c", 0, "0-2"},
      {"\\x4", "", u"x4", 0, "0-2"},
      {"\\x41\\u0042\\u{43}", "u", u"ABC", 0, "0-3"},
      {"\\u{43}", "", u"uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu", 0, "0-43"},
      {"\\q\\/", "", u"q/", 0, "0-2"},
      {"\\/\\.", "u", u"/.", 0, "0-2"},
      {"[\\u0100-\\u0102]", "", u"\u0101", 0, "0-1"},
      {"[^\\s\\S]", "", u"a\n", 0, "no"},
      {"[\\s\\S]", "", u"\n", 0, "0-1"},
      {"[^\\d\\s]", "", u"1 x", 0, "2-3"},
      {"[\\W\\d]", "", u"a5", 0, "1-2"},
      {"\\t\\n\\v\\f\\r", "", u"\t\n\v\f\r", 0, "0-5"},
      {"[\\ud800-\\udbff][\\udc00-\\udfff]", "", u"\U0001F600", 0, "0-2"},
  };
  CHECK_TABLE(rows);
}

TEST_F(regexp, program_layout) {
  // an empty pattern: the search prelude, group 0, match
  auto bc = compile("", "");
  const std::vector<uint8_t> want = {0,
                                     1,
                                     0,
                                     16,
                                     0,
                                     0,
                                     0,  // header
                                     REOP_fork_jump_first,
                                     6,
                                     0,
                                     0,
                                     0,
                                     REOP_any,  // prelude
                                     REOP_goto,
                                     0xF5,
                                     0xFF,
                                     0xFF,
                                     0xFF,
                                     REOP_capture_start,
                                     0,
                                     REOP_capture_end,
                                     0,
                                     REOP_match};
  EXPECT_EQ(bc, want);
  // a sticky program tries its start index only: no prelude
  bc = compile("", "y");
  EXPECT_EQ(bc, (std::vector<uint8_t>{REGEX_STICKY, 1, 0, 5, 0, 0, 0, REOP_capture_start, 0, REOP_capture_end, 0,
                                      REOP_match}));
  // only the low 8 bits of the flags are kept; the names follow the code
  bc = compile("(a)(?<n\xC3\xA9>b)(c)", "gimsy");
  ASSERT_FALSE(bc.empty());
  EXPECT_EQ(regex_get_flags(bc.data()),
            REGEX_GLOBAL | REGEX_IGNORE_CASE | REGEX_MULTILINE | REGEX_DOT_ALL | REGEX_STICKY | REGEX_NAMED_GROUPS);
  EXPECT_EQ(regex_get_capture_count(bc.data()), 4);
  const char* names = regex_get_group_names(bc.data());
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(std::string(names, 6), std::string("\0n\xC3\xA9\0\0", 6));
  EXPECT_EQ(names + 6, reinterpret_cast<const char*>(bc.data() + bc.size()));
  bc = compile("(a)(b)", "");
  EXPECT_EQ(regex_get_group_names(bc.data()), nullptr);
  EXPECT_EQ(bc.size(), 7 + static_cast<size_t>(bc[3]));

  // a greedy run of single characters is one instruction
  bc = compile("a{2147483648}", "y");
  ASSERT_FALSE(bc.empty());
  EXPECT_EQ(bc[9], REOP_greedy_simple_repeat);
  auto u32 = [&](size_t at) { return bc[at] | bc[at + 1] << 8 | bc[at + 2] << 16 | uint32_t(bc[at + 3]) << 24; };
  EXPECT_EQ(u32(10), 4u);           // body: char16 a, match
  EXPECT_EQ(u32(14), 0x7FFFFFFFu);  // minimum and maximum saturate
  EXPECT_EQ(u32(18), 0x7FFFFFFFu);
  EXPECT_EQ(u32(22), 1u);
  // stack size: the deepest nesting of counters and saved positions
  EXPECT_EQ(compile("a", "")[2], 0);
  EXPECT_EQ(compile("(?:a|b){2,3}", "")[2], 2);
  EXPECT_EQ(compile("(?:(?:a|b){2,3}c){2}", "")[2], 3);
  EXPECT_EQ(compile("(?:a*)*", "")[2], 1);
  EXPECT_EQ(compile("(?:a|b)*", "")[2], 1);  // may not advance: a saved position
  EXPECT_EQ(compile("(a)*", "")[2], 0);      // always advances: none
  EXPECT_EQ(compile("(?:a|b){0,3}", "")[2], 2);
  EXPECT_EQ(compile("(?:a|b)?", "")[2], 1);
}

TEST_F(regexp, names_in_every_encoding) {
  const match_case rows[] = {
      {"(?<\xCF\x80>x)", "", u"x", 0, "0-1,0-1"},
      {"(?<\\u03C0>x)\\k<\xCF\x80>", "u", u"xx", 0, "0-2,0-1"},
      {"(?<\\u{1D4D1}>.)", "u", u"y", 0, "0-1,0-1"},
      {"(?<\\ud835\\udcd1>.)\\k<\xF0\x9D\x93\x91>", "u", u"yy", 0, "0-2,0-1"},
      {"(?<a\xE2\x80\x8D>.)", "", u"y", 0, "0-1,0-1"},  // U+200D may follow the first character
      {"(?<$_a1>.)", "", u"y", 0, "0-1,0-1"},
  };
  CHECK_TABLE(rows);
  // a pair written as two CESU-8 surrogates joins into one name character
  auto a = compile("(?<\xED\xA0\xB5\xED\xB3\x91>.)", "");
  auto b = compile("(?<\\u{1D4D1}>.)", "u");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_STREQ(regex_get_group_names(a.data()), "\xF0\x9D\x93\x91");
  EXPECT_STREQ(regex_get_group_names(b.data()), "\xF0\x9D\x93\x91");
}

TEST_F(regexp, syntax_errors) {
  struct row {
    std::string pattern;
    const char* flags;
    const char* message;
  } rows[] = {
      {"a)", "", "extraneous characters at the end"},
      {"(a", "", "expecting ')'"},
      {"(?:a", "", "expecting ')'"},
      {"(?=a", "", "expecting ')'"},
      {"*", "", "nothing to repeat"},
      {"a**", "", "nothing to repeat"},
      {"a|?", "", "nothing to repeat"},
      {"^*", "", "nothing to repeat"},
      {"\\b+", "", "nothing to repeat"},
      {"{1}", "", "nothing to repeat"},
      {"x|{1,}", "", "nothing to repeat"},
      {"(?<=a)*", "", "nothing to repeat"},
      {"(?=a)*", "u", "nothing to repeat"},
      {"{", "u", "syntax error"},
      {"}", "u", "syntax error"},
      {"]", "u", "syntax error"},
      {"(?x)", "", "invalid group"},
      {"(?", "", "invalid group"},
      {"(?<1a>x)", "", "invalid group name"},
      {"(?<>x)", "", "invalid group name"},
      {"(?<a", "", "invalid group name"},
      {"(?<a\\x41>x)", "u", "invalid group name"},
      {"(?<\xE2\x80\x8D>x)", "", "invalid group name"},
      {"(?<" + std::string(123, 'a') + ">x)", "", "invalid group name"},
      {"(?<a>x)(?<a>y)", "", "duplicate group name"},
      {"\\k", "u", "expecting group name"},
      {"\\k(?<a>x)", "", "expecting group name"},
      {"\\k<b>(?<a>x)", "", "group name not defined"},
      {"\\k<b>", "u", "group name not defined"},
      {"\\k<1>", "u", "invalid group name"},
      {"\\k<a", "u", "invalid group name"},
      {"\\00", "u", "invalid decimal escape in regular expression"},
      {"\\3(a)", "u", "back reference out of range in regular expression"},
      {"\\8", "u", "back reference out of range in regular expression"},
      {"\\99999999999", "u", "back reference out of range in regular expression"},
      {"a{2,1}", "", "invalid repetition count"},
      {"a{", "u", "invalid repetition count"},
      {"a{1", "u", "expecting '}'"},
      {"a{1,2", "u", "expecting '}'"},
      {"\\q", "u", "invalid escape sequence in regular expression"},
      {"\\c1", "u", "invalid escape sequence in regular expression"},
      {"\\-", "u", "invalid escape sequence in regular expression"},
      {"\\u{110000}", "u", "invalid escape sequence in regular expression"},
      {"\\x4", "u", "invalid escape sequence in regular expression"},
      {"[\\1]", "u", "invalid escape sequence in regular expression"},
      {"[", "", "unexpected end"},
      {"[a", "", "unexpected end"},
      {"[a-", "", "unexpected end"},
      {"\\", "", "unexpected end"},
      {"[\\", "", "unexpected end"},
      {"\xF0\x9F\x98\x80", "", "malformed unicode char"},
      {"\xFF", "u", "malformed unicode char"},
      {"[b-a]", "", "invalid class range"},
      {"[\\d-a]", "u", "invalid class range"},
      {"[a-\\d]", "u", "invalid class range"},
      {"\\p", "u", "expecting '{' after \\p"},
      {"\\P", "u", "expecting '{' after \\p"},
      {"\\p{L", "u", "expecting '}'"},
      {"\\p{L=}", "u", "unknown unicode property name"},
      {"\\p{Foo}", "u", "unknown unicode property name"},
      {"\\p{lu}", "u", "unknown unicode property name"},
      {"\\p{Script}", "u", "unknown unicode property name"},
      {"\\p{Foo=Bar}", "u", "unknown unicode property name"},
      {"\\p{" + std::string(64, 'A') + "}", "u", "unknown unicode property name"},
      {"\\p{sc=" + std::string(64, 'A') + "}", "u", "unknown unicode property value"},
      {"\\p{Script=Foo}", "u", "unknown unicode script"},
      {"\\p{scx=latin}", "u", "unknown unicode script"},
      {"\\p{gc=Foo}", "u", "unknown unicode general category"},
      {"\\p{General_Category=Alpha}", "u", "unknown unicode general category"},
  };
  for (const row& r : rows) EXPECT_EQ(error_of(r.pattern, r.flags), r.message) << r.pattern << " /" << r.flags;

  // the message is cut to the caller's buffer
  std::string e;
  compile("a)", "", &e, 10);
  EXPECT_EQ(e, "extraneou");
  // a zero byte inside the pattern is an ordinary character
  EXPECT_EQ(match(std::string("a\0b", 3), "", std::u16string(u"a\0b", 3)), "0-3");
}

TEST_F(regexp, limits) {
  std::string p;
  for (int i = 0; i < 254; i++) p += "()";
  EXPECT_EQ(error_of(p, ""), "<compiled>");
  EXPECT_EQ(error_of(p + "()", ""), "too many captures");
  EXPECT_EQ(error_of(p + "(?<z>)", ""), "too many captures");

  // a back reference beyond 255 groups is no group
  EXPECT_EQ(error_of(p + "\\254", "u"), "<compiled>");
  EXPECT_EQ(error_of(p + "\\255", "u"), "back reference out of range in regular expression");

  // nested counters: 255 value-stack entries at most
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; i++) s += "(?:";
    s += "a";
    for (int i = 0; i < depth; i++) s += "){2}";
    return s;
  };
  EXPECT_EQ(error_of(nested(256), ""), "<compiled>");
  EXPECT_EQ(error_of(nested(257), ""), "too many imbricated quantifiers");

  // deep nesting ends with the stack check, not a crash
  std::string deep;
  for (int i = 0; i < 100000; i++) deep += "(?:";
  EXPECT_EQ(error_of(deep, ""), "stack overflow");

  // classes: 65534 intervals at most
  auto cls = [](int n) {
    std::string s = "[";
    for (int i = 0; i < n; i++) {
      uint32_t c = 0x10000 + 2 * static_cast<uint32_t>(i);
      char u[4] = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | ((c >> 12) & 63)),
                   static_cast<char>(0x80 | ((c >> 6) & 63)), static_cast<char>(0x80 | (c & 63))};
      s.append(u, 4);
    }
    return s + "]";
  };
  EXPECT_EQ(error_of(cls(65534), "u"), "<compiled>");
  EXPECT_EQ(error_of(cls(65535), "u"), "too many ranges");
}

TEST_F(regexp, memory_exhaustion) {
  // a compilation that cannot grow its buffers
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + 256);
  std::string big;
  for (int i = 0; i < 200; i++) big += "(?:abc|def)";
  EXPECT_EQ(error_of(big, ""), "out of memory");

  // a run whose state stack cannot grow answers -1, not "no match"
  JS_SetMemoryLimit(rt, SIZE_MAX);
  auto forks = compile("(?:x|xy)*z", "y");  // a state saved at each x
  auto simple = compile("x*z", "y");
  ASSERT_FALSE(forks.empty());
  ASSERT_FALSE(simple.empty());
  std::u16string input(20000, u'x');
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + 64 * 1024);
  EXPECT_EQ(run(forks, input, 0, true), "memory");
  // one saved state per run of a single-character repetition
  EXPECT_EQ(run(simple, input, 0, true), "no");
  JS_SetMemoryLimit(rt, SIZE_MAX);
  EXPECT_EQ(run(forks, input + u"z", 0, true), "0-20001");
}

// A handler that asks to stop once it has been consulted a number of times.
struct stop_after {
  int calls = 0;
  int limit;
  static int handler(JSRuntime*, void* opaque) {
    auto* s = static_cast<stop_after*>(opaque);
    return ++s->calls >= s->limit;
  }
};

TEST_F(regexp, catastrophic_backtracking_is_interrupted) {
  auto bc = compile("(a*)*b", "");
  ASSERT_FALSE(bc.empty());
  std::u16string input(40, u'a');  // exponential: would run for ages
  stop_after stop{0, 3};
  JS_SetInterruptHandler(rt, stop_after::handler, &stop);
  EXPECT_EQ(run(bc, input, 0, true), "interrupted");
  EXPECT_EQ(stop.calls, 3);
  ASSERT_TRUE(jstest::exception_pending(ctx));
  JSValue e = JS_GetException(ctx);
  EXPECT_TRUE(JS_IsUncatchableError(ctx, e));
  JS_Throw(ctx, e);
  EXPECT_EQ(jstest::take_error(ctx), "InternalError: interrupted");

  // the same over 8-bit input, and through a greedy repetition's own loop
  stop = stop_after{0, 2};
  EXPECT_EQ(run(bc, input, 0, false), "interrupted");
  jstest::take_error(ctx);
  auto simple = compile("(?:a+)+b", "");
  stop = stop_after{0, 2};
  EXPECT_EQ(run(simple, input, 0, true), "interrupted");
  jstest::take_error(ctx);

  // a handler that lets the run go on: it finishes with its answer
  stop = stop_after{0, 1000000};
  EXPECT_EQ(run(bc, std::u16string(16, u'a'), 0, true), "no");
  EXPECT_GT(stop.calls, 0);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  JS_SetInterruptHandler(rt, nullptr, nullptr);
}

TEST_F(regexp, escape_reader) {
  struct row {
    const char* text;
    int mode;
    int want;
    int consumed;
  } rows[] = {
      {"b", 0, 8, 1},
      {"f", 0, 12, 1},
      {"n", 0, 10, 1},
      {"r", 0, 13, 1},
      {"t", 0, 9, 1},
      {"v", 0, 11, 1},
      {"x41", 0, 0x41, 3},
      {"x4", 0, -1, 0},
      {"xg1", 0, -1, 0},
      {"u0041", 0, 0x41, 5},
      {"u004", 0, -1, 0},
      {"u{41}", 0, -1, 0},
      {"u{41}", 1, 0x41, 5},
      {"x{41}", 1, 0x41, 5},
      {"u{10FFFF}", 2, 0x10FFFF, 9},
      {"u{110000}", 1, -1, 0},
      {"u{}", 1, -1, 0},
      {"u{41", 1, -1, 0},
      {"uD83D\\uDE00", 2, 0x1F600, 11},
      {"uD83D\\uDE00", 1, 0xD83D, 5},
      {"uD83D\\u0041", 2, 0xD83D, 5},
      {"0", 0, 0, 1},
      {"0", 2, 0, 1},
      {"00", 2, -1, 0},
      {"1", 2, -1, 0},
      {"7", 0, 7, 1},
      {"12", 0, 10, 2},
      {"377", 0, 255, 3},
      {"400", 0, 32, 2},
      {"08", 0, 0, 1},
      {"q", 0, -2, 0},
      {"8", 0, -2, 0},
      {"d", 2, -2, 0},
  };
  for (const row& r : rows) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(r.text);
    int c = lre_parse_escape(&p, r.mode);
    EXPECT_EQ(c, r.want) << r.text << " mode " << r.mode;
    EXPECT_EQ(p - reinterpret_cast<const uint8_t*>(r.text), r.consumed) << r.text << " mode " << r.mode;
  }
}

TEST_F(regexp, canonical_forms) {
  struct row {
    uint32_t c;
    bool unicode;
    uint32_t want;
  } rows[] = {
      {'a', false, 'A'},       {'A', true, 'a'},         {0x00E0, false, 0x00C0}, {0x00C0, true, 0x00E0},
      {0x00DF, false, 0x00DF}, {0x1E9E, true, 0x00DF},   {0x017F, false, 0x017F}, {0x017F, true, 's'},
      {0x212A, true, 'k'},     {0x212A, false, 0x212A},  {0x03C2, false, 0x03A3}, {0x03C2, true, 0x03C3},
      {0x0390, false, 0x0390}, {0x1F600, true, 0x1F600},
  };
  for (const row& r : rows) EXPECT_EQ(regex_canonicalize_char(r.c, r.unicode), r.want) << std::hex << r.c;
  // The first units of a search under the i flag rest on this: no character
  // from outside ASCII has an ASCII canonical form, and no ASCII one leaves.
  for (uint32_t c = 0; c < 0x10000; c++) {
    for (bool unicode : {false, true}) {
      uint32_t k = regex_canonicalize_char(c, unicode);
      if (c >= 128 && c < 256) {
        EXPECT_GE(k, 128u) << std::hex << c;
      } else if (c < 128) {
        EXPECT_LT(k, 128u) << std::hex << c;
      }
    }
  }
}

// What a program tells about where its matches can be: the units a search
// may start with and the units every match holds in a row.
TEST_F(regexp, hints_of_programs) {
  struct row {
    const char* pattern;
    const char* flags;
    const char* starts;  // the units below 128 a match may start with, "*" for no set
    bool high;           // ... and every unit from 256
    const char* needle;
  } rows[] = {
      // a literal: its first unit, and the whole of it
      {"abc", "", "a", false, "abc"},
      // alternatives and classes add up; a needle must be on every way
      {"ab|cd", "", "ac", false, ""},
      {"[x-z]q", "", "xyz", false, "q"},
      {"(^|[ab])\"\\\\/Date", "", "\"ab", false, "\"\\/Date"},
      // zero-width tests and empty groups pass on to what follows
      {"\\b(?:)x", "", "x", false, "x"},
      {"(?=y)x", "", "x", false, "x"},
      {"(?!y)x", "", "x", false, "x"},
      // a repetition that may run no time lets what follows start
      {"a*b", "", "ab", false, "b"},
      {"a+b", "", "a", false, "b"},
      {"(?:ab)*cd", "", "ac", false, "cd"},
      // anything may start: a wildcard, an empty match, a back reference
      {".x", "", "*", false, "x"},
      {"a*", "", "*", false, ""},
      {"(a)\\1", "", "a", false, "a"},
      // sticky programs do not search; their needle still holds
      {"ab", "y", "*", false, "ab"},
      // under the i flag both cases start, from 256 up anything, no needle
      {"ab", "i", "Aa", true, ""},
      {"[k-m]", "i", "KLMklm", true, ""},
      // a unit from 256 up
      {"\\u0100x", "", "", true, "\\u0100x"},
      {"[a\\u0100-\\u0200]", "", "a", true, ""},
      // a lookbehind's units are before the match: no needle from them
      {"(?<=ab)c", "", "c", false, "c"},
      // the longest run on every way
      {"x(?:y|z)abcd", "", "x", false, "abcd"},
  };
  for (const row& r : rows) {
    auto bc = compile(r.pattern, r.flags);
    ASSERT_FALSE(bc.empty()) << r.pattern;
    RegexHints h;
    regex_scan_hints(bc.data(), &h, ctx);
    std::string starts;
    for (int c = 0; c < 128; c++)
      if ((h.units[c >> 3] >> (c & 7)) & 1) starts += static_cast<char>(c);
    EXPECT_EQ(h.units_known ? starts : std::string("*"), r.starts) << r.pattern;
    if (h.units_known) {
      EXPECT_EQ(h.high, r.high) << r.pattern;
    }
    std::u16string want;
    auto ascii = std::string(r.needle);
    for (size_t i = 0; i < ascii.size(); i++) {
      if (ascii.compare(i, 2, "\\u") == 0) {
        want += static_cast<char16_t>(std::stoi(ascii.substr(i + 2, 4), nullptr, 16));
        i += 5;
      } else {
        want += static_cast<char16_t>(ascii[i]);
      }
    }
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(h.needle), h.needle_len), want) << r.pattern;
  }
}

// A repeat whose body is one character matcher runs in a loop of its own;
// these rows hold it to the body's answer: bounds, case folding, line
// terminators, code points, and backtracking into what it took.
TEST_F(regexp, repeats_of_one_matcher) {
  const match_case rows[] = {
      {"a*", "", u"aaab", 0, "0-3"},
      {"a*", "", u"", 0, "0-0"},
      {"a{2,3}", "", u"aaaa", 0, "0-3"},
      {"a{2,3}b", "", u"ab", 0, "no"},
      {"a*ab", "", u"aaab", 0, "0-4"},
      {"(a+)(a)", "", u"aaa", 0, "0-3,0-2,2-3"},
      {"[^\"]*\"", "", u"ab\"c", 0, "0-3"},
      {"[a-c]{0,2}d", "", u"abcd", 0, "1-4"},
      // under the i flag each character is folded before the test
      {"A*", "i", u"aAab", 0, "0-3"},
      {"[a-c]+", "i", u"xABcd", 0, "1-4"},
      {"[\\u00e0-\\u00e2]+", "i", u"\u00c0\u00e1\u00c2x", 0, "0-3"},
      // a dot stops at every line terminator, the s flag at none
      {".*", "", u"ab\ncd", 0, "0-2"},
      {".*", "", u"ab\rcd", 0, "0-2"},
      {".*", "", u"ab\u2028cd", 0, "0-2"},
      {".*", "s", u"ab\ncd", 0, "0-5"},
      {".{2}", "s", u"abc", 1, "1-3"},
      {".*c", "s", u"abcbc", 0, "0-5"},
      // by code points under the u flag, by units without it
      {".*x", "u", u"\U0001F600\U0001F600x", 0, "0-5"},
      {".{1}", "su", u"\U0001F600", 0, "0-2"},
      {".{1}", "s", u"\U0001F600", 0, "0-1"},
      {"[^a]{1}", "u", u"\U0001F600", 0, "0-2"},
      {"[^a]{1}", "", u"\U0001F600", 0, "0-1"},
      {"[\\ud83d]*", "", u"\xD83D\xD83D\xDE00", 0, "0-2"},
      {"[\\u0000-\\uffff]{1}x", "u", u"\U0001F600x", 0, "no"},
      {".+\\ude00", "u", u"a\U0001F600", 0, "no"},
  };
  CHECK_TABLE(rows);
}

// A fork neither saves nor tries an alternative whose first test fails
// where the fork is; these rows hold that test to the one the run makes:
// case folding, code points, the m flag, a repeat that may run no time, and
// capture marks before the test.
TEST_F(regexp, alternatives_that_fail_at_once) {
  const match_case rows[] = {
      {"x(a)|xb", "", u"xb", 0, "0-2,-"},
      {"(?:A|b)c", "i", u"ac", 0, "0-2"},
      {"(?:[a-c]|(x))d", "i", u"Bd", 0, "0-2,-"},
      {"(?:[\\ud83d]|(\\ud83d))", "", u"\U0001F600", 0, "0-1,-"},
      {"(?:\\ud83d|(\\ud83d\\ude00))", "u", u"\U0001F600", 0, "0-2,0-2"},
      {"(?:^a|b)", "m", u"x\na", 1, "2-3"},
      {"(?:^a|(a))", "", u"xa", 0, "1-2,1-2"},
      {"a(?:$|\\n)", "m", u"a\nb", 0, "0-1"},
      {"a(?:$|(\\n))", "", u"a\nb", 0, "0-2,1-2"},
      {"(?:.|(b))a", "", u"ba", 0, "0-2,-"},
      {"(?:.|(\\n))a", "", u"\na", 0, "0-2,0-1"},
      {"(?:\\w+|(a))!", "", u"a!", 0, "0-2,-"},
      {"(?:x*|(a))a", "", u"a", 0, "0-1,-"},
      {"(?:x+|(a))a", "", u"aa", 0, "0-2,0-1"},
      {"(?:(x)|(a))", "", u"a", 0, "0-1,-,0-1"},
      {"(?:((x))y|(a))", "", u"a", 0, "0-1,-,-,0-1"},
      {"(?:a|ab)c", "", u"abc", 0, "0-3"},
      {"(a)?(b)?c", "", u"bc", 0, "0-2,-,0-1"},
      {"(a)?\?(a)", "", u"a", 0, "0-1,-,0-1"},
      {"(?:b|(a))??a", "", u"aa", 0, "0-1,-"},
      {"(?:a|(b)|)", "", u"", 0, "0-0,-"},
      {"(?<=(?:a|b)c)d", "", u"bcd", 0, "2-3"},
      {"(?<=(?:^|b)c)d", "", u"cd", 0, "1-2"},
      {"^\\s*|\\s*$", "", u" ab ", 1, "3-4"},
      {"^\\s*|\\s*$", "m", u"a\n b", 1, "1-1"},
      {"qq|q|ZZ|Z", "", u"xZZq", 0, "1-3"},
      // capture resets and saved positions before the test
      {"(?:(a)(b))?(a)c", "", u"ac", 0, "0-2,-,-,0-1"},
      {"(?:(a)(b))?c", "", u"c", 0, "0-1,-,-"},
      {"x(?:(a)|(b))*c", "", u"xbac", 0, "0-4,2-3,-"},
      {"(?:(:)(\\d+))?/", "", u":1/", 0, "0-3,0-1,1-2"},
      {"(?:(:)(\\d+))?/", "", u"/", 0, "0-1,-,-"},
      {"(?:(a)|)*b", "", u"aab", 0, "0-3,1-2"},
      {"(?:(a)|)*b", "", u"b", 0, "0-1,-"},
      {"(?:(?:(a))?)*a", "", u"a", 0, "0-1,-"},
  };
  CHECK_TABLE(rows);
}

// A search for a run of one matcher that ends the text (x*$, \\s+$, or so
// past the start: ^\\s+|\\s+$) tries only from where the text's last run
// of such characters starts: start indices before, inside and after it,
// too short a run, case folding, wide units, and the forms it must leave
// alone (the m flag, code points, a first alternative that may match).
TEST_F(regexp, searches_for_a_run_that_ends_the_text) {
  const match_case rows[] = {
      {"\\s*$", "", u"a b  ", 0, "3-5"},
      {"\\s+$", "", u"ab", 0, "no"},
      {"\\s+$", "", u"a b", 0, "no"},
      {"\\s+$", "", u"a  ", 2, "2-3"},
      {"x*$", "", u"axx", 0, "1-3"},
      {"X*$", "i", u"axX", 0, "1-3"},
      {"[ab]+$", "", u"abcab", 0, "3-5"},
      {"\\s{2,}$", "", u"a  ", 0, "1-3"},
      {"\\s{2,}$", "", u"a b ", 0, "no"},
      {"[\\u0100-\\u0101]+$", "", u"a\u0100\u0101", 0, "1-3"},
      {"^\\s+|\\s+$", "", u"  a  ", 0, "0-2"},
      {"^\\s+|\\s+$", "", u"  a  ", 1, "3-5"},
      {"^\\s+|\\s+$", "", u"a", 1, "no"},
      {"^\\s*|\\s*$", "", u"a", 0, "0-0"},
      {"^\\s*|\\s*$", "", u"  ", 1, "1-2"},
      {"^x|\\s*$", "", u"x ", 0, "0-1"},
      {"^x|\\s*$", "", u"x ", 1, "1-2"},
      {"^a|b*$", "", u"ab", 1, "1-2"},
      {"\\s*$", "m", u"a \nb", 0, "1-2"},
      {"\\s*$", "u", u"\U0001F600 ", 0, "2-3"},
      {"[\\udc00-\\udfff]+$", "u", u"\U0001F600", 0, "no"},  // no try inside a pair
  };
  CHECK_TABLE(rows);
}

// A search for a pattern that starts at the start of the text (^ without
// the m flag) tries only there.
TEST_F(regexp, searches_anchored_at_the_start) {
  const match_case rows[] = {
      {"^ab", "", u"ab", 0, "0-2"},       {"^ab", "", u"xab", 0, "no"},   {"^ab", "", u"abab", 2, "no"},
      {"^(a)b|b", "", u"xb", 0, "1-2,-"}, {"^a*", "", u"aab", 1, "no"},   {"^a*", "", u"baa", 0, "0-0"},
      {"^ab", "m", u"x\nab", 0, "2-4"},   {"^ab", "m", u"abab", 1, "no"}, {"(?:^)ab", "", u"xab", 0, "no"},
      {"\\b^ab", "", u"ab", 0, "0-2"},
  };
  CHECK_TABLE(rows);
}

// A match leaves null every group that did not take part, whatever the
// capture array held before (the built-ins hand over arrays of their stack
// without clearing them): searches, sticky runs, one anchored at the start.
TEST_F(regexp, groups_outside_a_match_are_null) {
  const match_case rows[] = {
      {"(a)|b", "", u"xb", 0, "1-2,-"},   {"(a)|b", "y", u"b", 0, "0-1,-"},
      {"^(a)?b", "", u"b", 0, "0-1,-"},   {"(?:(a)|(b))c", "y", u"bc", 0, "0-2,-,0-1"},
      {"(x)?yz", "", u"ayz", 0, "1-3,-"}, {"(a)|b", "y", u"a", 1, "no"},
  };
  for (const match_case& r : rows) {
    std::vector<uint8_t> bc = compile(std::string(r.pattern), r.flags);
    ASSERT_FALSE(bc.empty()) << r.pattern;
    std::vector<uint8_t> text(r.input.begin(), r.input.end());
    text.push_back(0);
    int count = regex_get_capture_count(bc.data());
    // every position first set to a place the run cannot give
    std::vector<uint8_t*> capture(2 * count, text.data() + text.size());
    int rc = regex_exec(capture.data(), bc.data(), text.data(), r.index, static_cast<int>(r.input.size()), 0, ctx);
    std::string got = "no";
    if (rc == REGEX_EXEC_MATCH) {
      got.clear();
      for (int i = 0; i < count; i++) {
        if (i) got += ",";
        if (!capture[2 * i] || !capture[2 * i + 1])
          got += "-";
        else
          got += std::to_string(capture[2 * i] - text.data()) + "-" + std::to_string(capture[2 * i + 1] - text.data());
      }
    }
    EXPECT_EQ(got, r.want) << "/" << r.pattern << "/" << r.flags;
  }
}

// Runs with hints give the answers of runs without them (run() compares the
// two for every table of this file); these cases aim at the skipping itself.
TEST_F(regexp, hinted_runs) {
  const match_case rows[] = {
      // the needle is found only after the start index, or only before it
      {"b+c", "", u"abcbbc", 2, "3-6"},
      {"b+c", "", u"bcaaaa", 1, "no"},
      // a needle unit from 256 up never occurs in 8-bit text
      {"a\\u0100", "", u"xa\u0100", 0, "1-3"},
      // skipped positions before a wide unit, and a start at the end
      {"[\\u0100-\\u0101]z", "", u"aaa\u0101z", 0, "3-5"},
      {"x", "", u"abcx", 4, "no"},
      // read by code points a skipped pair stays whole
      {"\\u{1F600}", "u", u"a\U0001F600", 0, "1-3"},
      {"[a-c]", "u", u"\U0001F600\U0001F600b", 0, "4-5"},
      // case folding at the first unit, and a fold from outside ASCII
      {"K", "iu", u"xx\u212A", 0, "2-3"},
      {"S", "iu", u"\u017Fs", 0, "0-1"},
      {"\\u00e0b", "i", u"x\u00C0B", 0, "1-3"},
      // an empty match may be anywhere: nothing is skipped
      {"x*", "", u"abc", 1, "1-1"},
      // a needle inside an optional group is none
      {"a(?:bcd)?e", "", u"ae", 0, "0-2"},
      // a greedy body's needle only when it runs at least once
      {"(?:ab){0,3}c", "", u"c", 0, "0-1"},
      {"(?:ab){1,3}c", "", u"abc", 0, "0-3"},
      // the needle's first unit looked for eight at a time: past whole
      // blocks, a partial needle at the very end, a first unit that
      // recurs before the whole needle
      {"[a-z]cd", "", u"aaaaaaaaaaaaaaaaaaaaacd", 0, "20-23"},
      {"[a-z]cd", "", u"aaaaaaaaaaaaaaaaaaaaaac", 0, "no"},
      {"[a-z]cd", "", u"acacacacacacacacacacacd", 0, "20-23"},
      // 8-bit text searched sixteen units at a time for the first units'
      // ranges (one to four of them; more take the unit by unit way): a
      // first unit at the end of a block, at the start of the next, inside
      // a range, in the tail after the last whole block, bytes from 0x80 up
      {"[\\x80-\\xff]z", "", std::u16string(20, u'a') + u"\u00ffz", 0, "20-22"},
      {"[\\x80-\\xff]z", "", std::u16string(20, u'a') + u"\u00e9z" + std::u16string(16, u'a'), 0, "20-22"},
      {"[a-fx]y", "", std::u16string(17, u'z') + u"cy" + std::u16string(16, u'z'), 0, "17-19"},
      {"[\\x80-\\xff]z", "", std::u16string(20, u'a') + u"\u007fz", 0, "no"},
      {"[ace]x", "", std::u16string(15, u'b') + u"ex", 0, "15-17"},
      {"[ace]x", "", std::u16string(16, u'b') + u"ex", 0, "16-18"},
      {"[ace]x", "", std::u16string(35, u'b') + u"cbaxb", 0, "37-39"},
      {"[aceg]x", "", std::u16string(40, u'h') + u"gx", 0, "40-42"},
      {"[acegi]x", "", std::u16string(40, u'h') + u"ix", 0, "40-42"},
      {"\\s+x", "", u"abcdefghijklmnopqrstuvwxyz \t\u00a0x", 0, "26-30"},
      {"[\\x00\\xff]y", "", std::u16string(33, u'b') + u"\u00ffy", 0, "33-35"},
      {"[\\x00\\xff]y", "", std::u16string(18, u'b') + u'\0' + u"y", 0, "18-20"},
      // bytes 00 63 00 64 00 01: "cd" only at an odd address
      {"[a-z]cd", "", u"\u6300\u6400\u0100\u6300\u6400\u0100\u6300\u6400\u0100acd", 0, "9-12"},
      {"[a-z]cd", "", u"\u6300\u6400\u0100\u6300\u6400\u0100\u6300\u6400\u0100acx", 0, "no"},
  };
  CHECK_TABLE(rows);
}

// Where a search's needle stands in its program: at the start of every
// match (its tries are then only where the needle is), and the whole of
// the match (found without running the program).
TEST_F(regexp, needle_places) {
  struct row {
    const char* pattern;
    const char* flags;
    bool leads;
    bool literal;
  } rows[] = {
      {"abc", "", true, true},
      {"abc", "g", true, true},
      {"a", "", true, true},
      {"\\u0100x", "", true, true},
      {"abc(d)", "", true, false},
      {"abc+", "", true, false},
      {"ab|cd", "", false, false},
      {"x?ab", "", false, false},
      {"(ab)", "", false, false},
      {"\\bab", "", false, false},
      {"ab", "y", false, false},               // no search
      {"ab", "i", false, false},               // no needle
      {"abcdefghijklmnopq", "", true, false},  // longer than a needle
  };
  for (const row& r : rows) {
    auto bc = compile(r.pattern, r.flags);
    ASSERT_FALSE(bc.empty()) << r.pattern;
    RegexHints h;
    regex_scan_hints(bc.data(), &h, ctx);
    EXPECT_EQ(h.needle_leads, r.leads) << r.pattern << "/" << r.flags;
    EXPECT_EQ(h.literal, r.literal) << r.pattern << "/" << r.flags;
  }
}

// Runs whose tries go from one place of the needle to the next, or whose
// match is the needle itself, answer as the program does (run() compares
// each with the run without hints): both kinds of text, places in and
// after whole blocks, a last place that the needle only just fits, first
// and last units that recur without the middle, start indexes past a
// place, and the forms that must run the program.
TEST_F(regexp, runs_at_the_needle) {
  const std::u16string blocks = std::u16string(37, u'x');
  const match_case rows[] = {
      {"NQ_VQ", "g", u"abNQ_VQcd", 0, "2-7"},
      {"NQ_VQ", "g", u"abNQ_VQcdNQ_VQ", 3, "9-14"},
      {"NQ_VQ", "g", u"abNQ_VQcdNQ_VQ", 10, "no"},
      {"NQ_VQ", "", blocks + u"NQ_VQ", 0, "37-42"},
      {"NQ_VQ", "", blocks + u"NQ_V", 0, "no"},
      {"NQ_VQ", "", u"NQ_VxNQ_xQ" + blocks + u"NQxVQNQ_VQ", 0, "52-57"},
      {"NQ_VQ", "", u"N" + blocks + u"Q_VQ", 0, "no"},
      {"ab", "", u"a" + blocks + u"ab", 0, "38-40"},
      {"ab", "", blocks + u"a", 0, "no"},
      {"a", "", blocks + u"a", 0, "37-38"},
      {"a", "", u"a", 1, "no"},
      {"d1", "g", u"d2d1", 1, "2-4"},
      {"\\u0100x", "", blocks + u"\u0100x", 0, "37-39"},
      {"\\u0100x", "", blocks + u"\u0100", 0, "no"},
      {"x\\u0100", "", u"\u0100x" + blocks + u"x\u0100", 0, "39-41"},
      {"ab\\u0100", "", u"ab" + blocks + u"ab\u0100", 0, "39-42"},
      // a needle unit from 256 up whose low byte the 8-bit text holds
      {"a\\u0161", "", u"xaa", 0, "no"},
      {"a\\u0161b", "", u"xaab", 0, "no"},
      // read by code points: a place of the needle is between pairs
      {"ab", "u", u"\U0001F600ab\U0001F600ab", 1, "2-4"},
      {"ab", "u", u"\U0001F600" + blocks + u"ab", 0, "39-41"},
      // the needle leads and the program decides the rest
      {"ab(c+)", "", u"abxab" + blocks + u"abcc", 0, "42-46,44-46"},
      {"ab(c+)", "", u"abxab" + blocks + u"abx", 0, "no"},
      {"abc+", "", u"abcc", 0, "0-4"},
      {"ab\\b", "", u"abab ab", 0, "2-4"},
      {"ab$", "m", u"ab" + blocks + u"ab\nab", 0, "39-41"},
      // forms that run the program
      {"(ab)", "", u"xab", 0, "1-3,1-3"},
      {"ab|xab", "", u"xab", 0, "0-3"},
      {"x?ab", "", u"xab", 0, "0-3"},
      {"ab", "y", u"xab", 0, "no"},
      {"ab", "y", u"xab", 1, "1-3"},
      {"ab", "i", u"xAB", 0, "1-3"},
  };
  CHECK_TABLE(rows);
}

// A class of 16-bit units ends with the map of its units below 256, which
// answers for them: the map's bits in the program, and every unit from 0 to
// 300 against classes whose intervals start, end and cross at the map's
// edges, negated, and under the i flag, over 8-bit and 16-bit text.
TEST_F(regexp, class_maps) {
  auto bc = compile("[a-c\\xff-\\u0101]", "y");
  ASSERT_EQ(bc.size(), 7u + 2 + 3 + 2 * 4 + REGEX_CLASS_MAP_BYTES + 3);
  EXPECT_EQ(bc[7 + 2], REOP_class16);
  EXPECT_EQ(bc[7 + 3], 2);
  std::vector<uint8_t> map(bc.begin() + 7 + 5 + 8, bc.begin() + 7 + 5 + 8 + REGEX_CLASS_MAP_BYTES);
  std::vector<uint8_t> want(REGEX_CLASS_MAP_BYTES, 0);
  want['a' >> 3] = 0x0E;  // a, b and c
  want[0xff >> 3] = 0x80;
  EXPECT_EQ(map, want);
  struct row {
    const char* pattern;
    const char* flags;
    bool (*in)(char16_t u);
  } rows[] = {
      {"[\\x00-\\x1f\\x7f-\\xa0\\xff-\\u0100]", "",
       [](char16_t u) { return u <= 0x1f || (u >= 0x7f && u <= 0xa0) || u == 0xff || u == 0x100; }},
      {"[^\\x7f-\\x80\\xfe]", "", [](char16_t u) { return u != 0x7f && u != 0x80 && u != 0xfe; }},
      {"[\\s\\xa0]", "", [](char16_t u) { return (u >= 9 && u <= 13) || u == 32 || u == 0xa0; }},
      {"\\W", "",
       [](char16_t u) { return !(u == '_' || (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z')); }},
      {"[\\xe0-\\xe2x]", "i",
       [](char16_t u) { return (u >= 0xe0 && u <= 0xe2) || (u >= 0xc0 && u <= 0xc2) || u == 'x' || u == 'X'; }},
      {"[\\u0100-\\u012c]", "", [](char16_t u) { return u >= 0x100 && u <= 0x12c; }},
  };
  for (const row& r : rows) {
    for (char16_t u = 0; u <= 300; u++) {
      std::string got = match(std::string("^") + r.pattern + "+$", r.flags, std::u16string(3, u));
      EXPECT_EQ(got, r.in(u) ? "0-3" : "no") << "/" << r.pattern << "/" << r.flags << " " << int(u);
    }
  }
}

}  // namespace
