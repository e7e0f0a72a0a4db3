#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/dom/html_text.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/text_block_stand_in.h"

namespace {

using html::bookmark;

// A connected tree: document > div > [t "abc", em > [u "x"], t2 ""].
struct tree {
  dravin_test::dom_fixture f;
  tool::handle<html::document> doc = dravin_test::new_document();
  html::element* div = f.el("div");
  html::text* t = f.tx("t", u"abc");
  html::element* em = f.el("em", html::tag::T_EM);
  html::text* u = f.tx("u", u"x");
  html::text* t2 = f.tx("t2", u"");
  tree() {
    f.keep("doc", doc.ptr());
    doc->append_child(div, nullptr);
    div->append_child(t, nullptr);
    div->append_child(em, nullptr);
    em->append_child(u, nullptr);
    div->append_child(t2, nullptr);
  }
  std::string name(const bookmark& bm) const { return f.position(bm); }
};

TEST(Positions, EqualityValidityAndOrder) {
  tree w;
  const bookmark a(w.t, 2, true), b(w.t, 3, false);
  // The same place, two bookmarks: different, and the after-form first.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a < b);
  tool::array<int> pa, pb;
  a.path(pa);
  b.path(pb);
  EXPECT_EQ(pa.last(), 5);
  EXPECT_EQ(pb.last(), 6);
  bookmark n = a;
  n.normalize();
  EXPECT_EQ(n, b);
  // A null slot reads 0 but makes the bookmark invalid.
  bookmark nul;
  nul.node = w.t;
  EXPECT_EQ(nul, bookmark(w.t, 0, false));
  EXPECT_FALSE(nul.valid());
  EXPECT_TRUE(bookmark(w.t, 0, false).valid());
  // Inside child 1: after (div, 1, before), before (div, 1, after).
  const bookmark inside(w.u, 0, false);
  EXPECT_TRUE(inside > bookmark(w.div, 1, false));
  EXPECT_TRUE(inside < bookmark(w.div, 1, true));
  EXPECT_TRUE(inside <= inside);
  EXPECT_TRUE(inside >= inside);
  // A detached node makes a bookmark invalid; its path is empty, reported.
  dravin_test::dom_fixture f;
  html::text* lone = f.tx("lone", u"z");
  dravin_test::report_recorder rec;
  tool::array<int> p;
  bookmark(lone, 0, false).path(p);
  EXPECT_EQ(p.size(), 0);
  EXPECT_TRUE(rec.only("valid()"));
}

// The prefix rule of paths: a position before a node sorts before what is
// inside it, which sorts before the position after it.
// The end of one node and the start of its next sibling are one place,
// either way round; a node and its next-but-one, or an inner start, are not.
TEST(Positions, SamePlace) {
  tree w;
  const struct {
    const char* why;
    bookmark a, b;
    bool same;
  } rows[] = {
      {"equal", bookmark(w.t, 1, false), bookmark(w.t, 1, false), true},
      {"the after-flag differs", bookmark(w.t, 1, false), bookmark(w.t, 1, true), false},
      {"end of t, start of em", w.t->last_position(), w.em->first_position(), true},
      {"start of em, end of t", w.em->first_position(), w.t->last_position(), true},
      {"end of em, start of t2", w.em->last_position(), w.t2->first_position(), true},
      {"not siblings next to each other", w.t->last_position(), w.t2->first_position(), false},
      {"the inner text's start", w.t->last_position(), w.u->first_position(), false},
      {"the middle of t", bookmark(w.t, 1, false), w.em->first_position(), false},
  };
  for (const auto& r : rows) EXPECT_EQ(bookmark::same_place(r.a, r.b), r.same) << r.why;
  html::text* loose = w.f.tx("loose", u"zz");
  EXPECT_FALSE(bookmark::same_place(loose->last_position(), w.t->first_position())) << "invalid";
}

TEST(Positions, PathComparison) {
  const struct {
    std::vector<int> a, b;
    bool greater, greater_or_equal;
  } rows[] = {
      {{0, 2}, {0, 2}, false, true},     {{0, 3}, {0, 2}, true, true},
      {{0, 2}, {0, 2, 0}, false, false},                                    // before child 1 < inside it
      {{0, 3}, {0, 2, 0}, true, true},                                      // after child 1 > inside it
      {{0, 2, 4}, {0, 2}, true, true},   {{0, 2}, {0, 2, -1}, true, true},  // a negative next code sorts first
  };
  for (const auto& r : rows) {
    tool::array<int> a, b;
    for (int v : r.a) a.push(v);
    for (int v : r.b) b.push(v);
    EXPECT_EQ(html::path_greater(a, b), r.greater);
    EXPECT_EQ(html::path_greater_or_equal(a, b), r.greater_or_equal);
  }
  dravin_test::report_recorder rec;
  tool::array<int> empty, one;
  one.push(1);
  EXPECT_TRUE(html::path_greater(one, empty));
  EXPECT_TRUE(rec.only("size() && rs.size()"));
}

TEST(Positions, ForwardAndBackwardWalks) {
  tree w;
  // From the start of the div to after it, every step and the unit read.
  std::vector<std::string> forward;
  std::u16string read;
  bookmark bm = w.div->first_position();
  while (bm.valid() && bm.node.ptr() != w.doc.ptr()) {
    forward.push_back(w.name(bm));
    char16_t c;
    ASSERT_TRUE(bm.advance(c));
    if (c) read += c;
  }
  forward.push_back(w.name(bm));
  EXPECT_EQ(forward, (std::vector<std::string>{"div,0,b", "t,0,b",   "t,0,a",   "t,1,b",  "t,1,a",   "t,2,b",  "t,2,a",
                                               "t,3,b",   "div,0,a", "div,1,b", "em,0,b", "u,0,b",   "u,0,a",  "u,1,b",
                                               "em,0,a",  "div,1,a", "div,2,b", "t2,0,b", "div,2,a", "doc,0,a"}));
  EXPECT_EQ(read, u"abcx");
  // And back.
  std::vector<std::string> backward;
  bm = w.div->last_position();
  while (bm.valid() && bm.node.ptr() != w.doc.ptr()) {
    backward.push_back(w.name(bm));
    char16_t c;
    ASSERT_TRUE(bm.retreat(c));
  }
  backward.push_back(w.name(bm));
  EXPECT_EQ(backward.front(), "div,2,a");
  EXPECT_EQ(backward[1], "t2,0,b");
  EXPECT_EQ(backward[2], "div,2,b");
  EXPECT_EQ(backward.back(), "doc,0,b");
  // The documented single steps.
  const struct {
    bookmark from;
    bool forward;
    std::string to;
  } steps[] = {
      {bookmark(w.t, 3, false), true, "div,0,a"},  // the end of a text leaves it
      {bookmark(w.t, 2, true), true, "t,3,b"},
      {bookmark(w.t, 0, false), false, "div,0,b"},  // pos -1 leaves backwards
  };
  for (const auto& s : steps) {
    bookmark b = s.from;
    char16_t c;
    if (s.forward)
      b.advance(c);
    else
      b.retreat(c);
    EXPECT_EQ(w.name(b), s.to);
  }
}

TEST(Positions, AtomicElementsAreCrossedWhole) {
  tree w;
  w.em->set_state(html::STATE_DISABLED);
  char16_t c;
  // Forward: from anywhere inside to the last position, then out.
  bookmark bm(w.em, 0, false);
  std::vector<std::string> steps;
  for (int i = 0; i < 2; ++i) {
    bm.advance(c);
    steps.push_back(w.name(bm));
  }
  // Backward: entered at its last position, then to its first, then out.
  for (int i = 0; i < 3; ++i) {
    bm.retreat(c);
    steps.push_back(w.name(bm));
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"em,0,a", "div,1,a", "em,0,a", "em,0,b", "div,1,b"}));
}

