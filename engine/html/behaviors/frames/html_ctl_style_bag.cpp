#include "engine/html/behaviors/frames/html_ctl_style_bag.h"

#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

tool::string owner_id(const element* e) { return tool::string(sequential_id_of(e)); }

void add_sheet(view& v, document* d, element* e) {
  const tool::ustring text = e->get_text_value(&v);
  d->add_style_sheet(e, text.chars());
}

void withdraw(document* d, element* e) {
  const tool::string id = owner_id(e);
  if (id.length()) d->get_style_bag().remove_owned(id);
}

// The document's elements take their styles again.
void restyle(view& v, document* d) {
  d->reset_styles_deep();
  v.refresh(d, true);
}

void repaint(view& v, document* d) { v.refresh_area(d, gool::geom::rect_t<int>()); }

}  // namespace

tool::string style_bag_ctl::get_behavior_name() const { return style_bag_behavior_name(); }

bool style_bag_ctl::attach(view& v, element* e) {
  ctl::attach(v, e);
  document* d = e->get_document();
  if (e->get_view() == &v && d && !owner_id(e).length()) {
    repaint(v, d);
    add_sheet(v, d, e);
    restyle(v, d);
  }
  return true;
}

void style_bag_ctl::detach(view& v, element* e) {
  document* d = e->get_document();
  if (e->get_view() == &v && d && owner_id(e).length()) {
    repaint(v, d);
    withdraw(d, e);
    restyle(v, d);
  }
  ctl::detach(v, e);
}

bool style_bag_ctl::call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                                tool::value& result) {
  const tool::slice<char> n = tool::make_slice(name);
  if (argc == 0 && n == tool::make_slice("activate")) {
    if (document* d = e->get_document()) {
      withdraw(d, e);
      add_sheet(v, d, e);
      restyle(v, d);
    }
    return true;
  }
  if (argc == 0 && n == tool::make_slice("deactivate")) {
    if (document* d = e->get_document()) {
      withdraw(d, e);
      restyle(v, d);
      d->request_relayout(&v);
      repaint(v, d);
    }
    return true;
  }
  return ctl::call_method(v, e, name, argv, argc, result);
}

bool style_bag_ctl::set_text(view& v, element* e, tool::slice<char16_t> text) {
  document* d = e->get_document();
  if (!d) return false;
  withdraw(d, e);
  e->remove_children(0, e->children.size(), &v);
  e->append_child(new html::text(text), &v);
  add_sheet(v, d, e);
  restyle(v, d);
  return true;
}

bool style_bag_ctl::get_text(view&, element* e, tool::ustring& out) {
  out = tool::ustring();
  if (e->children.size() == 1 && e->children[0]->is_text())
    out = static_cast<html::text*>(e->children[0].ptr())->get_text();
  return true;
}

bool style_bag_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.code_word != EVENT_DISABLED_STATE_CHANGE || evt.target.ptr() != e) return false;
  document* d = e->get_document();
  if (!d) return false;
  withdraw(d, e);
  if (e->get_state().is_disabled()) {
    d->drop_layout(&v);
    d->request_relayout(&v);
  } else {
    add_sheet(v, d, e);
  }
  restyle(v, d);
  repaint(v, d);
  return true;
}

}  // namespace html::behavior
