// The built-in page template: its fillable parts, and its layout by page
// parity (the footer's side, the page frame's margins, a frame width that
// stays the same on both parities so that turning pages never repaginates).
#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_resources.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "tests/support/view_painting.h"

namespace {

struct PageTemplate : ::testing::Test {
  tool::handle<html::headless_view> v;
  void SetUp() override {
    v = new html::headless_view(html::sizei(800, 1100));
    v->set_app(xgl::app_instance());
    ASSERT_GT(template_bytes().length, 0u);
    ASSERT_TRUE(v->load_document_bytes(template_bytes(), tool::string("dravin:default-page-template.htm")));
  }
  static tool::slice<uint8_t> template_bytes() { return gool::builtin_resource(u"default-page-template.htm"); }
  void TearDown() override { test::close_view_page(v.ptr()); }
  html::element* first(const char* selector) {
    return html::find_first(v, v->doc(), tool::ustring(tool::string(selector)).chars(), false, false);
  }
  void lay_out(const char* parity) {
    std::string text(reinterpret_cast<const char*>(template_bytes().start), template_bytes().length);
    const size_t at = text.find("page-parity=\"odd\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 17, std::string("page-parity=\"") + parity + "\"");
    ASSERT_TRUE(v->load_document_bytes(
        tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())),
        tool::string("dravin:default-page-template.htm")));
    v->doc()->layout_in_view(v, html::sizei(800, 1100));
  }
};

TEST_F(PageTemplate, HoldsTheFrameAndTheFillableParts) {
  html::element* root = v->doc();
  EXPECT_EQ(root->attributes.get(html::symbol_v(gool::symbol_of(tool::string("page-no")).id())), u"1");
  ASSERT_TRUE(first("pageframe"));
  EXPECT_EQ(first("pageframe")->element_count(), 0);
  struct row {
    const char* selector;
    const char* text;
  } rows[] = {{"header#document-url", "Header...."},
              {"footer", "Page  of "},
              {"footer > span#page-no", ""},
              {"footer > span#total-pages", ""}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.selector);
    html::element* e = first(r.selector);
    ASSERT_TRUE(e);
    EXPECT_EQ(tool::string(e->get_text()), tool::string(r.text));
  }
  EXPECT_FALSE(first("#document-title")) << "the default template shows no title";
}

TEST_F(PageTemplate, OddAndEvenPagesMirrorTheFooterAndTheMargins) {
  // The body's 8 px margin and 0.2in of padding (19.2 px), then 10pt
  // (13.3 px) or 20pt (26.7 px).
  struct row {
    const char* parity;
    int frame_left;
    bool footer_left;
  } rows[] = {{"odd", 40, true}, {"even", 53, false}};
  int widths[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const row& r = rows[i];
    SCOPED_TRACE(r.parity);
    lay_out(r.parity);
    html::element* frame = first("pageframe");
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->view_pos(v).x, r.frame_left, 1);
    widths[i] = frame->ldata->dim.x;
    std::unique_ptr<test::xgl_surface> surface;
    test::paint_view(v.ptr(), surface, 800, 1100);
    surface->write_png(std::string("page_template_") + r.parity);
    EXPECT_EQ(surface->pixel(400, 1050).a, 255) << "the page is painted";
    // text-align codes: 1 left, 3 right.
    const html::style& footer = html::used_style_of(v, first("footer"));
    ASSERT_TRUE(footer.text_align.is_defined());
    EXPECT_EQ(footer.text_align.val(), r.footer_left ? 1 : 3);
  }
  EXPECT_EQ(widths[0], widths[1]);
  EXPECT_GT(widths[0], 700);
}

// The pager writes the parity on the root element before each page: the
// rules that read it restyle the footer and move the frame at once, both
// ways, without a new document.
TEST_F(PageTemplate, AParityWrittenAtRunTimeRestylesTheTemplate) {
  v->doc()->layout_in_view(v, html::sizei(800, 1100));
  const html::symbol_v parity(gool::symbol_of(tool::string("page-parity")).id());
  struct row {
    const char16_t* parity;
    int frame_left;
    int footer_align;  // 1 left, 3 right
  } rows[] = {{u"even", 53, 3}, {u"odd", 40, 1}, {u"even", 53, 3}};
  for (const row& r : rows) {
    SCOPED_TRACE(tool::string(tool::ustring(r.parity)).c_str());
    ASSERT_TRUE(html::set_attr(v->doc(), parity, tool::ustring(r.parity), v));
    v->flush_updates();
    v->doc()->layout_in_view(v, html::sizei(800, 1100));
    const html::style& footer = html::used_style_of(v, first("footer"));
    ASSERT_TRUE(footer.text_align.is_defined());
    EXPECT_EQ(footer.text_align.val(), r.footer_align);
    ASSERT_TRUE(first("pageframe"));
    EXPECT_NEAR(first("pageframe")->view_pos(v).x, r.frame_left, 1);
  }
}

}  // namespace
