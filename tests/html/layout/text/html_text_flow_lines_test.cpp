// Line breaking and intrinsic widths of a text flow, on text shaped by the
// deterministic shaper (every code unit 10 pixels wide) in a text block of
// a fixed width.
#include "engine/html/layout/text/html_text_flow_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/layout/html_floats_ctx.h"
#include "tests/support/report_recorder.h"
#include "tests/support/text_flow_fixture.h"

namespace {

using dravin_test::text_flow_fixture;
using html::tflow::calc_intrinsic_widths;
using html::tflow::layout_lines;

enum { WS_NORMAL = 0, WS_NOWRAP = 1, WS_PRE = 2, WS_PRE_WRAP = 3 };

struct breaking {
  const char* why;
  std::u16string text;
  int width;
  int white_space;
  int overflow_wrap;   // 1 break-word
  int word_break;      // 2 break-all
  std::string starts;  // the first position of every line
  int min_width, max_width;
};

TEST(TextFlowLines, BreaksAndIntrinsicWidths) {
  const breaking cases[] = {
      {"a long word stays whole on its own line", u"abcdefgh ij", 50, WS_NORMAL, 0, 0, "0 9", 80, 110},
      {"break-word cuts a long word before it reaches the width", u"abcdefgh ij", 50, WS_NORMAL, 1, 0, "0 4 9", 10,
       110},
      {"break-all makes every cluster a chunk", u"abcdefgh ij", 50, WS_NORMAL, 0, 2, "0 5 10", 10, 110},
      {"spaces at the end of a line do not count for its width", u"abc de ", 60, WS_NORMAL, 0, 0, "0", 30, 60},
      {"spaces between words count", u"ab cd ef", 50, WS_NORMAL, 0, 0, "0 6", 20, 80},
      {"a no-break space belongs to its word", u"a\u00A0b cd", 25, WS_NORMAL, 0, 0, "0 4", 30, 60},
      {"a line feed must break, and is a hard break for the widths", u"ab\ncdef", 200, WS_PRE, 0, 0, "0 3", 40, 40},
      {"pre-wrap wraps and still breaks at a line feed", u"ab cd\nef", 30, WS_PRE_WRAP, 0, 0, "0 3 6", 20, 50},
      {"nowrap keeps one line; min equals max", u"ab cd ef", 30, WS_NOWRAP, 0, 0, "0", 80, 80},
      {"nowrap with break-word still has equal widths", u"ab cd", 30, WS_NOWRAP, 1, 0, "0", 50, 50},
  };
  for (const breaking& c : cases) {
    text_flow_fixture t(c.width);
    t.style().white_space = c.white_space;
    t.style().word_wrap = c.overflow_wrap;
    t.style().word_break = c.word_break;
    t.shape({t.text(c.text)});
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(t.line_starts(), c.starts) << c.why;
    int min_w = -1, max_w = -1;
    calc_intrinsic_widths(*t.flow, t.v(), t.p, min_w, max_w);
    EXPECT_EQ(min_w, c.min_width) << c.why;
    EXPECT_EQ(max_w, c.max_width) << c.why;
  }
}

// Measured widths in whole pixels: a width a float sum carries past a
// whole pixel by less than a 64th (three advances of 16.67 pixels) asks no
// pixel more; anything beyond that, or short of the pixel, is rounded up.
TEST(TextFlowLines, IntrinsicWidthsInWholePixels) {
  struct row {
    float measured;
    int white_space;
    int whole;
  } rows[] = {
      {16.666668f + 16.666668f + 16.666668f, WS_NORMAL, 50},
      {50.004f, WS_NORMAL, 50},
      {50.0f, WS_NORMAL, 50},
      {49.99f, WS_NORMAL, 50},
      {50.02f, WS_NORMAL, 51},
      {50.5f, WS_NORMAL, 51},
      {50.004f, WS_NOWRAP, 50},
      {50.02f, WS_NOWRAP, 51},
  };
  for (const row& r : rows) {
    text_flow_fixture t(100);
    t.style().white_space = r.white_space;
    html::tflow::text_flow::extent_count x;
    x.widest_line = x.widest_chunk = r.measured;
    int min_w = -1, max_w = -1;
    html::tflow::extent_widths(x, t.style(), min_w, max_w);
    EXPECT_EQ(max_w, r.whole) << r.measured;
    EXPECT_EQ(min_w, r.whole) << r.measured;
  }
}

TEST(TextFlowLines, TabStopDistance) {
  // Stops every 64 pixels (eight spaces of 8), or every 7 * 8.5 in a font
  // whose space is not a whole pixel.
  struct row {
    float x, interval, space, distance;
    const char* why;
  } rows[] = {
      {0, 64, 8, 64, "a tab at the line start advances a whole tab stop"},
      {8, 64, 8, 56, "after one space, to the next stop"},
      {64, 32, 8, 32, "a tab exactly at a stop goes to the next one"},
      {29.5f, 64, 8, 34.5f, "proportional text before it: the stop, not a count of characters"},
      {61, 64, 8, 67, "a stop less than half a space away is passed for the one after"},
      {60, 64, 8, 4, "half a space away exactly is still taken"},
      {10, 59.5f, 8.5f, 49.5f, "stops at fractions of pixels"},
      {10, 0, 8, 0, "tab-size 0: tabs have no width (and nothing is divided by 0)"},
  };
  for (const row& r : rows)
    EXPECT_FLOAT_EQ(html::tflow::tab_stop_distance(r.x, r.interval, r.space), r.distance) << r.why;
}

TEST(TextFlowLines, TabsAdvanceToTabStops) {
  // Stops lie every tab-size spaces of the element's font (8 pixels each)
  // from the line start; the "a" before the tab is 10 pixels wide, so the
  // tab reaches the stop, not a count of characters.
  struct row {
    int tab_size;  // -1: not set
    int max_width;
    float tab_advance;
    const char* why;
    bool not_white_space = false;  // the tab's break byte without the white-space bit
  } rows[] = {
      {-1, 10 + 54 + 10, 54, "tab-size defaults to 8"},
      {4, 10 + 22 + 10, 22, "tab-size 4"},
      {0, 20, 0, "tab-size 0 gives the tab no width"},
      // A back end that analyses a tab as a control character, not as
      // white space: it keeps its stop all the same.
      {-1, 10 + 54 + 10, 54, "a tab that is not white space", true},
  };
  for (const row& r : rows) {
    text_flow_fixture t(300);
    t.style().white_space = WS_PRE;
    if (r.tab_size >= 0) t.style().tab_size = r.tab_size;
    t.shape({t.text(u"a\tb")});
    if (r.not_white_space) t.flow->breakpoints[1].bits &= uint8_t(~0x10);
    int min_w = 0, max_w = 0;
    calc_intrinsic_widths(*t.flow, t.v(), t.p, min_w, max_w);
    EXPECT_EQ(max_w, r.max_width) << r.why;
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(t.flow->placing_advances()[uint32_t(1)], r.tab_advance) << r.why;
    // The shaped advances stay as they were.
    EXPECT_EQ(t.flow->advances[1], 10) << r.why;
  }
}

// In wrapping text too a tab's stop counts from its hard line's start, as
// the lines place it: "xyzuvw" (60) reaches the stop at 64 with its tab
// (4), so the second line is as wide as the first (10 + 54 + 10); counted
// from the text's start (84 + 60) its tab would take 48.
TEST(TextFlowLines, TabsOfWrappingTextMeasureFromTheirLine) {
  text_flow_fixture t(300);
  t.style().white_space = WS_PRE_WRAP;
  t.shape({t.text(u"a\tb\nxyzuvw\tb")});
  int min_w = 0, max_w = 0;
  calc_intrinsic_widths(*t.flow, t.v(), t.p, min_w, max_w);
  EXPECT_EQ(max_w, 74);
  layout_lines(*t.flow, t.v(), t.p);
  ASSERT_EQ(t.flow->lines.size(), 2);
  EXPECT_EQ(t.flow->placing_advances()[uint32_t(10)], 4);
}

TEST(TextFlowLines, InlineElementsOnLines) {
  {
    // An absolutely positioned inline element takes no width on the line
    // (nor in the widths), and is put where the pen stands.
    text_flow_fixture t(200);
    html::element* abs = t.box("abs", 30, 10);
    abs->c_style->position = 2;
    abs->ensure_layout(t.v());
    t.shape({t.text(u"ab"), text_flow_fixture::object(abs), t.text(u"cd")});
    int min_w = 0, max_w = 0;
    calc_intrinsic_widths(*t.flow, t.v(), t.p, min_w, max_w);
    EXPECT_EQ(max_w, 40);
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->lines.size(), 1);
    EXPECT_EQ(abs->ldata->pos.x, 20);
    EXPECT_FLOAT_EQ(t.flow->glyph_runs[t.flow->glyph_runs.size() - 1].x, 20);  // "cd" follows "ab" at once
  }
  {
    // An inline box is a chunk of its own, as wide as its margin box.
    text_flow_fixture t(60);
    html::element* b = t.box("b", 30, 10);
    t.shape({t.text(u"abc"), text_flow_fixture::object(b), t.text(u"de")});
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(t.line_starts(), "0 4");
    EXPECT_FLOAT_EQ(t.flow->placing_advances()[uint32_t(3)], 30);
  }
}

