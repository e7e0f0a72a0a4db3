// Reading values: the shapes of declaration value lists, the generic
// readers of at-rules and function arguments, constants, calc(), and the
// value helpers.
#include "engine/html/css/html_css_values.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/css_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::dump;
using tool::value;

class CssValues : public ::testing::Test {
 protected:
  void SetUp() override {
    html::names_and_styles_init(true);
    bag->define_const(tool::ustring(u"one"), value(1), tool::string());
    const value pair[] = {value(tool::ustring(u"x"), 0xFFFF), value(tool::ustring(u"y"), 0xFFFF)};
    bag->define_const(tool::ustring(u"pair"), tool::slice<value>(pair), tool::string());
  }

  // The declaration reader: the list, with "!" first when important was
  // read, or "FAIL" and what follows in the stream.
  std::string list(const std::u16string& text, int mode = 0) {
    html::selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string("t.css"), 1);
    tool::array<value> out;
    uint8_t important = 0;
    if (!html::parse_value_list(nullptr, base, s, out, important, bag, mode)) return "FAIL" + rest(s);
    return (important ? "!" : "") + dump(out) + rest(s);
  }
  std::string one(const std::u16string& text) {
    html::selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string("t.css"), 1);
    value out;
    if (!html::read_value(nullptr, base, s, out)) return "FAIL";
    return dump(out);
  }
  std::string statement(const std::u16string& text, bool attribute = false) {
    html::selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string("t.css"), 1);
    value out;
    const bool ok = attribute ? html::read_attribute_values(nullptr, base, s, out, bag)
                              : html::read_statement_values(nullptr, base, s, out, bag);
    return (ok ? "" : "FAIL ") + dump(out) + rest(s);
  }
  // What the stream holds after the reader, as " |text".
  static std::string rest(html::selector_source& s) {
    const tool::slice<char16_t> r = tool::trim_left(tool::slice<char16_t>(s.position(), s.text_end()));
    return r.length ? " |" + dravin_test::u8(r) : "";
  }

  tool::handle<html::style_bag> bag = new html::style_bag;
  tool::string base{"file:///app/css/main.css"};
};

TEST_F(CssValues, DeclarationListShapes) {
  struct row {
    const char16_t* text;
    const char* expected;
  } rows[] = {
      // Comma groups: units 0 before a comma, units 1 for the last; without
      // commas a plain list.
      {u"a, b c", "[a]0 [b c]1"},
      {u"b c", "b c"},
      {u"a, b c", "[a]0 [b c]1"},
      // Slash pairs.
      {u"12px/1.5 arial", "[12px 1.5]3 arial"},
      {u"1px / 2px / 3px", "[[1px 2px]3 3px]3"},
      // A slash with nothing before it ends the list there.
      {u"/ x", " |x"},
      // Keywords: exact case for none, inherit, auto; currentcolor in any case.
      {u"none inherit auto NONE CurrentColor", "<none> <inherit> <auto> NONE currentcolor()"},
      {u"red #fff transparent thin min-content", "#ff0000ff #ffffffff #ffffff00 <thin> <min-content>"},
      {u"'text' selector(li) library( lib ) path(M0 0) icon(a)", "\"text\" \"li\" lib(lib) path(M0 0) icon(a)"},
      // Numbers.
      {u"010 -5 1.5 2* * 50% 300dpi", "10 -5 1.5 2* 1* 50% 300u1"},
      {u"10s 10ms", "10s 0.01s"},
      // url() is made absolute against the sheet.
      {u"url(img/a.png) url('/b.png') url(data:x)", "url(file:///app/css/img/a.png) url(file:///b.png) url(data:x)"},
      // Functions, calc(), the important mark; the reader stops at ";" and "}".
      {u"f(1, a b) calc(1 + 2) !important; next", "!f(1, [a b]1) calc |; next"},
      {u"a } b", "a |} b"},
      // Constants: a list constant spreads its items.
      {u"@one @pair z @none", "1 x y z"},
      // A top-level angle fails the declaration, which is skipped.
      {u"45deg x; next", "FAIL |next"},
      {u"a ) b; next", "FAIL |next"},
      {u"a { b } c", "FAIL |} c"},
      // The value after a slash may not be the important mark.
      {u"a / !important", "FAIL"},
  };
  for (const row& r : rows) EXPECT_EQ(list(r.text), r.expected) << dravin_test::u8(r.text);
  // List mode: the whole list is one last group.
  EXPECT_EQ(list(u"a b", 2), "[a b]1");
  EXPECT_EQ(list(u"a, b", 2), "[a]0 [b]1");
}

