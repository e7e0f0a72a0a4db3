// The style-sheet parser: golden sheets to rule dumps with their
// diagnostics, declaration blocks, mixins and constants, order keys, media
// conditions, imports through an at-rule reader, and hostile sheets.
#include "engine/html/css/html_style_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_media_condition.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/css_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::dump_rule;
using strings = std::vector<std::string>;

// Media variables of the test documents.
class test_media : public html::media_var_provider {
 public:
  html::media_var_table& get_media_vars() override { return vars; }
  html::media_var_table vars;
};

// Sheets the imports load, by URL.
std::map<std::string, std::string>& sheets() {
  static std::map<std::string, std::string> s;
  return s;
}

bool load_test_sheet(html::request* rq) {
  auto it = sheets().find(rq->url.c_str());
  if (it == sheets().end()) return false;
  rq->data = tool::array<unsigned char>(tool::slice<unsigned char>(
      reinterpret_cast<const unsigned char*>(it->second.data()), uint32_t(it->second.size())));
  return true;
}

// A small reader of @media and @import, in place of the engine's at-rule
// readers: "@media TEXT { ... }" and "@import url(U) [TEXT];".
class test_at_rules : public html::at_rule_reader {
 public:
  bool read(html::style_parser& p, tool::slice<char16_t> name, tool::string& key, html::style_bag* bag) override {
    if (name == tool::make_slice(u"media")) {
      const tool::ustring media(tool::trim(p.read_until(u"{")));
      p.parse(media.chars(), true, bag);
      return true;
    }
    if (name == tool::make_slice(u"import")) {
      if (p.get_value_token() != html::css_token::url) return false;
      const tool::string url(p.token_text());
      const tool::ustring media(tool::trim(p.read_until(u";")));
      p.import_sheet(key, url, media.chars());
      return true;
    }
    return false;
  }
  bool supports_condition(html::style_parser&, bool& brace) override { return false; }
};

class StyleParser : public ::testing::Test {
 protected:
  void SetUp() override {
    html::names_and_styles_init(true);
    doc = new html::document(tool::string("file:///app/main.htm"), html::tag_id(html::tag::T_HTML));
    doc->media_vars = &media;
    media.vars[tool::ustring(u"width")] = tool::value(50);
    previous_loader = html::set_load_callback(&load_test_sheet);
    // The parser on its own: no at-rule reader unless a test installs one.
    previous_reader = html::set_at_rule_reader(nullptr);
  }
  void TearDown() override {
    html::set_load_callback(previous_loader);
    html::set_at_rule_reader(previous_reader);
    sheets().clear();
    doc->media_vars = nullptr;
  }

  // Parses a sheet into the document's bag; the rules and the
  // diagnostics, one per line.
  strings parse(const std::u16string& text, const char* media = "", const char* key = "") {
    dravin_test::debug_capture out;
    const std::u16string m = tool::ustring(tool::string(media)).c_str();
    last_result =
        html::parse_style_sheet_text(tool::string(key), tool::slice<char16_t>(text.data(), uint32_t(text.size())), doc,
                                     tool::string("t.css"), tool::slice<char16_t>(m.data(), uint32_t(m.size())));
    strings lines = rules();
    for (const std::string& l : out.lines) lines.push_back(l);
    return lines;
  }
  strings rules() {
    strings lines;
    for (const auto& r : doc->get_style_bag().rules) lines.push_back(dump_rule(r));
    return lines;
  }
  void use_reader() { html::set_at_rule_reader(&reader); }

  test_media media;
  tool::handle<html::document> doc;
  bool last_result = false;
  test_at_rules reader;
  html::at_rule_reader* previous_reader = nullptr;
  html::load_callback previous_loader = nullptr;
};

