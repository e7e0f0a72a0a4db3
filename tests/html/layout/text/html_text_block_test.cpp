// The text block: its setup and flow life cycle, its measurement and
// vertical alignment, and the pagination of elements and of text lines.
// Text is shaped by the deterministic shaper (every code unit 10 pixels
// wide).
#include "engine/html/layout/text/html_text_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_layout_dump.h"
#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/markup_support.h"
#include "tests/support/pixel_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/text_flow_fixture.h"

namespace {

using dravin_test::fixed_analyzer_scope;
using dravin_test::text_flow_fixture;
using html::text_block;

enum { WS_NORMAL = 0, WS_NOWRAP = 1, WS_PRE = 2 };

int analyses = 0;
void counting_analyzer(html::view* v, html::element* e, html::tflow::text_flow& flow,
                       tool::slice<tool::handle<html::node>> content) {
  ++analyses;
  dravin_test::analyze_fixed(v, e, flow, content);
}

// A fixture's element made a text block over the given text children.
struct text_block_fixture {
  text_flow_fixture t;
  fixed_analyzer_scope shaper;
  text_block* tb;

  explicit text_block_fixture(int width = 100, std::initializer_list<std::u16string> texts = {u"ab cd ef"}) : t(width) {
    for (const std::u16string& s : texts) t.text(s);
    tb = static_cast<text_block*>(text_block::setup(t.p));
  }
  html::view* v() { return t.v(); }
  text_block::layout_data& flow() { return tb->get_flow(v()); }
};

TEST(TextBlock, SetupKeepsARecordOfItsOwnClass) {
  text_block_fixture f;
  html::layout_data* first = f.tb->ldata.ptr();
  // A text block with its own record is answered as it is: its laid-out
  // state survives a second layout creation.
  EXPECT_EQ(text_block::setup(f.tb), f.tb);
  EXPECT_EQ(f.tb->ldata.ptr(), first);
  EXPECT_EQ(f.tb->layout_type(), html::flow_text);
  EXPECT_TRUE(f.tb->is_text_block());
  // The record's type test is its own tag only.
  EXPECT_TRUE(first->is_of_type(text_block::layout_data::class_id()));
  tool::handle<html::layout_data> plain(new html::layout_data);
  EXPECT_FALSE(plain->is_of_type(text_block::layout_data::class_id()));
  // The dispatch makes flow_text a text block.
  html::layout_data* made = nullptr;
  html::element* other = f.t.fx.box(f.t.fx.owner, "other", 50, 0);
  html::element* r = html::make_layout(f.v(), other, html::flow_text, made);
  EXPECT_EQ(r->layout_type(), html::flow_text);
  EXPECT_TRUE(made && made->is_of_type(text_block::layout_data::class_id()));
}

// Nothing needs installing: layout creation makes an element of inline
// content a text block, and wraps a run of inline content beside blocks in
// an anonymous text block that holds the run's nodes.
TEST(TextBlock, LayoutCreationMakesTextBlocksOfInlineContent) {
  fixed_analyzer_scope shaper;
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* div = dom.block("div", nullptr);
  html::element* p = dom.block("p", div, html::tag::T_P);
  p->append_child(dom.tx("a", u"ab cd"), nullptr);
  html::text* loose = dom.tx("b", u"ef");
  div->append_child(loose, nullptr);
  div->ensure_layout(&v);
  p->ensure_layout(&v);
  ASSERT_TRUE(p->is_text_block());
  const text_block::layout_data& pd = static_cast<text_block*>(p)->get_flow(&v);
  EXPECT_EQ(std::u16string(pd.text.head(), pd.text.size()), u"ab cd");
  EXPECT_FALSE(div->is_text_block());
  tool::array<tool::handle<html::element>> kids;
  div->collect_layout_children(kids);
  ASSERT_EQ(kids.size(), 2);
  EXPECT_EQ(kids[0].ptr(), p);
  html::element* wrapper = kids[1].ptr();
  EXPECT_TRUE(wrapper->is_anonymous());
  wrapper->ensure_layout(&v);
  ASSERT_TRUE(wrapper->is_text_block());
  const text_block::layout_data& wd = static_cast<text_block*>(wrapper)->get_flow(&v);
  EXPECT_EQ(std::u16string(wd.text.head(), wd.text.size()), u"ef");
  EXPECT_EQ(loose->parent_element(), div);  // the run's nodes stay the div's children
}

TEST(TextBlock, FlowIsBuiltOnceAndRebuiltAfterADrop) {
  text_block_fixture f;
  const html::tflow::text_flow_analyzer was = html::tflow::set_text_flow_analyzer(&counting_analyzer);
  analyses = 0;
  text_block::layout_data& d = f.flow();
  EXPECT_EQ(std::u16string(d.text.head(), d.text.size()), u"ab cd ef");
  d.valid = 1;  // as layout creation marks it
  f.tb->layout_width(f.v(), 50);
  f.tb->layout_width(f.v(), 30);
  // A width change lays the lines out again and never analyses again.
  EXPECT_EQ(analyses, 1);

  struct drop_case {
    const char* why;
    bool with_view;
    bool busy;
    bool rebuilt;
  } cases[] = {
      {"without a view the flow is left alone", false, false, false},
      {"a busy flow refuses the reset", true, true, false},
      {"with a view the next use rebuilds from the current children", true, false, true},
  };
  for (const drop_case& c : cases) {
    f.t.text(u" gh");
    f.flow().valid = 1;
    const int before = f.flow().text.size();
    f.flow().is_initializing = c.busy;
    f.tb->drop_content_layout(c.with_view ? f.v() : nullptr);
    f.flow().is_initializing = 0;
    EXPECT_EQ(f.flow().text.size() != before, c.rebuilt) << c.why;
  }
  html::tflow::set_text_flow_analyzer(was);
}

TEST(TextBlock, OnlyEmptyText) {
  struct row {
    const char* why;
    std::initializer_list<std::u16string> texts;
    bool expected;
  } rows[] = {
      {"one empty text node", {u""}, true},
      {"one text with text", {u"a"}, false},
      {"two empty texts are not one", {u"", u""}, false},
      {"no child at all", {}, false},
  };
  for (const row& r : rows) {
    text_block_fixture f(100, r.texts);
    EXPECT_EQ(f.tb->has_only_empty_text(), r.expected) << r.why;
  }
}

TEST(TextBlock, WidthPassIsCachedPerWidth) {
  struct row {
    const char* why;
    int white_space;
    int direction;
    int width;
    int lines;
    int layout_width;
    float first_x;  // where the first line's first piece starts
  } rows[] = {
      {"normal text wraps at the width", WS_NORMAL, 0, 50, 2, 50, 0},
      {"never narrower than the longest word", WS_NORMAL, 0, 5, 3, 20, 0},
      {"nowrap is laid out at its max-content width", WS_NOWRAP, 0, 30, 1, 80, 0},
      {"right to left at its own width: the long word overflows at the left", WS_NORMAL, 1, 5, 3, 5, -15},
      {"right to left, wrapping at the width: aligned right", WS_NORMAL, 1, 50, 2, 50, 0},
      {"right to left, nowrap at its own width: the line overflows at the left", WS_NOWRAP, 1, 30, 1, 30, -50},
      {"pre is laid out at its max-content width", WS_PRE, 0, 30, 1, 80, 0},
      {"right to left, pre at its own width: the line overflows at the left", WS_PRE, 1, 30, 1, 30, -50},
  };
  for (const row& r : rows) {
    text_block_fixture f(r.width);
    f.t.style().white_space = r.white_space;
    f.t.style().direction = r.direction;
    f.t.style().refresh_layout();
    text_block::layout_data& d = f.flow();
    const int h = f.tb->layout_width(f.v(), r.width);
    EXPECT_EQ(d.lines.size(), r.lines) << r.why;
    EXPECT_EQ(d.layout_dim.x, r.layout_width) << r.why;
    ASSERT_GT(d.glyph_runs.size(), 0) << r.why;
    EXPECT_FLOAT_EQ(d.glyph_runs[d.lines[0].first_glyph_run].x, r.first_x) << r.why;
    EXPECT_GT(h, 0) << r.why;
    // A mark a new line layout would clear: the second pass at the same
    // width answers the kept height without laying out.
    d.lines[0].page = 9;
    EXPECT_EQ(f.tb->layout_width(f.v(), r.width), h) << r.why;
    EXPECT_EQ(d.lines[0].page, 9) << r.why;
    f.tb->layout_width(f.v(), r.width + 200);
    EXPECT_EQ(d.lines[0].page, 0) << r.why;
  }
}

TEST(TextBlock, VerticalAlignmentMovesTheContent) {
  enum { VA_TOP = 1, VA_MIDDLE = 2, VA_BOTTOM = 3, VA_BASELINE = 6 };
  struct row {
    const char* why;
    int align, display, content, height, scroll;
  } rows[] = {
      {"bottom: the text moves down by the free height", VA_BOTTOM, 3, 20, 50, -30},
      {"middle: half the free height", VA_MIDDLE, 3, 20, 50, -15},
      {"middle of an odd free height truncates toward zero", VA_MIDDLE, 3, 21, 50, -14},
      {"top puts the content back at the top", VA_TOP, 3, 20, 50, 0},
      {"baseline leaves the offset alone", VA_BASELINE, 3, 20, 50, 7},
      {"an inline-block keeps its offset", VA_BOTTOM, 2, 20, 50, 7},
  };
  for (const row& r : rows) {
    text_block_fixture f;
    f.t.style().vertical_align = r.align;
    f.t.style().display = r.display;
    f.t.style().refresh_layout();
    text_block::layout_data& d = f.flow();
    d.dim_min.y = r.content;
    d.scroll_pos.y = 7;
    f.tb->layout_height(f.v(), r.height);
    EXPECT_EQ(d.scroll_pos.y, r.scroll) << r.why;
    EXPECT_EQ(d.dim.y, r.height) << r.why;
  }
}

TEST(TextBlock, LineMetricsAndBaseline) {
  text_block_fixture f(50);
  f.tb->layout_width(f.v(), 50);
  text_block::layout_data& d = f.flow();
  ASSERT_EQ(d.lines.size(), 2);
  int top = -1, height = -1, base = -1;
  EXPECT_TRUE(f.tb->first_line_metrics(f.v(), top, height, base));
  EXPECT_EQ(top, d.lines[0].y);
  EXPECT_EQ(height, d.lines[0].height);
  EXPECT_TRUE(f.tb->last_line_metrics(f.v(), top, height, base));
  EXPECT_EQ(top, d.lines[1].y);
  EXPECT_EQ(base, d.lines[1].baseline);
  // A scrolling text block offers no last-line baseline.
  f.t.style().overflow_y = 3;
  top = -1;
  EXPECT_FALSE(f.tb->last_line_metrics(f.v(), top, height, base));
  EXPECT_EQ(top, -1);
  // A cached baseline of 12 under an outer top of 5.
  d.baseline = 12;
  d.margin.top = 5;
  EXPECT_EQ(f.tb->baseline(f.v()), 17.0f);
}

// Five lines 20 pixels high, the block at y 50 of its owner: it crosses
// the end of a page [0, 100).
void five_lines(text_block_fixture& f) {
  text_block::layout_data& d = f.flow();
  d.lines.clear();
  for (int i = 0; i < 5; ++i) {
    html::tflow::text_line l;
    l.y = 20 * i;
    l.height = 20;
    d.lines.push(l);
  }
  d.dim = {100, 100};
  f.tb->set_pos({0, 50});
}

TEST(TextBlock, PaginatesLineByLine) {
  text_block_fixture f;
  five_lines(f);
  text_block::layout_data& d = f.flow();
  gool::geom::range_t<int> breaks;
  int placed = 0;
  // Page 1: the two lines above the page's end; the third ends below it
  // and is where the page must end.
  EXPECT_EQ(f.tb->paginate(f.v(), {0, 100}, breaks, placed, 1), 2);
  EXPECT_EQ(breaks.start, 90);
  EXPECT_EQ(breaks.end, 110);
  EXPECT_EQ(placed, 2);
  EXPECT_EQ(d.first_page, 1);
  EXPECT_EQ(d.last_page, 0);
  EXPECT_EQ(d.lines[1].page, 1);
  EXPECT_EQ(d.lines[2].page, 0);
  // Page 2 holds the rest, and the block ends there.
  breaks = {};
  f.tb->paginate(f.v(), {90, 190}, breaks, placed, 2);
  EXPECT_EQ(d.lines[2].page, 2);
  EXPECT_EQ(d.lines[4].page, 2);
  EXPECT_EQ(d.first_page, 1);
  EXPECT_EQ(d.last_page, 2);
  EXPECT_TRUE(breaks.empty());
  // Forgetting the pages clears the lines' numbers too.
  f.tb->reset_pagination(f.v());
  EXPECT_EQ(d.first_page, 0);
  EXPECT_EQ(d.lines[2].page, 0);
}

TEST(TextBlock, PageBreakValues) {
  struct row {
    const char* why;
    int y, height;       // of the block, on the page [0, 100)
    int before, inside;  // page-break values, -2 for none
    int placed_before;   // what the page held already
    int page;            // the page number given
    int placed;          // what paginate answers
    int first, last;     // the block's pages after (7 before)
    int break_start;     // breaks start from 1000
  } rows[] = {
      {"30% before, starting 40% down after other content: the next page", 40, 30, 30, -2, 1, 1, 0, 2, 2, 40},
      {"the same as the first thing on the page stays", 40, 30, 30, -2, 0, 1, 1, 1, 1, 1000},
      {"avoid inside: a block that fits a page is not split", 80, 30, -2, 100, 1, 1, 0, 7, 7, 80},
      {"starting exactly at the page's end it is below the page, on no page", 100, 30, -2, -2, 1, 1, 0, 0, 0, 1000},
      {"a page beyond 65535 is held there, never wrapped to no page", 10, 30, -2, -2, 0, 70000, 1, 65535, 65535, 1000},
  };
  for (const row& r : rows) {
    text_block_fixture f;
    five_lines(f);
    text_block::layout_data& d = f.flow();
    d.dim = {100, r.height};
    f.tb->set_pos({0, r.y});
    if (r.before != -2) f.t.style().page_break_before = r.before;
    if (r.inside != -2) f.t.style().page_break_inside = r.inside;
    d.first_page = d.last_page = 7;
    gool::geom::range_t<int> breaks(1000, 1000);
    int placed = r.placed_before;
    EXPECT_EQ(f.tb->paginate(f.v(), {0, 100}, breaks, placed, r.page), r.placed) << r.why;
    EXPECT_EQ(d.first_page, r.first) << r.why;
    EXPECT_EQ(d.last_page, r.last) << r.why;
    EXPECT_EQ(breaks.start, r.break_start) << r.why;
  }
}

TEST(ElementPagination, PlacesElementsAndTheirChildren) {
  struct row {
    const char* why;
    int y, height;      // the parent, on the page [0, 100); its child fills its first 20 pixels
    int before, after;  // page-break values, -2 for none
    int placed_before;
    int answer, first, last, break_start;
  } rows[] = {
      {"wholly on the page: one element, on this page", 10, 50, -2, -2, 0, 1, 1, 1, 1000},
      {"always before, with content placed: the next page", 10, 50, 0, -2, 1, 0, 0, 0, 10},
      {"always before as the first thing: it stays", 10, 50, 0, -2, 0, 1, 1, 1, 1000},
      {"after 50 ending in the lower half ends the page at its bottom", 10, 50, -2, 50, 0, 1, 1, 1, 60},
      {"taller than the page: split, its child placed", 50, 200, -2, -2, 0, 1, 1, 1, 1000},
      {"below the page: on no page", 150, 20, -2, -2, 0, 0, 0, 0, 1000},
  };
  for (const row& r : rows) {
    text_flow_fixture t;
    html::element* parent = t.fx.box(t.fx.owner, "parent", 100, r.height, 0, {0, r.y});
    html::element* child = t.fx.box(parent, "child", 100, 20);
    parent->ldata->add_child(t.v(), parent, child);
    if (r.before != -2) dravin_test::own_style(parent).page_break_before = r.before;
    if (r.after != -2) dravin_test::own_style(parent).page_break_after = r.after;
    gool::geom::range_t<int> breaks(1000, 1000);
    int placed = r.placed_before;
    EXPECT_EQ(parent->paginate(t.v(), {0, 100}, breaks, placed, 1), r.answer) << r.why;
    EXPECT_EQ(parent->ldata->first_page, r.first) << r.why;
    EXPECT_EQ(parent->ldata->last_page, r.last) << r.why;
    EXPECT_EQ(breaks.start, r.break_start) << r.why;
  }
}

}  // namespace

