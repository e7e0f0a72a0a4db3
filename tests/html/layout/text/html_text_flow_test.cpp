// The text flow's records and its walk over the text: reset guards, the
// accessors every flow operation uses, and the cursor over clusters and
// glyphs, on text shaped by the deterministic shaper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using html::tflow::text_flow;
using html::tflow::text_pos;

tool::handle<text_flow> shaped(const std::vector<dravin_test::shaped_piece>& pieces,
                               const dravin_test::fixed_shaper& shaper = {}) {
  tool::handle<text_flow> f = new text_flow;
  shaper.shape(*f, pieces);
  return f;
}

void fill_placed(text_flow& f) {
  gool::tflow::glyph_run g;
  g.glyph_count = 2;
  f.add_glyph_run(g);
  gool::tflow::text_line l;
  l.end = 2;
  f.add_line(l);
  f.nodes.push(tool::handle<html::node>());
}

// Reset empties every array only while the flow is not busy: an element
// that resets layouts during the flow's own build or hit test must not pull
// the arrays from under it.
TEST(TextFlowRecords, ResetKeepsArraysWhileBusy) {
  struct row {
    bool initializing, locked, emptied;
  } rows[] = {
      {false, false, true},
      {true, false, false},
      {false, true, false},
  };
  for (const row& r : rows) {
    tool::handle<text_flow> f = shaped(dravin_test::plain_pieces({u"ab"}));
    fill_placed(*f);
    f->is_initializing = r.initializing;
    f->is_locked = r.locked;
    f->reset();
    const bool all_empty = f->text.size() == 0 && f->runs.size() == 0 && f->breakpoints.size() == 0 &&
                           f->cluster_map.size() == 0 && f->glyph_indices.size() == 0 && f->advances.size() == 0 &&
                           f->layout_advances.size() == 0 && f->glyph_offsets.size() == 0 &&
                           f->glyph_runs.size() == 0 && f->lines.size() == 0 && f->nodes.size() == 0;
    const bool all_kept = f->text.size() == 2 && f->runs.size() == 1 && f->glyph_runs.size() == 1 &&
                          f->lines.size() == 1 && f->nodes.size() == 1 && f->advances.size() == 2;
    EXPECT_EQ(all_empty, r.emptied) << r.initializing << r.locked;
    EXPECT_EQ(all_kept, !r.emptied) << r.initializing << r.locked;
    f->is_initializing = false;
    f->is_locked = false;
  }
}

// A flow destroyed while it is busy is reported.
TEST(TextFlowRecords, DestroyingBusyFlowIsReported) {
  dravin_test::report_recorder rec;
  {
    tool::handle<text_flow> f = new text_flow;
    f->is_locked = true;
  }
  EXPECT_TRUE(rec.only("!is_initializing && !is_locked"));
}

// The last caret position steps back over a final line feed's partner.
TEST(TextFlowRecords, LastCaretPos) {
  struct row {
    std::u16string text;
    int expected;
  } rows[] = {
      {u"", 0},                                 // never below 0
      {u"a", 0},   {u"abc", 2},  {u"a\nb", 1},  // the character before the last is a line feed
      {u"\nb", 0}, {u"ab\n", 2},
  };
  for (const row& r : rows) {
    gool::tflow::text_flow_data d;
    for (char16_t c : r.text) d.text.push(c);
    EXPECT_EQ(d.last_caret_pos(), r.expected);
  }
}

TEST(TextFlowRecords, SumAdvancesOverHalfOpenRange) {
  const float values[] = {1, 2, 4, 8};
  const tool::slice<float> s(values, 4);
  struct row {
    int from, to;
    float sum;
  } rows[] = {{0, 4, 15}, {1, 3, 6}, {2, 2, 0}, {3, 1, 0}, {-2, 1, 1}, {2, 9, 12}};
  for (const row& r : rows) EXPECT_EQ(gool::tflow::text_flow_data::sum_advances(r.from, r.to, s), r.sum);
}

// A piece of 10000 glyphs or more is reported but kept; lines and pieces
// out of range yield a spare element after a report.
TEST(TextFlowRecords, OversizedPieceAndOutOfRangeAccess) {
  text_flow f;
  dravin_test::report_recorder rec;
  gool::tflow::glyph_run g;
  g.glyph_count = 9999;
  EXPECT_EQ(f.add_glyph_run(g), 0);
  EXPECT_EQ(rec.size(), 0u);
  g.glyph_count = 10000;
  EXPECT_EQ(f.add_glyph_run(g), 1);
  EXPECT_TRUE(rec.only("glyph_count < 10000"));
  EXPECT_EQ(f.glyph_runs[1].glyph_count, 10000u);
  rec.clear();
  EXPECT_EQ(f.line_count(), 0);
  EXPECT_EQ(f.lines[0].height, 0);
  EXPECT_TRUE(rec.only("index >= 0 && index < sz"));
}