TEST(Positions, LeavingFragments) {
  dravin_test::dom_fixture f;
  tool::handle<html::document> doc = dravin_test::new_document();
  html::element* tmpl = f.el("template", html::tag::T_TEMPLATE);
  html::element* next = f.el("next");
  doc->append_child(tmpl, nullptr);
  doc->append_child(next, nullptr);
  for (int i = 0; i < 3; ++i) tmpl->append_child(new html::element(html::tag_id(html::tag::T_I)), nullptr);
  tool::handle<html::document_fragment> frag = html::make_template_content(tmpl);
  ASSERT_EQ(frag->children.size(), 3);
  char16_t c;
  // Backward out of a fragment: nothing precedes it in the document.
  bookmark bm(frag, 0, false);
  frag->retreat_position(bm, c);
  EXPECT_FALSE(bm.node);
  // Forward out of it: to before the node that follows its host.
  bm = bookmark(frag, 2, true);
  frag->advance_position(bm, c);
  EXPECT_EQ(bm, next->this_position(false));
}

TEST(Positions, ClampingAndCharacters) {
  tree w;
  const struct {
    html::node* n;
    int pos;
    bool after;
    std::string to;
  } rows[] = {
      {w.t, 1, true, "t,1,a"},      {w.t, 7, false, "t,2,a"},     {w.t, -3, true, "t,0,b"},
      {w.t2, 4, true, "t2,0,b"},    {w.div, -1, true, "div,0,b"}, {w.div, 1, false, "div,1,b"},
      {w.div, 9, false, "div,2,a"},
  };
  for (const auto& r : rows) {
    bookmark bm(r.n, r.pos, r.after);
    r.n->clamp_position(bm);
    EXPECT_EQ(w.name(bm), r.to);
  }
  EXPECT_EQ(w.t->char_at_position(bookmark(w.t, 1, true)), u'b');
  EXPECT_EQ(w.t->char_at_position(bookmark(w.t, 3, false)), 0);
  EXPECT_EQ(w.div->char_at_position(bookmark(w.div, 0, false)), 0);
  dravin_test::report_recorder rec;
  bookmark wrong(w.t, 0, false);
  w.div->clamp_position(wrong);
  EXPECT_TRUE(rec.only("bm.node.ptr() == this"));
}

