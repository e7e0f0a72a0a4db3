// An inline box with a block inside it, as CSS lays it out: the inline is
// split around the block, the lines before the block and after it stand
// above and below it, the block spans the width of the block holding the
// inline, and the start edge of the inline belongs to its first part and
// the end edge to its last. The expected boxes follow from those rules and
// the page's fixed sizes (inline blocks of 50 and 60 by 20 pixels on lines
// without a strut, a block of 30 pixels in a container of 300), not from a
// run of the engine; the same holds after the block is put into the inline
// or taken out of it once the page was laid out. The edges of the parts, in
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
  tool::handle<html::element> d = html::create_element(html::tag_id(html::tag::T_DIV));
  d->attributes.set(html::symbol_v(html::ATTR_ID), tool::ustring(u"d"));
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

}  // namespace