namespace {

// A parsed page in a headless view, styled and laid out, its text shaped by
// the deterministic shaper.
struct text_page {
  fixed_analyzer_scope shaper;
  // Another analyzer of the fixed shaper's pieces, when one is given.
  struct analyzer_choice {
    html::tflow::text_flow_analyzer previous = nullptr;
    explicit analyzer_choice(html::tflow::text_flow_analyzer fn) {
      if (fn) previous = html::tflow::set_text_flow_analyzer(fn);
    }
    ~analyzer_choice() {
      if (previous) html::tflow::set_text_flow_analyzer(previous);
    }
  } analyzer;
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(400, 300));
  tool::handle<html::document> d;
  explicit text_page(const std::string& markup, html::tflow::text_flow_analyzer fn = nullptr)
      : analyzer(fn), d(dravin_test::parse(markup, v)) {
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, 400));
  }
  text_block* block(const char16_t* id) {
    html::element* e = static_cast<html::element*>(d.ptr())->find_by_id(tool::make_slice(id), true, false);
    return e && e->is_text_block() ? static_cast<text_block*>(e) : nullptr;
  }
  std::string text(text_block* tb) {
    tool::array<char16_t> out;
    tb->collect_text(v, out);
    return std::string(out.begin(), out.end());
  }
};

