#include "engine/html/css/html_style_bag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/gool/gool_names.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_applied_style_list.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_intrinsic_styles.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using html::length_v;
using html::style;
using html::unit_type;

tool::handle<style> wide(int px) {
  tool::handle<style> s = new style;
  s->width = length_v(px, unit_type::px);
  return s;
}

// A bag read from a sheet at a URL, under an order key.
void read_into(html::style_bag* bag, html::document* d, const char16_t* text, const char* url, const char* key = "k") {
  html::style_parser p(tool::string(key), tool::make_slice(text), d, tool::string(url), 1);
  p.parse(tool::slice<char16_t>(), false, bag);
}

class StyleBagCascade : public ::testing::Test {
 protected:
  void SetUp() override { doc = dravin_test::parse("<div id=a class=x><p id=b class=y>t</p></div>"); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  tool::handle<html::document> doc;
};

TEST_F(StyleBagCascade, PoolSharesEqualRecords) {
  html::style_bag bag;
  tool::handle<style> a = bag.shared_style(wide(3), false);
  tool::handle<style> b = bag.shared_style(wide(3), false);
  EXPECT_EQ(a.ptr(), b.ptr());  // equal declarations: one object
  EXPECT_EQ(bag.pool.size(), 1);
  // Transitions or custom properties keep a record out of the pool ...
  tool::handle<style> t = wide(4);
  t->transitions = new html::transition_def;
  EXPECT_NE(bag.shared_style(t, false).ptr(), bag.shared_style(t, false).ptr());
  tool::handle<style> c = wide(3);
  c->named_values.set(gool::symbol_of("x"), tool::value(1));
  EXPECT_NE(bag.shared_style(c, false).ptr(), a.ptr());
  EXPECT_EQ(bag.pool.size(), 1);
  // ... unless forced.
  EXPECT_EQ(bag.shared_style(t, true).ptr(), bag.shared_style(t, true).ptr());
  EXPECT_EQ(bag.pool.size(), 2);
}

TEST_F(StyleBagCascade, EveryHundredAndFirstInsertionPurges) {
  html::style_bag bag;
  std::vector<tool::handle<style>> held;
  // 100 insertions; every tenth record stays held by an "element".
  for (int i = 0; i < 100; ++i) {
    tool::handle<style> s = bag.shared_style(wide(i), false);
    if (i % 10 == 0) held.push_back(s);
  }
  EXPECT_EQ(bag.pool.size(), 100);
  bag.shared_style(wide(1000), false);  // the 101st: purge first, then add
  ASSERT_EQ(bag.pool.size(), 11);
  // The kept records in their old order, renumbered from 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bag.pool.intern(*held[i], false), i);
  EXPECT_EQ(bag.pool.intern(*wide(1000), false), 10);
}

TEST_F(StyleBagCascade, DumpOfAnEmptyPool) {
  html::style_bag bag;
  dravin_test::diagnostics diag;
  bag.dump_styles();
  const std::string text = diag.text();
  EXPECT_NE(text.find("styles cached:0 allocated:"), std::string::npos);
  std::string zeros = "pool size: 0\nhash table: size=128\n\tbuckets:\n";
  for (int i = 0; i < 128; ++i) zeros += i % 10 == 9 ? " 0\n" : " 0";
  EXPECT_NE(text.find(zeros + "\n"), std::string::npos) << text;
}

TEST_F(StyleBagCascade, RemoveRulesFromASource) {
  html::style_bag bag;
  read_into(&bag, doc, u".x { width: 1px } .y { width: 2px }", "file:///app/a.css");
  read_into(&bag, doc, u".x { height: 1px }", "file:///other.css");
  bag.define_const(tool::ustring(u"A"), tool::value(1), tool::string("k"), tool::string("file:///app/a.css"));
  bag.define_const(tool::ustring(u"B"), tool::value(2), tool::string("k"), tool::string("file:///other.css"));
  EXPECT_EQ(bag.remove_rules_from(tool::string("file:///app/")), 2);
  ASSERT_EQ(bag.rules.size(), 1);
  EXPECT_TRUE(bag.rules[0]->sheet_url == "file:///other.css");
  tool::value v;
  EXPECT_FALSE(bag.get_const(v, tool::make_slice(u"A")));
  EXPECT_TRUE(bag.get_const(v, tool::make_slice(u"B")));
}

TEST_F(StyleBagCascade, CopyFromABaseSet) {
  tool::handle<html::style_bag> base = new html::style_bag;
  read_into(base, doc, u"p { color: red }", "base.css");
  base->define_const(tool::ustring(u"C"), tool::value(1), tool::string("k"));
  tool::handle<html::mixin> m = new html::mixin;
  m->name = u"M";
  base->add_mixin(m);
  tool::handle<html::keyframes> k = new html::keyframes;
  k->name = u"K";
  base->add_keyframes(k);
  base->level = 2;
  base->flag = 7;
  base->add_set(tool::string("inner"), new html::style_bag);
  html::style_bag derived;
  derived.copy_from(*base);
  EXPECT_EQ(derived.rules.size(), 1);
  EXPECT_EQ(derived.level, 3u);
  EXPECT_EQ(derived.flag, 7);
  EXPECT_TRUE(derived.find_set(tool::string("inner")));
  tool::value v;
  EXPECT_TRUE(derived.get_const(v, tool::make_slice(u"C")));
  EXPECT_FALSE(derived.find_mixin(tool::ustring(u"M")));  // mixins and keyframes stay behind
  EXPECT_FALSE(derived.find_keyframes(tool::ustring(u"K")));
}

// A copied set tests the attributes its copied rules test, with where
// they are tested: a change of one restyles an element of the copy.
TEST_F(StyleBagCascade, CopyBringsTheTestedAttributes) {
  tool::handle<html::style_bag> base = new html::style_bag;
  read_into(base, doc, u"p[title] { color: red } div[lang] p { color: blue }", "base.css");
  html::style_bag derived;
  read_into(&derived, doc, u"[hreflang] { color: green }", "own.css");
  derived.copy_from(*base);
  const int title = gool::symbol_of("title").val(), lang = gool::symbol_of("lang").val();
  EXPECT_TRUE(derived.uses_attribute(title));
  EXPECT_TRUE(derived.uses_attribute(lang));
  EXPECT_FALSE(derived.uses_attribute(gool::symbol_of("hreflang").val()));  // its own rules went
  bool reach = true;
  EXPECT_TRUE(derived.attribute_dependency(title, reach));
  EXPECT_FALSE(reach);
  EXPECT_TRUE(derived.attribute_dependency(lang, reach));
  EXPECT_TRUE(reach);  // tested on an ancestor
}

// The combined table of a bag and its sets answers as the walk through
// them, after each kind of change of any bag of the tree: a rule added to
// a nested set after the table was built, a set added, a set replaced by a
// copy, rules removed by source, a set cleared.
TEST_F(StyleBagCascade, AttributeTableAnswersAsTheWalk) {
  tool::handle<html::style_bag> top = new html::style_bag;
  tool::handle<html::style_bag> inner = new html::style_bag;
  tool::handle<html::style_bag> deeper = new html::style_bag;
  read_into(top, doc, u"p[title] { color: red }", "top.css");
  top->add_set(tool::string("inner"), inner);
  inner->add_set(tool::string("deeper"), deeper);
  const char* names[] = {"title", "lang", "data-k", "href", "alt", "name"};
  auto same_answers = [&](const char* why) {
    for (const char* n : names) {
      const int symbol = gool::symbol_of(n).val();
      bool fast_reach = false, walk_reach = false;
      const bool fast = top->attribute_dependency(symbol, fast_reach);
      const bool walk = top->attribute_dependency_walk(symbol, walk_reach);
      EXPECT_EQ(fast, walk) << why << ": " << n;
      if (fast && walk) {
        EXPECT_EQ(fast_reach, walk_reach) << why << ": " << n;
      }
    }
  };
  const struct {
    const char* why;
    std::function<void()> change;
  } steps[] = {
      {"as read", [] {}},
      {"a rule added deep down", [&] { read_into(deeper, doc, u"div[lang] b { color: red }", "deep.css"); }},
      {"a set added",
       [&] {
         tool::handle<html::style_bag> more = new html::style_bag;
         read_into(more, doc, u"[data-k] { color: red }", "more.css");
         inner->add_set(tool::string("more"), more);
       }},
      {"a set replaced by a copy",
       [&] {
         tool::handle<html::style_bag> copy = new html::style_bag;
         tool::handle<html::style_bag> base = new html::style_bag;
         read_into(base, doc, u"a[href] { color: red }", "base.css");
         copy->copy_from(*base);
         top->add_set(tool::string("inner"), copy);
       }},
      {"rules removed by source", [&] { top->remove_rules_from(tool::string("top.css")); }},
      {"a set cleared", [&] { top->clear(); }},
  };
  for (const auto& s : steps) {
    s.change();
    same_answers(s.why);
  }
}

TEST_F(StyleBagCascade, PartStyles) {
  html::style_bag bag;
  read_into(
      &bag, doc,
      u".slider:hover { width: 1px } div.slider { height: 2px } .other.slider { color: red } .back { width: 9px }",
      "parts.css");
  struct part_case {
    const char* why;
    html::ui_state state;
    const char* part;
    const char* width;  // "-" when unset; "null" when no record
    bool height;
  };
  const std::vector<part_case> cases = {
      {"the state rule applies only in its state", 0, "slider", "-", true},
      {"hover adds it; the tag is not consulted", html::STATE_HOVER, "slider", "1px", true},
      {"a part nobody names has no record", 0, "corner", "null", false},
      {"another part", 0, "back", "9px", false},
  };
  for (const part_case& c : cases) {
    SCOPED_TRACE(c.why);
    tool::handle<style> s = bag.part_style(c.state, tool::string(c.part), doc);
    if (std::string(c.width) == "null") {
      EXPECT_TRUE(s.is_null());
      continue;
    }
    ASSERT_TRUE(s);
    EXPECT_EQ(dravin_test::u8(s->width.to_string()), std::string(c.width) == "-" ? "" : c.width);
    EXPECT_EQ(s->height.is_defined(), c.height);
  }
  // Pooled: the same state gives the same record.
  EXPECT_EQ(bag.part_style(0, tool::string("slider"), doc).ptr(), bag.part_style(0, tool::string("slider"), doc).ptr());
}

TEST_F(StyleBagCascade, NamedSetsInnermostFirst) {
  html::style_bag bag;
  tool::handle<html::style_bag> inner = new html::style_bag, outer = new html::style_bag;
  read_into(inner, doc, u"p { width: 1px }", "inner.css");
  read_into(outer, doc, u"p { width: 2px !important }", "outer.css");
  bag.add_set(tool::string("inner"), inner);
  bag.add_set(tool::string("outer"), outer);
  tool::handle<style> ds = new style;
  ds->style_set = "outer";
  el("a")->c_style = ds;
  html::applied_style_list list;
  EXPECT_TRUE(bag.apply_named_sets(el("b"), nullptr, list, tool::string("inner")));
  ASSERT_EQ(list.entries.size(), 2);
  EXPECT_EQ(list.entries[0].bag.ptr(), static_cast<html::style_prop_bag*>(inner->rules[0].ptr()));
  EXPECT_FALSE(list.entries[1].outer);  // no isolation: the outer set counts fully
  // An isolating root turns the enclosing sets outer.
  tool::handle<style> isolating = new style;
  isolating->style_set = "inner";
  isolating->para_style::content_isolate = 1;
  el("b")->c_style = isolating;
  html::applied_style_list list2;
  bag.apply_named_sets(el("b"), nullptr, list2, tool::string("inner"));
  ASSERT_EQ(list2.entries.size(), 2);
  EXPECT_TRUE(list2.entries[1].outer);
  // A name no bag knows applies nothing.
  html::applied_style_list none;
  el("a")->c_style = nullptr;
  EXPECT_FALSE(bag.apply_named_sets(el("b"), nullptr, none, tool::string("missing")));
}

// The cascade as an element's style resolution gathers it, weakest first:
// the tag's intrinsic list, the attributes' list, the master bag, the
// document's rules with the named sets that enclose the element, the
// inline list; normal declarations first, important ones over all.
tool::handle<style> cascade(html::document* d, html::element* e, html::style_bag* master,
                            html::style_prop_list* attributes, html::style_prop_list* inline_style) {
  html::applied_style_list list;
  tool::handle<html::style_prop_list> intrinsic = html::tag::intrinsic_style_of(e->tag.val(), false);
  if (intrinsic && intrinsic->normal.size()) list.add(intrinsic, html::STYLE_ALL_PARTS, false);
  if (attributes) list.add(attributes, html::STYLE_ALL_PARTS, false);
  master->apply_rules(e, nullptr, list, false);
  html::applied_style_list second;
  d->styles.apply_rules(e, nullptr, second, false);
  const tool::string set_name = second.style_set.length() ? second.style_set : list.style_set;
  if (set_name.length()) d->styles.apply_named_sets(e, nullptr, second, set_name);
  list.merge(second);
  if (inline_style) list.add(inline_style, html::STYLE_ALL_PARTS, false);
  tool::handle<style> s = new style;
  html::element_context ctx(nullptr, d, e, s);
  list.apply_all(&ctx, s, false);
  if (list.important_count) list.apply_all(&ctx, s, true);
  return s;
}

TEST_F(StyleBagCascade, CascadeOrderEndToEnd) {
  tool::handle<html::style_bag> master = new html::style_bag;
  read_into(master, doc,
            u"p { margin-top: 2px; width: 1px; height: 1px; max-width: 6px; color: red !important }"
            u" p.y { padding-bottom: 7px }",
            "dravin:master.css", " ");
  // Two sheets of equal specificity: the one loaded later wins, although
  // its URL sorts first.
  read_into(&doc->styles, doc,
            u"p { width: 2px; color: blue; style-set: S } .y { padding-bottom: 8px }"
            u" @set S { p { padding-left: 9px } } @set O { p { padding-right: 4px; padding-top: 4px !important } }",
            "file:///b.css", "0001");
  read_into(&doc->styles, doc, u".y { padding-bottom: 9px }", "file:///a.css", "0002");
  doc->styles.sort_rules();
  // The div holds the set O; the paragraph, root of its own set S,
  // isolates its content, so O counts only with important declarations.
  tool::handle<style> enclosing = new style, isolating = new style;
  enclosing->style_set = "O";
  el("a")->c_style = enclosing;
  isolating->style_set = "S";
  isolating->para_style::content_isolate = 1;
  el("b")->c_style = isolating;
  tool::handle<html::style_prop_list> attributes = new html::style_prop_list;
  attributes->set(html::CSS_MIN_WIDTH, tool::value::make_length(5, uint32_t(unit_type::px)), false);
  attributes->set(html::CSS_MAX_WIDTH, tool::value::make_length(5, uint32_t(unit_type::px)), false);
  tool::handle<html::style_prop_list> inline_style = new html::style_prop_list;
  html::parse_inline_style(doc, inline_style, tool::make_slice(u"height: 3px; padding-left: 1px"));

  tool::handle<style> s = cascade(doc, el("b"), master, attributes, inline_style);
  struct field_case {
    const char* why;
    length_v got;
    const char* want;
  };
  const std::vector<field_case> cases = {
      {"master over intrinsic (p's 1em)", s->margin[1], "2px"},
      {"attributes: what the master leaves", s->min_width, "5px"},
      {"master over attributes", s->max_width, "6px"},
      {"document over master", s->width, "2px"},
      {"inline over the document", s->height, "3px"},
      {"inline over the element's own set", s->padding[0], "1px"},
      {"the later-loaded sheet wins an equal rule", s->padding[3], "9px"},
      {"an outer set's normal declarations do not count", s->padding[2], ""},
      {"an outer set's important declarations do", s->padding[1], "4px"},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(dravin_test::u8(c.got.to_string()), c.want);
  }
  // Important in the master beats a normal declaration anywhere later.
  tool::handle<style> red = new style;
  html::element_context ctx(nullptr, doc.ptr(), el("b"), red);
  tool::handle<html::style_prop_list> red_list = new html::style_prop_list;
  html::parse_inline_style(doc, red_list, tool::make_slice(u"color: red"));
  red_list->apply(&ctx, red, nullptr, false);
  ASSERT_TRUE(html::style_field::is_set(red->color));
  EXPECT_EQ(s->color.word(), red->color.word());
}

}  // namespace