// An inline box counts in the widths between its least and its widest,
// the widest held by its max-width; a max-width below the least width of
// its content holds the least as well (it is never more than the widest).
TEST(TextFlowLines, AnInlineBoxCountsWithinItsMaxWidth) {
  struct row {
    const char* width;      // "" for auto
    const char* max_width;  // "" for none
    int min_width, max_width_total;
    const char* why;
  } rows[] = {
      {"", "", 30, 40, "auto: its content's widths (30), beside the 10 of the text"},
      {"", "20px", 20, 30, "a max-width below its least width holds both"},
      {"", "35px", 30, 40, "a max-width above its widths holds nothing"},
      {"30px", "20px", 20, 30, "a width above the max-width is held too"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    text_flow_fixture t(200);
    html::element* b = t.box("b", 30, 10);
    html::style& s = dravin_test::own_style(b);
    s.width = *r.width ? dravin_test::len(r.width) : html::length_v();
    if (*r.max_width) s.max_width = dravin_test::len(r.max_width);
    s.refresh_layout();
    b->ensure_layout(t.v());
    t.shape({t.text(u"a"), text_flow_fixture::object(b)});
    int min_w = 0, max_w = 0;
    calc_intrinsic_widths(*t.flow, t.v(), t.p, min_w, max_w);
    EXPECT_EQ(min_w, r.min_width);
    EXPECT_EQ(max_w, r.max_width_total);
  }
}

TEST(TextFlowLines, LineBreakBoxEndsTheLine) {
  // The ::before box of a BR is a must-break; another inline box is not.
  struct row {
    int host_tag;
    std::string starts;
  } rows[] = {{html::tag::T_BR, "0 3"}, {html::tag::T_SPAN, "0"}};
  for (const row& r : rows) {
    text_flow_fixture t(200);
    html::element* host = t.fx.dom.el("host", r.host_tag);
    t.p->append_child(host, nullptr);
    html::element* before = t.fx.dom.el("before", html::tag::T_BEFORE);
    host->append_child(before, nullptr);
    html::style& s = dravin_test::own_style(before);
    s.display = 2;
    s.width = dravin_test::len("0px");
    s.height = dravin_test::len("0px");
    before->ensure_layout(t.v());
    t.shape({t.text(u"ab"), text_flow_fixture::object(before), t.text(u"cd")});
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(t.line_starts(), r.starts) << r.host_tag;
  }
}

TEST(TextFlowLines, FloatsMetInText) {
  {
    // A left float that fits beside the line's first chunks narrows the line
    // at once.
    text_flow_fixture t(100);
    html::element* fl = t.box("fl", 30, 20);
    fl->c_style->float_value = tool::value(1);
    fl->ensure_layout(t.v());
    t.shape({t.text(u"ab "), text_flow_fixture::object(fl), t.text(u"cd ef gh")});
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(fl->ldata->pos.y, 0);
    // 70 pixels remain beside it: "ab cd " fits, "ef" would end at 80.
    EXPECT_EQ(t.line_starts(), "0 7");
  }
  {
    // A float that would not fit beside the chunks already on the line is
    // placed at the top of the next line, as is every float after it.
    text_flow_fixture t(60);
    html::element* f1 = t.box("f1", 30, 20);
    html::element* f2 = t.box("f2", 10, 20);
    f1->c_style->float_value = tool::value(1);
    f2->c_style->float_value = tool::value(2);
    f1->ensure_layout(t.v());
    f2->ensure_layout(t.v());
    t.shape({t.text(u"abcd "), text_flow_fixture::object(f1), text_flow_fixture::object(f2), t.text(u"e")});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_GE(t.flow->lines.size(), 1);
    const int second_line_y = t.flow->lines[0].height;
    EXPECT_GT(second_line_y, 0);
    EXPECT_EQ(f1->ldata->pos.y, second_line_y);
    EXPECT_EQ(f2->ldata->pos.y, second_line_y);
  }
}

TEST(TextFlowLines, AFloatFitsBesideTheWordsBeforeItsWhiteSpace) {
  // "ab " then a left float in a 60 pixel block: the space after "ab" would
  // end the line were the float to wait for the next one, so it takes no
  // room from the float; 40 pixels are left beside the 20 of "ab".
  struct row {
    int float_width;
    bool on_first_line;
    const char* why;
  } rows[] = {
      {30, true, "room to spare"},
      {40, true, "20 + 40 fill the 60 pixels exactly: the space counts for nothing"},
      {41, false, "a pixel too wide: at the top of the next line"},
  };
  for (const row& r : rows) {
    text_flow_fixture t(60);
    html::element* fl = t.box("fl", r.float_width, 20);
    fl->c_style->float_value = tool::value(1);
    fl->ensure_layout(t.v());
    t.shape({t.text(u"ab "), text_flow_fixture::object(fl), t.text(u"c")});
    layout_lines(*t.flow, t.v(), t.p);
    ASSERT_GE(t.flow->lines.size(), 1) << r.why;
    EXPECT_EQ(fl->ldata->pos.y, r.on_first_line ? 0 : t.flow->lines[0].height) << r.why;
    EXPECT_GT(t.flow->lines[0].height, 0) << r.why;
  }
}

TEST(TextFlowLines, FirstLineIndent) {
  // The indent narrows the first line on its start side only.
  struct row {
    int direction;
    std::string starts;
    float first_x;
  } rows[] = {{0, "0 3", 20}, {1, "0 3", 0}};
  for (const row& r : rows) {
    text_flow_fixture t(60);
    t.style().text_indent = dravin_test::len("20px");
    t.style().direction = r.direction;
    t.style().text_align = 1;  // left, so the pen starts at the range's left end
    t.shape({t.text(u"ab cd ef")});
    layout_lines(*t.flow, t.v(), t.p);
    EXPECT_EQ(t.line_starts(), r.starts) << r.direction;
    EXPECT_FLOAT_EQ(t.flow->glyph_runs[0].x, r.first_x) << r.direction;
  }
}

TEST(TextFlowLines, EmptyFlowAndBusyFlow) {
  text_flow_fixture t(100);
  EXPECT_EQ(layout_lines(*t.flow, t.v(), t.p), 0);
  int min_w = -1, max_w = -1;
  calc_intrinsic_widths(*t.flow, t.v(), t.p, min_w, max_w);
  EXPECT_EQ(min_w, 0);
  EXPECT_EQ(max_w, 0);
  EXPECT_EQ(t.flow->lines.size(), 0);
  // Content top and bottom: the text block's inner border and padding.
  t.flow->inner_padding.top = 4;
  t.flow->inner_padding.bottom = 6;
  t.shape({t.text(u"ab")});
  EXPECT_EQ(layout_lines(*t.flow, t.v(), t.p), 4 + 16 + 6);
  EXPECT_EQ(t.flow->lines[0].y, 4);
  EXPECT_EQ(t.flow->is_initializing, 0);
}

}  // namespace

