// The simple form of selectors against the general matcher: which rules
// get one, and that both answer alike for every element and scope of a
// fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "tests/support/css_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using dravin_test::u8;

class SimpleSelectors : public ::testing::Test {
 public:
  void SetUp() override {
    doc = dravin_test::parse(
        "<div id=root class=top>"
        "<ul id=list class='menu Menu'><li id=l1 class='item a'><span id=s1 class=x>1</span></li>"
        "<li id=l2 class=item><span id=s2>2</span></li><li id=l3 class='ITEM b'>3</li></ul>"
        "<section id=outer class=box><div id=mid class='box inner'><section id=inner class=box>"
        "<p id=deep class=' leaf a  b '>d</p></section></div></section>"
        "<div id=d1 class=item><span id=s3 class='x y'>t</span></div>"
        "<p id=p1 class='item&#9;tab'>t</p><p id=p2 class=''>e</p><p id=p3 title=t>e</p>"
        "</div>");
    for (html::element* e = doc; e; e = html::next_element(doc, e)) all.push_back(e);
  }
  html::element* el(const char* id) {
    if (!*id) return nullptr;
    html::element* e = doc->find_by_id(tool::ustring(tool::string(id)));
    EXPECT_TRUE(e) << id;
    return e;
  }
  // The ids (space-separated) of the fixture's elements that the general
  // matcher takes within the scope.
  std::string general_ids(const html::selector_list& list, html::node* scope) {
    std::string ids;
    for (html::element* e : all) {
      bool hit = false;
      for (const tool::handle<html::style_def>& r : list.rules) hit = hit || r->matches(e, scope);
      if (!hit) continue;
      const int at = e->attributes.find(html::ATTR_ID);
      ids += (ids.empty() ? "" : " ") + (at < 0 ? std::string("?") : u8(e->attributes.items[at].value.c_str()));
    }
    return ids;
  }

  tool::handle<html::document> doc;
  std::vector<html::element*> all;
};

struct row {
  const char16_t* selector;
  bool simple;      // whether the rule gets a simple form
  const char* ids;  // what the rule matches in the whole document
};

TEST_F(SimpleSelectors, AgreeWithTheGeneralMatcher) {
  const std::vector<row> rows = {
      {u".a", true, "l1 deep"},         // spaces around and between the words
      {u".a.b", true, "deep"},          // every class, not any
      {u".item", true, "l1 l2 d1 p1"},  // a tab separates words too
      {u".ITEM", true, "l3"},           // class names keep their case
      {u".Menu", true, "list"},
      {u".tab", true, "p1"},
      {u".ite", true, ""},  // a word, not a prefix
      {u"li.item", true, "l1 l2"},
      {u"#l1", true, "l1"},
      {u"#L1", true, ""},  // ids keep their case
      {u"li#l2.item", true, "l2"},
      {u"span#l2", true, ""},
      {u"*", true, ""},  // checked against the count below
      {u"*.x", true, "s1 s3"},
      {u"div.item > span", true, "s3"},
      {u"ul > li > span", true, "s1 s2"},
      {u"ul > span", true, ""},
      {u"#root span", true, "s1 s2 s3"},
      {u".top .item span.x", true, "s1 s3"},
      {u".box > .box p", true, "deep"},  // the first .box tried is the nearest
      {u"section > div > section > p", true, "deep"},
      {u"#outer > #inner", true, ""},
      {u"#outer #inner", true, "inner"},
      {u"section p", true, "deep"},             // two sections on the way, either fits
      {u".box .box .box .leaf", true, "deep"},  // the search steps past a parent that fits
      {u"div > section > p", true, "deep"},
      {u"ul li span, #d1", true, "s1 s2 d1"},
      {u"[class~=a]", true, "l1 deep"},  // the same test as ".a"
      {u"[class]", false, "root list l1 s1 l2 l3 outer mid inner deep d1 s3 p1 p2"},
      {u"[title=t]", false, "p3"},
      {u"li:first-child", false, "l1"},
      {u"li + li", false, "l2 l3"},
      {u"li ~ li span", false, "s2"},
      {u"li + li > span", false, "s2"},
      {u":not(.a)", false, ""},  // checked against the count below
      {u"li:not(.a)", false, "l2 l3"},
      {u"p:lang(en)", false, ""},
      {u"span:has-bound-attributes", false, "s1 s2 s3"},
      {u"div:has(p)", false, "root"},
  };
  for (const row& r : rows) {
    const html::selector_list list(tool::make_slice(r.selector));
    ASSERT_FALSE(list.is_empty()) << u8(r.selector);
    ASSERT_EQ(list.simple.size(), list.rules.size()) << u8(r.selector);
    for (int i = 0; i < list.rules.size(); ++i) {
      EXPECT_EQ(list.simple[i].is_usable(), r.simple) << u8(r.selector);
      if (!list.simple[i].is_usable()) continue;
      for (html::node* scope : {static_cast<html::node*>(nullptr), static_cast<html::node*>(el("root")),
                                static_cast<html::node*>(el("list")), static_cast<html::node*>(el("mid")),
                                static_cast<html::node*>(el("l1"))})
        for (html::element* e : all)
          EXPECT_EQ(list.simple[i].matches(e, scope), list.rules[i]->matches(e, scope))
              << u8(r.selector) << " on " << e->to_string().c_str() << " scope " << (scope ? "set" : "none");
    }
    const std::string ids = general_ids(list, nullptr);
    if (r.selector == std::u16string(u"*") || r.selector == std::u16string(u":not(.a)")) {
      EXPECT_GE(std::count(ids.begin(), ids.end(), ' ') + 1, 15) << u8(r.selector);
      continue;
    }
    EXPECT_EQ(ids, r.ids) << u8(r.selector);
  }
}