namespace {

// The rules that match each element of a document, by their positions:
// tried one by one, or only those the bag's index names for the element.
std::vector<int> matching_rules(html::style_bag& bag, html::element* e, bool indexed) {
  std::vector<int> out;
  tool::array<int> picked;
  if (indexed) {
    bag.rules_index().candidates(e, picked);
  } else {
    for (int i = 0; i < bag.rules.size(); ++i) picked.push(i);
  }
  for (int at : picked)
    if (bag.rules[at]->matches(e, nullptr)) out.push_back(at);
  return out;
}

void every_element(html::element* root, const std::function<void(html::element*)>& f) {
  f(root);
  for (int i = 0; i < root->children.size(); ++i)
    if (root->children[i]->is_element()) every_element(static_cast<html::element*>(root->children[i].ptr()), f);
}

}  // namespace

// The index of a bag's rules by tag, id and class names, for every element
// of a document, the same rules in the same order as trying each rule:
// rules keyed by each kind, a class named twice on the element, a class
// that differs only in case, the universal selector, a rule of a
// pseudo-element (matched on its owner, filed under the owner's tag, or
// for every element without a tag), a state, compound keys (a tag with a
// class files under the tag), attributes without another key (each test
// of a value needs the attribute; two attributes file under the first;
// an empty word is no class key). After rules are added and sorted the
// index follows.
TEST(StyleBagIndex, NamesTheRulesThatCanMatch) {
  tool::handle<html::document> doc = dravin_test::parse(
      "<div id=top class='a a B' title=x><p class=b>t</p><span id=s class='c a' title=y>u</span><q>v</q>"
      "<section lang=en><p id=top2 class=A>w</p></section></div>");
  html::style_bag bag;
  read_into(&bag, doc,
            u"p { color: red } .a { color: blue } #s { color: green } * { margin: 0 } q::before { content: 'x' }"
            u" :focus { color: gray } span.c { color: navy } div > .b { color: teal } [lang] p { color: olive }"
            u" .B, .zz, #none { width: 1px } #top2.A { height: 2px } [class~=c] { height: 3px }"
            u" [title] { height: 4px } [id^=to] { height: 5px } [lang=en][title] { height: 6px }"
            u" [title=y][class] { height: 7px } [class~=''] { height: 8px } p::after { content: 'y' }"
            u" ::marker { color: red } [lang]:focus { color: blue }",
            "index.css");
  ASSERT_GT(bag.rules.size(), 12);
  const auto same_answers = [&](const char* why) {
    int matched = 0;
    every_element(doc, [&](html::element* e) {
      const std::vector<int> all = matching_rules(bag, e, false);
      EXPECT_EQ(matching_rules(bag, e, true), all) << why << ": " << e->to_string().c_str();
      matched += int(all.size());
    });
    EXPECT_GT(matched, 10) << why;  // the fixture reaches the rules
  };
  same_answers("as read");
  read_into(&bag, doc,
            u"section p { color: lime } .b { width: 4px } [title] { width: 5px } span::before { content: 'z' }",
            "more.css");
  same_answers("rules added");
  bag.sort_rules();
  same_answers("sorted");
}

