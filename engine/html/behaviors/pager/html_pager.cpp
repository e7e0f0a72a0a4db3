#include "engine/html/behaviors/pager/html_pager.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/behaviors/pager/html_page_box.h"
#include "engine/html/behaviors/pager/html_page_content_box.h"
#include "engine/html/behaviors/pager/html_pager_grid.h"
#include "engine/html/behaviors/pager/html_pager_print_list.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_state_object.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_application.h"
#include "engine/html/view/html_print_view.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_view_registry.h"
#include "engine/html/view/html_window_params.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

tool::handle<ctl_factory> pager_factory;

constexpr const char* builtin_template = "dravin:default-page-template.htm";

html::application* app_of(view& v) { return dynamic_cast<html::application*>(v.get_app()); }

// An attribute of the element resolved against its document's URL.
tool::string resolved_attr(element* e, const char* name) {
  const tool::string text(ctl::get_attr_string(e, tool::make_slice(name)));
  document* d = e ? e->get_document() : nullptr;
  if (!text.length() || !d) return text;
  return resolve_url(text.chars(), d->get_url().src.chars());
}

html::symbol_v attr_symbol(const char* name) { return html::symbol_v(gool::symbol_of(tool::string(name)).id()); }

window_params print_params(view& v) {
  window_params p;
  p.type = WINDOW_PRINT;
  p.parent = &v;
  return p;
}

}  // namespace

ctl* pager_ctl_factory::create(element* e) {
  view* v = e ? e->get_view() : nullptr;
  if (v && v->is_print_view()) {
    debug_printf(0, 2, "behavior:pager cannot be created inside printint view");
    return nullptr;
  }
  return new pager_ctl;
}

void init_pager() {
  pager_factory = new pager_ctl_factory;
  ctl_factory::add(pager_factory);
  register_page_box();
  register_page_content_box();
}

pager_ctl* pager_of_print_view_element(element* e) {
  view* v = e ? e->get_view() : nullptr;
  if (!v || !v->is_print_view()) return nullptr;
  element* owner = static_cast<print_view*>(v)->owner();
  return owner ? dynamic_cast<pager_ctl*>(owner->find_behavior(tool::make_slice("pager"))) : nullptr;
}

// A pager tells the edits of the document it pages from those made before
// its cut (document::tree_edits) for as long as it lives.
pager_ctl::pager_ctl() { ++document::tree_edit_watchers; }

pager_ctl::~pager_ctl() { --document::tree_edit_watchers; }

tool::string pager_ctl::get_behavior_name() const { return pager_factory ? pager_factory->name() : "pager"; }

view* pager_ctl::host_view() const { return element_ ? element_->get_view() : nullptr; }

bool pager_ctl::attach(view& v, element* e) {
  ctl::attach(v, e);
  if (!e) return false;
  e->set_reconciliation(RECONCILIATION_OFF);
  element_ = e;
  html::application* app = app_of(v);
  tool::handle<view> made = app ? app->create_print_view(&v) : tool::handle<view>();
  if (!made || !made->is_print_view()) return false;
  pview = static_cast<print_view*>(made.ptr());
  const tool::handle<pager_ctl> self(this);
  const tool::handle<view> hold(&v);
  v.post_functor([self, hold]() { self->setup(*hold); });
  return true;
}

void pager_ctl::setup(view& v) {
  if (!element_ || !pview) return;
  // Set-up runs from the task queue: its reports are the host view's.
  const current_view_guard serving(&v);
  html::application* app = app_of(v);
  if (!app) return;
  tool::handle<gool::print_target> target = app->select_print_target(nullptr, tool::ustring());
  no_printer = !target;
  if (!target) {
    // Without a printer the document is still paged and previewed, on
    // the paper of a PDF file, which is then the only place it prints to;
    // the page hears why.
    target = paper_without_printer(*app);
    v.output_utf8(DEBUG_MARKUP, 1,
                  tool::make_slice(target ? "no printer: the pager pages on A4 and prints only to a PDF file\n"
                                          : "no printer: the pager pages and prints nothing until a printer "
                                            "is chosen\n"));
    if (!target) return;
  }
  print_target = target;
  current_page = 1;
  pview->set_owner(element_);
  pview->apply_window_params(print_params(v));
  pview->set_resolution(print_target->dpi);
  if (!open_template(resolved_attr(element_, "page-template"))) return;
  // "paginationready" goes out before "src" is opened: a document the
  // print view's pump answers at once is paged (and its "paginationend"
  // posted) inside open_document, and a page may print on that end.
  event_behavior ready(element_, tool::make_slice(u"paginationready"));
  ready.set_source(element_);
  ready.reason = 0;
  v.post_event(ready, false);
  // open_document (view, element, url) loads "src" once the template can
  // take it; until then the template alone is shown.
  const tool::string src = resolved_attr(element_, "src");
  if (src.length()) open_document(v, element_, src);
}

