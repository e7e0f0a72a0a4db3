// A document laid out for its view: the layout children it cuts from its
// own child nodes, the out-of-flow roots it adds, the view's current-layout
// members it sets for one pass, its pages, and its large-body answer.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/markup_support.h"

namespace {

struct DocumentLayoutTest : ::testing::Test {
  dravin_test::dom_fixture f;
  dravin_test::fixed_analyzer_scope shaper;
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(400, 300));
  tool::handle<html::document> d = new html::document(tool::string("file:///t.htm"), html::tag::T_HTML);

  // Child nodes of the document from a one-letter code each: t a text
  // "x", w a white-space text, b a DIV, s a SPAN holding "y".
  void fill(const std::string& code) {
    for (char c : code) {
      switch (c) {
        case 't': d->append_child(new html::text(tool::make_slice(u"x")), nullptr); break;
        case 'w': d->append_child(new html::text(tool::make_slice(u"  ")), nullptr); break;
        case 'b': d->append_child(new html::element(html::tag_id(html::tag::T_DIV)), nullptr); break;
        case 's': {
          html::element* s = new html::element(html::tag_id(html::tag::T_SPAN));
          d->append_child(s, nullptr);
          s->append_child(new html::text(tool::make_slice(u"y")), nullptr);
          break;
        }
      }
    }
  }
  // The layout children: "T(n)" for a synthetic TEXT over n nodes, "div"
  // for a block, joined by spaces.
  std::string layout_children() {
    d->ensure_subtree_styles(v);
    d->ensure_layout(v);
    tool::array<tool::handle<html::element>> kids;
    d->collect_layout_children(kids);
    std::string out;
    for (const tool::handle<html::element>& k : kids) {
      if (out.size()) out += " ";
      if (k->tag.val() == html::tag::T_TEXT && k->is_synthetic())
        out += "T(" + std::to_string(k->children.size()) + ")";
      else
        out += std::string(html::tag::symbol_name(k->tag).c_str());
    }
    return out;
  }
};

TEST_F(DocumentLayoutTest, LayoutChildrenFromRuns) {
  struct row {
    const char* code;
    const char* children;
    const char* why;
  } rows[] = {
      {"tbt", "T(1) div T(1)", "text around a block: a TEXT element on either side"},
      {"bwb", "div div", "white space between blocks makes no element"},
      {"", "T(0)", "an empty document still has one TEXT child, over no nodes"},
      {"w", "T(0)", "white space only: one TEXT child over no nodes"},
      {"t", "T(1)", "one run only"},
      {"tsbw", "T(1) span div", "a vertical block lays out every element as a block; trailing white space dropped"},
      {"wbtwt", "div T(3)", "leading white space is dropped, the run after the block kept whole"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    d = new html::document(tool::string("file:///t.htm"), html::tag::T_HTML);
    fill(r.code);
    EXPECT_EQ(layout_children(), r.children);
  }
}

TEST_F(DocumentLayoutTest, OutOfFlowRootsLeaveWhenTheyMove) {
  fill("b");
  tool::handle<html::element> popup = new html::element(html::tag_id(html::tag::T_POPUP));
  d->add_out_of_flow_root(popup);
  d->add_out_of_flow_root(popup);
  EXPECT_EQ(popup->parent_element(), d.ptr());
  EXPECT_EQ(popup->index(), html::index_outside);
  EXPECT_EQ(d->children.size(), 1);
  EXPECT_EQ(layout_children(), "div popup");
  EXPECT_EQ(d->out_of_flow_roots.size(), 1);

  // Moved into another document's tree: gone at the next collection.
  tool::handle<html::document> other = new html::document(tool::string("file:///o.htm"), html::tag::T_HTML);
  popup->unlink();
  other->append_child(popup, nullptr);
  EXPECT_EQ(layout_children(), "div");
  EXPECT_EQ(d->out_of_flow_roots.size(), 0);
}

TEST_F(DocumentLayoutTest, CurrentLayoutMembersLastForThePassOnly) {
  tool::handle<html::document> outer = new html::document(tool::string("file:///outer.htm"), html::tag::T_HTML);
  {
    html::layout_document_scope a(v, outer, true);
    {
      html::layout_document_scope b(v, d, false);
      EXPECT_EQ(v->laying_out_document.ptr(), d.ptr());
      EXPECT_EQ(v->sizing_document.ptr(), outer.ptr()) << "a layout pass does not size";
    }
    EXPECT_EQ(v->laying_out_document.ptr(), outer.ptr()) << "the inner pass puts the outer document back";
    // A whole layout inside the outer pass leaves it in place.
    fill("tb");
    d->layout_in_view(v, html::sizei(400, 300));
    EXPECT_EQ(v->laying_out_document.ptr(), outer.ptr());
    EXPECT_EQ(v->sizing_document.ptr(), outer.ptr());
  }
  EXPECT_EQ(v->laying_out_document.ptr(), nullptr);
  EXPECT_EQ(v->sizing_document.ptr(), nullptr);
  html::layout_document_scope none(nullptr, d, true);  // no view: nothing to point
}

TEST_F(DocumentLayoutTest, PagesOfTheContent) {
  struct row {
    const char* height;  // of the one DIV inside; none: an empty document
    int page;
    int count;
    const char* first;  // the first range, inclusive
    const char* why;
  } rows[] = {
      {"2500px", 1000, 3, "[0,999]", "2500 pixels at 1000 a page"},
      {"1000px", 1000, 1, "[0,999]", "exactly one page"},
      {nullptr, 1000, 1, "[0,999]", "no content: one page"},
      {"5000px", 1, html::document::max_pages, "[0,0]", "pages of one pixel stop at the cap"},
      {"2500px", 0, 1, "[0,-1]", "a page height of 0 makes no progress: one range"},
      {"2500px", -7, 1, "[0,-8]", "nor does a negative one"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    d = dravin_test::parse(std::string("<style>html, body { margin: 0; padding: 0 }</style>") +
                               (r.height ? std::string("<div style='height:") + r.height + "'></div>" : ""),
                           v);
    d->layout_in_view(v, html::sizei(400, 300));
    tool::array<gool::geom::range_t<int>> ranges;
    EXPECT_EQ(d->paginate(v, r.page, ranges), r.count);
    ASSERT_EQ(ranges.size(), r.count);
    EXPECT_EQ("[" + std::to_string(ranges[0].start) + "," + std::to_string(ranges[0].end) + "]", r.first);
    for (int i = 1; i < ranges.size(); ++i) {
      EXPECT_EQ(ranges[i].start, ranges[i - 1].end + 1) << "pages follow each other, range " << i;
      EXPECT_LE(ranges[i].start, ranges[i].end);
    }
  }
}

TEST_F(DocumentLayoutTest, LargeBodyFrom65ChildNodes) {
  for (int n : {0, 64, 65}) {
    d = new html::document(tool::string("file:///t.htm"), html::tag::T_HTML);
    html::element* body = new html::element(html::tag_id(html::tag::T_BODY));
    d->append_child(body, nullptr);
    for (int i = 0; i < n; ++i) body->append_child(new html::text(tool::make_slice(u"x")), nullptr);
    EXPECT_EQ(d->has_large_body(), n >= 65) << n;
  }
  d = new html::document(tool::string("file:///t.htm"), html::tag::T_HTML);
  fill("bbb");
  EXPECT_FALSE(d->has_large_body()) << "no BODY";
}

}  // namespace
