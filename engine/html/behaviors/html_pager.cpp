#include "engine/html/behaviors/html_pager.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/behaviors/html_ctl_frame.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_state_object.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_application.h"
#include "engine/html/view/html_print_view.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_window_params.h"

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
}

pager_ctl* pager_of_print_view_element(element* e) {
  view* v = e ? e->get_view() : nullptr;
  if (!v || !v->is_print_view()) return nullptr;
  element* owner = static_cast<print_view*>(v)->owner();
  return owner ? dynamic_cast<pager_ctl*>(owner->find_behavior(tool::make_slice("pager"))) : nullptr;
}

pager_ctl::pager_ctl() = default;

pager_ctl::~pager_ctl() = default;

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
  tool::handle<gool::print_target> target;
  app->create_print_target(target);
  if (!target) return;
  print_target = target;
  current_page = 1;
  pview->set_owner(element_);
  pview->apply_window_params(print_params(v));
  pview->set_resolution(print_target->dpi);
  if (!open_template(resolved_attr(element_, "page-template"))) return;
  // open_document (view, element, url) loads "src" once the template can
  // take it; until then the template alone is shown.
  const tool::string src = resolved_attr(element_, "src");
  if (src.length()) open_document(v, element_, src);
  event_behavior ready(element_, tool::make_slice(u"paginationready"));
  ready.set_source(element_);
  ready.reason = 0;
  v.post_event(ready, false);
}

void pager_ctl::notify_pagination_start() {
  view* v = host_view();
  if (!v) return;
  event_behavior evt(element_, element_, PAGINATION_START, 0);
  v->send_event(evt);
}

void pager_ctl::notify_pagination_end(int count) {
  view* v = host_view();
  if (!v) return;
  v->post_event(event_behavior(element_, element_, PAGINATION_END, count), false);
  reset_page_images();
  v->refresh_area(element_, gool::geom::rect_t<int>());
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
  pview->request_data(rq, false);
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
  if (print_target) pview->set_resolution(print_target->dpi);
  page_boxes.clear();
  content_boxes.clear();
  pages.clear();
  content_size = gool::geom::size_t<int>();
  if (e) e->remove_children(&v);
  if (document* d = pview->doc()) {
    tool::array<element*> frames;
    find_all(pview.ptr(), frames, d, tool::make_slice(u"pageframe"), false);
    for (element* f : frames)
      if (f->ldata && f->ldata.ptr() != element::null_layout_data()) f->ldata->dim = gool::geom::size_t<int>();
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
  const gool::geom::size_t<int> page = print_target ? print_target->page_size : pview->get_client_size();
  pview->on_size(page);
  pview->flush_updates();
  d->layout_in_view(pv, page);
  if (total && pages.size() != shown_total) {
    shown_total = pages.size();
    total->set_value_through_view(pv, tool::value(shown_total), 0);
    d->layout_in_view(pv, page);
    pview->flush_updates();
  }
}

void pager_ctl::reset_page_images() {}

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
  paged = nullptr;
  if (e) e->remove_children(nullptr);
  if (pview) {
    pview->reset();
    pview = nullptr;
  }
  print_target = nullptr;
  page_boxes.clear();
  content_boxes.clear();
  pages.clear();
  element_ = nullptr;
  ctl::detach(v, e);
}

}  // namespace html::behavior