void pager_ctl::notify_pagination_start() {
  view* v = host_view();
  if (!v) return;
  event_behavior evt(element_, element_, EVENT_PAGINATION_START, 0);
  v->send_event(evt);
}

void pager_ctl::notify_pagination_end(int count) {
  view* v = host_view();
  if (!v) return;
  v->post_event(event_behavior(element_, element_, EVENT_PAGINATION_END, count), false);
  reset_page_images();
  v->refresh_area(element_, gool::geom::rect_t<int>());
}

void pager_ctl::begin_pagination(ctl* box, int page_height, cut_kind kind) {
  view* host = host_view();
  if (!pview || !paged) return;
  if (pagination_running()) end_pagination(true);
  pages.clear();
  page_bands.clear();
  refused = false;
  paginating = box;
  cut_edits = paged->tree_edits;
  cut.start(pview.ptr(), paged.ptr(), page_height);
  if (kind != cut_kind::stepped) {
    cut.finish(pview.ptr());
    end_pagination(kind == cut_kind::again);
    if (kind == cut_kind::quiet) reset_page_images();
    return;
  }
  // A short document is cut in this first step.
  if (!pagination_step()) return;
  if (!host) {
    end_pagination(false);
    return;
  }
  host->set_element_timer(element_, PAGINATION_STEP_MS, PAGINATION_TIMER_ID, 0, INTERNAL_TIMER);
}

bool pager_ctl::paged_changed() const { return paged && paged->tree_edits != cut_edits; }

bool pager_ctl::pagination_step() {
  if (!pagination_running()) return false;
  if (!pview || !paged) {
    cut.stop();
    end_pagination(true);
    return false;
  }
  // The tree changed between two steps: the pages cut so far are of
  // another tree, and the layout the rest would be cut from may be gone.
  if (paged_changed()) {
    cut_again(cut_kind::again);
    return false;
  }
  // What the step's own layout changes is no edit of the document.
  const tree_edit_pause own_layout;
  if (!cut.step(pview.ptr())) return true;
  end_pagination(true);
  return false;
}

void pager_ctl::cut_again(cut_kind kind) {
  auto* box = dynamic_cast<page_content_box_ctl*>(paginating ? paginating : content_box().box.ptr());
  const tool::handle<pager_ctl> hold(this);
  if (pagination_running()) {
    cut.stop();
    cut.ranges.clear();
    cut.bands.clear();
    if (view* host = host_view()) host->kill_element_timer(element_, PAGINATION_TIMER_ID, 0, INTERNAL_TIMER);
  }
  paginating = nullptr;
  if (!pview || !paged || !box || !box->element_) return;
  box->paginate(*pview, box->element_, kind);
}

void pager_ctl::refuse_document(view& pv, document* d) {
  if (pagination_running()) end_pagination(true);
  paged = nullptr;
  pages.clear();
  page_bands.clear();
  const tool::string text = tool::string::format("document \"%s\" is not paged: it holds more than %lld elements\n",
                                                 d ? d->get_url().src.c_str() : "",
                                                 static_cast<long long>(document_pagination::max_elements));
  view* said = host_view();
  (said ? *said : pv).output_utf8(DEBUG_MARKUP, 1, text.chars());
  refused = true;
  notify_pagination_start();
  notify_pagination_end(0);
}

bool pager_ctl::cancel_pagination() {
  if (!pagination_running()) return false;
  cut.stop();
  end_pagination(true);
  return true;
}

