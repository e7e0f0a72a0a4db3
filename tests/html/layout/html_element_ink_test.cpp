// What an element reaches beyond its border box: the area its painting may
// touch, the area that answers the mouse, and where its foreground image
// is drawn, each on a hand-made record of a 100 x 50 box at the origin.
#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_image_rec.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::keyword;
using dravin_test::len;
using dravin_test::own_style;
using rect = gool::geom::rect_t<int>;

// Builds a parent with one child, gives the child a style and a layout record by hand, and
// compares the rectangles the element computes from them with worked-out edges. The dom member
// must stay first, because list and e are initialized from it. Each row starts from fresh(),
// changes one or two inputs through s or the record, and then asks for the areas, so rows stay
// independent of their order.
struct InkTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* list = dom.el("list");
  html::element* e = dom.el("e");
  html::style* s = nullptr;
  InkTest() {
    list->append_child(e, nullptr);
    own_style(list).display = 3;
    list->ensure_layout(&v);
    list->ldata->dim = {300, 300};
    fresh();
  }
  // A new used style for e, with a fresh record of a 100 x 50 box.
  void fresh() {
    // The pointer is taken again on each call, since own_style gives e another style and a pointer
    // kept from before would change the wrong one.
    s = &own_style(e);
    s->display = 3;
    e->ensure_layout(&v);
    // The record outlives a change of style, so its size, margins, borders and paddings are put
    // back by hand. The size is needed too: ensure_layout is not relied on to set it.
    html::layout_data& d = *e->ldata;
    d.dim = {100, 50};
    d.margin = {};
    d.outer_border = {};
    d.outer_padding = {};
  }
  // Style 1 is what makes the outline count. With style 0 the same width leaves both areas at the
  // border box, as a later row checks.
  void outline(const char* width, const char* offset) {
    s->outline_style = 1;
    s->outline_width = len(width);
    s->outline_offset = len(offset);
  }
  void shadow(const char* x, const char* y, const char* blur, const char* spread) {
    tool::handle<html::shadow_def> sh = new html::shadow_def;
    sh->offset_x = len(x);
    sh->offset_y = len(y);
    sh->blur = len(blur);
    sh->spread = len(spread);
    // The new shadow takes over the current head before it becomes the head itself. In the other
    // order the earlier shadows would be lost.
    sh->next = s->box_shadow;
    s->box_shadow = sh;
  }
};

