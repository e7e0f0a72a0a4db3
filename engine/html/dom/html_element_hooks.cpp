// Questions the view, the focus and caret code and the script side put to
// an element: its behaviors answer first, in chain order, and the element
// itself when none does.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

ctl* element::find_behavior_by_type(int type, int second) const {
  for (ctl* b = behaviors.ptr(); b; b = b->next.ptr()) {
    const int t = b->get_ctl_type();
    if (t == type || (second != 0 && t == second)) return b;
  }
  return nullptr;
}

namespace {

// The rectangle of the first behavior in chain order that answers the
// question.
bool first_rect_answer(view* v, element* e, bool (ctl::*ask)(view&, element*, gool::geom::rect_t<int>&),
                       gool::geom::rect_t<int>& out) {
  if (!v) return false;
  const tool::handle<element> hold(e);
  for (tool::handle<ctl> b = e->behaviors; b; b = b->next)
    if ((b.ptr()->*ask)(*v, e, out)) return true;
  return false;
}

}  // namespace

bool element::get_caret_rect(view* v, gool::geom::rect_t<int>& out) {
  return first_rect_answer(v, this, &ctl::get_caret_rect, out);
}

bool element::get_selection_rect(view* v, gool::geom::rect_t<int>& out) {
  return first_rect_answer(v, this, &ctl::get_selection_box, out);
}

bool element::is_backdrop_transparent(view* v) {
  for (element* e = this; e; e = e->parent_element())
    if (!used_style_of(v, e).background_color.is_transparent()) return false;
  return true;
}

void element::collect_images(view* v, const image_callback& cb) {
  tool::array<tool::handle<element>> todo;
  todo.push(this);
  tool::array<tool::handle<element>> kids;
  while (todo.size()) {
    const tool::handle<element> e = todo.pop();
    const style& s = used_style_of(v, e);
    for (const image_layer* layer : {&s.foreground, &s.background})
      if (gool::image* img = layer->image.image()) cb(layer->image.rec->url, img);
    kids.clear();
    e->collect_layout_children(kids);
    // Pushed last first, so that the first child is visited next.
    for (int i = kids.size() - 1; i >= 0; --i)
      if (kids[i]) todo.push(kids[i]);
  }
}

bool element::get_style_value(view* v, tool::value& out) {
  if (style* s = get_style(v)) s->to_value(out);
  return true;
}

gool::geom::size_t<float> element::pixels_per_dip() const {
  view* v = get_view();
  if (!v) return gool::geom::size_t<float>(1.0f, 1.0f);
  const gool::geom::size_t<int> ppi = v->get_ppi();
  return gool::geom::size_t<float>(float(ppi.x) / 96.0f, float(ppi.y) / 96.0f);
}

bool element::on_data_arrived(view* v, request* rq) {
  const tool::handle<element> hold(this);
  if (v) v->offer_data_arrived(this, rq);
  if (rq->data_type == REQUEST_DOCUMENT && !rq->consumed) {
    rq->consumed = true;
    if (v) v->set_element_html(this, tool::slice<unsigned char>(rq->data), replace_content, rq->url);
  }
  if (element* p = parent_element()) p->on_data_arrived(v, rq);
  return false;
}

bool element::on_data_request(view* v, request* rq) {
  // The root is asked first: the chain of ancestors, then each from the top.
  tool::array<tool::handle<element>> chain;
  for (element* e = this; e; e = e->parent_element()) chain.push(e);
  bool taken = false;
  for (int i = chain.size() - 1; i >= 0; --i) taken = v && v->offer_data_request(chain[i], rq);
  return taken;
}

iwindow* element::accept(view* v) { return v ? v->popup_window_of(this) : nullptr; }

iwindow* document::accept(html::view* v) {
  if (!parent_element())
    if (html::view* own = get_view()) return own;
  return element::accept(v);
}

// The view's forms answer for the behaviors (and an INPUT's attribute);
// the element's own value comes last. Callers of the view's forms (the
// script reactor, the form collector) rely on their false for an element
// no behavior answers for.
bool element::set_value_through_view(view* v, const tool::value& val, uint32_t flags) {
  const tool::handle<element> hold(this);
  return (v && v->set_element_value(this, val, flags)) || set_value(v, val, flags != 0);
}

bool element::get_value_through_view(view* v, tool::value& out, uint32_t flags) {
  const tool::handle<element> hold(this);
  return (v && v->get_element_value(this, out, flags)) || get_value(v, out, flags != 0);
}

bool element::get_text_input_kind(view* v, tool::ustring& out) {
  const tool::handle<element> hold(this);
  get_style(v);
  for (tool::handle<ctl> b = behaviors; b; b = b->next)
    if (b->get_text_input_kind(this, out)) return true;
  return false;
}

}  // namespace html
