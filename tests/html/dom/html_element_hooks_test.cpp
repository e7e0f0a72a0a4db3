// The questions an element puts to its behaviors first (caret and
// selection rectangles, the behavior of a control type) and the ones it
// answers over its tree (backdrop, images, style export, DIP scale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_behavior.h"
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

namespace {

// A behavior that logs the data questions it is asked (under its name) and
// answers them, values and the text input kind as it was told.
class data_log : public html::ctl {
 public:
  data_log(std::vector<std::string>& log, std::string name, bool takes = false)
      : html::ctl(html::EVENT_GROUP_DATA), log(log), name(std::move(name)), takes(takes) {}
  bool on_data_request(html::view&, element*, html::request*) override {
    log.push_back(name + " request");
    return takes;
  }
  bool on_data_arrived(html::view&, element*, html::request*) override {
    log.push_back(name + " arrived");
    return takes;
  }
  bool get_value(html::view&, element*, tool::value& out) override {
    if (!value.length()) return false;
    out = tool::value(value);
    return true;
  }
  bool set_value(html::view&, element*, const tool::value& val) override {
    if (!value.length()) return false;
    value = val.to_string();
    return true;
  }
  bool get_text_input_kind(element*, tool::ustring& out) override {
    if (!kind.length()) return false;
    out = kind;
    return true;
  }
  std::vector<std::string>& log;
  std::string name;
  bool takes;
  tool::ustring value;
  tool::ustring kind;
};

// The root's behaviors hear of a request first, the element's own last;
// only the element's own offer answers.
TEST_F(ElementHooks, DataRequestsAskTheRootFirst) {
  std::vector<std::string> log;
  ASSERT_TRUE(doc->append_behavior(v, new data_log(log, "doc", true)));
  ASSERT_TRUE(el("top")->append_behavior(v, new data_log(log, "top", true)));
  ASSERT_TRUE(el("a")->append_behavior(v, new data_log(log, "a")));
  tool::handle<html::request> rq = new html::request(tool::string("http://h/x.css"), html::REQUEST_STYLE);
  EXPECT_FALSE(el("a")->on_data_request(v, rq)) << "the parents' answers are not used";
  EXPECT_EQ(log, (std::vector<std::string>{"doc request", "top request", "a request"}));
  log.clear();
  EXPECT_TRUE(el("top")->on_data_request(v, rq));
  EXPECT_EQ(log, (std::vector<std::string>{"doc request", "top request"}));
  // The view's entry asks the destination the same way.
  log.clear();
  rq->dst = el("a");
  v->offer_request_to_destination(rq);
  EXPECT_EQ(log, (std::vector<std::string>{"doc request", "top request", "a request"}));
}

// Markup data become the first element's content once, however many of
// its ancestors hear of them and however often they arrive; each
// element's behaviors hear of them on the way up.
TEST_F(ElementHooks, MarkupDataAreAppliedOnce) {
  std::vector<std::string> log;
  ASSERT_TRUE(el("top")->append_behavior(v, new data_log(log, "top")));
  ASSERT_TRUE(el("a")->append_behavior(v, new data_log(log, "a", true)));
  tool::handle<html::request> rq = new html::request(tool::string("http://h/part.htm"), html::REQUEST_DOCUMENT);
  const char markup[] = "<b id=got>new</b>";
  rq->data.push(reinterpret_cast<const unsigned char*>(markup), uint32_t(sizeof(markup) - 1));
  EXPECT_FALSE(el("a")->on_data_arrived(v, rq));
  EXPECT_TRUE(rq->consumed);
  EXPECT_EQ(log, (std::vector<std::string>{"a arrived", "top arrived"}));
  ASSERT_NE(el("got"), nullptr);
  EXPECT_EQ(el("got")->parent_element(), el("a"));
  EXPECT_EQ(v->content, (std::vector<element*>{el("a")}));
  el("got")->set_text(tool::make_slice(u"edited"), v);
  el("a")->on_data_arrived(v, rq);
  EXPECT_EQ(el("got")->get_text(), tool::ustring(u"edited")) << "a second delivery leaves the content alone";
  EXPECT_EQ(v->content.size(), 1u);
  // Data of other types are not markup for the element.
  tool::handle<html::request> data = new html::request(tool::string("http://h/d.json"), html::REQUEST_DATA);
  data->data.push(reinterpret_cast<const unsigned char*>(markup), uint32_t(sizeof(markup) - 1));
  el("b")->on_data_arrived(v, data);
  EXPECT_EQ(el("b")->get_text(), tool::ustring(u"b"));
}

// Values go to the behaviors first; an INPUT without one answers its
// attribute as a string, any other element its own value.
TEST_F(ElementHooks, ValuesAreRoutedThroughTheView) {
  tool::handle<element> input = new element(html::tag_id(html::tag::T_INPUT));
  input->attributes.set(html::symbol_v(html::ATTR_VALUE), tool::ustring(u"12"));
  el("top")->append_child(input, v);
  tool::value out;
  ASSERT_TRUE(input->get_value_through_view(v, out, 0));
  EXPECT_TRUE(out.is_string());
  EXPECT_EQ(out.to_string(), tool::ustring(u"12"));
  std::vector<std::string> log;
  auto* b = new data_log(log, "input");
  b->value = u"behind";
  ASSERT_TRUE(input->append_behavior(v, b));
  ASSERT_TRUE(input->get_value_through_view(v, out, 0));
  EXPECT_EQ(out.to_string(), tool::ustring(u"behind"));
  EXPECT_TRUE(input->set_value_through_view(v, tool::value(tool::ustring(u"taken")), 0));
  EXPECT_EQ(b->value, tool::ustring(u"taken"));
  EXPECT_EQ(input->attributes.get(html::ATTR_VALUE), tool::ustring(u"12")) << "the behavior took it";
  // A paragraph without behaviors: its own value, its text; with the flag
  // its text is left out.
  ASSERT_TRUE(el("b")->get_value_through_view(v, out, 0));
  EXPECT_EQ(out.to_string(), tool::ustring(u"b"));
  EXPECT_FALSE(el("b")->get_value_through_view(v, out, 1));
  EXPECT_TRUE(el("b")->set_value_through_view(v, tool::value(tool::ustring(u"set")), 0));
  EXPECT_EQ(el("b")->get_text(), tool::ustring(u"set"));
  EXPECT_FALSE(el("a")->set_value_through_view(v, tool::value(tool::ustring(u"no")), 1));
  EXPECT_EQ(el("a")->get_text(), tool::ustring(u"a"));
}

TEST_F(ElementHooks, WindowAndTextInputKind) {
  EXPECT_EQ(doc->accept(v), static_cast<html::iwindow*>(v.ptr())) << "the root document's own view";
  EXPECT_EQ(el("a")->accept(v), nullptr) << "no window has it as its root";
  tool::ustring kind;
  EXPECT_FALSE(el("a")->get_text_input_kind(v, kind));
  std::vector<std::string> log;
  auto* quiet = new data_log(log, "quiet");
  auto* editor = new data_log(log, "editor");
  editor->kind = u"text|textMultiLine";
  ASSERT_TRUE(el("a")->append_behavior(v, quiet));
  ASSERT_TRUE(el("a")->append_behavior(v, editor));
  EXPECT_TRUE(el("a")->get_text_input_kind(v, kind));
  EXPECT_EQ(kind, tool::ustring(u"text|textMultiLine"));
}

}  // namespace
