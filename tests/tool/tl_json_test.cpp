/*
 * Checks the text reader, scanner and writer of xjson against each other and against fixed
 * expectations. Small helpers turn UTF-16 text into values and values back into text, and same()
 * compares two values down to their units, so a test builds the expected value by hand and
 * compares whole trees. Syntax errors are checked through expect_error, which reads the text both
 * with a message sink and without one. Later tests feed seeded random values through the writer
 * and back through the reader, and pass the strict JSON form through Python as an independent
 * judge.
 */
#include "engine/tool/tl_json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_ustring.h"
#include "engine/tool/tl_value.h"
#include "tests/support/report_recorder.h"

using tool::slice;
using tool::ustring;
using tool::value;
namespace xjson = tool::xjson;

namespace {

std::u16string text(const ustring& s) { return std::u16string(s.c_str(), size_t(s.length())); }
std::u16string text(slice<char16_t> s) { return std::u16string(s.start, s.length); }
// The slice borrows the string's storage, so the string must outlive whatever reads the slice. A
// temporary passed within one call expression is fine, while the scanner tests keep their source
// in a named variable because the scanner is used over several statements.
slice<char16_t> sl(const std::u16string& s) { return slice<char16_t>(s.data(), uint32_t(s.size())); }
std::string narrow(const std::u16string& s) {
  const tool::string u = tool::to_utf8(sl(s));
  return std::string(u.c_str(), size_t(u.length()));
}

value parse(const std::u16string& s, bool map_body = false) { return xjson::parse(sl(s), map_body); }

// Reads the text and expects a syntax error with the given message.
void expect_error(const std::u16string& s, const std::u16string& message, bool map_body = false) {
  // The trace keeps the first 60 characters, since some callers pass very long texts, one of them
  // 200000 brackets.
  SCOPED_TRACE(narrow(s.substr(0, 60)));
  std::u16string got;
  int calls = 0;
  // With a sink the reader hands over the message and returns undefined. Counting the calls
  // catches a reader that reports a second error while it unwinds from the first.
  const value v = xjson::parse(sl(s), map_body, [&](slice<char16_t> m) {
    got = text(m);
    ++calls;
  });
  EXPECT_TRUE(v.is_undefined());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got, message);
  // Without a sink the message comes back as an error string.
  const value e = xjson::parse(sl(s), map_body);
  EXPECT_EQ(e.type(), value::t_string);
  // The error unit tells such a result apart from an ordinary string that happens to hold the same
  // text.
  EXPECT_EQ(e.units(), value::string_error);
  EXPECT_EQ(text(e.get_string()), message);
}

// Lines count from 0, and the position is the number of characters of that line read so far, the
// offending one included. In "[1}" the brace is the third character, giving 0 and 3; in "[1" the
// text ends after two, giving 0 and 2.
std::u16string error_at(int line, int pos) {
  const ustring m = ustring::format(u"JSON parsing error in line %d at %d position", line, pos);
  return text(m);
}

// Mode 0 gives strict JSON style with quoted names, and mode 1 the extended style with bare names,
// undefined and typed literals. With map_body the outermost braces are left out.
std::u16string emit(const value& v, uint32_t mode, bool map_body = false) {
  ustring out;
  xjson::emit(out, v, mode, map_body);
  return text(out);
}

value arr(std::initializer_list<value> items) {
  std::vector<value> v(items);
  return value::make_array(slice<value>(v.data(), uint32_t(v.size())));
}
// A value built from a narrow literal has the symbol unit, as a bare name in the text does, while
// one built from a u"" literal is a plain string with unit 0. Since same() compares units, the two
// can't be swapped in an expected value.
value name(const char* n) { return value(n); }

// Same kinds, units and payloads all the way down (strings by text, maps
// in order).
::testing::AssertionResult same(const value& a, const value& b, const std::string& path = "$") {
  // Kind and units are settled first, so the branches below may read b through the same accessor
  // as a. The path grows with the recursion, so a failure deep in a tree names its place, such as
  // "$.1[2]".
  if (a.type() != b.type() || a.units() != b.units())
    return ::testing::AssertionFailure() << path << ": kind/units " << a.type() << "/" << a.units() << " vs "
                                         << b.type() << "/" << b.units();
  switch (a.type()) {
    case value::t_string:
      if (a.get_string() == b.get_string()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << path << ": text " << narrow(text(a.get_string())) << " vs " << narrow(text(b.get_string()));
    case value::t_array: {
      const tool::array<value>& x = a.get_array()->elements;
      const tool::array<value>& y = b.get_array()->elements;
      if (x.size() != y.size()) return ::testing::AssertionFailure() << path << ": sizes";
      for (int i = 0; i < x.size(); ++i) {
        auto r = same(x[i], y[i], path + "[" + std::to_string(i) + "]");
        if (!r) return r;
      }
      return ::testing::AssertionSuccess();
    }
    case value::t_map:
    // Maps and functions keep their entries in the same function_value structure, so one branch
    // serves both. Entries are compared by index, which makes a different order of keys a failure.
    case value::t_function: {
      const tool::function_value* x = a._ptr<tool::function_value>();
      const tool::function_value* y = b._ptr<tool::function_value>();
      if (!(x->name == y->name) || x->params.size() != y->params.size())
        return ::testing::AssertionFailure() << path << ": name or size";
      for (int i = 0; i < x->params.size(); ++i) {
        auto k = same(x->params.key(i), y->params.key(i), path + ".key" + std::to_string(i));
        if (!k) return k;
        auto v = same(x->params.value(i), y->params.value(i), path + "." + std::to_string(i));
        if (!v) return v;
      }
      return ::testing::AssertionSuccess();
    }
    default:
      // The raw payload is compared without tolerance, so a double must come back exactly and not
      // just close to the original.
      if (a._data == b._data) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << path << ": data " << a._data << " vs " << b._data;
  }
}

}  // namespace

