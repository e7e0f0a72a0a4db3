// Placing a popup element beside its anchor in a headless view: the
// attributes, the position, the events and the overflow tooltip's cover.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

const char* const page =
    "<html><body style='margin:0'>"
    "<div id=a style='margin:50px; width:100px; height:20px'>anchor</div>"
    "<div id=tip role=overflow-tooltip style='width:100px; height:20px; border:2px solid; padding:3px'>t</div>"
    "<div id=menu style='width:80px; height:40px'>m</div>"
    "</body></html>";

struct ViewPopupPlace : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  void SetUp() override {
    v->set_client_size(html::sizei(400, 300));
    v->work_area = html::recti(0, 0, 400, 300);
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override { v->set_doc(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  std::string attr(html::element* e, const char* name) {
    return std::string(tool::to_utf8(html::ctl::get_attr_string(e, tool::make_slice(name))).c_str());
  }
  int posted(uint32_t code) {
    int n = 0;
    for (const auto& e : v->posted)
      if (auto* b = dynamic_cast<html::event_behavior*>(e.ptr()); b && (b->cmd() & 0xFFF) == code) ++n;
    return n;
  }
  html::recti place(html::element* popup, uint32_t code, bool suppress = false) {
    popup->state.set_popup(true);
    html::view::popup_place_state st;
    st.placement = code;
    st.suppress = suppress;
    return v->place_popup(popup, el("a"), st);
  }
};

TEST_F(ViewPopupPlace, TheOverflowTooltipCoversTheAnchorsContent) {
  const html::recti r = place(el("tip"), 7);
  EXPECT_EQ(r, html::recti(45, 45, 155, 75));  // 110 x 30, five pixels up and left of (50, 50)
  EXPECT_EQ(attr(el("tip"), "hpos"), "");      // a corner code writes no sides
  EXPECT_EQ(attr(el("tip"), "popup-attachment"), "");
  EXPECT_EQ(el("tip")->box_pos_in(v, html::SPACE_VIEW), r);
}

TEST_F(ViewPopupPlace, ASideWritesItsAttributesAndTellsTheDocument) {
  const html::recti r = place(el("menu"), 18);
  EXPECT_EQ(r, html::recti(50, 70, 130, 110));
  EXPECT_EQ(attr(el("menu"), "hpos"), "at-left");
  EXPECT_EQ(attr(el("menu"), "vpos"), "at-bottom");
  EXPECT_EQ(attr(el("menu"), "popup-attachment"), "bottom-left");
  EXPECT_EQ(el("menu")->box_pos_in(v, html::SPACE_VIEW), r);
  EXPECT_EQ(posted(html::EVENT_POPUP_READY), 1);
}

TEST_F(ViewPopupPlace, SuppressRaisesNothingButStillPlaces) {
  const html::recti r = place(el("menu"), 8, true);
  EXPECT_EQ(r, html::recti(50, 10, 130, 50));
  EXPECT_EQ(attr(el("menu"), "vpos"), "at-top");
  EXPECT_EQ(posted(html::EVENT_POPUP_READY), 0);
}

TEST_F(ViewPopupPlace, AnUnknownCodePlacesNothing) {
  dravin_test::report_recorder reports;
  EXPECT_EQ(place(el("menu"), 19), html::recti());
  EXPECT_EQ(attr(el("menu"), "hpos"), "");
  EXPECT_EQ(posted(html::EVENT_POPUP_READY), 0);
}

}  // namespace