TEST_F(StyleParser, GoldenSheets) {
  struct golden {
    const char16_t* text;
    strings expected;
  } cases[] = {
      // Nothing at all.
      {u"", {}},
      // One rule per selector, one shared list, consecutive numbers.
      {u"a, b { color: red }", {"a {color: #ff0000ff} @1 \"A\"", "b {color: #ff0000ff} @2 \"A\""}},
      // A bad selector: one message with the line where it began, its block
      // skipped, the next rule read.
      {u"a {}\n div:hovered\n { color: red }\np { width: 1px }",
       {"a {} @1 \"A\"", "p {width: 1px} @2 \"A\"", "2 1 unrecognized css selector at (t.css(2))"}},
      // A stray "}" is reported and the sheet goes on.
      {u"a { color: red } } b { color: blue }",
       {"a {color: #ff0000ff} @1 \"A\"", "b {color: #0000ffff} @2 \"A\"",
        "2 1 unrecognized css selector at (t.css(1))"}},
      // Unknown at-rules are skipped to their ";" or through their block.
      {u"@charset \"utf-8\";\np { color: red }\n@page :first { margin: 1in }\nq {}",
       {"p {color: #ff0000ff} @1 \"A\"", "q {} @2 \"A\""}},
      // A "{" without selectors, and other stray tokens: each skips up to
      // the end of the next block, so the ";" takes "a {}" with it.
      {u"{ color: red } 12 { x } ; a {} b {}",
       {"b {} @1 \"A\"", "2 1 unrecognized css selector at (t.css(1))", "2 1 unrecognized css selector at (t.css(1))",
        "2 1 unrecognized css selector at (t.css(1))"}},
      // !important, variables in both forms, attribute declarations.
      {u"a { color: red !important; --main: 10px; var(x): 1 2; attr(title): \"t\"; width: 1px }",
       {"a {width: 1px; !color: #ff0000ff; --main: 10px; --x: [1 2]4; attr(title): \"t\"} @1 \"A\""}},
      // Declaration errors: a name without ":" abandons the block; a value
      // that does not read and a token that is no name drop one declaration.
      {u"a { color red; width: 1px }\nb { color: 45deg; width: 2px; 12: x; height: 3px }\nc {}",
       {"a {} @1 \"A\"", "b {width: 2px; height: 3px} @2 \"A\"", "c {} @3 \"A\"",
        "2 2 bad property declaration syntax of 'color' at (t.css(1))",
        "2 1 unrecognized property syntax of 'color' at (t.css(2))",
        "2 1 unrecognized property name syntax at (t.css(2))"}},
      // A name right before the block's "}": the skip stops at that "}".
      {u"a { color } b { width: 1px }",
       {"a {} @1 \"A\"", "b {width: 1px} @2 \"A\"", "2 2 bad property declaration syntax of 'color' at (t.css(1))"}},
      {u"a { --v 1; width: 1px } b { attr(x) 1 }",
       {"a {} @1 \"A\"", "b {} @2 \"A\"", "2 2 bad variable declaration syntax of 'v' at (t.css(1))",
        "2 2 bad attribute declaration syntax of 'x' at (t.css(1))"}},
      // An unterminated block keeps what it read.
      {u"a { color: red; width: 1px", {"a {color: #ff0000ff; width: 1px} @1 \"A\""}},
  };
  for (const golden& g : cases) {
    doc->get_style_bag().clear();
    doc->get_style_bag().rule_counter = 0;
    EXPECT_EQ(parse(g.text), g.expected) << dravin_test::u8(g.text);
    EXPECT_TRUE(last_result);
  }
}

TEST_F(StyleParser, RulesShareOneList) {
  parse(u"a, b { color: red }");
  const auto& r = doc->get_style_bag().rules;
  ASSERT_EQ(r.size(), 2);
  EXPECT_EQ(r[0]->properties.ptr(), r[1]->properties.ptr());
  EXPECT_EQ(r[0]->properties->bag.ptr(), &doc->get_style_bag());
  EXPECT_EQ(std::string(r[0]->sheet_url.c_str()), "t.css");
  EXPECT_EQ(r[1]->line, 1);
}

