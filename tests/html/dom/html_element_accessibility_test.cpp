// An element's answers to the accessibility layer, with behaviors made by a
// fake factory: names and descriptions from attributes, id lists, labels
// and text; values, state, focus, the subtree claim; children; neighbours
// by navigation code; the element at a point.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_behaviors.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

// A behavior whose name says what it answers: "t<code>" a control type,
// "value" a value text, "state" adds the checked bit, "current" presents
// the element's first child as its current item, "claim" claims the
// subtree, "kids" lists no children of its own.
class fake : public html::ctl {
 public:
  explicit fake(const std::string& n) : name(n) {}
  tool::string get_behavior_name() const override { return tool::string(name.c_str()); }
  int get_ctl_type() const override { return name[0] == 't' ? std::stoi(name.substr(1)) : html::CTL_NO_TYPE; }
  bool get_value(html::view&, element*, tool::value& out) override {
    if (name != "value") return false;
    out = tool::value(42);
    return true;
  }
  bool get_state(html::view&, element*, html::ui_state& bits) override {
    if (name != "state") return false;
    bits |= html::STATE_CHECKED;
    return true;
  }
  bool get_current_item(html::view&, element* e, tool::handle<element>& out) override {
    if (name != "current") return false;
    out = e->first_element_child();
    return true;
  }
  bool stops_ancestor_search(html::view&, element*) override { return name == "claim"; }
  bool get_accessible_children(element*, tool::array<tool::handle<html::node>>& out) override { return name == "kids"; }
  std::string name;
};

// The fake behaviors, registered under the names the tests give.
class fake_factory {
 public:
  dravin_test::test_behaviors names{{"t2", "t5", "t26", "t38", "value", "state", "current", "claim", "kids"},
                                    [](const std::string& n) -> html::ctl* { return new fake(n); }};
};

class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    html::names_and_styles_init(true);
    doc = dravin_test::parse(
        "<div id=box>"
        "<p id=a>Alpha</p><p id=b>Beta</p>"
        "<input id=e1 aria-label='' aria-labelledby='a b'>"  // an empty label falls through
        "<input id=e2 aria-labelledby='missing b'>"          // only b exists: no leading space
        "<input id=e3 aria-labelledby='missing'>text"        // nothing: no name, label or not
        "<label for=e4>Named by a label</label><input id=e4>"
        "<span id=l1><input>inside</span>"
        "<a id=link>Go there</a><button id=bt>Press</button>"
        "<div id=s></div>"
        "<p id=d1 aria-description='Direct' aria-describedby='a'>x</p><p id=d2 aria-describedby='b a'>x</p>"
        "</div>",
        v);
    doc->set_view(v);
    v->root_doc = doc;
    // s > o1 ("One") > o2 (<span>"Two"</span>), built in code: the parser
    // would not nest the options.
    element* o1 = option("o1", el("s"));
    o1->append_child(new html::text(tool::make_slice(u"One")), nullptr);
    element* span = new element(html::tag_id(html::tag::T_SPAN));
    span->append_child(new html::text(tool::make_slice(u"Two")), nullptr);
    option("o2", o1)->append_child(span, nullptr);
  }
  void TearDown() override { doc->set_view(nullptr); }
  element* option(const char* id, element* parent) {
    element* o = new element(html::tag_id(html::tag::T_OPTION));
    o->attributes.set(html::ATTR_ID, tool::ustring(tool::string(id)));
    parent->append_child(o, nullptr);
    return o;
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // Resolves the element's style first: a style resolution drops the
  // behaviors its "behavior" property does not name.
  void give(element* e, const char* behavior) {
    e->ensure_style();
    e->attach_behavior(v, tool::make_slice(behavior));
  }
  void give(const char* id, const char* behavior) { give(el(id), behavior); }
  std::string name(element* e) {
    tool::ustring out;
    return e->get_accessible_name(v, out) ? std::string(tool::string(out).c_str()) : "<none>";
  }
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  fake_factory factory;
};

