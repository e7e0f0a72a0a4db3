// State objects applied to elements in the headless view: the sorting of
// the entries, the two ways (an own update, or inside one the view runs),
// the value guarded while the user edits it, the markup text parsed once,
// and the data handed to the script side; the nesting of lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

// Keeps a value for its element and counts what it is given.
struct value_keeper : html::ctl {
  value_keeper() : html::ctl(0) {}
  bool set_value(html::view&, element*, const tool::value& v) override {
    value = v;
    ++sets;
    return true;
  }
  bool get_value(html::view&, element*, tool::value& out) override {
    out = value;
    return true;
  }
  tool::value value;
  int sets = 0;
};

html::state_entry entry(const char* name, const tool::value& v) {
  return html::state_entry{html::symbol_v(gool::symbol_of(tool::string(name)).id()), v};
}

class StateObject : public ::testing::Test {
 public:
  void SetUp() override {
    v = new dravin_test::test_view;
    doc = dravin_test::parse(
        "<body><ul id=outer><li id=item><ol id=inner><li id=deep>x</li></ol></li></ul>"
        "<div id=box></div><input id=field></body>",
        v);
    v->set_doc(doc);
    doc->ensure_subtree_styles(v);
    keeper = new value_keeper;
    el("field")->append_behavior(v, keeper);
  }
  void TearDown() override {
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  bool apply(element* e, std::vector<html::state_entry> object, bool keep = false) {
    return e->apply_state_object(v, tool::slice<html::state_entry>(object.data(), uint32_t(object.size())), keep,
                                 [this](element*, const tool::value& d) { data.push_back(d); });
  }
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> doc;
  tool::handle<value_keeper> keeper;
  std::vector<tool::value> data;
};

TEST_F(StateObject, StatesAreSetAndClearedByTheirValues) {
  const struct {
    const char* why;
    const char* name;
    tool::value value;
    uint64_t before, after;
    bool answer;
  } rows[] = {
      {"true sets", "checked", tool::value(true), 0, html::STATE_CHECKED, true},
      {"undefined sets", "current", tool::value(), 0, html::STATE_CURRENT, true},
      {"false clears", "checked", tool::value(false), html::STATE_CHECKED, 0, true},
      {"a number clears", "checked", tool::value(1), html::STATE_CHECKED, 0, true},
      {"expanded false sets collapsed", "expanded", tool::value(false), html::STATE_EXPANDED, html::STATE_COLLAPSED,
       true},
      {"an unknown name is skipped", "sparkling", tool::value(true), 0, 0, false},
  };
  for (const auto& r : rows) {
    element* e = el("box");
    const uint64_t mine = html::STATE_CHECKED | html::STATE_CURRENT | html::STATE_EXPANDED | html::STATE_COLLAPSED;
    e->state.remove(html::ui_state(mine));
    e->state.add(html::ui_state(r.before));
    EXPECT_EQ(apply(e, {entry(r.name, r.value)}), r.answer) << r.why;
    EXPECT_EQ(uint64_t(e->state) & mine, r.after) << r.why;
  }
}

// The first entry of a name wins where one is kept; a value and a markup
// text are not applied together; data alone answers false.
TEST_F(StateObject, ValueMarkupAndData) {
  element* box = el("box");
  EXPECT_FALSE(apply(box, {entry("data", tool::value(5))}));
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0], tool::value(5));

  element* field = el("field");
  EXPECT_TRUE(apply(field, {entry("value", tool::value(1)), entry("html", tool::value(u"<b>x</b>")),
                            entry("value", tool::value(2))}));
  EXPECT_EQ(keeper->value, tool::value(1)) << "the first value wins";
  EXPECT_EQ(field->children.size(), 0) << "no markup with a value";
  EXPECT_EQ(field->reconciliation(), html::RECONCILIATION_UNSET);

  EXPECT_TRUE(apply(box, {entry("html", tool::value(u"<b>one</b><i>two</i>"))}));
  ASSERT_EQ(box->element_count(), 2);
  EXPECT_EQ(box->reconciliation(), html::RECONCILIATION_OFF);
  box->remove_child(box->child_element(1), true, v);
  EXPECT_TRUE(apply(box, {entry("html", tool::value(u"<b>one</b><i>two</i>"))}));
  EXPECT_EQ(box->element_count(), 1) << "the same text is not parsed again";
  EXPECT_TRUE(apply(box, {entry("html", tool::value(u"<p>3</p>"))}));
  ASSERT_EQ(box->element_count(), 1);
  EXPECT_EQ(box->child_element(0)->tag.val(), html::tag::T_P);
  EXPECT_TRUE(html::html_text_of(box) == u"<p>3</p>");
}

// The value the user is editing stays: an equal one is not given again,
// a different one waits while the field has focus and keeping is asked.
TEST_F(StateObject, AFocusedFieldKeepsItsValue) {
  element* field = el("field");
  ASSERT_TRUE(apply(field, {entry("value", tool::value(u"typed"))}));
  field->state.add(html::ui_state(html::STATE_FOCUS));
  const int given = keeper->sets;
  const struct {
    const char* why;
    const char16_t* value;
    bool keep;
    int sets;
    const char16_t* after;
  } rows[] = {
      {"the same value", u"typed", false, 0, u"typed"},
      {"another, kept", u"other", true, 0, u"typed"},
      {"another, not kept", u"other", false, 1, u"other"},
  };
  int total = given;
  for (const auto& r : rows) {
    EXPECT_TRUE(apply(field, {entry("value", tool::value(r.value))}, r.keep)) << r.why;
    total += r.sets;
    EXPECT_EQ(keeper->sets, total) << r.why;
    EXPECT_EQ(keeper->value, tool::value(r.after)) << r.why;
  }
}

// Inside an update the view runs, bits are written directly: the element
// is laid out again, a newly current one posts "current-state-change",
// and the state counts as taken.
TEST_F(StateObject, InsideARunningUpdateTheBitsAreWrittenDirectly) {
  element* box = el("box");
  v->open_batch(el("box")->parent_element());
  v->posted.clear();
  box->flags.bits &= ~uint32_t(html::EF_STATE_INITIALIZED);
  EXPECT_TRUE(apply(box, {entry("current", tool::value(true)), entry("checked", tool::value(false))}));
  EXPECT_TRUE(box->state & html::STATE_CURRENT);
  EXPECT_TRUE(box->flags.bits & html::EF_STATE_INITIALIZED);
  ASSERT_EQ(v->posted.size(), 1u);
  EXPECT_EQ(v->posted[0]->event_code(), 29u);
  EXPECT_TRUE(apply(box, {entry("current", tool::value(true))}));
  EXPECT_EQ(v->posted.size(), 1u) << "already current";
  v->open_batch(nullptr);
}

TEST_F(StateObject, ListDepthCountsListsUpTheChain) {
  EXPECT_EQ(el("deep")->list_depth(), 2);
  EXPECT_EQ(el("item")->list_depth(), 1);
  EXPECT_EQ(el("outer")->list_depth(), 1);
  EXPECT_EQ(el("box")->list_depth(), 0);
}

}  // namespace
