// Pagination of elements: each element decides from its place, its size
// and its page-break values whether it lies on the current page, must
// start the next one, or is split among its children.
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

// The page-break threshold of `value` percent of a page `length` high.
int threshold(int length, int value) { return int(int64_t(length) * value / 100); }

int children_paginate(view* v, element* e, gool::geom::range_t<int> page, gool::geom::range_t<int>& breaks, int& placed,
                      int n) {
  tool::array<tool::handle<element>> kids;
  e->collect_children_with_pseudo(kids);
  int k = 0;
  for (int i = 0; i < kids.size(); ++i) k += kids[i]->paginate(v, page, breaks, placed, n);
  return k;
}

}  // namespace

element::page_fit element::fit_page(view* v, gool::geom::range_t<int> page, gool::geom::range_t<int>& breaks,
                                    int placed, bool starting_at_end_is_below, gool::geom::range_t<int>& box) {
  const style& s = used_style_of(v, this);
  gool::geom::rect_t<int> r = margin_box(v);
  r += view_position(v);
  box = gool::geom::range_t<int>(r.p1.y, r.p2.y);
  if (box.end < page.start) return page_fit::above;
  if (starting_at_end_is_below ? box.start >= page.end : box.start > page.end) return page_fit::below;
  const int len = page.length();
  if (s.page_break_before.is_defined()) {
    const int b = s.page_break_before._v;
    if (box.start > page.start && b >= 0 && box.start - page.start > threshold(len, b) && placed > 0) {
      range_union(breaks, box);
      return page_fit::next_page;
    }
  }
  if (s.page_break_inside.is_defined() && box.length() <= len && box.end >= page.end && s.page_break_inside._v == 100 &&
      placed > 0) {
    breaks.start = tool::min(breaks.start, box.start);
    return page_fit::kept_together;
  }
  if (box.start < page.start || box.end > page.end) return page_fit::crossing;
  if (s.page_break_after.is_defined()) {
    const int a = s.page_break_after._v;
    if (a >= 0 && box.end - page.start > threshold(len, a)) breaks.start = tool::min(breaks.start, box.end);
  }
  return page_fit::whole;
}

int element::paginate(view* v, gool::geom::range_t<int> page, gool::geom::range_t<int>& breaks, int& placed, int n) {
  layout_data* d = ldata.ptr();
  if (!d || d == null_layout_data()) return 0;
  gool::geom::range_t<int> box;
  switch (fit_page(v, page, breaks, placed, false, box)) {
    case page_fit::below: d->first_page = d->last_page = 0; return 0;
    case page_fit::whole: {
      const int k = children_paginate(v, this, page, breaks, placed, n);
      d->first_page = d->last_page = page16(n);
      placed += k;
      return 1;
    }
    case page_fit::crossing: {
      // A table row is not sliced: one that starts on this page and fits a
      // page moves whole to the next one (only a row taller than a page is
      // cut among its cells' lines).
      if (is_table_row() && box.start > page.start && box.length() <= page.length()) {
        breaks.start = tool::min(breaks.start, box.start);
        return 0;
      }
      if (d->first_page == 0) d->first_page = page16(n);
      const int k = children_paginate(v, this, page, breaks, placed, n);
      if (k != 0) d->last_page = page16(n);
      placed += k;
      return k;
    }
    default: return 0;
  }
}

void element::cut_into_pages(view* v, int page_height, tool::array<gool::geom::range_t<int>>& pages) {
  pages.clear();
  if (page_height < 1) return;
  reset_pagination(v);
  gool::geom::rect_t<int> r = margin_box(v);
  r += view_position(v);
  for (int from = r.p1.y, n = 1; from < r.p2.y; ++n) {
    const int to = from + page_height;
    // An empty break range at the page's end: what must leave the page
    // lowers its start.
    gool::geom::range_t<int> breaks(to, to);
    int placed = 0;
    paginate(v, gool::geom::range_t<int>(from, to), breaks, placed, n);
    // A page always moves on, even when what broke it starts at its top.
    const int next = breaks.start > from && breaks.start < to ? breaks.start : to;
    pages.push(gool::geom::range_t<int>(from, next));
    from = next;
  }
}

void element::reset_pagination(view* v) {
  layout_data* d = ldata.ptr();
  if (d && d != null_layout_data()) d->first_page = d->last_page = 0;
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (int i = 0; i < kids.size(); ++i) kids[i]->reset_pagination(v);
}

}  // namespace html