TEST_F(Accessibility, NamesAndDescriptions) {
  for (const char* id : {"e1", "e2", "e3", "e4"}) give(id, "t2");
  give("link", "t26");
  give("bt", "t5");
  give("l1", "t38");
  element* inside = el("l1")->first_element_child();
  give(inside, "t2");
  struct row {
    element* e;
    const char* expect;
  } rows[] = {
      {el("e1"), "Alpha Beta"}, {el("e2"), "Beta"},  {el("e3"), "<none>"}, {el("e4"), "Named by a label"},
      {inside, "inside"},                                                // no id: the label parent's text
      {el("link"), "Go there"}, {el("bt"), "Press"}, {el("o2"), "Two"},  // an OPTION: its first layout child's text
      {el("o1"), "Two"},        {el("a"), "<none>"},                     // no control type, no attributes
  };
  for (const row& r : rows) EXPECT_EQ(name(r.e), r.expect) << r.e->to_string().c_str();

  tool::ustring out;
  ASSERT_TRUE(el("d1")->get_accessible_description(v, out));
  EXPECT_EQ(tool::string(out), tool::string("Direct"));
  ASSERT_TRUE(el("d2")->get_accessible_description(v, out));
  EXPECT_EQ(tool::string(out), tool::string("Beta Alpha"));
  EXPECT_FALSE(el("a")->get_accessible_description(v, out));
}

// An id list resolved from the bottom of a tree deeper than any stack
// holds: the label sits beside the top of the chain, the search climbs to it
// without recursion; the labelled element's own subtree, searched first,
// is as deep.
TEST_F(Accessibility, IdListsInADeepTree) {
  element* top = new element(html::tag_id(html::tag::T_DIV));
  el("box")->append_child(top, nullptr);
  element* at = top;
  for (int i = 0; i < 100000; ++i) {
    element* next = new element(html::tag_id(html::tag::T_DIV));
    at->append_child(next, nullptr);
    at = next;
  }
  at->attributes.set(html::ATTR_ID, tool::ustring(u"bottom"));
  at->append_child(new html::text(tool::make_slice(u"Deep")), nullptr);
  top->attributes.set(gool::symbol("aria-labelledby"), tool::ustring(u"bottom a"));
  // Below the labelled element first, then outwards.
  EXPECT_EQ(name(top), "Deep Alpha");
  at->attributes.set(gool::symbol("aria-labelledby"), tool::ustring(u"a missing"));
  EXPECT_EQ(name(at), "Alpha");
}

TEST_F(Accessibility, ValuesStatesFocusAndClaims) {
  tool::ustring out;
  ASSERT_TRUE(el("o1")->get_accessible_value(v, out));
  EXPECT_EQ(tool::string(out), tool::string("0"));
  ASSERT_TRUE(el("o2")->get_accessible_value(v, out));
  EXPECT_EQ(tool::string(out), tool::string("1"));
  // Two OPTIONs around it: "2".
  element* deep = new element(html::tag_id(html::tag::T_OPTION));
  el("o2")->append_child(deep, nullptr);
  ASSERT_TRUE(deep->get_accessible_value(v, out));
  EXPECT_EQ(tool::string(out), tool::string("2"));
  EXPECT_FALSE(el("a")->get_accessible_value(v, out));
  give("a", "value");
  ASSERT_TRUE(el("a")->get_accessible_value(v, out));
  EXPECT_EQ(tool::string(out), tool::string("42"));

  html::ui_state bits;
  EXPECT_TRUE(el("b")->get_accessible_state_bits(v, bits));
  EXPECT_FALSE(bits.intersects(html::STATE_CHECKED));
  give("b", "state");
  EXPECT_TRUE(el("b")->get_accessible_state_bits(v, bits));
  EXPECT_TRUE(bits.intersects(html::STATE_CHECKED));

  EXPECT_EQ(el("s")->get_accessible_focus(v), nullptr);
  el("s")->state |= html::STATE_FOCUS;
  EXPECT_EQ(el("s")->get_accessible_focus(v), el("s"));
  give("s", "current");
  EXPECT_EQ(el("s")->get_accessible_focus(v), el("o1"));

  EXPECT_FALSE(el("s")->claims_subtree(v));
  give("s", "claim");
  EXPECT_TRUE(el("s")->claims_subtree(v));
}

