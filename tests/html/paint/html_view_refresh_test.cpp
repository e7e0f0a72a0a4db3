// Refreshing element areas over a laid-out page in the headless view: the
// rectangles its window (or a popup window) is asked to repaint.
#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_window.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"

namespace {

using html::recti;

// A 30 pixel spacer, then an outlined block indented by 10, a clipping
// block 10 high holding a taller one, and a block whose parent is shown
// in a popup window of its own; last, at 100, a relative block holding an
// absolute box placed 50 lower and 20 in.
const char* const page =
    "<html><body style='margin:0'>"
    "<div style='height:30px'></div>"
    "<div id=outlined style='margin-left:10px; height:20px; outline: 2px solid rgb(255,0,0)'></div>"
    "<div id=clip style='overflow:hidden; height:10px'><div id=tall style='height:50px'></div></div>"
    "<div id=popup style='height:40px'><div style='height:5px'></div><div id=inside style='height:8px'></div></div>"
    "<div id=gone style='display:none'><div id=under style='height:5px'></div></div>"
    "<div style='position:relative; height:10px'><div id=abs style='position:absolute; left:20px; top:50px; "
    "width:10px; height:10px'><div id=in_abs style='height:4px'></div></div></div>"
    "</body></html>";

// A view that shows the element "popup" in a popup window of its own.
class popup_view : public html::headless_view {
 public:
  popup_view() : html::headless_view(html::sizei(100, 200)) { window = new html::popup(html::WINDOW_POPUP); }
  html::iwindow* popup_window_of(html::element* e) override {
    if (e && e == popup_root) return window;
    return html::headless_view::popup_window_of(e);
  }
  tool::handle<html::popup> window;
  html::element* popup_root = nullptr;
};

struct ViewRefresh : ::testing::Test {
  tool::handle<popup_view> v = new popup_view;
  tool::handle<html::document> doc;

  void SetUp() override {
    doc = dravin_test::parse(page, v);
    v->set_doc(doc);
    v->layout_document();
    v->update_visibility(tool::int_v(1));
    v->invalidations.clear();
    v->take_invalid_area();
  }
  void TearDown() override { v->set_doc(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // What one refresh invalidated in the view.
  recti refreshed(const char* id, recti r = recti()) {
    v->take_invalid_area();
    v->refresh_area(el(id), r);
    return v->take_invalid_area();
  }
};

TEST_F(ViewRefresh, Rectangles) {
  struct row {
    const char* id;
    recti area;
    recti want;
    const char* why;
  } rows[] = {
      {"outlined", recti(), recti(8, 28, 102, 52), "an empty area: the box with its outline, in the view"},
      {"outlined", recti(1, 2, 5, 6), recti(8, 28, 102, 52), "the outline of an element on the way widens the area"},
      {"tall", recti(), recti(0, 50, 100, 60), "a clipping ancestor cuts the child's box"},
      {"tall", recti(0, 20, 10, 30), recti(), "an area wholly clipped away refreshes nothing"},
      {"under", recti(), recti(), "an element under one that is not displayed"},
      {"abs", recti(), recti(20, 150, 30, 160), "an absolute box where its containing block places it"},
      {"in_abs", recti(), recti(20, 150, 30, 154), "and what it holds"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(refreshed(r.id, r.area), r.want);
  }
}

// An element shown in a popup window refreshes that window, in the
// popup's coordinates; the view's own window is left alone.
TEST_F(ViewRefresh, PopupWindowsTakeTheirOwn) {
  v->popup_root = el("popup");
  EXPECT_EQ(refreshed("inside", recti(0, 0, 4, 4)), recti());
  EXPECT_EQ(v->window->take_invalid_area(), recti(0, 5, 4, 9));
}

// A transformed ancestor, or a back end that redraws everything, makes it
// the whole window.
TEST_F(ViewRefresh, WholeWindow) {
  html::element* clip = el("clip");
  tool::handle<html::style> turned = new html::style(*clip->c_style);
  turned->transforms = new html::transforms;
  turned->transforms->items.push(nullptr);
  const tool::handle<html::style> was = clip->c_style;
  clip->c_style = turned;
  EXPECT_EQ(refreshed("tall", recti(0, 0, 2, 2)), recti(0, 0, 100, 200));
  clip->c_style = was;

  struct whole_view : popup_view {
    bool redraws_whole_window() override { return true; }
  };
  tool::handle<whole_view> w = new whole_view;
  tool::handle<html::document> d = dravin_test::parse(page, w);
  w->set_doc(d);
  w->layout_document();
  w->update_visibility(tool::int_v(1));
  w->take_invalid_area();
  w->refresh_area(d->find_by_id(tool::ustring(u"tall")), recti(0, 0, 2, 2));
  EXPECT_EQ(w->take_invalid_area(), recti(0, 0, 100, 200));
  w->set_doc(nullptr);
}

// Nothing is refreshed in a hidden window or once the view closes.
TEST_F(ViewRefresh, HiddenAndClosing) {
  v->show_window(html::WINDOW_HIDDEN);
  v->update_visibility(tool::int_v());
  EXPECT_EQ(refreshed("outlined"), recti());
  v->show_window(html::WINDOW_SHOWN);
  v->update_visibility(tool::int_v());
  EXPECT_EQ(refreshed("outlined"), recti(8, 28, 102, 52));
  v->closing = 1;
  EXPECT_EQ(refreshed("outlined"), recti());
  v->closing = tool::int_v();
}

// A popup window that draws into a surface of its own.
class surface_popup : public html::popup {
 public:
  surface_popup() : html::popup(html::WINDOW_POPUP) {}
  gool::graphics* get_graphics() override { return surface.ptr(); }
  tool::handle<gool::graphics> surface = new dravin_test::recording_graphics;
};

// The drawing surface of the window that shows an element: the view's for
// the document's elements, the popup window's for those it shows, with the
// element's place from that window's root; none where the window has none.
TEST_F(ViewRefresh, WindowGraphicsOfTheWindowShowingTheElement) {
  tool::handle<gool::graphics> view_surface = new dravin_test::recording_graphics;
  tool::handle<surface_popup> drawing = new surface_popup;
  const html::pointi untouched(-7, -7);
  struct row {
    const char* why;
    const char* id;
    bool popup_draws;  // the popup window has a surface of its own
    bool view_draws;
    const char* want;  // "view", "popup" or "none"
    html::pointi offset;
  } rows[] = {
      {"the document's element: the view's, from the document", "outlined", false, true, "view", {10, 30}},
      {"inside the popup: the popup's, from its root", "inside", true, true, "popup", {0, 5}},
      {"the popup's root itself", "popup", true, true, "popup", {0, 0}},
      {"a popup window without a surface", "inside", false, true, "none", untouched},
      {"a view without a surface", "outlined", false, false, "none", untouched},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    v->popup_root = el("popup");
    v->window = r.popup_draws ? static_cast<html::popup*>(drawing.ptr()) : new html::popup(html::WINDOW_POPUP);
    v->graphics = r.view_draws ? view_surface : tool::handle<gool::graphics>();
    html::pointi offset = untouched;
    gool::graphics* got = el(r.id)->window_graphics(v, offset);
    const std::string which = got == nullptr                  ? "none"
                              : got == view_surface.ptr()     ? "view"
                              : got == drawing->surface.ptr() ? "popup"
                                                              : "other";
    EXPECT_EQ(which, r.want);
    EXPECT_EQ(offset, r.offset);
  }
  v->graphics = nullptr;
}

}  // namespace