TEST_F(StyleParser, MixinsAndConstants) {
  html::style_bag& bag = doc->get_style_bag();
  tool::handle<html::mixin> m = new html::mixin;
  m->name = tool::ustring(u"m");
  m->parameters.push(tool::ustring(u"w"));
  m->parameters.push(tool::ustring(u"c"));
  const tool::value w(tool::ustring(u"w"), 0xFFFF), c(tool::ustring(u"c"), 0xFFFF);
  const tool::value solid(tool::ustring(u"solid"), 0xFFFF);
  m->declarations.push(html::mixin::declaration{tool::string("border"), tool::array<tool::value>()});
  m->declarations[0].values.push(w);
  m->declarations[0].values.push(solid);
  m->declarations[0].values.push(tool::value::make_array(tool::slice<tool::value>(c), 0));
  m->declarations.push(html::mixin::declaration{tool::string("color"), tool::array<tool::value>()});
  m->declarations[1].values.push(c);
  bag.add_mixin(m);
  bag.define_const(tool::ustring(u"gap"), html::length_px(4), tool::string());
  const tool::value pad[] = {html::length_px(1), html::length_px(2)};
  bag.define_const(tool::ustring(u"pad"), tool::slice<tool::value>(pad), tool::string());

  const strings got = parse(
      u"a { @m(1px solid; red) }\n"
      u"b { @m(1px, red); width: 1px }\n"
      u"c { @m(1; 2; 3); height: 2px }\n"
      u"d { @nope; margin: @pad; padding: @gap @gap }\n"
      u"e { @m }");
  const strings expected = {
      // Arguments are separated by ";"; a group of values stays one spread
      // list, arrays keep their units.
      "a {border: [[1px solid]4 solid [#ff0000ff]0]0; color: #ff0000ff} @1 \"A\"",
      // A "," inside an argument: reported, the rest of the statement
      // skipped, the mixin applied without arguments.
      "b {border: [w solid [c]0]0; color: c; width: 1px} @2 \"A\"",
      "c {border: [1 solid [2]0]0; color: 2; height: 2px} @3 \"A\"",
      // Constants: single and spread.
      "d {margin: [1px 2px]0; padding: [4px 4px]0} @4 \"A\"",
      // Without parentheses, followed directly by "}".
      "e {border: [w solid [c]0]0; color: c} @5 \"A\"",
      "2 1 unrecognized mixin parameter syntax at (t.css(2))",
      "2 1 too many mixin parameters at (t.css(3))",
      "2 1 unknown mixin 'nope' at (t.css(4))",
  };
  EXPECT_EQ(got, expected);
  // Declarations from a mixin never carry the important mark.
  EXPECT_FALSE(doc->get_style_bag().rules[0]->has_important());
}

TEST_F(StyleParser, OrderKeysAndMedia) {
  // A whole sheet appends "A" to the key it is given; a media text compiles
  // into the rules' condition, which is kept also while it does not hold.
  EXPECT_EQ(parse(u"a {}", "", "k"), (strings{"a {} @1 \"kA\""}));
  EXPECT_EQ(parse(u"b {}", "width > 100", "z"), (strings{"a {} @1 \"kA\"", "b {} @2 \"zA\" media"}));
  EXPECT_TRUE(last_result);
  const tool::handle<html::style_def> b = doc->get_style_bag().rules[1];
  EXPECT_FALSE(html::evaluate_media_condition(b->condition, doc));
  media.vars[tool::ustring(u"width")] = tool::value(200);
  doc->media_changed();
  EXPECT_TRUE(html::evaluate_media_condition(b->condition, doc));

  // A media text that does not compile: one message, no rules, false.
  doc->get_style_bag().clear();
  EXPECT_EQ(parse(u"c {}", "width >"), (strings{"2 1 error parsing media section at (t.css(1))"}));
  EXPECT_FALSE(last_result);
  EXPECT_EQ(parse(u"c {}", "width > 1 2"), strings{});
  EXPECT_FALSE(last_result);

  // set_styles replaces the document's styles under the key " ".
  doc->set_styles(tool::make_slice(u"x {}"), tool::string());
  EXPECT_EQ(rules(), (strings{"x {} @3 \" A\""}));
}

TEST_F(StyleParser, MediaSectionsThroughTheReader) {
  use_reader();
  const strings got = parse(
      u"a {}\n"
      u"@media width > 10 { b {} @media width > 1000 { c {} } }\n"
      u"d {}\n"
      u"@media width > 10 { 12 }\n"
      u"e {}");
  // A bad statement right before a section's "}" leaves it to close the
  // section: "e" holds unconditionally.
  EXPECT_EQ(got, (strings{"a {} @1 \"A\"", "b {} @2 \"A\" media", "c {} @3 \"A\" media", "d {} @4 \"A\"",
                          "e {} @5 \"A\"", "2 1 unrecognized css selector at (t.css(4))"}));
  const auto& r = doc->get_style_bag().rules;
  // A nested condition holds only when the enclosing one does.
  EXPECT_TRUE(html::evaluate_media_condition(r[1]->condition, doc));
  EXPECT_FALSE(html::evaluate_media_condition(r[2]->condition, doc));
  EXPECT_EQ(r[2]->condition->parent.ptr(), r[1]->condition.ptr());
}

