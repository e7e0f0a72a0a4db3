#include "engine/html/behaviors/pager/html_page_content_box.h"

#include "engine/gool/gool_graphics.h"
#include "engine/html/behaviors/pager/html_pager.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_document_pagination.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_print_view.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

tool::handle<ctl_factory> content_box_factory;

// Restores the pager's `paginating` when the layout for a pagination ends,
// however it ends, unless a cut it started still runs (the cut's end
// restores it).
struct paginating_scope {
  pager_ctl* pager;
  ctl* before;
  paginating_scope(pager_ctl* p, ctl* box) : pager(p), before(p->paginating) { p->paginating = box; }
  ~paginating_scope() {
    if (!pager->pagination_running()) pager->paginating = before;
  }
};

// The links of the document's range [top, top + length) become links of
// the page where the range is drawn (`below` pixels down the area at
// `at`), each clipped to the range, for a surface that keeps links. A
// link's box is its element's outline, or the pieces of its text in the
// text block that lays it out. Only links a reader can follow (http,
// https, mailto, file and this document's own anchors as full URLs) are
// marked.
void mark_page_links(view& v, document* d, gool::graphics* gx, gool::geom::point_t<int> at, int top, int length,
                     int below) {
  tool::array<element*> links;
  find_all(&v, links, d, tool::make_slice(u"a[href]"), false);
  if (!links.size()) return;
  d->set_scroll_pos(&v, gool::geom::point_t<int>(0, 0), true, true);
  const tool::string base = d->get_url().src;
  for (element* a : links) {
    const tool::string href = tool::to_utf8(ctl::get_attr_string(a, tool::make_slice("href")));
    const tool::string url = resolve_url(href.chars(), base.chars());
    const tool::string scheme = url_scheme(url.chars());
    if (url.like("#*")) continue;
    if (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "file") continue;
    gool::geom::rect_t<int> r = a->box_rect(&v);
    element* block = a->nearest_text_block();
    if (block && block != a)
      r += block->view_position(&v);
    else
      r += a->view_position(&v);
    const int from = tool::max(r.p1.y, top), to = tool::min(r.p2.y, top + length);
    if (r.width() <= 0 || to <= from) continue;
    const float y1 = float(at.y + below + from - top), y2 = float(at.y + below + to - top);
    gx->mark_link(gool::geom::rect_t<float>(float(at.x + r.p1.x), y1, float(at.x + r.p2.x), y2), url.chars());
  }
}

// Takes the document out of its frame without notices: its layout (and the
// pages its elements recorded) stays, and its own origin is the page's.
void take_out(element* frame, document* d) {
  frame->children.clear();
  d->unlink();
}

}  // namespace

void register_page_content_box() {
  content_box_factory = new page_content_box_ctl_factory;
  ctl_factory::add(content_box_factory);
}

ctl* page_content_box_ctl_factory::create(element*) { return new page_content_box_ctl; }

page_content_box_ctl::page_content_box_ctl() = default;

page_content_box_ctl::~page_content_box_ctl() = default;

tool::string page_content_box_ctl::get_behavior_name() const {
  return content_box_factory ? content_box_factory->name() : "page-content-box";
}

pager_ctl* page_content_box_ctl::pager() const { return pager_of_print_view_element(element_); }

bool page_content_box_ctl::attach(view& v, element* e) {
  frame_ctl::attach(v, e);
  element_ = e;
  pager_ctl* p = pager();
  if (!p) return false;
  ordinal = p->content_boxes.size();
  page_no = p->current_page.val(0) + ordinal;
  p->content_boxes.push(this);
  return true;
}

void page_content_box_ctl::detach(view& v, element* e) { frame_ctl::detach(v, e); }

tool::string page_content_box_ctl::content_style_url(element* e) {
  pager_ctl* p = pager();
  return p ? p->content_style() : frame_ctl::content_style_url(e);
}

document* page_content_box_ctl::document_to_page(view& v, element* e) const {
  // A document the frame received since the last cut replaces the pager's.
  if (document* fresh = current_document(v, e)) return fresh;
  pager_ctl* p = pager();
  return p ? p->paged.ptr() : nullptr;
}