// An inline box split by a line break keeps its start edges on its first
// line and its end edges on its last, on the sides its direction gives
// (the right and the left one for a right-to-left span), whatever the
// levels of its text; the line break, standing past the first line's
// text and its start edges, widens none of its box. Each character is 10
// pixels wide: the start edges take 60 + 2 + 10, the end edges 30 + 2 + 5.
TEST(TextBlockContent, AnInlineBoxSplitByALineBreakKeepsItsEdgesOnItsLines) {
  struct row {
    const char* direction;
    const char* lines;                 // the layout dump's lines
    int background_x1, background_x2;  // the span's background on its first line
    const char* why;
  } rows[] = {
      {"rtl", "line 0-3 (0, 0, 92, 16) line 3-5 (0, 16, 57, 16)", 0, 30,
       "right to left: the start edges at the right of the first line, the end edges at the left of the last"},
      {"ltr", "line 0-3 (0, 0, 57, 16) line 3-5 (0, 16, 92, 16)", 32, 57,
       "left to right: the start edges at the left of the first line"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    text_page page(std::string("<style>body { margin: 0 } p { width: 300px; margin: 0; line-height: 16px }"
                               " span { direction: ") +
                   r.direction +
                   "; background: #0000ff; border: 2px solid; border-top-width: 0; border-bottom-width: 0;"
                   " padding: 0 10px 0 5px; margin: 0 60px 0 30px }</style><p id=p><span>ab<br>cd</span></p>");
    text_block* tb = page.block(u"p");
    ASSERT_NE(tb, nullptr);
    std::string lines;
    const std::string dump = html::layout_dump(page.v, tb).c_str();
    for (size_t at = dump.find("line "); at != std::string::npos; at = dump.find("line ", at + 1)) {
      const size_t end = dump.find(')', at);
      lines += (lines.empty() ? "" : " ") + dump.substr(at, end + 1 - at);
    }
    EXPECT_EQ(lines, r.lines);
    dravin_test::recording_graphics gx;
    html::draw_text_flow(page.v, tb, tb->get_flow(page.v), &gx, {0, 0}, nullptr);
    const std::vector<std::string> fills = gx.calls("fill_rect");
    ASSERT_FALSE(fills.empty());
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    ASSERT_EQ(std::sscanf(fills[0].c_str(), "fill_rect 0,0,255,255 %d,%d,%d,%d", &x1, &y1, &x2, &y2), 4) << fills[0];
    EXPECT_EQ(x1, r.background_x1) << fills[0];
    EXPECT_EQ(x2, r.background_x2) << fills[0];
  }
}

// The fixed shaper's analysis with explicit bidi embeddings: an
// embedding or override (U+202A, U+202B, U+202D, U+202E) opens the next
// level of its direction and U+202C closes it; each of them is a piece of
// its own, of no width, at the level around it.
void analyze_embeddings(html::view* v, html::element* e, html::tflow::text_flow& flow,
                        tool::slice<tool::handle<html::node>> content) {
  tool::handle<html::tflow::text_analysis> a = new html::tflow::text_analysis;
  tool::array<char16_t> paragraph;
  a->collect_paragraph(v, e, content, tool::make_slice(u"en"), paragraph);
  std::vector<dravin_test::shaped_piece> pieces;
  std::vector<int> levels{0};
  for (uint32_t i = 0; a->runs.size() && i != html::tflow::text_analysis::none_next; i = a->runs[int(i)].next) {
    const gool::tflow::text_run& r = a->runs[int(i)].run;
    auto piece = [&](uint32_t from, uint32_t to, float advance) {
      dravin_test::shaped_piece p;
      p.node = r.node.ptr();
      p.node_offset = r.node_offset + (from - r.start);
      p.text.assign(paragraph.head() + from, to - from);
      p.level = levels.back();
      p.advance = advance;
      pieces.push_back(p);
    };
    uint32_t from = r.start;
    for (uint32_t k = r.start; k < r.start + r.length; ++k) {
      const char16_t c = paragraph[int(k)];
      if (c < 0x202A || c > 0x202E) continue;
      if (k > from) piece(from, k, 10);
      if (c == 0x202C) {
        if (levels.size() > 1) levels.pop_back();
        piece(k, k + 1, 0);
      } else {
        piece(k, k + 1, 0);
        const bool rtl = c == 0x202B || c == 0x202E;
        levels.push_back(rtl ? (levels.back() + 1) | 1 : (levels.back() + 2) & ~1);
      }
      from = k + 1;
    }
    if (r.start + r.length > from) piece(from, r.start + r.length, 10);
  }
  dravin_test::fixed_shaper().shape(flow, pieces);
}

// A paragraph of `content` whose spans have a background, side borders of
// 2 pixels and paddings of 5 at the left and 10 at the right.
std::string edges_page(const char* content) {
  return std::string(
             "<style>body { margin: 0 } p { width: 300px; margin: 0; line-height: 16px }"
             " span { background: #0000ff; border: 2px solid; border-top-width: 0;"
             " border-bottom-width: 0; padding: 0 10px 0 5px }</style><p id=p>") +
         content + "</p>";
}

// The left and right x of the one box that covers pixels when the block's
// flow is drawn (a bidi embedding alone makes an empty one).
void covered_box(text_page& page, text_block* tb, int& x1, int& x2) {
  dravin_test::recording_graphics gx;
  html::draw_text_flow(page.v, tb, tb->get_flow(page.v), &gx, {0, 0}, nullptr);
  std::vector<std::string> boxes;
  for (const std::string& f : gx.calls("fill_rect")) {
    int a = 0, b = 0, c = 0, d = 0;
    if (std::sscanf(f.c_str(), "fill_rect 0,0,255,255 %d,%d,%d,%d", &a, &b, &c, &d) == 4 && c > a) boxes.push_back(f);
  }
  ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes[0] + " ... " + boxes.back());
  int y1 = -1, y2 = -1;
  ASSERT_EQ(std::sscanf(boxes[0].c_str(), "fill_rect 0,0,255,255 %d,%d,%d,%d", &x1, &y1, &x2, &y2), 4) << boxes[0];
}