TEST_F(InkTest, InkAndHitAreas) {
  struct row {
    const char* why;
    // A plain function pointer, so the lambdas in the table cannot capture and get the fixture as
    // their argument.
    void (*setup)(InkTest&);
    rect ink, hit;
  };
  // Rectangles are written as left, top, right, bottom edges. An outline of 2 with offset 3
  // reaches 33 + 2 * 3 = 39 for ink, giving -39 and 100 + 39 = 139, and 4 + 2 * 3 = 10 for the
  // mouse.
  const row rows[] = {
      {"a plain box: its border box", [](InkTest&) {}, {0, 0, 100, 50}, {0, 0, 100, 50}},
      {"outline 2 at offset 0: 30 + 3 for ink, 1 + 3 for the mouse",
       [](InkTest& t) { t.outline("2px", "0px"); },
       {-33, -33, 133, 83},
       {-4, -4, 104, 54}},
      {"an outline offset counts twice",
       [](InkTest& t) { t.outline("2px", "3px"); },
       {-39, -39, 139, 89},
       {-10, -10, 110, 60}},
      {"an outline shift widens the ink and moves the hit area",
       [](InkTest& t) {
         t.outline("2px", "0px");
         // The ink grows by 5 on both sides, from -33 to -38 and from 133 to 138. The hit area
         // moves instead: its right edge goes from 104 to 109, while the left would be -4 + 5 = 1
         // but stays at 0, the edge of the border box.
         t.s->outline_shift_x = len("5px");
       },
       {-38, -33, 138, 83},
       {0, -4, 109, 54}},
      {"outline style 0 draws nothing",
       [](InkTest& t) {
         t.outline("2px", "0px");
         t.s->outline_style = 0;
       },
       {0, 0, 100, 50},
       {0, 0, 100, 50}},
      {"a shadow without blur or spread adds nothing",
       [](InkTest& t) { t.shadow("10px", "10px", "0px", "0px"); },
       {0, 0, 100, 50},
       {0, 0, 100, 50}},
      {"a blurred shadow: grown by the blur, moved by its offsets",
       [](InkTest& t) { t.shadow("10px", "0px", "4px", "0px"); },
       {0, -4, 114, 54},
       {0, 0, 100, 50}},
      {"a spread grows the shadow as the blur does",
       [](InkTest& t) { t.shadow("0px", "0px", "0px", "6px"); },
       {-6, -6, 106, 56},
       {0, 0, 100, 50}},
      {"negative margins widen the ink",
       [](InkTest& t) { t.e->ldata->margin.left = -5; },
       {-5, 0, 100, 50},
       {0, 0, 100, 50}},
      {"a margin-box clip paints the margins",
       [](InkTest& t) {
         // Margins alone do not widen the ink when positive. It is the clip code on the next line
         // that brings these 3 pixels in.
         t.e->ldata->margin = {3, 3, 3, 3};
         t.s->background.clip = html::BOX_MARGIN;
       },
       {-3, -3, 103, 53},
       {0, 0, 100, 50}},
      {"a list item keeps at least 10 pixels for its marker",
       [](InkTest& t) { t.s->display = 5; },
       {-10, 0, 100, 50},
       {0, 0, 100, 50}},
      {"the first non-zero width gives the marker room",
       [](InkTest& t) {
         t.s->display = 5;
         // The width comes from the parent's record, not the item's own, and 40 replaces the
         // minimum of 10 instead of adding to it.
         t.list->ldata->outer_padding.left = 40;
       },
       {-40, 0, 100, 50},
       {0, 0, 100, 50}},
      {"right to left, the marker room is on the right",
       [](InkTest& t) {
         t.s->display = 5;
         t.e->state.set_rtl(true);
       },
       {0, 0, 110, 50},
       {0, 0, 100, 50}},
      {"a hit margin replaces the outline's reach",
       [](InkTest& t) {
         t.outline("2px", "0px");
         // Index 0 is the left side and index 3 the bottom, so the hit area is -3 on the left and
         // 50 + 4 = 54 below. The sides left unset get no reach from the outline, while the ink
         // keeps its full 33.
         t.s->hit_margin[0] = len("3px");
         t.s->hit_margin[3] = len("4px");
       },
       {-33, -33, 133, 83},
       {-3, 0, 100, 54}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    fresh();
    // The direction and the parent's padding live outside e's style and record, so fresh() does
    // not clear them. Left over, they would shift the marker room of later rows.
    e->state.set_rtl(false);
    list->ldata->outer_padding = {};
    r.setup(*this);
    EXPECT_EQ(e->ink_rect(&v, html::SPACE_OWN), r.ink);
    EXPECT_EQ(e->place_rect(&v, html::SPACE_OWN), r.hit);
  }
}

// Without a layout record there is nothing to paint or hit.
TEST_F(InkTest, NoRecordNoArea) {
  // The shared empty record stands for an element that was never laid out.
  e->ldata = html::element::null_layout_data();
  EXPECT_TRUE(e->ink_rect(&v, html::SPACE_OWN).empty());
  EXPECT_TRUE(e->place_rect(&v, html::SPACE_OWN).empty());
}

// The box becomes a 100 x 100 square after the base constructor has made it 100 x 50. These tests
// do not call fresh(), which would undo that.
struct ForegroundTest : InkTest {
  html::image_layer layer;
  ForegroundTest() { e->ldata->dim = {100, 100}; }
  void picture(int w, int h) {
    layer.image = html::image_ref(new html::image_rec(), nullptr);
    layer.image.rec->img = new gool::bitmap({w, h}, true, true);
  }
};

// Lengths as the rows write them: "" unset, a keyword by name, else CSS.
html::length_v size_of(const char* text) {
  const std::string t(text);
  if (t == "cover") return keyword(html::LK_COVER);
  if (t == "contain") return keyword(html::LK_CONTAIN);
  if (t == "auto") return keyword(html::LK_AUTO);
  return len(text);
}

TEST_F(ForegroundTest, SizedPlacedAndCut) {
  struct row {
    int w, h;
    const char *width, *height, *left, *top;
    int repeat;
    rect expected;
    const char* why;
  };
  // For a 200 x 100 image, contain scales by 100 / 200 to 100 x 50, and cover by 100 / 100 to 200
  // x 100, which runs past the box and is not trimmed. A repeat stretches the area to the box
  // along its axis and keeps the other axis at the tile's place and size, such as 7 to 7 + 25 =
  // 32.
  const row rows[] = {
      {200, 100, "", "", "", "", 0, {0, 0, 200, 100}, "no size: the image's own"},
      {200, 100, "contain", "contain", "", "", 0, {0, 0, 100, 50}, "contain: the wider side fits"},
      {200, 100, "cover", "cover", "", "", 0, {0, 0, 200, 100}, "cover: the shorter side fills"},
      {200, 100, "50px", "auto", "", "", 0, {0, 0, 50, 25}, "a width alone: the height by the aspect"},
      {200, 100, "auto", "10px", "", "", 0, {0, 0, 20, 10}, "a height alone: the width by the aspect"},
      {200, 100, "50px", "auto", "5px", "7px", 0, {5, 7, 55, 32}, "placed by left and top"},
      {200, 100, "50px", "auto", "", "7px", 2, {0, 7, 100, 32}, "repeat-x spans the box across"},
      {200, 100, "50px", "auto", "5px", "", 3, {5, 0, 55, 100}, "repeat-y spans the box down"},
      {200, 100, "50px", "auto", "", "", 1, {0, 0, 100, 100}, "any other repeat covers the box"},
      {0, 100, "50px", "auto", "", "", 0, {0, 0, 50, 50}, "a zero-width image sizes as a square"},
      {200, 0, "contain", "contain", "", "", 0, {0, 0, 100, 100}, "a zero-height image sizes as a square"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    picture(r.w, r.h);
    // Every field of the layer that a row names is written again, so nothing carries over from the
    // row before.
    layer.width = size_of(r.width);
    layer.height = size_of(r.height);
    layer.position[0] = size_of(r.left);
    layer.position[1] = size_of(r.top);
    layer.repeat = r.repeat;
    EXPECT_EQ(e->foreground_area(&v, layer), r.expected);
  }
}

TEST_F(ForegroundTest, NoImageNoArea) {
  // The layer has no image yet, so this check has to come before picture() is called.
  EXPECT_TRUE(e->foreground_area(&v, layer).empty());
  // "ui-scale" follows the view's resolution: 20 pixels at 192 ppi are 40.
  dravin_test::pixel_view hi(192);
  picture(20, 10);
  layer.width = keyword(html::LK_UI_SCALE);
  layer.height = keyword(html::LK_UI_SCALE);
  EXPECT_EQ(e->foreground_area(&hi, layer), rect(0, 0, 40, 20));
}

}  // namespace