TEST_F(CssValues, ConstantSpreadIsBounded) {
  std::u16string text;
  for (int i = 0; i < 32; ++i) text += u"a ";
  text += u"@one b";
  dravin_test::report_recorder reports;
  // The 33rd item would come from a constant: it is dropped with a report.
  std::string expected;
  for (int i = 0; i < 32; ++i) expected += "a ";
  EXPECT_EQ(list(text), expected + "b");
  EXPECT_TRUE(reports.only("false"));
}

TEST_F(CssValues, GenericReader) {
  struct row {
    const char16_t* text;
    const char* expected;
  } rows[] = {
      {u"45deg", "0.785398rad"},
      {u"100grad", "1.5708rad"},
      {u"0.5turn", "3.14159rad"},
      {u"1rad", "1rad"},
      {u"250ms", "0.25s"},
      {u"2s", "2s"},
      // Integers past 32 bits saturate with their sign kept (past 64 bits
      // they wrapped: 2^64-1 read as -1, 2^63 as the least int).
      {u"12", "12"},
      {u"4294967296", "2147483647"},
      {u"9223372036854775808", "2147483647"},
      {u"18446744073709551615", "2147483647"},
      {u"-9223372036854775809", "-2147483648"},
      {u"true", "true"},
      {u"false", "false"},
      {u"null", "null"},
      // "none" and "inherit" are colours here.
      {u"none", "#ffffff00"},
      {u"inherit", "inherit-color"},
      {u"thin", "<thin>"},
      {u"word", "\"word\""},
      {u"#abc", "#aabbccff"},
      {u"rgb(1,2,3)", "rgb(1, 2, 3)"},
      // Function arguments: groups, slash pairs and named arguments.
      {u"f(a b, c / d, key: 5px)", "f([a b]1, [c d]3, key=5px)"},
      // A function needs three characters from its "(" on.
      {u"f() x", "f()"},
      {u"f()", "\"f\""},
      {u"f(--v, none, thin)", "f(--v, <none>, 9u6)"},
      {u"f(ab", "FAIL"},
      {u"calc(1)", "FAIL"},
      {u"!important", "FAIL"},
      {u"@missing", "FAIL"},
  };
  for (const row& r : rows) EXPECT_EQ(one(r.text), r.expected) << dravin_test::u8(r.text);
}

TEST_F(CssValues, StatementReaders) {
  struct row {
    const char16_t* text;
    bool attribute;
    const char* expected;
  } rows[] = {
      {u"none red foo 1px;", false, "[<none> #ff0000ff foo 1px]4"},
      {u"inherit", false, "inherit-color"},
      // A colour token that is no colour is kept as text.
      {u"#12345 x", false, "[\"#12345\" x]4"},
      // A constant replaces what was read before it.
      {u"1px @one 2px;", false, "[1 2px]4"},
      {u"1px @pair 2px;", false, "[x y 2px]4"},
      {u"@missing 2px;", false, "2px"},
      {u"a) rest", false, "a |) rest"},
      {u"a, b; next", false, "FAIL a |next"},
      {u"a calc(1); next", false, "FAIL a |next"},
      // A hash that is no colour fails its statement, not the next one.
      {u"#00; next", false, "FAIL undefined |next"},
      {u"#00fg00; next", false, "FAIL undefined |next"},
      // The attribute form: the end of the text fails, a constant ends it,
      // angles fail.
      {u"a", true, "FAIL a"},
      {u"a;", true, "a"},
      {u"a @one b;", true, "1 |b;"},
      {u"45deg;", true, "FAIL undefined"},
      {u"45deg;", false, "0.785398rad"},
  };
  for (const row& r : rows) EXPECT_EQ(statement(r.text, r.attribute), r.expected) << dravin_test::u8(r.text);
  // The constant's own array is not changed by the items appended after it.
  EXPECT_EQ(statement(u"@pair z;"), "[x y z]4");
  value c;
  bag->get_const(c, tool::make_slice(u"pair"));
  EXPECT_EQ(dump(c), "[x y]4");
}

TEST_F(CssValues, CalcCompilesOrReports) {
  dravin_test::debug_capture out;
  EXPECT_EQ(list(u"calc(100% - 10px)"), "calc");
  EXPECT_TRUE(out.lines.empty());
  // A syntax error prints one line with the source and the line where the
  // calc() began, and the declaration fails.
  EXPECT_EQ(list(u"\n\ncalc(1 + ) x; next"), "FAIL |next");
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0], "1 2 unexpected token '<eof>' at (file:///app/css/main.css(3)");
}

TEST_F(CssValues, DeepNestingIsBounded) {
  std::u16string functions, slashes(u"f(");
  for (int i = 0; i < 100000; ++i) functions += u"f(";
  for (int i = 0; i < 100000; ++i) slashes += u"a/";
  EXPECT_EQ(list(functions + u"; next"), "FAIL |next");
  EXPECT_EQ(one(slashes + u"a)"), "FAIL");
  // Nesting within the bound reads.
  EXPECT_EQ(one(u"f(g(h(1)))"), "f(g(h(1)))");
}