// A scope bounds the combinators of the simple form as it does those of
// the general one: the scope itself may match a compound on the left, its
// ancestors may not.
TEST_F(SimpleSelectors, ScopesBoundTheSearch) {
  struct scoped {
    const char16_t* selector;
    const char* scope;
    const char* yes;  // ids below the scope that match
    const char* no;
  };
  const std::vector<scoped> rows = {
      {u"ul span", "list", "s1 s2", ""},     // the scope matches the left compound
      {u"#root span", "list", "", "s1 s2"},  // an ancestor of the scope does not count
      {u"ul > li", "list", "l1 l2 l3", ""},
      {u"div > ul > li", "list", "", "l1"},  // the scope's parent lies outside
      {u".box p", "inner", "deep", ""},
      {u".box .box p", "inner", "", "deep"},
      {u".inner section p", "mid", "deep", ""},
  };
  for (const scoped& r : rows) {
    const html::selector_list list(tool::make_slice(r.selector));
    ASSERT_TRUE(list.simple.size() == 1 && list.simple[0].is_usable()) << u8(r.selector);
    html::element* scope = el(r.scope);
    for (const char* ids : {r.yes, r.no}) {
      std::istringstream words(ids);
      for (std::string id; words >> id;) {
        html::element* e = el(id.c_str());
        EXPECT_EQ(list.simple[0].matches(e, scope), ids == r.yes) << u8(r.selector) << " on " << id;
        EXPECT_EQ(list.rules[0]->matches(e, scope), ids == r.yes) << u8(r.selector) << " on " << id;
      }
    }
  }
}

// A query over lists that mix simple rules with others finds what the
// general matcher finds, in document order.
TEST_F(SimpleSelectors, QueriesOverMixedLists) {
  for (const char16_t* text :
       {u"li + li, .box p, #s3", u"span, li:first-child", u".x, .a, :not(span)", u"section > p, ul li:not(.item)"}) {
    const html::selector_list list(tool::make_slice(text));
    ASSERT_FALSE(list.is_empty()) << u8(text);
    html::selector_context query(nullptr, tool::make_slice(text), false, false);
    tool::array<html::element*> found;
    query.all_matches(nullptr, el("root"), found);
    std::vector<html::element*> want;
    for (html::element* e : all) {
      if (e == el("root") || !e->is_descendant_of(el("root"), false)) continue;
      for (const tool::handle<html::style_def>& r : list.rules)
        if (r->matches(e, nullptr)) {
          want.push_back(e);
          break;
        }
    }
    ASSERT_EQ(size_t(found.size()), want.size()) << u8(text);
    for (int i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], want[size_t(i)]) << u8(text) << " at " << i;
    EXPECT_FALSE(want.empty()) << u8(text);
  }
}