TEST(Positions, CaretMovesInTexts) {
  dravin_test::dom_fixture f;
  tool::handle<html::document> doc = dravin_test::new_document();
  auto* block = f.keep("p", new dravin_test::text_block_stand_in);
  html::text* t = f.tx("t", u"a\U0001F600b");
  doc->append_child(block, nullptr);
  block->append_child(t, nullptr);
  // Forward and backward step code points to the next caret stop, with the
  // units moved over.
  const struct {
    int pos;
    bool after;
    int direction;
    int to_pos;
    bool to_after;
    std::u16string text;
  } rows[] = {
      {0, false, 2, 0, true, u"a"},  {0, true, 2, 2, true, u"\U0001F600"}, {3, false, 3, 1, false, u"\U0001F600"},
      {1, false, 3, 0, false, u"a"}, {1, false, 1, 2, true, u""},  // right: the text block's own move
      {3, false, 0, 1, false, u""},                                // left, over the pair
  };
  for (const auto& r : rows) {
    bookmark bm(t, r.pos, r.after);
    tool::array<char16_t> moved;
    ASSERT_TRUE(bm.move(nullptr, r.direction, &moved)) << r.pos;
    EXPECT_EQ(bm, bookmark(t, r.to_pos, r.to_after)) << r.pos << " " << r.direction;
    EXPECT_EQ(std::u16string(moved.head() ? moved.head() : u"", size_t(moved.size())), r.text) << r.pos;
  }
  EXPECT_EQ(block->moves, 2);
  // At the text's ends forward and backward leave it.
  bookmark end(t, 4, false);
  end.move(nullptr, 2);
  EXPECT_EQ(end, t->this_position(true));
  bookmark start(t, 0, false);
  start.move(nullptr, 3);
  EXPECT_EQ(start, t->this_position(false));
  // Boundary positions of a text are the text block's caret stops.
  EXPECT_TRUE(t->is_boundary_position(nullptr, bookmark(t, 1, false)));
  EXPECT_FALSE(t->is_boundary_position(nullptr, bookmark(t, 2, false)));  // inside the pair
  EXPECT_FALSE(t->is_boundary_position(nullptr, bookmark(t, 5, false)));
}

