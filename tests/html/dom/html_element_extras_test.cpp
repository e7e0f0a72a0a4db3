/*
 * Attaches side data to elements through the extras helpers and reads it back. Line numbers, ids,
 * markup text and values sit as holders in one list per element, so each lookup has to pick its
 * holders by class and leave the others alone. A style set has its own counted slot on the element
 * instead, and the holder there also records which element it belongs to.
 */
#include "engine/html/dom/html_element_extras.h"

#include <gtest/gtest.h>

#include "tests/support/dom_fixture.h"

namespace {

using html::element;

TEST(ElementExtras, HoldersAreFoundByTheirOwnClassOnly) {
  dravin_test::dom_fixture f;
  element* e = f.el("script", html::tag::T_SCRIPT);
  EXPECT_FALSE(html::line_no_of(e).is_defined());
  html::add_sequential_id(e, tool::string("A"));
  html::add_line_no(e, 12);
  html::add_line_no(e, 40);
  html::add_html_text(e, tool::ustring(u"<b>x</b>"));
  EXPECT_EQ(html::line_no_of(e).val(), 12);  // the first one added
  EXPECT_TRUE(html::sequential_id_of(e) == u"A");
  EXPECT_TRUE(html::html_text_of(e) == u"<b>x</b>");
  EXPECT_EQ(html::fragment_of(e), nullptr);
  int seen = 0;
  // The callback would accept at once, so false together with a count of 0 shows it never ran: no
  // value holder is attached.
  EXPECT_FALSE(html::each_holder<html::value_holder>(e, [&seen](html::value_holder*) { return ++seen, true; }));
  EXPECT_EQ(seen, 0);
  // Answering false keeps the walk going, so both line numbers (12 and 40) are counted.
  html::each_holder<html::line_no_holder>(e, [&seen](html::line_no_holder*) { return ++seen, false; });
  EXPECT_EQ(seen, 2);
  // A holder accepts its own class id only.
  EXPECT_FALSE(e->extras()[0]->is_of_type(html::line_no_holder::class_id()));
  EXPECT_TRUE(e->extras()[0]->class_name() == tool::make_slice("[native x-object]"));
}

TEST(ElementExtras, TakingAValueDropsEveryValueHolder) {
  dravin_test::dom_fixture f;
  element* e = f.el("e");
  html::add_line_no(e, 3);
  html::attach_value(e, tool::value(7));
  html::add_line_no(e, 4);
  html::attach_value(e, tool::value(8));
  tool::value v;
  // Hands out the first value, 7, and drops 8 with it: four extras become two, the line numbers 3
  // and 4.
  EXPECT_TRUE(html::take_value(e, v));
  EXPECT_EQ(v, tool::value(7));
  EXPECT_EQ(e->extras().size(), 2);
  tool::value w(5);
  // A failed take leaves the output as it was, hence the preset 5.
  EXPECT_FALSE(html::take_value(e, w));  // nothing left to take
  EXPECT_EQ(w, tool::value(5));
  EXPECT_EQ(html::line_no_of(e).val(), 3);
}

// A selection that accepts none changes nothing; one that accepts any
// holder (here the second) drops all of them, other holders staying.
TEST(ElementExtras, DroppingValuesIfOneIsSelected) {
  dravin_test::dom_fixture f;
  element* e = f.el("e");
  // The number is captured by value because the returned selector outlives the call that made it.
  auto holds = [](int n) { return [n](html::value_holder* h) { return h->value == tool::value(n); }; };
  EXPECT_FALSE(html::drop_values_if(e, holds(7)));  // no extras at all
  html::attach_value(e, tool::value(7));
  html::add_line_no(e, 3);
  html::attach_value(e, tool::value(8));
  EXPECT_FALSE(html::drop_values_if(e, holds(9)));
  EXPECT_EQ(e->extras().size(), 3);
  // Only 8 matches, yet 7 goes too: three extras become one, the line number.
  EXPECT_TRUE(html::drop_values_if(e, holds(8)));
  EXPECT_EQ(e->extras().size(), 1);
  EXPECT_EQ(html::line_no_of(e).val(), 3);
}

// The fragment of a template goes with the element's script context.
TEST(ElementExtras, FragmentHolderForwardsContextRelease) {
  dravin_test::dom_fixture f;
  element* tpl = f.el("tpl", html::tag::T_TEMPLATE);
  tool::handle<html::document_fragment> content = html::make_template_content(tpl);
  // Gives the content something to lose; otherwise the void check below could pass without any
  // release.
  content->script_object.set(html::script_value::undefined_word);
  tpl->release_context(nullptr);
  EXPECT_TRUE(content->script_object.is_void());
  EXPECT_TRUE(tpl->flags.bits & html::EF_CONTEXT_RELEASED);
  EXPECT_TRUE(content->flags.bits & html::EF_CONTEXT_RELEASED);
}

TEST(ElementExtras, StyleSets) {
  dravin_test::dom_fixture f;
  element *a = f.el("a"), *b = f.el("b");
  html::assign_style_set(a, tool::string("menu"), tool::string("file:///s.css"), true);
  ASSERT_TRUE(a->style_set);
  EXPECT_EQ(a->style_set->element, a);
  EXPECT_EQ(a->style_set->important, 1);
  EXPECT_TRUE(a->style_set->name == "menu");
  tool::handle<html::keyframes> k = new html::keyframes;
  html::assign_keyframes(b, k);
  EXPECT_EQ(b->style_set->keyframes.ptr(), k.ptr());
  EXPECT_TRUE(b->style_set->name.is_empty());
  // An own holder stays; one taken over from another element is replaced.
  tool::handle<html::style_set_holder> other = new html::style_set_holder;
  // The holder in this slot names a itself as its element, so it counts as its own.
  html::replace_taken_style_set(a, other);
  EXPECT_NE(a->style_set.ptr(), other.ptr());
  // Both slots now share one holder whose element is still a, which is what makes it a taken one
  // for b.
  b->style_set = a->style_set;
  html::replace_taken_style_set(b, other);
  EXPECT_EQ(b->style_set.ptr(), other.ptr());
  element* c = f.el("c");
  // An empty slot is not filled.
  html::replace_taken_style_set(c, other);
  EXPECT_TRUE(c->style_set.is_null());
}

// A second assignment replaces the first holder; a bag built elsewhere
// comes in a holder without names.
TEST(ElementExtras, StyleSetAssignedTwice) {
  dravin_test::dom_fixture f;
  element* e = f.el("e");
  // The handle keeps the first holder alive past its replacement, so that its count can still be
  // read.
  tool::handle<html::style_set_holder> first = html::assign_style_set(e, tool::string("a"), tool::string("u1"), false);
  html::style_set_holder* second = html::assign_style_set(e, tool::string("b"), tool::string("u2"), true);
  EXPECT_EQ(e->style_set.ptr(), second);
  EXPECT_EQ(int(first->_ref_cntr), 1) << "only the test holds the first one";
  EXPECT_TRUE(second->name == "b" && second->url == "u2");
  tool::handle<html::style_bag> bag = new html::style_bag(nullptr, 0);
  // Replaces the second holder in turn; the test keeps only a bare pointer to that one, so it is
  // not used from here on.
  html::style_set_holder* third = html::assign_style_bag(e, bag);
  EXPECT_EQ(e->style_set.ptr(), third);
  EXPECT_EQ(third->set.ptr(), bag.ptr());
  EXPECT_EQ(third->element, e);
  EXPECT_TRUE(third->name.is_empty() && third->url.is_empty());
}

}  // namespace
