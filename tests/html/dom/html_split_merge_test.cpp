// Splitting an element at a child position, joining nodes with their next
// sibling and the refusals of both, and two table rows trading their boxes
// where they stand.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/tool/tl_error.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/markup_support.h"
#include "tests/support/shown_traces.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

// Returning std::string copies the characters while the temporary tool::string that c_str points
// into still lives, so the caller keeps no pointer into it.
std::string attr(const element* e, int name) { return tool::string(e->attributes.get(html::symbol_v(name))).c_str(); }

// Splits e, holding a, b and c, at 1: the position counts the children that stay, so a remains and
// b and c move to a new sibling placed directly after e. Attributes and the sibling order are
// checked along with the children.
TEST(SplitElement, TakesTheChildrenAfterThePosition) {
  dravin_test::dom_fixture f;
  element* p = f.el("p");
  element* e = f.el("e");
  p->append_child(e, nullptr);
  p->append_child(f.el("after"), nullptr);
  // These two part ways in the split: the class is carried to the new element, while the id stays
  // on e alone, so one id does not end up on two elements.
  e->attributes.set(html::ATTR_ID, tool::ustring(u"x"));
  e->attributes.set(html::ATTR_CLASS, tool::ustring(u"c"));
  for (const char* n : {"a", "b", "c"}) e->append_child(f.el(n), nullptr);
  // Without force an end is no place to split.
  EXPECT_TRUE(e->split_at(nullptr, 3, false).is_null());
  EXPECT_TRUE(e->split_at(nullptr, 0, false).is_null());
  tool::handle<html::node> tail = e->split_at(nullptr, 1, false);
  ASSERT_TRUE(tail && tail->is_element());
  // The split made this element, so it has no name in the fixture yet; keep registers one for kids
  // to print.
  element* t = f.keep("tail", static_cast<element*>(tail.ptr()));
  EXPECT_EQ(f.kids(p), "e tail after");
  EXPECT_EQ(f.kids(e), "a");
  EXPECT_EQ(f.kids(t), "b c");
  EXPECT_EQ(t->tag.val(), html::tag::T_DIV);
  EXPECT_FALSE(t->attributes.exists(html::symbol_v(html::ATTR_ID)));
  EXPECT_EQ(attr(t, html::ATTR_CLASS), "c");
  EXPECT_EQ(attr(e, html::ATTR_ID), "x");
  // Forced at the end: an empty continuation.
  tool::handle<html::node> empty = e->split_at(nullptr, 1, true);
  // e holds only a by now, so position 1 is its end and only force gets a new element there. It
  // lands between e and the earlier tail.
  ASSERT_TRUE(empty);
  f.keep("empty", empty.ptr());
  EXPECT_EQ(f.kids(p), "e empty tail after");
  EXPECT_EQ(dravin_test::check_tree(p), "");
  // An element without a parent never splits.
  EXPECT_TRUE(f.el("loose")->split_at(nullptr, 0, true).is_null());
}

// Each row splits an engine-made element between two texts and compares the tag of the new second
// half. The parent's tag matters as well as the element's own: a TEXT becomes a P inside a DIV but
// stays a TEXT inside PLAINTEXT or TERMINAL.
TEST(SplitElement, WhatAnEngineMadeElementContinuesAs) {
  dravin_test::dom_fixture f;
  struct row {
    int parent_tag, tag;
    int want;
    const char* why;
  } rows[] = {
      {html::tag::T_DIV, html::tag::T_DIV, html::tag::T_P, "an engine-made block continues as a paragraph"},
      {html::tag::T_DIV, html::tag::T_TEXT, html::tag::T_P, "so does an engine-made TEXT elsewhere"},
      {html::tag::T_PLAINTEXT, html::tag::T_TEXT, html::tag::T_TEXT, "a TEXT of pre-formatted content stays"},
      {html::tag::T_TERMINAL, html::tag::T_TEXT, html::tag::T_TEXT, "and of terminal content"},
  };
  for (const row& r : rows) {
    element* p = f.el("p", r.parent_tag);
    element* e = f.el("e", r.tag);
    p->append_child(e, nullptr);
    e->append_child(f.tx("t1", u"a"), nullptr);
    e->append_child(f.tx("t2", u"b"), nullptr);
    // Must be set before the split, which picks the tag of the continuation from it. The unflagged
    // DIV in the test above continues as a DIV.
    e->flags.bits |= html::EF_IS_SYNTHETIC;
    tool::handle<html::node> tail = e->split_at(nullptr, 1, false);
    ASSERT_TRUE(tail) << r.why;
    EXPECT_EQ(static_cast<element*>(tail.ptr())->tag.val(), r.want) << r.why;
  }
  // The state's synthetic bit counts as made by the engine too.
  element* p = f.el("p");
  // A span is neither of the tags in the table, and its flag bits are left alone, so the P below
  // comes from the state bit.
  element* e = f.el("e", html::tag::T_SPAN);
  p->append_child(e, nullptr);
  e->state = html::ui_state(html::STATE_SYNTHETIC);
  // With no children, position 0 is both start and end, so the split needs force.
  tool::handle<html::node> tail = e->split_at(nullptr, 0, true);
  ASSERT_TRUE(tail);
  EXPECT_EQ(static_cast<element*>(tail.ptr())->tag.val(), html::tag::T_P);
}