// --- the reader: the documented examples ----------------------------------------------------------
TEST(Json, ArraysAndLists) {
  EXPECT_TRUE(same(parse(u"[1, 2, 3]"), arr({value(1), value(2), value(3)})));
  // Values with no separator between them form an inner array, which then counts as one element of
  // the outer one.
  EXPECT_TRUE(same(parse(u"[1 2, 3]"), arr({arr({value(1), value(2)}), value(3)})));
  EXPECT_TRUE(same(parse(u"[1,]"), arr({value(1)})));
  // A comma with nothing before it yields an undefined element, whereas the trailing comma in the
  // check above adds none.
  EXPECT_TRUE(same(parse(u"[,1]"), arr({value(), value(1)})));
  EXPECT_TRUE(same(parse(u"[]"), value::make_array(0)));
  // The end of the text closes an array where an element could begin, as here and after "[1,".
  // Directly after an element it is an error, as "[1" shows below.
  EXPECT_TRUE(same(parse(u"["), value::make_array(0)));
  EXPECT_TRUE(same(parse(u"[1,"), arr({value(1)})));
  EXPECT_TRUE(same(parse(u"[1;2]"), arr({value(1), value(2)})));
  // A date needs two-digit months and days, so this is read as the number 2024 followed by -3 and
  // -1, a run of three values without separators.
  EXPECT_TRUE(same(parse(u"[2024-3-1]"), arr({arr({value(2024), value(-3), value(-1)})})));
  EXPECT_TRUE(same(parse(u"['a''b']"), arr({arr({value(u"a"), value(u"b")})})));
  // Reading stops once the first value is complete, so whatever follows it isn't looked at.
  EXPECT_TRUE(same(parse(u"[1] trailing ]]] text"), arr({value(1)})));
  expect_error(u"[1", error_at(0, 2));
  expect_error(u"[1}", error_at(0, 3));
  expect_error(u"[- 1]", error_at(0, 2));
  // Two line feeds precede the brace, so the line is 2, and the brace is the first character
  // there, so the position is 1.
  expect_error(u"[1,\n2\n}", error_at(2, 1));
}

TEST(Json, Maps) {
  const value m = parse(u"{a: 1; b: 2px solid red}");
  value expected = value::make_map();
  expected.set_item(name("a"), value(1));
  expected.set_item(name("b"), arr({value::make_length(2, value::px), name("solid"), name("red")}));
  EXPECT_TRUE(same(m, expected));
  EXPECT_EQ(m.get_map()->params.key(0).units(), value::string_symbol);

  value quoted = value::make_map();
  quoted.set_item(value(u"k"), value(true));
  quoted.set_item(value(1), value::make_null());
  // A colon with no value after it stores undefined under the key, and the entry still exists. The
  // trailing comma in the second text below changes nothing.
  quoted.set_item(value(u"e"), value());
  EXPECT_TRUE(same(parse(u"{\"k\": true, 1: null, \"e\":}"), quoted));
  EXPECT_TRUE(same(parse(u"{\"k\": true, 1: null, \"e\":,}"), quoted));
  EXPECT_TRUE(same(parse(u"{}"), value::make_map()));
  // An undefined key makes a positional item.
  const value pos = parse(u"{undefined: 5}");
  EXPECT_EQ(pos.get_map()->params.size(), 1);
  EXPECT_TRUE(pos.get_map()->params.key(0).is_undefined());

  // A quoted key and a name with the same text are the same key, however
  // the reader stores their texts.
  const value dup = parse(u"{\"a\": 1, a: 2, b: 3, \"b\": 4}");
  ASSERT_EQ(dup.get_map()->params.size(), 2);
  EXPECT_EQ(dup["a"], value(2));
  EXPECT_EQ(dup["b"], value(4));
  EXPECT_EQ(dup.get_map()->params.key(0).units(), 0u);  // the first key stays

  // After a key the reader wants a colon. The 1 that stands there instead is the fourth character,
  // hence position 4.
  expect_error(u"{a 1}", error_at(0, 4));
  expect_error(u"{a:1]", error_at(0, 5));
  // Unlike an array, a map isn't closed by the end of the text, not even after a separator or
  // straight after the opening brace.
  expect_error(u"{a:1", error_at(0, 4));
  expect_error(u"{a:1,", error_at(0, 5));
  expect_error(u"{", error_at(0, 1));
  expect_error(u"{:1}", error_at(0, 2));
}

TEST(Json, MapBody) {
  value two = value::make_map();
  two.set_item(name("a"), value(1));
  two.set_item(name("b"), value(2));
  EXPECT_TRUE(same(parse(u"a: 1, b: 2", true), two));
  // A closing brace may end a map body even though no opening brace was read.
  EXPECT_TRUE(same(parse(u"a: 1, b: 2}", true), two));
  EXPECT_TRUE(same(parse(u"a: 1, b: 2;", true), two));
  EXPECT_TRUE(same(parse(u"", true), value::make_map()));
  // In body mode the braces start a map that serves as a key. The text then ends where its colon
  // should be, after five characters.
  expect_error(u"{a:1}", error_at(0, 5), true);
  expect_error(u"a: 1 :", error_at(0, 6), true);
}

