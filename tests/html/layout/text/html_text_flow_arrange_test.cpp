// Arranging lines of a text flow: visual order of a line's runs,
// alignment and justification, line boxes from fonts, line-height and
// vertical alignment, and inline boxes placed in their line. Text is shaped
// by the deterministic shaper (10 pixels a code unit); the text block's
// font has size 16, ascent 13, descent 3, cap height 12 and x-height 8.
#include "engine/html/layout/text/html_text_flow_arrange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/layout/text/html_text_flow_lines.h"
#include "tests/support/report_recorder.h"
#include "tests/support/text_flow_fixture.h"

namespace {

using dravin_test::text_flow_fixture;
using html::tflow::layout_lines;

enum { ALIGN_LEFT = 1, ALIGN_CENTER = 2, ALIGN_RIGHT = 3, ALIGN_JUSTIFY = 4 };

// The x of every piece, "0 20 40".
std::string piece_xs(const html::tflow::text_flow& f) {
  std::string s;
  for (int i = 0; i < f.glyph_runs.size(); ++i) {
    const float x = f.glyph_runs[i].x;
    s += (i ? " " : "") + std::to_string(int(x)) + (x != float(int(x)) ? "+" : "");
  }
  return s;
}

TEST(TextFlowArrange, ResolveTextAlign) {
  struct row {
    int text_align, direction;
    bool mirrored;
    int resolved;
    const char* why;
  } rows[] = {
      {-1, 0, false, ALIGN_LEFT, "not set: the start side of ltr"},
      {-1, 1, false, ALIGN_RIGHT, "not set: the start side of rtl"},
      {1, 0, false, ALIGN_LEFT, "left"},
      {1, 0, true, ALIGN_RIGHT, "left under the left-to-right mapping"},
      {3, 0, true, ALIGN_LEFT, "right under the left-to-right mapping"},
      {2, 1, false, ALIGN_CENTER, "center"},
      {4, 0, false, ALIGN_JUSTIFY, "justify"},
      {5, 1, false, ALIGN_RIGHT, "start in rtl"},
      {6, 1, false, ALIGN_LEFT, "end in rtl"},
      {6, 0, false, ALIGN_RIGHT, "end in ltr"},
  };
  for (const row& r : rows) {
    html::style s;
    if (r.text_align >= 0) s.text_align = r.text_align;
    s.direction = r.direction;
    if (r.mirrored) s.mapping = 3;
    EXPECT_EQ(html::tflow::resolve_text_align(s), r.resolved) << r.why;
  }
}

TEST(TextFlowArrange, InlineBoxValign) {
  struct row {
    int display, valign;
    const char* flex_height;
    int code;
    const char* why;
  } rows[] = {
      {2, -1, "", 6, "an inline-block stands on the baseline by default"},
      {2, 1, "", 1, "its own vertical-align"},
      {7, 3, "", 3, "an inline-table likewise"},
      {3, 1, "", 2, "a block display is middle-aligned"},
      {2, 1, "1*", 2, "a flexible height is middle-aligned"},
  };
  for (const row& r : rows) {
    html::style s;
    s.display = r.display;
    if (r.valign >= 0) s.vertical_align = r.valign;
    if (*r.flex_height) s.height = dravin_test::len(r.flex_height);
    EXPECT_EQ(html::tflow::inline_box_valign(s), r.code) << r.why;
  }
}

// A centred line in a box its lines were sized to: the box is the line's
// width rounded up to whole pixels, and less than a pixel of room left is
// no room to centre in; a pixel or more centres the line, fractions kept.
TEST(TextFlowArrange, CentringInRoundedUpBoxes) {
  struct row {
    float advance;
    std::u16string text;
    int width;
    float x;
  } rows[] = {
      {13.33f, u"abc", 40, 0},  // 39.99 in 40
      {10.2f, u"abcd", 41, 0},  // 40.8 in 41
      {10, u"abcd", 40, 0},     // exactly its width
      {10.25f, u"abcd", 42, 0.5f}, {10.2f, u"abcd", 51, 5.1f},
  };
  for (const row& r : rows) {
    text_flow_fixture t(r.width);
    t.style().text_align = ALIGN_CENTER;
    dravin_test::shaped_piece piece = t.text(r.text);
    piece.advance = r.advance;
    t.shape({piece});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->glyph_runs.size(), 1) << r.width;
    EXPECT_NEAR(t.flow->glyph_runs[0].x, r.x, 1e-4) << r.advance << " x " << r.text.size() << " in " << r.width;
  }
}