// The edges of an inline box stand beside its visible text: a bidi
// embedding that opens the box takes the level around it and may stand
// apart from that text, but takes none of its edges. Each character is 10
// pixels wide; the span's border is 2 pixels, its padding 5 at the left
// and 10 at the right, so its background reaches 5 + 20 + 10 pixels from
// 2 past the box's left side.
TEST(TextBlockContent, InlineEdgesStandBesideTheVisibleText) {
  struct row {
    const char* content;  // the paragraph's markup
    int background_x1, background_x2;
    const char* why;
  } rows[] = {
      {"ab<span>cd</span>ef", 22, 57, "no embedding: the box between ab and ef"},
      {"ab<span>&#x202E;cd&#x202C;</span>ef", 22, 57, "an override closed in the box: dc where cd was"},
      {"ab<span>&#x202E;cd</span>&#x202D;ef", 42, 77,
       "an override left open, ef overridden again: ef between ab and the box, which holds dc alone"},
      {"ab<span>&#x202E;cd</span>ef", 42, 77, "an override left open over ef: fe between ab and the box"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    text_page page(edges_page(r.content), analyze_embeddings);
    text_block* tb = page.block(u"p");
    ASSERT_NE(tb, nullptr);
    int x1 = -1, x2 = -1;
    covered_box(page, tb, x1, x2);
    EXPECT_EQ(x1, r.background_x1);
    EXPECT_EQ(x2, r.background_x2);
  }
}

// The pieces of a flow's lines that cover room, left to right, each as its
// text in the order shown (the fixed shaper's glyph is its character) and
// the extent it covers: "ab 0-20 ef 20-47".
std::string pieces_shown(const html::tflow::text_flow& f) {
  std::vector<std::pair<float, std::string>> shown;
  for (const gool::tflow::glyph_run& run : f.glyph_runs) {
    const gool::geom::range_t<float> extent = html::tflow::run_extent(f, run);
    if (extent.end <= extent.start) continue;
    std::string t;
    for (uint32_t g = run.first_glyph; g < run.first_glyph + run.glyph_count && g < f.glyph_indices.size(); ++g)
      t += char(f.glyph_indices[int(g)]);
    if (run.bidi_level & 1) t.assign(t.rbegin(), t.rend());
    shown.push_back(
        {extent.start, t + " " + std::to_string(int(extent.start)) + "-" + std::to_string(int(extent.end))});
  }
  std::sort(shown.begin(), shown.end());
  std::string out;
  for (const auto& piece : shown) out += (out.empty() ? "" : " ") + piece.second;
  return out;
}

// An inline box that bidi reordering splits into pieces out of their
// logical order has its left edges beside its leftmost piece and its right
// edges beside its rightmost one, whichever of its text those hold: its
// text stands together between them, one box from the left of the one to
// the right of the other. Each character is 10 pixels wide and each control
// none; the span's left edges take 7 pixels and its right ones 12, and its
// background reaches 5 + 10 per character + 10 pixels from 2 past the box's
// left side, which stands right of ab. A change of the span's text after
// the first layout moves the edges to the pieces the new text puts at the
// sides.
TEST(TextBlockContent, InlineEdgesStandBesideTheOutermostPieces) {
  struct row {
    const char* content;    // the paragraph's markup
    const char16_t* later;  // the span's text after the first layout, or none
    const char* pieces;     // pieces_shown
    int background_x1, background_x2;
    const char* why;
  } rows[] = {
      {"ab&#x202E;<span>cd&#x202D;ef&#x202C;</span>&#x202C;gh", nullptr, "ab 0-20 ef 20-47 dc 47-79 gh 79-99", 22, 77,
       "ab ef dc gh: ef, raised above dc, stands at the box's left and takes its left edges"},
      {"ab&#x202E;<span>cd&#x202D;ef&#x202C;gh</span>&#x202C;ij", nullptr,
       "ab 0-20 hg 20-47 ef 47-67 dc 67-99 ij 99-119", 22, 97,
       "ab hg ef dc ij: the logically last piece leftmost, the first rightmost"},
      {"ab&#x202D;<span>cd&#x202E;ef&#x202C;</span>&#x202C;gh", nullptr, "ab 0-20 cd 20-47 fe 47-79 gh 79-99", 22, 77,
       "ab cd fe gh: an override inside keeps the logical order of the sides"},
      {"ab&#x202E;<span id=s>cd</span>&#x202C;gh", u"cd\u202Def\u202Cgh",
       "ab 0-20 hg 20-47 ef 47-67 dc 67-99 gh 99-119", 22, 97,
       "ab [dc] gh, then ab [hg ef dc] gh once the span's text holds an embedding"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    text_page page(edges_page(r.content), analyze_embeddings);
    text_block* tb = page.block(u"p");
    ASSERT_NE(tb, nullptr);
    int x1 = -1, x2 = -1;
    if (r.later) {
      EXPECT_EQ(pieces_shown(tb->get_flow(page.v)), "ab 0-20 dc 20-59 gh 59-79");
      covered_box(page, tb, x1, x2);
      EXPECT_EQ(x1, 22);
      EXPECT_EQ(x2, 57);
      html::element* span = static_cast<html::element*>(page.d.ptr())->find_by_id(tool::make_slice(u"s"), true, false);
      ASSERT_NE(span, nullptr);
      ASSERT_NE(span->first_child(), nullptr);
      span->first_child()->set_text(tool::make_slice(r.later), page.v);
      // What the view's update queue does for a changed text: the block's
      // flow is dropped, built again (and marked so, as layout creation
      // marks it) and its lines laid out again.
      tb->drop_content_layout(page.v);
      tb->get_flow(page.v).valid = 1;
      tb->calc_intrinsic_widths(page.v);
      tb->layout_height(page.v, tb->layout_width(page.v, 300));
    }
    EXPECT_EQ(pieces_shown(tb->get_flow(page.v)), r.pieces);
    covered_box(page, tb, x1, x2);
    EXPECT_EQ(x1, r.background_x1);
    EXPECT_EQ(x2, r.background_x2);
  }
}

// What a text block answers about its content: its text with the
// pseudo-elements', whether it shows any, its accessible name, and who
// takes the focus for it.
// Inline boxes sized in ems of a font that is no whole number of pixels
// (12.5pt, 16 2/3 px), or in percentages, are laid in a block sized in
// those ems. A box
// stays on the line when the exact widths of the boxes taken fit the
// block's exact width, however their whole-pixel widths add up; the oracle
// breaks the row of exact widths as the lines of a flow break.
TEST(TextBlockContent, BoxesWhoseExactWidthsFitALineShareIt) {
  struct row {
    double block_em;
    std::vector<double> box;  // each box's width, in `unit`
    const char* unit;         // "em" or "%"
    double padding_em;        // on both sides of every box
    const char* why;
  } rows[] = {
      {8, {4, 4}, "em", 0, "two halves of the block: 66.67 px each, rounded up to 67, in 133.33"},
      {8, {2, 2}, "em", 1, "halves made of a width and paddings that each round up"},
      {10, {3.33, 3.33, 3.33}, "em", 0, "three boxes that just fit in a block rounded up"},
      {7.97, {4, 4}, "em", 0, "a block rounded up holds no more than its exact width"},
      {6, {3, 3}, "em", 0, "whole pixels: 50 and 50 in 100"},
      {8, {4.1, 4}, "em", 0, "boxes whose exact widths pass the block's move down"},
      {8, {4, 4, 4}, "em", 0, "the third half goes to a line of its own"},
      {8, {4, 4.05}, "em", 0, "over by less than the rounding of the boxes but over all the same"},
      {8, {50, 50}, "%", 0, "two halves in percent: 66.5 px each of the whole-pixel block, rounded up"},
      {8.06, {25, 25, 25, 25}, "%", 0, "four quarters of a block of 134 px, each rounded up to 34"},
      {8, {50, 51}, "%", 0, "percentages that pass the block move down"},
  };
  const double em = 12.5 * 96 / 72;
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // The oracle: the lines the exact widths make.
    std::vector<int> want_line;
    double used = 0;
    int line = 0;
    const bool percent = std::string(r.unit) == "%";
    for (double w : r.box) {
      const double box = (percent ? w / 100 * r.block_em : w + 2 * r.padding_em) * em;
      if (used > 0 && used + box > r.block_em * em + 1e-6) {
        ++line;
        used = 0;
      }
      used += box;
      want_line.push_back(line);
    }
    char sheet[256];
    std::snprintf(sheet, sizeof sheet,
                  "<style>body { margin: 0 } p { margin: 0; font-size: 12.5pt; line-height: 20px; width: %gem }"
                  " span { display: inline-block; height: 10px; padding: 0 %gem }</style><p id=p>",
                  r.block_em, r.padding_em);
    std::string markup = sheet;
    for (size_t i = 0; i < r.box.size(); ++i) {
      char box[96];
      std::snprintf(box, sizeof box, "<span id=b%zu style=\"width: %g%s\"></span>", i, r.box[i], r.unit);
      markup += box;
    }
    text_page page(markup + "</p>");
    text_block* tb = page.block(u"p");
    ASSERT_NE(tb, nullptr);
    for (size_t i = 0; i < r.box.size(); ++i) {
      const std::u16string id = u"b" + std::u16string(1, char16_t(u'0' + i));
      html::element* b =
          static_cast<html::element*>(page.d.ptr())->find_by_id(tool::make_slice(id.c_str()), true, false);
      ASSERT_NE(b, nullptr);
      ASSERT_TRUE(b->ldata);
      EXPECT_EQ(b->ldata->pos.y / 20, want_line[i]) << "box " << i;
    }
  }
}

TEST(TextBlockContent, TextNameAndFocus) {
  text_page page(
      "<style>#q::before { content: '<' } #q::after { content: '>' } #q b { display: inline-block }</style>"
      "<p id=q>ab <b>cd</b></p>"
      "<p id=t> First </p>"
      "<p id=n aria-labelledby='a1 none a2'>x <span id=a1> First </span>y<b id=a2>Second</b></p>"
      "<p id=l aria-label='Label'>y</p>"
      "<p id=e><span style='padding: 0 4px'></span>x<span></span>y</p>");
  text_block* q = page.block(u"q");
  ASSERT_NE(q, nullptr);
  // The pseudo-elements once each, an inline box by its own text.
  EXPECT_EQ(page.text(q), "<ab cd>");
  // Empty inline elements have boxes in the line but no text.
  text_block* e = page.block(u"e");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(page.text(e), "xy");
  EXPECT_TRUE(q->has_text(page.v));
  tool::ustring name;
  // aria-labelledby: the texts of the elements it names (in the text block)
  // trimmed, one space between them; an id that names nothing is skipped.
  ASSERT_TRUE(page.block(u"n")->get_accessible_name(page.v, name));
  EXPECT_EQ(tool::to_utf8(name), tool::string("First Second"));
  ASSERT_TRUE(page.block(u"l")->get_accessible_name(page.v, name));
  EXPECT_EQ(tool::to_utf8(name), tool::string("Label"));
  // Without a label, the text shown, trimmed.
  ASSERT_TRUE(page.block(u"t")->get_accessible_name(page.v, name));
  EXPECT_EQ(tool::to_utf8(name), tool::string("First"));
  // A text block with text takes the focus itself.
  tool::handle<html::element> delegate = q;
  EXPECT_TRUE(q->ask_behaviors(delegate));
  EXPECT_EQ(delegate.ptr(), nullptr);
  // Outside a view a text block shows nothing.
  tool::handle<html::element> detached = q;
  q->detach(true, page.v);
  EXPECT_FALSE(q->has_text(page.v));
}

// Copies, emptiness, the visit over the flow, refreshing, and the marker of
// a list item.
TEST(TextBlockContent, CopiesVisitsAndMarkers) {
  text_flow_fixture t;
  fixed_analyzer_scope shaper;
  text_block* tb = static_cast<text_block*>(text_block::setup(t.p));
  // A shallow copy without children is a paragraph with one empty text.
  tool::handle<html::element> copy = tb->clone_element(true, false);
  ASSERT_EQ(copy->children.size(), 1);
  EXPECT_TRUE(copy->children[0]->is_text());
  EXPECT_EQ(copy->children[0]->get_text().length(), 0);
  // One empty text node: empty, whatever no behavior says.
  t.text(u"");
  EXPECT_TRUE(tb->query_behaviors());
  text_block* full = static_cast<text_block*>(text_block::setup(t.fx.box(t.fx.owner, "full", 50, 0)));
  full->append_child(new html::text(tool::make_slice(u"a")), nullptr);
  EXPECT_FALSE(full->query_behaviors());

  // The visit goes on into the nodes of the flow, which need not be the
  // element's children.
  html::text* loose = t.fx.dom.tx("loose", u"zz");
  tool::handle<html::node> content[] = {loose};
  full->init_flow(t.v(), html::node_list(content, 1));
  struct finder : html::node_visitor {
    html::node* want;
    bool visit(html::node* n) override { return n == want; }
  } f;
  f.want = loose;
  EXPECT_TRUE(full->visit_nodes(f));
  f.want = t.p;
  EXPECT_FALSE(full->visit_nodes(f));
  EXPECT_TRUE(full->is_horizontal_flow());
  EXPECT_EQ(full->nearest_text_block(), full);

  // Refreshing an inline text block repaints its parent first; a block
  // one repaints itself only.
  for (int display : {1, 3}) {
    dravin_test::own_style(full).display = display;
    t.fx.v.repaints.clear();
    full->refresh(t.v());
    std::vector<html::element*> want{full};
    if (display == 1) want.insert(want.begin(), t.fx.owner);
    EXPECT_EQ(t.fx.v.repaints, want) << "display " << display;
  }

  // A marker: a text block over its text, held by the list item without
  // being one of its children.
  tool::handle<html::element> marker;
  html::element* item = t.fx.dom.el("li", html::tag::T_LI);
  html::create_list_marker(marker, t.v(), tool::ustring(u"1."), item);
  ASSERT_TRUE(marker);
  EXPECT_TRUE(marker->is_text_block());
  EXPECT_EQ(marker->tag.val(), html::tag::T_MARKER);
  EXPECT_EQ(marker->parent_element(), item);
  EXPECT_EQ(item->children.size(), 0);
  const text_block::layout_data& md = static_cast<text_block*>(marker.ptr())->get_flow(t.v());
  EXPECT_EQ(std::u16string(md.text.head(), md.text.size()), u"1.");
  // A marker flows as text whatever its style says.
  html::style& ms = dravin_test::own_style(marker);
  ms.flow.code = tool::int_v(html::flow_default);
  marker->adjust_style(t.v(), nullptr, &ms);
  EXPECT_EQ(ms.flow.code._v, html::flow_text);
}

}  // namespace

