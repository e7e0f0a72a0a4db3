#include "engine/html/dom/html_document_pagination.h"

#include "engine/html/dom/html_document.h"

namespace html {

namespace {

// The layout descendants of the document, counted without recursion (a
// chain of 10^4 nested elements is an ordinary page).
int64_t layout_descendants(const tool::array<tool::handle<element>>& top) {
  int64_t n = 0;
  tool::array<tool::handle<element>> stack;
  for (const tool::handle<element>& k : top) stack.push(k);
  while (stack.size()) {
    const tool::handle<element> e = stack.pop();
    ++n;
    tool::array<tool::handle<element>> kids;
    e->collect_layout_children(kids);
    for (const tool::handle<element>& k : kids) stack.push(k);
  }
  return n;
}

}  // namespace

bool document_pagination::holds_too_many(const document* d) {
  if (!d) return false;
  int64_t n = 0;
  tool::array<const element*> stack;
  stack.push(d);
  while (stack.size()) {
    const element* e = stack.pop();
    if (++n > max_elements) return true;
    for (const tool::handle<node>& k : e->children)
      if (k && k->is_element()) stack.push(static_cast<const element*>(k.ptr()));
  }
  return false;
}

void document_pagination::start(view* v, document* d, int page_height) {
  ranges.clear();
  kids_.clear();
  doc_ = d;
  height_ = page_height;
  y_ = 0;
  steps_ = 0;
  done_ = false;
  // A page height below 1 would never move on.
  content_height_ = d && page_height >= 1 ? d->content_box().y : 0;
  if (!d) {
    done_ = true;
    return;
  }
  d->reset_pagination(v);
  d->collect_layout_children(kids_);
  elements_ = layout_descendants(kids_);
}

bool document_pagination::step(view* v) {
  if (done_) return true;
  ++steps_;
  auto length = [](const gool::geom::range_t<int>& r) { return r.start >= r.end ? 0 : r.end - r.start; };
  const int64_t per_page = elements_ > 0 ? elements_ : 1;
  int64_t spent = 0;
  const int h = height_;
  while (y_ < content_height_ && ranges.size() < document::max_pages) {
    if (spent > 0 && spent + per_page > visits_per_step) return false;
    spent += per_page;
    gool::geom::range_t<int> page(y_, y_ + h - 1);
    gool::geom::range_t<int> next(y_ + h, y_ + h);
    y_ += h;
    // The children's pagination reads a page as [start, end) and adds what
    // each of them placed to the counter.
    const gool::geom::range_t<int> offered(page.start, page.end + 1);
    int counter = 0;
    for (int i = 0; i < kids_.size(); ++i) kids_[i]->paginate(v, offered, next, counter, ranges.size() + 1);
    if (counter > 0 && length(next) < length(page)) {
      page.end = next.start;
      y_ = next.start;
    }
    ranges.push(page);
  }
  close();
  return true;
}

void document_pagination::stop() {
  if (done_) return;
  close();
}

void document_pagination::close() {
  if (ranges.size() == 0) ranges.push(gool::geom::range_t<int>(0, height_ - 1));
  kids_.clear();
  doc_ = nullptr;
  done_ = true;
}

}  // namespace html
