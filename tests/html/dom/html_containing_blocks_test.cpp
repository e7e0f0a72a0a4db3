// The elements that contain and place an element, over a laid-out page:
// containing blocks by position kind, float and flow, placing parents, the
// popup root.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

const char* const page =
    "<html><body id=body>"
    "<div id=rel style='position:relative'>"
    "<div id=abs style='position:absolute'></div>"
    "<div id=fix style='position:fixed'></div>"
    "<div id=flt style='float:left'></div>"
    "<p id=para>text <b id=bold>x <i id=ital>y</i></b></p>"
    "</div>"
    "<div id=clip style='overflow:hidden'><div><div id=abs2 style='position:absolute'></div></div>"
    "<span id=stat>s</span></div>"
    "<table id=tab><tr id=row><td id=cell>c</td></tr></table>"
    "</body></html>";

class ContainingBlocks : public ::testing::Test {
 public:
  void SetUp() override {
    v->set_client_size(html::sizei(300, 300));
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->root_doc = doc;
    v->layout_document();
  }
  void TearDown() override { v->set_doc(nullptr); }
  element* el(const char* id) {
    if (std::string(id) == "#doc") return doc;
    std::string name(id);
    // "x^": the layout parent of x (a section or text block the engine made).
    if (name.back() == '^') return el(name.substr(0, name.size() - 1).c_str())->layout_parent();
    return doc->find_by_id(tool::ustring(tool::string(id)));
  }

  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
};

struct block_row {
  const char* id;
  const char* containing;  // containing_block
  const char* placing;     // placing_parent
  const char* why;
};

TEST_F(ContainingBlocks, ByPositionFloatAndFlow) {
  const block_row rows[] = {
      {"abs", "rel", "#doc", "absolute: the nearest positioned ancestor; drawn by the document's stacking context"},
      {"abs2", "#doc", "clip", "no positioned ancestor; a clipping ancestor is its stacking context"},
      {"fix", "#doc", "#doc", "fixed: the document"},
      {"flt", "rel", "rel", "a float: its formatting root (a positioned box roots one)"},
      {"para", "rel", "rel", "in flow: the layout parent"},
      {"ital", "para", "bold", "an inline inside a text block is passed over"},
      {"cell", "row^", "row^", "a table row is passed over: its row group"},
      {"stat", "stat^", "stat^", "an inline in the text block the engine made of the mixed content"},
  };
  for (const block_row& r : rows) {
    SCOPED_TRACE(r.id);
    ASSERT_TRUE(el(r.id));
    EXPECT_EQ(el(r.id)->containing_block(v), el(r.containing)) << r.why;
    EXPECT_EQ(el(r.id)->placing_parent(v), el(r.placing)) << r.why;
  }
}

TEST_F(ContainingBlocks, PopupsAndTheRoot) {
  EXPECT_EQ(doc->containing_block(v), nullptr) << "no parent";
  element* para = el("para");
  EXPECT_EQ(para->popup_root(), doc.ptr()) << "the view's root document";
  para->state.set_popup(true);
  EXPECT_EQ(para->containing_block(v), doc.ptr());
  EXPECT_EQ(para->placing_parent(v), doc.ptr());
  para->state.set_popup(false);
  // Without a view the element's own document answers.
  tool::handle<element> loose = new element(html::tag_id(html::tag::T_DIV));
  EXPECT_EQ(loose->popup_root(), nullptr);
}

}  // namespace
