#include "engine/html/behaviors/html_ctl_hyperlink.h"

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

class hyperlink_ctl_factory : public ctl_factory {
 public:
  hyperlink_ctl_factory() : ctl_factory("hyperlink") {}
  ctl* create(element*) override { return new hyperlink_ctl; }
};

tool::handle<ctl_factory> the_hyperlink_factory;

bool is_activation_key(uint32_t key) { return key == KEY_SPACE || key == KEY_ENTER || key == KEY_NUMPAD_ENTER; }

void repaint(view& v, element* e) { v.refresh_area(e, gool::geom::rect_t<int>()); }

void set_hover(element* e, bool on) {
  if (on)
    e->state |= uint64_t(STATE_HOVER);
  else
    e->state &= ~uint64_t(STATE_HOVER);
}

}  // namespace

tool::string hyperlink_ctl::get_behavior_name() const {
  return the_hyperlink_factory ? the_hyperlink_factory->name() : tool::string("hyperlink");
}

bool hyperlink_ctl::is_focusable(const element* e) const { return !e->has_disabled_attr(); }

bool hyperlink_ctl::get_value(view& v, element* e, tool::value& out) {
  const tool::string href(e->attributes.get(symbol_v(ATTR_HREF)));
  const tool::string base = e->document_url();
  out = tool::value(tool::ustring(resolve_url(href.chars(), base.chars())));
  return true;
}

bool hyperlink_ctl::set_value(view& v, element* e, const tool::value& val) {
  if (val.is_undefined())
    remove_attribute(&v, e, symbol_v(ATTR_HREF));
  else
    set_attribute(&v, e, symbol_v(ATTR_HREF), val.to_string());
  return true;
}

bool hyperlink_ctl::on_method_call(view& v, element* e, method_params& params) {
  if (params.method != CLICK_METHOD_CALL) return false;
  send_click(v, e, e, LINK_BY_MOUSE);
  return true;
}

void hyperlink_ctl::on_pressed(view& v, element* e, bool pressed) { v.commit_updates(true); }

void hyperlink_ctl::send_click(view& v, element* e, element* source, int reason) {
  v.post_event(event_behavior(source, e, EVENT_HYPERLINK_CLICK, reason), false);
}

bool hyperlink_ctl::on_focus(view& v, element* e, event_focus& evt) {
  repaint(v, e);
  return false;
}

bool hyperlink_ctl::on_key(view& v, element* e, event_key& evt) {
  if (evt.target.ptr() != e) return false;
  const uint32_t key = evt.key_code;
  switch (evt.cmd()) {
    case KEY_DOWN:
      if (!evt.no_modifiers() || !is_activation_key(key)) return false;
      pressed_key = key;
      e->set_state(&v, STATE_ACTIVE);
      e->state.set_pressed(true);
      on_pressed(v, e, true);
      return true;
    case KEY_UP:
      if (e->state.is_pressed() && key == pressed_key && is_activation_key(key)) {
        e->clear_state(&v, STATE_ACTIVE);
        e->state.set_pressed(false);
        pressed_key = 0;
        on_pressed(v, e, false);
        send_click(v, e, evt.target, LINK_BY_KEY);
        return true;
      }
      // Another key's release ends a key activation without a click, and
      // takes the pressed look with it.
      if (pressed_key && e->state.is_pressed()) {
        e->clear_state(&v, STATE_ACTIVE);
        e->state.set_pressed(false);
      }
      pressed_key = 0;
      return false;
    default: return false;
  }
}

bool hyperlink_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const bool main = evt.get_button() == 1;
  switch (evt.cmd()) {
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK:
      if (!main) return false;
      repaint(v, e);
      v.set_focus_element(e, FOCUS_BY_CLICK, false);
      v.set_capture(e);
      on_pressed(v, e, true);
      return true;
    case MOUSE_MOVE: {
      if (!(evt.button_state & MOUSE_BUTTON_MAIN)) return false;
      element* under = v.find_element_at(evt.pos_view, true);
      const bool inside = under && under->is_inside(e, true);
      if (inside != e->state.is_hover()) {
        set_hover(e, inside);
        if (inside)
          e->set_state(&v, STATE_ACTIVE);
        else
          e->clear_state(&v, STATE_ACTIVE);
      }
      return false;
    }
    case MOUSE_UP: {
      if (!main) return false;
      repaint(v, e);
      v.set_capture(nullptr);
      const bool click = e->state.is_pressed() && e->state.is_hover();
      e->state.set_pressed(false);
      if (!click) return false;
      on_pressed(v, e, false);
      send_click(v, e, e, LINK_BY_MOUSE);
      return true;
    }
    case MOUSE_LEAVE: e->state.set_pressed(false); return false;
    default: return false;
  }
}

bool hyperlink_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  if (evt.cmd() != EVENT_ACTIVATION_REQUEST || evt.target.ptr() != e) return false;
  send_click(v, e, e, LINK_BY_REQUEST);
  return true;
}

void init_hyperlink_behavior() {
  the_hyperlink_factory = new hyperlink_ctl_factory;
  ctl_factory::add(the_hyperlink_factory);
}

}  // namespace html::behavior