gool::geom::rect_t<int> page_content_box_ctl::content_area(view& v, element* e) const {
  const gool::geom::point_t<int> origin = e->view_position(&v);
  const gool::geom::size_t<int> own = e->dim();
  int top = origin.y, right = origin.x + own.x, bottom = origin.y + own.y, left = origin.x;
  pager_ctl* p = pager();
  if (p) {
    const gool::geom::size_t<int> page = p->page_px();
    int px = 0;
    if (p->page_margin_px(0, px)) top = px;
    if (p->page_margin_px(1, px)) right = page.x - px;
    if (p->page_margin_px(2, px)) bottom = page.y - px;
    if (p->page_margin_px(3, px)) left = px;
  }
  right = tool::max(right, left + 1);
  bottom = tool::max(bottom, top + 1);
  return gool::geom::rect_t<int>(left, top, right, bottom);
}

bool page_content_box_ctl::needs_pagination() const {
  pager_ctl* p = pager();
  if (!p || !element_) return false;
  view* v = element_->get_view();
  const gool::geom::size_t<int> size = v ? content_area(*v, element_).size() : element_->dim();
  return !(size == p->content_size) || p->pages.size() == 0;
}

void page_content_box_ctl::on_size(view& v, element* e) {
  pager_ctl* p = pager();
  if (!p || p->paginating || !e) return;
  page_no = v.is_print_view() ? int(static_cast<print_view&>(v).page.page_no) : page_no;
  if (!document_to_page(v, e) || !needs_pagination()) return;
  paginate(v, e, pager_ctl::cut_kind::stepped);
}

void page_content_box_ctl::paginate(view& v, element* e, pager_ctl::cut_kind kind) {
  pager_ctl* p = pager();
  if (!p || !e) return;
  const tool::handle<document> d(document_to_page(v, e));
  if (!d) return;
  const tool::handle<pager_ctl> hold(p);
  const paginating_scope scope(p, this);
  gool::geom::size_t<int> size;
  {
    // The layout the cut starts from is the pager's own, no edit of the
    // document (behaviors filling their elements as they attach).
    const tree_edit_pause own_layout;
    if (!e->first_child() && d.ptr() == p->paged.ptr()) {
      // The last cut took the document out: it comes back for the layout.
      e->children.push(d.ptr());
      d->attach(e, 0);
      e->ensure_layout(&v);
      d->drop_layout(&v);
      p->paged = nullptr;
    } else if (p->paged && p->paged.ptr() != d.ptr()) {
      p->paged = nullptr;
    }
    size = content_area(v, e).size();
    p->content_size = size;
    if (kind != pager_ctl::cut_kind::stepped) d->drop_layout_tree(&v, false);
    d->layout_in_view(&v, size);
    d->finish_layout(&v);
    take_out(e, d);
    d->set_border_box_pos(gool::geom::point_t<int>(0, 0));
    d->set_scroll_pos(&v, gool::geom::point_t<int>(0, 0), true, true);
  }
  if (kind == pager_ctl::cut_kind::stepped) p->notify_pagination_start();
  // The pager holds the document from now on and cuts it (in steps: it is
  // paginating until the cut is over).
  p->paged = d;
  p->begin_pagination(this, size.y, kind);
}

bool page_content_box_ctl::takes_document(view& v, element* e, document* d) {
  pager_ctl* p = pager();
  if (!p || !document_pagination::holds_too_many(d)) return true;
  p->refuse_document(v, d);
  return false;
}

