// Lines of text blocks as headless Chromium lays out the same paragraphs
// (the numbers in the tables): the height and baseline of a line of
// `line-height: normal` from the face's own metrics (the horizontal
// header's ascent and descent, or the typographic ones where the face's
// OS/2 table asks for them, each rounded, with the line gap shared out
// around them), and where a narrow paragraph breaks its words.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/xgl_surface.h"

namespace {

// A paragraph laid out in a headless view, its flow at hand.
struct laid_out {
  const dravin_test::dom_fixture names;
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(300, 200));
  tool::handle<html::document> doc;
  test::xgl_surface surface{300, 200};
  explicit laid_out(const std::string& paragraph) {
    v->set_app(xgl::app_instance());
    doc = dravin_test::parse("<html><body style='margin:0'>" + paragraph + "</body></html>", v, "file:///test.htm");
    v->set_doc(doc);
    v->graphics = surface.gfx;
    v->paint(nullptr, false);
    v->graphics = nullptr;
  }
  ~laid_out() { v->destroy_window(); }
  const html::tflow::text_flow* flow() {
    html::element* a = doc->find_by_id(tool::ustring(u"a"));
    if (!a || a->layout_type() != html::flow_text) return nullptr;
    return &static_cast<html::text_block*>(a)->get_flow(v);
  }
};

// Words that hold together in a 120 px paragraph of 16 px DejaVu Sans:
// Chromium breaks each only at its spaces.
TEST(LineMetrics, NarrowParagraphsBreakWhereChromiumDoes) {
  struct row {
    const char* text;
    int lines;  // Chromium's
  } rows[] = {
      {"www.example.com", 1},    {"3.14159265358979", 1}, {"see www.example.com now", 3},
      {"pi is 3.14159 exactly", 2}, {"well-known words", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    laid_out page(std::string("<p id=a style=\"margin:0; width:120px; font: 16px 'DejaVu Sans'\">") + r.text + "</p>");
    const html::tflow::text_flow* flow = page.flow();
    ASSERT_TRUE(flow);
    EXPECT_EQ(int(flow->lines.size()), r.lines);
  }
}

TEST(LineMetrics, NormalLinesAsChromiumMeasuresThem) {
  struct row {
    const char* family;
    int size, height, baseline;  // Chromium's line height and baseline
  } rows[] = {
      {"DejaVu Math TeX Gyre", 12, 14, 11}, {"DejaVu Math TeX Gyre", 16, 19, 14},
      {"DejaVu Math TeX Gyre", 24, 29, 21}, {"Liberation Serif", 13, 16, 12},
      {"Liberation Serif", 16, 18, 14},     {"Liberation Serif", 24, 27, 21},
      {"Liberation Sans", 12, 14, 11},      {"Liberation Sans", 24, 28, 22},
      {"DejaVu Sans", 16, 19, 15},          {"DejaVu Sans", 20, 24, 19},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.family) + " " + std::to_string(r.size) + "px");
    tool::handle<xgl::font> f =
        xgl::app_instance()->make_font(tool::ustring(tool::string(r.family)), 16, 400, false, 1, nullptr);
    if (!f || f->family_name() != tool::ustring(tool::string(r.family))) GTEST_SKIP() << r.family << " is missing";
    laid_out page("<p id=a style=\"margin:0; line-height:normal; font: " + std::to_string(r.size) + "px '" +
                  r.family + "'\">Hxg</p>");
    const html::tflow::text_flow* flow = page.flow();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->lines.size(), 1);
    EXPECT_EQ(int(flow->lines[0].height), r.height);
    EXPECT_EQ(int(flow->lines[0].baseline), r.baseline);
  }
}

}  // namespace
