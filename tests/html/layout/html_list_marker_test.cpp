// List markers: the text each list-style-type shows and the ordinal of an
// item (where markers are drawn: html_list_marker_pixels_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_list_marker.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_view.h"

namespace {

std::u16string text_of(int type, int n) {
  const tool::ustring t = html::list_marker_text(type, n);
  return std::u16string(t.chars().start, t.length());
}

TEST(ListMarkerText, EachTypeAndTheNumberingEdges) {
  struct row {
    int type, n;
    const char16_t* text;
    const char* why;
  } rows[] = {
      {html::LIST_DECIMAL, 12, u"12.", "decimal with a full stop"},
      {html::LIST_DECIMAL, -3, u"-3.", "a start below zero counts on below zero"},
      {html::LIST_UPPER_ROMAN, 4, u"IV.", "subtractive four"},
      {html::LIST_LOWER_ROMAN, 1994, u"mcmxciv.", "every subtractive pair at once"},
      {html::LIST_LOWER_ROMAN, 3999, u"mmmcmxcix.", "the largest plain roman number"},
      {html::LIST_LOWER_ROMAN, 4000000, u"???.", "beyond what roman numerals write"},
      {html::LIST_LOWER_ALPHA, 1, u"a.", "the first letter"},
      {html::LIST_LOWER_ALPHA, 26, u"z.", "the last letter of one digit"},
      {html::LIST_LOWER_ALPHA, 27, u"aa.", "bijective: no zero digit after z"},
      {html::LIST_UPPER_ALPHA, 703, u"AAA.", "the first of three letters"},
      {html::LIST_LOWER_ALPHA, 0, u"0.", "no letter for zero: the decimal"},
      {html::LIST_INDEX, 3, u"3", "an index has no full stop"},
      {0x2013, 0, u"\u2013", "a character code is that character"},
      {0x1F600, 0, u"\U0001F600", "beyond the first plane: a surrogate pair"},
      {html::LIST_DISC, 1, u"", "a bullet has no text"},
      {html::LIST_TREE_LINE, 1, u"", "nor do tree lines"},
  };
  for (const row& r : rows) EXPECT_EQ(text_of(r.type, r.n), r.text) << r.why;
}

struct ListItemNumber : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;