// Lines of a fractional line-height stand where their exact pitches put
// them, each top rounded once from the sum: eight lines of 18.72 pixels
// (117% of 16) end at 149.76, not at 8 x 19 = 152. The flow keeps the
// exact end as the content height's fraction, and a block's top that lies
// a fraction below its whole pixel moves the lines that start with it.
TEST(TextFlowLines, FractionalLineHeightsAreSummedExactly) {
  struct row {
    const char* why;
    const char* line_height;
    int top_fraction;  // 64ths
    std::vector<int> tops;
    int height;  // of each line
    int bottom;
    int fraction;  // 64ths beyond the bottom, from the exact top
  } rows[] = {
      {"117% of 16: 18.72 a line", "117%", 0, {0, 19, 37, 56, 75, 94, 112, 131}, 19, 150, -16},
      {"150% of 16: whole lines keep no fraction", "150%", 0, {0, 24, 48, 72, 96, 120, 144, 168}, 24, 192, 0},
      {"a top 0.4 below its pixel: 0.4 + 18.72 k", "117%", 26, {0, 19, 38, 57, 75, 94, 113, 131}, 19, 150, -16},
      {"px are device pixels, whole already: 19 a line", "18.5px", 0, {0, 19, 38, 57, 76, 95, 114, 133}, 19, 152, 0},
  };
  for (const row& r : rows) {
    text_flow_fixture t(20);
    t.style().line_height = dravin_test::len(r.line_height);
    t.flow->top_fraction = int8_t(r.top_fraction);
    t.shape({t.text(u"ab ab ab ab ab ab ab ab")});
    const int bottom = layout_lines(*t.flow, t.v(), t.p);
    ASSERT_EQ(t.flow->lines.size(), int(r.tops.size())) << r.why;
    for (size_t i = 0; i < r.tops.size(); ++i) {
      EXPECT_EQ(t.flow->lines[int(i)].y, r.tops[i]) << r.why << ", line " << i;
      EXPECT_EQ(t.flow->lines[int(i)].height, r.height) << r.why << ", line " << i;
    }
    EXPECT_EQ(bottom, r.bottom) << r.why;
    EXPECT_EQ(t.flow->height_fraction, r.fraction) << r.why;
  }
}
