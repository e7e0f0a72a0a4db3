// The element's structural answers over a parsed, laid-out page: formatting
// roots, enclosing blocks, tables, the explicit event parent, child-list
// edits, position offsets and diagnostics names.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/html_document.h"
#include "engine/html/html_element.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

const char* const page =
    "<html><body>"
    "<div id=scroller style='overflow:auto; height:50px'><p id=para>text <img id=pic src=x.png></p></div>"
    "<table><tr><td id=cell><span id=in_cell>x</span></td></tr></table>"
    "<div id=list class='a b'><i id=one></i><i id=two></i><i id=three></i></div>"
    "<div id=pos style='position:absolute; left:1px; top:auto'></div>"
    "</body></html>";

struct ElementDefaults : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  void SetUp() override {
    v->set_client_size(html::sizei(200, 200));
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override { v->set_doc(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
};

TEST_F(ElementDefaults, FormattingRoots) {
  // An image is passed over; the paragraph neither clips nor floats: the
  // scrolling container is the root.
  EXPECT_EQ(el("pic")->formatting_root(v), el("scroller"));
  EXPECT_EQ(el("para")->formatting_root(v), el("scroller"));
  EXPECT_EQ(el("in_cell")->formatting_root(v), el("cell"));
  EXPECT_EQ(el("one")->formatting_root(v), doc->get_body());
  // A popup element answers itself to both queries.
  el("one")->state.set_popup(true);
  EXPECT_EQ(el("one")->formatting_root(v), el("one"));
  EXPECT_EQ(el("one")->enclosing_block(), el("one"));
  el("one")->state.set_popup(false);
  EXPECT_EQ(el("para")->find_table_cell(), nullptr);
  EXPECT_EQ(el("in_cell")->find_table_cell(), el("cell"));
}

// An explicit event parent must be a connected element; a refused one
// keeps the previous.
TEST_F(ElementDefaults, ExplicitEventParent) {
  EXPECT_TRUE(el("one")->set_event_parent(el("cell")));
  EXPECT_EQ(el("one")->event_parent(), el("cell"));
  tool::handle<element> loose = html::create_element(html::tag_id(html::tag::T_DIV));
  EXPECT_FALSE(el("one")->set_event_parent(loose));
  EXPECT_FALSE(el("one")->set_event_parent(nullptr));
  EXPECT_EQ(el("one")->event_parent(), el("cell"));
}

TEST_F(ElementDefaults, ChildListEdits) {
  element* list = el("list");
  tool::handle<element> two = el("two");
  EXPECT_EQ(list->unlink_child(two), two.ptr());
  EXPECT_EQ(two->index(), -1);
  EXPECT_EQ(el("three")->index(), 1);
  EXPECT_EQ(two->parent_element(), list);  // the link stays
  // Unlinking again leaves the list alone.
  EXPECT_EQ(list->unlink_child(two), two.ptr());
  EXPECT_EQ(list->children.size(), 2);
  // Replacing puts the new node in the old one's place.
  tool::handle<element> fresh = html::create_element(html::tag_id(html::tag::T_B));
  tool::handle<element> one = el("one");
  EXPECT_TRUE(list->replace_child(one, fresh, v));
  ASSERT_EQ(list->children.size(), 2);
  EXPECT_EQ(list->children[0].ptr(), fresh.ptr());
  EXPECT_EQ(one->index(), -1);
  dravin_test::report_recorder reports;
  EXPECT_FALSE(list->replace_child(one, fresh, v));
  EXPECT_TRUE(reports.only("child->parent == this"));
}

TEST_F(ElementDefaults, StyleTests) {
  EXPECT_FALSE(el("pos")->has_position_offsets(v));  // top is auto
  EXPECT_FALSE(el("list")->is_relative(v));
  EXPECT_EQ(std::string(el("list")->debug_name().c_str()), "div#list.a b");
  EXPECT_EQ(std::string(el("one")->debug_name().c_str()), "i#one");
  EXPECT_EQ(el("pic")->nearest_block_container(false), el("para"));
  EXPECT_EQ(el("pic")->containing_document(), doc.ptr());
}

} // namespace
