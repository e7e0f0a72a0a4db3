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

// The element's margin box's vertical range in document pixels, as the
// pagination of elements reads it.
gool::geom::range_t<int> pagination_box_range(view* v, element* e) {
  gool::geom::rect_t<int> r = e->margin_box(v);
  r += e->view_position(v);
  return gool::geom::range_t<int>(r.p1.y, r.p2.y);
}

bool pagination_range_empty(const gool::geom::range_t<int>& r) { return r.end <= r.start; }

}  // namespace

void document_pagination::find_repeating_tables(view* v) {
  tables_.clear();
  tool::array<tool::handle<element>> stack;
  for (const tool::handle<element>& k : kids_) stack.push(k);
  while (stack.size()) {
    const tool::handle<element> e = stack.pop();
    tool::array<tool::handle<element>> kids;
    e->collect_layout_children(kids);
    if (e->is_table()) {
      repeating_table t;
      t.table = pagination_box_range(v, e);
      bool head = false, foot = false;
      for (const tool::handle<element>& k : kids) {
        if (!head && k->tag.val() == tag::T_THEAD) {
          t.head = pagination_box_range(v, k);
          head = true;
        }
        if (!foot && k->tag.val() == tag::T_TFOOT) {
          t.foot = pagination_box_range(v, k);
          foot = true;
        }
      }
      if (head || foot) tables_.push(t);
    }
    for (const tool::handle<element>& k : kids) stack.push(k);
  }
}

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
  bands.clear();
  tables_.clear();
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
  find_repeating_tables(v);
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
    // The heads of the tables this page continues, then the feet of those
    // it will not end; either shortens the page.
    page_bands pb;
    tool::array<int> footed;
    int head = 0, foot = 0;
    for (const repeating_table& t : tables_)
      if (!pagination_range_empty(t.head) && t.table.start < y_ && t.table.end > y_ && t.head.end <= y_ &&
          2 * (head + t.head.length()) <= h) {
        pb.heads.push(t.head);
        head += t.head.length();
      }
    for (int i = 0; i < tables_.size(); ++i) {
      const repeating_table& t = tables_[i];
      const int end = y_ + h - head - foot;
      if (!pagination_range_empty(t.foot) && t.table.start < end && t.foot.end > end && t.foot.start >= y_ &&
          2 * (head + foot + t.foot.length()) <= h) {
        footed.push(i);
        foot += t.foot.length();
      }
    }
    const int room = h - head - foot;
    gool::geom::range_t<int> page(y_, y_ + room - 1);
    gool::geom::range_t<int> next(y_ + room, y_ + room);
    y_ += room;
    // The children's pagination reads a page as [start, end) and adds what
    // each of them placed to the counter.
    const gool::geom::range_t<int> offered(page.start, page.end + 1);
    int counter = 0;
    line_blocks_.clear();
    document_pagination* const outer = paging_;
    paging_ = this;
    for (int i = 0; i < kids_.size(); ++i) kids_[i]->paginate(v, offered, next, counter, ranges.size() + 1);
    paging_ = outer;
    if (counter > 0 && length(next) < length(page)) {
      y_ = next.start;
      // Lines beside the one that broke the page (in the other cells of a
      // row taller than a page) may cross the break: the page reaches down
      // to their foot, and the next page starts at the break, where those
      // lines are not drawn again (each is drawn on its own page only).
      int lowest = next.start;
      for (element* b : line_blocks_) lowest = tool::max(lowest, b->page_overhang(v, next.start, ranges.size() + 1));
      page.end = lowest;
    }
    // A foot repeats where its table still goes on past the page's end.
    for (int i : footed)
      if (tables_[i].table.start < y_ && tables_[i].foot.start >= y_) pb.feet.push(tables_[i].foot);
    ranges.push(page);
    bands.push(pb);
  }
  close();
  return true;
}

document_pagination* document_pagination::paging_ = nullptr;

void document_pagination::note_lines_placed(element* block) {
  if (paging_) paging_->line_blocks_.push(block);
}

void document_pagination::stop() {
  if (done_) return;
  close();
}

void document_pagination::close() {
  if (ranges.size() == 0) ranges.push(gool::geom::range_t<int>(0, height_ - 1));
  while (bands.size() < ranges.size()) bands.push(page_bands());
  kids_.clear();
  tables_.clear();
  line_blocks_.clear();
  doc_ = nullptr;
  done_ = true;
}

}  // namespace html