TEST_F(CssValues, NamesAndReferences) {
  struct row {
    const char16_t* name;
    const char* expected;
  } rows[] = {
      {u"--x", "--x"},      {u"none", "<none>"},   {u"thin", "9u6"},
      {u"smaller", "-1u5"}, {u"red", "#ff0000ff"}, {u"foo", "foo"},
  };
  for (const row& r : rows) {
    value v;
    html::value_from_name(v, tool::make_slice(r.name));
    EXPECT_EQ(dump(v), r.expected);
  }
  value var = value::make_function(tool::ustring(u"var"));
  var.set_item(value(), value(tool::ustring(u"--main"), 0));
  var.set_item(value(), value(5));
  tool::string name;
  value def;
  EXPECT_TRUE(html::parse_var_reference(var, name, def));
  EXPECT_EQ(name, "main");
  EXPECT_EQ(dump(def), "5");
  value other = value::make_function(tool::ustring(u"calc"));
  other.set_item(value(), value(tool::ustring(u"x"), 0));
  EXPECT_FALSE(html::parse_var_reference(other, name, def));
  EXPECT_EQ(name, "main");

  value map = value::make_map();
  map.set_item(value(tool::ustring(u"a"), 0), value(1));
  map.set_item(value(tool::ustring(u"b"), 0), value(2));
  value change = value::make_map();
  change.set_item(value(tool::ustring(u"a"), 0), value());
  change.set_item(value(tool::ustring(u"c"), 0), value(3));
  const value kept = map;
  html::merge_value_map(map, change);
  EXPECT_EQ(dump(map), "{\"b\"=2, \"c\"=3}");
  EXPECT_EQ(dump(kept), "{\"a\"=1, \"b\"=2}");  // a shared map is not changed
}

TEST_F(CssValues, ValueTests) {
  const value none = html::none_value(), auto_v = html::auto_value(), inherit = html::inherit_value();
  const value auto_length = html::auto_length();
  const value inherit_length = value::make_raw(value::t_length, value::named, 12);
  EXPECT_TRUE(html::is_none_value(none));
  EXPECT_TRUE(html::is_auto_value(auto_v) && html::is_auto_value(auto_length));
  EXPECT_TRUE(html::is_inherit_value(inherit) && html::is_inherit_value(inherit_length));
  EXPECT_FALSE(html::is_auto_value(none));
  EXPECT_TRUE(html::is_offset_value(value(0)) && html::is_offset_value(html::length_px(1)));
  EXPECT_FALSE(html::is_offset_value(value(1)));
  EXPECT_TRUE(html::is_url_value(html::url_value(tool::ustring(u"a"))));
  EXPECT_TRUE(html::is_path_value(html::path_value(tool::ustring(u"a"))));
  EXPECT_TRUE(html::is_icon_value(html::icon_value(tool::ustring(u"a"))));
  EXPECT_TRUE(html::is_library_value(html::library_value(tool::ustring(u"a"))));
  EXPECT_TRUE(html::is_selector_value(value(tool::ustring(u"a"), 4)));
  EXPECT_TRUE(html::is_number_or_percent(value(1.5)) && html::is_number_or_percent(html::length_percent(5)));
  EXPECT_FALSE(html::is_number_or_percent(html::length_px(5)));
  float f = 0;
  EXPECT_TRUE(html::value_to_float(f, value(2)));
  EXPECT_EQ(f, 2.0f);
  EXPECT_FALSE(html::value_to_float(f, html::length_px(5)));
  EXPECT_EQ(html::infinite_count(), -3);

  gool::color_v c;
  EXPECT_TRUE(html::parse_color_value(c, none));
  EXPECT_EQ(dump(value::make_color(c.word())), "#ffffff00");
  EXPECT_TRUE(html::parse_color_value(c, inherit));
  EXPECT_FALSE(html::parse_color_value(c, value(1)));
  EXPECT_TRUE(c.is_undefined());
  EXPECT_TRUE(html::color_from_text(tool::make_slice(u"RED")).is_defined());
  EXPECT_TRUE(html::color_from_text(tool::slice<char16_t>()).is_undefined());

  value l;
  html::append_value(l, value(1));
  EXPECT_EQ(dump(l), "1");
  html::append_value(l, value(2));
  html::append_value(l, value(3));
  EXPECT_EQ(dump(l), "[1 2 3]4");
}

// A call value with positional arguments.
value call(const char16_t* name, std::initializer_list<value> args) {
  value f = value::make_function(tool::ustring(name));
  for (const value& a : args) f.set_item(value(), a);
  return f;
}