// A run or piece without node has no element: reported, null.
TEST(TextFlowRecords, ElementOfRunWithoutNodeIsReported) {
  dravin_test::dom_fixture dom;
  html::element* span = dom.el("span", html::tag::T_SPAN);
  html::text* t = dom.tx("t", u"ab");
  gool::tflow::text_run r;
  r.node = t;
  EXPECT_EQ(html::tflow::run_element(r), nullptr);  // a loose text has no parent element
  r.node = span;
  EXPECT_EQ(html::tflow::run_element(r), span);
  dravin_test::report_recorder rec;
  EXPECT_EQ(html::tflow::run_element(gool::tflow::text_run()), nullptr);
  EXPECT_EQ(html::tflow::piece_element(gool::tflow::glyph_run()), nullptr);
  EXPECT_EQ(rec.count("node"), 2u);
}

// An element that styles one text mark of its own.
struct marking_element : html::element {
  marking_element() : html::element(html::tag_id(html::tag::T_SPAN)) {}
  html::style* mark_style(html::view*, html::node*, uint32_t value) override {
    ++asked;
    return value == 7 ? marked.ptr() : nullptr;
  }
  int asked = 0;
  tool::handle<html::style> marked = new html::style;
};

// A run's style: its element's used style, the view's default without an
// element, and under a mark the element's style for it, asked only once.
TEST(TextFlowRecords, RunStyleFollowsMarks) {
  dravin_test::pixel_view v;
  tool::handle<marking_element> e = new marking_element;
  html::style& own = dravin_test::own_style(e);
  gool::tflow::text_run r;
  EXPECT_EQ(html::tflow::run_style(r, &v), v.get_default_style());
  r.node = e.ptr();
  EXPECT_EQ(html::tflow::run_style(r, &v), &own);
  r.mark = gool::tflow::text_mark{e.ptr(), 7};
  EXPECT_EQ(html::tflow::run_style(r, &v), e->marked.ptr());
  EXPECT_EQ(html::tflow::run_style(r, &v), e->marked.ptr());
  EXPECT_EQ(e->asked, 1);
}

// A piece is an atomic inline box only when it is one glyph of an element
// that does not flow as plain inline content.
TEST(TextFlowRecords, InlineElementOfPiece) {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* box = dom.el("box", html::tag::T_SPAN);
  dravin_test::own_style(box).display = 2;
  html::element* plain = dom.el("plain", html::tag::T_SPAN);
  dravin_test::own_style(plain).display = 1;
  html::element* floated = dom.el("floated", html::tag::T_SPAN);
  html::style& fs = dravin_test::own_style(floated);
  fs.display = 1;
  fs.float_value = tool::value(1);
  struct row {
    html::node* n;
    uint32_t glyphs;
    bool is_box;
  } rows[] = {
      {box, 1, true},    {box, 2, false},  // two glyphs are text
      {plain, 1, false}, {floated, 1, true}, {dom.tx("t", u"x"), 1, false},
  };
  for (const row& r : rows) {
    gool::tflow::glyph_run g;
    g.node = r.n;
    g.glyph_count = r.glyphs;
    EXPECT_EQ(html::tflow::inline_element(g, &v) != nullptr, r.is_box) << dom.name_of(r.n) << r.glyphs;
  }
}

// --- cursors --------------------------------------------------------------------------

// Clusters: a combining sequence and a ligature are one step each; the walk
// crosses runs and ends at the text length.
TEST(TextFlowCursor, NextClusterVisitsClusterStarts) {
  dravin_test::fixed_shaper shaper;
  shaper.ligatures = {u"fi"};
  struct row {
    std::vector<std::u16string> runs;
    std::vector<uint32_t> starts;  // every position the walk stops at
  } rows[] = {
      {{u"abc"}, {0, 1, 2, 3}},
      {{u"ae\u0301b"}, {0, 1, 3, 4}},        // e + combining acute is one cluster
      {{u"afib"}, {0, 1, 3, 4}},             // the ligature fi is one cluster
      {{u"ab", u"c"}, {0, 1, 2, 3}},         // into the next run
      {{u"a\u0301", u"\u0301"}, {0, 2, 3}},  // a mark that starts a run stays its own cluster
  };
  for (const row& r : rows) {
    std::vector<dravin_test::shaped_piece> pieces;
    for (const std::u16string& s : r.runs) pieces.push_back({s});
    tool::handle<text_flow> f = shaped(pieces, shaper);
    text_pos c;
    f->seek(c, 0);
    std::vector<uint32_t> seen{c.pos};
    while (c.pos < uint32_t(f->text.size()) && seen.size() < 20) {
      f->next_cluster(c);
      seen.push_back(c.pos);
    }
    EXPECT_EQ(seen, r.starts) << std::string(r.runs[0].begin(), r.runs[0].end());
  }
}

