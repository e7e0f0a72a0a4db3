#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_document.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

std::string s8(const tool::ustring& s) { return tool::string(s).c_str(); }

TEST(DocumentLookup, FindByIdAndItsCache) {
  tool::handle<html::document> d = dravin_test::parse("<p id=a>1</p><p id=a>2</p><i id=b></i><iframe></iframe>");
  html::element* first = d->first_element_child();
  html::element* second = first->next_element_sibling();
  // The first lookup stops at the first element of the id.
  EXPECT_EQ(d->find_by_id(tool::ustring(u"a")), first);
  // A lookup that walks past both remembers the later one, which then wins.
  EXPECT_TRUE(d->find_by_id(tool::ustring(u"b")));
  EXPECT_EQ(d->find_by_id(tool::ustring(u"a")), second);
  EXPECT_EQ(d->find_by_id(tool::ustring(u"none")), nullptr);
  // Losing the id: the cache forgets the element.
  html::element* b = d->find_by_id(tool::ustring(u"b"));
  b->attributes.remove(html::symbol_v(html::ATTR_ID));
  d->forget_id(b, tool::ustring(u"b"));
  EXPECT_EQ(d->find_by_id(tool::ustring(u"b")), nullptr);
  // An element of a frame's document is not found from outside.
  tool::handle<html::document> inner = dravin_test::parse("<b id=deep></b>");
  d->last_element_child()->append_child(inner, nullptr);
  EXPECT_EQ(d->find_by_id(tool::ustring(u"deep")), nullptr);
  EXPECT_TRUE(inner->find_by_id(tool::ustring(u"deep")));
}

TEST(DocumentLookup, BodyAndHead) {
  tool::handle<html::document> d = dravin_test::parse("<p>x</p>");
  html::element* body = d->get_body();
  EXPECT_EQ(body->tag.val(), html::tag::T_BODY);
  EXPECT_EQ(d->get_body(), body);
  html::element* head = d->get_head();
  // A made HEAD comes after the existing children.
  EXPECT_EQ(dravin_test::dump_children(d), "<p>\"x\"</p><body></body><head></head>");
  EXPECT_EQ(d->get_head(), head);
  tool::handle<html::document> parsed = dravin_test::parse("<head></head><body></body>");
  EXPECT_EQ(parsed->get_head(), parsed->first_element_child());
}

TEST(DocumentLookup, Entities) {
  tool::handle<html::document> d = dravin_test::new_document();
  d->define_entity(tool::string("e"), tool::ustring(u"first"));
  d->define_entity(tool::string("e"), tool::ustring(u"second"));
  tool::ustring v;
  ASSERT_TRUE(d->resolve_entity(tool::string("e"), v));
  EXPECT_EQ(s8(v), "first");
  // A frame's document asks the documents above it, then the built-ins.
  dravin_test::dom_fixture f;
  html::element* frame = f.el("frame", html::tag::T_IFRAME);
  d->append_child(frame, nullptr);
  tool::handle<html::document> inner = dravin_test::new_document();
  frame->append_child(inner, nullptr);
  ASSERT_TRUE(inner->resolve_entity(tool::string("e"), v));
  EXPECT_EQ(s8(v), "first");
  ASSERT_TRUE(inner->resolve_entity(tool::string("platform-cmd-mod"), v));
  EXPECT_EQ(s8(v), "Ctrl");
  ASSERT_TRUE(d->resolve_entity(tool::string("platform-shift-mod"), v));
  EXPECT_EQ(s8(v), "Shift");
  EXPECT_FALSE(inner->resolve_entity(tool::string("nothing"), v));
}

