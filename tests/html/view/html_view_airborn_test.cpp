// Lifted (airborne) elements on a headless view whose popup windows are
// records in memory: the declared size and its negative sides, the kinds
// the modes give, the alignment, the painting order, the window a lifted
// element takes once it leaves its container, and putting it back.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_airborn.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/markup_support.h"

namespace {

using html::element;
using html::pointi;
using html::sizei;

class lift_view : public html::headless_view {
 public:
  pointi get_client_position() override { return client_origin; }
  pointi client_origin;
};

// A 400 x 300 view; the container #c spans 300 x 200 at (0, 0) and holds
// the 100 x 20 box #e that is lifted.
struct Airborne : ::testing::Test {
  tool::handle<lift_view> v = new lift_view;
  tool::handle<html::document> doc;
  void SetUp() override {
    v->set_client_size(sizei(400, 300));
    v->work_area = html::recti(0, 0, 400, 300);
    doc = dravin_test::parse(
        "<html><body style='margin:0'><div id=c style='width:300px; height:200px'>"
        "<div id=e style='width:100px; height:20px'>lifted</div>"
        "<div id=f style='width:50px; height:20px'>other</div></div></body></html>",
        v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override {
    v->popups.clear();
    v->airborn_elements.clear();
    v->set_doc(nullptr);
  }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  html::airborn_ctx* ctx() { return el("e")->airborn(); }
};

TEST_F(Airborne, DeclaredSizesAndTheirNegativeSides) {
  const struct {
    pointi at;
    sizei size;
    pointi want_pos;
    sizei want_size;
    const char* why;
  } rows[] = {
      {pointi(500, 40), sizei(-200, 100), pointi(301, 40), sizei(200, 100), "the right edge at 500"},
      {pointi(10, 90), sizei(50, -30), pointi(10, 61), sizei(50, 30), "the bottom edge at 90"},
      {pointi(5, 5), sizei(0, 0), pointi(5, 5), sizei(300, 150), "empty sides take 300 x 150"},
      {pointi(5, 5), sizei(-1, 0), pointi(5, 5), sizei(1, 150), "a width of -1 is one pixel ending at 5"},
  };
  for (const auto& r : rows) {
    v->set_airborn(el("e"), r.at, &r.size, 5, 0);
    ASSERT_TRUE(ctx()) << r.why;
    EXPECT_EQ(ctx()->pos, r.want_pos) << r.why;
    EXPECT_EQ(ctx()->dim_x.val(), r.want_size.x) << r.why;
    EXPECT_EQ(ctx()->dim_y.val(), r.want_size.y) << r.why;
  }
  // Without a size the declared one stays.
  v->set_airborn(el("e"), pointi(7, 7), nullptr, 5, 0);
  EXPECT_EQ(ctx()->dim_x.val(), 1);
}

TEST_F(Airborne, ModesGiveKindsAndScreenPositions) {
  v->client_origin = pointi(1000, 500);
  const struct {
    int mode;
    html::airborn_kind kind;
    pointi pos;
  } rows[] = {
      {5, html::AIRBORN_IN_FLOW, pointi(10, 20)},
      {3, html::AIRBORN_SCREEN, pointi(1010, 520)},
      {4, html::AIRBORN_SCREEN, pointi(1010, 520)},
      {2, html::AIRBORN_VIEW_WINDOW, pointi(10, 20)},
  };
  for (const auto& r : rows) {
    v->set_airborn(el("e"), pointi(10, 20), nullptr, r.mode, 0);
    EXPECT_EQ(ctx()->kind, r.kind) << r.mode;
    EXPECT_EQ(ctx()->pos, r.pos) << r.mode;
  }
  // A mode no kind answers keeps the kind.
  v->set_airborn(el("e"), pointi(10, 20), nullptr, 9, 0);
  EXPECT_EQ(ctx()->kind, html::AIRBORN_VIEW_WINDOW);
}

TEST_F(Airborne, TheAlignmentPointLandsOnThePosition) {
  const struct {
    int alignment;
    pointi want;
  } rows[] = {
      {0, pointi(200, 100)}, {7, pointi(200, 100)}, {5, pointi(150, 90)}, {3, pointi(100, 80)}, {8, pointi(150, 100)},
  };
  for (const auto& r : rows) {
    v->set_airborn(el("e"), pointi(200, 100), nullptr, 5, r.alignment);
    EXPECT_EQ(ctx()->pos, r.want) << r.alignment;
  }
}

TEST_F(Airborne, TheNewestLiftIsPaintedLast) {
  v->set_airborn(el("e"), pointi(0, 0), nullptr, 5, 0);
  v->set_airborn(el("f"), pointi(0, 0), nullptr, 5, 0);
  ASSERT_EQ(v->airborn_elements.size(), 2);
  EXPECT_EQ(v->airborn_elements[1].ptr(), el("f"));
  v->set_airborn(el("e"), pointi(3, 3), nullptr, 5, 0);
  ASSERT_EQ(v->airborn_elements.size(), 2) << "each element once";
  EXPECT_EQ(v->airborn_elements[1].ptr(), el("e"));
}

// Mode 1 is painted by the view while it fits inside its container; out of
// it the element gets a window of its own, back inside the window closes.
TEST_F(Airborne, LeavingTheContainerOpensAWindow) {
  const sizei size(100, 20);
  v->set_airborn(el("e"), pointi(20, 20), &size, 1, 0);
  EXPECT_EQ(ctx()->kind, html::AIRBORN_IN_VIEW);
  EXPECT_FALSE(el("e")->state.is_popup());
  EXPECT_EQ(v->popups.size(), 0);
  v->set_airborn(el("e"), pointi(250, 20), &size, 1, 0);
  EXPECT_TRUE(el("e")->state.is_popup()) << "it sticks out of the 300-pixel container";
  EXPECT_EQ(v->popups.size(), 1);
  // Moved while in its window: the same window.
  v->set_airborn(el("e"), pointi(260, 20), &size, 1, 0);
  EXPECT_EQ(v->popups.size(), 1);
  EXPECT_EQ(v->popup_windows_made, 1);
  v->set_airborn(el("e"), pointi(20, 20), &size, 1, 0);
  EXPECT_FALSE(el("e")->state.is_popup());
  EXPECT_EQ(ctx()->kind, html::AIRBORN_IN_VIEW);
  EXPECT_EQ(v->popups.size(), 0);
}

TEST_F(Airborne, PuttingBackDropsTheRecordAndTheWindow) {
  v->set_airborn(el("e"), pointi(20, 20), nullptr, 2, 0);
  EXPECT_TRUE(el("e")->state.is_popup());
  v->set_airborn(el("f"), pointi(0, 0), nullptr, 1, 0);
  v->clear_airborn(el("e"));
  EXPECT_EQ(el("e")->airborn(), nullptr);
  EXPECT_FALSE(el("e")->state.is_popup());
  EXPECT_EQ(v->popups.size(), 0);
  ASSERT_EQ(v->airborn_elements.size(), 1);
  EXPECT_EQ(v->airborn_elements[0].ptr(), el("f"));
}

}  // namespace
