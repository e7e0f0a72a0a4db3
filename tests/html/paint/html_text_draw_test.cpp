// Text run painting on the recording graphics: a text block of the fixed
// shaper (every code unit one glyph 10 pixels wide; the font's ascent 13
// and descent 3) drawn at (10, 10). The test view logs each glyph run as
// "glyphs first+count x,y r,g,b,a" in order with the fills.
#include "engine/html/paint/html_text_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_highlighted_ctl.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_flow_lines.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/text_flow_fixture.h"

namespace {

using dravin_test::text_block_fixture;
using lines = std::vector<std::string>;

const gool::argb RED(255, 0, 0, 255), BLUE(0, 0, 255, 255), GREEN(0, 128, 0, 255), YELLOW(255, 255, 0, 255);

// Everything but the state calls of the graphics.
lines drawn(const dravin_test::recording_graphics& g) {
  lines out;
  for (const std::string& s : g.log_lines)
    if (s.compare(0, 6, "glyphs") == 0 || s.compare(0, 9, "fill_rect") == 0 || s.compare(0, 10, "draw_image") == 0)
      out.push_back(s);
  return out;
}

// One text block "abcd" in red: one piece of glyphs 0..3 on a line at
// y 0 with its baseline at 13 and a height of 16.
struct one_run {
  text_block_fixture f{100, {u"abcd"}};
  dravin_test::recording_graphics gx;
  one_run() {
    f.t.style().color = gool::color_v(RED);
    f.flow();
    f.tb->layout_width(f.v(), 100);
  }
  html::tflow::text_flow& flow() { return f.flow(); }
  lines draw(const html::text_selection_marks* marks) {
    gx.log_lines.clear();
    html::draw_text_flow(f.v(), f.tb, flow(), &gx, {10, 10}, marks);
    return drawn(gx);
  }
};

html::text_selection_marks selection(uint32_t s, uint32_t e, gool::argb text = BLUE) {
  html::text_selection_marks m;
  m.background = YELLOW;
  m.box_overlay = GREEN;
  m.selected_text = text;
  m.sel_start = s;
  m.sel_end = e;
  return m;
}

TEST(TextDraw, PiecesAreDrawnAtTheirBaselinesWithTheirColoursAndBackgrounds) {
  // "ab " in the block's red, "cd" in a blue span with a yellow
  // background, an inline box 30 x 40 with a green background, " ef"
  // (wrapped to the second line).
  text_block_fixture f(100, {});
  f.t.text(u"ab ");
  html::element* span = f.t.span("s");
  html::style& ss = f.t.restyle(span);
  ss.color = gool::color_v(BLUE);
  ss.background_color = gool::color_v(YELLOW);
  f.t.text(u"cd", span);
  html::element* box = f.t.box("b", 30, 40);
  box->c_style->background_color = gool::color_v(GREEN);
  f.t.text(u" ef");
  f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
  f.t.style().color = gool::color_v(RED);
  f.flow();
  f.tb->layout_width(f.v(), 100);
  // The first line is as high as the box, its baseline at 40.
  ASSERT_EQ(f.flow().lines.size(), 2);
  ASSERT_EQ(f.flow().lines[0].baseline, 40);

  dravin_test::recording_graphics gx;
  f.tb->draw_content(f.v(), &gx, {10, 10}, html::DRAW_IN_FLOW);
  const lines expected = {
      // The block's own piece ("ab " is one run) takes its colour: an
      // undefined colour override leaves the styles' colours alone.
      "glyphs 0+3 10,50 255,0,0,255",
      // The span's background over its font's ascent and descent, then its
      // glyphs in its own colour.
      "fill_rect 255,255,0,255 40,37,60,53",
      "glyphs 3+2 40,50 0,0,255,255",
      // The inline box through its own entry, at its place in the line.
      "fill_rect 0,128,0,255 60,10,90,50",
      "glyphs 7+2 10,66 255,0,0,255",
  };
  EXPECT_EQ(drawn(gx), expected);

  // A colour override stands for the block's own colour only.
  f.flow().color = gool::color_v(GREEN);
  dravin_test::recording_graphics g2;
  f.tb->draw_content(f.v(), &g2, {10, 10}, html::DRAW_IN_FLOW);
  EXPECT_EQ(g2.calls("glyphs"),
            (lines{"glyphs 0+3 10,50 0,128,0,255", "glyphs 3+2 40,50 0,0,255,255", "glyphs 7+2 10,66 0,128,0,255"}));
}

// A piece's background band ends at the pixel edges nearest its exact
// ends, as an inline element's box does (a box is drawn from its rounded
// edges too), in either direction: a wrapped span's band and the box of
// the same span beside a margin end on the same column. "abcd" in a span
// with a yellow background, its piece and advances set as a line's
// fractions would leave them, drawn at (10, 10).
TEST(TextDraw, ABackgroundBandEndsAtTheNearestPixelEdges) {
  struct row {
    float x, advance;
    uint8_t level;
    const char* band;  // the fill's rectangle
    const char* why;
  } rows[] = {
      {0, 10.2f, 0, "10,10,51,26", "the end past half a pixel reaches the next column"},
      {0.4f, 10.1f, 0, "10,10,51,26", "a start short of half a pixel stays on its column"},
      {0.6f, 10, 0, "11,10,51,26", "a start past half a pixel moves to the next"},
      {40.8f, 10.2f, 1, "10,10,51,26", "right to left: x is the right end"},
      {0, 10, 0, "10,10,50,26", "whole advances end where they end"},
  };
  for (const row& r : rows) {
    text_block_fixture f(200, {});
    html::element* span = f.t.span("s");
    f.t.restyle(span).background_color = gool::color_v(YELLOW);
    f.t.text(u"abcd", span);
    f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
    f.flow();
    f.tb->layout_width(f.v(), 200);
    html::tflow::text_flow& flow = f.flow();
    ASSERT_EQ(flow.glyph_runs.size(), 1) << r.why;
    gool::tflow::glyph_run& run = flow.glyph_runs[0];
    run.x = r.x;
    run.bidi_level = r.level;
    for (uint32_t g = 0; g < 4; ++g) flow.set_placing_advance(g, r.advance);
    dravin_test::recording_graphics gx;
    html::draw_text_flow(f.v(), f.tb, flow, &gx, {10, 10}, nullptr);
    EXPECT_EQ(gx.calls("fill_rect"), lines{std::string("fill_rect 255,255,0,255 ") + r.band}) << r.why;
  }
}

// Text inside relatively positioned inline boxes is drawn where their
// offsets move it, with its background; the line keeps its place: "ab",
// then "cd" in a yellow span, then "ef", each glyph 10 pixels wide on the
// baseline at 13, drawn at (10, 10).
TEST(TextDraw, RelativelyPositionedInlineBoxesMoveTheirText) {
  struct row {
    const char *outer_left, *outer_top, *inner_left, *inner_top;  // "" unset; the outer span holds "cd"
    const char* glyphs;                                           // the span's piece
    const char* background;                                       // its fill
    const char* why;
  };
  const row rows[] = {
      {"", "", "", "", "glyphs 2+2 30,23 0,0,255,255", "fill_rect 255,255,0,255 30,10,50,26", "no offset"},
      {"5px", "7px", "", "", "glyphs 2+2 35,30 0,0,255,255", "fill_rect 255,255,0,255 35,17,55,33",
       "left and top move the span's text and background"},
      {"-4px", "", "", "", "glyphs 2+2 26,23 0,0,255,255", "fill_rect 255,255,0,255 26,10,46,26",
       "a negative offset moves it back"},
      {"5px", "7px", "3px", "2px", "glyphs 2+2 38,32 0,0,255,255", "fill_rect 255,255,0,255 38,19,58,35",
       "a relative span inside another adds its offsets to its own text and background"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    text_block_fixture f(100, {});
    f.t.text(u"ab");
    html::element* span = f.t.span("s");
    html::style& ss = f.t.restyle(span);
    ss.color = gool::color_v(BLUE);
    ss.background_color = gool::color_v(YELLOW);
    html::element* holder = span;
    if (*r.outer_left || *r.outer_top) {
      ss.position = int(html::kw::position::relative);
      if (*r.outer_left) ss.left = dravin_test::len(r.outer_left);
      if (*r.outer_top) ss.top = dravin_test::len(r.outer_top);
    }
    if (*r.inner_left) {
      // The inner span holds the text and the background.
      ss.background_color = gool::color_v();
      holder = f.t.fx.dom.el("inner", html::tag::T_SPAN);
      span->append_child(holder, nullptr);
      html::style& is = f.t.restyle(holder);
      is.color = gool::color_v(BLUE);
      is.background_color = gool::color_v(YELLOW);
      is.position = int(html::kw::position::relative);
      is.left = dravin_test::len(r.inner_left);
      is.top = dravin_test::len(r.inner_top);
    }
    f.t.text(u"cd", holder);
    f.t.text(u"ef");
    f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
    f.t.style().color = gool::color_v(RED);
    f.flow();
    f.tb->layout_width(f.v(), 100);
    dravin_test::recording_graphics gx;
    f.tb->draw_content(f.v(), &gx, {10, 10}, html::DRAW_IN_FLOW);
    const lines expected = {"glyphs 0+2 10,23 255,0,0,255", r.background, r.glyphs, "glyphs 4+2 50,23 255,0,0,255"};
    EXPECT_EQ(drawn(gx), expected);
  }
}

TEST(TextDraw, SelectionAndMarkedRangesSplitThePiece) {
  struct row {
    const char* why;
    html::text_selection_marks marks;
    bool selection_only;
    lines expected;
  };
  html::text_selection_marks mark = selection(0, 0);
  mark.mark_start = 1;
  mark.mark_end = 3;
  const row rows[] = {
      {"a partial selection draws three pieces, the middle on its fill in the selection's colour",
       selection(1, 3),
       false,
       {"glyphs 0+1 10,23 255,0,0,255", "fill_rect 255,255,0,255 20,10,40,26", "glyphs 1+2 20,23 0,0,255,255",
        "glyphs 3+1 40,23 255,0,0,255"}},
      {"a selection text colour of alpha 0 keeps the glyphs' own colour",
       selection(1, 3, gool::argb(0, 0, 0, 0)),
       false,
       {"glyphs 0+1 10,23 255,0,0,255", "fill_rect 255,255,0,255 20,10,40,26", "glyphs 1+2 20,23 255,0,0,255",
        "glyphs 3+1 40,23 255,0,0,255"}},
      {"while only the selection is rendered, head and tail are left out",
       selection(1, 3),
       true,
       {"fill_rect 255,255,0,255 20,10,40,26", "glyphs 1+2 20,23 0,0,255,255"}},
      {"a wholly selected piece is one fill and one draw",
       selection(0, 4),
       false,
       {"fill_rect 255,255,0,255 10,10,50,26", "glyphs 0+4 10,23 0,0,255,255"}},
      {"a marked range draws its glyphs first and the fill over them, half a pixel short",
       mark,
       false,
       {"glyphs 0+1 10,23 255,0,0,255", "glyphs 1+2 20,23 255,0,0,255", "fill_rect 255,255,0,255 20,10,39,26",
        "glyphs 3+1 40,23 255,0,0,255"}},
      {"only the selection rendered: a plain piece is not drawn", selection(0, 0), true, {}},
  };
  for (const row& r : rows) {
    one_run t;
    t.f.v()->selection_only = r.selection_only;
    EXPECT_EQ(t.draw(&r.marks), r.expected) << r.why;
  }
}

TEST(TextDraw, RightToLeftPiecesSplitTowardsTheLeft) {
  one_run t;
  // The piece made right to left: its x is its right edge.
  gool::tflow::glyph_run& run = t.flow().glyph_runs[0];
  run.bidi_level = 1;
  run.x = 40;
  const html::text_selection_marks m = selection(1, 3);
  EXPECT_EQ(t.draw(&m), (lines{"glyphs 0+1 50,23 255,0,0,255", "fill_rect 255,255,0,255 20,10,40,26",
                               "glyphs 1+2 40,23 0,0,255,255", "glyphs 3+1 20,23 255,0,0,255"}));

  // A right-to-left block draws its pieces from the last to the first
  // (three text nodes: three runs, three pieces).
  text_block_fixture f(100, {u"ab", u" ", u"cd"});
  f.t.style().direction = 1;
  f.t.style().refresh_layout();
  f.flow();
  f.tb->layout_width(f.v(), 100);
  dravin_test::recording_graphics gx;
  f.tb->draw_content(f.v(), &gx, {0, 0}, html::DRAW_IN_FLOW);
  const lines calls = gx.calls("glyphs");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls.front().substr(0, 10), "glyphs 3+2");
  EXPECT_EQ(calls.back().substr(0, 10), "glyphs 0+2");
}

TEST(TextDraw, VerticalAlignmentChoosesTheBaselineAsTheLineLayoutDoes) {
  // A span's font of ascent 12 and descent 4 in a line 20 (or 21) high
  // whose baseline is at 15.
  struct row {
    const char* why;
    int valign, height, y;
  } rows[] = {
      {"middle: half the free height above the ascent", 2, 20, 10 + 14},
      {"middle of an odd free height drops the remainder", 2, 21, 10 + 14},
      {"top and text-top: the ascent", 1, 20, 10 + 12},
      {"text-top", 7, 20, 10 + 12},
      {"bottom and text-bottom: the height less the descent", 3, 20, 10 + 16},
      {"text-bottom", 8, 21, 10 + 17},
      {"text-middle stands on the baseline like baseline, sub and super", 9, 20, 10 + 15},
      {"baseline", 6, 20, 10 + 15},
  };
  for (const row& r : rows) {
    text_block_fixture f(100, {});
    html::element* span = f.t.span("s", new dravin_test::fixed_font(16, 12, 4));
    f.t.text(u"ab", span);
    f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
    f.flow();
    f.tb->layout_width(f.v(), 100);
    f.flow().lines[0].height = r.height;
    f.flow().lines[0].baseline = 15;
    f.flow().glyph_runs[0].valign = uint8_t(r.valign);
    dravin_test::recording_graphics gx;
    html::draw_text_flow(f.v(), f.tb, f.flow(), &gx, {10, 10}, nullptr);
    EXPECT_EQ(gx.calls("glyphs"), lines{"glyphs 0+2 10," + std::to_string(r.y) + " 0,0,0,255"}) << r.why;
  }
}

TEST(TextDraw, InlineBoxesAreDrawnAtTheirPlacesAndFilledWhenWhollySelected) {
  // "ab", a 30 x 40 box with a blue background, "cd": the box's piece is
  // glyph 2 at x 20 on a line 43 high.
  struct row {
    const char* why;
    uint32_t sel_start, sel_end;
    bool positioned;
    lines expected;
  } rows[] = {
      {"wholly selected: the selection fill, the box, the overlay over its border box",
       2,
       3,
       false,
       {"fill_rect 255,255,0,255 30,10,59,53", "fill_rect 0,0,255,255 30,10,60,50",
        "fill_rect 0,128,0,255 30,10,60,50"}},
      {"partly selected: the box alone (the fill is the text's)",
       0,
       2,
       false,
       {"fill_rect 255,255,0,255 10,10,30,53", "fill_rect 0,0,255,255 30,10,60,50"}},
      {"a positioned box is left to its container's positioned pass", 2, 3, true, {}},
  };
  for (const row& r : rows) {
    text_block_fixture f(200, {});
    f.t.text(u"ab");
    html::element* box = f.t.box("b", 30, 40);
    box->c_style->background_color = gool::color_v(BLUE);
    f.t.text(u"cd");
    f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
    f.flow();
    f.tb->layout_width(f.v(), 200);
    if (r.positioned) box->c_style->position = 1;
    box->c_style->refresh_layout();
    // The view's selection is set aside while the box draws.
    f.v()->selection = new html::selection_ctx;
    const html::text_selection_marks m = selection(r.sel_start, r.sel_end);
    dravin_test::recording_graphics gx;
    html::draw_text_flow(f.v(), f.tb, f.flow(), &gx, {10, 10}, &m);
    EXPECT_EQ(gx.calls("fill_rect"), r.expected) << r.why;
    EXPECT_TRUE(f.v()->selection) << r.why;
  }
}

// An inline element's box covers the pieces of its text that follow one
// another on the line: where bidi reordering puts other text between two
// of its pieces, it is two boxes. The span has a background and a top
// border of 2 pixels. Logically "ab" (the span, level 0),
// "ef" (the span, level 1), "cd" (the block, level 1); in visual order ab,
// cd, ef, each 20 pixels wide.
TEST(TextDraw, AnInlineBoxSplitByReorderedTextIsTwoBoxes) {
  struct row {
    int ef_level;
    lines expected;
    const char* why;
  } rows[] = {
      {1,
       {"fill_rect 0,0,255,255 0,0,20,16", "fill_rect 0,0,0,255 0,-2,20,0", "fill_rect 0,0,255,255 40,0,60,16",
        "fill_rect 0,0,0,255 40,-2,60,0"},
       "the block's text between the span's pieces: two boxes, each with its background and top border"},
      {0,
       {"fill_rect 0,0,255,255 0,0,40,16", "fill_rect 0,0,0,255 0,-2,40,0"},
       "the span's pieces side by side: one box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dravin_test::text_flow_fixture t(300);
    html::element* s = t.span("s");
    s->c_style->background_color = gool::color_v(BLUE);
    s->c_style->border_style[1] = 1;
    s->c_style->border_width[1] = dravin_test::len("2px");
    t.shape({t.text(u"ab", s, 0), t.text(u"ef", s, r.ef_level), t.text(u"cd", r.ef_level)});
    html::tflow::layout_lines(*t.flow, t.v(), t.p);
    dravin_test::recording_graphics gx;
    html::draw_text_flow(t.v(), t.p, *t.flow, &gx, {0, 0}, nullptr);
    EXPECT_EQ(gx.calls("fill_rect"), r.expected);
  }
}

TEST(TextDraw, AnInlineBoxIsFollowedByItsOutline) {
  text_block_fixture f(200, {});
  f.t.text(u"ab");
  html::element* box = f.t.box("b", 30, 40);
  box->c_style->background_color = gool::color_v(BLUE);
  box->c_style->outline_style = 1;
  box->c_style->outline_width = dravin_test::len("2px");
  box->c_style->outline_color = gool::color_v(GREEN);
  f.t.text(u"cd");
  f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
  f.flow();
  f.tb->layout_width(f.v(), 200);
  dravin_test::recording_graphics gx;
  html::draw_text_flow(f.v(), f.tb, f.flow(), &gx, {10, 10}, nullptr);
  // The box at (30, 10), then its outline's four bars 2 pixels outside.
  EXPECT_EQ(gx.calls("fill_rect"), (lines{"fill_rect 0,0,255,255 30,10,60,50", "fill_rect 0,128,0,255 28,8,30,52",
                                          "fill_rect 0,128,0,255 60,8,62,52", "fill_rect 0,128,0,255 28,8,62,10",
                                          "fill_rect 0,128,0,255 28,50,62,52"}));
}

// Inside a clip layer an inline box's outline waits until the text is
// drawn, so that it stands over all of it, and is drawn before the layer
// closes; without a layer it follows the box.
TEST(TextDraw, InAClipLayerInlineBoxOutlinesFollowTheText) {
  const lines bars = {"fill_rect 0,128,0,255 28,8,30,52", "fill_rect 0,128,0,255 60,8,62,52",
                      "fill_rect 0,128,0,255 28,8,62,10", "fill_rect 0,128,0,255 28,50,62,52"};
  const std::string box_fill = "fill_rect 0,0,255,255 30,10,60,50";
  const std::string tail = "glyphs 3+2 60,";
  struct row {
    int overflow;
    bool outline_after_text;
    const char* why;
  } rows[] = {
      {0, false, "overflow visible: the outline right after the box"},
      {1, true, "clipped: the outline after the text, inside the layer"},
  };
  for (const row& r : rows) {
    text_block_fixture f(200, {});
    f.t.text(u"ab");
    html::element* box = f.t.box("b", 30, 40);
    box->c_style->background_color = gool::color_v(BLUE);
    box->c_style->outline_style = 1;
    box->c_style->outline_width = dravin_test::len("2px");
    box->c_style->outline_color = gool::color_v(GREEN);
    f.t.text(u"cd");
    f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
    f.t.style().overflow_x = r.overflow;
    f.t.style().overflow_y = r.overflow;
    f.t.style().refresh_layout();
    f.flow();
    f.tb->layout_width(f.v(), 200);
    f.tb->ldata->dim.y = 60;
    dravin_test::recording_graphics gx;
    f.tb->draw_content(f.v(), &gx, {10, 10}, html::DRAW_IN_FLOW);
    lines seq;
    for (const std::string& l : gx.log_lines)
      if (l.rfind("fill_rect", 0) == 0 || l.rfind(tail, 0) == 0 || l == "pop_layer" || l.rfind("push_layer", 0) == 0)
        seq.push_back(l.rfind(tail, 0) == 0 ? tail : l);
    lines expected;
    if (r.overflow) expected.push_back("push_layer 10,10,210,70");
    expected.push_back(box_fill);
    if (!r.outline_after_text) expected.insert(expected.end(), bars.begin(), bars.end());
    expected.push_back(tail);
    if (r.outline_after_text) expected.insert(expected.end(), bars.begin(), bars.end());
    if (r.overflow) expected.push_back("pop_layer");
    EXPECT_EQ(seq, expected) << r.why;
  }
}

TEST(TextDraw, HighlighterMarksTheTextInsideItsTarget) {
  text_block_fixture f(100, {});
  f.t.text(u"ab");
  html::element* span = f.t.span("s");
  f.t.text(u"cd", span);
  f.tb = static_cast<html::text_block*>(html::text_block::setup(f.t.p));
  f.flow();
  f.tb->layout_width(f.v(), 100);
  tool::handle<html::behavior::highlighted_ctl> h = new html::behavior::highlighted_ctl(span);
  // The mark is the built-in tile.
  ASSERT_TRUE(h->image());
  EXPECT_EQ(h->image()->dimension(), gool::geom::size_t<int>(8, 8));
  f.v()->highlighter = h;
  dravin_test::recording_graphics gx;
  html::draw_text_flow(f.v(), f.tb, f.flow(), &gx, {0, 0}, nullptr);
  // Tiles from the span's band (x 20..40, ascent to descent), none over
  // the block's own text.
  const lines images = gx.calls("draw_image");
  ASSERT_FALSE(images.empty());
  EXPECT_EQ(images.front().substr(0, 16), "draw_image 20,0 ");
  for (const std::string& s : images) EXPECT_GE(std::stoi(s.substr(11)), 20) << s;
  const lines all = drawn(gx);
  EXPECT_EQ(all.front(), "glyphs 0+2 0,13 0,0,0,255");
  EXPECT_EQ(all[1], "glyphs 2+2 20,13 0,0,0,255");
}

TEST(TextDraw, TheViewsSelectionBecomesGlyphRangesOfTheFlow) {
  // The selection's owner: the text block itself, none (a selection of no
  // editor), one that is gone, or a live one the block is not inside.
  enum owner_kind { BLOCK, NONE, GONE, ELSEWHERE };
  const lines plain = {"glyphs 0+4 10,23 255,0,0,255"};
  struct row {
    const char* why;
    int from, to;  // positions in the text node; -1: before it
    owner_kind owner;
    lines expected;
  } rows[] = {
      {"a selection inside the text: the base colours",
       1,
       3,
       BLOCK,
       {"glyphs 0+1 10,23 255,0,0,255", "fill_rect 0,0,0,255 20,10,40,26", "glyphs 1+2 20,23 0,0,0,255",
        "glyphs 3+1 40,23 255,0,0,255"}},
      {"a selection from before the flow's first node starts at its first glyph",
       -1,
       2,
       BLOCK,
       {"fill_rect 0,0,0,255 10,10,30,26", "glyphs 0+2 10,23 0,0,0,255", "glyphs 2+2 30,23 255,0,0,255"}},
      {"a selection of no editor concerns every block",
       1,
       3,
       NONE,
       {"glyphs 0+1 10,23 255,0,0,255", "fill_rect 0,0,0,255 20,10,40,26", "glyphs 1+2 20,23 0,0,0,255",
        "glyphs 3+1 40,23 255,0,0,255"}},
      {"the selection of an owner that is gone is not drawn", 1, 3, GONE, plain},
      {"an editor's selection does not concern a block outside it", 1, 3, ELSEWHERE, plain},
  };
  for (const row& r : rows) {
    one_run t;
    html::node* text = t.f.t.p->children[0];
    tool::handle<html::selection_ctx> sel = new html::selection_ctx;
    sel->anchor = r.from < 0 ? html::bookmark(t.f.t.p, 0, false) : html::bookmark(text, r.from, false);
    sel->caret = html::bookmark(text, r.to, false);
    tool::handle<html::element> other = new html::element(html::tag_id(html::tag::T_DIV));
    if (r.owner == BLOCK) sel->set_owner(t.f.tb);
    if (r.owner == GONE || r.owner == ELSEWHERE) sel->set_owner(other);
    if (r.owner == GONE) other = nullptr;
    t.f.v()->selection = sel;
    t.f.tb->draw_content(t.f.v(), &t.gx, {10, 10}, html::DRAW_IN_FLOW);
    EXPECT_EQ(drawn(t.gx), r.expected) << r.why;
  }
}

// A text block whose overflow clips draws inside its content clip: nothing
// when that is empty, else its text in a clipping layer over it.
TEST(TextDraw, AClippingBlockDrawsWithinItsContentClip) {
  struct row {
    int overflow;
    int height;  // of the block
    bool layer;
    lines expected;
    const char* why;
  } rows[] = {
      {0, 16, false, {"glyphs 0+4 10,23 255,0,0,255"}, "overflow visible: no layer"},
      {1, 16, true, {"glyphs 0+4 10,23 255,0,0,255"}, "hidden: a clipping layer over the client area"},
      {1, 0, false, {}, "hidden with an empty client area: nothing"},
  };
  for (const row& r : rows) {
    one_run t;
    t.f.t.p->c_style->overflow_x = r.overflow;
    t.f.t.p->c_style->overflow_y = r.overflow;
    t.f.t.p->c_style->refresh_layout();
    t.flow();
    t.f.tb->layout_width(t.f.v(), 100);
    // The client area's height, as the block's container would set it.
    t.f.tb->ldata->dim.y = r.height;
    t.f.tb->draw_content(t.f.v(), &t.gx, {10, 10}, html::DRAW_IN_FLOW);
    EXPECT_EQ(drawn(t.gx), r.expected) << r.why;
    EXPECT_EQ(!t.gx.calls("push_layer").empty(), r.layer) << r.why;
  }
}

// A selection that marks a second range and records the block caret it is
// asked to draw.
class marking_selection : public html::selection_ctx {
 public:
  gool::argb second_range_color(html::view*) override { return GREEN; }
  int update_kind(html::view*) override { return kind_now; }
  bool draw_caret_square(html::view*, gool::graphics*, const gool::recti& r) override {
    squares.push_back(r);
    return true;
  }
  int kind_now = html::SELECTION_CARET;
  std::vector<gool::recti> squares;
};

TEST(TextDraw, TheSecondRangeIsMarkedInItsColour) {
  one_run t;
  html::node* text = t.f.t.p->children[0];
  tool::handle<marking_selection> sel = new marking_selection;
  sel->caret = sel->anchor = html::bookmark(text, 0, false);
  // The composition's ends in either order.
  sel->composition_start = html::bookmark(text, 3, false);
  sel->composition_end = html::bookmark(text, 1, false);
  t.f.v()->selection = sel;
  t.f.tb->draw_content(t.f.v(), &t.gx, {10, 10}, html::DRAW_IN_FLOW);
  // filled in its colour and underlined in the text's, a pixel in from
  // each end, below the baseline
  EXPECT_EQ(drawn(t.gx),
            (lines{"glyphs 0+1 10,23 255,0,0,255", "glyphs 1+2 20,23 255,0,0,255", "fill_rect 0,128,0,255 20,10,39,26",
                   "fill_rect 255,0,0,255 21,24,39,25", "glyphs 3+1 40,23 255,0,0,255"}));
  EXPECT_TRUE(sel->squares.empty());

  // The clause the method converts (the range's second glyph) is under a
  // line twice as thick, the rest under the thin one.
  sel->clause_start = html::bookmark(text, 2, false);
  sel->clause_end = html::bookmark(text, 3, false);
  t.gx.log_lines.clear();
  t.f.tb->draw_content(t.f.v(), &t.gx, {10, 10}, html::DRAW_IN_FLOW);
  EXPECT_EQ(drawn(t.gx), (lines{"glyphs 0+1 10,23 255,0,0,255", "glyphs 1+2 20,23 255,0,0,255",
                                "fill_rect 0,128,0,255 20,10,39,26", "fill_rect 255,0,0,255 21,24,29,25",
                                "fill_rect 255,0,0,255 31,24,39,26", "glyphs 3+1 40,23 255,0,0,255"}));
  sel->clause_start = sel->clause_end = html::bookmark();

  // An element selected as a unit: the text is drawn plain.
  sel->kind_now = html::SELECTION_ELEMENT;
  t.gx.log_lines.clear();
  t.f.tb->draw_content(t.f.v(), &t.gx, {10, 10}, html::DRAW_IN_FLOW);
  EXPECT_EQ(drawn(t.gx), lines{"glyphs 0+4 10,23 255,0,0,255"});
}

// An editor's selection that records the caret metrics it is asked to
// draw.
class caret_selection : public html::selection_ctx {
 public:
  bool draw_caret(html::view*, gool::graphics*, const html::caret_metrics& k) override {
    bars.push_back(k.bar_rect());
    return true;
  }
  std::vector<gool::recti> bars;
};

// The caret is drawn from the block's caret metrics of the shown position
// (the drop position while one is valid, else the caret), moved from the
// content coordinates to where the block is drawn: glyph i of "abcd"
// starts at 10 i, its band is the font's ascent and descent clipped to
// the line (0..15, as the block's caret rectangles have it).
TEST(TextDraw, TheCaretIsDrawnFromTheBlocksCaretMetrics) {
  struct row {
    int caret, drop;  // positions in the text; -1: none (the caret in another block)
    bool shows;       // the editor keeps a caret state
    gool::geom::point_t<int> at;
    std::vector<gool::recti> bars;
    const char* why;
  } rows[] = {
      {2, -1, true, {10, 10}, {{30, 10, 31, 25}}, "the caret before glyph 2"},
      {0, -1, true, {5, 40}, {{5, 40, 6, 55}}, "at the start, the block drawn elsewhere"},
      {3, 1, true, {10, 10}, {{20, 10, 21, 25}}, "a drop position wins over the caret"},
      {-1, -1, true, {10, 10}, {}, "a caret in another block: none here"},
      {2, -1, false, {10, 10}, {}, "a selection that keeps no caret state draws none"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    one_run t;
    html::node* text = t.f.t.p->children[0];
    tool::handle<caret_selection> sel = new caret_selection;
    text_block_fixture other(100, {u"xy"});
    html::node* elsewhere = other.t.p->children[0];
    sel->caret = sel->anchor = r.caret < 0 ? html::bookmark(elsewhere, 0, false) : html::bookmark(text, r.caret, false);
    if (r.drop >= 0) sel->drop_pos = html::bookmark(text, r.drop, false);
    if (r.shows) sel->caret_state = 2;
    // Laid out in full: caret metrics come from a complete layout.
    t.f.tb->layout_height(t.f.v(), 16);
    html::layout_data& d = *t.f.tb->ldata;
    d.dim_min = d.dim_max = {d.dim.x, d.dim.y};
    d.notified_dim = d.layout_dim;
    ASSERT_TRUE(t.f.tb->has_valid_layout());
    t.f.v()->selection = sel;
    t.f.tb->draw_content(t.f.v(), &t.gx, r.at, html::DRAW_IN_FLOW);
    EXPECT_EQ(sel->bars, r.bars);
    EXPECT_EQ(drawn(t.gx).size(), 1u) << "the text drawn once";
  }
}

// While a sticky-scroll probe is open, the first text block drawn at the
// clip's vertical range answers it.
TEST(TextDraw, AStickyScrollProbeFindsTheBlockAtTheClipsTop) {
  struct row {
    int clip_top, clip_bottom;
    bool found;
    const char* why;
  } rows[] = {
      {0, 40, true, "the block's top (10) inside the clip"},
      {10, 40, true, "at the clip's top edge"},
      {0, 10, true, "at its bottom edge"},
      {20, 40, false, "the block's top above the clip"},
  };
  for (const row& r : rows) {
    one_run t;
    tool::handle<html::element> owner = new html::element(html::tag_id(html::tag::T_DIV));
    t.f.v()->sticky_probe_owner = owner;
    {
      const gool::graphics::layer_guard clip(&t.gx, gool::recti(0, r.clip_top, 100, r.clip_bottom));
      t.f.tb->draw_content(t.f.v(), &t.gx, {10, 10}, html::DRAW_IN_FLOW);
    }
    EXPECT_EQ(t.f.v()->sticky_probe_result.ptr() == t.f.tb, r.found) << r.why;
  }
  // Without an owner nothing is probed.
  one_run t;
  t.f.tb->draw_content(t.f.v(), &t.gx, {10, 10}, html::DRAW_IN_FLOW);
  EXPECT_FALSE(t.f.v()->sticky_probe_result);
}

// The background a piece of text is drawn against: its own mark style's,
// else the first defined one walking up from the element holding its node
// to the text block, which (like an element that is not laid out inline)
// ends the walk without a colour.
TEST(TextDraw, APiecesBackgroundComesFromItsInlineAncestors) {
  text_block_fixture f(100, {});
  f.t.style().background_color = gool::color_v(GREEN);
  html::element* outer = f.t.span("outer");
  f.t.restyle(outer).background_color = gool::color_v(YELLOW);
  auto under = [&](html::element* parent, const std::string& name, int display) {
    html::element* e = f.t.fx.dom.el(name, html::tag::T_SPAN);
    parent->append_child(e, nullptr);
    f.t.restyle(e).display = display;
    return e;
  };
  html::element* plain = under(outer, "plain", 1);
  html::element* boxed = under(outer, "boxed", 2);
  html::element* own = under(plain, "own", 1);
  f.t.restyle(own).background_color = gool::color_v(BLUE);
  struct row {
    tool::resource* node;
    bool marked;
    gool::color_v expected;
    bool reaches_outer;
    const char* why;
  } rows[] = {
      {f.t.text(u"a", plain).node, false, gool::color_v(YELLOW), true, "the outer span's, past one without any"},
      {f.t.text(u"b", own).node, false, gool::color_v(BLUE), true, "the nearest element's own"},
      {own, false, gool::color_v(BLUE), true, "an element's piece starts at the element itself"},
      {f.t.text(u"c", boxed).node, false, gool::color_v(), false, "an inline block ends the walk"},
      {f.t.text(u"d").node, false, gool::color_v(), false, "the text block ends it, whatever its own colour"},
      {f.t.text(u"e", plain).node, true, gool::color_v(RED), true, "a mark style's own colour first"},
  };
  tool::handle<html::style> mark(html::style::create_unshared(nullptr));
  mark->background_color = gool::color_v(RED);
  for (const row& r : rows) {
    gool::tflow::glyph_run run;
    run.node = r.node;
    if (r.marked) run.mark_style = mark.ptr();
    const gool::color_v got = html::tflow::run_background_color(run, f.v(), f.t.p);
    EXPECT_EQ(got.is_defined(), r.expected.is_defined()) << r.why;
    if (r.expected.is_defined()) EXPECT_EQ(got.word(), r.expected.word()) << r.why;
    // The highlighter's walk is the same one, with the same two ends.
    EXPECT_EQ(html::tflow::run_in_highlight(run, f.v(), f.t.p, outer), r.reaches_outer) << r.why;
  }
}

TEST(TextDraw, OverlongPiecesAreReportedAndStillDrawn) {
  one_run t;
  t.flow().glyph_runs[0].glyph_count = 10000;
  dravin_test::report_recorder reports;
  const lines out = t.draw(nullptr);
  EXPECT_TRUE(reports.only("run.glyph_count < 10000"));
  EXPECT_EQ(reports.reports()[0].file, "engine/html/paint/html_text_draw");
  EXPECT_EQ(out, lines{"glyphs 0+10000 10,23 255,0,0,255"});
}

}  // namespace