void pager_ctl::end_pagination(bool tell) {
  cut.stop();
  pages.swap(cut.ranges);
  page_bands.swap(cut.bands);
  cut.ranges.clear();
  cut.bands.clear();
  paginating = nullptr;
  view* host = host_view();
  if (host && element_) host->kill_element_timer(element_, PAGINATION_TIMER_ID, 0, INTERNAL_TIMER);
  if (tell) notify_pagination_end(pages.size());
}

bool pager_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  if (timer_id != PAGINATION_TIMER_ID || id_high != 0 || timer_kind != INTERNAL_TIMER)
    return ctl::on_timer(v, e, timer_id, id_high, timer_kind);
  const tool::handle<pager_ctl> hold(this);
  const current_view_guard serving(&v);
  return pagination_step();
}

tool::string pager_ctl::content_style() {
  const tool::ustring text = ctl::get_attr_string(element_, tool::make_slice("content-style"));
  document* d = element_ ? element_->get_document() : nullptr;
  if (!text.length()) return tool::string();
  return combine_url(d ? d->get_url().src.chars() : tool::slice<char>(), text.chars());
}

bool pager_ctl::open_template(const tool::string& given) {
  content_boxes.clear();
  content_size = gool::geom::size_t<int>();
  pages.clear();
  page_bands.clear();
  tool::string url = given;
  if (!url.length()) url = resolved_attr(element_, "page-template");
  if (!url.length()) url = builtin_template;
  tool::handle<request> rq = new request(url, REQUEST_DATA);
  rq->source_element = element_;
  // The host document's trust goes with the request, not the print view's.
  rq->doc = element_ ? element_->get_document() : nullptr;
  if (pview && pview->request_data(rq, true) && rq->succeeded && rq->data.size() &&
      pview->load_document_from_request(rq))
    return true;
  debug_printf(0, 1, "cannot load page template %s\n", url.c_str());
  return false;
}

pager_ctl::content_box_ref pager_ctl::content_box() {
  content_box_ref out;
  document* d = pview ? pview->doc() : nullptr;
  if (!d) return out;
  out.frame = find_first(pview.ptr(), d, tool::make_slice(u"pageframe"), false, false);
  // Behaviors come with the style: a template just loaded has none yet.
  if (out.frame) out.frame->get_style(pview.ptr());
  if (out.frame) out.box = out.frame->find_behavior(tool::make_slice("page-content-box"));
  return out;
}

bool pager_ctl::open_document(view& v, element* e, const tool::string& url) {
  current_page = 1;
  const content_box_ref box = content_box();
  if (!pview || !box.frame || !box.box) return false;
  tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
  rq->dst = box.frame.ptr();
  rq->source_element = e;
  rq->doc = e ? e->get_document() : nullptr;
  // The print view's pump may answer at once; the data then reach the
  // frame (and its content box) as an arrival would. A request answered
  // at once as failed opened nothing.
  send_document_request(*pview, rq);
  if (rq->state() == 2) {
    debug_printf(0, 1, "cannot load document %s\n", url.c_str());
    return false;
  }
  return true;
}

bool pager_ctl::open_html(view& v, element* e, tool::slice<uint8_t> bytes, const tool::ustring& base_url) {
  current_page = 1;
  const content_box_ref box = content_box();
  auto* frame = dynamic_cast<frame_ctl*>(box.box.ptr());
  if (!pview || !box.frame || !frame) return false;
  frame->load_html(*pview, tool::value::make_bytes(bytes), base_url);
  repaginate(v, e);
  return true;
}

void pager_ctl::repaginate(view& v, element* e) {
  if (!pview) return;
  // A cut of the old content ends before the new one starts.
  if (pagination_running()) end_pagination(true);
  if (print_target) pview->set_resolution(print_target->dpi);
  page_boxes.clear();
  content_boxes.clear();
  pages.clear();
  page_bands.clear();
  content_size = gool::geom::size_t<int>();
  if (e) e->remove_children(&v);
  if (document* d = pview->doc()) {
    tool::array<element*> frames;
    find_all(pview.ptr(), frames, d, tool::make_slice(u"pageframe"), false);
    for (element* f : frames)
      if (f->ldata && f->ldata.ptr() != element::null_layout_data()) f->ldata->notified_dim = gool::geom::size_t<int>();
  }
  render_page(1);
  pview->flush_updates();
  if (document* d = pview->doc()) d->layout_in_view(pview.ptr(), pview->get_client_size());
  pview->flush_updates();
  v.refresh_area(e, gool::geom::rect_t<int>());
}

