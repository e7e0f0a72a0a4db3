// Caret positions of a text flow: mapping DOM positions to text positions
// and back, caret stops over clusters, visual order of a line, the caret
// moves, hit tests and caret geometry. Text is shaped by the deterministic
// shaper (10 pixels a code unit, a combining mark joining its base); the
// font has ascent 13 and descent 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_flow_lines.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"
#include "tests/support/text_flow_fixture.h"

namespace {

using dravin_test::shaped_piece;
using dravin_test::text_flow_fixture;
using html::bookmark;
using namespace html::tflow;

// "t3:2a" for (node named t3, 2, after); "-" for an empty bookmark.
std::string show(const bookmark& b) {
  if (!b.node) return "-";
  std::string s = b.node->is_element() ? "el" : "tx";
  return s + ":" + std::to_string(b.pos.val()) + (b.after ? "a" : "b");
}

struct laid_out {
  text_flow_fixture t;
  std::vector<shaped_piece> pieces;
  explicit laid_out(int width = 100) : t(width) {}
  void lay(std::vector<shaped_piece> ps) {
    pieces = ps;
    t.shape(ps);
    t.flow->valid = 1;
    html::tflow::layout_lines(*t.flow, t.v(), t.p);
  }
  html::text* node(int i) { return static_cast<html::text*>(pieces[size_t(i)].node); }
  std::string visual(int line) {
    tool::array<uint32_t> list;
    if (!t.flow->visual_positions(line, list)) return "none";
    std::string s;
    for (uint32_t e : list)
      s += (s.empty() ? "" : " ") + std::to_string(e & ~text_flow::rtl_bit) + ((e & text_flow::rtl_bit) ? "r" : "");
    return s;
  }
};

TEST(TextFlowCaret, PositionMappingRoundTrips) {
  laid_out f;
  f.lay({f.t.text(u"ab"), f.t.text(u"cd\n"), f.t.text(u"ef")});
  struct row {
    int node, pos;
    bool after;
    uint32_t text_pos;
    const char* back;  // pos_to_bookmark(text_pos, after)
  } rows[] = {
      {0, 0, false, 0, "tx:0b"}, {0, 1, true, 2, "tx:1a"},  {1, 0, false, 2, "tx:0b"},
      {1, 1, true, 4, "tx:1a"},  {2, 1, false, 6, "tx:1b"},
  };
  for (const row& r : rows) {
    bool rtl = true;
    const bookmark q(f.node(r.node), r.pos, r.after);
    const uint32_t p = f.t.flow->bookmark_to_pos(f.t.p, q, rtl, true);
    EXPECT_EQ(p, r.text_pos) << show(q);
    EXPECT_FALSE(rtl);
    EXPECT_EQ(show(f.t.flow->pos_to_bookmark(p, r.after)), r.back) << show(q);
  }
  // Past the text: after its last character; at the end: after "f".
  EXPECT_EQ(show(f.t.flow->pos_to_bookmark(99, false)), "tx:1a");
}

// Text an upper case lengthened ("aße" shown as "ASSE"): the run "SS"
// stands for the one character ß, so a position after it is after both
// capitals, one after the text's end past them, and the positions of the
// capitals map back to ß.
TEST(TextFlowCaret, LengthenedCaseMapsToItsSource) {
  laid_out f(200);
  shaped_piece a = f.t.text(u"A");
  shaped_piece ss = f.t.text(u"SS");
  shaped_piece e = f.t.text(u"E");
  ss.node = e.node = a.node;
  ss.node_offset = 1;
  ss.source_delta = -1;
  e.node_offset = 2;
  f.lay({a, ss, e});
  struct row {
    int pos;
    bool after;
    uint32_t text_pos;
    const char* back;  // pos_to_bookmark(text_pos, after)
  } rows[] = {
      {0, false, 0, "tx:0b"}, {1, false, 1, "tx:1b"}, {1, true, 3, "tx:1a"},
      {2, false, 3, "tx:2b"}, {2, true, 4, "tx:2a"},
  };
  for (const row& r : rows) {
    bool rtl = true;
    const bookmark q(f.node(0), r.pos, r.after);
    const uint32_t p = f.t.flow->bookmark_to_pos(f.t.p, q, rtl, true);
    EXPECT_EQ(p, r.text_pos) << show(q);
    EXPECT_EQ(show(f.t.flow->pos_to_bookmark(p, r.after)), r.back) << show(q);
    EXPECT_TRUE(f.t.flow->contains_bookmark(q)) << show(q);
  }
  // between the capitals: before ß; the capitals hit as ß's halves
  EXPECT_EQ(show(f.t.flow->pos_to_bookmark(2, false)), "tx:1b");
  struct hit {
    int x;
    const char* want;
  } hits[] = {{12, "tx:1b"}, {28, "tx:1a"}, {35, "tx:2b"}};
  for (const hit& h : hits) EXPECT_EQ(show(f.t.flow->hit_test(f.t.v(), {h.x, 5})), h.want) << h.x;
}

TEST(TextFlowCaret, FarPositionFindsTheNearestRunEdge) {
  // A node whose only run starts 70,000 units into its text: a position
  // before it still finds the run's start as the nearest edge.
  laid_out f;
  shaped_piece far = f.t.text(u"xyz");
  far.node_offset = 70000;
  f.lay({far});
  bool rtl = false;
  EXPECT_EQ(f.t.flow->bookmark_to_pos(f.t.p, bookmark(f.node(0), 0, false), rtl, true), 0u);
  EXPECT_EQ(f.t.flow->bookmark_to_pos(f.t.p, bookmark(f.node(0), 140010, false), rtl, true), 3u);
  // A node with no run here has no position; one outside the text block
  // is reported.
  dravin_test::report_recorder rec;
  html::text* other = f.t.fx.dom.tx("other", u"q");
  EXPECT_EQ(f.t.flow->bookmark_to_pos(f.t.p, bookmark(other, 0, false), rtl, true), no_pos);
  EXPECT_TRUE(rec.only("t"));
}

TEST(TextFlowCaret, CaretStopsFollowClusters) {
  laid_out f;
  f.lay({f.t.text(u"a\u0301bc")});
  struct row {
    uint32_t from;
    bool next_ok;
    uint32_t next;
    bool prev_ok;
    uint32_t prev;
  } rows[] = {
      {0, true, 2, false, 0},
      {2, true, 3, true, 0},  // back over the combining mark's cluster
      {3, true, 4, true, 2},
      {4, false, 4, true, 3},
  };
  for (const row& r : rows) {
    uint32_t n = r.from, p = r.from;
    EXPECT_EQ(f.t.flow->next_caret_stop(n), r.next_ok) << r.from;
    EXPECT_EQ(n, r.next) << r.from;
    EXPECT_EQ(f.t.flow->prev_caret_stop(p), r.prev_ok) << r.from;
    EXPECT_EQ(p, r.prev) << r.from;
  }
}

TEST(TextFlowCaret, VisualPositionsOfMixedDirections) {
  laid_out f(200);
  f.lay({f.t.text(u"ab"), f.t.text(u"cd", 1), f.t.text(u"e")});
  EXPECT_EQ(f.visual(0), "0 1 3r 2r 4");
  EXPECT_EQ(f.visual(1), "none");
  laid_out g(200);
  g.lay({g.t.text(u"xy", 1), g.t.text(u"z")});
  // A line starting with a right-to-left run: its last character first,
  // the line start after it.
  EXPECT_EQ(g.visual(0).substr(0, 2), "1r");
  bookmark q;
  ASSERT_TRUE(g.t.flow->line_start_pos(g.t.v(), g.t.p, 0, q));
  EXPECT_EQ(show(q), "tx:1a");
}

TEST(TextFlowCaret, MovesOverTextWithLineFeedAndSurrogates) {
  laid_out f;
  // "a", a surrogate pair, "b", a line feed, then "cd".
  f.lay({f.t.text(u"a\U0001F600b\ncd")});
  html::text* n = f.node(0);
  struct row {
    int code;
    int pos;
    bool after;
    const char* want;
    const char* why;
  } rows[] = {
      {MOVE_NEXT_CHAR, 0, true, "tx:3b", "after a: the pair is one step"},
      {MOVE_NEXT_CHAR, 1, false, "tx:2a", "before the pair: after its last unit"},
      {MOVE_PREV_CHAR, 3, false, "tx:1b", "before b: back over the pair"},
      {MOVE_RIGHT, 0, false, "tx:0a", "right: after a"},
      {MOVE_LEFT, 1, false, "tx:0b", "left: before a"},
      {MOVE_LEFT, 0, false, "el:0b", "left of the text: the element's start"},
      {MOVE_LINE_START, 6, false, "tx:5b", "line start of the second line"},
      {MOVE_LINE_END, 0, false, "tx:3a", "line end: before the line feed"},
      {MOVE_TEXT_START, 5, false, "tx:0b", "text start"},
      {MOVE_TEXT_END, 0, false, "tx:6a", "text end: after the last character"},
  };
  for (const row& r : rows) {
    bookmark q(n, r.pos, r.after);
    f.t.flow->move_caret(f.t.v(), f.t.p, q, r.code, nullptr);
    EXPECT_EQ(show(q), r.want) << r.why;
  }
  tool::array<char16_t> chars;
  bookmark q(n, 0, true);
  f.t.flow->move_caret(f.t.v(), f.t.p, q, MOVE_NEXT_CHAR, &chars);
  ASSERT_EQ(chars.size(), 2);
  EXPECT_EQ(chars[0], 0xD83D);
  // Codes the flow does not handle are reported and change nothing.
  dravin_test::report_recorder rec;
  bookmark same(n, 1, false);
  f.t.flow->move_caret(f.t.v(), f.t.p, same, 5, nullptr);
  EXPECT_TRUE(rec.only("false"));
  EXPECT_EQ(show(same), "tx:1b");
}

TEST(TextFlowCaret, TextEndBeforeAFinalLineFeed) {
  laid_out f;
  f.lay({f.t.text(u"ab\n")});
  bookmark q(f.node(0), 0, false);
  f.t.flow->move_caret(f.t.v(), f.t.p, q, MOVE_TEXT_END, nullptr);
  EXPECT_EQ(show(q), "tx:1a");
}

TEST(TextFlowCaret, LongParagraphMoves) {
  laid_out f(1000000);
  f.lay({f.t.text(std::u16string(70000, u'x'))});
  bookmark q(f.node(0), 69998, true);
  f.t.flow->move_caret(f.t.v(), f.t.p, q, MOVE_RIGHT, nullptr);
  EXPECT_EQ(show(q), "tx:69999a");
  f.t.flow->move_caret(f.t.v(), f.t.p, q, MOVE_LEFT, nullptr);
  EXPECT_EQ(show(q), "tx:69999b");
}

TEST(TextFlowHit, PieceWidthsRoundAtPoint49) {
  struct row {
    float first_width;
    const char* want;
    const char* why;
  } rows[] = {
      {10.6f, "first", "10.6 spans 11 pixels: x 11 is on the first piece"},
      {10.5f, "second", "10.5 spans 10 pixels: x 11 is on the second piece"},
  };
  for (const row& r : rows) {
    laid_out f(200);
    shaped_piece a = f.t.text(u"a");
    a.advance = r.first_width;
    f.lay({a, f.t.text(u"b")});
    const bookmark got = f.t.flow->hit_test(f.t.v(), {11, 5});
    EXPECT_EQ(got.node.ptr() == f.node(0) ? "first" : "second", std::string(r.want)) << r.why;
  }
}

TEST(TextFlowHit, LinesAndSides) {
  laid_out f(40);
  f.lay({f.t.text(u"ab\ncd")});
  html::text* n = f.node(0);
  struct row {
    int x, y;
    const char* want;
    const char* why;
  } rows[] = {
      {3, 5, "tx:0b", "left half of a"},
      {7, 5, "tx:0a", "right half of a"},
      {90, 5, "tx:1a", "right of the line: after its last character, the line feed not placed"},
      {-5, 20, "tx:3b", "left of the second line"},
      {15, 200, "tx:4b", "below every line: the last line"},
  };
  for (const row& r : rows) {
    const bookmark got = f.t.flow->hit_test(f.t.v(), {r.x, r.y});
    EXPECT_EQ(show(got), r.want) << r.why;
    if (got.node) EXPECT_EQ(got.node.ptr(), n);
  }
  // A gap before the last line answers nothing; one before a middle line
  // belongs to the line below it.
  laid_out g(20);
  g.lay({g.t.text(u"a b c")});
  ASSERT_EQ(g.t.flow->lines.size(), 3);
  g.t.flow->lines[1].y += 10;
  g.t.flow->lines[2].y += 20;
  const int gap_last = g.t.flow->lines[2].y - 3, gap_middle = g.t.flow->lines[1].y - 3;
  EXPECT_EQ(show(g.t.flow->hit_test(g.t.v(), {2, gap_last})), "-");
  EXPECT_EQ(show(g.t.flow->hit_test(g.t.v(), {2, gap_middle})), "tx:2b");
  EXPECT_EQ(g.t.flow->element_at(g.t.v(), {2, gap_middle}, 0, 0), nullptr);
  EXPECT_EQ(g.t.flow->element_at(g.t.v(), {2, g.t.flow->lines[1].y + 1}, 0, 0), g.node(0));
}

TEST(TextFlowHit, InlineBoxHalves) {
  // "ab", a 30-pixel inline-block at x 20, "c" at 50.
  laid_out f(200);
  html::element* box = f.t.box("box", 30, 10);
  f.lay({f.t.text(u"ab"), text_flow_fixture::object(box), f.t.text(u"c")});
  ASSERT_EQ(box->ldata->pos.x, 20);
  struct row {
    int x;
    const char* want;
    const char* why;
  } rows[] = {
      {24, "el:0b", "left half: before the box"},
      {46, "el:0a", "right half: after the box"},
      {53, "tx:0b", "on c"},
  };
  for (const row& w : rows) {
    const bookmark got = f.t.flow->hit_test(f.t.v(), {w.x, 5});
    EXPECT_EQ(show(got), w.want) << w.why;
  }
  EXPECT_EQ(f.t.flow->hit_test(f.t.v(), {24, 5}).node.ptr(), box);
  // A position inside the box maps to the box's own text position.
  bool rtl = false;
  EXPECT_EQ(f.t.flow->bookmark_to_pos(f.t.p, bookmark(box, 0, true), rtl, true), 3u);
}

TEST(TextFlowHit, RightToLeftSides) {
  laid_out f(200);
  f.lay({f.t.text(u"ab", 1)});
  const glyph_run& p = f.t.flow->glyph_runs[0];
  const int right = int(p.x);
  EXPECT_EQ(show(f.t.flow->hit_test(f.t.v(), {right - 3, 5})), "tx:0b");
  // Left of the line's only piece: after its visually leftmost character.
  EXPECT_EQ(show(f.t.flow->hit_test(f.t.v(), {right - 40, 5})), "tx:1a");
}

TEST(TextFlowHit, CaretGeometry) {
  laid_out f(40);
  f.lay({f.t.text(u"ab\ncd")});
  html::text* n = f.node(0);
  html::caret_metrics k;
  f.t.flow->caret_rect(f.t.v(), f.t.p, bookmark(n, 1, false), k);
  EXPECT_EQ(k.left, 10);
  EXPECT_EQ(k.right, 19);
  EXPECT_EQ(k.line, 0);
  EXPECT_FALSE(k.at_element);
  // After the line feed: the next line's start, the rectangle untouched.
  html::caret_metrics nl;
  nl.left = -7;
  f.t.flow->caret_rect(f.t.v(), f.t.p, bookmark(n, 2, true), nl);
  EXPECT_EQ(nl.line, 1);
  EXPECT_EQ(nl.left, -7);
  // A glyph past the last stands at its far edge with no width.
  html::caret_metrics end;
  ASSERT_TRUE(f.t.flow->caret_metrics_at(99, end));
  EXPECT_EQ(end.x1, end.x2);
  // Glyph ranges of a selection.
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(f.t.flow->selection_glyph_range(f.t.v(), f.t.p, bookmark(n, 1, false), bookmark(n, 3, false), a, b));
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  EXPECT_FALSE(f.t.flow->selection_glyph_range(f.t.v(), f.t.p, bookmark(), bookmark(n, 3, false), a, b));
}

// The text block's own answers over its flow.
struct laid_block {
  dravin_test::text_block_fixture f;
  explicit laid_block(std::initializer_list<std::u16string> texts, int width = 100) : f(width, texts) {
    f.tb->layout_width(f.v(), width);
    f.tb->layout_height(f.v(), f.tb->ldata->dim.y);
    f.tb->ldata->valid = 1;
  }
  html::node* text(int i) { return f.tb->children[i].ptr(); }
};

TEST(TextBlockCaret, PositionsAndCaretRectangles) {
  laid_block b({u"ab cd"}, 30);
  html::text_block* tb = b.f.tb;
  EXPECT_EQ(show(tb->position_at(b.f.v(), {13, 5}, false)), "tx:1b");
  EXPECT_EQ(show(tb->position_at(b.f.v(), {18, 20}, false)), "tx:4a");
  const gool::geom::rect_t<int> r = tb->caret_rect(b.f.v(), bookmark(b.text(0), 1, false));
  EXPECT_EQ(r.left(), 10);
  EXPECT_EQ(r.top(), 0);
  EXPECT_EQ(r.bottom(), 15);  // the glyph band, clipped to the line
  // Moves go through the flow; a position of the element itself through
  // the element's own moves.
  bookmark q(b.text(0), 0, false);
  ASSERT_TRUE(tb->move_caret(b.f.v(), q, MOVE_TEXT_END, nullptr));
  EXPECT_EQ(show(q), "tx:4a");
  EXPECT_TRUE(tb->contains_position(b.f.v(), bookmark(b.text(0), 2, false)));
  EXPECT_FALSE(tb->contains_position(b.f.v(), bookmark(b.text(0), 40, false)));
  // A caret stop lies between clusters.
  EXPECT_TRUE(tb->is_caret_stop(b.f.v(), bookmark(b.text(0), 1, false)));
}

TEST(TextBlockCaret, CaretStopsInsideCombinedClusters) {
  laid_block b({u"a\u0301b"}, 100);
  html::text_block* tb = b.f.tb;
  EXPECT_FALSE(tb->is_caret_stop(b.f.v(), bookmark(b.text(0), 1, false))) << "between a base and its mark";
  EXPECT_TRUE(tb->is_caret_stop(b.f.v(), bookmark(b.text(0), 2, false)));
  EXPECT_TRUE(tb->is_caret_stop(b.f.v(), bookmark(b.text(0), 1, true)));
  // A text moves forward over the whole cluster.
  bookmark q(b.text(0), 0, false);
  ASSERT_TRUE(q.move(b.f.v(), 2));
  EXPECT_EQ(show(q), "tx:1a");
}

TEST(TextFlowCaret, BarRectangle) {
  // The bar stands at the caret coordinate rounded to a whole pixel, one
  // device pixel of the element's view wide, over the glyph band, or the
  // line when the caret is at an element.
  html::names_and_styles_init(true);
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc = dravin_test::parse("<p id=p>ab</p>", v);
  doc->set_view(v);
  html::element* p = doc->find_by_id(u"p");
  struct row {
    int ppi;  // 0: no element
    float x, y;
    bool vertical, at_element;
    int x1, x2, top, bottom;
  } rows[] = {
      {96, 10.2f, 0, false, false, 10, 11, 3, 16},  {96, 10.5f, 0, false, false, 11, 12, 3, 16},
      {96, 10.2f, 0, false, true, 10, 11, 0, 19},   {192, 10.2f, 0, false, false, 10, 12, 3, 16},
      {144, 10.4f, 0, false, false, 10, 12, 3, 16}, {0, 4.6f, 0, false, false, 5, 6, 3, 16},
      {96, 10.2f, 7.7f, true, false, 8, 9, 3, 16},
  };
  for (const row& r : rows) {
    html::caret_metrics k;
    k.x1 = r.x;
    k.y = r.y;
    k.vertical = r.vertical;
    k.at_element = r.at_element;
    k.glyph_top = 3;
    k.glyph_bottom = 16;
    k.line_top = 0;
    k.line_bottom = 19;
    if (r.ppi) {
      v->set_ppi(gool::sizei(r.ppi, r.ppi));
      k.elem = p;
    }
    const gool::recti b = k.bar_rect();
    EXPECT_EQ(b.left(), r.x1) << r.ppi << " " << r.x;
    EXPECT_EQ(b.right(), r.x2) << r.ppi << " " << r.x;
    EXPECT_EQ(b.top(), r.top);
    EXPECT_EQ(b.bottom(), r.bottom);
  }
  doc->set_view(nullptr);
}

}  // namespace
