// html::print_view_t and html::print_view: a view that hosts the document
// being printed but owns no window. Its user (the pager) lays it out and
// paints it page by page into graphics it supplies, telling the view which
// page is being drawn.
//
// print_view_t<V> makes a window-less view out of a view class V: what a
// window would do (animation steps, window updates, cursors, window
// states) does nothing; updates and idle turns go to the parent view (the
// view of the window that hosts the pager), whose idle step later lets the
// print view run its own pending work; popups, the pointer position,
// window timers and the active state are refused (reported as the
// assertion "false"; the answer is false or nothing). Pictures are decoded
// on the view's thread as their data arrive, never posted to a later turn
// a window-less view would not run.
//
// print_view adds the page: the graphics of the page, the element whose
// laid-out size is the view's client size, and the page being drawn
// (html::print_page). Its page filter leaves out the elements whose layout
// recorded pages that do not include the page being drawn. A repaint asked
// of it repaints the parent view's whole client area, and it answers the
// parent view's native window.
//
// Everything runs on the UI thread of the parent view.
#pragma once

#include <cstdint>

#include "engine/gool/gool_graphics.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/paint/html_print_page.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_handle.h"

namespace html {

template <class V> class print_view_t : public V {
 public:
  bool is_print_view() override { return true; }

  // Nothing that a window does.
  void on_animation_timer() override {}
  bool request_animation_frame() override { return false; }
  void update_window() override {}
  void set_cursor(gool::cursor* c) override {}
  bool show_window(int state) override { return false; }

  // Updates are the parent view's to run.
  void add_to_update(element* e, update_kind kind) override {
    if (view* p = this->get_parent()) p->add_to_update(e, kind);
  }
  void request_update(element* e, update_kind kind) override {
    if (view* p = this->get_parent()) p->request_update(e, kind);
  }
  bool absorb_change(element* e, uint32_t mask) override {
    view* p = this->get_parent();
    return p ? p->absorb_change(e, mask) : true;
  }
  element* popup_owner_of(element* popup) override { return nullptr; }
  // Loads through the view's own pump, which applies its requester rules
  // (a request names the document it is made for), and waits for the
  // answer; true when data arrived.
  bool request_now(request* rq, bool wait) override {
    rq->wait = true;
    this->offer_request_to_destination(rq);
    const bool finished = this->load_request(rq);
    rq->wait = wait;
    return finished && rq->succeeded && rq->data.size() > 0;
  }
  // Pictures are decoded as their data arrive: a view without a window
  // runs no posted functions of its own, so a picture decoded off its
  // thread would never reach the page.
  bool decodes_images_off_thread() override { return false; }
  tool::resource* script_host() override {
    view* p = this->get_parent();
    return p ? p->script_host() : nullptr;
  }

  // An idle turn is a task of the parent view: it runs this view's idle
  // step when the parent's own idle step gets to it.
  void schedule_idle() override {
    view* p = this->get_parent();
    if (!p) return;
    tool::handle<view> self = this;
    p->post_functor([self]() { self->process_idle(); });
  }

  // Refused: a view without a window shows no popups, has no pointer, no
  // window timers and is never the active window.
  bool update_popup_of(element* e, bool keep_focus) override {
    TOOL_ASSERT(false);
    return false;
  }
  bool get_cursor_pos(gool::geom::point_t<int>& out) override {
    TOOL_ASSERT(false);
    return false;
  }
  void set_window_timer(uint32_t uid, uint32_t ms, uint32_t* platform_state) override { TOOL_ASSERT(false); }
  bool is_window_active() override {
    TOOL_ASSERT(false);
    return false;
  }
};

class print_view : public print_view_t<view> {
 public:
  // A print view over the parent view (the view of the window that hosts
  // the pager), made by the application `app`.
  print_view(view* parent_view, gool::application* app);
  ~print_view() override;

  // The graphics of the page being drawn: what get_graphics answers.
  tool::handle<gool::graphics> page_graphics;
  // The element whose laid-out size is the view's client size.
  tool::handle<element> host;
  // The page being drawn (paginating, page_no, page range); the page
  // filter applies only while paginating.
  print_page page;
  // The vertical ranges of the pages the document was cut into.
  tool::array<gool::geom::range_t<int>> pages;
  // The element whose behavior uses this view (the pager's element), held
  // weakly: the element owns the behavior, which owns the view.
  void set_owner(element* e) { owner_ = e; }
  element* owner() const { return owner_.ptr(); }

  // Cuts the laid-out document into pages `page_height` high
  // (element::cut_into_pages on the root): its elements and lines record
  // their pages. Answers the number of pages; 0 without a document.
  int cut_into_pages(int page_height);
  // Draws page n (from 1) of the cut from now on: the page filter is set
  // to its number and range. False, the filter untouched, for a page the
  // cut does not have.
  bool select_page(int n);

  gool::graphics* get_graphics() override { return page_graphics.ptr(); }
  // The host's laid-out size, (0, 0) before its layout; without a host the
  // size the view was given (on_size, the page of its user).
  sizei get_client_size() override;
  uintptr_t get_hwnd() const override;

  // Any repaint is the parent view's whole client area.
  void invalidate(const recti& r) override;
  using view::refresh;
  void invalidate_area(const recti& r) override { invalidate(r); }
  void refresh_area(element* e, const recti& area) override { invalidate(recti()); }

  // The base test, then the pages the element's layout recorded.
  bool exclude_from_paint(gool::graphics* gx, element* e) override;

  // The page filter of the text operations, for the back ends' print
  // views; each answers true while not paginating.
  // - A glyph run shows when its line carries no page or this page, and
  //   the whole line (from the run's baseline origin less the line's
  //   baseline offset, the line's height down) lies inside the page's
  //   range; a run of no line of the flow never shows.
  bool page_shows_glyph_run(const tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                            gool::geom::point_t<float> origin) const;
  // - A text background shows when the line of the element's flow at the
  //   text position carries no page or this page (no line: no page), and
  //   its vertical range lies inside the page's range.
  bool page_shows_text_background(element* e, uint32_t pos, int top, int bottom) const;
  // - A run's inline background, alike with the run's own line.
  bool page_shows_run_background(const tflow::text_flow& flow, const gool::tflow::glyph_run& run, int top,
                                 int bottom) const;

 private:
  tool::weak_handle<element> owner_;
};

}  // namespace html