void pager_ctl::render_page(int n) {
  document* d = pview ? pview->doc() : nullptr;
  if (!d) return;
  // Drawing a page lays the template and the paged document out: none of
  // it is an edit that asks for another cut.
  const tree_edit_pause own_layout;
  view* pv = pview.ptr();
  auto first = [&](const char16_t* selector) { return find_first(pv, d, tool::make_slice(selector), false, false); };
  page_frame = first(u"pageframe");
  pview->page.page_no = uint32_t(n);
  set_attr(d, attr_symbol("page-no"), tool::ustring(tool::string::format("%d", n)), pv);
  set_attr(d, attr_symbol("page-parity"), tool::ustring(n % 2 ? u"odd" : u"even"), pv);
  if (element* no = first(u"#page-no")) no->set_value_through_view(pv, tool::value(n), 0);
  element* total = first(u"#total-pages");
  if (total) {
    shown_total = pages.size();
    total->set_value_through_view(pv, tool::value(shown_total), 0);
  }
  if (paged) {
    element* title = first(u"#document-title");
    if (title && page_frame) {
      tool::value text;
      element* source = find_first(pv, paged, tool::make_slice(u"head>title"), false, false);
      if (source && source->get_value_through_view(pv, text, 0) && !text.is_undefined())
        title->set_value_through_view(pv, text, 0);
    }
    if (element* url = first(u"#document-url"))
      url->set_value_through_view(pv, tool::value(tool::url::unescape(paged->get_url().src.chars())), 0);
  }
  const gool::geom::size_t<int> page = page_px();
  // The fills' updates are queued in the host view, which may run them
  // only after this page is drawn: the template is laid out anew here.
  d->drop_layout_tree(pv, false);
  pview->on_size(page);
  pview->flush_updates();
  d->layout_in_view(pv, page);
  // The frame's size notice is posted; the page is drawn now, so a frame
  // whose size differs from the last cut is paged at once.
  if (page_frame)
    if (auto* box =
            dynamic_cast<page_content_box_ctl*>(page_frame->find_behavior(tool::make_slice("page-content-box"))))
      if (!paginating && box->needs_pagination()) box->on_size(*pv, page_frame);
  if (total && pages.size() != shown_total) {
    shown_total = pages.size();
    total->set_value_through_view(pv, tool::value(shown_total), 0);
    d->layout_in_view(pv, page);
    pview->flush_updates();
  }
}

document* pager_ctl::page_source() const {
  if (paged) return paged.ptr();
  if (!page_frame) return nullptr;
  return dynamic_cast<document*>(page_frame->first_child());
}

gool::geom::size_t<int> pager_ctl::page_px() const {
  const gool::geom::size_t<int> printer =
      print_target ? print_target->page_size : (pview ? pview->get_client_size() : gool::geom::size_t<int>());
  const document* d = page_source();
  if (!d || !d->page_box.has_size || !print_target || print_target->dpi.x <= 0 || print_target->dpi.y <= 0)
    return printer;
  return gool::geom::size_t<int>(tool::max(1, int(d->page_box.width_pt * print_target->dpi.x / 72.0f + 0.5f)),
                                 tool::max(1, int(d->page_box.height_pt * print_target->dpi.y / 72.0f + 0.5f)));
}

bool pager_ctl::page_margin_px(int side, int& px) const {
  const document* d = page_source();
  if (side < 0 || side > 3 || !d || !d->page_box.has_margin[side] || !print_target) return false;
  const int dpi = side % 2 ? print_target->dpi.x : print_target->dpi.y;
  if (dpi <= 0) return false;
  px = int(d->page_box.margin_pt[side] * float(dpi) / 72.0f + 0.5f);
  return true;
}

void pager_ctl::reset_page_images() {
  for (const tool::handle<element>& b : page_boxes)
    if (auto* box = dynamic_cast<page_box_ctl*>(b->find_behavior(tool::make_slice("page-box")))) box->image = nullptr;
}

bool pager_ctl::draw_background(view* v, element* e, gool::graphics*, gool::geom::point_t<int>) {
  if (v && print_target) layout_page_boxes(*v, e);
  return false;
}

