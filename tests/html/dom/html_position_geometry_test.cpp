// Position order (paths, is_between) and where positions stand in a laid
// out view: the caret bar, the glyph box, range and node content boxes.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using html::bookmark;
using rect = gool::geom::rect_t<int>;

// Text laid out through the vector back end's fonts.
struct laid_out_page {
  explicit laid_out_page(const std::string& markup) : v(new html::headless_view(html::sizei(400, 300))) {
    v->set_app(xgl::app_instance());
    v->graphics = new dravin_test::recording_graphics;
    doc = dravin_test::parse(markup, v);
    v->set_doc(doc);
    v->paint(nullptr, true);
  }
  ~laid_out_page() { v->set_doc(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  html::text* first_text(const char* id) { return static_cast<html::text*>(el(id)->children[0].ptr()); }
  tool::handle<html::headless_view> v;
  tool::handle<html::document> doc;
};

constexpr const char* page_markup =
    "<html><body style='margin:10px;line-height:20px'>"
    "<p id=p style='margin:0;padding:7px'>hello world</p>"
    "<div id=d><div id=inner>x</div></div>"
    "<p id=h style='visibility:hidden'>hidden</p>"
    "<p id=c><!--note-->y</p>"
    "</body></html>";

// The same slot before and after: the before-form first (bit 0), and the
// path answers the index of the entry it wrote last.
TEST(PositionOrder, AfterFlagOrdersLast) {
  laid_out_page pg(page_markup);
  html::text* t = pg.first_text("p");
  const bookmark before(t, 2, false), after(t, 2, true);
  EXPECT_TRUE(before < after);
  EXPECT_FALSE(after < before);
  tool::array<int> path;
  path.push(77);  // a path is appended to what the array holds
  const int last = after.path(path, pg.el("p"));
  ASSERT_EQ(last, 2);
  EXPECT_EQ(path[1], 0);  // the text is the paragraph's first child
  EXPECT_EQ(path[last], 5);
}

TEST(PositionOrder, IsBetweenEitherWayRound) {
  laid_out_page pg(page_markup);
  html::text* t = pg.first_text("p");
  const bookmark lo(t, 2, false), hi(t, 6, false);
  const struct {
    const char* why;
    bookmark at;
    bool in;
  } rows[] = {
      {"at the lower bound", lo, true},
      {"at the upper bound", hi, false},
      {"inside", bookmark(t, 4, true), true},
      {"just before the lower bound", bookmark(t, 1, true), false},
      {"in a later node", bookmark(pg.first_text("inner"), 0, false), false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.at.is_between(lo, hi), r.in) << r.why;
    EXPECT_EQ(r.at.is_between(hi, lo), r.in) << r.why << ", bounds reversed";
  }
  EXPECT_FALSE(lo.is_between(lo, bookmark()));  // an invalid bound
  dravin_test::report_recorder rec;
  EXPECT_FALSE(bookmark().is_between(lo, hi));
  EXPECT_TRUE(rec.only("valid()"));
}

// Inside a text block the caret bar and the glyph box are the block's
// own, moved into the view; a position laid out by no text block has
// neither.
TEST(PositionGeometry, CaretAndGlyphRectangles) {
  laid_out_page pg(page_markup);
  html::element* p = pg.el("p");
  ASSERT_TRUE(p->is_text_block());
  const bookmark at(pg.first_text("p"), 3, false);
  const gool::geom::point_t<int> origin = p->view_position(pg.v);
  const rect bar = at.caret_rect(pg.v);
  EXPECT_FALSE(bar.empty());
  EXPECT_EQ(bar, p->caret_bar_rect(pg.v, at) + origin);
  EXPECT_EQ(at.glyph_rect(pg.v), p->caret_rect(pg.v, at) + origin);
  // The paragraph's padding and the body's margin place it in the view.
  EXPECT_GE(bar.left(), 17);
  EXPECT_GE(bar.top(), 17);

  html::caret_metrics k;
  const bookmark between_blocks(pg.el("d"), 0, false);
  EXPECT_FALSE(between_blocks.get_caret_metrics(pg.v, k));
  EXPECT_TRUE(between_blocks.caret_rect(pg.v).empty());
  EXPECT_TRUE(between_blocks.glyph_rect(pg.v).empty());
}

TEST(PositionGeometry, ContentBoxes) {
  laid_out_page pg(page_markup);
  html::element* p = pg.el("p");
  const rect text_box = pg.first_text("p")->content_box(pg.v);
  EXPECT_FALSE(text_box.empty());
  // The glyph boxes of the text's positions: its first and its last.
  EXPECT_EQ(text_box.left(), bookmark(pg.first_text("p"), 0, false).glyph_rect(pg.v).left());
  EXPECT_EQ(text_box.right(), bookmark(pg.first_text("p"), 10, false).glyph_rect(pg.v).right());
  EXPECT_EQ(html::range_box(pg.v, bookmark(pg.first_text("p"), 11, false), bookmark(pg.first_text("p"), 0, false)),
            text_box);
  EXPECT_TRUE(
      html::range_box(pg.v, bookmark(pg.first_text("p"), 4, false), bookmark(pg.first_text("p"), 4, false)).empty());
  // A block container answers its outline, in view coordinates.
  EXPECT_EQ(pg.el("d")->content_box(pg.v), pg.el("d")->outline_rect(pg.v) + pg.el("d")->view_position(pg.v));
  EXPECT_FALSE(p->content_box(pg.v).empty());
  EXPECT_TRUE(pg.first_text("h")->content_box(pg.v).empty()) << "a text in a hidden element";
  html::node* note = pg.el("c")->children[0].ptr();
  ASSERT_TRUE(note->is_comment());
  EXPECT_TRUE(note->content_box(pg.v).empty());
}

}  // namespace