// The answer is an offset into the joined content: the old length for a text, the old child count
// for an element. Both are 2 here, for "ab" and for a1 a2, so what came from the sibling starts at
// 2.
TEST(MergeWithNext, AnswersWhereTheJoinedContentStarts) {
  dravin_test::dom_fixture f;
  element* p = f.el("p");
  html::text* t = f.tx("t", u"ab");
  p->append_child(t, nullptr);
  p->append_child(f.tx("u", u"cd"), nullptr);
  element* a = f.el("a");
  element* b = f.el("b");
  p->append_child(a, nullptr);
  p->append_child(b, nullptr);
  for (const char* n : {"a1", "a2"}) a->append_child(f.el(n), nullptr);
  for (const char* n : {"b1", "b2"}) b->append_child(f.el(n), nullptr);
  EXPECT_EQ(t->merge_with_next(nullptr), 2);
  EXPECT_TRUE(t->get_text() == u"abcd");
  // a and b were made with the same tag, which a join of elements requires. The emptied b leaves
  // the parent, as u did in the text join.
  EXPECT_EQ(a->merge_with_next(nullptr), 2);
  EXPECT_EQ(f.kids(p), "t a");
  EXPECT_EQ(f.kids(a), "a1 a2 b1 b2");
  EXPECT_EQ(dravin_test::check_tree(p), "");
}

// A sibling of the wrong kind: the assertion line, the exception with the
// expression, and the tree as it was.
TEST(MergeWithNext, RefusesASiblingOfAnotherKind) {
  // The traces this test reads on standard error.
  const dravin_test::shown_traces traces;
  dravin_test::dom_fixture f;
  element* p = f.el("p");
  element* a = f.el("a");
  html::text* t = f.tx("t", u"x");
  // Appended last so that it has no next sibling, which covers the null half of the asserted
  // expression.
  element* s = f.el("s", html::tag::T_SPAN);
  p->append_child(a, nullptr);
  p->append_child(t, nullptr);
  p->append_child(s, nullptr);
  a->append_child(f.el("a1"), nullptr);
  struct row {
    html::node* n;
    const char* expression;
  } rows[] = {
      {a, "nn && nn->is_element()"},  // a text follows
      {t, "nn && nn->is_text()"},     // an element follows
      {s, "nn && nn->is_element()"},  // nothing follows
  };
  for (const row& r : rows) {
    // Capturing starts before the call and ends after the catch, so the output is collected
    // whether or not the call throws. Without a throw, thrown stays empty and the comparison with
    // the expression fails.
    testing::internal::CaptureStderr();
    std::string thrown;
    try {
      r.n->merge_with_next(nullptr);
    } catch (const tool::exception& e) {
      thrown = e.what();
    }
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(thrown, r.expression);
    // rfind with position 0 can match only at the very start, so this is a prefix test. The prefix
    // stops at the opening bracket, which keeps the test independent of the line number printed
    // there.
    EXPECT_EQ(out.rfind(std::string("ASSERTION: ") + r.expression + " at engine/html/html-dom(", 0), 0u) << out;
    // The rows share one tree, so a refusal that changed it would also upset the rows that follow.
    EXPECT_EQ(f.kids(p), "a t s");
    EXPECT_EQ(f.kids(a), "a1");
  }
  // An element of another tag.
  element* d = f.el("d");
  // d goes in front with the P element right behind it. The next sibling is then an element, the
  // kind check passes and the tag comparison is what refuses.
  p->insert_child(0, d, nullptr);
  p->insert_child(1, f.el("q", html::tag::T_P), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_THROW(d->merge_with_next(nullptr), tool::exception);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("ASSERTION: ne->tag == tag at"), std::string::npos);
}