TEST(DocumentLookup, EvaluationGuard) {
  tool::handle<html::document> d = dravin_test::new_document();
  dravin_test::dom_fixture f;
  html::element* e = f.el("e");
  int expr1, expr2;
  EXPECT_TRUE(d->enter_evaluation(e, &expr1));
  // The same pair again: refused (the inner reference yields undefined).
  EXPECT_FALSE(d->enter_evaluation(e, &expr1));
  EXPECT_TRUE(d->enter_evaluation(e, &expr2));
  d->leave_evaluation(e, &expr1);
  EXPECT_TRUE(d->enter_evaluation(e, &expr1));
  d->leave_evaluation(e, &expr1);
  d->leave_evaluation(e, &expr2);
  EXPECT_EQ(d->evaluation_stack.size(), 0);
  dravin_test::report_recorder rec;
  d->leave_evaluation(e, &expr2);
  EXPECT_TRUE(rec.only("false"));
}

TEST(DocumentLookup, ApplyAttributes) {
  tool::handle<html::document> d = dravin_test::new_document();
  html::attribute_bag bag;
  EXPECT_TRUE(d->apply_attributes(tool::value(tool::ustring(u"hidden")), bag));
  tool::value pair;
  pair.push(tool::value(tool::ustring(u"title")));
  pair.push(tool::value(tool::ustring(u"T")));
  EXPECT_TRUE(d->apply_attributes(pair, bag));
  tool::value map;
  map.set_item(tool::value(tool::ustring(u"id")), tool::value(tool::ustring(u"x")));
  map.set_item(tool::value(tool::ustring(u"tabindex")), tool::value(3));
  EXPECT_TRUE(d->apply_attributes(map, bag));
  EXPECT_EQ(s8(bag.get(html::symbol_v(html::ATTR_HIDDEN))), "");
  EXPECT_TRUE(bag.exists(html::symbol_v(html::ATTR_HIDDEN)));
  EXPECT_EQ(s8(bag.get(html::symbol_v(html::ATTR_TITLE))), "T");
  EXPECT_EQ(s8(bag.get(html::symbol_v(html::ATTR_ID))), "x");
  EXPECT_EQ(s8(bag.get(html::symbol_v(html::ATTR_TABINDEX))), "3");
  // A list of three, or a number, sets nothing.
  html::attribute_bag untouched;
  pair.push(tool::value(tool::ustring(u"extra")));
  EXPECT_FALSE(d->apply_attributes(pair, untouched));
  EXPECT_FALSE(d->apply_attributes(tool::value(7), untouched));
  EXPECT_EQ(untouched.size(), 0);
}

TEST(DocumentLookup, LanguageThemeAndFocus) {
  dravin_test::test_view v;
  v.lang = tool::ustring(u"de-at");
  v.theme = tool::ustring(u"dark");
  tool::handle<html::document> d = dravin_test::parse("<p>x</p><div lang=FR><i></i></div>", &v);
  // The document adds its view's language and theme to its own rule, and
  // its elements inherit that.
  EXPECT_EQ(s8(d->get_lang()), "de-at");
  EXPECT_EQ(s8(d->get_theme()), "dark");
  EXPECT_EQ(s8(d->first_element_child()->get_lang()), "de-at");
  EXPECT_EQ(s8(d->last_element_child()->first_element_child()->get_lang()), "fr");
  tool::handle<html::document> lonely = dravin_test::parse("<p>x</p>");
  EXPECT_EQ(s8(lonely->first_element_child()->get_lang()), "");
}

// A document whose styles would show it.
struct shown_document : html::document {
  shown_document() : html::document(tool::string("file:///s.htm"), html::tag_id(html::tag::T_HTML)) {}
  bool is_visible() const override { return true; }
};

TEST(DocumentLookup, Focus) {
  tool::handle<shown_document> d = new shown_document;
  // No tab index, behavior or style needed; disabled it takes no focus.
  EXPECT_TRUE(d->is_focusable(nullptr, nullptr));
  d->set_state(html::STATE_DISABLED);
  EXPECT_FALSE(d->is_focusable(nullptr, nullptr));
  // A document that is not shown takes none either.
  tool::handle<html::document> hidden = dravin_test::new_document();
  EXPECT_FALSE(hidden->is_focusable(nullptr, nullptr));
}

}  // namespace
