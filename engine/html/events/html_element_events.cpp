// The element's event handlers and the view's per-group operations: an
// event offered to an element goes to the element's subscribed behaviors
// and then to the element's own default.
#include "engine/gool/gool_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_fragment.h"
#include "engine/html/events/html_events.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// One walk for every group: the handler of the group is the member pointer.
template <class E> bool offer_to_behaviors(view* v, element* e, E& evt, uint32_t group,
                                           bool (event_handler::*handler)(view&, element*, E&)) {
  if (!e) return evt.is_handled();
  tool::handle<element> hold(e);
  tool::handle<ctl> b = e->behaviors;
  while (b) {
    if (b->is_subscribed(group) && ((*b).*handler)(*v, e, evt)) {
      evt.set_handled();
      if (e->get_view() != v) break;
    }
    b = b->next;
  }
  return evt.is_handled();
}

}  // namespace

bool view::call_behaviors_mouse(element* e, event_mouse& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_MOUSE, &event_handler::on_mouse);
}
bool view::call_behaviors_key(element* e, event_key& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_KEY, &event_handler::on_key);
}
bool view::call_behaviors_focus(element* e, event_focus& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_FOCUS, &event_handler::on_focus);
}
bool view::call_behaviors_scroll(element* e, event_scroll& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_SCROLL, &event_handler::on_scroll);
}
bool view::call_behaviors_behavior_event(element* e, event_behavior& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_BEHAVIOR, &event_handler::on_behavior_event);
}
bool view::call_behaviors_exchange(element* e, event_exchange& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_EXCHANGE, &event_handler::on_exchange);
}
bool view::call_behaviors_gesture(element* e, event_gesture& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_GESTURE, &event_handler::on_gesture);
}
bool view::call_behaviors_command(element* e, event_command& evt) {
  return offer_to_behaviors(this, e, evt, EVENT_GROUP_COMMAND, &event_handler::on_command);
}

bool view::element_on_gesture(element* e, event_gesture& evt) { return call_behaviors_gesture(e, evt); }

bool view::element_on_exchange(element* e, event_exchange& evt) {
  switch (evt.cmd()) {
    case EXCHANGE_DRAG_ENTER:  // the element is a drop target only when a behavior takes it
      if (!call_behaviors_exchange(e, evt)) return false;
      e->set_state(this, STATE_DRAG_OVER);
      return true;
    case EXCHANGE_DRAG_LEAVE:
    case EXCHANGE_DRAG_CANCEL:
    case SINKING | EXCHANGE_DRAG_LEAVE:
    case SINKING | EXCHANGE_DRAG_CANCEL:
      if (e->state.is_drag_over()) {
        e->clear_state(this, STATE_DRAG_OVER);
        refresh_area(e, gool::geom::rect_t<int>());
      }
      return call_behaviors_exchange(e, evt);
    default: return call_behaviors_exchange(e, evt);
  }
}

bool view::element_on_command(element* e, event_command& evt) {
  return !e->state.is_disabled() && call_behaviors_command(e, evt);
}

bool view::element_on_scroll(element* e, event_scroll& evt) {
  return !e->state.is_disabled() && call_behaviors_scroll(e, evt);
}

bool view::element_on_focus(element* e, event_focus& evt) {
  return !e->state.is_disabled() && call_behaviors_focus(e, evt);
}

bool view::element_on_key(element* e, event_key& evt) { return !e->state.is_disabled() && call_behaviors_key(e, evt); }

bool view::element_on_mouse(element* e, event_mouse& evt) {
  return !e->state.is_disabled() && call_behaviors_mouse(e, evt);
}

int element::get_accessible_live_setting() const {
  static const gool::symbol aria_live("aria-live");
  const tool::ustring live = attributes.get(aria_live);
  if (live == u"assertive") return 2;
  if (live == u"polite") return 1;
  return 0;
}

bool view::element_on_behavior_event(element* e, event_behavior& evt) {
  switch (evt.cmd()) {
    case EVENT_CONTENT_CHANGE: {  // a live region announces itself
      const int live = e->get_accessible_live_setting();
      if (live) post_event(event_behavior(e, e, EVENT_LIVE_REGION_CHANGE, live), true);
      break;
    }
    case EVENT_CURRENT_STATE_CHANGE: notify_current_changed(evt.target); break;
    default: break;
  }
  return call_behaviors_behavior_event(e, evt);
}

// --- the element's handlers ---------------------------------------------------------------

bool element::on_exchange(view* v, event_exchange& evt) { return v->element_on_exchange(this, evt); }

bool element::on_command(view* v, event_command& evt) { return v->element_on_command(this, evt); }

namespace {

// The context menu a style names by selector: "none" refuses any menu;
// otherwise the first element of the document that matches becomes the
// event's menu (its source) unless it has one. The menu a style names by
// URL is loaded by the view's menu loader. An element already showing its
// menu takes the event at once (`at_once`).
bool context_menu_default(view* v, element* e, event_behavior& evt, bool& at_once) {
  const style* s = e->c_style.ptr();
  if (!s) return false;
  if (!s->context_menu.is_empty()) {
    if (s->context_menu == "none") {
      evt.code_word = 16 | HANDLED;
      return true;
    }
    if (e->state.is_owns_popup()) return at_once = true;
    if (!evt.source) {
      document* d = e->get_document();
      if (element* menu = d ? find_first(v, d, tool::ustring(s->context_menu).chars(), false, true) : nullptr)
        evt.source = menu;
    }
    evt.set_handled();
    return true;
  }
  if (!s->context_menu_url.is_empty()) {
    if (e->state.is_owns_popup()) return at_once = true;
    return e->load_context_menu(v, s->context_menu_url, evt);
  }
  return false;
}

}  // namespace

