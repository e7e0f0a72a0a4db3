/*
 * Checks the lookups an element offers over its tree: which children count as content, how element
 * children are counted and stepped through, how ids are found below or around a starting element,
 * which children take part in layout and which tags are caret-atomic. Each test builds its own
 * small tree, through dom_fixture where texts and comments must sit at exact places, or from
 * markup where ids and nesting matter. Tests on parsed markup fetch their elements with by_id, and
 * the nearest-id table compares results as strings through id_of, where a miss reads "null".
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/css_fixture.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"

namespace {

using html::element;

// A null pointer becomes the text "null", so a table row can expect a miss in the same column as
// an id.
std::string id_of(const element* e) { return e ? dravin_test::u8(e->attributes.get(html::ATTR_ID)) : "null"; }

// Searches below the document, the document itself left out, and goes into nested documents too.
// The cast picks the three-argument search of element.
html::element* by_id(html::document* d, const char16_t* id) {
  return static_cast<element*>(d)->find_by_id(tool::make_slice(id), false, false);
}

// White space, comments and a no-break space: what counts as content.
TEST(ElementSearch, SignificantChildrenAndCounts) {
  dravin_test::dom_fixture f;
  element* p = f.el("p");
  p->append_child(new html::comment(tool::make_slice(u"c")), nullptr);
  p->append_child(f.tx("sp", u"  "), nullptr);
  p->append_child(f.tx("nl", u"\n "), nullptr);
  p->append_child(f.tx("x", u"x"), nullptr);
  p->append_child(f.el("e"), nullptr);
  // The comment and both blank texts are passed over, so the answer is the fourth child.
  EXPECT_EQ(f.name_of(p->first_significant_child()), "x");
  EXPECT_EQ(f.name_of(p->last_significant_child()), "e");

  element* q = f.el("q");
  q->append_child(f.tx("nbsp", u"\u00A0"), nullptr);
  EXPECT_EQ(f.name_of(q->first_significant_child()), "nbsp");  // a no-break space is content
  // Significant text is still no element, so the count stays zero.
  EXPECT_EQ(q->element_count(), 0);

  element* r = f.el("r");
  // Names starting with t become texts, giving t1 a t2 b: list places 0 to 3, but element numbers
  // 0 for a and 1 for b. The cast gives both arms of the conditional one type.
  for (const char* n : {"t1", "a", "t2", "b"})
    r->append_child(n[0] == 't' ? static_cast<html::node*>(f.tx(n)) : f.el(n), nullptr);
  EXPECT_EQ(r->element_count(), 2);
  EXPECT_EQ(f.name_of(r->child_element(1)), "b");
  EXPECT_EQ(r->child_element(2), nullptr);  // past the last element child
  EXPECT_EQ(r->layout_child_at(5), nullptr);
  EXPECT_EQ(r->last_element_child()->element_index(), 1);
  EXPECT_EQ(f.name_of(r->next_element_child(r->first_element_child())), "b");
  EXPECT_EQ(r->prev_element_child(r->first_element_child()), nullptr);
  // Plain siblings include texts: after a comes t2 at place 2, while the element step above went
  // straight to b.
  EXPECT_EQ(r->first_element_child()->next_sibling(), r->children[2].ptr());
  EXPECT_EQ(r->children[0]->prev_sibling(), nullptr);
  EXPECT_EQ(r->children[3]->next_sibling(), nullptr);
  EXPECT_EQ(dravin_test::check_tree(r), "");
  {
    dravin_test::report_recorder rec;  // a node of another parent is a caller's error
    r->next_element_child(p);
    EXPECT_TRUE(rec.only("el->parent == this"));
  }
}

TEST(ElementSearch, ById) {
  // Kept apart until the end of the test, so the searches before that cannot meet its id.
  tool::handle<html::document> inner = dravin_test::parse("<b id=deep></b>");
  tool::handle<html::document> d =
      dravin_test::parse("<div id=top><p id=top></p><i id=x><u id=y></u></i><span id=host></span></div>");
  element* top = by_id(d, u"top");
  // Stops the test on a miss, since top is dereferenced from here on.
  ASSERT_TRUE(top);
  EXPECT_EQ(top->tag.val(), html::tag::T_DIV);  // depth-first in document order
  // include_self false never answers the element itself, though its id matches.
  EXPECT_EQ(top->find_by_id(tool::make_slice(u"top"), false, false)->tag.val(), html::tag::T_P);
  EXPECT_EQ(top->find_by_id(tool::make_slice(u"top"), true, false), top);
  EXPECT_EQ(top->find_by_id(tool::make_slice(u"TOP"), true, false), nullptr);  // exact, case-sensitive
  EXPECT_EQ(top->find_descendant_by_tag(html::tag::T_U, false, false), by_id(d, u"y"));
  // A nested document is searched unless skip_documents says no.
  by_id(d, u"host")->append_child(inner, nullptr);
  EXPECT_NE(top->find_by_id(tool::make_slice(u"deep"), false, false), nullptr);
  EXPECT_EQ(top->find_by_id(tool::make_slice(u"deep"), false, true), nullptr);
}

TEST(ElementSearch, Nearest) {
  // From c, the climb reaches div b, whose sibling div a holds in1. From a with a null from, only
  // the label, div b and the form are left to look at, so in1 is missed although it lies inside a.
  tool::handle<html::document> d = dravin_test::parse(
      "<form id=f><label id=l for=in1>L</label><div id=a><input id=in1><input id=own name=nm></div>"
      "<div id=b><span id=c></span></div></form>");
  element *a = by_id(d, u"a"), *c = by_id(d, u"c");
  struct row {
    element* start;
    const char16_t* value;
    bool from_self;
    bool also_name;
    const char* expect;
    const char* why;
  } rows[] = {
      {c, u"in1", false, false, "in1", "climbs and searches the siblings' subtrees"},
      {a, u"in1", false, false, "null", "from = null does not search the own subtree"},
      {a, u"in1", true, false, "in1", "from = self searches the own subtree"},
      {c, u"nm", false, false, "null", "names only with also_name"},
      {c, u"nm", false, true, "own", "names with also_name"},
      {c, u"b", false, false, "b", "an ancestor itself matches"},
  };
  for (const row& r : rows)
    EXPECT_EQ(
        id_of(r.start->find_nearest_by_id(tool::make_slice(r.value), r.from_self ? r.start : nullptr, r.also_name)),
        r.expect)
        << r.why;
  // Matches the "for" attribute instead of the id: the label is a sibling of c's parent.
  EXPECT_EQ(id_of(c->find_nearest_by_for(tool::make_slice(u"in1"), nullptr)), "l");
}

TEST(ElementSearch, LayoutChildrenWithPseudoElements) {
  dravin_test::dom_fixture f;
  element* p = f.el("p");
  element *a = f.el("a"), *b = f.el("b");
  p->append_child(f.tx("t"), nullptr);
  p->append_child(a, nullptr);
  p->append_child(b, nullptr);
  // The text t comes first in the list but is no layout child.
  EXPECT_EQ(p->first_layout_child(), a);
  EXPECT_EQ(a->next_layout_sibling(), b);
  EXPECT_EQ(b->next_layout_sibling(), nullptr);
  EXPECT_EQ(p->next_layout_sibling(), nullptr);  // no layout parent
  tool::handle<html::css_content> pc = new html::css_content;
  pc->before = html::create_element(html::tag::T_BEFORE);
  pc->after = html::create_element(html::tag::T_AFTER);
  pc->marker = html::create_element(html::tag::T_MARKER);
  p->set_generated_content(pc);
  tool::array<tool::handle<element>> all;
  p->collect_children_with_pseudo(all);
  // Three pseudo-elements plus a and b; the text adds nothing. An assert, because the entries are
  // indexed below.
  ASSERT_EQ(all.size(), 5);
  EXPECT_EQ(all[0].ptr(), pc->marker.ptr());
  EXPECT_EQ(all[1].ptr(), pc->before.ptr());
  EXPECT_EQ(all[2].ptr(), a);
  // With generated content set, the last layout child is no longer b.
  EXPECT_EQ(p->last_layout_child(), pc->after.ptr());
}

TEST(ElementSearch, CaretAtomicByTag) {
  // No view is attached and no style is set here, so the three elements differ only in tag and id.
  tool::handle<html::document> d = dravin_test::parse("<div><img id=i><span id=s></span><button id=b></button></div>");
  EXPECT_TRUE(by_id(d, u"i")->is_caret_atomic());
  EXPECT_TRUE(by_id(d, u"b")->is_caret_atomic());
  EXPECT_FALSE(by_id(d, u"s")->is_caret_atomic());  // an ordinary parent: not atomic
}

}  // namespace