bool page_content_box_ctl::draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  pager_ctl* p = pager();
  if (!p) return false;
  if (p->paginating) return true;
  if (!v || !v->is_print_view()) return false;
  auto* pv = static_cast<print_view*>(v);
  page_no = int(pv->page.page_no);
  document* d = p->paged.ptr();
  if (!d) d = current_document(*v, e);
  if (!d) return false;
  // A page beyond the pages shows the top of the document, and so the
  // content of the first page.
  const bool inside = page_no >= 1 && page_no <= p->pages.size();
  const int shown = inside ? page_no : 1;
  const int top = inside ? p->pages[page_no - 1].start : 0;
  // The document's @page margins move the area off the frame's own box.
  const gool::geom::rect_t<int> area = content_area(*v, e);
  const gool::geom::point_t<int> own = e->view_position(v);
  at = gool::geom::point_t<int>(at.x + area.p1.x - own.x, at.y + area.p1.y - own.y);
  const gool::geom::size_t<int> size = area.size();
  // What follows a break lies below the page's end inside the frame: the
  // page shows only its own range (a row or box of the next page would
  // otherwise show a slice of itself at the foot). The page reaches to the
  // next page's start (a page cut at its full height records its last
  // pixel row as its end), or past it to its own end where lines beside
  // its break reach below it.
  int length = size.y;
  if (inside) {
    const int next = page_no < p->pages.size() ? p->pages[page_no].start : p->pages[page_no - 1].end + 1;
    length = tool::limit(tool::max(next, p->pages[page_no - 1].end) - top, 1, size.y);
  }
  const print_page saved = pv->page;
  // A band of the document (from its top `from`, `high` pixels, on page
  // `band_page`) drawn `below` pixels down the frame.
  auto draw_band = [&](int from, int high, int band_page, int below) {
    high = tool::min(high, size.y - below);
    if (high <= 0) return;
    d->set_scroll_pos(v, gool::geom::point_t<int>(0, from), true, true);
    gool::graphics::state_guard state(gx);
    gx->translate(float(at.x), float(at.y + below));
    gool::graphics::layer_guard clip(gx, gool::geom::rect_t<int>(0, 0, size.x, high));
    pv->page.paginating = true;
    pv->page.page_no = uint32_t(band_page);
    pv->page.range_top = 0;
    pv->page.range_bottom = size.y;
    d->draw_content(v, gx, gool::geom::point_t<int>(0, 0), DRAW_IN_FLOW);
  };
  // The page holding a document position, for a repeated head or foot.
  auto page_at = [&](int y) {
    for (int i = p->pages.size() - 1; i >= 0; --i)
      if (p->pages[i].start <= y) return i + 1;
    return 1;
  };
  const bool banded = inside && p->page_bands.size() == p->pages.size();
  int below = 0;
  if (banded)
    for (const gool::geom::range_t<int>& h : p->page_bands[page_no - 1].heads) {
      draw_band(h.start, h.length(), page_at(h.start), below);
      below += h.length();
    }
  draw_band(top, length, shown, below);
  if (inside) mark_page_links(*v, d, gx, at, top, length, below);
  below += length;
  if (banded)
    for (const gool::geom::range_t<int>& f : p->page_bands[page_no - 1].feet) {
      draw_band(f.start, f.length(), page_at(f.start), below);
      below += f.length();
    }
  pv->page = saved;
  return true;
}

bool page_content_box_ctl::on_data_request(view& v, element* e, request* rq) {
  if (pager_ctl* p = pager()) p->forward_data_request(rq);
  return frame_ctl::on_data_request(v, e, rq);
}

bool page_content_box_ctl::on_data_arrived(view& v, element* e, request* rq) {
  pager_ctl* p = pager();
  if (!p) return frame_ctl::on_data_arrived(v, e, rq);
  const tool::handle<pager_ctl> hold(p);
  p->forward_data_arrived(rq);
  const bool answer = frame_ctl::on_data_arrived(v, e, rq);
  // The document and the pictures and styles it asks for arrive one by
  // one (a picture the pump answers at once even while the document is
  // still being read): it is paged once, when it is loaded and the last of
  // them is in, so that one load ends one pagination and a page printing
  // on its end prints them all.
  const document* d = document_to_page(v, e);
  if (d && (d->loaded.val(0) != 1 || d->pending_requests.val() > 0)) return answer;
  if (element* pe = p->element_)
    if (view* host = pe->get_view()) p->repaginate(*host, pe);
  return answer;
}

}  // namespace html::behavior