TEST_F(StyleParser, Imports) {
  use_reader();
  sheets()["file:///app/one.css"] = "i1 {}";
  sheets()["file:///app/two.css"] = "i2 {}";
  sheets()["file:///app/self.css"] = "@import url(self.css); s {}";
  // Rules after an import sort after the imported ones: the key's last
  // character steps up after each import.
  const strings got = html::parse_style_sheet_text(
                          tool::string(), tool::make_slice(u"a {} @import url(one.css); @import url(two.css); b {}"),
                          doc, tool::string("file:///app/main.css"), tool::slice<char16_t>())
                          ? rules()
                          : strings{};
  EXPECT_EQ(got, (strings{"a {} @1 \"A\"", "i1 {} @2 \"AA\"", "i2 {} @3 \"BA\"", "b {} @4 \"C\""}));

  // A sheet that imports itself stops at the import depth with one message.
  doc->get_style_bag().clear();
  dravin_test::debug_capture out;
  html::parse_style_sheet_text(tool::string(), tool::make_slice(u"@import url(self.css);"), doc,
                               tool::string("file:///app/main.css"), tool::slice<char16_t>());
  EXPECT_EQ(doc->get_style_bag().rules.size(), html::style_parser::max_import_depth);
  ASSERT_EQ(out.lines.size(), 1u);
  EXPECT_EQ(out.lines[0], "2 2 @import nested too deeply at (file:///app/self.css(1))");

  // An import the loader cannot give adds nothing and says nothing.
  doc->get_style_bag().clear();
  doc->get_style_bag().rule_counter = 0;
  EXPECT_EQ(parse(u"@import url(missing.css); x {}"), (strings{"x {} @1 \"B\""}));
}

TEST_F(StyleParser, InlineStyle) {
  tool::handle<html::style_prop_list> list = new html::style_prop_list;
  // No braces: read to the end, answering false.
  EXPECT_FALSE(html::parse_inline_style(doc, list, tool::make_slice(u"color: red; width: 1px !important")));
  EXPECT_EQ(dravin_test::dump_list(list), "color: #ff0000ff; !width: 1px");
}

