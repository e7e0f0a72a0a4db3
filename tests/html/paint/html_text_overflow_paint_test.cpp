// Text overflow marks on the recording graphics: text blocks of the fixed
// shaper (every code unit one glyph 10 pixels wide, its id the code unit;
// the font's size 16, so the room kept for the mark is 0.85 em = 13.6 and
// the dots are 0.6375 em = 10.2 wide) drawn at (10, 10). The test view logs
// each glyph run as "glyphs first+count x,y r,g,b,a"; the dots are the
// view's ellipsis picture, drawn as a path after a translation to their
// top-left corner and a scale to their size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gool/gool_path_image.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/view/html_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/text_flow_fixture.h"

namespace text_overflow_test {

using dravin_test::text_block_fixture;
using lines = std::vector<std::string>;

// A font whose glyph ids are the code units, as the fixed shaper makes
// them.
struct id_font : dravin_test::fixed_font {
  uint16_t glyph_index(uint32_t cp) const override { return uint16_t(cp); }
};

struct overflow_page {
  text_block_fixture f;
  tool::handle<dravin_test::test_application> app = new dravin_test::test_application;
  dravin_test::recording_graphics gx{app};

  explicit overflow_page(std::initializer_list<std::u16string> texts, int width = 100) : f(width, texts) {
    f.t.style().font = new id_font;
    f.t.style().color = gool::color_v(gool::argb(255, 0, 0, 255));
    f.flow();
    f.tb->layout_width(f.v(), width);
    gx.current_element = f.tb;
  }
  html::tflow::text_flow& flow() { return f.flow(); }
  tool::slice<gool::tflow::glyph_run> runs() {
    return tool::slice<gool::tflow::glyph_run>(flow().glyph_runs.head(), uint32_t(flow().glyph_runs.size()));
  }
  lines glyphs() const { return gx.calls("glyphs"); }
  // The dots' top-left corner and their width (the path's own width times
  // the scale), or empty when none were drawn.
  std::string dots() {
    const lines t = gx.calls("translate"), s = gx.calls("scale");
    if (t.empty() || s.empty()) return "";
    gool::path* p = f.v()->get_ellipsis_image()->get_path(app, gool::sizei(), gool::pointi());
    const float natural = p->bounds().p2.x - p->bounds().p1.x;
    const float scale = std::strtof(s[0].c_str() + 6, nullptr);
    char w[32];
    std::snprintf(w, sizeof w, "%.2f", double(scale * natural));
    return t[0].substr(10) + " w " + w;
  }
};

TEST(TextOverflow, ALongRunIsCutBeforeTheRoomKeptForTheMark) {
  overflow_page p({u"abcdefghij"}, 200);
  html::text_draw_ctx ctx(p.f.v(), p.f.tb, &p.flow(), &p.gx, {10, 10}, nullptr);
  // W 60: the limit is 46.4, so four glyphs (40) stay; the dots stand 2
  // pixels after the cut end, on the baseline (23), 10.2 wide.
  ctx.draw_ellipsis(p.runs(), 60);
  EXPECT_EQ(p.glyphs(), lines{"glyphs 0+4 10,23 255,0,0,255"});
  const gool::path* path = p.f.v()->get_ellipsis_image()->get_path(p.app, gool::sizei(), gool::pointi());
  const float h = (path->bounds().p2.y - path->bounds().p1.y) * 10.2f / (path->bounds().p2.x - path->bounds().p1.x);
  char top[32];
  std::snprintf(top, sizeof top, "%g", double(23 - h));
  EXPECT_EQ(p.dots(), "52," + std::string(top) + " w 10.20");
  EXPECT_EQ(p.gx.calls("draw_path").size(), 1u);
}

TEST(TextOverflow, RunsThatEndBeforeTheLimitAreDrawnWholeWithoutDots) {
  overflow_page p({u"ab"}, 200);
  html::text_draw_ctx ctx(p.f.v(), p.f.tb, &p.flow(), &p.gx, {10, 10}, nullptr);
  ctx.draw_ellipsis(p.runs(), 60);
  EXPECT_EQ(p.glyphs(), lines{"glyphs 0+2 10,23 255,0,0,255"});
  EXPECT_EQ(p.dots(), "");
}

TEST(TextOverflow, TheFirstGlyphStaysWhenNothingElseFits) {
  overflow_page p({u"abcdefghij"}, 200);
  html::text_draw_ctx ctx(p.f.v(), p.f.tb, &p.flow(), &p.gx, {10, 10}, nullptr);
  ctx.draw_ellipsis(p.runs(), 14);
  EXPECT_EQ(p.glyphs(), lines{"glyphs 0+1 10,23 255,0,0,255"}) << "the limit is 0.4: the first glyph is kept";
  EXPECT_EQ(p.dots().substr(0, 3), "22,");
}

TEST(TextOverflow, LinesBelowTheVisibleOnesAreDroppedAndAReachingRunIsNotCut) {
  // Lines of 60: "aaaa " "bbbbb " "cccc" as pieces of their own (the
  // spaces at the line ends are not drawn).
  overflow_page p({u"aaaa ", u"bbbbb ", u"cccc"}, 60);
  ASSERT_EQ(p.flow().lines.size(), 3);
  ASSERT_EQ(p.flow().glyph_runs.size(), 3);
  html::text_draw_ctx ctx(p.f.v(), p.f.tb, &p.flow(), &p.gx, {10, 10}, nullptr);
  ctx.visible_lines = 2;
  // W 60: the limit 46.4. "bbbbb" on the second line ends at 50 and
  // reaches the kept room: dropped whole; the dots follow "aaaa" (kept in
  // full) on the first line.
  ctx.draw_ellipsis_in_lines(p.runs(), 60);
  EXPECT_EQ(p.glyphs(), lines{"glyphs 0+4 10,23 255,0,0,255"});
  EXPECT_EQ(p.dots().substr(0, 3), "52,") << "after the 40 pixels of the first line";
  // A wider box: the second line's run ends before the limit; the third
  // line is still not drawn.
  p.gx.log_lines.clear();
  ctx.draw_ellipsis_in_lines(p.runs(), 80);
  EXPECT_EQ(p.glyphs(), (lines{"glyphs 0+4 10,23 255,0,0,255", "glyphs 5+5 10,39 255,0,0,255"}));
}

TEST(TextOverflow, PathEllipsisKeepsTheTailFromTheLastSeparator) {
  struct row {
    std::u16string text;
    std::string tail_glyphs;
    const char* why;
  } rows[] = {
      {u"abcdefgh/ijk", "glyphs 8+4", "from the last \"/\""},
      {u"ab\\cdefgh\\ijk", "glyphs 9+4", "backslashes only: from the last \"\\\""},
      {u"ab/cdefgh\\ijk", "glyphs 2+11", "\"/\" is preferred over a later \"\\\" in the same run"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    overflow_page p({r.text}, 300);
    html::text_draw_ctx ctx(p.f.v(), p.f.tb, &p.flow(), &p.gx, {10, 10}, nullptr);
    ctx.box_width = 100;
    ASSERT_TRUE(ctx.draw_path_ellipsis());
    const lines g = p.glyphs();
    ASSERT_FALSE(g.empty());
    // The tail is drawn last, right-aligned to the box.
    EXPECT_EQ(g.back().substr(0, r.tail_glyphs.size()), r.tail_glyphs);
    const int tail = std::stoi(g.back().substr(g.back().find('+') + 1));
    const size_t at = g.back().find(' ', 7) + 1;
    EXPECT_EQ(g.back().substr(at, g.back().find(',', at) - at), std::to_string(10 + 100 - tail * 10));
  }
  overflow_page none({u"abcdefghijk"}, 300);
  html::text_draw_ctx ctx(none.f.v(), none.f.tb, &none.flow(), &none.gx, {10, 10}, nullptr);
  EXPECT_FALSE(ctx.draw_path_ellipsis()) << "no separator: the caller falls back";
  EXPECT_TRUE(none.glyphs().empty());
}

TEST(TextOverflow, PathEllipsisCutsTheHeadBeforeTheTail) {
  overflow_page p({u"abcdefgh/ijk"}, 300);
  html::text_draw_ctx ctx(p.f.v(), p.f.tb, &p.flow(), &p.gx, {10, 10}, nullptr);
  ctx.box_width = 100;
  ASSERT_TRUE(ctx.draw_path_ellipsis());
  // The tail "/ijk" is 40: the head gets W 60, limit 46.4, four glyphs.
  EXPECT_EQ(p.glyphs(), (lines{"glyphs 0+4 10,23 255,0,0,255", "glyphs 8+4 70,23 255,0,0,255"}));
  EXPECT_EQ(p.dots().substr(0, 3), "52,");
}

TEST(TextOverflow, RightToLeftPutsTheMarkLeftOfTheCut) {
  overflow_page p({u"abcdefghij"}, 200);
  p.f.t.style().direction = 1;
  p.f.t.style().refresh_layout();
  gool::tflow::glyph_run& run = p.flow().glyph_runs[0];
  run.bidi_level = 1;
  run.x = 60;  // right edge at the box's right of 60
  html::text_draw_ctx ctx(p.f.v(), p.f.tb, &p.flow(), &p.gx, {10, 10}, nullptr);
  ctx.draw_ellipsis_rtl(p.runs(), 60);
  // The run's left (-40) lies in the kept room (13.6): cut to 60 - 13.6 =
  // 46.4, four glyphs from its right end; the "…" (one glyph, 10 wide) is
  // drawn left of the cut end (60 - 40 = 20, plus the origin 10).
  const lines g = p.glyphs();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0], "glyphs 0+4 70,23 255,0,0,255");
  EXPECT_EQ(g[1].substr(0, 13), "glyphs 0+1 20") << "the mark's own flow, left of the cut";
  EXPECT_EQ(p.dots(), "") << "no dots in a right-to-left block";
}

TEST(TextOverflow, ABlockThatOverflowsItsBoxDrawsTheMark) {
  overflow_page p({u"abcdefghij"}, 60);
  html::style& s = p.f.t.style();
  s.overflow_x = 1;
  s.white_space = 1;
  s.text_overflow = 1;
  s.refresh_layout();
  p.f.tb->drop_layout(p.f.v());
  p.f.flow();
  p.f.tb->layout_width(p.f.v(), 60);
  p.f.tb->ldata->dim.x = 60;
  p.gx.log_lines.clear();
  html::draw_text_flow(p.f.v(), p.f.tb, p.flow(), &p.gx, {10, 10}, nullptr);
  EXPECT_EQ(p.glyphs(), lines{"glyphs 0+4 10,23 255,0,0,255"});
  EXPECT_EQ(p.dots().substr(0, 3), "52,");
  // A selection being drawn shows the whole text.
  html::text_selection_marks m;
  p.gx.log_lines.clear();
  html::draw_text_flow(p.f.v(), p.f.tb, p.flow(), &p.gx, {10, 10}, &m);
  EXPECT_EQ(p.glyphs(), lines{"glyphs 0+10 10,23 255,0,0,255"});
}

}  // namespace text_overflow_test