TEST(Positions, CaretMovesOutsideTextBlocks) {
  tree w;
  // Left and right in a text whose container is no text block leave it;
  // right to left turns them round.
  const struct {
    int direction;
    bool rtl;
    std::string to;
  } rows[] = {{0, false, "div,0,b"}, {1, false, "div,0,a"}, {0, true, "div,0,a"}, {1, true, "div,0,b"}};
  for (const auto& r : rows) {
    w.doc->attributes.set(html::symbol_v(html::ATTR_DIR), tool::ustring(r.rtl ? u"rtl" : u"ltr"));
    bookmark bm(w.t, 1, false);
    ASSERT_TRUE(bm.move(nullptr, r.direction));
    EXPECT_EQ(w.name(bm), r.to) << r.direction << r.rtl;
  }
  // An element position: left retreats in left-to-right text.
  w.doc->attributes.set(html::symbol_v(html::ATTR_DIR), tool::ustring(u"ltr"));
  bookmark bm(w.div, 1, false);
  ASSERT_TRUE(bm.move(nullptr, 0));
  EXPECT_EQ(w.name(bm), "div,0,a");
  // A bookmark without a connected node does not move.
  bookmark none;
  EXPECT_FALSE(none.move(nullptr, 2));
  char16_t c;
  EXPECT_FALSE(none.advance(c));
}

}  // namespace

namespace {

// The position tests of a table: cells of every row count, rows are TR
// only, a text's start is a node start but no element start, and an
// invalid bookmark answers false to all and 0 to char_at.
TEST(Positions, CellRowAndNodeTests) {
  tool::handle<html::document> d =
      dravin_test::parse("<table><tbody><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></tbody></table>");
  html::element* body = d->first_element_child()->first_element_child();
  html::element* row1 = body->first_element_child();
  html::element* row2 = row1->next_element_sibling();
  html::element* first = row1->first_element_child();
  html::element* second_row_cell = row2->first_element_child();
  html::node* text = first->first_child();
  const struct {
    const char* what;
    bookmark bm;
    bool cell_start, cell_end, row_start, row_end, start, node_start;
  } rows[] = {
      {"first cell, before its text", bookmark(first, 0, false), true, false, false, false, true, true},
      {"first cell, after its text", bookmark(first, 0, true), false, true, false, false, false, false},
      {"a second-row cell, after its text", bookmark(second_row_cell, 0, true), false, true, false, false, false,
       false},
      {"a second-row cell, before its text", bookmark(second_row_cell, 0, false), true, false, false, false, true,
       true},
      {"a row's start", bookmark(row2, 0, false), false, false, true, false, true, true},
      {"a row's end", bookmark(row1, 1, true), false, false, false, true, false, false},
      {"a text's start", bookmark(text, 0, false), false, false, false, false, false, true},
      {"no node", bookmark(), false, false, false, false, false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.bm.at_cell_start(), r.cell_start);
    EXPECT_EQ(r.bm.at_cell_end(), r.cell_end);
    EXPECT_EQ(r.bm.at_row_start(), r.row_start);
    EXPECT_EQ(r.bm.at_row_end(), r.row_end);
    EXPECT_EQ(r.bm.at_start(), r.start);
    EXPECT_EQ(r.bm.at_node_start(), r.node_start);
    EXPECT_EQ(r.bm.at_start_or_end(), r.start || r.cell_end || r.row_end);
  }
  EXPECT_EQ(bookmark().char_at(nullptr), 0);
  EXPECT_FALSE(bookmark().at_boundary(nullptr));
  EXPECT_FALSE(bookmark().at_block_start(nullptr));
}

}  // namespace

