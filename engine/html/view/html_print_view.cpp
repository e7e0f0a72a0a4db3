/*
 * Lets a document be laid out and drawn page by page without a window of its own. `cut_into_pages`
 * collects the page ranges, `select_page` copies one of them into the page filter, and the
 * paint-time tests then ask that filter whether an element, glyph run or background belongs to the
 * page. A cut therefore comes before a selection, and a selection before painting. While the
 * filter is not paginating, the text tests let everything through.
 */
#include "engine/html/view/html_print_view.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_flow.h"

namespace html {

print_view::print_view(view* parent_view, gool::application* app) {
  set_parent(parent_view);
  set_app(app);
  set_window_type(WINDOW_PRINT);
}

print_view::~print_view() = default;

sizei print_view::get_client_size() {
  if (!host) return client_size;
  // The shared null layout record counts as no layout, just like a null pointer, so its dimensions
  // are never reported as a size.
  if (!host->ldata || host->ldata.ptr() == element::null_layout_data()) return sizei();
  return host->ldata->dim;
}

uintptr_t print_view::get_hwnd() const {
  tool::handle<view> p(parent);
  return p ? p->get_hwnd() : 0;
}

void print_view::invalidate(const recti& r) {
  if (view* p = get_parent()) p->invalidate_area(recti());
}

int print_view::cut_into_pages(int page_height) {
  // The old ranges go first, so without a document the count is 0 and `select_page` refuses every
  // number.
  pages.clear();
  if (document* d = doc()) d->cut_into_pages(this, page_height, pages);
  return pages.size();
}

bool print_view::select_page(int n) {
  // Pages count from 1 but the array from 0: of 3 pages, n = 3 reads `pages[2]` and n = 4 is
  // refused.
  if (n < 1 || n > pages.size()) return false;
  page.paginating = true;
  page.page_no = uint32_t(n);
  page.range_top = pages[n - 1].start;
  page.range_bottom = pages[n - 1].end;
  return true;
}

bool print_view::exclude_from_paint(gool::graphics* gx, element* e) {
  if (view::exclude_from_paint(gx, e)) return true;
  if (!e || !e->ldata) return false;
  return page.excludes_element(e->ldata->first_page, e->ldata->last_page);
}

namespace {

// The line of the flow that holds the text position; null when none does.
const gool::tflow::text_line* line_at(const tflow::text_flow& flow, uint32_t pos) {
  for (const gool::tflow::text_line& l : flow.lines)
    if (pos >= l.start && pos < l.end) return &l;
  return nullptr;
}

}  // namespace

bool print_view::page_shows_glyph_run(const tflow::text_flow& flow, const gool::tflow::glyph_run& run,
                                      gool::geom::point_t<float> origin) const {
  if (!page.paginating) return true;
  // A run without a line is hidden here, while its background in `page_shows_run_background` falls
  // back to page 0 and is judged by its vertical range.
  if (run.line >= uint32_t(flow.lines.size())) return false;
  const gool::tflow::text_line& l = flow.lines[int(run.line)];
  return page.shows_glyph_line(l.page, origin.y, l.baseline, l.height);
}

bool print_view::page_shows_text_background(element* e, uint32_t pos, int top, int bottom) const {
  if (!page.paginating) return true;
  auto* flow = e ? dynamic_cast<tflow::text_flow*>(e->ldata.ptr()) : nullptr;
  const gool::tflow::text_line* l = flow ? line_at(*flow, pos) : nullptr;
  return page.shows_line(l ? l->page : 0, top, bottom);
}

bool print_view::page_shows_run_background(const tflow::text_flow& flow, const gool::tflow::glyph_run& run, int top,
                                           int bottom) const {
  if (!page.paginating) return true;
  const gool::tflow::text_line* l = run.line < uint32_t(flow.lines.size()) ? &flow.lines[int(run.line)] : nullptr;
  return page.shows_line(l ? l->page : 0, top, bottom);
}

}  // namespace html
