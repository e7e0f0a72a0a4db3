/*
 * Checks the selector matcher against one small parsed document, then the sorting of rules and the
 * list of rules applied to an element. Most tests hand rows of selector text and expected ids to a
 * shared checker, which compiles the selector through the fixture and matches it against the
 * element with that id. Matching is not a pure question: it also leaves flags and state masks on
 * the elements it looks at, and several tests read those marks afterwards. The order of checks
 * within such a test therefore matters. Tests that add elements change only their own document,
 * since the fixture parses a new one for each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_applied_style_list.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using dravin_test::u8;

// A small document with the element structures the selectors test.
class Matching : public ::testing::Test {
 public:
  void SetUp() override {
    // The ids are what the rows name. The root's lang and theme are there to be inherited, the
    // aside nests one article in another, and the last nav repeats b, so that a search has a near
    // and a far candidate.
    doc = dravin_test::parse(
        "<div id=root lang=en-US theme=dark-blue>"
        "<ul id=list><li id=l1 class='a b'>1</li><li id=l2 title=english>2</li><li id=l3 lang=en>3</li>"
        "<li id=l4 data-x='Hello World'>4</li><li id=l5 hreflang=en-US>5</li><li id=l6>6</li></ul>"
        "<p id=p1>x</p><span id=s1>y</span><p id=p2>z</p>"
        "<section id=only><b id=ob>b</b></section>"
        "<aside id=outer><article><nav><article><em id=deep>d</em></article></nav></article></aside>"
        "<nav><i>1</i><b>2</b><u>3</u><b>4</b><em id=late>5</em></nav></div>");
    bag = new html::style_bag;
  }
  html::element* el(const char* id) {
    html::element* e = doc->find_by_id(tool::ustring(tool::string(id)));
    // EXPECT reports an unknown id and goes on. ASSERT cannot be used here, because it returns
    // without a value and so needs a void function.
    EXPECT_TRUE(e) << id;
    return e;
  }
  tool::handle<html::style_def> compile(const char16_t* text) {
    html::selector_source src(tool::make_slice(text), tool::string("t.css"), 1);
    // The bag is needed for pseudo-elements: a selector such as p::before does not compile without
    // one.
    tool::handle<html::style_def> rule = html::parse_selector(bag, src);
    EXPECT_TRUE(rule) << u8(text);
    return rule;
  }
  bool matches(const char16_t* selector, const char* id) {
    tool::handle<html::style_def> rule = compile(selector);
    // A selector that fails to compile answers false instead of being dereferenced. In a row's
    // "no" list that would look like a pass, but compile has already reported the failure.
    return rule && rule->matches(el(id), nullptr);
  }

  tool::handle<html::document> doc;
  tool::handle<html::style_bag> bag;
};

struct row {
  const char16_t* selector;
  const char* yes;  // ids that match, space-separated
  const char* no;   // ids that do not
};

// Takes both lists of a row through the same loop. With "l1 l2", the first space is at 2, giving
// "l1" and a next start of 3; no further space is found, so the end becomes 5, giving "l2", and
// the start of 6 ends the loop. An empty list checks nothing.
void check(Matching& m, const std::vector<row>& rows) {
  for (const row& r : rows) {
    for (const char* list : {r.yes, r.no}) {
      std::string ids(list);
      size_t at = 0;
      while (at < ids.size()) {
        size_t end = ids.find(' ', at);
        if (end == std::string::npos) end = ids.size();
        const std::string id = ids.substr(at, end - at);
        at = end + 1;
        if (id.empty()) continue;
        // Compares pointers, not text: the expected answer is true only while the loop is on the
        // row's first list. Two empty literals may share one address, which does no harm as they
        // hold no ids.
        EXPECT_EQ(m.matches(r.selector, id.c_str()), list == r.yes) << u8(r.selector) << " on " << id;
      }
    }
  }
}

TEST_F(Matching, AttributeOperators) {
  // The value of data-x is two words, so *= can find "lo W" across the space, while ~= and %= need
  // one whole word. The == operator folds case but still compares whole values: ENGLIS has six
  // letters, english seven.
  check(*this, {
                   {u"[title]", "l2", "l1"},
                   {u"[title=english]", "l2", ""},
                   {u"[title=English]", "", "l2"},   // exact
                   {u"[title==ENGLISH]", "l2", ""},  // letters without case
                   {u"[title==ENGLIS]", "", "l2"},   // but the same length
                   {u"[data-x^=Hello]", "l4", "l2"},
                   {u"[data-x$=World]", "l4", ""},
                   {u"[data-x*=\"lo W\"]", "l4", ""},
                   {u"[data-x~=World]", "l4", ""},  // one of the words
                   {u"[data-x~=world]", "", "l4"},
                   {u"[data-x%=world]", "l4", ""},  // a word without case
                   {u"[hreflang|=en]", "l5", ""},   // up to the first "-"
                   {u"[lang|=en]", "l3", ""},
                   {u"[title|=en]", "", "l2"},  // "english" is no "en"
                   {u".a", "l1", "l2"},
                   {u".b.a", "l1", ""},
                   {u"[class~=b]", "l1", ""},
                   {u".c", "", "l1"},
                   {u"#l1", "l1", "l2"},
                   {u"#L1", "", "l1"},
                   {u"li:has-bound-attributes", "l1 l2", ""},
               });
  // Every li of the fixture has at least an id, so one without attributes has to be made by hand.
  // The plain li selector then matches it, which shows that the pseudo-class alone caused the
  // refusal.
  tool::handle<html::element> bare = html::create_element(html::tag::T_LI);
  el("list")->append_child(bare, nullptr);
  EXPECT_FALSE(compile(u"li:has-bound-attributes")->matches(bare, nullptr));
  EXPECT_TRUE(compile(u"li")->matches(bare, nullptr));
}

TEST_F(Matching, Positions) {
  html::element* l6 = el("l6");
  // Has to come before the rows, since testing a positional selector sets this bit on the element.
  EXPECT_FALSE(l6->flags.bits & html::EF_NO_STYLE_SHARING);
  // Positions count from 1 over six items. For n = 0, 1, 2 the formula -n+3 gives 3, 2, 1 and then
  // leaves the range. The step 4294967297 must not wrap: cut to 32 bits it would be 1 and n+1
  // would take every li, whereas saturated it leaves only n = 0, position 1.
  check(*this, {
                   {u"li:nth-child(2n+1)", "l1 l3 l5", "l2 l4 l6"},
                   {u"li:nth-child(odd)", "l1 l3 l5", "l2"},
                   {u"li:nth-child(-n+3)", "l1 l2 l3", "l4 l5 l6"},
                   {u"li:nth-child(2n+0)", "l2 l4 l6", "l1 l3 l5"},  // An+0 is An
                   {u"li:nth-child(even)", "l2 l4 l6", "l1"},
                   {u"li:nth-child(2n-1)", "l1 l3 l5", "l2"},
                   {u"li:nth-child(2)", "l2", "l1 l3"},
                   {u"li:nth-child(0n+0)", "l1 l2 l6", ""},  // no test at all
                   // saturated: the offset stays past every position
                   {u"li:nth-child(-2147483648n+2147483647)", "", "l1 l6"},
                   {u"li:nth-child(4294967297n+1)", "l1", "l2 l6"},
                   {u"li:first-child", "l1", "l2"},
                   {u"li:last-child", "l6", "l5"},
                   {u"li:nth-last-child(2)", "l5", "l6"},
                   {u"p:first-of-type", "p1", "p2"},
                   {u"p:last-of-type", "p2", "p1"},
                   {u"span:only-of-type", "s1", ""},
                   {u"p:only-of-type", "", "p1 p2"},
                   {u":only-child", "ob", "p1 l1"},
                   {u"section:has-child-of-type(b)", "only", ""},
                   {u"div:has-child-of-type(p)", "", "root"},  // exactly one
                   {u"div:has-children-of-type(p)", "root", ""},
               });
  // A positional test keeps the element's style from being shared.
  EXPECT_TRUE(l6->flags.bits & html::EF_NO_STYLE_SHARING);
}

TEST_F(Matching, LanguageAndTheme) {
  // l3's own lang=en hides the root's en-US. A short tag in the selector accepts a longer one on
  // the element, but not the reverse, so en takes both and en-US only l1.
  check(*this, {
                   {u"li:lang(en)", "l1 l3", ""},  // l1 has the root's en-US
                   {u"li:lang(en-US)", "l1", "l3"},
                   {u"li:lang(en-GB)", "", "l1"},
                   {u"li:lang(fr)", "", "l1"},
                   {u"li:theme(dark)", "l1", ""},  // the primary part
                   {u"li:theme(blue)", "l1", ""},  // or the sub part
                   {u"li:theme(light)", "", "l1"},
               });
}

// Language tags fold the case of ASCII letters only: a selector letter
// whose small form is an ASCII one (a dotted capital I, a Kelvin sign) stays
// another letter.
TEST_F(Matching, LanguageCaseIsAscii) {
  // Replaces the fixture's document. Ids are looked up through doc on each call, so the rows below
  // find the new elements.
  doc = dravin_test::parse(
      "<div><p id=fi lang=FI>1</p><p id=kl lang=KL>2</p><p id=fr lang=fr-CA>3</p>"
      "<p id=up lang=EN-us>4</p></div>");
  // The foreign letters cover folding in both directions: U+0130 and U+212A have the ASCII small
  // forms i and k, while U+0131 has the ASCII capital I. Plain ASCII letters still fold, as FR-ca
  // against fr-CA shows.
  check(*this, {
                   {u"p:lang(fi)", "fi", "kl"},
                   {u"p:lang(FI)", "fi", ""},
                   {u"p:lang(f\u0130)", "", "fi"},  // capital I with a dot
                   {u"p:lang(F\u0131)", "", "fi"},  // small dotless i
                   {u"p:lang(\u212Al)", "", "kl"},  // Kelvin sign
                   {u"p:lang(Kl)", "kl", "fi"},
                   {u"p:lang(FR-ca)", "fr", ""},
                   {u"p:lang(en-US)", "up", "fr"},
               });
}

TEST_F(Matching, States) {
  html::element* l1 = el("l1");
  l1->set_state(html::STATE_HOVER | html::STATE_FOCUS);
  check(*this, {
                   {u"li:hover", "l1", "l2"},
                   {u"li:hover:focus", "l1", ""},  // all of them
                   {u"li:hover:active", "", "l1"},
               });
  // l1 is not active, but the rows above tested li:hover:active on it. The mask keeps states that
  // were asked about, not just those that hold, so the rows have to run first.
  EXPECT_TRUE(l1->style_state_mask & html::STATE_ACTIVE);  // recorded as a dependency
  // With any one state sufficing: could a change of hover matter?
  tool::handle<html::style_def> r = compile(u"li:hover:active");
  html::match_context ctx;
  // l1 is hovered but not active, so an ordinary match fails, yet this answers true. l2 has
  // neither state and gets false for the same question.
  EXPECT_TRUE(r->match_with_nested(l1, ctx, html::STATE_HOVER));
  EXPECT_FALSE(r->match_with_nested(l1, ctx, html::STATE_CHECKED));  // no dependency
  EXPECT_FALSE(r->match_with_nested(el("l2"), ctx, html::STATE_HOVER));
  // Negations.
  check(*this, {
                   {u"li:not(.a)", "l2 l3", "l1"},
                   {u"li:not(:hover)", "l2", "l1"},
                   {u"li:not(.a):not([title])", "l3", "l1 l2"},
               });
}

TEST_F(Matching, Combinators) {
  // In "aside > article em" the article nearest to deep has a nav as parent and fails, then the
  // outer one, directly in the aside, fits. In "i + b ~ em" the b nearest to late follows u, and
  // only the farther one follows i.
  check(*this, {
                   {u"ul > li", "l1 l6", ""},
                   {u"div > li", "", "l1"},
                   {u"p + span", "s1", ""},
                   {u"span + p", "p2", "p1"},
                   {u"p ~ p", "p2", "p1"},
                   {u"li + li", "l2 l6", "l1"},
                   {u"li ~ li[data-x]", "l4", ""},
                   {u"ul li", "l1", ""},
                   {u"div li", "l3", ""},
                   {u"section li", "", "l1"},
                   {u"div > ul > li:nth-child(3)", "l3", "l2"},
                   {u"#root p + span", "s1", ""},
                   {u"div ul > li + li.x", "", "l2"},
                   // The nearest article or b does not continue the match,
                   // a farther one does: every candidate is tried.
                   {u"aside > article em", "deep", ""},
                   {u"i + b ~ em", "late", ""},
                   {u"aside > article > em", "", "deep"},
               });
  // A sibling looked at is marked: its siblings' styles depend on it.
  EXPECT_TRUE(el("p1")->flags.bits & html::EF_SIBLING_DEPENDENT);
  // A scope bounds the ancestor search.
  tool::handle<html::style_def> r = compile(u"div li");
  // The scope itself may match the left compound: root is the div wanted here. With list as the
  // scope, the search ends at the ul and never reaches that div.
  EXPECT_TRUE(r->matches(el("l1"), el("root")));
  EXPECT_FALSE(r->matches(el("l1"), el("list")));
  tool::handle<html::style_def> child = compile(u"ul > li");
  EXPECT_FALSE(child->matches(el("l1"), el("l1")));  // the parent is outside the scope
}

TEST_F(Matching, PseudoElements) {
  tool::handle<html::element> before = html::create_element(html::tag::T_BEFORE);
  el("p1")->append_child(before, nullptr);
  tool::handle<html::style_def> any = compile(u"*");
  EXPECT_FALSE(any->matches(before, nullptr));
  EXPECT_TRUE(compile(u"p::before")->matches(before, nullptr));  // tested on the owner
  EXPECT_FALSE(compile(u"p::after")->matches(before, nullptr));
  EXPECT_FALSE(compile(u"span::before")->matches(before, nullptr));
  // The rule answers true for the p as well as for its ::before child, so the result alone does
  // not tell which of the two it is meant for.
  EXPECT_TRUE(compile(u"p::before")->matches(el("p1"), nullptr));  // an ordinary element
}

// Rules sort weakest first, by specificity, then level, then order key, then order. The order
// values mostly run against the expected result, so sorting by them alone would fail: p has the
// highest order and key but still comes first, for its low specificity.
TEST_F(Matching, RuleOrder) {
  struct spec {
    const char16_t* selector;
    uint32_t level;
    const char* key;
    int order;
  } specs[] = {
      {u"#x", 0, "a", 1},    // 0: ids beat everything
      {u".a.b", 0, "a", 2},  // 1
      {u"p.a", 0, "a", 3},   // 2: (0,1,1) below .a.b (0,2,0)
      {u".a", 1, "a", 4},    // 3: a higher level
      {u".a", 0, "b", 5},    // 4: a later order key
      {u".a", 0, "ab", 6},   // 5: a prefix sorts first
      {u".a", 0, "a", 7},    // 6: then the order
      {u".a", 0, "a", 8},    // 7
      {u"p", 0, "z", 9},     // 8: fewer classes
  };
  tool::array<tool::handle<html::style_def>> rules;
  for (const spec& s : specs) {
    tool::handle<html::style_def> r = compile(s.selector);
    // Selector text yields only the specificity, so the other three sort criteria are set by hand.
    r->level = s.level;
    r->order_key = s.key;
    r->order = s.order;
    rules.push(r);
  }
  // Shuffled, then sorted.
  tool::array<tool::handle<html::style_def>> shuffled;
  for (int i : {4, 8, 0, 6, 2, 7, 1, 5, 3}) shuffled.push(rules[i]);
  html::sort_rules(shuffled);
  std::vector<int> got;
  for (const auto& r : shuffled) got.push_back(r->order);
  // Each order value is used once and so identifies its rule in the sorted result.
  EXPECT_EQ(got, (std::vector<int>{9, 7, 8, 6, 5, 4, 3, 2, 1}));
}

TEST_F(Matching, AppliedListOrderAndOuterSets) {
  // Not passed to anything below, yet its calls fill while apply_all runs, so it has to exist
  // before the first pass.
  dravin_test::recording_setter setter;
  auto list_of = [this](const char16_t* text) {
    html::style_parser p(tool::string("k"), tool::make_slice(text), doc, tool::string("t.css"), 1);
    tool::handle<html::style_bag> b = new html::style_bag;
    p.parse(tool::slice<char16_t>(), false, b);
    // The lambda's deduced return type drops any reference, so the result does not refer into the
    // local bag's array, which the function gives up on return.
    return b->rules[0];
  };
  html::applied_style_list list;
  list.add(list_of(u"p { width: 1px; style-set: one }"), html::STYLE_ALL_PARTS, false);
  // The last argument marks this rule as an outer one. It is also the only important declaration,
  // and the count below includes it.
  list.add(list_of(u"p { width: 2px !important }"), html::STYLE_ALL_PARTS, true);
  list.add(list_of(u"p { height: 3px; style-set: two }"), html::STYLE_ALL_PARTS, false);
  list.pseudo_elements = 0x2000000;
  EXPECT_EQ(list.important_count, 1);
  EXPECT_EQ(std::string(list.style_set.c_str()), "two");  // the last declared
  tool::handle<html::style> s = new html::style;
  // This pass leaves the outer rule out; the loop at the end checks that none of its recorded
  // calls mentions 2px.
  EXPECT_FALSE(list.apply_all(nullptr, s, false));
  EXPECT_EQ(s->pseudo_elements, 0x2000000u);
  std::vector<std::string> normal = setter.calls;
  // Cleared so that the count after the second pass covers that pass alone.
  setter.calls.clear();
  EXPECT_TRUE(list.apply_all(nullptr, s, true));  // outer entries count here
  // ASSERT stops the test here on a wrong count, because the next line reads the first call.
  ASSERT_EQ(setter.calls.size(), 1u);
  EXPECT_NE(setter.calls[0].find("width"), std::string::npos);
  for (const std::string& c : normal) EXPECT_EQ(c.find("2px"), std::string::npos) << c;
}

}  // namespace
