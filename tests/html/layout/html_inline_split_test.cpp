// An inline box with a block inside it, as CSS lays it out: the inline is
// split around the block, the lines before the block and after it stand
// above and below it, the block spans the width of the block holding the
// inline, and the start edge of the inline belongs to its first part and
// the end edge to its last. The expected boxes follow from those rules and
// the page's fixed sizes (inline blocks of 50 and 60 by 20 pixels on lines
// without a strut, a block of 30 pixels in a container of 300), not from a
// run of the engine; the same holds after the block is put into the inline
// or taken out of it once the page was laid out, for a float that a
// relative inline's part holds, and for an inline in a
// table part, which splits inside its anonymous cell. The edges of the parts, in
// text, are the layout-dump corpus's (68_block_in_inline, against Chromium).
#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"

namespace {

std::string page(const char* content) {
  return std::string(
             "<html><head><style>"
             "body { margin: 0; font-size: 0; line-height: 0; }"
             "#c { width: 300px; }"
             "i { display: inline-block; vertical-align: top; height: 20px; width: 50px; }"
             "#b { width: 60px; }"
             "#d { height: 30px; }"
             "</style></head><body><div id=c>") +
         content + "</div></body></html>";
}

struct laid_out_page : dravin_test::laid_out_page {
  explicit laid_out_page(const std::string& markup) : dravin_test::laid_out_page(markup, html::sizei(640, 480)) {}
  // "x,y wxh" of the element's box in the document, or "none".
  std::string box(const char* selector) {
    html::element* e = find(selector);
    if (!e) return "none";
    const gool::geom::point_t<int> at = e->position_in(doc);
    const gool::geom::size_t<int> d = e->dim();
    return std::to_string(at.x) + "," + std::to_string(at.y) + " " + std::to_string(d.x) + "x" + std::to_string(d.y);
  }
};

// A new DIV of id "d", the block a change puts into an inline.
tool::handle<html::element> new_block_d() {
  tool::handle<html::element> d = html::create_element(html::tag_id(html::tag::T_DIV));
  d->attributes.set(html::symbol_v(html::ATTR_ID), tool::ustring(u"d"));
  return d;
}

struct split_case {
  const char* content;  // the content of #c
  const char* a;        // the box of #a, the first inline block
  const char* d;        // of #d, the block ("" when it has no box)
  const char* b;        // of #b, the inline block after the block
  const char* c;        // of the container
  const char* why;
};

const split_case cases[] = {
    {"<span><i id=a></i><div id=d></div><i id=b></i></span>", "0,0 50x20", "0,20 300x30", "0,50 60x20", "0,0 300x70",
     "the line before the block, the block at the container's width, the line after it"},
    {"<span><em><i id=a></i><div id=d></div></em><i id=b></i></span>", "0,0 50x20", "0,20 300x30", "0,50 60x20",
     "0,0 300x70", "a block two inline boxes deep splits both"},
    {"<span><i id=a></i><div id=d style='display: none'></div><i id=b></i></span>", "0,0 50x20", "", "50,0 60x20",
     "0,0 300x20", "a block that is not displayed splits nothing"},
};

TEST(InlineSplit, ABlockInsideAnInlineSplitsIt) {
  for (const split_case& k : cases) {
    SCOPED_TRACE(k.why);
    laid_out_page p(page(k.content));
    EXPECT_EQ(p.box("#a"), k.a);
    if (*k.d) EXPECT_EQ(p.box("#d"), k.d);
    EXPECT_EQ(p.box("#b"), k.b);
    EXPECT_EQ(p.box("#c"), k.c);
  }
}

// A relatively positioned inline box moves every part of itself, and the
// block it is split around with them: the block stands in the document
// where the inline's offsets move it, while the flow keeps its place (the
// container's box and the inline block after the block do not move).
struct shifted_case {
  const char* content;  // the content of #c
  const char* d;        // the place of #d in the document, the block
  const char* why;
};

const shifted_case shifted_cases[] = {
    {"<span style='position: relative; left: 3px; top: 7px'><i id=a></i><div id=d></div><i id=b></i></span>", "3,27",
     "the inline's offsets move the block between its parts"},
    {"<span style='position: relative; top: -5px'><em style='position: relative; left: 4px'><i id=a></i>"
     "<div id=d></div></em><i id=b></i></span>",
     "4,15", "the offsets of two nested inlines add up"},
    {"<span style='position: relative; bottom: 6px'><i id=a></i><div id=d style='position: relative; left: 2px'>"
     "</div><i id=b></i></span>",
     "2,14", "a relative block moves by its own offsets and the inline's"},
    {"<span><i id=a></i><div id=d></div><i id=b></i></span>", "0,20", "a static inline moves nothing"},
};

// A ::before or ::after displayed as a block is a block inside the inline:
// it splits it like a child block, at the start or the end of its content.
struct generated_case {
  const char* rule;  // the rule giving #s its generated block
  const char* a;     // the box of #a
  const char* b;     // of #b
  const char* c;     // of the container
  const char* why;
};

const generated_case generated_cases[] = {
    {"#s::before { display: block; content: ''; height: 30px; }", "0,30 50x20", "50,30 60x20", "0,0 300x50",
     "a block before the content: the line of the content below it"},
    {"#s::after { display: block; content: ''; height: 30px; }", "0,0 50x20", "50,0 60x20", "0,0 300x50",
     "a block after the content: the line of the content above it"},
    {"#s::after { display: inline; content: ''; }", "0,0 50x20", "50,0 60x20", "0,0 300x20",
     "an inline after the content splits nothing"},
};

TEST(InlineSplit, AGeneratedBlockSplitsTheInline) {
  for (const generated_case& k : generated_cases) {
    SCOPED_TRACE(k.why);
    laid_out_page p(
        page((std::string("<style>") + k.rule + "</style><span id=s><i id=a></i><i id=b></i></span>").c_str()));
    EXPECT_EQ(p.box("#a"), k.a);
    EXPECT_EQ(p.box("#b"), k.b);
    EXPECT_EQ(p.box("#c"), k.c);
  }
}

TEST(InlineSplit, ARelativeInlineMovesTheBlockItIsSplitAround) {
  for (const shifted_case& k : shifted_cases) {
    SCOPED_TRACE(k.why);
    laid_out_page p(page(k.content));
    html::element* d = p.find("#d");
    ASSERT_TRUE(d);
    const gool::geom::point_t<int> at = d->view_pos(p.v) - p.doc->view_pos(p.v);
    EXPECT_EQ(std::to_string(at.x) + "," + std::to_string(at.y), k.d);
    EXPECT_EQ(p.box("#d"), "0,20 300x30") << "its place in the flow";
    EXPECT_EQ(p.box("#b"), "0,50 60x20");
    EXPECT_EQ(p.box("#c"), "0,0 300x70");
  }
}

TEST(InlineSplit, ABlockPutInOrTakenOutAfterTheFirstLayout) {
  laid_out_page p(page("<span id=s><i id=a></i><i id=b></i></span>"));
  ASSERT_EQ(p.box("#b"), "50,0 60x20");
  ASSERT_EQ(p.box("#c"), "0,0 300x20");
  html::element* s = p.find("#s");
  ASSERT_TRUE(s);
  tool::handle<html::element> d = new_block_d();
  ASSERT_TRUE(s->insert_child(1, d, p.v));
  p.v->paint(nullptr, true);
  EXPECT_EQ(p.box("#a"), "0,0 50x20");
  EXPECT_EQ(p.box("#d"), "0,20 300x30") << "the block put between the inline blocks";
  EXPECT_EQ(p.box("#b"), "0,50 60x20");
  EXPECT_EQ(p.box("#c"), "0,0 300x70");
  d->detach(true, p.v);
  p.v->paint(nullptr, true);
  EXPECT_EQ(p.box("#b"), "50,0 60x20") << "the block taken out again: one line";
  EXPECT_EQ(p.box("#c"), "0,0 300x20");
}

// A float in the part of a relatively positioned inline after the block it
// is split around moves with that part, as the block does, while the line
// beside it keeps its place in the flow: the float #f stands at 0,50 in
// the flow, left of #b.
struct float_shift_case {
  const char* content;  // the content of #c
  bool put_block;       // the block #d put into #s after the first layout
  const char* f;        // the place of #f in the document
  const char* why;
};

const float_shift_case float_shift_cases[] = {
    {"<span style='position: relative; left: 3px; top: 7px'><i id=a></i><div id=d></div><i id=f style='float: left'>"
     "</i><i id=b></i></span>",
     false, "3,57", "the inline's offsets move the float after the block"},
    {"<span style='position: relative; top: -5px'><em style='position: relative; left: 4px'><i id=a></i>"
     "<div id=d></div><i id=f style='float: left'></i></em><i id=b></i></span>",
     false, "4,45", "the offsets of two nested inlines add up"},
    {"<span id=s style='position: relative; left: 3px; top: 7px'><i id=a></i><i id=f style='float: left'></i>"
     "<i id=b></i></span>",
     true, "3,57", "the block put into the inline after the first layout"},
    {"<span style='position: relative; top: -5px'><em id=s style='position: relative; left: 4px'><i id=a></i>"
     "<i id=f style='float: left'></i></em><i id=b></i></span>",
     true, "4,45", "the block put in two inline boxes deep after the first layout"},
    {"<span><i id=a></i><div id=d></div><i id=f style='float: left'></i><i id=b></i></span>", false, "0,50",
     "a static inline moves nothing"},
};

TEST(InlineSplit, AFloatMovesWithTheRelativeInlinePartItStandsIn) {
  for (const float_shift_case& k : float_shift_cases) {
    SCOPED_TRACE(k.why);
    laid_out_page p(page(k.content));
    if (k.put_block) {
      html::element* s = p.find("#s");
      ASSERT_TRUE(s);
      ASSERT_TRUE(s->insert_child(1, new_block_d(), p.v));
      p.v->paint(nullptr, true);
    }
    html::element* f = p.find("#f");
    ASSERT_TRUE(f);
    const gool::geom::point_t<int> at = f->view_pos(p.v) - p.doc->view_pos(p.v);
    EXPECT_EQ(std::to_string(at.x) + "," + std::to_string(at.y), k.f);
    EXPECT_EQ(p.box("#d"), "0,20 300x30");
    EXPECT_EQ(p.box("#b"), "50,50 60x20") << "the line beside the float keeps its place";
  }
}

// An inline that stands in a row, a section or a table is no block's
// content there: it joins an anonymous cell as it is and splits inside that
// cell, so a cell after the block it is split around stands below the
// block in that cell (in an anonymous table of its own), not beside the
// inline's first part as a cell of the row; the same once the block is put
// into the inline or taken out of it after the first layout. The anonymous
// cell is as wide as its widest content, #b's 60 pixels.
struct table_split_case {
  const char* holder;  // the display of the element holding the inline
  const char* inner;   // the inline's content: #a, then "%" where the block stands, then the cell holding #b
  int change;          // 0: none; 1: the block #d put in after the first layout; -1: taken out
  const char* d;       // the box of #d ("" when it has none in the end)
  const char* b;       // the box of #b in the end
  const char* c;       // of the container in the end
  const char* why;
};

const table_split_case table_split_cases[] = {
    {"table-row", "<span id=s><i id=a></i>%<span style='display: table-cell'><i id=b></i></span></span>", 0,
     "0,20 60x30", "0,50 60x20", "0,0 300x70", "in a row: the cell below the block, in the inline's anonymous cell"},
    {"table-row", "<span><em id=s><i id=a></i>%<span style='display: table-cell'><i id=b></i></span></em></span>", 0,
     "0,20 60x30", "0,50 60x20", "0,0 300x70", "in a row, two inline boxes deep"},
    {"table-row-group", "<span id=s><i id=a></i>%<span style='display: table-cell'><i id=b></i></span></span>", 0,
     "0,20 60x30", "0,50 60x20", "0,0 300x70", "in a section"},
    {"table", "<span id=s><i id=a></i>%<span style='display: table-cell'><i id=b></i></span></span>", 0, "0,20 60x30",
     "0,50 60x20", "0,0 300x70", "in a table"},
    {"table-row", "<span id=s><i id=a></i>%<span style='display: table-cell'><i id=b></i></span></span>", 1,
     "0,20 60x30", "0,50 60x20", "0,0 300x70", "the block put into the inline of a row after the first layout"},
    {"table-row", "<span><em id=s><i id=a></i>%<span style='display: table-cell'><i id=b></i></span></em></span>", 1,
     "0,20 60x30", "0,50 60x20", "0,0 300x70", "the block put in two inline boxes deep after the first layout"},
    {"table-row",
     "<span id=s><i id=a></i>%<div style='height: 10px'></div><span style='display: table-cell'><i id=b></i></span>"
     "</span>",
     -1, "", "0,30 60x20", "0,0 300x50", "one of two blocks taken out after the first layout: the other still splits"},
};

TEST(InlineSplit, AnInlineInATablePartSplitsInsideItsAnonymousCell) {
  for (const table_split_case& k : table_split_cases) {
    SCOPED_TRACE(k.why);
    std::string inner = k.inner;
    const size_t at = inner.find('%');
    inner.replace(at, 1, k.change > 0 ? "" : "<div id=d></div>");
    laid_out_page p(page((std::string("<span style='display: ") + k.holder + "'>" + inner + "</span>").c_str()));
    if (k.change != 0) {
      html::element* s = p.find("#s");
      ASSERT_TRUE(s);
      if (k.change > 0) {
        ASSERT_TRUE(s->insert_child(1, new_block_d(), p.v));
      } else {
        html::element* d = p.find("#d");
        ASSERT_TRUE(d);
        ASSERT_TRUE(d->detach(true, p.v));
      }
      p.v->paint(nullptr, true);
    }
    EXPECT_EQ(p.box("#a"), "0,0 50x20");
    if (*k.d) EXPECT_EQ(p.box("#d"), k.d);
    EXPECT_EQ(p.box("#b"), k.b);
    EXPECT_EQ(p.box("#c"), k.c);
  }
}

}  // namespace
