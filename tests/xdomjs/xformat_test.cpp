// The console formatter over script values: the conversion syntax, values
// that are missing or not numbers, widths from values, JSON and escaped
// text, and values left over.
#include "engine/xdomjs/xformat.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xjs_errors.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

// Formats `fmt` (its whole length, NUL characters included) with the
// elements of the script array `values`.
std::string formatted(dravin_test::test_host& host, const std::u16string& fmt, const char* values) {
  dravin_test::script_values v = dravin_test::values_of(host.context, values);
  tool::ustring out;
  host.format(out, tool::slice<char16_t>(fmt.data(), uint32_t(fmt.size())), v.argc(), v.argv.data());
  return tool::to_utf8(out.chars()).c_str();
}

TEST(Format, ConversionsAndTheirValues) {
  dravin_test::test_host host;
  const struct {
    std::u16string fmt;
    const char* values;
    const char* expected;
  } cases[] = {
      {u"a%%b", "[]", "a%b"},
      {u"a%5%b", "[]", "ab"},                     // a "%" after digits ends the conversion silently
      {u"a%", "[]", "a"},                         // a "%" at the very end is dropped
      {std::u16string(u"a%\0b", 4), "[]", "ab"},  // NUL inside a conversion ends only it
      {std::u16string(u"a\0b", 3), "[]", "a"},    // NUL in plain text ends the format
      {u"%d|%5d|%05d", "[42, 42, 42]", "42|   42|00042"},
      {u"%*d", "[5, 42]", "   42"},
      {u"%.*f", "[0, 3.14159]", "3.1"},  // a width or precision from a value is at least 1
      {u"%-5d", "[42]", "%-5d 42"},      // flags are not part of the syntax
      {u"%ld", "[42]", "%ld 42"},        // nor are size letters: "d" follows as text
      {u"%d,%d,%d", "[undefined]", "<NaN>,<NaN>,<NaN>"},
      {u"%d", "[-2147483648]", "<NaN>"},
      {u"%d/%d/%x/%u", "['12', 3.7, -1, -1]", "12/3/ffffffff/4294967295"},
      {u"%f|%f", "[Infinity]", "<NaN>|#NAN"},  // +Infinity marks no number; a missing value is NaN
      {u"%c%C|%b|", "[65, 200, 5]", "A?||"},
      {u"%10s", "['abc']", "abc"},
      {u"%S", "['<&\\n']", "&lt;&amp;&#10;"},
      {u"%v", "[{a: 1}]", "{\"a\":1}"},
      {u"%V", "[{a: 1}]", "{\n  \"a\": 1\n}"},
      {u"%v|%v", "[(() => { const o = {}; o.o = o; return o })(), undefined]", "[object]|undefined"},
      {u"a", "[1, 'b']", "a 1 b"},  // values left over follow after one space
      {u"", "[1]", "1"},
      {u"%s", "[1, 2]", "1 2"},
  };
  for (const auto& t : cases)
    EXPECT_EQ(formatted(host, t.fmt, t.values), t.expected)
        << tool::to_utf8(tool::slice<char16_t>(t.fmt.data(), uint32_t(t.fmt.size()))).c_str();
  // A "*" value that is no integer is the one failure.
  EXPECT_THROW(formatted(host, u"%*d", "[Symbol(), 1]"), dvjs::om::type_error);
}

TEST(Format, HtmlEscapeCoversEveryMarkupCharacter) {
  tool::array<char16_t> out;
  const std::u16string text = u"\"&'<>\t\x1f\xd800z";
  dvjs::html_escape(out, tool::slice<char16_t>(text.data(), uint32_t(text.size())));
  EXPECT_EQ(std::u16string(out.head(), out.size()), u"&quot;&amp;&apos;&lt;&gt;&#9;&#31;\xd800z");
}

}  // namespace