namespace {

// A document cut into pages: every page starts where the one before it
// broke, every line of text lies whole in the page it is drawn on, and a
// block kept together goes to the next page.
TEST(ElementPagination, CutsADocumentIntoPages) {
  // Two words a line (each 50 pixels with its space), lines of 20 pixels
  // on pages of 50: the first paragraph has 7 lines, the kept one 2, the
  // last one 1.
  text_page page(
      "<style>body { margin: 0 } p { width: 100px; line-height: 20px; margin: 0 }"
      " #k { page-break-inside: avoid }</style>"
      "<p id=a>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn</p>"
      "<p id=k>qqqq rrrr ssss tttt</p><p id=z>uuuu</p>");
  html::element* root = page.d;
  tool::array<gool::geom::range_t<int>> pages;
  root->cut_into_pages(page.v, 50, pages);
  std::string cut;
  for (const gool::geom::range_t<int>& r : pages)
    cut += "[" + std::to_string(r.start) + "," + std::to_string(r.end) + ")";
  // Pages end above the first line that would cross their end; the kept
  // block, which would cross the fourth page's end, starts the fifth; the
  // last line crosses the fifth page's end and starts the sixth.
  EXPECT_EQ(cut, "[0,40)[40,80)[80,120)[120,140)[140,180)[180,230)");
  struct expected_block {
    const char16_t* id;
    int lines, first_page, last_page;
  } blocks[] = {{u"a", 7, 1, 4}, {u"k", 2, 5, 5}, {u"z", 1, 6, 6}};
  for (const expected_block& b : blocks) {
    text_block* tb = page.block(b.id);
    ASSERT_NE(tb, nullptr);
    const text_block::layout_data& d = tb->get_flow(page.v);
    ASSERT_EQ(d.lines.size(), b.lines);
    EXPECT_EQ(d.first_page, b.first_page);
    EXPECT_EQ(d.last_page, b.last_page);
    const int origin = tb->position_in(nullptr).y - d.scroll_pos.y;
    for (int k = 0; k < d.lines.size(); ++k) {
      // A line of a block split between pages carries its page; the lines
      // of a block wholly on one page are drawn with the block.
      const int n = d.lines[k].page ? d.lines[k].page : d.first_page;
      ASSERT_TRUE(n >= 1 && n <= pages.size()) << "line " << k;
      const int top = origin + d.lines[k].y, bottom = top + d.lines[k].height;
      EXPECT_TRUE(top >= pages[n - 1].start && bottom <= pages[n - 1].end) << "line " << k << " on page " << n;
    }
  }
  // A page height below 1 cuts nothing.
  root->cut_into_pages(page.v, 0, pages);
  EXPECT_EQ(pages.size(), 0);
}

}  // namespace

