// printf and scanf for scripts: printf beside the console formatter on the
// points where they differ, the bound on widths both share, strict
// conversions, and what scanf reads.
#include "engine/xdomjs/globals/xprintf.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xformat.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

using dravin_test::test_host;

std::string utf8(const tool::ustring& s) { return tool::to_utf8(s.chars()).c_str(); }

// printf of the format with the elements of the script array.
std::string printed(test_host& host, const char16_t* fmt, const char* values) {
  dravin_test::script_values v = dravin_test::values_of(host.context, values);
  tool::array<dvjs::hvalue> args;
  for (auto& h : v.held) args.push(h);
  try {
    return utf8(dvjs::printf(host, tool::ustring(fmt), args));
  } catch (dvjs::om::error& e) {
    return std::string("error: ") + e.what();
  }
}

std::string console(test_host& host, const char16_t* fmt, const char* values) {
  dravin_test::script_values v = dravin_test::values_of(host.context, values);
  tool::ustring out;
  const tool::ustring f(fmt);
  host.format(out, f.chars(), v.argc(), v.argv.data());
  return utf8(out);
}

TEST(Printf, DiffersFromTheConsoleFormatterWhereItShould) {
  test_host host;
  const struct {
    const char16_t* fmt;
    const char* values;
    const char* printf;   // dvjs::printf
    const char* console;  // xcontext::format on the same input
  } cases[] = {
      {u"%5s", "['ab']", "   ab", "ab"},  // width applies to text only here
      {u"%*d", "[0, 7]", "7", "7"},       // "*" taken as given (%0d)
      {u"%*d", "[-4, 7]", "7   ", "7"},   // a negative width stays (left-aligned), not raised to 1
      {u"%d", "[undefined]", "0", "<NaN>"},
      {u"%d", "[-2147483648]", "-2147483648", "<NaN>"},
      {u"%C", "[200]", "\xc3\x88", "?"},  // the low 16 bits, like %c
      {u"a", "[1, 2]", "a", "a 1 2"},     // left-over values are dropped
      {u"%f", "[Infinity]", "#INF", "<NaN>"},
      {u"%-5d", "[42]", "%-5d", "%-5d 42"},  // flags end the conversion in both
      {u"a%%b%", "[]", "a%b", "a%b"},
      {u"%v|%s", "[{a: 1}, 'x']", "{\"a\":1}|x", "{\"a\":1}|x"},
      {u"%S", "['<&>']", "&lt;&amp;&gt;", "&lt;&amp;&gt;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printed(host, c.fmt, c.values), c.printf) << utf8(tool::ustring(c.fmt)) << " " << c.values;
    EXPECT_EQ(console(host, c.fmt, c.values), c.console) << utf8(tool::ustring(c.fmt)) << " " << c.values;
  }
}

TEST(Printf, ConversionsAreStrict) {
  test_host host;
  const struct {
    const char16_t* fmt;
    const char* values;
    const char* expected;
  } cases[] = {
      {u"%d", "[{valueOf() { throw 1 }}]", "error: int expected"},
      {u"%f", "[{valueOf() { throw 1 }}]", "error: number expected"},
      {u"%*d", "[{valueOf() { throw 1 }}, 1]", "error: int expected"},
      {u"%d", "[]", "0"},  // a missing argument converts like the empty value
  };
  for (const auto& c : cases) EXPECT_EQ(printed(host, c.fmt, c.values), c.expected) << c.values;
}

TEST(Printf, WidthsAreBoundedInBothFormatters) {
  test_host host;
  // a width far beyond the limit formats at the limit, not at its own size
  const char16_t* formats[] = {u"%999999999d", u"%*d", u"%0999999999d"};
  const char* values[] = {"[1]", "[999999999, 1]", "[1]"};
  for (int i = 0; i < 3; ++i) {
    const std::string p = printed(host, formats[i], values[i]);
    const std::string c = console(host, formats[i], values[i]);
    EXPECT_LE(p.size(), size_t(dvjs::format_field_limit + 2)) << values[i];
    EXPECT_GE(p.size(), size_t(dvjs::format_field_limit)) << values[i];
    EXPECT_EQ(c.size(), p.size()) << values[i];
  }
  EXPECT_LE(printed(host, u"%.999999999f", "[1]").size(), size_t(dvjs::format_field_limit + 2));
  const struct {
    const char16_t* conv;
    const char* bounded;
  } convs[] = {
      {u"%05.2f", "%05.2f"},  // small ones stay as written
      {u"%4097.4097f", "%4096.4096f"},
      {u"%04097d", "%04096d"},  // the zero-fill flag stays
  };
  for (const auto& c : convs) EXPECT_EQ(utf8(dvjs::bounded_conversion(tool::ustring(c.conv))), c.bounded);
}

TEST(Scanf, ReadsValuesInFormatOrder) {
  test_host host;
  const struct {
    const char16_t* fmt;
    const char16_t* text;
    const char* expected;  // JSON of the values read
  } cases[] = {
      {u"%d %s", u"12 abc", "[12,\"abc\"]"},
      {u"%d,%d", u"1;2", "[1]"},  // stops where the text stops matching
      {u"%f", u"2.5", "[2.5]"},
      {u"%lf", u"2.1", "[2.1]"},
      {u"%5c", u"abcdefg", "[\"abcde\"]"},
      {u"%*d %d", u"1 2", "[2]"},  // suppressed conversions store nothing
      {u"", u"1", "[]"},
  };
  for (const auto& c : cases) {
    tool::array<dvjs::hvalue> got = dvjs::scan(host, tool::ustring(c.fmt), tool::ustring(c.text));
    std::string json = "[";
    for (int i = 0; i < got.size(); ++i) {
      tool::ustring t;
      host.to_json(t, got[i], 0);
      json += (i ? "," : "") + utf8(t);
    }
    EXPECT_EQ(json + "]", c.expected) << utf8(tool::ustring(c.fmt));
  }
  // without "l" a number passes through single precision
  tool::array<dvjs::hvalue> f = dvjs::scan(host, tool::ustring(u"%f"), tool::ustring(u"2.1"));
  double d = 0;
  ASSERT_EQ(f.size(), 1);
  JS_ToFloat64(host.context, &d, f[0]);
  EXPECT_EQ(d, double(2.1f));
}

}  // namespace
