// The element under a point of the view, over a parsed page laid out by
// the engine: the document's blocks where they were placed, the lifted
// elements above them, and the capture element answering for the view.
#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_airborn.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

// In a 100 x 80 client area: a 10-pixel body margin, a red block 20 high
// holding a 30 x 10 inner box, then a green block 30 high.
const char* const page =
    "<html><body style='margin:10px'>"
    "<div id=red style='height:20px'><div id=inner style='width:30px; height:10px'></div></div>"
    "<div id=green style='height:30px'></div>"
    "</body></html>";

struct ViewHit : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;

  void SetUp() override {
    v->set_client_size(html::sizei(100, 80));
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->layout_document();
  }
  void TearDown() override {
    v->airborn_elements.clear();
    v->set_doc(nullptr);
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  html::element* at(int x, int y) { return v->find_element_at(html::pointi(x, y), true); }
};

TEST_F(ViewHit, TheDocumentFindsTheInnermostBoxAtItsPlace) {
  const struct {
    int x, y;
    const char* want;
    const char* why;
  } rows[] = {
      {15, 15, "inner", "inside the inner box, which lies inside red"},
      {50, 15, "red", "beside the inner box: its parent"},
      {10, 10, "inner", "the first pixel of the content"},
      {50, 30, "green", "red ends at y 30, green starts there"},
      {50, 59, "green", "green's last row"},
      {50, 70, nullptr, "below the blocks: the root fills the view"},
      {5, 5, nullptr, "in the body's margin"},
  };
  for (const auto& r : rows) EXPECT_EQ(at(r.x, r.y), r.want ? el(r.want) : doc.ptr()) << r.why;
}

// A lifted element drawn by the view lies above the document where the view shows
// it; one of another kind is shown elsewhere and is not hit here.
TEST_F(ViewHit, LiftedElementsLieAboveTheDocument) {
  html::element* inner = el("inner");
  inner->airborn = new html::airborn_ctx;
  inner->airborn->pos = html::pointi(60, 50);
  v->airborn_elements.push(inner);
  EXPECT_EQ(at(65, 55), el("inner")) << "over green, the lifted box wins";
  EXPECT_EQ(at(55, 55), el("green")) << "beside the lifted box the document answers";
  inner->airborn->kind = html::AIRBORN_VIEW_WINDOW;
  EXPECT_EQ(at(65, 55), el("green"));
}

// While an element holds the capture, the document is not asked: points
// outside the capture element answer the capture element itself.
TEST_F(ViewHit, TheCaptureElementAnswersForTheView) {
  v->set_capture(el("red"));
  EXPECT_EQ(at(15, 15), el("inner")) << "inside the capture element its content is hit";
  EXPECT_EQ(at(50, 40), el("red")) << "over green";
  EXPECT_EQ(at(5, 75), el("red")) << "in the margin";
  v->set_capture(nullptr);
  EXPECT_EQ(at(50, 40), el("green"));
}

TEST_F(ViewHit, WithoutADocumentNothingIsHit) {
  v->set_doc(nullptr);
  EXPECT_EQ(v->find_element_at(html::pointi(15, 15), true), nullptr);
}

}  // namespace
