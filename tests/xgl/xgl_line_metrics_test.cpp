// The height and baseline of a line of `line-height: normal` from the
// face's own metrics, against what headless Chromium measures for the same
// paragraph (the numbers in the table): the horizontal header's ascent and
// descent, or the typographic ones where the face's OS/2 table asks for
// them, each rounded, with the line gap shared out around them.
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
    const dravin_test::dom_fixture names;
    tool::handle<html::headless_view> v = new html::headless_view(html::sizei(300, 100));
    v->set_app(xgl::app_instance());
    tool::handle<html::document> doc =
        dravin_test::parse("<html><body style='margin:0'><p id=a style=\"margin:0; line-height:normal; font: " +
                               std::to_string(r.size) + "px '" + r.family + "'\">Hxg</p></body></html>",
                           v, "file:///test.htm");
    v->set_doc(doc);
    test::xgl_surface surface(300, 100);
    v->graphics = surface.gfx;
    v->paint(nullptr, false);
    v->graphics = nullptr;
    html::element* a = doc->find_by_id(tool::ustring(u"a"));
    ASSERT_TRUE(a && a->layout_type() == html::flow_text);
    const html::tflow::text_flow& flow = static_cast<html::text_block*>(a)->get_flow(v);
    ASSERT_EQ(flow.lines.size(), 1);
    EXPECT_EQ(int(flow.lines[0].height), r.height);
    EXPECT_EQ(int(flow.lines[0].baseline), r.baseline);
    v->destroy_window();
  }
}

}  // namespace