TEST(TextFlowArrange, AlignmentAndJustification) {
  struct row {
    int text_align;
    int direction;
    std::u16string text;
    int width;
    std::string xs;  // piece x per line
    const char* why;
  } rows[] = {
      {ALIGN_LEFT, 0, u"ab cd", 100, "0", "left"},
      {ALIGN_RIGHT, 0, u"ab cd ", 100, "50", "right: the trailing space is not counted"},
      {ALIGN_CENTER, 0, u"ab cd", 100, "25", "center"},
      // Line 1 "a b c " is justified: its two inner spaces take the 5
      // pixels left (2.5 each); the last line is not.
      {ALIGN_JUSTIFY, 0, u"a b c d e f", 55, "0 0", "justify, the last line left alone"},
      {ALIGN_JUSTIFY, 1, u"a b c d e f", 55, "0 5", "the last rtl line is aligned right"},
      // A word wider than the line overflows at the line's end, whatever
      // the alignment.
      {ALIGN_RIGHT, 0, u"abcdefgh", 50, "0", "an overflowing line starts at the left"},
      {ALIGN_CENTER, 0, u"abcdefgh", 50, "0", "an overflowing centred line starts at the left"},
      {ALIGN_LEFT, 1, u"abcdefgh", 50, "-30", "an overflowing right-to-left line ends at the right"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(r.width);
    t.style().text_align = r.text_align;
    t.style().direction = r.direction;
    t.shape({t.text(r.text)});
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(piece_xs(*t.flow), r.xs) << r.why;
  }
  {
    text_flow_fixture t(55);
    t.style().text_align = ALIGN_JUSTIFY;
    t.shape({t.text(u"a b c d e f")});
    layout_lines(*t.flow, t.v(), t.p);
    // Only the inner white space of the first line grows; its trailing
    // space and the last line's spaces stay.
    const float want[] = {10, 12.5f, 10, 12.5f, 10, 10, 10, 10, 10, 10, 10};
    for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(t.flow->placing_advances()[uint32_t(i)], want[i]) << i;
  }
  struct skip {
    std::u16string text;
    int width;
    const char* why;
  } skips[] = {
      {u"abcdefgh ij", 50, "no white space on the line"},
      {u"a bcdefg hijklmnop", 100, "the addition per space (20) would exceed the font size (16)"},
  };
  for (const skip& s : skips) {
    text_flow_fixture t(s.width);
    t.style().text_align = ALIGN_JUSTIFY;
    t.shape({t.text(s.text)});
    layout_lines(*t.flow, t.v(), t.p);
    for (int i = 0; i < t.flow->advances.size(); ++i)
      EXPECT_EQ(t.flow->placing_advances()[uint32_t(i)], t.flow->advances[i]) << s.why << " at " << i;
    EXPECT_EQ(t.flow->layout_advances.size(), 0) << s.why << ": the shaped advances place the glyphs, no copy held";
  }
}

TEST(TextFlowArrange, BidiPiecesInVisualOrder) {
  struct row {
    std::vector<std::pair<std::u16string, int>> runs;  // text and level
    std::string xs;
    const char* why;
  } rows[] = {
      {{{u"ab", 0}, {u"CD", 1}, {u"ef", 0}}, "0 40 40", "a right-to-left piece's x is its right edge"},
      // Pieces are listed in visual order: "CD" first.
      {{{u"AB", 1}, {u"CD", 1}}, "20 40", "an all right-to-left line shows its runs reversed"},
      {{{u"AB", 1}, {u"12", 2}, {u"CD", 1}}, "20 20 60", "numbers inside rtl text keep their own order"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(200);
    std::vector<dravin_test::shaped_piece> pieces;
    for (const auto& [text, level] : r.runs) pieces.push_back(t.text(text, level));
    t.shape(pieces);
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(piece_xs(*t.flow), r.xs) << r.why;
  }
}

TEST(TextFlowArrange, TrailingWhiteSpace) {
  struct row {
    std::u16string text;
    int white_space;
    uint32_t glyphs;  // glyphs placed on the only line
    const char* why;
  } rows[] = {
      {u"ab  ", 0, 2, "collapsing white space: trailing spaces are not placed"},
      {u"ab  ", 2, 4, "pre keeps them"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(100);
    t.style().white_space = r.white_space;
    t.shape({t.text(r.text)});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->glyph_runs.size(), 1) << r.why;
    EXPECT_EQ(t.flow->glyph_runs[0].glyph_count, r.glyphs) << r.why;
  }
}

// White space that collapses before the BR that ends a line is the line's
// trailing white space: it is neither placed nor counted in the line's
// width, so a line aligned to its right edge ends there with its text, as
// it does without the space (a right-to-left paragraph's line of
// left-to-right text, its space and break at the text's level, too).
TEST(TextFlowArrange, WhiteSpaceBeforeALineBreakTrails) {
  struct row {
    int direction, text_align, white_space, level;
    std::u16string before;  // the text before the break
    float x;                // the first piece's x
    uint32_t glyphs;        // the glyphs it places
    int max_width;          // the flow's max-content width
    const char* why;
  } rows[] = {
      {1, -1, 0, 2, u"ab ", 180, 2, 20, "right to left: the text stands at the end edge"},
      {0, ALIGN_RIGHT, 0, 0, u"ab ", 180, 2, 20, "aligned right, left to right"},
      {0, ALIGN_RIGHT, 0, 0, u"ab  ", 180, 2, 20, "two spaces collapse and trail alike"},
      {1, -1, 0, 2, u"ab", 180, 2, 20, "no space: the same place"},
      {0, ALIGN_RIGHT, 2, 0, u"ab ", 170, 3, 30, "pre keeps the space before the break"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(200);
    t.style().direction = r.direction;
    if (r.text_align >= 0) t.style().text_align = r.text_align;
    t.style().white_space = r.white_space;
    t.style().refresh_layout();  // the break's width asks the block's
    html::element* br = t.fx.dom.el("br", html::tag::T_BR);
    t.p->append_child(br, nullptr);
    html::style& bs = dravin_test::own_style(br);
    bs.display = 2;
    bs.width = dravin_test::len("0px");
    bs.height = dravin_test::len("0px");
    br->ensure_layout(t.v());
    t.shape({t.text(r.before, r.level), text_flow_fixture::object(br, r.level), t.text(u"cd", r.level)});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->lines.size(), 2) << r.why;
    ASSERT_GE(t.flow->glyph_runs.size(), 1) << r.why;
    EXPECT_FLOAT_EQ(t.flow->glyph_runs[0].x, r.x) << r.why;
    EXPECT_EQ(t.flow->glyph_runs[0].glyph_count, r.glyphs) << r.why;
    int min_w = -1, max_w = -1;
    html::tflow::calc_intrinsic_widths(*t.flow, t.v(), t.p, min_w, max_w);
    EXPECT_EQ(max_w, r.max_width) << r.why;
  }
}

TEST(TextFlowArrange, LineBoxes) {
  struct row {
    const char* line_height;
    const char* baseline_shift;
    int baseline, height;
    const char* why;
    bool fallback = false;  // the run's characters were found in a taller font
    bool tall = false;      // the style's font is 20 pixels high at size 16
  } rows[] = {
      {"", "", 13, 16, "the font's ascent and descent"},
      {"", "", 30, 40, "line-height normal: the run's taller fallback font grows the line", true},
      {"30px", "", 20, 30, "a length: the band it asks for, whatever the fallback font", true},
      {"2", "", 22, 32, "line-height 2 on a 16-pixel font with cap height 12: 22 and 10"},
      {"30px", "", 20, 30, "a length: the extra shared above and below"},
      {"150%", "", 17, 24, "a percentage is of the font size, not of the font's height", false, true},
      {"", "2px", 11, 16, "a baseline shift raises the band"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(100);
    if (r.tall) t.style().font = new dravin_test::fixed_font(16, 15, 5);
    if (*r.line_height) {
      html::length_v l;
      if (std::string(r.line_height).find_first_of("x%") == std::string::npos)
        l.set_number(double(std::stoi(r.line_height)));
      else
        l = dravin_test::len(r.line_height);
      t.style().line_height = l;
    }
    if (*r.baseline_shift) t.style().baseline_shift = dravin_test::len(r.baseline_shift);
    t.shape({t.text(u"ab")});
    if (r.fallback) t.flow->runs[0].font = new dravin_test::fixed_font(16, 30, 10);
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->lines.size(), 1) << r.why;
    EXPECT_EQ(t.flow->lines[0].baseline, r.baseline) << r.why;
    EXPECT_EQ(t.flow->lines[0].height, r.height) << r.why;
  }
}

TEST(TextFlowArrange, SubAndSuperText) {
  // The span's font has x-height 6, the text block's 8.
  struct row {
    int valign;
    int baseline, height;
    const char* why;
  } rows[] = {
      // sub lowers by half its own x-height (3): descent 3 + 3.
      {4, 13, 19, "sub"},
      // super raises by the parent's x-height less half its own, plus 1
      // (8 - 3 + 1 = 6): ascent 13 + 6.
      {5, 19, 22, "super"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(200);
    html::element* s = t.span("s", new dravin_test::fixed_font(16, 13, 3, 12, 6));
    s->c_style->vertical_align = r.valign;
    t.shape({t.text(u"ab"), t.text(u"cd", s)});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->lines.size(), 1) << r.why;
    EXPECT_EQ(t.flow->lines[0].baseline, r.baseline) << r.why;
    EXPECT_EQ(t.flow->lines[0].height, r.height) << r.why;
    EXPECT_EQ(t.flow->glyph_runs[1].valign, r.valign) << r.why;
  }
}

TEST(TextFlowArrange, InlineBoxesInTheLine) {
  {
    // A lone top-aligned box of 40 makes a line 40 high, its top at the
    // line's top.
    text_flow_fixture t(200);
    html::element* b = t.box("b", 30, 40);
    b->c_style->vertical_align = 1;
    t.shape({text_flow_fixture::object(b)});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->lines.size(), 1);
    EXPECT_EQ(t.flow->lines[0].height, 40);
    EXPECT_EQ(b->ldata->pos.y, 0);
  }
  {
    // Text and a taller top-aligned box: the line grows downward, the
    // baseline stays where the text put it.
    text_flow_fixture t(200);
    html::element* b = t.box("b", 30, 40);
    b->c_style->vertical_align = 1;
    t.shape({t.text(u"ab"), text_flow_fixture::object(b)});
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(t.flow->lines[0].baseline, 13);
    EXPECT_EQ(t.flow->lines[0].height, 40);
    EXPECT_EQ(b->ldata->pos.x, 20);
  }
  {
    // A box on the baseline (its margin box's bottom on it) lifts the
    // ascent; a middle-aligned one is centred.
    struct row {
      int valign;
      int baseline, height, box_y;
    } rows[] = {{6, 40, 43, 0}, {2, 25, 40, 0}};
    for (const row& r : rows) {
      text_flow_fixture t(200);
      html::element* b = t.box("b", 30, 40);
      b->c_style->vertical_align = r.valign;
      t.shape({t.text(u"ab"), text_flow_fixture::object(b)});
      layout_lines(*t.flow, t.v(), t.p);
      EXPECT_EQ(t.flow->lines[0].baseline, r.baseline) << r.valign;
      EXPECT_EQ(t.flow->lines[0].height, r.height) << r.valign;
      EXPECT_EQ(b->ldata->pos.y, r.box_y) << r.valign;
    }
  }
}

TEST(TextFlowArrange, FlexibleInlineBoxTakesTheFreeSpace) {
  // A box of width "1*" after 20 pixels of text in a 100-pixel line takes
  // the 80 pixels left; its glyph's placing advance follows.
  text_flow_fixture t(100);
  html::element* b = t.box("b", 30, 10);
  b->c_style->width = dravin_test::len("1*");
  t.shape({t.text(u"ab"), text_flow_fixture::object(b)});
  layout_lines(*t.flow, t.v(), t.p);
  ASSERT_EQ(t.flow->lines.size(), 1);
  EXPECT_EQ(b->ldata->dim.x, 80);
  EXPECT_FLOAT_EQ(t.flow->placing_advances()[uint32_t(2)], 80);
  EXPECT_EQ(b->ldata->pos.x, 20);
}

TEST(TextFlowArrange, InlineBoxesAlignedToTheLineEdges) {
  // A 10-pixel box beside text whose line is 16 high (ascent 13); the
  // parent's x-height is 8.
  struct row {
    int valign;
    int box_y;
    const char* why;
  } rows[] = {
      {3, 6, "bottom: its bottom on the line's bottom"},
      {8, 6, "text-bottom likewise"},
      {9, 4, "text-middle: its middle half the x-height above the baseline (13 - 4 - 5)"},
      {7, 0, "text-top: at the line's top"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(200);
    html::element* b = t.box("b", 10, 10);
    b->c_style->vertical_align = r.valign;
    t.shape({t.text(u"ab"), text_flow_fixture::object(b)});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->lines.size(), 1) << r.why;
    EXPECT_EQ(t.flow->lines[0].height, 16) << r.why;
    EXPECT_EQ(b->ldata->pos.y, r.box_y) << r.why;
  }
}

TEST(TextFlowArrange, LineRecords) {
  text_flow_fixture t(50);
  t.shape({t.text(u"ab cd ef")});
  layout_lines(*t.flow, t.v(), t.p);
  ASSERT_EQ(t.flow->lines.size(), 2);
  const auto& l0 = t.flow->lines[0];
  const auto& l1 = t.flow->lines[1];
  EXPECT_EQ(l0.start, 0u);
  EXPECT_EQ(l0.end, 6u);
  EXPECT_EQ(l1.start, 6u);
  EXPECT_EQ(l1.end, 8u);
  EXPECT_EQ(l1.y, 16);
  EXPECT_EQ(l0.first_glyph_run, 0);
  EXPECT_EQ(l0.last_glyph_run, 0);
  EXPECT_EQ(l1.first_glyph_run, 1);
  EXPECT_EQ(t.flow->glyph_runs[1].line, 1u);
  EXPECT_EQ(t.flow->glyph_runs[1].first_glyph, 6u);
  EXPECT_EQ(l0.page, 0);
}

TEST(TextFlowArrange, LineOfOnlyAnOutOfFlowElement) {
  // Its pieces all out of flow, the line still gets a record of height 0,
  // with no pieces.
  text_flow_fixture t(200);
  html::element* abs = t.box("abs", 30, 10);
  abs->c_style->position = 2;
  abs->ensure_layout(t.v());
  t.shape({text_flow_fixture::object(abs)});
  layout_lines(*t.flow, t.v(), t.p);
  ASSERT_EQ(t.flow->lines.size(), 1);
  EXPECT_EQ(t.flow->lines[0].height, 0);
  EXPECT_EQ(t.flow->lines[0].glyph_run_count(), 0);
}

}  // namespace