TEST_F(Accessibility, Children) {
  element* box = el("l1");
  box->append_child(new html::text(tool::make_slice(u"  ")), nullptr);
  box->append_child(new html::comment(tool::make_slice(u"c")), nullptr);
  tool::array<tool::handle<html::node>> kids;
  EXPECT_TRUE(box->collect_accessible_children(kids));
  // The INPUT and "inside"; not the white space, not the comment.
  ASSERT_EQ(kids.size(), 2);
  EXPECT_TRUE(kids[0]->is_element());
  EXPECT_TRUE(kids[1]->is_text());
  kids.clear();
  give("l1", "kids");
  EXPECT_FALSE(box->collect_accessible_children(kids));
  EXPECT_EQ(kids.size(), 0);
}

// A container whose layout says how it flows.
class flowing : public element {
 public:
  explicit flowing(bool horizontal) : element(html::tag_id(html::tag::T_DIV)), horizontal(horizontal) {}
  bool is_block_layout() const override { return !horizontal; }
  bool is_horizontal_flow() const override { return horizontal; }
  bool horizontal;
};

TEST_F(Accessibility, RelatedElements) {
  for (bool horizontal : {false, true}) {
    tool::handle<element> p = new flowing(horizontal);
    tool::handle<element> a = new element(html::tag_id(html::tag::T_DIV));
    tool::handle<element> b = new element(html::tag_id(html::tag::T_DIV));
    tool::handle<element> c = new element(html::tag_id(html::tag::T_DIV));
    for (element* x : {a.ptr(), b.ptr(), c.ptr()}) p->append_child(x, nullptr);
    struct row {
      int code;
      element* expect;
    } rows[] = {
        {html::RELATION_UP, horizontal ? nullptr : a.ptr()},
        {html::RELATION_DOWN, horizontal ? nullptr : c.ptr()},
        {html::RELATION_LEFT, horizontal ? a.ptr() : nullptr},
        {html::RELATION_RIGHT, horizontal ? c.ptr() : nullptr},
        {html::RELATION_NEXT, c.ptr()},
        {html::RELATION_PREVIOUS, a.ptr()},
        {9, nullptr},
    };
    for (const row& r : rows) EXPECT_EQ(b->get_related_element(r.code), r.expect) << r.code << " " << horizontal;
    EXPECT_EQ(p->get_related_element(html::RELATION_FIRST_CHILD), a.ptr());
    EXPECT_EQ(p->get_related_element(html::RELATION_LAST_CHILD), c.ptr());
    EXPECT_EQ(p->get_related_element(html::RELATION_UP), nullptr);  // no parent
  }
}

// An element whose hit test answers a set element.
class hit_box : public element {
 public:
  hit_box() : element(html::tag_id(html::tag::T_DIV)) {}
  element* find_element_at(html::view*, gool::geom::point_t<int>, html::hit_mode, html::hit_flag) override {
    return hit;
  }
  element* hit = nullptr;
};

TEST_F(Accessibility, HitTest) {
  tool::handle<hit_box> root = new hit_box();
  doc->append_child(root, nullptr);
  element* outer = new element(html::tag_id(html::tag::T_DIV));
  element* span = new element(html::tag_id(html::tag::T_SPAN));
  root->append_child(outer, nullptr);
  outer->append_child(span, nullptr);
  const gool::geom::point_t<int> at(1, 1);
  EXPECT_EQ(root->accessible_hit_test(v, at), nullptr);
  root->hit = root;
  EXPECT_EQ(root->accessible_hit_test(v, at), root.ptr());
  // An inline element gives its block-level parent.
  root->hit = span;
  EXPECT_EQ(root->accessible_hit_test(v, at), outer);
  // An ancestor that claims its subtree answers for it.
  root->attach_behavior(v, tool::make_slice("claim"));
  EXPECT_EQ(root->accessible_hit_test(v, at), root.ptr());
}

}  // namespace