void pager_ctl::layout_page_boxes(view& v, element* e) {
  if (!e || !pview || !print_target) return;
  const gool::geom::size_t<int> area = e->dim();
  if (area.x <= 0 && area.y <= 0) return;
  rows = get_attr_int(e, tool::make_slice("rows"), 1);
  cols = get_attr_int(e, tool::make_slice("cols"), 1);
  const style& s = used_style_of(&v, e);
  const gool::geom::size_t<int> gap(
      s.border_spacing_x.is_defined() ? pixel_width(&v, e, s.border_spacing_x, gool::geom::size_t<int>()) : 0,
      s.border_spacing_y.is_defined() ? pixel_height(&v, e, s.border_spacing_y, gool::geom::size_t<int>()) : 0);
  const gool::geom::size_t<int> page = page_px();
  page_aspect = page.y > 0 ? double(page.x) / double(page.y) : 0.0;
  const pager_grid grid = pager_grid_of(area, rows.val(1), cols.val(1), gap, page_aspect);
  const int count = grid.count();
  int created = 0;
  for (int i = 0; i < count; ++i) {
    tool::handle<element> box;
    if (i < page_boxes.size()) {
      box = page_boxes[i];
    } else {
      box = new element(tag_id(tag::T_PAGEBOX));
      page_boxes.push(box);
      e->append_child(box, &v);
      ++created;
    }
    const gool::geom::rect_t<int> r = grid.box_rect(i);
    box->ensure_layout(&v);
    box->set_outer_width(&v, r.width());
    box->set_outer_height(&v, r.height());
    box->set_position(r.p1.x, r.p1.y);
    if (created && (i + 1) % grid.cols == 0) v.refresh_area(e, gool::geom::rect_t<int>());
  }
}

tool::handle<gool::image> pager_ctl::render_page_image(view& v, element* box, int n) {
  const gool::geom::size_t<int> size = box ? box->dim() : gool::geom::size_t<int>();
  if (!pview || size.x <= 0 || size.y <= 0) return tool::handle<gool::image>();
  gool::application* app = pview->get_app();
  if (!app) return tool::handle<gool::image>();
  tool::handle<gool::bitmap> bmp;
  app->create_bitmap(bmp, size);
  if (!bmp) return tool::handle<gool::image>();
  tool::handle<gool::graphics> gx = app->create_bitmap_graphics(bmp, gool::argb(255, 255, 255, 255));
  if (!gx) return bmp.ptr();
  const gool::geom::size_t<int> page = page_px();
  // Drawing a preview lays out and paints: nothing of it asks for a cut.
  const tree_edit_pause own_drawing;
  pview->page_graphics = gx;
  render_page(n);
  if (page.x > 0 && page.y > 0) gx->scale(float(size.x) / float(page.x), float(size.y) / float(page.y));
  gx->set_box(gool::geom::rect_t<int>(0, 0, page.x, page.y));
  pview->flush_updates();
  pview->paint(nullptr, true);
  pview->page_graphics = nullptr;
  return bmp.ptr();
}

void pager_ctl::set_page(view& v, element* e, int n) {
  const int count = pages.size();
  current_page = count ? tool::limit(n, 1, count) : 1;
  layout_page_boxes(v, e);
  v.refresh_area(e, gool::geom::rect_t<int>());
}

// --- printing --------------------------------------------------------------------------------------

tool::handle<gool::print_target> pager_ctl::paper_without_printer(html::application& app) {
  tool::handle<gool::print_target> t;
  app.create_print_target(t);
  if (!t) return t;
  // A4 at 300 dots per inch, all of it printable.
  t->dpi = gool::geom::size_t<int>(300, 300);
  t->paper_size = gool::geom::size_t<int>(2100, 2970);
  t->page_size = gool::geom::size_t<int>(2480, 3508);
  t->page_rect = gool::geom::rect_t<int>(0, 0, 2480, 3508);
  return t;
}

bool pager_ctl::select_printer(view& v, element* e, view* owner, const tool::ustring& id) {
  if (!e || !e->get_view()) return false;
  html::application* app = app_of(v);
  const tool::handle<gool::print_target> chosen =
      app ? app->select_print_target(owner, id) : tool::handle<gool::print_target>();
  if (!chosen) return false;
  print_target = chosen;
  no_printer = false;
  repaginate(v, e);
  return true;
}