// --- swapping ---------------------------------------------------------------------------------
struct SwapRows : ::testing::Test {
  // Declared ahead of the view and the document, so it is constructed before them and destroyed
  // after them.
  dravin_test::fixed_analyzer_scope analyzer;  // 10 pixels a character
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  // Lays the given rows out in a view of 300 by 300. The size and the document have to be set
  // before layout_document, since the tests read positions straight after it. The div d stands
  // outside the table as a partner that is no row.
  void show(const std::string& rows) {
    v->set_client_size(html::sizei(300, 300));
    doc = dravin_test::parse(
        "<html><head><style>td { width: 40px; height: 20px }</style></head>"
        "<body style='margin:0'><table id=t style='border-spacing:0'>" +
            rows + "</table><div id=d>d</div></body></html>",
        v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override {
    // Takes the document off the view before the handles are released; doc is null if a test ended
    // before show had parsed one.
    if (doc) v->set_doc(nullptr);
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // Looks through the updates the view has recorded. The tests call clear_calls just before the
  // swap they ask about, so that earlier updates do not count.
  bool relaid() const {
    for (const auto& c : v->updates)
      if (c.kind == html::UPDATE_RELAYOUT || c.kind == html::UPDATE_RESIZE) return true;
    return false;
  }
};

TEST_F(SwapRows, EqualRowsTradeTheirBoxesInPlace) {
  // Three rows alike in style and size.
  show(
      "<tr><td id=a1>a</td><td id=a2>b</td></tr><tr><td>c</td><td>d</td></tr>"
      "<tr><td id=c1>e</td><td id=c2>f</td></tr>");
  // These rows carry no id and are reached through their first cells.
  element *r1 = el("a1")->parent_element(), *r3 = el("c1")->parent_element();
  // Positions are copied by value, because the swap rewrites them in the records. The record's
  // address is kept to show later that the same object is still in use.
  const html::pointi p1 = r1->ldata->pos, p3 = r3->ldata->pos;
  const html::pointi a1 = el("a1")->ldata->pos, c1 = el("c1")->ldata->pos;
  const html::layout_data* record = r1->ldata.ptr();
  // With equal positions the checks for a trade would hold even if nothing had moved.
  ASSERT_NE(p1, p3);
  const bool was_valid = r1->ldata->is_valid();
  const html::pointi a1_shown = el("a1")->view_position(v);
  v->clear_calls();
  EXPECT_TRUE(html::swap_with(r1, r3, v));
  element* body = r1->parent_element();
  EXPECT_EQ(body->children[0].ptr(), r3);
  EXPECT_EQ(body->children[2].ptr(), r1);
  EXPECT_EQ(dravin_test::check_tree(body), "");
  // The markup has no white space between the rows, so the node index and the element index count
  // alike.
  EXPECT_EQ(r1->index(), 2);
  EXPECT_EQ(r3->element_index(), 0);
  // Nothing laid out again: the same records, the boxes traded.
  EXPECT_FALSE(relaid());
  EXPECT_EQ(r1->ldata.ptr(), record);
  EXPECT_EQ(r1->ldata->pos, p3);
  EXPECT_EQ(r3->ldata->pos, p1);
  // The cells' stored positions trade along with those of their rows.
  EXPECT_EQ(el("a1")->ldata->pos, c1);
  EXPECT_EQ(el("c1")->ldata->pos, a1);
  EXPECT_EQ(r1->ldata->is_valid(), was_valid);
  // The grid follows: the first grid row holds the third row and its cells.
  html::block_table_body::layout_data* grid = static_cast<html::block_table_body*>(r1->layout_parent())->body_data();
  ASSERT_TRUE(grid && r1->layout_parent()->is_table_body());
  EXPECT_EQ(grid->rows[0].row.ptr(), r3);
  EXPECT_EQ(grid->rows[0].cells[0].el.ptr(), el("c1"));
  EXPECT_EQ(grid->rows[2].cells[1].el.ptr(), el("a2"));
  // A point over the first row's first cell finds the cell that moved there.
  const html::pointi c1_at = el("c1")->view_position(v);
  element* hit = doc->find_element_at(v, html::pointi(c1_at.x + 1, c1_at.y + 1), html::HIT_ANY, html::HIT_EXACT);
  EXPECT_EQ(c1_at, a1_shown) << "the cell stands where the first row's first cell stood";
  // The hit may be the cell itself or something inside it.
  EXPECT_TRUE(hit == el("c1") || (hit && hit->is_descendant_of(el("c1"), false)));
}

// The stylesheet makes the first row's cell 20 pixels high and the inline style makes the second's
// 30. Boxes of unequal size cannot simply trade places, so this swap still answers true but goes
// through a new layout. A partner that is no row is refused and leaves the order alone.
TEST_F(SwapRows, OtherPairsMoveOrAreRefused) {
  show("<tr id=r1><td>a</td></tr><tr id=r2><td style='height:30px'>b</td></tr>");
  element *r1 = el("r1"), *r2 = el("r2");
  EXPECT_FALSE(html::swap_with(r1, el("d"), v)) << "a row with a div";
  EXPECT_EQ(r1->index(), 0);
  // Drops the updates recorded so far, so that relaid answers for the second swap alone.
  v->clear_calls();
  EXPECT_TRUE(html::swap_with(r1, r2, v)) << "rows of two heights";
  EXPECT_EQ(r2->index(), 0);
  EXPECT_TRUE(relaid()) << "the table lays its rows out again";
}

}  // namespace
