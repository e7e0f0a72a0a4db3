// The selector compiler: selector text to chains of style definitions,
// their specificity, and where the stream stops when a selector fails.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/css_fixture.h"

namespace {

using dravin_test::dump_chain;

class Selectors : public ::testing::Test {
 protected:
  void SetUp() override { html::names_and_styles_init(true); }

  // Compiles a selector list; the chains joined by " , ", or "FAIL".
  std::string compile(const std::u16string& text, bool with_bag = true, int* next = nullptr) {
    html::selector_source s(tool::slice<char16_t>(text.data(), uint32_t(text.size())), tool::string("t.css"), 1);
    tool::array<tool::handle<html::style_def>> list;
    const bool ok = html::parse_selector_list(with_bag ? bag.ptr() : nullptr, s, list);
    if (next) *next = s.get_token(true, false);
    if (!ok && !list.size()) return "FAIL";
    std::string out;
    for (const auto& d : list) out += (out.empty() ? "" : " , ") + dump_chain(d);
    if (list.size()) last = list.last();
    return out;
  }
  std::string specificity(const std::u16string& text) {
    if (compile(text + u"{") == "FAIL") return "FAIL";
    const html::specificity s = last->get_specificity();
    return std::to_string(s.ids) + "," + std::to_string(s.classes) + "," + std::to_string(s.tags);
  }

