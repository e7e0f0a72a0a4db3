// The structural answers of nodes and elements over a parsed, laid-out
// page: formatting roots, enclosing blocks, tables, the explicit event
// parent, child-list edits, position offsets, diagnostics names, grid
// cells, the rectangles of text and inline elements, character marks and
// class identities.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "tests/support/fixed_shaper.h"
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
    "<div id=row style='flow:horizontal'><i id=r1></i><i id=r2></i></div>"
    "<div id=grid><p id=g1>1</p><p id=g2>2</p><p id=g3>3</p></div>"
    "<div id=vert style='flow:vertical'><p>1</p></div>"
    "<div id=para2 style='width:100px; padding:5px; height:20px; line-height:16px; overflow:hidden'>abc<b "
    "id=bold>def</b><span id=gone "
    "style='display:none'>x</span></div>"
    "</body></html>";

struct ElementDefaults : ::testing::Test {
  dravin_test::fixed_analyzer_scope analyzer;  // 10 pixels a character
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
  // A popup element roots its own content (find_bfc_root starts at the
  // element) but flows in its ancestors' formatting root.
  el("one")->state.set_popup(true);
  EXPECT_EQ(el("one")->find_bfc_root(v), el("one"));
  EXPECT_EQ(el("one")->formatting_root(v), doc->get_body());
  EXPECT_EQ(el("one")->enclosing_block(), el("one"));
  el("one")->state.set_popup(false);
  EXPECT_EQ(el("para")->find_table_cell(), nullptr);
  EXPECT_EQ(el("in_cell")->find_table_cell(), el("cell"));
  // The nearest TABLE by tag: a table answers itself.
  element* table = el("cell")->parent_element()->parent_element()->parent_element();
  ASSERT_TRUE(table && table->tag.val() == html::tag::T_TABLE);
  EXPECT_EQ(el("in_cell")->nearest_table(), table);
  EXPECT_EQ(table->nearest_table(), table);
  EXPECT_EQ(el("para")->nearest_table(), nullptr);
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

// The layout grid's cells row by row; an element without rows has none.
TEST_F(ElementDefaults, ItemCells) {
  int row = -1, column = -1;
  EXPECT_TRUE(el("grid")->find_item_cell(el("g3"), row, column));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 0);
  EXPECT_TRUE(el("row")->find_item_cell(el("r2"), row, column));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 1);
  row = column = -1;
  EXPECT_FALSE(el("grid")->find_item_cell(el("r1"), row, column));
  EXPECT_FALSE(el("one")->find_item_cell(el("one"), row, column));
  EXPECT_EQ(row, -1);  // untouched without a match
}

// Text and inline elements cover the pieces their text block placed; a
// block container answers its outline; nothing shown, nothing covered.
TEST_F(ElementDefaults, BoxRectangles) {
  element* para = el("para2");
  ASSERT_TRUE(para->is_text_block());
  auto* flow = dynamic_cast<html::tflow::text_flow*>(para->ldata.ptr());
  ASSERT_TRUE(flow && flow->lines.size() == 1);
  const gool::tflow::text_line line = flow->lines[0];
  ASSERT_EQ(line.height, 16);
  const gool::geom::rect_t<int> b = el("bold")->box_rect(v);
  EXPECT_EQ(b, gool::geom::rect_t<int>(30, line.y, 60, line.y + line.height));  // after "abc"
  const gool::geom::rect_t<int> t = para->first_child()->box_rect(v);
  EXPECT_EQ(t, gool::geom::rect_t<int>(0, line.y, 30, line.y + line.height));
  // Scrolled content moves with its scroll position.
  para->set_scroll_pos(v, gool::geom::point_t<int>(0, 4), false, true);
  ASSERT_EQ(para->content_scroll_offset().y, 4);
  EXPECT_EQ(el("bold")->box_rect(v).p1.y, line.y - 4);
  EXPECT_TRUE(el("gone")->box_rect(v).empty());
  EXPECT_TRUE(el("gone")->first_child()->box_rect(v).empty());
  EXPECT_EQ(para->box_rect(v), para->outline_rect(v));
  EXPECT_TRUE(el("bold")->box_rect(nullptr).empty());
}

TEST_F(ElementDefaults, CharacterMarks) {
  html::node* text = el("bold")->first_child();
  html::mark_set m;
  m.add(uint8_t(html::span_class_index(tool::make_slice("hit"))));
  EXPECT_TRUE(text->set_char_marks(1, m));
  EXPECT_FALSE(text->set_char_marks(1, m));  // unchanged
  EXPECT_FALSE(text->set_char_marks(3, m));  // past the text
  EXPECT_FALSE(text->set_char_marks(-1, m));
  EXPECT_TRUE(text->char_has_mark(1, tool::make_slice("hit")));
  EXPECT_FALSE(text->char_has_mark(0, tool::make_slice("hit")));
  EXPECT_FALSE(text->char_has_mark(1, tool::make_slice("miss")));
  EXPECT_TRUE(text->char_marks(7).is_empty());
  // Elements keep none.
  EXPECT_FALSE(el("bold")->set_char_marks(0, m));
  EXPECT_TRUE(el("bold")->char_marks(0).is_empty());
  // Splitting and joining keep each character's marks with it.
  tool::handle<html::node> tail = text->split_at(v, 1, false);
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->char_marks(0), m);
  EXPECT_TRUE(text->char_marks(0).is_empty());
  EXPECT_TRUE(text->merge_with_next(v));
  EXPECT_EQ(text->char_marks(1), m);
  EXPECT_TRUE(text->char_marks(2).is_empty());
}