TEST(Json, Scalars) {
  struct row {
    std::u16string text;
    value expected;
  };
  // Integers that fit 32 signed bits stay int, those up to 4294967295 become int64, and larger
  // ones or those below -2147483648 become double unless an n follows. In colours red is the low
  // byte and the top byte is transparency: #ff000080 has alpha 128, so 255 - 128 = 127 = 0x7F, and
  // in #f008 the 8 doubles to 0x88 = 136, leaving 119 = 0x77. A number whose unit is unknown, or a
  // colour with a wrong count of digits, reads as undefined without an error.
  const row rows[] = {
      {u"0x1F", value(31)},
      {u"0XfF", value(255)},
      {u"-5", value(-5)},
      {u"+5", value(5)},
      {u"2147483647", value(2147483647)},
      {u"-2147483648", value(-2147483647 - 1)},
      // 2^31 .. 2^32-1 keep their number (no wrap to a negative int).
      {u"3000000000", value::make_int64(3000000000ll)},
      {u"4294967295", value::make_int64(4294967295ll)},
      {u"0xFFFFFFFF", value::make_int64(4294967295ll)},
      {u"5000000000", value(5000000000.0)},
      {u"-2147483649", value(-2147483649.0)},
      // Past 64 bits a decimal integer is the double it writes (it wrapped:
      // 2^64-1 read as -1); a hexadecimal one saturates.
      {u"18446744073709551615", value(18446744073709551615.0)},
      {u"-18446744073709551616", value(-18446744073709551616.0)},
      {u"0x10000000000000000", value(double(INT64_MAX))},
      {u"1.5e3", value(1500.0)},
      {u"1.5", value(1.5)},
      {u"-0.0", value(-0.0)},
      {u"12e", value(12.0)},
      {u"123n", value::make_int64(123)},
      {u"-123n", value::make_int64(-123)},
      {u"12px", value::make_length(12, value::px)},
      {u"1.5em", value::make_length(1.5, value::em)},
      {u"50%", value::make_length(50, value::pr)},
      {u"50%%", value::make_length(0.5, value::sp)},
      {u"2*", value::make_length(2, value::sp)},
      {u"90deg", value::make_angle(90, value::unit_deg)},
      {u"200ms", value::make_duration(200, value::unit_ms)},
      {u"12abc", value()},
      {u"#f00", value::make_color(0xFF)},
      {u"#F00", value::make_color(0xFF)},
      {u"#00ff00", value::make_color(0xFF00)},
      // The fourth component is the alpha: transparency = 255 - alpha.
      {u"#ff000080", value::make_color(0x7F0000FFull)},
      {u"#f008", value::make_color(0x770000FFull)},
      {u"#f00f", value::make_color(0x000000FFull)},
      {u"#12345", value()},
      {u"#", value()},
      {u"true", value(true)},
      {u"false", value(false)},
      {u"null", value::make_null()},
      {u"undefined", value()},
      {u"True", value(u"True", value::string_symbol)},
      {u"no-repeat", value(u"no-repeat", value::string_symbol)},
      {u"_a1", value(u"_a1", value::string_symbol)},
      {u"\"a\"", value(u"a")},
      {u"'a\"b'", value(u"a\"b")},
      {u"'\\u0041'", value(u"A")},
      {u"'\\q'", value(u"q")},
      {u"'\\uZZ'", value(u"ZZ")},
      {u"\"\\ud83d\\ude00\"", value(u"\U0001F600")},
      {u"\"\\b\\f\\n\\r\\t\\\\\\/\\'\"", value(u"\b\f\n\r\t\\/'")},
      {u"\"line\nfeed\"", value(u"line\nfeed")},
      {u"\"unterminated", value(u"unterminated")},
      {u"\"ends in \\", value(u"ends in ")},
      {u"(a (b) c)", value(u"a (b) c")},
      {u"(  a\\nb  )", value(u"a\nb")},
      {u"(a\\)b)", value(u"a)b")},
      {u"(unterminated  ", value(u"unterminated")},
      {u"// comment\n7", value(7)},
      {u"/* block */ 7", value(7)},
      {u"/* unterminated 7", value()},
      {u"  \t\r\n 8", value(8)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(narrow(r.text));
    int errors = 0;
    const value got = xjson::parse(sl(r.text), false, [&](slice<char16_t>) { ++errors; });
    // The open comment swallows the 7, so one error is due and the row's expected value isn't
    // compared.
    if (r.text == u"/* unterminated 7") {
      EXPECT_EQ(errors, 1);  // nothing but a comment: no value
      continue;
    }
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(same(got, r.expected));
  }
  // Where there is no value at all, the error stands at the end of the text: 0 for an empty one, 3
  // after three blanks.
  expect_error(u"", error_at(0, 0));
  expect_error(u"   ", error_at(0, 3));
  expect_error(u"]", error_at(0, 1));
  // The colon is on the third line, numbered 2, behind two blanks, so its position is 3.
  expect_error(u"\n\n  :", error_at(2, 3));
  expect_error(u"\u00E9", error_at(0, 1));
}

TEST(Json, Dates) {
  uint32_t flags = 0;
  const tool::date_time d = tool::date_time::parse_iso(tool::make_slice(u"2024-03-01"), flags);
  // The expected value uses the flags of the first parse_iso call. The variable is passed again
  // for the next date, so these two checks have to come before that call.
  EXPECT_TRUE(same(parse(u"0d2024-03-01"), value::make_date(d.time(), flags)));
  EXPECT_TRUE(same(parse(u"0D2024-03-01"), value::make_date(d.time(), flags)));
  const tool::date_time z = tool::date_time::parse_iso(tool::make_slice(u"2024-03-01T10:00:00Z"), flags);
  // A full ISO date is recognised without the 0d prefix, and the units of a date value record
  // which parts the text had, here including seconds and the UTC mark.
  const value dz = parse(u"2024-03-01T10:00:00Z");
  EXPECT_TRUE(same(dz, value::make_date(z.time(), flags)));
  EXPECT_EQ(dz.units(), uint32_t(tool::date_time::DT_HAS_DATE | tool::date_time::DT_HAS_TIME |
                                 tool::date_time::DT_HAS_SECONDS | tool::date_time::DT_UTC));
  const value t = parse(u"0d12:01");
  EXPECT_EQ(t.type(), value::t_date);
  EXPECT_EQ(t.units(), uint32_t(tool::date_time::DT_HAS_TIME));
  // A leading zero with two more characters takes the hexadecimal and 0d
  // forms only; "0024-..." is no bare date.
  EXPECT_EQ(parse(u"0024-01-01").type(), value::t_int);
}

TEST(Json, ScannerTokens) {
  // The blanks matter: "-3" is one number while "- " is a lone dash, and "( x )" is a string whose
  // outer blanks are dropped.
  const std::u16string src = u"[a, 'b' 12px 0x1f #abc 0d2020-01-02 -3 - {} : ; = . / ( x ) \"q\\tq\"]";
  xjson::scanner s(sl(src), false);
  struct tok {
    int kind;
    std::u16string text;
  };
  // Punctuation is reported as its own character code, and the other tokens have named kinds. The
  // token text leaves out quotes, the # of a colour and the 0d of a date, but keeps the unit of
  // "12px" and the prefix of "0x1f". After the end, T_END is returned again on a further call.
  const tok expected[] = {
      {'[', u""},
      {xjson::scanner::T_NAME, u"a"},
      {',', u""},
      {xjson::scanner::T_STRING, u"b"},
      {xjson::scanner::T_NUMBER_UNIT, u"12px"},
      {xjson::scanner::T_NUMBER, u"0x1f"},
      {xjson::scanner::T_COLOR, u"abc"},
      {xjson::scanner::T_DATE, u"2020-01-02"},
      {xjson::scanner::T_NUMBER, u"-3"},
      {'-', u""},
      {'{', u""},
      {'}', u""},
      {':', u""},
      {';', u""},
      {'=', u""},
      {'.', u""},
      {'/', u""},
      {xjson::scanner::T_STRING, u"x"},
      {xjson::scanner::T_STRING, u"q\tq"},
      {']', u""},
      {xjson::scanner::T_END, u""},
      {xjson::scanner::T_END, u""},
  };
  for (const tok& t : expected) {
    const int k = s.next_token();
    EXPECT_EQ(k, t.kind);
    // Rows with an empty text check the kind alone, since nothing is expected of the token text
    // for punctuation or at the end.
    if (!t.text.empty()) {
      EXPECT_EQ(text(s.token_text()), t.text);
    }
  }
  // Pushed back tokens come again; plain punctuation makes "#" and "("
  // characters and "0d" a number with a unit.
  const std::u16string plain_src = u"#a (b) 0d1";
  xjson::scanner p(sl(plain_src), true);
  EXPECT_EQ(p.next_token(), '#');
  EXPECT_EQ(p.next_token(), xjson::scanner::T_NAME);
  // A push-back takes just the kind of the token, and the following call returns that kind again
  // without moving on to the bracket.
  p.push_back(xjson::scanner::T_NAME);
  EXPECT_EQ(p.next_token(), xjson::scanner::T_NAME);
  EXPECT_EQ(p.next_token(), '(');
  EXPECT_EQ(p.next_token(), xjson::scanner::T_NAME);
  EXPECT_EQ(p.next_token(), ')');
  EXPECT_EQ(p.next_token(), xjson::scanner::T_NUMBER_UNIT);
  EXPECT_EQ(text(p.token_text()), u"0d");
  // With no date form in this mode, d is taken as a unit and the digit after it stays unread. Nine
  // of the ten characters are consumed by then, which is the position checked below.
  EXPECT_EQ(text(p.rest()), u"1");
  int line = -1, pos = -1;
  p.error_position(line, pos);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(pos, 9);
  // "(" followed by nothing but white space ends the text.
  const std::u16string open = u"(   ";
  xjson::scanner o(sl(open), false);
  EXPECT_EQ(o.next_token(), xjson::scanner::T_END);
}

TEST(Json, PathSteps) {
  const std::u16string src = u"a.b[3][\"c d\"]";
  xjson::scanner s(sl(src), false);
  slice<char16_t> out;
  // The first name of a path has the kind T_NAME. Later ones are member steps, whether written as
  // .b or as a quoted name in brackets, and a number in brackets is an index step whose text is
  // its digits.
  EXPECT_EQ(s.next_path_step(out), xjson::scanner::T_NAME);
  EXPECT_EQ(text(out), u"a");
  EXPECT_EQ(s.next_path_step(out), xjson::scanner::T_MEMBER_STEP);
  EXPECT_EQ(text(out), u"b");
  EXPECT_EQ(s.next_path_step(out), xjson::scanner::T_INDEX_STEP);
  EXPECT_EQ(text(out), u"3");
  EXPECT_EQ(s.next_path_step(out), xjson::scanner::T_MEMBER_STEP);
  EXPECT_EQ(text(out), u"c d");
  EXPECT_EQ(s.next_path_step(out), xjson::scanner::T_END);
  // A member name can't start with a digit, an unquoted name can't stand in brackets, and an index
  // needs its closing bracket.
  for (const std::u16string bad : {u".1", u"[x]", u"[3", u"[3,"}) {
    xjson::scanner b(sl(bad), false);
    EXPECT_EQ(b.next_path_step(out), xjson::scanner::T_ERROR) << narrow(bad);
  }
  const std::u16string other = u"{";
  xjson::scanner c(sl(other), false);
  // A character that can't belong to a path is handed back as itself rather than as an error,
  // which lets the caller decide what it means.
  EXPECT_EQ(c.next_path_step(out), '{');
}

// --- the writer ----------------------------------------------------------------------------------
TEST(Json, WriterForms) {
  value m = value::make_map();
  m.set_item(name("a"), value());
  m.set_item(name("b"), value(1));
  // Mode 0 drops a map entry whose value is undefined, since JSON has no word for it, and the
  // first written entry takes no comma. Mode 1 writes the same entry out.
  EXPECT_EQ(emit(m, 0), u"{\r\n\t\"b\"\t:1}");
  EXPECT_EQ(emit(m, 1), u"{\r\n\ta\t:undefined,\r\n\tb\t:1}");
  // The body form loses the braces but keeps the line breaks and the tab that the entries would
  // have inside them.
  EXPECT_EQ(emit(m, 1, true), u"\r\n\ta\t:undefined,\r\n\tb\t:1");
  value nested = value::make_map();
  nested.set_item(name("m"), m);
  nested.set_item(name("l"), arr({value(1), arr({value(2)})}));
  // Map entries gain a tab per level and arrays stay on one line. The closing brace follows the
  // last entry directly, with no line break.
  EXPECT_EQ(emit(nested, 1), u"{\r\n\tm\t:{\r\n\t\ta\t:undefined,\r\n\t\tb\t:1},\r\n\tl\t:[1,[2]]}");
  EXPECT_EQ(emit(value::make_map(), 0), u"{}");

  struct row {
    value v;
    std::u16string json, extended;
  };
  uint32_t flags = 0;
  const tool::date_time d = tool::date_time::parse_iso(tool::make_slice(u"2024-03-01"), flags);
  // A symbol is written bare in mode 1 only if it would be read back as a name, so "3d", "-x" and
  // the empty one get quotes. Dates are quoted in mode 0 and take the 0d prefix in mode 1, and
  // int64 gains its n there. The literal with \x01 is split in two because the b after it would
  // otherwise count as another hexadecimal digit.
  const row rows[] = {
      {value(), u"null", u"undefined"},
      {value::make_null(), u"null", u"null"},
      {value(true), u"true", u"true"},
      {value(-7), u"-7", u"-7"},
      {value(2.5), u"2.5", u"2.5"},
      {value(u"no-repeat", value::string_symbol), u"\"no-repeat\"", u"no-repeat"},
      {value(u"3d", value::string_symbol), u"\"3d\"", u"\"3d\""},
      {value(u"-x", value::string_symbol), u"\"-x\"", u"\"-x\""},
      {value(u"", value::string_symbol), u"\"\"", u"\"\""},
      // Names the reader could not read back bare are quoted.
      {value(u"caf\u00E9", value::string_symbol), u"\"caf\u00E9\"", u"\"caf\u00E9\""},
      {value(u"no-repeat"), u"\"no-repeat\"", u"\"no-repeat\""},
      {value(u"a\x01"
             u"b"),
       u"\"a\\u0001b\"", u"\"a\\u0001b\""},
      {value(u"\"\\/\b\f\n\r\t\x1f\x7f\u00E9"), u"\"\\\"\\\\/\\b\\f\\n\\r\\t\\u001f\x7f\u00E9\"",
       u"\"\\\"\\\\/\\b\\f\\n\\r\\t\\u001f\x7f\u00E9\""},
      {value(u"a.png", value::string_url), u"\"url(a.png)\"", u"\"url(a.png)\""},
      {value(u"p", value::string_selector), u"\"selector(p)\"", u"\"selector(p)\""},
      {value::make_date(d.time(), flags), u"\"2024-03-01\"", u"0d2024-03-01"},
      {value::make_int64(-12), u"-12", u"-12n"},
      {value::make_int64(INT64_MIN), u"-9223372036854775808", u"-9223372036854775808n"},
      {value::make_length(1.5, value::px), u"1.5px", u"1.5px"},
      {value::make_color(0xFF), u"rgb(255,0,0)", u"rgb(255,0,0)"},
      {arr({value(1), value(u"x")}), u"[1,\"x\"]", u"[1,\"x\"]"},
      {value::make_enum(html::enum_def_of<html::float_kind>(), 1), u"left", u"left"},
      // Kinds without text, and empty or non-finite texts, are written as
      // null so that the output stays well-formed.
      {value::make_enum(html::enum_def_of<html::float_kind>(), 9), u"null", u"null"},
      {value::make_color(tool::undefined_color_word), u"null", u"null"},
      {value(std::nan("")), u"null", u"null"},
      {value(INFINITY), u"null", u"null"},
      {value::make_duration(1), u"null", u"null"},
      {value::make_angle(1), u"null", u"null"},
      {value::make_range(1, 2), u"null", u"null"},
      {value::make_bytes(slice<unsigned char>(), 0), u"null", u"null"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(narrow(r.extended));
    EXPECT_EQ(emit(r.v, 0), r.json);
    EXPECT_EQ(emit(r.v, 1), r.extended);
  }

  value fn = value::make_function(ustring(u"f"));
  fn.set_item(name("a"), value());
  fn.set_item(value(), name("solid"));
  fn.set_item(value(2), value(u"t"));
  // Arguments of a function keep the extended style even in mode 0: undefined is written out and
  // names stay bare. An undefined key marks a positional argument, so its value stands without a
  // colon.
  EXPECT_EQ(emit(fn, 0), u"f(a:undefined,solid,2:\"t\")");
  value holder = value::make_map();
  holder.set_item(value(u"k"), value());
  holder.set_item(value(u"z"), value::make_duration(1));
  // Omission applies to undefined values alone. A duration without a unit has no text either, yet
  // its entry stays and is written as null.
  EXPECT_EQ(emit(holder, 0), u"{\r\n\t\"z\"\t:null}");
}

// --- nesting limits ------------------------------------------------------------------------------
TEST(Json, ReaderBoundsTheNesting) {
  const int limit = xjson::max_depth;
  const std::u16string ok = std::u16string(size_t(limit), u'[') + std::u16string(size_t(limit), u']');
  value v = parse(ok);
  int depth = 0;
  // Follows the first element down to the innermost array, which is empty. Leaving by break skips
  // the loop's own increment, so that last level is counted by hand: for "[]" the result is 1.
  for (value* p = &v; p->is_array(); ++depth) {
    if (!p->get_array()->elements.size()) {
      ++depth;
      break;
    }
    p = &p->get_array()->elements[0];
  }
  EXPECT_EQ(depth, limit);
  // The bracket that would open one level too many is itself the reported character, so the
  // position is limit + 1.
  expect_error(std::u16string(size_t(limit + 1), u'['), error_at(0, limit + 1));
  expect_error(std::u16string(size_t(limit) + 1, u'{'), error_at(0, limit + 1));  // maps as keys of maps
  std::u16string maps;
  for (int i = 0; i <= limit; ++i) maps += u"{a:";
  // Each level takes the three characters "{a:". After limit of them, 3 * limit characters have
  // been read, and the next brace is the one refused.
  expect_error(maps, error_at(0, 3 * limit + 1));
  // Far deeper input is an error, not a crash.
  expect_error(std::u16string(200000, u'['), error_at(0, limit + 1));
}

TEST(Json, WriterBoundsTheNesting) {
  value v = value::make_array(0);
  // Wraps the array 600 times, giving 601 levels, which has to exceed max_depth for the cut to
  // happen at all.
  for (int i = 0; i < 600; ++i) {
    value outer = value::make_array(0);
    outer.push(v);
    v = outer;
  }
  const std::u16string out = emit(v, 0);
  size_t opened = 0;
  for (char16_t c : out) opened += c == u'[';
  // The writer opens as many arrays as the limit allows and puts null where the next one would
  // start. The text therefore stays within what the reader accepts, as the parse below confirms.
  EXPECT_EQ(opened, size_t(xjson::max_depth));
  EXPECT_NE(out.find(u"null"), std::u16string::npos);
  int errors = 0;
  xjson::parse(sl(out), false, [&](slice<char16_t>) { ++errors; });
  EXPECT_EQ(errors, 0);
}

// --- round trips ---------------------------------------------------------------------------------
namespace {

// Random values whose extended text reads back as the same value.
class generator {
 public:
  explicit generator(uint32_t seed) : rng(seed) {}

  // Gives 0 to n - 1, so n must be above zero.
  int pick(int n) { return int(rng() % uint32_t(n)); }

  std::u16string any_text() {
    std::u16string s;
    const int n = pick(12);
    for (int i = 0; i < n; ++i) {
      switch (pick(6)) {
        case 0: s += char16_t(pick(0x20)); break;  // controls, NUL included
        // The index bound is the number of characters in the literal, seven here, and must follow
        // it when the literal changes.
        case 1: s += u"\"\\/'()#"[pick(7)]; break;
        // Covers 0x80 up to 0xD7FF and stops short of the surrogates, which would otherwise turn
        // up as unintended halves of pairs.
        case 2: s += char16_t(0x80 + pick(0xD800 - 0x80)); break;
        case 3: s += u"\U0001F600"; break;
        case 4: s += char16_t(0xDC00 + pick(0x400)); break;  // a lone low surrogate
        default: s += char16_t(u'a' + pick(26)); break;
      }
    }
    return s;
  }
  std::u16string name_text() {
    static const char16_t first[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static const char16_t rest[] = u"abcxyzABZ019_-";
    // The bounds 53 and 14 are the lengths of the two tables. Digits and the dash appear in the
    // second table alone, because a bare name can't begin with them.
    std::u16string s(1, first[pick(53)]);
    const int n = pick(8);
    for (int i = 0; i < n; ++i) s += rest[pick(14)];
    if (s == u"true" || s == u"false" || s == u"null" || s == u"undefined") s += u"_";
    return s;
  }
  value date() {
    static const char16_t* const forms[] = {u"%04d-%02d-%02d", u"%04d-%02d-%02dT%02d:%02d",
                                            u"%04d-%02d-%02dT%02d:%02d:%02d", u"%04d-%02d-%02dT%02d:%02d:%02dZ"};
    const ustring t =
        ustring::format(forms[pick(4)], 1601 + pick(800), 1 + pick(12), 1 + pick(28), pick(24), pick(60), pick(60));
    uint32_t flags = 0;
    // The value is made by parsing the text just formatted, so its flags describe exactly the
    // parts that form contains.
    const tool::date_time d = tool::date_time::parse_iso(t.chars(), flags);
    return value::make_date(d.time(), flags);
  }
  value length() {
    static const uint32_t units[] = {value::em,
                                     value::ex,
                                     value::pr,
                                     value::sp,
                                     value::px,
                                     value::in,
                                     value::cm,
                                     value::mm,
                                     value::pt,
                                     value::pc,
                                     value::dip,
                                     value::pr_view_width,
                                     value::pr_view_height,
                                     value::pr_view_min,
                                     value::pr_view_max,
                                     value::rem,
                                     value::ppx,
                                     value::ch};
    // The payload is set directly, from -10000000 to 10000000, and so isn't rounded by a
    // conversion from double. Going through int64_t extends the sign over the whole word, which
    // same() compares in full. The 18 must match the table's size.
    return value::make_raw(value::t_length, units[pick(18)], uint64_t(int64_t(pick(20000001) - 10000000)));
  }
  // A map key unique within its map: it ends with a letter given by i.
  value key(int i) {
    // Two different i give different last letters, so name keys and quoted keys can't collide even
    // though equal texts count as the same key. A collision would replace an earlier entry and
    // shrink the map.
    const std::u16string suffix(1, char16_t(u'A' + i));
    switch (pick(3)) {
      case 0: return value(ustring(sl(name_text() + suffix)), value::string_symbol);
      case 1: return value(ustring(sl(any_text() + suffix)));
      default: return value(i);
    }
  }

  // plain: only what JSON itself has (for the cross-check with Python).
  value make(int depth, bool plain) {
    const int kinds = plain ? 8 : 12;
    // Beyond depth 3 the choice is limited to the first six cases, which are all scalars, and this
    // is what ends the recursion. The order of the cases therefore matters: scalars JSON knows,
    // then containers, then kinds without a JSON form.
    switch (depth > 3 ? pick(6) : pick(kinds)) {
      case 0: return value::make_null();
      case 1: return value(pick(2) == 1);
      case 2: return value(int(rng()));
      // Dividing by 64 gives a fraction that binary holds exactly and that needs at most six
      // decimals, 1/64 being 0.015625, so the text loses nothing.
      case 3: return value(double(int(rng() % 2000001) - 1000000) / 64.0);
      case 4: return value(ustring(sl(plain ? plain_text() : any_text())));
      case 5:
        // Without the n suffix the reader returns int64 just for 2147483648 to 4294967295. A
        // smaller number would come back as int and a larger one as double, and the kinds would
        // differ.
        if (plain) return value::make_int64(int64_t(2147483648ll + pick(0x7FFFFFFF)));
        return value::make_int64(int64_t((uint64_t(rng()) << 32) | rng()));
      case 6: {
        value a = value::make_array(0);
        const int n = pick(5);
        for (int i = 0; i < n; ++i) a.push(make(depth + 1, plain));
        return a;
      }
      case 7: {
        value m = value::make_map();
        const int n = pick(8);
        for (int i = 0; i < n; ++i) {
          // JSON allows nothing but strings as keys, so the plain form never uses the integer or
          // name keys that key() may return.
          const value k = plain ? value(ustring(sl(plain_text() + std::u16string(1, char16_t(u'A' + i))))) : key(i);
          m.set_item(k, make(depth + 1, plain));
        }
        return m;
      }
      case 8: return value();
      case 9: return value(ustring(sl(name_text())), value::string_symbol);
      case 10: return date();
      default: return length();
    }
  }

  // Text without lone surrogates (it crosses to Python as UTF-8).
  std::u16string plain_text() {
    std::u16string s;
    const int n = pick(10);
    for (int i = 0; i < n; ++i) {
      switch (pick(5)) {
        // Starts at 1 and so leaves out NUL, unlike the first case in any_text.
        case 0: s += char16_t(1 + pick(0x1F)); break;
        case 1: s += u"\"\\/'"[pick(4)]; break;
        case 2: s += char16_t(0x80 + pick(0xD800 - 0x80)); break;
        case 3: s += u"\U0001F600"; break;
        default: s += char16_t(u'a' + pick(26)); break;
      }
    }
    return s;
  }

  // The standard fixes the sequence of this engine for a given seed, and pick() reduces it by
  // plain modulo rather than through a library distribution.
  std::mt19937 rng;
};

}  // namespace

// Keys (and short strings) that recur share one block, counted exactly:
// once the reading is over, the block's count is the number of values that
// hold it, whatever was released meanwhile.
TEST(Json, RecurringStringsShareCountedBlocks) {
  const int records = 3000;  // more than one batch of references
  std::u16string doc = u"[";
  for (int i = 0; i < records; ++i) {
    if (i) doc += u",";
    // "k" recurs in every record, twice ("k" then a duplicate that replaces
    // it), the value "on" recurs, the key "u" only in every 7th record.
    doc += u"{\"k\":1,\"v\":\"on\",\"k\":" + std::u16string(1, char16_t(u'0' + i % 10)) +
           (i % 7 ? u"" : u",\"u\":\"on\"") + u"}";
  }
  doc += u"]";
  value v = parse(doc);
  const tool::array<value>& items = v.get_array()->elements;
  ASSERT_EQ(items.size(), records);
  const value& k0 = items[0].get_map()->params.key(0);
  // The duplicate "k" keeps its first place in the map, so "v" is the entry at index 1. Both
  // references point into v and must not be used once v is released below.
  const value& on0 = items[0].get_map()->params.value(1);
  ASSERT_TRUE(k0.is_string());
  ASSERT_TRUE(on0.is_string());
  EXPECT_EQ(text(k0.get_string()), u"k");
  EXPECT_EQ(items[records - 1]["k"], value(char16_t(u'0' + (records - 1) % 10) - u'0'));
  int on_holders = 0;
  // Records whose number divides by 7 hold "on" twice. There are 429 of them among 3000, which
  // makes 3429 holders.
  for (int i = 0; i < records; ++i) on_holders += i % 7 ? 1 : 2;
  // One reference for each record, though the text names the key twice: the duplicate's reference
  // has been given back, and the reader keeps none for itself.
  EXPECT_EQ(ustring::ref_count_of(k0._str()), records);
  EXPECT_EQ(ustring::ref_count_of(on0._str()), on_holders);
  EXPECT_EQ(items[records - 1].get_map()->params.key(0)._str(), k0._str());
  // Letting go of the records one by one frees the shared blocks with the
  // last one (the sanitizers see any early or missing free).
  value copy = items[1];
  v = value();
  EXPECT_EQ(text(copy.get_map()->params.key(0).get_string()), u"k");
  // With v gone, the key in the copied record is the last holder of the block.
  EXPECT_EQ(ustring::ref_count_of(copy.get_map()->params.key(0)._str()), 1);
}

// A reading started from the error callback of another one, and readings
// on several threads at once, each get their own stack.
TEST(Json, NestedAndConcurrentReadings) {
  std::u16string inner_text;
  value inner;
  // The text ends inside the map after 13 characters, which is the position reported. The callback
  // runs while this reading is still under way, so the inner one must not disturb its state.
  const value outer = xjson::parse(sl(u"[1, [2, {a: 3"), false, [&](slice<char16_t> message) {
    inner_text = text(message);
    inner = parse(u"[4, {b: [5, 6]}, 7]");
  });
  EXPECT_TRUE(outer.is_undefined());
  EXPECT_EQ(inner_text, u"JSON parsing error in line 0 at 13 position");
  ustring out;
  xjson::emit(out, inner);
  // The entry has two tabs because the surrounding array counts as a level, although it breaks no
  // lines itself.
  EXPECT_EQ(text(out), u"[4,{\r\n\t\t\"b\"\t:[5,6]},7]");

  std::vector<std::thread> threads;
  // Sized before the threads start and not resized later. Each thread writes just its own element,
  // so no lock is needed, and the joins below come before the results are read.
  std::vector<std::u16string> results(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &results] {
      for (int i = 0; i < 200; ++i) {
        ustring o;
        xjson::emit(o, parse(u"{x: [" + std::u16string(1, char16_t(u'0' + t)) + u", \"s\"], y: {z: 1}}"), 1);
        results[t] = text(o);
      }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    EXPECT_EQ(results[t],
              u"{\r\n\tx\t:[" + std::u16string(1, char16_t(u'0' + t)) + u",\"s\"],\r\n\ty\t:{\r\n\t\tz\t:1}}");
}

// Indentation deeper than the writer's buffer still comes out whole.
TEST(Json, WriterIndentsBeyondItsBuffer) {
  value m = value::make_map();
  m.set_item(name("a"), value(1));
  m.set_item(name("b"), value(u"t"));
  // The levels run from none to far beyond the buffer, with three neighbouring values in between
  // to catch a mistake of one at the boundary.
  for (uint32_t level : {0u, 5u, 1019u, 1020u, 1021u, 3000u}) {
    tool::array<char16_t> out;
    {
      // The inner scope ends the emitter before the output is looked at.
      xjson::emitter e(1, out);
      // Setting the level directly simulates a deeply nested position without building that many
      // maps. Entries are written one level further in, hence level + 1 tabs below.
      e.level = level;
      e.write_value(m);
    }
    const std::u16string tabs(level + 1, u'\t');
    EXPECT_EQ(text(slice<char16_t>(out)), u"{\r\n" + tabs + u"a\t:1,\r\n" + tabs + u"b\t:\"t\"}") << level;
  }
}

// Colons and separators read the same whether they follow the token before
// them directly or after white space or a comment, and a misplaced one is
// reported where it stands.
TEST(Json, SeparatorsWithAndWithoutSpace) {
  const std::u16string forms[] = {
      u"{a:[1,2;3],b:{c:4},d:x y}",
      u"{ a : [ 1 , 2 ; 3 ] , b : { c : 4 } , d : x y }",
      u"{a/*c*/:[1/*c*/,2//c\n;3]//c\n,b:{c:4}\n,d:x y,}",
      u"{a:[1,2;3,],b:{c:4;};d:x y;}",
  };
  ustring first;
  for (const std::u16string& f : forms) {
    SCOPED_TRACE(narrow(f));
    ustring out;
    xjson::emit(out, parse(f), 1);
    // The first form sets the reference for the others. The check against a literal after the loop
    // makes sure that this reference is itself right.
    if (first.is_empty()) first = out;
    EXPECT_EQ(text(out), text(first));
  }
  EXPECT_EQ(text(first), u"{\r\n\ta\t:[1,2,3],\r\n\tb\t:{\r\n\t\tc\t:4},\r\n\td\t:[x,y]}");
  expect_error(u"{a:1]", error_at(0, 5));
  // One blank more than in the line above moves the bracket from the fifth to the sixth character.
  expect_error(u"{a:1 ]", error_at(0, 6));
  expect_error(u"[1:2]", error_at(0, 3));
  expect_error(u"[1 :2]", error_at(0, 4));
  expect_error(u"{a,1}", error_at(0, 3));
  expect_error(u"{a :,1}", error_at(0, 7));  // an empty item, then key 1 without a colon
}

TEST(Json, ExtendedRoundTrips) {
  generator g(20240301);
  for (int i = 0; i < 400; ++i) {
    const value v = g.make(0, false);
    const std::u16string text1 = emit(v, 1);
    int errors = 0;
    // Errors are counted apart from the comparison, because a failed reading returns undefined,
    // which is also a value the generator can produce.
    const value back = xjson::parse(sl(text1), false, [&](slice<char16_t>) { ++errors; });
    ASSERT_EQ(errors, 0) << narrow(text1);
    ASSERT_TRUE(same(back, v)) << narrow(text1);
    // Writing the value again must give the same text, which also catches differences that same()
    // doesn't look at.
    EXPECT_EQ(emit(back, 1), text1);
  }
  // A map written as a map body reads back with the map-body form.
  for (int i = 0; i < 50; ++i) {
    // Starting at depth 3 still allows a map but makes its entries scalars. About one draw in
    // twelve is a map, so roughly four of the fifty are checked.
    value m = g.make(3, false);
    if (!m.is_map()) continue;
    const value back = parse(emit(m, 1, true), true);
    EXPECT_TRUE(same(back, m));
  }
}

TEST(Json, KindsWithoutLiteralsStayReadable) {
  value fn = value::make_function(ustring(u"calc"));
  fn.set_item(name("w"), value::make_length(50, value::pr));
  class proxy : public tool::object_proxy {
   public:
    // The writer puts the value delivered here in place of the proxy, which is why the expected
    // text below ends in an array.
    bool isolate(value& out) override {
      out = arr({value(1), value(u"p")});
      return true;
    }
  };
  tool::handle<proxy> p(new proxy());
  const unsigned char bytes[] = {1, 2};
  const value items[] = {
      fn,
      value::make_color(0x7F0000FFull),
      value::make_enum(html::enum_def_of<html::float_kind>(), 2),
      value::make_bytes(slice<unsigned char>(bytes, 2), 0),
      value::make_range(1, 5),
      value::make_duration(1.5),
      value::make_angle(2),
      value::make_object_proxy(p, 1),
  };
  value m = value::make_map();
  value a = value::make_array(0);
  for (int i = 0; i < int(sizeof items / sizeof items[0]); ++i) {
    m.set_item(value(i), items[i]);
    a.push(items[i]);
  }
  for (const value& v : {m, a}) {
    for (uint32_t mode : {0u, 1u}) {
      const std::u16string out = emit(v, mode);
      int errors = 0;
      const value back = xjson::parse(sl(out), false, [&](slice<char16_t>) { ++errors; });
      EXPECT_EQ(errors, 0) << narrow(out);
      // Just the outer kind is compared. Several items are written as null or in another form and
      // can't come back as what they were.
      EXPECT_EQ(back.type(), v.type());
    }
  }
  // Follows the order of items. The colour's top byte 0x7F is a transparency of 127, so the alpha
  // is 128 of 255, written as 50%.
  EXPECT_EQ(emit(a, 0), u"[calc(w:50%),rgba(255,0,0,50%),right,null,null,null,null,[1,\"p\"]]");
}

// --- the cross-check with Python's json module ----------------------------------------------------
TEST(Json, AgreesWithPythonJson) {
  // The command fails if either the interpreter or its json module is absent, and the test is then
  // skipped instead of failed.
  if (std::system("python3 -c 'import json' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
  const char* tmp = std::getenv("TMPDIR");
  std::string dir_template = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin_json_XXXXXX";
  // mkdtemp replaces the X characters in place and returns a pointer into the same buffer, so
  // dir_template must stay alive and unchanged until the directory is removed.
  const char* dir = mkdtemp(dir_template.data());
  ASSERT_NE(dir, nullptr);
  const std::string ours = std::string(dir) + "/ours.json";
  const std::string theirs = std::string(dir) + "/theirs.json";
  const std::string script = std::string(dir) + "/check.py";

  generator g(77);
  value docs = value::make_array(0);
  for (int i = 0; i < 300; ++i) docs.push(g.make(0, true));
  // Strings that exercise every escape and the astral plane.
  docs.push(value(u"\"\\/\b\f\n\r\t\x01\x1f\x7f\u00E9\u2028\U0001F600"));
  const std::u16string text1 = emit(docs, 0);
  {
    // The block closes the stream, which writes out its buffer before Python opens the file. The
    // script below is written in the same way.
    std::ofstream f(ours, std::ios::binary);
    f << narrow(text1);
  }
  {
    std::ofstream f(script);
    f << "import json, sys\n"
         "docs = json.load(open(sys.argv[1], encoding='utf-8'))\n"
         "json.dump(docs, open(sys.argv[2], 'w', encoding='utf-8'), ensure_ascii=True)\n";
  }
  const std::string cmd = "python3 " + script + " " + ours + " " + theirs;
  // An exception in the script, such as a decoding error in json.load, gives a nonzero exit status
  // and stops the test here.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "Python rejected the writer's JSON";
  std::ifstream in(theirs, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string py = buf.str();
  const ustring wide = tool::utf8_to_ustring(slice<char>(py.data(), uint32_t(py.size())));
  int errors = 0;
  const value back = xjson::parse(wide.chars(), false, [&](slice<char16_t>) { ++errors; });
  ASSERT_EQ(errors, 0);
  // Order counts in this comparison. It holds because Python's dictionaries keep insertion order,
  // and because the suffixed keys leave no duplicates to merge.
  EXPECT_TRUE(same(back, docs));
  std::remove(ours.c_str());
  std::remove(theirs.c_str());
  std::remove(script.c_str());
  // rmdir removes an empty directory only, so the three files have to go first.
  rmdir(dir);
}