// Seek finds the run of a position from either side; a position past the
// text stays on the last run; a flow without runs leaves the cursor alone.
TEST(TextFlowCursor, SeekKeepsRunConsistent) {
  tool::handle<text_flow> f = shaped(dravin_test::plain_pieces({u"ab", u"cde", u"f"}));
  struct row {
    uint32_t from, to, run, run_end;
  } rows[] = {
      {0, 3, 1, 5},                // forward into the middle run
      {5, 0, 0, 2},                // backward: searched from the first run
      {2, 4, 1, 5}, {0, 9, 2, 6},  // past the text: the last run
      {0, 6, 2, 6},
  };
  for (const row& r : rows) {
    text_pos c;
    f->seek(c, r.from);
    f->seek(c, r.to);
    EXPECT_EQ(c.pos, r.to);
    EXPECT_EQ(c.run, r.run) << r.from << "->" << r.to;
    EXPECT_EQ(c.run_end, r.run_end) << r.from << "->" << r.to;
  }
  text_flow empty;
  text_pos c{7, 3, 9};
  empty.seek(c, 1);
  EXPECT_EQ(c.pos, 7u);
  EXPECT_EQ(c.run, 3u);
  EXPECT_EQ(empty.glyph_at(1), 0u);
  EXPECT_EQ(empty.cluster_pos(0, true), 0u);
  EXPECT_EQ(empty.range_width(c, c), 0.f);
}

// Glyphs and widths follow clusters; the end of the text is one past the
// last glyph.
TEST(TextFlowCursor, GlyphsAndWidths) {
  dravin_test::fixed_shaper shaper;
  shaper.ligatures = {u"fi"};
  std::vector<dravin_test::shaped_piece> pieces = {{u"afi"}, {u"xy", 0, 4}};
  tool::handle<text_flow> f = shaped(pieces, shaper);
  // glyphs: a fi | x y  -> 0 1 | 2 3
  struct row {
    uint32_t pos, glyph;
  } glyphs[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {9, 4}};
  for (const row& r : glyphs) EXPECT_EQ(f->glyph_at(r.pos), r.glyph) << r.pos;
  struct wrow {
    uint32_t from, to;
    float w;
  } widths[] = {{0, 3, 20}, {1, 3, 10}, {0, 5, 28}, {3, 4, 4}, {4, 4, 0}};
  for (const wrow& r : widths) {
    text_pos a, b;
    f->seek(a, r.from);
    f->seek(b, r.to);
    EXPECT_EQ(f->range_width(a, b), r.w) << r.from << ".." << r.to;
  }
}

TEST(TextFlowCursor, ClusterPos) {
  dravin_test::fixed_shaper shaper;
  shaper.ligatures = {u"fi"};
  tool::handle<text_flow> f = shaped({{u"afie\u0301"}}, shaper);
  // clusters: [0] [1,2] [3,4]
  struct row {
    uint32_t n;
    bool last;
    uint32_t pos;
  } rows[] = {
      {0, false, 0}, {0, true, 0}, {1, false, 1}, {1, true, 2},
      {2, false, 3}, {2, true, 4}, {3, false, 0},  // beyond the last cluster
      {3, true, 4},                                // text length - 1
  };
  for (const row& r : rows) EXPECT_EQ(f->cluster_pos(r.n, r.last), r.pos) << r.n << r.last;
}

// White space for the flow is the break byte's bit, except U+00A0.
TEST(TextFlowCursor, IsSpace) {
  tool::handle<text_flow> f = shaped(dravin_test::plain_pieces({u"a \u00A0\tb"}));
  const bool expected[] = {false, true, false, true, false};
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(f->is_space(i), expected[i]) << i;
  EXPECT_FALSE(f->is_space(5));  // out of range
}

// A bookmark lies in the flow when a run of its node covers its offset;
// without runs, only the start of a text node does.
TEST(TextFlowCursor, ContainsBookmark) {
  dravin_test::dom_fixture dom;
  html::text* t = dom.tx("t", u"xxabc");
  html::text* other = dom.tx("o", u"abc");
  std::vector<dravin_test::shaped_piece> pieces = {{u"abc", 0, 10, t, false, 2}};
  tool::handle<text_flow> f = shaped(pieces);
  struct row {
    html::node* n;
    int pos;
    bool in;
  } rows[] = {{t, 2, true}, {t, 4, true}, {t, 1, false}, {t, 5, false}, {other, 2, false}};
  for (const row& r : rows) EXPECT_EQ(f->contains_bookmark(html::bookmark(r.n, r.pos, false)), r.in) << r.pos;
  text_flow empty;
  EXPECT_TRUE(empty.contains_bookmark(html::bookmark(t, 0, false)));
  EXPECT_FALSE(empty.contains_bookmark(html::bookmark(t, 1, false)));
  EXPECT_FALSE(empty.contains_bookmark(html::bookmark(dom.el("d"), 0, false)));
}

}  // namespace
