// The element entries of style, geometry, view operations, popups and
// states.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "tests/support/api_fixture.h"

namespace {

using dravin_test::api_page;

// Every box measured in pixels: the box's content is 40 x 20 inside a
// padding of 3, a border of 2 and a margin of 5, placed at (7, 11) of the
// document by its parent's padding.
const char* fixed_layout =
    "<html style='margin:0;padding:0'><body style='margin:0;padding:0'>"
    "<div id=outer style='margin:0;padding:11px 0 0 7px;border:0;width:200px;height:100px'>"
    "<div id=box style='box-sizing:content-box;margin:5px;border:2px solid black;padding:3px;width:40px;height:20px'>"
    "</div></div></body></html>";

dv_rect location(api_page& p, DV_HELEMENT e, uint32_t flags) {
  dv_rect r{-99, -99, -99, -99};
  EXPECT_EQ(p.api->api_get_element_location(e, &r, flags), DV_OK) << std::hex << flags;
  return r;
}

std::string text(const dv_rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

TEST(ApiElementView, LocationTable) {
  api_page p(fixed_layout);
  p.v->commit_updates(false);
  const DV_HELEMENT box = p.find("#box");
  // The box's content origin in the document: the parent's padding, then
  // the box's margin, border and padding.
  const int dx = 7 + 5 + 2 + 3, dy = 11 + 5 + 2 + 3;
  struct row {
    uint32_t flags;
    int l, t, r, b;
    const char* why;
  } rows[] = {
      {0x00, dx, dy, dx + 40, dy + 20, "content box, window space: right and bottom exclusive"},
      {0x02, 0, 0, 40, 20, "content box in the element's own space"},
      {0x12, -3, -3, 43, 23, "padding box"},
      {0x22, -5, -5, 45, 25, "border box: 50 by 30"},
      {0x32, -10, -10, 50, 30, "margin box"},
      {0x42, 0, 0, 40, 20, "0x40 is the content box"},
      {0x72, 0, 0, 40, 20, "0x70 too"},
      {0x05, 0, 0, 40, 20, "a space of 5 or more is the element's own"},
      {0x0F, 0, 0, 40, 20, "as is 15"},
      {0x01, dx, dy, dx + 40, dy + 20, "document space"},
      {0x04, dx, dy, dx + 40, dy + 20, "view space: the document at the view's origin"},
      {0x21, dx - 5, dy - 5, dx + 45, dy + 25, "border box in the document"},
  };
  for (const row& r : rows) EXPECT_EQ(text(location(p, box, r.flags)), text(dv_rect{r.l, r.t, r.r, r.b})) << r.why;
  // Window space on a page without popups is the document's, less the root's place.
  EXPECT_EQ(text(location(p, box, 0x20)), text(location(p, box, 0x21)));
  // For the root, at the window's origin, the window space is its own.
  EXPECT_EQ(text(location(p, p.root(), 0x00)), text(location(p, p.root(), 0x02)));
  EXPECT_EQ(location(p, p.root(), 0x00).left, 0);
  dv_rect r{};
  EXPECT_EQ(p.api->api_get_element_location(0x1FFFFFu, nullptr, 0), DV_BAD_PARAMETER) << "the pointer first";
  EXPECT_EQ(p.api->api_get_element_location(0x1FFFFFu, &r, 0), DV_BAD_HANDLE);
}

TEST(ApiElementView, RuntimeStyleRows) {
  api_page p("<html><body><p id=p style='color:blue'>x</p></body></html>");
  const DV_HELEMENT e = p.find("#p");
  auto get = [&](const char* name) {
    std::u16string got;
    EXPECT_EQ(p.api->api_get_style_attribute(e, name, dravin_test::wide_into, &got), DV_OK) << name;
    return dravin_test::utf8(got);
  };
  struct row {
    const char* name;
    const dv_wchar* value;
    int32_t code;
    const char* read;
    const char* read_back;
    const char* why;
  } rows[] = {
      {"width", u"33px", DV_OK, "width", "33px|", "a run-time property"},
      {"var(--gap)", u"4px", DV_OK, "--gap", "4px|", "var() sets the custom property between the parentheses"},
      {"var(--bad)", u"}{", DV_BAD_PARAMETER, "--bad", "|", "a value that is no CSS value sets nothing"},
      {"width", nullptr, DV_OK, "width", "|", "a null value removes the property"},
      {"no-such-property", u"1px", DV_OK, "no-such-property", "|", "an unknown name changes nothing"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(p.api->api_set_style_attribute(e, r.name, r.value), r.code) << r.why;
    EXPECT_EQ(get(r.read), r.read_back) << r.why;
  }
  EXPECT_EQ(p.api->api_set_style_attribute(e, "height", u"7px"), DV_OK);
  EXPECT_EQ(get("height"), "7px|");
  // A null name drops the whole run-time style; nothing there is no error.
  EXPECT_EQ(p.api->api_set_style_attribute(e, nullptr, nullptr), DV_OK);
  EXPECT_EQ(get("height"), "|");
  EXPECT_EQ(p.api->api_set_style_attribute(e, nullptr, nullptr), DV_OK);
  EXPECT_EQ(p.api->api_get_style_attribute(e, "width", nullptr, nullptr), DV_BAD_PARAMETER);
}

TEST(ApiElementView, StateMasks) {
  api_page p("<html><body><p id=p>x</p></body></html>");
  const DV_HELEMENT e = p.find("#p");
  html::element* el = p.element(e);
  const uint32_t current = 0x20, checked = 0x40, expanded = 0x200;
  struct row {
    uint32_t set, clear;
    uint32_t on, off;
    const char* why;
  } rows[] = {
      {current | checked, 0, current | checked, 0, "set"},
      {expanded, expanded, 0, expanded, "a bit in both ends cleared: clearing runs after setting"},
      {0, checked, current, checked, "clear"},
      {0, 0, current, checked, "both masks 0 change nothing"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(p.api->api_set_element_state(e, r.set, r.clear, 1), DV_OK) << r.why;
    uint32_t s = 0;
    EXPECT_EQ(p.api->api_get_element_state(e, &s), DV_OK) << r.why;
    EXPECT_EQ(s & r.on, r.on) << r.why;
    EXPECT_EQ(s & r.off, 0u) << r.why;
  }
  // The high half is out of reach: set there alone, the low word is what it was.
  uint32_t before = 0, after = 0;
  p.api->api_get_element_state(e, &before);
  el->set_state(p.v, html::ui_state(uint64_t(1) << 35));
  p.api->api_get_element_state(e, &after);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(el->get_state().high & 0x8);
  EXPECT_EQ(p.api->api_get_element_state(0x1FFFFFu, nullptr), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_get_element_state(0x1FFFFFu, &after), DV_BAD_HANDLE);
  // Without a view the bits are set on the calling thread.
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("p", nullptr, &loose), DV_OK);
  EXPECT_EQ(p.api->api_set_element_state(loose, checked, 0, 0), DV_OK);
  p.api->api_get_element_state(loose, &after);
  EXPECT_EQ(after & checked, checked);
  p.api->api_unuse_element(loose);
}

TEST(ApiElementView, RefreshAreasAndPopups) {
  api_page p(fixed_layout);
  p.v->commit_updates(false);
  const DV_HELEMENT box = p.find("#box");
  using rect = gool::geom::rect_t<int>;
  struct row {
    dv_rect host;
    rect engine;
    const char* why;
  } rows[] = {
      {{0, 0, 0, 0}, rect(), "an empty area: the whole element"},
      {{0, 0, 1, 1}, rect(0, 0, 1, 1), "one pixel at the origin"},
      {{3, 4, 10, 20}, rect(3, 4, 10, 20), "right and bottom exclusive on both sides"},
      {{5, 5, 3, 9}, rect(), "inverted: the whole element"},
  };
  for (const row& r : rows) {
    p.v->repaint_areas.clear();
    EXPECT_EQ(p.api->api_refresh_element_area(box, r.host), DV_OK) << r.why;
    ASSERT_EQ(p.v->repaint_areas.size(), 1u) << r.why;
    const rect got = p.v->repaint_areas[0];
    EXPECT_EQ(got.p1.x, r.engine.p1.x) << r.why;
    EXPECT_EQ(got.p1.y, r.engine.p1.y) << r.why;
    EXPECT_EQ(got.p2.x, r.engine.p2.x) << r.why;
    EXPECT_EQ(got.p2.y, r.engine.p2.y) << r.why;
  }
  EXPECT_EQ(p.api->api_refresh_element_area(0x1FFFFFu, dv_rect{}), DV_BAD_HANDLE);

  // The placement goes to the view unchanged; at a point with the high half
  // forced to ones and the document as anchor.
  const DV_HELEMENT outer = p.find("#outer");
  EXPECT_EQ(p.api->api_show_popup(box, outer, DV_POPUP_BOTTOM_LEFT | (DV_POPUP_TOP_LEFT << 16)), DV_OK);
  EXPECT_EQ(p.api->api_show_popup_at(box, 30, 40, DV_POPUP_TOP_RIGHT), DV_OK);
  ASSERT_EQ(p.v->shown_popups.size(), 2u);
  EXPECT_EQ(p.v->shown_popups[0].anchor, p.element(outer));
  EXPECT_EQ(p.v->shown_popups[0].rq.placement, uint32_t(DV_POPUP_BOTTOM_LEFT | (DV_POPUP_TOP_LEFT << 16)));
  EXPECT_EQ(p.v->shown_popups[0].rq.mode, html::POPUP_MODE_POPUP);
  EXPECT_EQ(p.v->shown_popups[1].anchor, p.v->doc());
  EXPECT_EQ(p.v->shown_popups[1].rq.placement, 0xFFFF0000u | DV_POPUP_TOP_RIGHT);
  EXPECT_EQ(p.v->shown_popups[1].rq.position.x, 30);
  EXPECT_EQ(p.v->shown_popups[1].rq.position.y, 40);
  EXPECT_EQ(p.api->api_show_popup(box, 0x1FFFFFu, 0), DV_BAD_HANDLE) << "the anchor is checked";
  EXPECT_EQ(p.api->api_show_popup(0x1FFFFFu, box, 0), DV_BAD_HANDLE);
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("p", nullptr, &loose), DV_OK);
  EXPECT_EQ(p.api->api_show_popup(loose, box, 0), DV_NO_VIEW) << "a popup without a document";
  EXPECT_EQ(p.api->api_hide_popup(loose), DV_NO_VIEW);
  p.api->api_unuse_element(loose);

  // Hiding: nothing shown as a popup around the element gives -1; inside an
  // element shown as a popup (it carries the "popup" bit) the search finds it.
  EXPECT_EQ(p.api->api_hide_popup(box), DV_NOT_HANDLED);
  p.element(outer)->set_state(p.v, html::ui_state(html::STATE_POPUP));
  EXPECT_EQ(p.api->api_hide_popup(box), DV_OK);
}

TEST(ApiElementView, WindowsCaptureAndUpdates) {
  api_page p(fixed_layout);
  const DV_HELEMENT box = p.find("#box");
  DV_HWINDOW w = nullptr;
  EXPECT_EQ(p.api->api_get_element_hwnd(box, &w, 0), DV_OK);
  EXPECT_EQ(w, p.w) << "an element of the view's document is shown by the view's window";
  w = nullptr;
  EXPECT_EQ(p.api->api_get_element_hwnd(box, &w, 1), DV_OK);
  EXPECT_EQ(w, p.w);
  EXPECT_EQ(p.api->api_get_element_hwnd(box, nullptr, 0), DV_BAD_PARAMETER);
  EXPECT_EQ(p.api->api_set_capture(box), DV_OK);
  EXPECT_EQ(p.v->get_capture(), p.element(box));
  EXPECT_EQ(p.api->api_release_capture(box), DV_OK);
  EXPECT_EQ(p.v->get_capture(), nullptr);
  EXPECT_EQ(p.api->api_update_element(box, 1), DV_OK);
  EXPECT_EQ(p.api->api_scroll_to_view(box, DV_SCROLL_TO_START | DV_SCROLL_SMOOTH), DV_OK);
  DV_HELEMENT loose = 0;
  ASSERT_EQ(p.api->api_create_element("p", nullptr, &loose), DV_OK);
  struct row {
    int32_t got, expected;
    const char* why;
  } rows[] = {
      {p.api->api_update_element(loose, 0), DV_BAD_WINDOW, "update without a view"},
      {p.api->api_set_capture(loose), DV_BAD_WINDOW, "capture without a view"},
      {p.api->api_scroll_to_view(loose, 0), DV_NO_VIEW, "scroll without a view"},
      {p.api->api_get_element_hwnd(loose, &w, 0), DV_NO_VIEW, "no document"},
      {p.api->api_get_style_attribute(loose, "width", dravin_test::wide_into, nullptr), DV_NO_VIEW, "style"},
  };
  for (const row& r : rows) EXPECT_EQ(r.got, r.expected) << r.why;
  p.api->api_unuse_element(loose);
}

}  // namespace
