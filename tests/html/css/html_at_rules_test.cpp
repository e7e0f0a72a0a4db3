#include "engine/html/css/html_at_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

class AtRules : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new dravin_test::test_view;
    view->answer_at_once = true;
    doc = dravin_test::parse("<p>x</p>", view);
    doc->set_view(view);
  }
  // Reads a sheet into a fresh bag; answers the diagnostics.
  std::vector<std::string> read(const std::u16string& text, tool::handle<html::style_bag>& bag,
                                const char* url = "t.css") {
    dravin_test::debug_capture diag;
    bag = new html::style_bag;
    html::style_parser p(tool::string("k"), tool::slice<char16_t>(text.data(), uint32_t(text.size())), doc,
                         tool::string(url), 1);
    p.parse(tool::slice<char16_t>(), false, bag);
    return diag.lines;
  }
  // The tag names of a bag's rules, in rule order.
  static std::string tags(const html::style_bag* b) {
    std::string out;
    for (const tool::handle<html::style_def>& r : b->rules) out += std::string(r->tag_name.c_str()) + " ";
    return out;
  }

  tool::handle<dravin_test::test_view> view;
  tool::handle<html::document> doc;
};

TEST_F(AtRules, StatementsAndTheirDiagnostics) {
  struct sheet_case {
    const char* why;
    std::u16string text;
    std::string rules;                 // tag names of the bag's rules
    std::vector<std::string> diagnostics;
  };
  const std::vector<sheet_case> cases = {
      {"@media with no condition is @media false: kept, never in force", u"@media { p { width: 1px } } b { }",
       "p b ", {}},
      {"@media without a block", u"@media screen", "", {"2 1 invalid @media declaration at (t.css(1))"}},
      {"a true @if skips its @else", u"@if (1 < 2) { p { } } @else { q { } } b { }", "p b ", {}},
      {"a false @if takes its @else", u"@if (2 < 1) { p { } } @else { q { } } b { }", "q b ", {}},
      {"@else if evaluates its own condition", u"@if (2 < 1) { p { } } @else if (2 < 1) { q { } } @else { r { } }",
       "r ", {}},
      {"@else if that holds", u"@if (2 < 1) { p { } } @else if (1 < 2) { q { } } @else { r { } } b { }", "q b ", {}},
      {"an empty @if is a false branch: its block does not leak", u"@if () { p { } } q { }", "q ", {}},
      {"an @if that does not compile is a false branch", u"@if (1 <) { p { } } @else { r { } } q { }", "r q ",
       {"2 1 error parsing if expression at (t.css(1))"}},
      {"@if without a block", u"@if (1 < 2)", "", {"2 1 invalid @if declaration at (t.css(1))"}},
      {"@supports takes a declaration the setter accepts", u"@supports (display: block) { p { } }", "p ", {}},
      {"not inverts it", u"@supports not (display: block) { p { } } q { }", "q ", {}},
      {"and inside a group is refused", u"@supports ((display: block) and (width: 1px)) { p { } } q { }", "q ",
       {"2 1 @supports: expecting ')' at (t.css(1))"}},
      {"a group in a group is fine", u"@supports ((display: block)) { p { } }", "p ", {}},
      {"a @const without a value", u"@const A 1px; p { }", "p ",
       {"2 1 wrong @const declaration at (t.css(1))"}},
      {"@set is refused an @import; only that statement goes",
       u"@set C { @import url(x.css); p { } } q { }", "q ",
       {"2 2 AT-rule is not acceptable in this context, at (t.css(1))"}},
      {"a set that never closes is dropped", u"@set D { p { }", "",
       {"2 1 premature end of style block at (t.css(1))"}},
      {"a missing base set", u"@set E < nowhere { p { } }", "",
       {"2 2 in @set statement, parent set nowhere not found at (t.css(1)) "}},
      {"@import without its ;", u"@import url(a.css)", "", {"2 2 in @import statement at (file://a.css(1))"}},
      {"@include of a type that is no script", u"@include \"text/plain\" url(a.txt) x y; p { }", "p ", {}},
      {"@include with a bad second item", u"@include \"text/javascript\" 12; p { }", "p ",
       {"2 2 in @include statement at ((1)):"}},
      {"keyframes position without a unit drops the set", u"@keyframes K { 50 { opacity: 0 } } p { }", "p ",
       {"2 1 keyframes: unrecognized position value at (t.css(1))"}},
      {"keyframes refuse unknown names; the skip ends at the frame's }", u"@keyframes K { from { no-such-prop: 1 } } p { }",
       "p ", {"2 1 keyframes: unknown property at (t.css(1))", "2 1 unrecognized css selector at (t.css(1))"}},
      {"@mixin without a block: skipped to the next ; or }", u"@mixin M ; b { } p { }", "p ",
       {"2 1 wrong @mixin declaration: '{' expected at (t.css(1))"}},
  };
  for (const sheet_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<html::style_bag> bag;
    const std::vector<std::string> diag = read(c.text, bag);
    EXPECT_EQ(tags(bag), c.rules);
    EXPECT_EQ(diag, c.diagnostics);
  }
}