  void show(const std::string& body) {
    if (doc) v->set_doc(nullptr);
    v->set_client_size(html::sizei(300, 300));
    doc = dravin_test::parse("<html><body style='margin:0'>" + body + "</body></html>", v);
    v->set_doc(doc);
  }
  void TearDown() override {
    if (doc) v->set_doc(nullptr);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
};

TEST_F(ListItemNumber, CountsItemsOfTheSameTypeFromTheStartOrAGivenNumber) {
  show(
      "<ol start=5><li id=a>a</li><p id=p>not an item</p><li id=b>b</li>"
      "<li id=c value=20>c</li><li id=d>d</li>"
      "<li id=e style='list-style-type: upper-roman'>e</li><li id=f>f</li></ol>"
      "<ol><li id=g>g</li></ol>"
      "<ol><li value=2147483647>h</li><li id=h>h</li></ol>"
      "<ol start=5><li id=i value=10>i</li><li id=j>j</li><li id=k>k</li></ol>"
      "<ol start=3><li id=l value=0>l</li><li id=m>m</li></ol>");
  struct row {
    const char* id;
    int number;
    const char* why;
  } rows[] = {
      {"a", 5, "the list's start"},
      {"b", 5, "a paragraph between items ends the run: b counts from the start again"},
      {"c", 20, "an item's value gives its own number"},
      {"d", 21, "and the items after it count on from it"},
      {"e", 5, "another type counts apart, from the list's start"},
      {"f", 5, "so does an item of another type"},
      {"g", 1, "a list without start begins at 1"},
      {"h", 2147483647, "counting on from the largest number stays there"},
      {"i", 10, "a value is the item's number whatever the list's start"},
      {"k", 12, "the third item after a first of value 10"},
      {"m", 4, "a value of 0 gives no number"},
  };
  for (const row& r : rows) EXPECT_EQ(el(r.id)->list_item_number(v), r.number) << r.why;
  // Inside a numbering pass items count on from the one asked before: in
  // document order, backwards and skipping about, the numbers stay.
  const char* order[] = {"a", "b", "c", "d", "e", "f", "i", "k", "j", "m", "l", "d", "b", "h", "g"};
  std::vector<int> outside;
  for (const char* id : order) outside.push_back(el(id)->list_item_number(v));
  html::list_numbering_pass pass;
  for (size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(el(order[i])->list_item_number(v), outside[i]) << order[i];
}

// Tree lines, drawn for an item at (0, 0) into a recording graphics (the
// items have no text here: the connector meets each item at its top): the
// vertical line half the list's padding before the item, widened by the
// marker size across, dotted and dashed by it, and ended at the last
// item's connector.
TEST_F(ListItemNumber, TreeLines) {
  struct row {
    const char* style;
    const char* item;
    std::vector<std::string> calls;
    const char* why;
  } rows[] = {
      {"list-marker-size:1px; list-marker-style:dotted",
       "t1",
       {"dashed_vline 0,0,0,255 -20,0,-19,20 1/3", "dashed_hline 0,0,0,255 -20,0,0,1 1/3"},
       "dotted, 1 pixel: dashes of 1, gaps of 2"},
      {"list-marker-size:1px; list-marker-style:dashed",
       "t1",
       {"dashed_vline 0,0,0,255 -20,0,-19,20 3/8", "dashed_hline 0,0,0,255 -20,0,0,1 3/8"},
       "dashed: dashes of 3, gaps of 5"},
      {"list-marker-size:3px",
       "t1",
       {"fill_rect 0,0,0,255 -21,0,-18,20", "fill_rect 0,0,0,255 -20,-1,0,2"},
       "solid, 3 pixels: one more on each side"},
      {"list-marker-size:1px",
       "t2",
       {"fill_rect 0,0,0,255 -20,0,0,1"},
       "the last item's vertical line ends at its connector: only the connector"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show(std::string("<ul style='margin:0; padding-left:40px; color:black; list-style-type:tree-line; ") + r.style +
         "'><li id=t1 style='height:20px'>a</li><li id=t2 style='height:20px'>b</li></ul>");
    v->layout_document();
    tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
    el(r.item)->draw_list_item_marker(v, gx, gool::geom::point_t<int>());
    EXPECT_EQ(gx->log_lines, r.calls);
  }
  // Under the list's expander image (its foreground image box, here 20
  // wide in the padding): the line runs down its middle, from its bottom
  // for the first item.
  show(
      "<ul id=u style='margin:0; padding-left:40px; color:black; list-style-type:tree-line; list-marker-size:1px'>"
      "<li id=t1 style='height:20px'>a</li><li id=t2 style='height:20px'>b</li></ul>");
  v->layout_document();
  html::layout_data& list = *el("u")->ldata;
  html::frame4<int16_t> expander;
  expander.left = -30;
  expander.right = -10;
  expander.top = 0;
  expander.bottom = 10;
  list.set_fore_box(expander);
  const int item_top = el("t1")->placed_pos(v).y;
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  el("t1")->draw_list_item_marker(v, gx, gool::geom::point_t<int>());
  EXPECT_EQ(gx->log_lines,
            (std::vector<std::string>{"fill_rect 0,0,0,255 -20," + std::to_string(10 - item_top) + ",-19,20",
                                      "fill_rect 0,0,0,255 -20,0,0,1"}));
}

// Which siblings a tree decoration counts: the first option looks back for
// any OPTION, hidden or not; the last visible item looks ahead for visible
// siblings only.
TEST_F(ListItemNumber, FirstOptionAndLastVisibleSibling) {
  show(
      "<div><option id=o1>1</option><option id=o2>2</option><option id=o3>3</option></div>"
      "<div><option id=h1 style='display:none'>1</option><option id=h2>2</option></div>"
      "<div><p id=p1>p</p><option id=q1>q</option><p id=p2 style='visibility:hidden'>p</p>"
      "<p id=p3 style='display:none'>p</p></div>");
  struct row {
    const char* id;
    bool first_option, last_visible;
    const char* why;
  } rows[] = {
      {"o1", true, false, "the first of three options; visible ones follow"},
      {"o2", false, false, "an option before it"},
      {"o3", false, true, "the last of them"},
      {"h1", false, false, "a hidden element is never the first option"},
      {"h2", false, true, "the hidden option before it still counts"},
      {"q1", true, true, "a paragraph before it is no option; only hidden siblings follow"},
      {"p1", true, false, "no option before it (the decoration asks of any item)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(html::element::is_first_option(v, el(r.id)), r.first_option) << r.id;
    EXPECT_EQ(html::element::is_last_visible(v, el(r.id)), r.last_visible) << r.id;
  }
  // Without a parent there are no siblings to decide by: false for both.
  tool::handle<html::element> alone = new html::element(html::tag_id(html::tag::T_OPTION));
  EXPECT_FALSE(html::element::is_first_option(v, alone));
  EXPECT_FALSE(html::element::is_last_visible(v, alone));
}

}  // namespace

namespace {

// Where a line joining an item to its list meets it, in view coordinates,
// for lists inside a box padded 30 across and 50 down, 200 wide, items 20
// high (the view of these tests lays out no text, so an item offers no
// line and the middle of its first line is its top): tree lines meet the
// border box's start edge, bullets (before the text by the rule of the
// font's ascent) the marker's outer edge. The same list one box further
// down and right answers the same point moved by that much: the anchor has
// one coordinate space.
TEST_F(ListItemNumber, MarkerAnchorsInTheView) {
  struct row {
    const char* list;
    const char* item;
    int x, y;
    const char* why;
  } rows[] = {
      {"list-style-type:tree-line; padding-left:40px", "a1", 70, 50, "tree line: the border box's left edge"},
      {"list-style-type:tree-line; padding-left:40px", "a2", 70, 70, "the second item, 20 further down"},
      {"list-style-type:tree-line; padding-right:40px; direction:rtl", "a2", 190, 70,
       "right to left: the border box's right edge"},
      {"list-style-type:disc; padding-left:40px", "a1", 30 + 40 - 7 - 5 - 5, 45,
       "a bullet: its left edge, 5 wide and ending 7 pixels and a third of the ascent (15) before the text"},
      {"list-style-type:disc; padding-right:40px; direction:rtl", "a2", 190 + 7 + 5 + 5, 65,
       "right to left: the bullet's right edge"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    for (int shift : {0, 1}) {
      std::string nest = "<div style='padding:50px 0 0 30px; width:200px'>";
      if (shift) nest = "<div style='padding:15px 0 0 25px'>" + nest;
      show(nest + "<ul style='margin:0; font-size:16px; " + r.list +
           "'><li id=a1 style='height:20px'>a</li><li id=a2 style='height:20px'>b</li></ul></div>" +
           (shift ? "</div>" : ""));
      v->layout_document();
      const gool::geom::point_t<int> at = html::element::marker_anchor(v, el(r.item));
      EXPECT_EQ(at.x, r.x + (shift ? 25 : 0)) << shift;
      EXPECT_EQ(at.y, r.y + (shift ? 15 : 0)) << shift;
    }
  }
  // Without a layout record there is no place to answer.
  tool::handle<html::element> alone = new html::element(html::tag_id(html::tag::T_LI));
  EXPECT_EQ(html::element::marker_anchor(v, alone), (gool::geom::point_t<int>()));
}

}  // namespace
