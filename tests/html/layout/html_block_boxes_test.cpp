// Block layout against Chromium: small plain-CSS pages (fixed and
// percentage sizes, margins and their collapsing, paddings, borders,
// box-sizing, floats and clear, min and max widths, rules and relative
// boxes among collapsing margins, stacks of em heights, margins and
// paddings that are fractions of a pixel, nested) are laid out here at
// 800 pixels and every element's border box must lie within a pixel of the
// box Chromium computed for it (tests/html/data/block_pages/boxes.json,
// written by tools/block_boxes/chromium_boxes.py), but for the few known
// differences of the float model listed below.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/dom_fixture.h"

namespace {

struct peer_box {
  std::string tag;
  int x, y, w, h;
};

struct peer_page {
  std::string name;
  std::vector<peer_box> boxes;
};

std::string pages_dir(const char* folder = "block_pages") {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/html/data/" + folder;
}

// The stored file, as the tool writes it: a page name opening each list and
// one box a line.
std::vector<peer_page> read_peer_boxes(const char* folder = "block_pages") {
  std::vector<peer_page> pages;
  std::ifstream in(pages_dir(folder) + "/boxes.json");
  std::string line;
  while (std::getline(in, line)) {
    char name[128], tag[32];
    peer_box b;
    if (std::sscanf(line.c_str(), " \"%127[^\"]\": [", name) == 1 && line.find(".html") != std::string::npos) {
      pages.push_back(peer_page{name, {}});
    } else if (std::sscanf(line.c_str(), " {\"tag\": \"%31[^\"]\", \"box\": [%d, %d, %d, %d]", tag, &b.x, &b.y, &b.w,
                           &b.h) == 5 &&
               !pages.empty()) {
      b.tag = tag;
      pages.back().boxes.push_back(b);
    }
  }
  return pages;
}

// Elements in document order, as the tool lists them: everything but the
// head and what it holds.
void collect(html::element* e, std::vector<html::element*>& out) {
  if (e->tag.val() == html::tag::T_HEAD) return;
  out.push_back(e);
  for (const tool::handle<html::node>& c : e->children)
    if (c->is_element()) collect(static_cast<html::element*>(c.ptr()), out);
}

// The place of the element's box in document coordinates. A positioned
// box stands where its stacking context placed it in the content of the
// context's owner, and what it holds moves with it.
gool::geom::point_t<int> document_place(html::view* v, html::element* e) {
  for (html::element* a = e; a; a = a->layout_parent()) {
    html::element* owner = a->is_positioned(v) ? a->stacking_owner() : nullptr;
    if (owner && owner->ldata && !owner->ldata->zctx_empty())
      return document_place(v, owner) + owner->positioned_child_offset(v, a) + e->position_in(a);
  }
  return e->position_in(nullptr);
}

// The border box in document coordinates.
peer_box border_box(html::view* v, html::element* e) {
  const html::layout_data& d = *e->ldata;
  const gool::geom::point_t<int> at = document_place(v, e);
  return peer_box{"", at.x - d.offset_x(), at.y - d.offset_y(), d.dim.x + d.offset_x() + d.outer_right_inset(),
                  d.dim.y + d.offset_y() + d.outer_bottom_inset()};
}

TEST(BlockBoxes, StoredPeerBoxesAreComplete) {
  // Twenty-one pages, each with at least the root, the body and one block.
  const std::vector<peer_page> pages = read_peer_boxes();
  ASSERT_EQ(pages.size(), 21u);
  for (const peer_page& p : pages) {
    ASSERT_GE(p.boxes.size(), 3u) << p.name;
    EXPECT_EQ(p.boxes[0].tag, "html") << p.name;
    EXPECT_EQ(p.boxes[0].w, 800) << p.name;
  }
}

// Where the engine's float model knowingly differs from Chromium's: a
// float's vertical range is closed (a band at its bottom edge is still
// beside it), so a float that has to pass below another starts one row
// under that float's bottom. On this page the third float steps below the
// second and the right float below the third: two rows, which the
// container and the document above it grow by as well.
//
// And where the text flow does: an inline element that holds nothing
// makes no line even when it has a horizontal padding (the browser gives
// such a line its 20-pixel line height), so the last block of the empty
// boxes page is 20 pixels shorter, its padded span has no box and what
// follows it stands 20 pixels higher.
struct known_difference {
  const char* page;
  size_t element;
  int pixels;
};

// A box the peer has and the engine does not: any rectangle is accepted.
constexpr int any_box = 1 << 20;
const known_difference known_differences[] = {
    {"10_float_wrap.html", 0, 2},
    {"10_float_wrap.html", 1, 2},
    {"10_float_wrap.html", 2, 2},
    {"10_float_wrap.html", 6, 2},
    {"18_empty_boxes_between.html", 0, 20},
    {"18_empty_boxes_between.html", 1, 20},
    {"18_empty_boxes_between.html", 23, 20},
    {"18_empty_boxes_between.html", 24, 17},
    {"18_empty_boxes_between.html", 25, 20},
};

int tolerance(const std::string& page, size_t element) {
  for (const known_difference& k : known_differences)
    if (page == k.page && element == k.element) return k.pixels;
  return 1;
}

// Lays every stored page of the folder out at 800 pixels and compares each
// element's border box with the peer's, within the tolerance of the page's
// known differences.
void match_peer(const char* folder, int (*tolerance_of)(const std::string& page, size_t element)) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  const std::vector<peer_page> pages = read_peer_boxes(folder);
  ASSERT_FALSE(pages.empty()) << folder;
  for (const peer_page& page : pages) {
    tool::handle<html::headless_view> v = new html::headless_view(html::sizei(800, 600));
    v->fixture_folder = tool::ustring(tool::string(pages_dir(folder).c_str()));
    ASSERT_TRUE(v->load_file(tool::string(page.name.c_str()))) << page.name;
    html::document* d = v->doc();
    ASSERT_NE(d, nullptr);
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, 800));
    std::vector<html::element*> elements;
    collect(d, elements);
    ASSERT_EQ(elements.size(), page.boxes.size()) << page.name;
    for (size_t i = 0; i < elements.size(); ++i) {
      const peer_box& want = page.boxes[i];
      const peer_box got = border_box(v, elements[i]);
      const int t = tolerance_of(page.name, i);
      const bool near = std::abs(got.x - want.x) <= t && std::abs(got.y - want.y) <= t &&
                        std::abs(got.w - want.w) <= t && std::abs(got.h - want.h) <= t;
      EXPECT_TRUE(near) << page.name << " element " << i << " <" << want.tag << ">: got (" << got.x << ", " << got.y
                        << ", " << got.w << ", " << got.h << "), Chromium (" << want.x << ", " << want.y << ", "
                        << want.w << ", " << want.h << ")";
    }
  }
}

