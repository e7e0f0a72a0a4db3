// Questions the view, the focus and caret code and the script side put to
// an element: its behaviors answer first, in chain order, and the element
// itself when none does.
#include "engine/html/behaviors/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_image_rec.h"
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

}  // namespace html