TEST_F(StyleParser, HostileSheets) {
  use_reader();
  struct hostile {
    std::u16string text;
    const char* why;
  };
  auto repeat = [](const char16_t* s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const hostile cases[] = {
      {repeat(u"a{", 100000), "blocks opened in blocks"},
      {repeat(u"}", 10000), "stray closing braces, each reported"},
      {repeat(u"@media 1 {", 100000) + u"a {}", "media sections nested deeper than the bound"},
      {repeat(u"@foo {", 100000), "unknown at-rules nested"},
      {u"a { content: 'open" + repeat(u"x", 100000), "an unterminated string"},
      {u"a { /* open" + repeat(u"x", 100000), "an unterminated comment"},
      {repeat(u":not(", 100000) + u"a {}", "negations nested"},
      {u"a { x: " + repeat(u"f(", 100000) + u"}", "functions nested in a value"},
      {u"a { x: " + repeat(u"[(", 50000) + u"}", "brackets"},
      {repeat(u"a, ", 20000) + u"b { color: red }", "a long selector list"},
      {repeat(u"a > ", 30000) + u"b { color: red }", "a long chain of compounds, released link by link"},
  };
  for (const hostile& h : cases) {
    doc->get_style_bag().clear();
    dravin_test::debug_capture out;
    html::parse_style_sheet_text(tool::string(), tool::slice<char16_t>(h.text.data(), uint32_t(h.text.size())), doc,
                                 tool::string("h.css"), tool::slice<char16_t>());
    EXPECT_LE(out.lines.size(), 10000u) << h.why;
  }
  // The deep media sections stop at the bound with a message.
  doc->get_style_bag().clear();
  dravin_test::debug_capture out;
  const std::u16string deep = repeat(u"@media 1 {", 100) + u"a {}";
  html::parse_style_sheet_text(tool::string(), tool::slice<char16_t>(deep.data(), uint32_t(deep.size())), doc,
                               tool::string("h.css"), tool::slice<char16_t>());
  ASSERT_FALSE(out.lines.empty());
  EXPECT_EQ(out.lines[0], "2 2 blocks nested too deeply at (h.css(1))");
  EXPECT_EQ(doc->get_style_bag().rules.size(), 0);
}

// A property name the registry has no room for is dropped with a message
// rather than stored under an id that is not its own. A fresh process, to
// fill the registry.
TEST(StyleParserDeathTest, RefusedPropertyNameIsDropped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        html::names_and_styles_init(true);
        for (int i = 0; i < 100000; ++i) {
          const std::string n = "--filler-" + std::to_string(i) + "-property-name-of-some-length";
          if (html::css_prop_symbol(n.c_str()) < 0) break;
        }
        tool::handle<html::style_prop_list> list = new html::style_prop_list;
        dravin_test::debug_capture out;
        html::parse_inline_style(nullptr, list,
                                 tool::make_slice(u"one-more-property-whose-name-is-long-enough: 1; color: red"));
        const bool ok = dravin_test::dump_list(list) == "color: #ff0000ff" && out.lines.size() == 1 &&
                        out.lines[0] == "2 1 unknown property 'one-more-property-whose-name-is-long-enough' at ((1))";
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(StyleBag, Definitions) {
  tool::handle<html::style_bag> parent = new html::style_bag;
  tool::handle<html::style_bag> child = new html::style_bag(parent, 1);
  parent->define_const(tool::ustring(u"a"), tool::value(1), tool::string("k1"));
  parent->define_const(tool::ustring(u"a"), tool::value(2), tool::string("k2"));  // the first stays
  parent->define_const(tool::ustring(u"b"), tool::value(3), tool::string());
  child->define_const(tool::ustring(u"b"), tool::value(4), tool::string());
  tool::value v;
  EXPECT_TRUE(child->get_const(v, tool::make_slice(u"a")));  // from the parent
  EXPECT_EQ(v.get_int(), 1);
  EXPECT_TRUE(child->get_const(v, tool::make_slice(u"b")));  // the child's own
  EXPECT_EQ(v.get_int(), 4);
  EXPECT_FALSE(child->get_const(v, tool::make_slice(u"c")));
  EXPECT_TRUE(v.is_undefined());

  tool::handle<html::keyframes> k1 = new html::keyframes, k2 = new html::keyframes;
  k1->name = k2->name = tool::ustring(u"spin");
  parent->add_keyframes(k1);
  parent->add_keyframes(k2);  // a later set replaces
  EXPECT_EQ(parent->find_keyframes(tool::ustring(u"spin")).ptr(), k2.ptr());
  tool::handle<html::mixin> m1 = new html::mixin, m2 = new html::mixin;
  m1->name = m2->name = tool::ustring(u"m");
  parent->add_mixin(m1);
  parent->add_mixin(m2);  // the first stays
  EXPECT_EQ(child->find_mixin(tool::ustring(u"m")).ptr(), m1.ptr());

  tool::handle<html::style_bag> set = new html::style_bag;
  parent->add_set(tool::string("s"), set);
  EXPECT_EQ(parent->find_set(tool::string("s")).ptr(), set.ptr());
  EXPECT_EQ(set->parent.ptr(), parent.ptr());
  dravin_test::report_recorder reports;
  parent->add_set(tool::string(), set);
  EXPECT_TRUE(reports.only("name.length()"));
}

TEST(StyleBag, SelectorAttributes) {
  html::names_and_styles_init(true);
  tool::handle<html::style_bag> bag = new html::style_bag;
  const std::u16string text(u"a[data-q]:not([data-n]) > b.c {}");
  html::selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string(), 1);
  tool::array<tool::handle<html::style_def>> list;
  ASSERT_TRUE(html::parse_selector_list(bag, s, list));
  bag->add_rule(tool::string("k"), list[0], nullptr);
  EXPECT_TRUE(bag->uses_attribute(gool::symbol_of("data-q").id()));
  EXPECT_TRUE(bag->uses_attribute(gool::symbol_of("data-n").id()));
  EXPECT_TRUE(bag->uses_attribute(html::ATTR_CLASS));
  EXPECT_FALSE(bag->uses_attribute(html::ATTR_ID));
  EXPECT_EQ(list[0]->order, 1);
  EXPECT_EQ(bag->next_rule_number(), 2);
}

}  // namespace