TEST(BlockBoxes, MatchChromiumWithinAPixel) { match_peer("block_pages", tolerance); }

// Grid pages carry both dialects: CSS grid properties for Chromium (which
// the engine does not apply) beside "flow: grid(...)", "flow-columns",
// border-spacing and bare-number left / right / top / bottom (which
// Chromium ignores). They keep to what the two models share: fixed and
// "*" (fr) columns, gaps without margins, explicit spans, rows whose
// children are all as tall. Where the models differ they are not compared:
// the engine sizes a track without a size value from its children's
// minimum (content-sized tracks grow there only through "*"), a margin sits
// inside the engine's gap (the larger of the two) rather than inside the
// cell, and a block child is stretched to its row span even when its
// height is fixed. Chromium's fractional "fr" sizes round where the engine
// gives the truncation remainder to the last flexible track: within a
// pixel.
TEST(GridBoxes, MatchChromiumWithinAPixel) {
  const std::vector<peer_page> pages = read_peer_boxes("grid_pages");
  ASSERT_EQ(pages.size(), 3u);
  match_peer("grid_pages", [](const std::string&, size_t) { return 1; });
}

}  // namespace

namespace {

// Table pages: plain CSS (a table of given width whose cells give every
// column's width in pixels or percentages of a fixed width, border-spacing
// around and between the cells, border-collapse, rowspan and colspan, a
// caption, THEAD / TBODY / TFOOT in any source order, the fixed layout by
// attribute and by table-layout, rows written straight into the table),
// laid out as Chromium lays them out; the wider table corpus is the layout
// dump's (tests/html/data/layout, the "_table_" pages).
//
// Where the models differ by design: COL and COLGROUP take no box here (the
// table reads their widths), where the peer gives them the columns' boxes.
const known_difference table_differences[] = {
    {"07_fixed_columns_first_row.html", 3, any_box},  {"07_fixed_columns_first_row.html", 4, any_box},
    {"07_fixed_columns_first_row.html", 5, any_box},  {"07_fixed_columns_first_row.html", 6, any_box},
    {"07_fixed_columns_first_row.html", 17, any_box}, {"07_fixed_columns_first_row.html", 18, any_box},
    {"07_fixed_columns_first_row.html", 19, any_box},
};

TEST(TableBoxes, MatchChromiumWithinAPixel) {
  const std::vector<peer_page> pages = read_peer_boxes("table_pages");
  ASSERT_EQ(pages.size(), 9u);
  match_peer("table_pages", [](const std::string& page, size_t element) {
    for (const known_difference& k : table_differences)
      if (page == k.page && element == k.element) return k.pixels;
    return 1;
  });
}

}  // namespace

