// Positioned boxes over parsed pages laid out by the view: where absolute,
// fixed and relative boxes land against their containing block, with
// lengths, percentages and "*" units. The oracle is the arithmetic of the
// CSS positioning rules over the page's numbers, written out per row.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/layout/html_z_ctx.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_view.h"

namespace {

using rect = gool::geom::rect_t<int>;

struct Positioned : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  tool::handle<html::document> doc;

  void load(const std::string& page) {
    v->set_client_size(html::sizei(400, 300));
    doc = dravin_test::parse(page.c_str(), v);
    v->set_doc(doc);
    v->graphics = gx.ptr();
    v->paint(nullptr, true);
  }
  void TearDown() override { v->set_doc(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  std::string border_box(const char* id) {
    const rect r = el(id)->box_pos_in(v, html::SPACE_VIEW);
    return std::to_string(r.p1.x) + "," + std::to_string(r.p1.y) + " " + std::to_string(r.p2.x - r.p1.x) + "x" +
           std::to_string(r.p2.y - r.p1.y);
  }
};

// The containing block's padding box in the view: its border box starts at
// (10, 5), its border is 2 px, so (12, 7) to (232, 127): 220 x 120.
std::string page_with(const char* box_style, const char* cb_extra = "") {
  return std::string(
             "<html><body style='margin:0'><div style='height:30px'></div>"
             "<div id=cb style='position:relative; margin:-25px 0 0 10px; width:200px; height:100px; "
             "padding:10px; border:2px solid black;") +
         cb_extra + "'><div style='height:7px'></div><div id=box style='position:absolute; border:1px solid red; " +
         box_style + "'></div></div></body></html>";
}

TEST_F(Positioned, AbsoluteBoxesAgainstTheContainingBlock) {
  struct row {
    const char* style;
    const char* want;  // border box in the view: "x,y wxh"
    const char* why;
  } rows[] = {
      {"left:5px; top:6px; width:50px; height:20px", "17,13 52x22", "from the padding box's corner"},
      {"right:5px; bottom:6px; width:50px; height:20px", "175,99 52x22",
       "ends exactly 5 px before the padding edge (232 - 5 - 52), not a pixel off"},
      {"left:10%; top:10%; width:50px; height:20px", "34,19 52x22", "percentages of the padding box (220, 120)"},
      {"left:5px; right:5px; top:0; height:20px", "17,7 210x22", "both sides: the width spans between them"},
      {"top:5px; bottom:5px; left:0; width:50px", "12,12 52x110", "both vertical sides: the height spans"},
      {"top:5px; bottom:5px; left:0; width:50px; min-height:200px", "12,12 52x202", "never below min-height"},
      {"width:50px; height:20px", "22,24 52x22", "no side: where the flow would have put it"},
      {"left:1*; right:1*; width:50px; top:0; height:20px", "96,7 52x22", "equal shares centre it: (220 - 52) / 2"},
      {"left:1*; right:3*; width:50px; top:0; height:20px", "54,7 52x22", "a quarter of the free room on the left"},
      {"font-size:15px; top:0.3em; margin-top:0.3em; left:0; width:50px; height:20px", "12,16 52x22",
       "a fractional top and margin are summed before rounding: 4.5 + 4.5 is 9, not 5 + 5"},
      {"font-size:15px; bottom:0.3em; margin-bottom:0.3em; left:0; width:50px; height:20px", "12,96 52x22",
       "a fractional bottom and margin likewise: 127 - 9 - 22"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(page_with(r.style));
    EXPECT_EQ(border_box("box"), r.want) << r.style;
  }
}

TEST_F(Positioned, TheSideMappingMovesTheSides) {
  struct row {
    int mapping;
    const char* want;
    const char* why;
  } rows[] = {
      {0, "17,13 52x22", "no mapping: left 5, top 6"},
      {3, "175,13 52x22", "left-to-right: left acts as right"},
      {4, "174,12 52x22", "top-to-right: top takes left (5), right takes top (6)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(page_with("left:5px; top:6px; width:50px; height:20px"));
    html::element* box = el("box");
    html::style* used = box->get_style(v);
    used->mapping = r.mapping;
    used->refresh_layout();
    const html::pointi at = box->place_positioned(v, box->stacking_owner());
    const rect b = box->box_pos_in(v, html::SPACE_OWN);
    const html::pointi owner_at = box->stacking_owner()->box_pos_in(v, html::SPACE_VIEW).p1;
    EXPECT_EQ(std::to_string(owner_at.x + at.x + b.p1.x) + "," + std::to_string(owner_at.y + at.y + b.p1.y) + " " +
                  std::to_string(b.p2.x - b.p1.x) + "x" + std::to_string(b.p2.y - b.p1.y),
              r.want);
  }
}

TEST_F(Positioned, RelativeAndFixedBoxes) {
  struct row {
    const char* style;
    const char* want;
    const char* why;
  } rows[] = {
      {"position:relative; left:10px; top:4px; width:50px; height:20px", "32,28 52x22", "moves by its offsets"},
      {"position:relative; left:10%; width:50px; height:20px", "22,24 52x22", "percentages move nothing"},
      {"position:relative; left:10px; right:30px; width:50px; height:20px", "32,24 52x22", "left wins over right"},
      {"position:relative; bottom:4px; width:50px; height:20px", "22,20 52x22", "bottom moves it up"},
      {"position:fixed; right:0; bottom:0; width:50px; height:20px", "348,278 52x22", "against the view (400 x 300)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(page_with(r.style));
    EXPECT_EQ(border_box("box"), r.want) << r.style;
  }
}

// A right-to-left containing block (content box 22 to 222, padding box 12
// to 232) places from its right: the static place ends at the content's
// right edge, the left side gives way when both sides and the width are
// set, and of two auto margins that would be negative the right one is 0.
// The box's own direction does not count.
TEST_F(Positioned, ARightToLeftContainingBlockPlacesFromTheRight) {
  struct row {
    const char* cb;
    const char* style;
    const char* want;
    const char* why;
  } rows[] = {
      {"direction:rtl", "width:50px; height:20px", "170,24 52x22", "no side: the static place ends at 222"},
      {"direction:ltr", "width:50px; height:20px", "22,24 52x22", "left to right: it starts at 22"},
      {"direction:rtl", "direction:ltr; width:50px; height:20px", "170,24 52x22", "the box's own direction aside"},
      {"direction:rtl", "left:5px; right:5px; width:50px; top:0; height:20px", "175,7 52x22",
       "over-constrained: right wins, 232 - 5 - 52"},
      {"direction:ltr", "direction:rtl; left:5px; right:5px; width:50px; top:0; height:20px", "17,7 52x22",
       "over-constrained in a left-to-right block: left wins"},
      {"direction:rtl", "left:5px; right:5px; width:250px; margin:0 auto; top:0; height:20px", "-25,7 252x22",
       "auto margins below 0: the right one is 0, the left one -42"},
      {"direction:ltr", "left:5px; right:5px; width:250px; margin:0 auto; top:0; height:20px", "17,7 252x22",
       "left to right the left one is 0"},
      {"direction:rtl", "left:5px; right:5px; width:50px; margin:0 auto; top:0; height:20px", "96,7 52x22",
       "room to share: centred either way"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(page_with(r.style, r.cb));
    EXPECT_EQ(border_box("box"), r.want) << r.style;
  }
}

// A view of 400 x 300 whose requests go through a real update queue.
struct queue_view : dravin_test::queue_view {
  queue_view() : dravin_test::queue_view(html::sizei(400, 300)) {}
};

// The static place follows the flow when the block before the box changes
// after the first layout: its bottom margin (a class away) moves the box as
// it moves the next block.
TEST(PositionedRelayout, TheStaticPlaceFollowsAChangedMarginBefore) {
  tool::handle<queue_view> v = new queue_view;
  tool::handle<html::document> doc = dravin_test::parse(
      "<html><head><style>.near{margin-bottom:10px} .far{margin-bottom:30px}</style></head>"
      "<body style='margin:0'><div id=cb style='position:relative'>"
      "<div id=before class=near style='height:20px'></div>"
      "<div id=box style='position:absolute; left:5px; width:50px; height:10px'></div>"
      "<div id=after style='height:20px'></div></div></body></html>",
      v);
  v->set_doc(doc);
  v->paint(nullptr, true);
  auto top = [&](const char* id) {
    return doc->find_by_id(tool::ustring(tool::string(id)))->box_pos_in(v, html::SPACE_VIEW).p1.y;
  };
  EXPECT_EQ(top("box"), 30);
  html::set_attr(doc->find_by_id(tool::ustring(u"before")), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"far"), v);
  v->paint(nullptr, true);
  EXPECT_EQ(top("after"), 50);
  EXPECT_EQ(top("box"), 50);
  v->q.clear();
  v->set_doc(nullptr);
}

// Margins that adjoin through empty boxes before an out-of-flow box count
// once for its static place, as for the next block: the box stands where the
// block after it does, also once a margin of the empty boxes changes after
// the first layout. The empty boxes' margins (2, -4, 14, -4, 2) make one
// gap of 14 - 4 = 10; after the change (2, -4, 30, -4, 2) one of 26.
TEST(PositionedRelayout, MarginsThroughEmptyBoxesCountOnceForTheStaticPlace) {
  struct row {
    const char* before;  // what stands before the empty boxes in the container
    int want, want_changed;
    const char* why;
  } rows[] = {
      {"", 10, 26, "the gap passes out through the container's top with the block after"},
      {"<div style='height:20px; margin-bottom:6px'></div>", 30, 46, "a block before them: its margin joins the set"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<queue_view> v = new queue_view;
    tool::handle<html::document> doc = dravin_test::parse(
        (std::string("<html><head><style>.c3{margin:0 0 14px} .c3.far{margin-bottom:30px}</style></head>"
                     "<body style='margin:0'><div id=cb style='position:relative'>") +
         r.before +
         "<div style='margin:2px'><div style='margin:-4px 20px'><div id=empty class=c3></div></div></div>"
         "<div id=box style='position:absolute; width:50px; height:10px'></div>"
         "<div id=after style='height:20px'></div></div></body></html>")
            .c_str(),
        v);
    v->set_doc(doc);
    v->paint(nullptr, true);
    auto top = [&](const char* id) {
      return doc->find_by_id(tool::ustring(tool::string(id)))->box_pos_in(v, html::SPACE_VIEW).p1.y;
    };
    EXPECT_EQ(top("after"), r.want);
    EXPECT_EQ(top("box"), r.want);
    html::set_attr(doc->find_by_id(tool::ustring(u"empty")), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"c3 far"),
                   v);
    v->paint(nullptr, true);
    EXPECT_EQ(top("after"), r.want_changed);
    EXPECT_EQ(top("box"), r.want_changed);
    v->q.clear();
    v->set_doc(nullptr);
  }
}

// An out-of-flow box that stands among a line's content has its static
// place at its margin edge: its border box stands its left (and top) margin
// inside that place, and its content its margin, border and padding inside
// it, as a block's child out of the flow does. The line starts at 60 across
// (7 + 29 + 24 of the container's edges) and at 0 down; the box's left
// margin is 17 until a class makes it 30 after the first layout.
TEST(PositionedRelayout, AnOutOfFlowBoxInALineStandsInsideItsEdgesAtItsStaticPlace) {
  struct row {
    const char* box;  // the box's element and its own style, the line's content after it
    const char *want, *want_changed;
    const char* why;
  } rows[] = {
      {"<span id=box style='display:inline-block; width:20px; height:10px'></span>x", "77,0 20x10", "90,0 20x10",
       "an inline block"},
      {"<span id=box style='width:20px; height:10px; border-left:6px solid; padding-left:1px'></span>x", "77,0 27x10",
       "90,0 27x10", "an inline box with a border and padding"},
      {"<span id=box style='display:inline-block; width:20px; height:10px; margin-top:5px'></span>x", "77,5 20x10",
       "90,5 20x10", "its top margin too"},
      {"<div id=box style='width:20px; height:10px; margin-top:5px'></div>x", "77,5 20x10", "90,5 20x10",
       "a box that would have been a block, at the line's start"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<queue_view> v = new queue_view;
    tool::handle<html::document> doc = dravin_test::parse(
        (std::string("<html><head><style>#box{position:absolute; margin-left:17px} #box.far{margin-left:30px}"
                     "</style></head><body style='margin:0'><div style='margin-left:7px; border-left:29px solid; "
                     "padding-left:24px'>") +
         r.box + "</div></body></html>")
            .c_str(),
        v);
    v->set_doc(doc);
    v->paint(nullptr, true);
    html::element* box = doc->find_by_id(tool::ustring(u"box"));
    auto border_box = [&] {
      const rect b = box->box_pos_in(v, html::SPACE_VIEW);
      return std::to_string(b.p1.x) + "," + std::to_string(b.p1.y) + " " + std::to_string(b.p2.x - b.p1.x) + "x" +
             std::to_string(b.p2.y - b.p1.y);
    };
    EXPECT_EQ(border_box(), r.want);
    html::set_attr(box, html::symbol_v(html::ATTR_CLASS), tool::ustring(u"far"), v);
    v->paint(nullptr, true);
    EXPECT_EQ(border_box(), r.want_changed);
    v->q.clear();
    v->set_doc(nullptr);
  }
}

// A relative box whose top is inherit moves when its parent's top changes
// after the first layout, whatever box the parent makes (the cell a row
// wraps around its block child stands between them in the layout).
TEST(PositionedRelayout, AnInheritedTopFollowsTheParentsChangedTop) {
  struct row {
    const char* parent_display;
    const char* why;
  } rows[] = {
      {"block", "a block parent"},
      {"table-row", "a row, whose block child sits in a cell made for it"},
      {"inline-block", "an inline block"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<queue_view> v = new queue_view;
    tool::handle<html::document> doc = dravin_test::parse(
        (std::string("<html><head><style>.low{top:20px}</style></head><body style='margin:0'>"
                     "<div style='position:absolute; top:10px; left:0'><div id=parent style='display:") +
         r.parent_display +
         "'><div id=box style='position:relative; top:inherit; width:50px; height:10px'></div></div></div>"
         "</body></html>")
            .c_str(),
        v);
    v->set_doc(doc);
    v->paint(nullptr, true);
    html::element* box = doc->find_by_id(tool::ustring(u"box"));
    EXPECT_EQ(box->box_pos_in(v, html::SPACE_VIEW).p1.y, 10);
    html::set_attr(doc->find_by_id(tool::ustring(u"parent")), html::symbol_v(html::ATTR_CLASS), tool::ustring(u"low"),
                   v);
    v->paint(nullptr, true);
    EXPECT_EQ(box->box_pos_in(v, html::SPACE_VIEW).p1.y, 30);
    v->q.clear();
    v->set_doc(nullptr);
  }
}

// Moving a class from one positioned cell to the next, then the frame and
// a pointer over the new cell, cost the same work (boxes sized, children a
// drawing or hit test read, stacking items an update, a drawing or a hit
// test read) whether the page holds 100 such cells or 1,000: the stacking
// context places again what changed and reads the items near the clip or
// the point, not every item it holds. The rows set where the cells belong,
// what else the page positions and the body's style (a clipping body owns
// the cells while their blocks lie outside it).
TEST(PositionedRelayout, AClassMovedBetweenCellsCostsTheSameWhateverTheirCount) {
  struct row {
    const char* sheet;  // the style of #sheet, which holds the cells
    const char* cell;   // the cells' own style
    const char* heads;  // positioned boxes elsewhere in the page, or none
    const char* body;   // the body's style
    // The items read stay the same: relative cells, placed in the flow,
    // are each looked at again after a stale layout around them.
    bool items_stay;
    const char* why;
  } rows[] = {
      {"position:relative", "position:absolute", "", "", true, "cells of the document's context"},
      {"position:relative; z-index:0", "position:absolute", "", "", true, "cells of the sheet's own context"},
      {"position:relative", "position:absolute; z-index:1", "", "", true, "cells with a z-index of their own"},
      {"overflow:hidden; height:400px", "position:relative; float:left", "", "", false,
       "relative cells in a clipped sheet"},
      {"", "display:inline-block", "position:absolute; right:0", "", true, "in-flow cells beside positioned row heads"},
      {"position:relative; float:left", "position:absolute", "", "overflow:hidden", true,
       "cells of a clipping body's context, placed against a block outside it"},
  };
  struct work {
    uint64_t sized = 0, visited = 0, items = 0;
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const auto measure = [&](int cells) {
      std::string page = std::string("<html><head><style>.c{") + r.cell +
                         "; width:38px; height:18px} .sel{background-color:rgb(0,0,255); outline:2px solid red}"
                         "</style></head><body style='margin:0; " +
                         r.body + "'><div id=sheet style='" + r.sheet + "'>";
      for (int i = 0; i < cells; ++i) {
        page += "<div id=c" + std::to_string(i) + " class=c";
        if (std::string(r.cell).find("absolute") != std::string::npos)
          page += " style='left:" + std::to_string(40 * (i % 10)) + "px; top:" + std::to_string(20 * (i / 10)) + "px'";
        page += "></div>";
      }
      page += "</div>";
      if (*r.heads)
        for (int i = 0; i < cells; ++i)
          page += "<div style='" + std::string(r.heads) + "; top:" + std::to_string(20 * i) +
                  "px; width:30px; height:18px'>" + std::to_string(i) + "</div>";
      page += "</body></html>";
      // A window the first cells already fill, so that a frame shows as
      // many cells with 100 as with 1,000.
      tool::handle<dravin_test::queue_view> v = new dravin_test::queue_view(html::sizei(400, 100));
      tool::handle<html::document> doc = dravin_test::parse(page.c_str(), v);
      v->set_doc(doc);
      v->paint(nullptr, true);
      work w;
      html::element* from = doc->find_by_id(tool::ustring(u"c11"));
      html::element* to = doc->find_by_id(tool::ustring(u"c12"));
      EXPECT_TRUE(from && to);
      if (from && to) {
        html::set_attr(from, html::symbol_v(html::ATTR_CLASS), tool::ustring(u"c sel"), v);
        v->paint(nullptr, true);
        const uint64_t sized = v->boxes_sized, visited = v->children_visited, items = html::stacking_items_read;
        html::set_attr(from, html::symbol_v(html::ATTR_CLASS), tool::ustring(u"c"), v);
        html::set_attr(to, html::symbol_v(html::ATTR_CLASS), tool::ustring(u"c sel"), v);
        v->paint(nullptr, true);
        const rect b = to->box_pos_in(v, html::SPACE_VIEW);
        html::element* hit = doc->find_element_at(v, html::pointi((b.p1.x + b.p2.x) / 2, (b.p1.y + b.p2.y) / 2),
                                                  html::HIT_ANY, html::HIT_NEAREST);
        EXPECT_EQ(hit, to) << cells << " cells";
        EXPECT_EQ(html::used_style_of(v, to).background_color.word(), gool::color_v(gool::argb(0, 0, 255, 255)).word())
            << cells << " cells";
        w.sized = v->boxes_sized - sized;
        w.visited = v->children_visited - visited;
        w.items = html::stacking_items_read - items;
      }
      v->q.clear();
      v->set_doc(nullptr);
      return w;
    };
    const work few = measure(100), many = measure(1000);
    EXPECT_LE(many.sized, few.sized + 2) << "boxes sized: " << few.sized << " with 100 cells";
    EXPECT_LE(many.visited, few.visited + 8) << "children read: " << few.visited << " with 100 cells";
    if (r.items_stay) EXPECT_LE(many.items, few.items + 8) << "stacking items read: " << few.items << " with 100 cells";
    // The change itself is some work: the new cell's look at least.
    EXPECT_GT(few.sized + few.visited, 0u);
  }
}

TEST_F(Positioned, NestedContainingBlocks) {
  load(
      "<html><body style='margin:0'>"
      "<div id=outer style='position:absolute; left:20px; top:30px; width:200px; height:150px; padding:5px'>"
      "<div style='height:40px'></div>"
      "<div id=inner style='position:relative; left:3px; width:100px; height:50px'>"
      "<div id=box style='position:absolute; right:0; top:10px; width:20px; height:20px'></div>"
      "</div></div></body></html>");
  EXPECT_EQ(border_box("outer"), "20,30 210x160");
  EXPECT_EQ(border_box("inner"), "28,75 100x50");
  EXPECT_EQ(border_box("box"), "108,85 20x20");
}

}  // namespace
