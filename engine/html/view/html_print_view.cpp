#include "engine/html/view/html_print_view.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"

namespace html {

print_view::print_view(view* parent_view, gool::application* app) {
  set_parent(parent_view);
  set_app(app);
  set_window_type(WINDOW_PRINT);
}

print_view::~print_view() = default;

sizei print_view::get_client_size() {
  if (!host) return client_size;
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
  pages.clear();
  if (document* d = doc()) d->cut_into_pages(this, page_height, pages);
  return pages.size();
}

bool print_view::select_page(int n) {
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

} // namespace html