namespace {

// Positioned pages: plain CSS (absolute boxes with each mix of left,
// right, top and bottom, in pixels and percentages, spanning between two
// sides; relative offsets from either side; fixed boxes against the
// viewport; nested containing blocks, static blocks between a box and its
// positioned ancestor; row groups, rows and cells of a table placed
// absolutely, which are blocks out of the table; auto side margins, 0
// beside an auto side or width, centring between two sides; static places
// below the margin of the block before, one that passes out of it
// included; a maximum width or height below what two sides leave, which
// the auto margins then share; relative boxes whose top or left is auto,
// shifted by their bottom or right; inline boxes placed absolutely or fixed
// between atomic inlines, which keep one line; blocks placed so in a
// paragraph's line, whose static place is the line's start edge, below the
// line when content comes before them), laid out by both models alike. The engine places
// a positioned box in its stacking context (border_box reads it there).
//
// Where the models differ by design:
// - a relative box's offsets are taken of a zero container, so a
//   percentage moves nothing (the peer moves "left:10%" by 60 pixels of
//   its 600-pixel parent);
// - a fixed box with bottom or percentage offsets is placed against the
//   document's box (102 pixels tall here), the peer's against its
//   viewport, which its headless window makes 457 pixels tall.
const known_difference positioned_differences[] = {
    {"04_relative.html", 6, 60},
    {"05_fixed.html", 4, 355},
    {"05_fixed.html", 5, 178},
};

TEST(PositionedBoxes, MatchChromiumWithinAPixel) {
  const std::vector<peer_page> pages = read_peer_boxes("positioned_pages");
  ASSERT_EQ(pages.size(), 14u);
  match_peer("positioned_pages", [](const std::string& page, size_t element) {
    for (const known_difference& k : positioned_differences)
      if (page == k.page && element == k.element) return k.pixels;
    return 1;
  });
}

}  // namespace

// SVG roots in the page flow, their width and height from their attributes,
// in a block and inline. Where the models differ by design: a root without
// width and height is 100 x 100 here (Chromium's replaced-element default
// is 300 x 150), and a width or height of 0 or less is 100 (Chromium keeps
// 0); the boxes after them move by the difference.
namespace {
const known_difference svg_differences[] = {
    {"01_block.html", 0, 120}, {"01_block.html", 1, 120}, {"01_block.html", 2, 120},
    {"01_block.html", 4, 200}, {"01_block.html", 5, 100}, {"01_block.html", 6, 50},
};
}  // namespace

TEST(SvgBoxes, MatchChromiumWithinAPixel) {
  const std::vector<peer_page> pages = read_peer_boxes("svg_pages");
  ASSERT_EQ(pages.size(), 2u);
  match_peer("svg_pages", [](const std::string& page, size_t element) {
    for (const known_difference& k : svg_differences)
      if (page == k.page && element == k.element) return k.pixels;
    return 1;
  });
}

// Float pages: plain CSS around floats, laid out by both models alike. The
// first keeps tables and boxes that make their own formatting context off
// the floats: an auto width shrinks to the room beside them, a margin the
// float covers counts for nothing, an auto left margin moves a box off a
// right float, and a box with no room goes below the floats, its top at
// their bottom. The second floats absolutely positioned and fixed boxes:
// they are placed by their offsets, and neither they nor the floats after
// them take the other's room. The third has lines taller than the row a
// float starts below their top: the float narrows the whole line, which
// goes beside it.
TEST(FloatBoxes, MatchChromiumWithinAPixel) {
  const std::vector<peer_page> pages = read_peer_boxes("float_pages");
  ASSERT_EQ(pages.size(), 3u);
  match_peer("float_pages", [](const std::string&, size_t) { return 1; });
}

namespace {

// Flow pages: plain CSS of blocks in the normal flow, laid out by both
// models alike. The first gives paddings, widths and heights, and their
// minimums and maximums, negative amounts after good ones: each such
// declaration is ignored, so the value before it stays. The second puts auto-width blocks with negative side
// margins into containers of no width: the margins make the room the
// width fills. The third displays pictures inline: each stays a box of its
// own size on the line, and a narrow line wraps between them. The fourth
// inherits margins and paddings given in em into children of other font
// sizes: a child takes its parent's pixels, and passes them on. The fifth
// puts inline blocks of percentage heights (and limits) beside a block: the
// box made around them takes no part, so they are of the height of the
// element that holds them. The sixth gives pictures and inline blocks in a
// line auto side margins: they are 0 there, so the boxes stand side by side
// where the line's alignment puts them, while a picture displayed as a block
// is centred by its auto margins.
TEST(FlowBoxes, MatchChromiumWithinAPixel) {
  const std::vector<peer_page> pages = read_peer_boxes("flow_pages");
  ASSERT_EQ(pages.size(), 6u);
  match_peer("flow_pages", [](const std::string&, size_t) { return 1; });
}

}  // namespace