tool::value pager_ctl::printer_list() {
  view* v = host_view();
  if (!v) return tool::value();
  tool::value out = tool::value::make_array(0);
  html::application* app = app_of(*v);
  if (!app) return out;
  for (const printer_record& p : app->list_printers()) {
    tool::value m = tool::value::make_map();
    m.set_item(tool::value(tool::ustring(u"id")), tool::value(p.id));
    m.set_item(tool::value(tool::ustring(u"name")), tool::value(p.name));
    m.set_item(tool::value(tool::ustring(u"shareName")), tool::value(p.share_name));
    m.set_item(tool::value(tool::ustring(u"comment")), tool::value(p.comment));
    m.set_item(tool::value(tool::ustring(u"location")), tool::value(p.location));
    m.set_item(tool::value(tool::ustring(u"isDefault")), tool::value(p.is_default));
    out.push(m);
  }
  return out;
}

tool::ustring pager_ctl::job_name() {
  tool::ustring name = document_name;
  if (!name.length() && paged && pview) {
    if (element* title = find_first(pview.ptr(), paged, tool::make_slice(u"head>title"), false, false)) {
      tool::value text;
      if (title->get_value_through_view(pview.ptr(), text, 0) && !text.is_undefined()) name = text.to_string();
    }
  }
  return name.length() ? name : tool::ustring(u"Dravin Doc");
}

tool::string pager_ctl::pdf_file_path(const tool::string& given) const {
  if (!given.length()) return tool::string();
  if (given[0] == '/') return given;
  // A file URL, or a name relative to a local host page.
  document* holder = element_ ? element_->get_document() : nullptr;
  const tool::string url = holder ? resolve_url(given.chars(), holder->get_url().src.chars()) : given;
  if (!url.like("file://*")) return tool::string();
  const tool::string path = tool::to_utf8(tool::url::file_url_to_path(url.chars()));
  return path.length() && path[0] == '/' ? path : tool::string();
}

bool pager_ctl::print(view& v, element* e, const tool::array<int>& list, const tool::string& file) {
  const tool::ustring name = job_name();
  auto not_printed = [this](const char* why) {
    if (view* said = host_view()) said->output_utf8(DEBUG_MARKUP, 1, tool::make_slice(why));
    return false;
  };
  if (!print_target) return not_printed("not printed: no printer\n");
  if (!file.length() && no_printer)
    return not_printed("not printed: no printer (a PDF file can still be written: print(pages, file))\n");
  if (!pview) return false;
  // A PDF file is written with the host page's rights over files.
  tool::string path;
  if (file.length()) {
    document* holder = element_ ? element_->get_document() : nullptr;
    if (document_trust(holder) != trust::trusted) return not_printed("not printed: this page may not write files\n");
    path = pdf_file_path(file);
    if (!path.length()) return not_printed("not printed: the PDF file is not a local file\n");
  }
  if (pagination_running()) return not_printed("not printed: the document is still being paged\n");
  // A document whose tree changed since its cut is cut again first: its
  // pages would otherwise be ranges of a layout that is gone.
  if (paged_changed()) cut_again(cut_kind::quiet);
  // A document refused for its size has no pages: printing the template
  // alone would pass a blank for the document.
  if (refused) return not_printed("not printed: the document was not paged\n");
  // A job's pages are bounded as the cut is: each is drawn and kept by the
  // printer's spool until the job ends.
  if (list.size() > document::max_pages) return false;
  const pager_print_list order(list, pages.size());
  // A job whose first page is no page would print nothing but a blank.
  if (!order.can_start()) return false;
  const tool::handle<pager_ctl> hold(this);
  const tool::handle<gool::print_target> target = print_target;
  // The document's own paper for this job; the printer keeps its own.
  const gool::geom::size_t<int> saved_page = target->page_size, saved_paper = target->paper_size;
  const gool::geom::rect_t<int> saved_rect = target->page_rect;
  const gool::geom::size_t<int> job_page = page_px();
  if (!(job_page == saved_page) && target->dpi.x > 0 && target->dpi.y > 0) {
    target->page_size = job_page;
    target->page_rect = gool::geom::rect_t<int>(0, 0, job_page.x, job_page.y);
    target->paper_size = gool::geom::size_t<int>(int(double(job_page.x) / target->dpi.x * 254.0 + 0.5),
                                                 int(double(job_page.y) / target->dpi.y * 254.0 + 0.5));
  }
  const tool::string saved_file = target->output_file;
  target->output_file = path;
  const bool ok = target->print(name, [&](gool::graphics* gx, int k) {
    const pager_print_list::step st = order.at(k);
    if (st.page) print_page(v, e, gx, st.page);
    return st.more;
  });
  target->page_size = saved_page;
  target->page_rect = saved_rect;
  target->paper_size = saved_paper;
  target->output_file = saved_file;
  if (ok) return true;
  return not_printed(path.length() ? "not printed: the PDF file could not be written\n"
                                   : "not printed: the printer did not take the job\n");
}