// A bag's matching takes the rules that match each element, in the bag's
// order, as matching each rule alone does, when states decide: stored
// states (focus, hover), states worked out from the tree (disabled from a
// parent, having children), states on the element and on an ancestor
// within one rule, and the same state asked for by several rules in a row.
TEST(StyleBagIndex, MatchingWithStatesTakesWhatEachRuleAloneTakes) {
  tool::handle<html::document> doc = dravin_test::parse(
      "<div id=top><p class=a>t</p><span id=s><b>u</b></span><section><p>w</p><p class=a>x</p></section></div>");
  html::style_bag bag;
  read_into(&bag, doc,
            u":focus { color: red } :hover { color: blue } :disabled { color: gray } p:focus { width: 1px }"
            u" :focus b { width: 2px } div:disabled > p { width: 3px } .a:hover { height: 1px }"
            u" :has-children { height: 2px } section:disabled p:focus { height: 3px } :checked { height: 4px }"
            u" *:focus { margin: 0 } :disabled:focus { margin: 1px }",
            "states.css");
  html::element* span = doc->find_by_id(u"s");
  ASSERT_TRUE(span);
  span->set_state(html::STATE_FOCUS);
  html::element* section = nullptr;
  every_element(doc, [&](html::element* e) {
    if (e->tag.val() == html::tag::T_SECTION) section = e;
  });
  ASSERT_TRUE(section);
  section->set_state(html::STATE_DISABLED | html::STATE_HOVER);
  int matched = 0;
  every_element(doc, [&](html::element* e) {
    const std::vector<int> alone = matching_rules(bag, e, false);
    html::applied_style_list list;
    bag.apply_rules(e, nullptr, list, false);
    std::vector<int> together;
    for (const html::applied_style_list::entry& en : list.entries)
      for (int i = 0; i < bag.rules.size(); ++i)
        if (bag.rules[i].ptr() == en.bag.ptr()) together.push_back(i);
    EXPECT_EQ(together, alone) << e->to_string().c_str();
    matched += int(alone.size());
  });
  EXPECT_GT(matched, 8);  // the fixture reaches the rules
}
