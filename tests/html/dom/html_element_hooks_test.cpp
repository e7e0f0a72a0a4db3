// The questions an element puts to its behaviors first (caret and
// selection rectangles, the behavior of a control type) and the ones it
// answers over its tree (backdrop, images, style export, DIP scale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_image.h"
#include "engine/html/behaviors/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;
using rect = gool::geom::rect_t<int>;

// A behavior of a control type that answers the caret or selection
// question with its rectangle, or not at all.
class answering : public html::ctl {
 public:
  answering(int type, bool caret, bool selection, rect r) : type(type), caret(caret), selection(selection), r(r) {}
  int get_ctl_type() const override { return type; }
  bool get_caret_rect(html::view&, element*, rect& out) override {
    if (caret) out = r;
    return caret;
  }
  bool get_selection_box(html::view&, element*, rect& out) override {
    if (selection) out = r;
    return selection;
  }
  int type;
  bool caret, selection;
  rect r;
};

class ElementHooks : public ::testing::Test {
 public:
  void SetUp() override {
    v->set_client_size(html::sizei(200, 200));
    doc = dravin_test::parse(
        "<div id=top style='width:11px'><p id=a style='width:12px'>a</p><p id=b style='width:13px'>b</p></div>"
        "<div id=tinted style='background-color:rgba(0,0,0,0.5)'><span id=inside>x</span></div>",
        v);
    v->set_doc(doc);
    v->root_doc = doc;
    v->layout_document();
  }
  void TearDown() override { v->set_doc(nullptr); }
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // Gives the element's own style record an image named `url`.
  void give(const char* id, bool foreground, const char* url) {
    html::style& s = const_cast<html::style&>(html::used_style_of(v, el(id)));
    html::image_layer& layer = foreground ? s.foreground : s.background;
    layer.image = html::image_ref(new html::image_rec(tool::string(url)), nullptr);
    layer.image.rec->img = new gool::bitmap({1, 1}, true, true);
  }

  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
};

// Chain order: the first behavior that answers wins; none answering is
// false with the rectangle untouched.
TEST_F(ElementHooks, CaretAndSelectionRectanglesAskTheChain) {
  element* e = el("a");
  rect out(1, 1, 2, 2);
  EXPECT_FALSE(e->get_caret_rect(v, out));
  EXPECT_EQ(out, rect(1, 1, 2, 2));
  ASSERT_TRUE(e->append_behavior(v, new answering(5, false, true, rect(0, 0, 4, 4))));
  ASSERT_TRUE(e->append_behavior(v, new answering(7, true, true, rect(3, 3, 9, 9))));
  EXPECT_TRUE(e->get_caret_rect(v, out));
  EXPECT_EQ(out, rect(3, 3, 9, 9)) << "the second behavior is the first to answer the caret";
  EXPECT_TRUE(e->get_selection_rect(v, out));
  EXPECT_EQ(out, rect(0, 0, 4, 4)) << "the first answers the selection";

  EXPECT_EQ(e->find_behavior_by_type(7)->get_ctl_type(), 7);
  EXPECT_EQ(e->find_behavior_by_type(9, 5)->get_ctl_type(), 5) << "the second code";
  EXPECT_EQ(e->find_behavior_by_type(9), nullptr);
  EXPECT_EQ(el("b")->find_behavior_by_type(5), nullptr);
}

TEST_F(ElementHooks, BackdropIsTransparentWithoutBackgroundColours) {
  // A tree of its own, where nothing paints a background.
  tool::handle<element> root = new element(html::tag_id(html::tag::T_DIV));
  tool::handle<element> leaf = new element(html::tag_id(html::tag::T_SPAN));
  root->append_child(leaf, nullptr);
  EXPECT_TRUE(leaf->is_backdrop_transparent(v));
  EXPECT_FALSE(el("inside")->is_backdrop_transparent(v)) << "a half-transparent ancestor paints";
  EXPECT_FALSE(el("tinted")->is_backdrop_transparent(v));
}

// Each element's foreground image, then its background image, then its
// children's, in document order.
TEST_F(ElementHooks, ImagesForegroundFirstThenTheChildren) {
  give("top", false, "top-back");
  give("top", true, "top-fore");
  give("a", false, "a-back");
  give("b", true, "b-fore");
  std::vector<std::string> seen;
  el("top")->collect_images(v, [&](const tool::string& url, gool::image* img) {
    EXPECT_NE(img, nullptr);
    seen.push_back(std::string(url.c_str()));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"top-fore", "top-back", "a-back", "b-fore"}));
}

TEST_F(ElementHooks, StyleExportAndDipScale) {
  tool::value out;
  EXPECT_TRUE(el("a")->get_style_value(v, out));
  EXPECT_TRUE(out.is_map()) << "a map from property name to value";
  const gool::geom::size_t<int> ppi = v->get_ppi();
  const gool::geom::size_t<float> scale = el("a")->pixels_per_dip();
  EXPECT_FLOAT_EQ(scale.x, float(ppi.x) / 96.0f);
  EXPECT_FLOAT_EQ(scale.y, float(ppi.y) / 96.0f);
  tool::handle<element> loose = new element(html::tag_id(html::tag::T_DIV));
  EXPECT_FLOAT_EQ(loose->pixels_per_dip().x, 1.0f) << "no view";
}

}  // namespace