TEST_F(AtRules, Definitions) {
  tool::handle<html::style_bag> bag;
  EXPECT_TRUE(read(u"@const A: 1px; @const A: 2px; @const B: 10px 20px;"
                   u"@set S { p { color: red } } @set T < S { p { color: blue } } @set S2 { b { } } @set S2 { i { } }"
                   u"@keyframes F { from, to { opacity: 0 } 50% { direction: rtl } 150% { opacity: 1 } }"
                   u"@mixin M(a b) { width: a } @mixin N { @M(3px); height: 1px }",
                   bag)
                  .empty());
  tool::value v;
  ASSERT_TRUE(bag->get_const(v, tool::make_slice(u"A")));
  EXPECT_EQ(dravin_test::dump(v), "1px");  // the first definition stays
  ASSERT_TRUE(bag->get_const(v, tool::make_slice(u"B")));
  EXPECT_EQ(dravin_test::dump(v), "[10px 20px]4");  // spread where used
  tool::handle<html::style_bag> s = bag->find_set(tool::string("S")), t = bag->find_set(tool::string("T"));
  ASSERT_TRUE(s && t);
  EXPECT_EQ(s->rules.size(), 1);
  ASSERT_EQ(t->rules.size(), 2);  // the base's rule, then its own one level up
  EXPECT_EQ(t->level, 1u);
  EXPECT_EQ(t->rules[1]->level, 1u);
  EXPECT_EQ(tags(bag->find_set(tool::string("S2"))), "i ");  // the later set replaces the earlier
  tool::handle<html::keyframes> k = bag->find_keyframes(tool::ustring(u"F"));
  ASSERT_TRUE(k);
  ASSERT_EQ(k->frames.size(), 4);
  EXPECT_EQ(k->frames[0].position, 0.0f);
  EXPECT_EQ(k->frames[1].position, 1.0f);
  EXPECT_EQ(k->frames[1].properties.size(), 1);
  EXPECT_EQ(k->frames[2].properties[0].id, 0);  // "direction", property 0, may be keyframed
  EXPECT_EQ(k->frames[3].position, 1.0f);       // clamped
  tool::handle<html::mixin> n = bag->find_mixin(tool::ustring(u"N"));
  ASSERT_TRUE(n);
  ASSERT_EQ(n->declarations.size(), 2);
  EXPECT_EQ(dravin_test::dump(n->declarations[0].values), "3px");  // substituted
  EXPECT_EQ(bag->find_mixin(tool::ustring(u"M"))->parameters.size(), 2);
}

TEST_F(AtRules, HostileSheetsEndQuickly) {
  tool::handle<html::style_bag> bag;
  // Blocks nested far beyond the bound.
  std::u16string deep;
  for (int i = 0; i < 5000; ++i) deep += u"@media screen { @if (1 < 2) { @supports (display: block) { ";
  deep += u"p { }";
  read(deep, bag);
  EXPECT_EQ(bag->rules.size(), 0);
  // A sheet importing itself, directly and through another.
  view->resources["file:///self.css"] = "@import url(self.css); p { width: 1px }";
  view->resources["file:///a.css"] = "@import url(b.css); a { }";
  view->resources["file:///b.css"] = "@import url(a.css); b { }";
  read(u"@import url(self.css); @import url(a.css);", bag, "file:///top.css");
  // Into the document's bag: one p from self.css, then b and a once each.
  EXPECT_EQ(tags(&doc->get_style_bag()), "p b a ");
  // Mixins that double at every level stay bounded.
  std::u16string doubling = u"@mixin M0 { width: 1px; height: 1px }";
  for (int i = 1; i < 40; ++i) {
    const std::string n = std::to_string(i), m = std::to_string(i - 1);
    doubling += u"@mixin M" + std::u16string(n.begin(), n.end()) + u" { @M" + std::u16string(m.begin(), m.end()) +
                u"; @M" + std::u16string(m.begin(), m.end()) + u"; }";
  }
  read(doubling, bag);
  tool::handle<html::mixin> last = bag->find_mixin(tool::ustring(u"M39"));
  ASSERT_TRUE(last);
  EXPECT_LE(last->declarations.size(), 4096);
}

} // namespace