TEST_F(ElementDefaults, IdentitiesAndInertQueries) {
  tool::handle<html::document_fragment> frag = new html::document_fragment;
  EXPECT_TRUE(frag->passes_children());
  EXPECT_FALSE(el("list")->passes_children());
  EXPECT_FALSE(el("list")->query_a(1));
  EXPECT_EQ(el("list")->query_a(v, 1, 0), 0);
  auto name = [](const tool::resource* r) { return std::string(r->class_name().start, r->class_name().length); };
  tool::handle<html::svg_document> svg = new html::svg_document(tool::string("x.svg"));
  EXPECT_EQ(name(doc), "document");
  EXPECT_EQ(name(svg), "svg_document");
  EXPECT_EQ(svg->node_type(), 9);
  EXPECT_EQ(svg->enclosing_block(), svg.ptr());
  EXPECT_EQ(name(el("grid")), "block");
  EXPECT_EQ(name(el("vert")), "block_vertical");
  tool::handle<html::layout_data> plain = new html::layout_data;
  tool::handle<html::layout_data> block = new html::block::layout_data;
  EXPECT_EQ(name(plain), "layout_data");
  EXPECT_EQ(name(block), "layout_data");
  // Six identities, each its own.
  EXPECT_NE(plain->type_id(), block->type_id());
  EXPECT_NE(doc->type_id(), svg->type_id());
  EXPECT_NE(doc->type_id(), el("vert")->type_id());
  EXPECT_NE(el("vert")->type_id(), el("grid")->type_id());
}

// Which document holds a node, which hosts a document, and the layout
// neighbours a block's record answers.
TEST_F(ElementDefaults, DocumentsAndNeighbours) {
  EXPECT_EQ(doc->containing_document(), nullptr);  // a root document
  EXPECT_EQ(doc->owning_document(), doc.ptr());
  tool::handle<html::document> inner = new html::document(tool::string("inner.htm"), html::tag_id(html::tag::T_HTML));
  ASSERT_TRUE(el("grid")->append_child(inner, v));
  EXPECT_EQ(inner->containing_document(), doc.ptr());  // the frame's document
  EXPECT_EQ(inner->owning_document(), inner.ptr());
  EXPECT_EQ(el("g1")->containing_document(), doc.ptr());
  // A text node asks through its parents.
  html::node* text = el("bold")->first_child();
  EXPECT_EQ(text->nearest_block_container(false), el("para2"));
  EXPECT_EQ(text->nearest_text_block(), el("para2"));
  EXPECT_EQ(text->find_parent(v), el("para2"));
  EXPECT_EQ(el("list")->preceding_child(el("one")), nullptr);
  // The children come as a view of the element's own list.
  tool::slice<tool::handle<html::node>> kids;
  el("list")->get_children(kids);
  EXPECT_EQ(kids.start, el("list")->children.head());
  EXPECT_EQ(kids.length, 3u);
  text->get_children(kids);
  EXPECT_EQ(kids.length, 0u);
  EXPECT_EQ(el("list")->preceding_child(el("two")), el("one"));
  // The vertical layout's record answers its layout children in order.
  element* vert = el("vert");
  html::layout_data* ld = vert->ldata.ptr();
  element* first = vert->first_element_child();
  ASSERT_TRUE(ld && first);
  EXPECT_EQ(ld->next_child(first), nullptr);
  EXPECT_EQ(ld->prev_child(first), nullptr);
  EXPECT_EQ(el("list")->ldata->next_child(el("one")), el("two"));
}

// Only lengths already in pixels count in the vertical extent.
TEST_F(ElementDefaults, VerticalExtent) {
  tool::handle<html::style> s = new html::style;
  s->border_width[1].set_px(2);
  s->border_width[3].set_px(3);
  s->padding[1].set_px(5);
  s->padding[3].set_percent(10);  // resolved later: not counted
  s->margin[1].set_px(-4);        // negative: not counted
  s->margin[3].set_px(7);
  s->border_width[0].set_px(100);  // horizontal: not counted
  EXPECT_EQ(s->vertical_extent(), 17);
  EXPECT_EQ(el("para2")->vertical_extent(v), 10);  // padding 5 above and below
}

// Without a view the text replaces the children at once.
TEST_F(ElementDefaults, SetTextWithoutView) {
  element* list = el("list");
  const tool::handle<element> old = el("one");
  list->set_text(tool::make_slice(u"new"), nullptr);
  ASSERT_EQ(list->children.size(), 1);
  EXPECT_TRUE(list->children[0]->is_text());
  EXPECT_EQ(list->children[0]->parent_element(), list);
  EXPECT_EQ(std::u16string(list->get_text().c_str()), u"new");
  EXPECT_EQ(old->parent_element(), nullptr);
  EXPECT_EQ(old->index(), -1);
  // With the view the same through the edits the view hears of.
  el("grid")->set_text(tool::make_slice(u"g"), v);
  ASSERT_EQ(el("grid")->children.size(), 1);
  EXPECT_EQ(std::u16string(el("grid")->get_text().c_str()), u"g");
}

}  // namespace