namespace {

// Caret positions over a laid-out page, where paragraphs are text blocks.
const char* const caret_page =
    "<html><body>"
    "<div id=d1><br id=br1>x</div>"
    "<div id=d2><br id=br2><!--c--></div>"
    "<div id=d3><ul id=ul1><li>i</li></ul></div>"
    "<div id=d4><ul id=ul2><li>j</li></ul><p id=q>q</p></div>"
    "<div id=d5><img id=img></div>"
    "<div id=empty></div>"
    "<div id=wrap><p id=para>abc</p></div>"
    "<p id=blank></p>"
    "</body></html>";

class CaretPositions : public ::testing::Test {
 public:
  void SetUp() override {
    v->set_client_size(html::sizei(400, 400));
    doc = dravin_test::parse(caret_page, v);
    v->set_doc(doc);
    v->root_doc = doc;
    v->layout_document();
  }
  void TearDown() override { v->set_doc(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // "id,pos,b" or "id,pos,a"; a text is named "#id" after its parent.
  std::string name(const bookmark& bm) {
    if (!bm.node) return "none";
    const html::node* n = bm.node;
    std::string who = n->is_text() ? "#" : "";
    const html::element* e = n->is_text() ? n->parent_element() : static_cast<const html::element*>(n);
    tool::string id(e->attributes.get(html::ATTR_ID));
    who += id.c_str();
    return who + "," + std::to_string(bm.pos.val()) + (bm.after ? ",a" : ",b");
  }
  bookmark start_of(const char* id) { return el(id)->first_position(); }
  bookmark end_of(const char* id) { return el(id)->last_position(); }

  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
};

TEST_F(CaretPositions, EdgesOfElementsAndTexts) {
  html::element* para = el("para");
  html::node* abc = para->first_child();
  ASSERT_TRUE(abc && abc->is_text());
  const struct {
    const char* what;
    bookmark bm;
    bool caret;
  } rows[] = {
      {"a line break before real text, its end", end_of("br1"), false},
      {"a line break before real text, its start", start_of("br1"), true},
      {"a line break before a comment, its end", end_of("br2"), true},
      {"a list, the last element of its parent, its end", end_of("ul1"), true},
      {"a list, its start", start_of("ul1"), true},
      {"a list followed by a paragraph, its end", end_of("ul2"), false},
      {"an image, its start", start_of("img"), true},
      {"an image, its end", end_of("img"), true},
      {"a paragraph's edge", start_of("para"), false},
      {"an element's inner slot", bookmark(el("d4"), 1, false), false},
      {"text after its last unit", bookmark(abc, 2, true), true},
      {"text before its end", bookmark(abc, 3, false), true},
      {"text past its end", bookmark(abc, 4, false), false},
      {"text before its start", bookmark(abc, -1, true), true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.bm.is_caret_position(v), r.caret);
  }
  // A caret-atomic element stops at its edges; a text's edge stops are its
  // caret positions.
  EXPECT_TRUE(el("img")->is_caret_stop_boundary(v, end_of("img")));
  EXPECT_FALSE(el("ul1")->is_caret_stop_boundary(v, end_of("ul1")));
  EXPECT_TRUE(abc->is_caret_stop_boundary(v, bookmark(abc, 0, false)));
  EXPECT_FALSE(abc->is_caret_stop_boundary(v, bookmark(abc, 4, false)));
  // An invalid bookmark is never one.
  EXPECT_FALSE(bookmark().is_caret_position(v));
}

TEST_F(CaretPositions, StartAndEndOfEmptyNodes) {
  html::element* empty = el("empty");
  EXPECT_EQ(name(empty->first_position()), "empty,0,b");
  EXPECT_EQ(name(empty->last_position()), "empty,0,a");
  EXPECT_TRUE(empty->is_end_position(bookmark(empty, 0, true)));
  EXPECT_FALSE(empty->is_start_position(bookmark(empty, 0, true)));
  dravin_test::dom_fixture f;
  html::text* none = f.tx("none", u"");
  el("blank")->append_child(none, nullptr);
  EXPECT_EQ(none->first_position(), bookmark(none, 0, false));
  EXPECT_EQ(none->last_position(), bookmark(none, 0, false));
  EXPECT_TRUE(bookmark(none, 0, false).is_caret_position(v));
  // Start and end tests are asked of the bookmark's own node.
  dravin_test::report_recorder rec;
  empty->is_start_position(bookmark(none, 0, false));
  EXPECT_TRUE(rec.only("bm.node.ptr() == this"));
}

TEST_F(CaretPositions, FirstAndLastCaretPositions) {
  const struct {
    const char* id;
    const char* first;
    const char* last;
    const char* first_inside;
    const char* last_inside;
  } rows[] = {
      // Moves from the edges of a block into its paragraph's text.
      {"wrap", "#para,0,b", "#para,2,a", "#para,0,b", "#para,2,a"},
      // An atomic element answers its own edges unmoved.
      {"img", "img,0,b", "img,0,a", "img,0,b", "img,0,a"},
      {"d5", "img,0,b", "img,0,a", "img,0,b", "img,0,a"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    html::element* e = el(r.id);
    EXPECT_EQ(name(e->first_caret_position(v)), r.first);
    EXPECT_EQ(name(e->last_caret_position(v)), r.last);
    EXPECT_EQ(name(e->first_caret_position_inside(v)), r.first_inside);
    EXPECT_EQ(name(e->last_caret_position_inside(v)), r.last_inside);
  }
}

}  // namespace