TEST_F(CssValues, FunctionValueMatchers) {
  const value word(tool::ustring(u"m"), 0xFFFF), item(tool::ustring(u"i"), 0);
  struct row {
    value v;
    const char16_t* name;
    int matched_arity;  // 0: neither form matches
    const char* args;
  } rows[] = {
      {call(u"url", {value(tool::ustring(u"a.png"), 0)}), u"url", 1, "a.png"},
      {call(u"url", {word, item}), u"url", 2, "m,i"},  // not the one-argument form
      {call(u"image-map", {word, value(3)}), u"image-map", 2, "m,"},
      {call(u"image-map", {value(3)}), u"image-map", 1, ""},
      {call(u"Image-map", {word}), u"image-map", 0, ""},
      {call(u"image-map", {}), u"image-map", 0, ""},
      {value(tool::ustring(u"url(a.png)"), 0), u"url", 0, ""},
  };
  for (const row& r : rows) {
    tool::string narrow("keep");
    tool::ustring one(u"keep"), a, b;
    const bool m1 = html::match_function_value(r.v, r.name, narrow);
    EXPECT_EQ(html::match_function_value(r.v, r.name, one), m1);
    const bool m2 = html::match_function_value(r.v, r.name, a, b);
    EXPECT_EQ(m1 ? 1 : m2 ? 2 : 0, r.matched_arity) << dump(r.v);
    const std::string got = m1 ? std::string(narrow.c_str()) : m2 ? dravin_test::u8(a) + "," + dravin_test::u8(b) : "";
    EXPECT_EQ(got, r.args) << dump(r.v);
    if (m1) EXPECT_EQ(dravin_test::u8(one), got);
    if (!m1) EXPECT_EQ(std::string(narrow.c_str()), "keep") << "a mismatch leaves the output";
  }
  auto is_length = [](const value& v) { return v.is_length(); };
  const value px = value::make_length(2, value::px);
  EXPECT_TRUE(html::call_with_function_argument(call(u"blur", {px}), u"blur", is_length));
  EXPECT_FALSE(html::call_with_function_argument(call(u"blur", {value(2)}), u"blur", is_length)) << "the callback";
  EXPECT_FALSE(html::call_with_function_argument(call(u"blur", {px, px}), u"blur", is_length)) << "two arguments";
  EXPECT_FALSE(html::call_with_function_argument(call(u"blur", {}), u"blur", is_length)) << "none";
  EXPECT_FALSE(html::call_with_function_argument(call(u"sepia", {px}), u"blur", is_length)) << "another name";
  EXPECT_FALSE(html::call_with_function_argument(px, u"blur", is_length)) << "no call";
}

TEST_F(CssValues, LengthForwarders) {
  html::length_v l;
  EXPECT_TRUE(html::length_from_value(l, value(2), 1));  // a bare number as px
  EXPECT_EQ(dravin_test::u8(html::length_text(l)), "2px");
  EXPECT_FALSE(html::length_from_value(l, value(tool::ustring(u"x"), 0), 0));
  EXPECT_FALSE(l.is_none());
  l.set_keyword(html::LK_NONE);
  EXPECT_TRUE(l.is_none());
  // Size keywords and dimension texts read as the length type reads them.
  EXPECT_EQ(dump(html::length_from_text(tool::make_slice(u"x-large"))), "<x-large>");
  EXPECT_EQ(dump(html::length_from_text(tool::make_slice(u"*"))), "1*");
  EXPECT_EQ(dump(html::length_from_text(tool::make_slice(u"2.5em"))), "2.5em");
  EXPECT_EQ(dump(html::length_from_text(tool::make_slice(u"word"))), "undefined");
}

TEST_F(CssValues, PropertyFromText) {
  html::names_and_styles_init(true);
  tool::handle<html::style_prop_map> map = new html::style_prop_map;
  html::set_property_from_text(nullptr, html::CSS_COLOR, tool::make_slice(u"red !important"), map);
  html::set_property_from_text(nullptr, html::CSS_MARGIN, tool::make_slice(u"1px 2px"), map);
  html::set_property_from_text(nullptr, html::CSS_WIDTH, tool::make_slice(u"45deg"), map);
  EXPECT_EQ(dravin_test::dump_list(map), "color: #ff0000ff; margin: [1px 2px]0");
  // An empty text drops the property from a run-time map.
  html::set_property_from_text(nullptr, html::CSS_COLOR, tool::slice<char16_t>(), map);
  EXPECT_EQ(dravin_test::dump_list(map), "margin: [1px 2px]0");

  EXPECT_EQ(html::parse_property_text(nullptr, map, tool::string("width"), tool::make_slice(u"10px")), 0);
  EXPECT_EQ(html::parse_property_text(nullptr, map, tool::string("height"), tool::make_slice(u") x")), 2);
  EXPECT_EQ(dravin_test::dump_list(map), "margin: [1px 2px]0; width: 10px");
}

}  // namespace