bool pager_ctl::print_page(view& v, element* e, gool::graphics* gx, int n) {
  if (!pview || !gx) return true;
  const tree_edit_pause own_drawing;
  pview->page_graphics = gx;
  render_page(n);
  const gool::geom::size_t<int> page = page_px();
  gx->set_box(gool::geom::rect_t<int>(0, 0, page.x, page.y));
  pview->flush_updates();
  pview->paint(nullptr, true);
  pview->page_graphics = nullptr;
  return true;
}

// --- the script interface --------------------------------------------------------------------------

bool pager_ctl::may_use_base_url(const tool::string& url) const {
  document* holder = element_ ? element_->get_document() : nullptr;
  return document_trust(holder) == trust::trusted || !is_trusted_url(url.chars());
}

bool pager_ctl::load_file(const tool::string& url, const tool::string& template_url) {
  paged = nullptr;
  view* v = host_view();
  if (!v) return false;
  if (template_url.length() && !open_template(template_url)) return false;
  // A relative name is the host page's neighbour, as "src" is.
  document* holder = element_ ? element_->get_document() : nullptr;
  const tool::string resolved = holder && url.length() ? resolve_url(url.chars(), holder->get_url().src.chars()) : url;
  // A document the pump answers at once is paged by its arrival; one still
  // on its way is paged when it comes.
  return open_document(*v, element_, resolved);
}

bool pager_ctl::load_html(const tool::value& markup, const tool::string& base_url, const tool::string& template_url) {
  view* v = host_view();
  if (!v) return false;
  if (template_url.length() && !open_template(template_url)) return false;
  if (!may_use_base_url(base_url)) return false;
  paged = nullptr;
  tool::array<uint8_t> bytes;
  if (markup.type() == tool::value::t_bytes) {
    bytes = markup.get_bytes();
  } else {
    const tool::string u8 = tool::to_utf8(markup.to_string());
    bytes.push(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(u8.c_str()), u8.length()));
  }
  open_html(*v, element_, tool::slice<uint8_t>(bytes), tool::ustring(base_url));
  return true;
}

bool pager_ctl::on_data_arrived(view& v, element* e, request* rq) {
  v.bind_request(rq, e);
  return ctl::on_data_arrived(v, e, rq);
}

bool pager_ctl::on_data_request(view& v, element* e, request* rq) {
  v.bind_requester(rq, e);
  return ctl::on_data_request(v, e, rq);
}

bool pager_ctl::forward_data_request(request* rq) {
  view* v = host_view();
  return v ? on_data_request(*v, element_, rq) : false;
}

bool pager_ctl::forward_data_arrived(request* rq) {
  view* v = host_view();
  return v ? on_data_arrived(*v, element_, rq) : false;
}

void pager_ctl::detach(view& v, element* e) {
  // Nobody is left to hear of a cut the closing window stops.
  if (pagination_running()) end_pagination(false);
  paged = nullptr;
  if (e) e->remove_children(nullptr);
  if (pview) {
    pview->reset();
    pview = nullptr;
  }
  print_target = nullptr;
  no_printer = false;
  page_boxes.clear();
  content_boxes.clear();
  pages.clear();
  page_bands.clear();
  element_ = nullptr;
  ctl::detach(v, e);
}

}  // namespace html::behavior