namespace {

// An inline block of text stands in its line on its last line's baseline
// while its content shows whole; one that clips or scrolls its content
// stands on its bottom margin edge (ascent the whole margin box, descent
// 0). The box is 40 px high with a 10 px bottom margin and holds one line
// of 20 px, so its last baseline lies well above that edge.
// A line that holds nothing but empty inline boxes without side edges
// after a kept line feed has no height, as a line after a BR has none: a
// preformatted block that ends in a line feed and an empty ::after (which
// a page's `*, :after, :before { box-sizing: border-box }` gives every
// element) is as tall as its lines of text. Lines are 24 pixels.
TEST(TextBlockContent, ALineOfOnlyEmptyInlineBoxesAfterALineFeedHasNoHeight) {
  const struct row {
    const char* content;  // the paragraph's markup
    bool every_after;     // the box-sizing rule over every element and its ::before and ::after
    int height;
    const char* why;
  } rows[] = {
      {"<pre id=p>one\ntwo\n</pre>", true, 48, "the block's empty ::after after its last line feed"},
      {"<pre id=p>one\ntwo\n</pre>", false, 48, "the last line feed alone opens no line"},
      {"<pre id=p>one\ntwo</pre>", true, 48, "the ::after on the last line of text"},
      {"<pre id=p>one\n<span></span></pre>", false, 24, "an empty span alone after the line feed"},
      {"<pre id=p>one\n<span></span><b><i></i></b></pre>", false, 24, "several, nested"},
      {"<p id=p style='white-space: pre-wrap'>one\n<span></span></p>", false, 24, "white space kept and wrapped"},
      {"<pre id=p>one\n\n<span></span></pre>", false, 48, "a blank line before it is kept"},
      {"<pre id=p>one\n<span></span>\ntwo</pre>", false, 72, "a line its own line feed ends is a line"},
      {"<pre id=p>one\n<span></span> </pre>", false, 48, "a kept space beside it is content"},
      {"<pre id=p>one\n<span style='padding-left: 2px'></span></pre>", false, 48, "a box with a side padding"},
      {"<pre id=p>one\n<span style='border-left: 1px solid'></span></pre>", false, 48, "a box with a side border"},
      {"<pre id=p>one\n<span></span>two</pre>", false, 48, "text after it on its line"},
      {"<p id=p>one<br><span></span></p>", false, 24, "after a BR"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    text_page page(std::string("<style>") + (r.every_after ? "*, :after, :before { box-sizing: border-box }" : "") +
                   " body { margin: 0 } p, pre { margin: 0; line-height: 24px }</style>" + r.content);
    text_block* tb = page.block(u"p");
    ASSERT_NE(tb, nullptr) << r.content;
    EXPECT_EQ(tb->offset_size(page.v).y, r.height) << r.content << "\n" << html::layout_dump(page.v, tb).c_str();
  }
}

// A box sized by its content stands its first line after its text-indent
// at its least width as at its widest: the indent joins the first line's
// first chunk, whatever follows (later lines start from nothing), and a
// negative indent takes from it. Each character is 10 pixels wide.
TEST(TextBlockContent, ContentWidthsHoldTheFirstLineIndent) {
  const struct row {
    const char* indent;
    const char* content;
    int min_width, max_width;
  } rows[] = {
      {"30px", "X", 40, 40},      {"30px", "X<br>YY", 40, 40}, {"30px", "X<br>YYYYYY", 60, 60},
      {"30px", "<br>YY", 30, 30}, {"0", "X<br>YY", 20, 20},    {"-5px", "XX", 15, 15},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.indent) + " " + r.content);
    text_page page(std::string("<style>body { margin: 0 } p { margin: 0; float: left }</style>"
                               "<p id=p style='text-indent: ") +
                   r.indent + "'>" + r.content + "</p>");
    text_block* p = page.block(u"p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->min_content_width(page.v), r.min_width);
    EXPECT_EQ(p->max_content_width(page.v), r.max_width);
  }
}

// An inline block or inline table whose content is blocks stands on the
// baseline of its last line (a table on its first), found down through the
// blocks and their edges, as the same box holding the text itself does:
// its margin box stands as high in the line, and the line is as tall.
TEST(TextBlockContent, AnInlineBoxOfBlocksStandsOnItsLineBaseline) {
  const struct row {
    const char* box;
    const char* content;
    const char* twin_box;
    const char* twin_content;
  } rows[] = {
      {"inline-block", "<div>y</div>", "inline-block", "y"},
      {"inline-block; padding: 5px 0 7px; border: 2px solid; margin: 3px 0 6px",
       "<div style='padding-top: 2px'><div style='margin-top: 4px'>y</div></div>",
       "inline-block; padding: 11px 0 7px; border: 2px solid; margin: 3px 0 6px", "y"},
      {"inline-block", "<div>y</div><div>z</div>", "inline-block", "y<br>z"},
      {"inline-block", "<div>y</div><div style='position: absolute'>z</div>", "inline-block", "y"},
      {"inline-table", "<div>y</div>", "inline-block", "y"},
      {"inline-table", "<div style='padding-top: 6px'>y</div><div>z</div>", "inline-block; padding-top: 6px", "y<br>z"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.box) + ": " + r.content);
    auto placed = [](const char* box, const char* content, int& top, int& line) {
      text_page page(std::string("<style>body { margin: 0 } #p { line-height: 20px }</style>"
                                 "<div id=p>a<span id=s style='display: ") +
                     box + "'>" + content + "</span>b</div>");
      text_block* p = page.block(u"p");
      html::element* s = static_cast<html::element*>(page.d.ptr())->find_by_id(tool::make_slice(u"s"), true, false);
      ASSERT_TRUE(p && s && s->ldata);
      top = s->ldata->pos.y - s->ldata->outer_top();
      line = p->offset_size(page.v).y;
    };
    int top = 0, line = 0, twin_top = 0, twin_line = 0;
    placed(r.box, r.content, top, line);
    placed(r.twin_box, r.twin_content, twin_top, twin_line);
    EXPECT_EQ(top, twin_top);
    EXPECT_EQ(line, twin_line);
  }
}

TEST(TextBlockContent, AClippingInlineBlockStandsOnItsBottomMarginEdge) {
  const struct row {
    const char* overflow;
    bool on_margin_edge;
  } rows[] = {
      {"visible", false},
      {"hidden", true},
      {"auto", true},
      {"scroll", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.overflow);
    text_page page(std::string("<style>body { margin: 0 } p { margin: 0; line-height: 20px }"
                               " span { display: inline-block; height: 40px; margin-bottom: 10px; overflow: ") +
                   r.overflow + " }</style><p id=p>a <span id=s>word</span> b</p>");
    text_block* s = page.block(u"s");
    ASSERT_NE(s, nullptr);
    int ascent = -1, descent = -1, height = -1;
    s->inline_metrics(page.v, ascent, descent, height);
    EXPECT_EQ(height, 50);
    EXPECT_EQ(descent == 0 && ascent == height, r.on_margin_edge) << ascent << " " << descent;
  }
}

}  // namespace