namespace {

// Loads the URL (relative to the document) at once through the view, for
// the element, and parses what came into a holder outside the tree: its
// first element, or null when the load failed, brought nothing or held no
// element.
tool::handle<element> load_first_element(view* v, document* d, element* for_element, const tool::string& url) {
  const tool::string address = html::combine_url(d->get_url().src.chars(), url.chars());
  tool::handle<request> rq(new request(address, REQUEST_DATA));
  rq->doc = d;
  rq->source_element = for_element;
  rq->dst = for_element;
  if (!v->load_data(rq, true) || rq->data.size() == 0) return nullptr;
  tool::handle<element> holder(new detached_element(tag_id(tag::T_DIV)));
  istream in(tool::slice<unsigned char>(rq->data), tool::ustring(address));
  tool::handle<element> at = holder;
  if (!insert_markup(v, in, d, at, replace_content)) return nullptr;
  return tool::handle<element>(holder->first_element_child());
}

}  // namespace

bool element::load_context_menu(view* v, const tool::string& url, event_behavior& evt) {
  document* d = get_document();
  if (!d || !v || url.is_empty()) return false;
  // The menu is the first element of the markup.
  tool::handle<element> menu = load_first_element(v, d, this, url);
  if (!menu) return false;
  menu->state |= STATE_VISITED;
  evt.source = menu;
  return true;
}

tool::handle<element> element::load_popup(view* v, const tool::string& url, event_behavior& rq) {
  document* d = get_document();
  if (!d || !v || url.is_empty()) return nullptr;
  const tool::handle<element> hold(this);
  tool::handle<element> popup = load_first_element(v, d, this, url);
  if (!popup) return nullptr;
  // Out of the parse's holder: the document roots it now.
  popup->detach(true, nullptr);
  rq.target = popup;
  d->show_out_of_flow_root(v, popup);
  // After it joined the document, which starts its state afresh.
  popup->state |= STATE_SYNTHETIC;
  return popup;
}

bool element::on_behavior_event(view* v, event_behavior& evt) {
  tool::handle<element> hold(this);
  const bool addressed_here = evt.target.ptr() == this;
  bool at_once = false;
  const bool menu_result = evt.cmd() == EVENT_CONTEXT_MENU && context_menu_default(v, this, evt, at_once);
  if (at_once) return true;
  if (evt.cmd() == EVENT_POPUP_CLOSE && addressed_here && state.is_popup()) {  // close the element's own popup
    v->update_popup_of(this, false);
    return true;
  }
  if (evt.is_value_change() && addressed_here) {
    // Keep the "empty" state of inputs current: restyle once per change of
    // emptiness.
    const uint32_t now = query_behaviors() ? LF_EMPTY : LF_NOT_EMPTY;
    if ((flags.layout_bits & (LF_EMPTY | LF_NOT_EMPTY)) != now) {
      flags.layout_bits = (flags.layout_bits & ~uint32_t(LF_EMPTY | LF_NOT_EMPTY)) | now;
      if (element* c = state_restyle_container()) v->add_to_update(c, UPDATE_RESTYLE);
    }
  }
  const bool handled = v->element_on_behavior_event(this, evt);
  if ((evt.code_word & ~uint32_t(HANDLED)) == EVENT_POPUP_DISMISSED && addressed_here) clear_state(v, STATE_OWNS_POPUP);
  if (handled) return true;
  if (evt.cmd() == EVENT_CLOSE_POPUPS) {
    v->close_owned_popups(evt.target);
    return true;
  }
  return menu_result;
}

bool element::on_focus(view* v, event_focus& evt) {
  tool::handle<element> hold(this);
  switch (evt.cmd() & ~uint32_t(HANDLED)) {
    case FOCUS_OUT:
      if (state.is_owns_focus()) clear_state(v, STATE_OWNS_FOCUS);
      break;
    case FOCUS_IN:
      if (!state.is_owns_focus()) set_state(v, STATE_OWNS_FOCUS);
      break;
    case FOCUS_GOT:
      if (v->get_focus_element() == this)
        focus_gained(v, evt.cause == FOCUS_BY_KEY_FORWARD || evt.cause == FOCUS_BY_KEY_BACKWARD);
      break;
    case FOCUS_LOST:
      if (v->get_focus_element() == this) focus_lost(v);
      break;
    default: break;
  }
  return v->element_on_focus(this, evt);
}

bool element::on_request(view* v, event_behavior& evt) {
  tool::handle<style> hold = c_style;
  if (evt.event_code() == 2 && is_focusable(v)) {
    v->set_focus_element(this, FOCUS_BY_PROGRAM, false);
    return true;
  }
  return false;
}

// Focusable by state, or by a "tabindex" attribute; never while disabled.
bool element::is_focusable(view* v) const {
  // a number input's own parts take no focus: the input keeps it
  if (state.is_disabled() || (state & STATE_NUMERIC_B)) return false;
  if ((state & STATE_FOCUSABLE) != 0 || attributes.exists(ATTR_TABINDEX)) return true;
  // A behavior may make an element of any kind a focus target.
  for (const ctl* b = behaviors.ptr(); b; b = b->next.ptr())
    if (b->is_focusable(this)) return true;
  return false;
}

}  // namespace html

namespace html {

bool element::handle_method_call(view* v, method_params& params) {
  if (!v) return false;
  for (tool::handle<ctl> b = behaviors; b; b = tool::handle<ctl>(b->next)) {
    if (b->is_subscribed(EVENT_GROUP_METHOD_CALL) && b->handle_method_call(*v, this, params)) return true;
  }
  return false;
}

}  // namespace html
