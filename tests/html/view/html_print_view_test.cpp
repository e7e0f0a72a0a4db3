// The window-less print view: what it answers in place of a window, what it
// hands to the view of the window that hosts it, and its page filter read
// from the elements' layout records.
#include "engine/html/view/html_print_view.h"

#include <gtest/gtest.h>

#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_functor.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

struct print_setup {
  dravin_test::dom_fixture dom;
  tool::handle<html::headless_view> parent = new html::headless_view(html::sizei(640, 480));
  tool::handle<html::print_view> pv = new html::print_view(parent, nullptr);
  ~print_setup() { parent->destroy_window(); }
};

// With pages recorded the element is painted on them only; without a
// record the filter never leaves it out.
TEST(PrintView, PageFilterReadsTheLayoutRecord) {
  print_setup s;
  html::element* e = s.dom.el("e");
  e->ldata = new html::layout_data;
  struct row {
    uint16_t first, last;
    uint32_t page;
    bool excluded;
    const char* why;
  } rows[] = {
      {2, 3, 1, true, "before its pages"},
      {2, 3, 2, false, "on its first page"},
      {2, 3, 4, true, "after its pages"},
      {0, 0, 4, false, "no pages recorded"},
  };
  for (const row& r : rows) {
    e->ldata->first_page = r.first;
    e->ldata->last_page = r.last;
    s.pv->page.page_no = r.page;
    EXPECT_EQ(s.pv->exclude_from_paint(nullptr, e), r.excluded) << r.why;
  }
  // A plain view paints every element.
  EXPECT_FALSE(s.parent->exclude_from_paint(nullptr, e));
}

// No window: its size is the host's laid-out size, its native window the
// parent's, its window kind 0; what needs a window is refused and said so.
TEST(PrintView, AnswersInPlaceOfAWindow) {
  print_setup s;
  const uintptr_t h = s.parent->attach_window();
  EXPECT_TRUE(s.pv->is_print_view());
  EXPECT_EQ(s.pv->top_window_kind(), 0);
  EXPECT_EQ(s.pv->get_hwnd(), h);
  EXPECT_EQ(s.pv->get_client_size(), html::sizei(0, 0));  // no host yet
  s.pv->host = s.dom.el("host");
  s.pv->host->ldata = new html::layout_data;
  s.pv->host->ldata->dim = html::sizei(700, 2400);
  EXPECT_EQ(s.pv->get_client_size(), html::sizei(700, 2400));
  dravin_test::report_recorder rec;
  gool::geom::point_t<int> at;
  EXPECT_FALSE(s.pv->update_popup_of(s.pv->host, true));
  EXPECT_FALSE(s.pv->get_cursor_pos(at));
  EXPECT_FALSE(s.pv->is_window_active());
  s.pv->set_window_timer(7, 100, nullptr);
  EXPECT_EQ(rec.count("false"), 4u);
  EXPECT_FALSE(s.parent->has_timer(7));
}

// Updates, repaints and idle turns are the parent's: a repaint is the
// parent's whole client area, and the parent's idle work runs the print
// view's own pending tasks.
TEST(PrintView, ForwardsToTheParentView) {
  print_setup s;
  html::element* e = s.dom.el("e");
  s.pv->request_update(e, html::UPDATE_RESIZE);
  tool::array<html::headless_view::pending_update> ups = s.parent->take_updates();
  ASSERT_EQ(ups.size(), 1);
  EXPECT_EQ(ups[0].e.ptr(), e);
  EXPECT_EQ(ups[0].kind, int(html::UPDATE_RESIZE));

  s.parent->invalidations.clear();
  s.pv->invalidate(html::recti(10, 10, 20, 20));
  ASSERT_EQ(s.parent->invalidations.size(), 1);
  EXPECT_EQ(s.parent->invalidations[0], html::recti(0, 0, 640, 480));

  bool ran = false;
  s.pv->post_task(new tool::function_functor([&] {
                    ran = true;
                    return true;
                  }),
                  false);
  EXPECT_FALSE(ran);  // nothing runs before the parent's turn
  s.parent->pump();
  EXPECT_TRUE(ran);
}

}  // namespace
