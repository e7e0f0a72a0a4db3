// Attribute edits and their reactions, against a parsed page in a test view:
// what the view is asked for by attribute, the element's own reactions
// (link, disabled, read-only, id index, inherited language) and the tab
// index that the "tabindex" text gives.
#include "engine/html/dom/html_element_edits.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_element_display.h"
#include "engine/html/style/html_style_record.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

class AttributeEdits : public ::testing::Test {
 public:
  void SetUp() override {
    v = new dravin_test::test_view;
    v->set_client_size(html::sizei(400, 300));
    doc = dravin_test::parse(
        "<style>.big { width: 10px }</style>"
        "<div id=box><p id=a class=one lang=fr><i id=deep>x</i></p><p id=b>b</p></div>",
        v);
    v->set_doc(doc);
    v->root_doc = doc;
    v->layout_document();
    v->clear_calls();
  }
  void TearDown() override { v->set_doc(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  bool queued(element* e, html::update_kind kind) const {
    for (const auto& c : v->updates)
      if (c.e == e && c.kind == kind) return true;
    return false;
  }
  bool set(element* e, int name, const char16_t* value) {
    return html::set_attr(e, html::symbol_v(name), tool::ustring(value), v);
  }

  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc;
};

// The same class answers false and asks nothing; another one restyles the
// element at once, which asks for the update its new width needs, and
// leaves the next sibling's record alone (no sibling rule names a class).
TEST_F(AttributeEdits, ClassChangeRestylesWhatItReaches) {
  element* a = el("a");
  element* b = el("b");
  const html::style* b_before = b->ensure_style();
  EXPECT_FALSE(set(a, html::ATTR_CLASS, u"one"));
  EXPECT_TRUE(v->updates.empty());
  EXPECT_TRUE(v->repaints.empty());
  EXPECT_TRUE(set(a, html::ATTR_CLASS, u"big"));
  ASSERT_NE(a->c_style.ptr(), html::null_style()) << "resolved at once";
  EXPECT_TRUE(a->c_style->width == html::length_v(10, html::unit_type::px));
  bool asked = false;
  for (const auto& c : v->requests)
    if (c.e == a && c.kind >= html::UPDATE_RESIZE) asked = true;
  EXPECT_TRUE(asked) << "the new width asks for a new size";
  EXPECT_EQ(b->c_style.ptr(), b_before) << "the sibling keeps its record";
}

// A size attribute queues a resize of the element and nothing else; an
// attribute no style reads queues nothing.
TEST_F(AttributeEdits, SizeAttributesOnlyResize) {
  element* a = el("a");
  EXPECT_TRUE(set(a, html::ATTR_WIDTH, u"40"));
  ASSERT_EQ(v->updates.size(), 1u);
  EXPECT_EQ(v->updates[0].e, a);
  EXPECT_EQ(v->updates[0].kind, html::UPDATE_RESIZE);
  EXPECT_TRUE(v->repaints.empty());
  v->clear_calls();
  EXPECT_TRUE(set(a, html::ATTR_TITLE, u"tip"));
  EXPECT_TRUE(v->updates.empty());
}

// The truth of "disabled" and "readonly": anything but "off", "no" and
// "false", the empty text too; removal clears the state.
TEST_F(AttributeEdits, DisabledAndReadOnlyReadTheTextsTruth) {
  const struct {
    const char16_t* text;
    bool on;
  } rows[] = {{u"", true},       {u"disabled", true}, {u"off", false}, {u"no", false},
              {u"false", false}, {u"FALSE", true},    {u"0", true}};
  element* a = el("a");
  for (const auto& r : rows) {
    html::remove_attr(a, html::symbol_v(html::ATTR_DISABLED), v);
    html::remove_attr(a, html::symbol_v(html::ATTR_READONLY), v);
    set(a, html::ATTR_DISABLED, r.text);
    set(a, html::ATTR_READONLY, r.text);
    EXPECT_EQ(a->state.is_disabled(), r.on) << tool::string(tool::ustring(r.text)).c_str();
    EXPECT_EQ((a->state & html::STATE_READ_ONLY) != 0, r.on) << tool::string(tool::ustring(r.text)).c_str();
  }
  set(a, html::ATTR_DISABLED, u"");
  html::remove_attr(a, html::symbol_v(html::ATTR_DISABLED), v);
  EXPECT_FALSE(a->state.is_disabled());
}

// "href" makes a link; a new id is found and the old one no more; the
// generic entry (the engine interface's) is the same edit.
TEST_F(AttributeEdits, LinkAndIdIndex) {
  element* a = el("a");
  set(a, html::ATTR_HREF, u"#top");
  EXPECT_TRUE(a->state & html::STATE_LINK);
  html::remove_attribute(v, a, html::symbol_v(html::ATTR_HREF));
  EXPECT_FALSE(a->state & html::STATE_LINK);
  EXPECT_TRUE(html::set_attribute(v, a, html::symbol_v(html::ATTR_ID), tool::ustring(u"renamed")));
  EXPECT_EQ(el("renamed"), a);
  EXPECT_EQ(el("a"), nullptr);
  html::remove_attr(a, html::symbol_v(html::ATTR_ID), v);
  EXPECT_EQ(el("renamed"), nullptr);
}

// Removing "dir" keeps the language the subtree inherits; removing "lang"
// makes the subtree forget it, however deep it cached it.
TEST_F(AttributeEdits, RemovingLangAgainstRemovingDir) {
  element* a = el("a");
  element* deep = el("deep");
  set(a, html::ATTR_DIR, u"rtl");
  EXPECT_EQ(deep->get_lang(), u"fr");
  html::remove_attr(a, html::symbol_v(html::ATTR_DIR), v);
  EXPECT_EQ(deep->get_lang(), u"fr");
  ASSERT_EQ(deep->lang_cache, u"fr");
  html::remove_attr(a, html::symbol_v(html::ATTR_LANG), v);
  EXPECT_EQ(deep->lang_cache, u"");
  EXPECT_NE(deep->get_lang(), u"fr");
}

// An element outside any parent changes its list only.
TEST_F(AttributeEdits, DetachedElementsOnlyChangeTheirList) {
  tool::handle<element> lone = new element(html::tag_id(html::tag::T_A));
  EXPECT_TRUE(html::set_attr(lone, html::symbol_v(html::ATTR_HREF), tool::ustring(u"x"), v));
  EXPECT_FALSE(lone->state & html::STATE_LINK);
  EXPECT_TRUE(v->updates.empty());
}

// Morphing: what the new list lacks goes, the rest is set; "id" stays
// unless asked; a second morph to the same list changes nothing.
TEST_F(AttributeEdits, MorphKeepsTheIdUnlessAsked) {
  element* a = el("a");
  html::attribute_bag wanted;
  wanted.set(html::symbol_v(html::ATTR_TITLE), tool::ustring(u"t"));
  wanted.set(html::symbol_v(html::ATTR_ID), tool::ustring(u"other"));
  EXPECT_TRUE(html::morph_attributes(a, wanted, false, v));
  EXPECT_EQ(a->attributes.get(html::symbol_v(html::ATTR_ID)), u"a");
  EXPECT_EQ(a->attributes.get(html::symbol_v(html::ATTR_TITLE)), u"t");
  EXPECT_FALSE(a->attributes.exists(html::symbol_v(html::ATTR_CLASS)));
  EXPECT_FALSE(a->attributes.exists(html::symbol_v(html::ATTR_LANG)));
  EXPECT_FALSE(html::morph_attributes(a, wanted, false, v));
  EXPECT_TRUE(html::morph_attributes(a, wanted, true, v));
  EXPECT_EQ(el("other"), a);
  EXPECT_TRUE(html::morph_attributes(a, html::attribute_bag(), true, v));
  EXPECT_EQ(a->attributes.size(), 0);
}

// The tab index: the signed number the text begins with, 0 for a text
// that begins with none, saturated at the ends of the 32-bit range (the
// two lowest numbers are a nullable integer's undefined and special words).
TEST(TabIndex, NumberAtTheStartSaturating) {
  const struct {
    const char16_t* text;
    int index;
  } rows[] = {
      {u"-1", -1},
      {u"12abc", 12},
      {u"abc", 0},
      {u"", 0},
      {u" 7", 7},
      {u"+3", 3},
      {u"2147483647", INT_MAX},
      {u"99999999999999999999", INT_MAX},
      {u"-2147483646", INT_MIN + 2},
      {u"-99999999999999999999", INT_MIN + 2},
  };
  for (const auto& r : rows) {
    tool::handle<element> e = new element(html::tag_id(html::tag::T_DIV));
    e->attributes.set(html::symbol_v(html::ATTR_TABINDEX), tool::ustring(r.text));
    const tool::int_v got = html::tab_index_of(e);
    ASSERT_TRUE(got.is_defined()) << tool::string(tool::ustring(r.text)).c_str();
    EXPECT_EQ(got.val(), r.index) << tool::string(tool::ustring(r.text)).c_str();
  }
  tool::handle<element> none = new element(html::tag_id(html::tag::T_DIV));
  EXPECT_FALSE(html::tab_index_of(none).is_defined());
}

}  // namespace