  tool::handle<html::style_bag> bag = new html::style_bag;
  tool::handle<html::style_def> last;
};

TEST_F(Selectors, Chains) {
  struct row {
    const char16_t* text;
    const char* chain;
  } rows[] = {
      {u"div#a.b[c]:hover", "div#a[class~b][c]{2}"},
      {u"*", "*"},
      // A leading ">" hangs on a compound that requires the scope root.
      {u"> li", "{8000000000000000} > li"},
      // Combinators are kept on the compound to their left.
      {u"ul > li.x", "ul > li[class~x]"},
      {u"a + b ~ c >> d", "a + b ~ c > > d"},
      {u"a b", "a b"},
      // The engine's shorthands: (name), |lang, :link.
      {u"input(user)", "input[name=user]"},
      {u"p|en", "p[lang=en]"},
      {u":link", "[href]"},
      {u"[data-x^='v'][a$=b][a*=1][a%=c][a==d][a|=e][a~=f][@at]", "[data-x^v][a$b][a*1][a%c][a#d][a|e][a~f][@at]"},
      // Nth arguments in the 0-based encoding of the matcher.
      {u"li:nth-child(2n+1)", "linth(2,1)"},
      {u"li:nth-child(2n-1)", "linth(2,-2)"},
      {u"li:nth-child(-n+3)", "linth(-1,3)"},
      {u"li:nth-child(odd)", "linth(2,1)"},
      {u"li:nth-child(even)", "linth(2,2)"},
      {u"li:nth-child(2n)", "linth(2,2)"},
      // An+0 is An, not the first position.
      {u"li:nth-child(2n+0)", "linth(2,2)"},
      {u"li:nth-child( 3 )", "linth(0,3)"},
      {u"li:nth-child(n)", "linth(1,1)"},
      {u"li:nth-last-child(-2n-3)", "linth-last(-2,-4)"},
      {u"li:first-child:last-child", "linth(0,1)nth-last(0,1)"},
      // Numbers past the 32-bit range saturate (no wrapped or negated
      // INT32_MIN).
      {u"p:nth-child(-2147483648n+2147483647)", "pnth(-2147483647,2147483647)"},
      {u"p:nth-child(4294967295n-4294967296)", "pnth(2147483647,-2147483648)"},
      {u"p:nth-child(-99999999999)", "pnth(0,-2147483647)"},
      // Pseudo-elements (with a bag) and marks.
      {u"p::before", "p::1000000"},
      {u"p:after", "p::2000000"},
      {u"p::shade, p::marker", "p::8000000 , p::4000000"},
      {u"p::mark(a b, c)", "pmark(c b a)"},
      {u"p::highlight(a a)", "pmark(a)"},
      // Structural pseudo-classes and their arguments.
      {u"div:has-child-of-type", "div"},
      {u"div:has-child-of-type(span):has(img)", "divhas-child(span)has(img)"},
      {u":only-child:first-of-type:last-of-type:only-of-type:has-bound-attributes",
       ":only-child:first-of-type:last-of-type:only-of-type:bound"},
      {u":lang(en):theme(dark)", "lang(en)theme(dark)"},
      // Exclusive states: the later one wins.
      {u"a:checked:unchecked", "a{80000000}"},
      {u"a:expanded:collapsed:root", "a{8000000000000400}"},
      {u"a:invalid:selected:blur-behind", "a{40000900000000}"},
      // Negations: each :not() adds a compound, the newest first.
      {u"a:not(.x):not(b)", "anot(b|[class~x])"},
      {u"a:not(:not(b))", "anot(not(b))"},
  };
  for (const row& r : rows) EXPECT_EQ(compile(r.text), r.chain) << dravin_test::u8(tool::make_slice(r.text));
}

TEST_F(Selectors, Specificity) {
  struct row {
    const char16_t* text;
    const char* counts;
  } rows[] = {
      {u"div#a.b[c]:hover", "1,3,1"},
      {u"*", "0,0,0"},
      {u"li:nth-child(2)", "0,1,1"},
      {u"ul > li.x", "0,1,2"},
      {u"#a #b", "2,0,0"},
      {u"p::mark(a b, c)", "0,3,1"},
      // Negations and pseudo-elements do not count.
      {u"a:not(.x)::before", "0,0,1"},
      {u"li:nth-child(odd):nth-last-child(1)", "0,2,1"},
  };
  for (const row& r : rows) EXPECT_EQ(specificity(r.text), r.counts) << dravin_test::u8(tool::make_slice(r.text));
}

TEST_F(Selectors, FailuresStopAtTheBlock) {
  struct row {
    const char16_t* text;
    bool with_bag;
    int next;  // the token after the failed list
  } rows[] = {
      {u"div:hovered { x }", true, '{'},
      {u"[ title] { x }", true, '{'},
      {u"a::mark(1) { x }", true, '{'},
      {u"a::before::after { x }", true, '{'},
      {u"a::nothing { x }", true, '{'},
      {u"p::before { x }", false, '{'},  // no pseudo-elements outside style sheets
      {u"a:nth-child(2x) { x }", true, '{'},
      {u"a:not(::before) { x }", true, '{'},
      {u"a , , b { x }", true, ','},  // stops where the empty selector is
      {u"a:lang() { x }", true, '{'},
      {u"a:has(b c) { x }", true, '{'},
      {u"+ a { x }", true, html::css_token::name},  // a combinator with nothing before it
  };
  for (const row& r : rows) {
    int next = 0;
    EXPECT_EQ(compile(r.text, r.with_bag, &next), "FAIL") << dravin_test::u8(tool::make_slice(r.text));
    EXPECT_EQ(next, r.next) << dravin_test::u8(tool::make_slice(r.text));
  }
  // A list that simply ends keeps its selectors but answers false; with a
  // block it answers true and leaves the "{".
  const std::u16string open(u"a, b");
  html::selector_source s(tool::slice<char16_t>(open.data(), uint32_t(open.size())), tool::string(), 1);
  tool::array<tool::handle<html::style_def>> list;
  EXPECT_FALSE(html::parse_selector_list(bag, s, list));
  EXPECT_EQ(list.size(), 2);
  int next = 0;
  EXPECT_EQ(compile(u"a, b {", true, &next), "a , b");
  EXPECT_EQ(next, '{');
}

TEST_F(Selectors, SourcePosition) {
  compile(u"\n  ul  >  li.x {");
  ASSERT_TRUE(last);
  EXPECT_EQ(dravin_test::u8(tool::trim(last->selector_text.chars())), "ul  >  li.x");
  EXPECT_EQ(last->line, 1);
  EXPECT_EQ(std::string(last->source_url.c_str()), "t.css");
  // Only the rightmost compound carries the position.
  EXPECT_EQ(last->previous->line, 0);
}

TEST_F(Selectors, DeepNegationsAreBounded) {
  std::u16string deep;
  for (int i = 0; i < 100000; ++i) deep += u":not(";
  deep += u"a";
  for (int i = 0; i < 100000; ++i) deep += u")";
  EXPECT_EQ(compile(u"a" + deep + u" { }"), "FAIL");
  // Within the bound the nesting compiles.
  std::u16string shallow;
  for (int i = 0; i < 10; ++i) shallow += u":not(";
  shallow += u"b";
  for (int i = 0; i < 10; ++i) shallow += u")";
  EXPECT_NE(compile(u"a" + shallow + u" { }"), "FAIL");
}

}  // namespace