// A query of one simple rule walks the subtree itself, knowing each
// element's parent on the way: it finds just what testing every
// descendant finds, in document order, for every root and scope - an
// open popup taking its owner, not the parent its list lies in, as the
// parent of a child combinator.
TEST_F(SimpleSelectors, OneRuleQueriesFindWhatEachTestFinds) {
  html::element* popup = el("s3");
  popup->state = html::ui_state(html::STATE_POPUP);
  ASSERT_TRUE(popup->set_popup_owner(el("l1")));
  // a popup in the middle of a walked chain: deep's selector ancestors are
  // inner, mid, then mid's owner l2, list and root, not outer
  html::element* lifted = el("mid");
  lifted->state = html::ui_state(html::STATE_POPUP);
  ASSERT_TRUE(lifted->set_popup_owner(el("l2")));
  struct query {
    const char16_t* selector;
    const char* root;
    const char* scope;  // "" for the whole document
    const char* ids;    // what the query finds
  };
  const std::vector<query> rows = {
      {u".item", "root", "", "l1 l2 d1 p1"},
      {u".item", "list", "list", "l1 l2"},
      {u"li.item > span", "root", "root", "s1 s2 s3"},  // s3 through its owner l1
      {u"div.item > span", "root", "root", ""},         // the popup's list parent does not count
      {u"ul > li", "list", "list", "l1 l2 l3"},         // the root itself on the left
      {u"div > ul > li", "list", "list", ""},           // nor anything above the scope
      {u"div > ul > li", "list", "", "l1 l2 l3"},
      {u"#root .box p", "mid", "root", "deep"},  // a scope above the root
      {u".box .box p", "mid", "mid", "deep"},
      {u"#outer span", "root", "root", ""},
      {u"*", "outer", "outer", "mid inner deep"},
      {u".menu p", "root", "root", "deep"},                 // climbed from mid to its owner
      {u"#outer p", "root", "root", ""},                    // outer is no selector ancestor of deep
      {u"li > div > section > p", "root", "root", "deep"},  // a child combinator to the owner
      {u"#root .box p", "outer", "", "deep"},               // on above the walk's root
  };
  for (const query& q : rows) {
    const html::selector_list list(tool::make_slice(q.selector));
    ASSERT_TRUE(list.simple.size() == 1 && list.simple[0].is_usable()) << u8(q.selector);
    html::element* root = el(q.root);
    html::element* scope = el(q.scope);
    html::selector_context query(scope, tool::make_slice(q.selector), false, false);
    tool::array<html::element*> found;
    query.all_matches(nullptr, root, found);
    std::string ids;
    for (html::element* e : found) ids += (ids.empty() ? "" : " ") + u8(e->attributes.get(html::ATTR_ID).c_str());
    EXPECT_EQ(ids, q.ids) << u8(q.selector) << " below " << q.root;
    std::vector<html::element*> want;
    for (html::element* e : all)
      if (e != root && e->is_descendant_of(root, false) && list.rules[0]->matches(e, scope)) want.push_back(e);
    ASSERT_EQ(size_t(found.size()), want.size()) << u8(q.selector) << " below " << q.root;
    for (int i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], want[size_t(i)]) << u8(q.selector) << " at " << i;
  }
}

// The walk of a one-rule query does not enter a list without element
// children: an element that gains one after its texts, or keeps only texts
// when its last element child leaves, is walked as it is now.
TEST_F(SimpleSelectors, OneRuleQueriesFollowListsThatGainOrLoseElements) {
  html::element* l3 = el("l3");  // "3", a text only
  html::element* s2 = el("s2");
  const tool::handle<html::element> late = new html::element(html::tag_id(html::tag::T_SPAN));
  late->attributes.set(html::symbol_v(html::ATTR_ID), tool::ustring(u"late"));
  struct step {
    const char* what;
    std::function<void()> edit;
    const char* ids;  // the query's finds after the edit
  };
  const std::vector<step> steps = {
      {"as parsed", [] {}, "s1 s2 s3"},
      {"after the texts of a text-only item", [&] { l3->append_child(late, nullptr); }, "s1 s2 late s3"},
      {"before them", [&] { l3->insert_child(0, late, nullptr); }, "s1 s2 late s3"},
      {"its only element child gone", [&] { late->detach(true, nullptr); }, "s1 s2 s3"},
      {"a span's text dropped", [&] { s2->children.clear(); }, "s1 s2 s3"},
      {"a text-only item nested into another", [&] { s2->append_child(late, nullptr); }, "s1 s2 late s3"},
  };
  const html::selector_list list(tool::make_slice(u"span"));
  ASSERT_TRUE(list.simple.size() == 1 && list.simple[0].is_usable());
  html::element* root = el("root");
  for (const step& s : steps) {
    s.edit();
    html::selector_context query(nullptr, tool::make_slice(u"span"), false, false);
    tool::array<html::element*> found;
    query.all_matches(nullptr, root, found);
    std::string ids, tested;
    for (html::element* e : found) ids += (ids.empty() ? "" : " ") + u8(e->attributes.get(html::ATTR_ID).c_str());
    for (html::element* e = html::next_element(root, root); e; e = html::next_element(root, e))
      if (list.rules[0]->matches(e, nullptr))
        tested += (tested.empty() ? "" : " ") + u8(e->attributes.get(html::ATTR_ID).c_str());
    EXPECT_EQ(ids, s.ids) << s.what;
    EXPECT_EQ(ids, tested) << s.what;
  }
}

}  // namespace
