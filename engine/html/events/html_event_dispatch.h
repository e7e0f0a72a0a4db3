// html::event_dispatcher<T>: the traversal of behavior, command and key
// events through a view.
//
// A pass offers the event to the view and to the window's behaviors, lets
// it sink from the root down to the target with SINKING set, bubble from
// the target back up with it cleared, and offers it once more to the
// window's behaviors and the view. A handler that answers "handled" only
// sets HANDLED: every later receiver still sees the event and decides by
// the flag. An event that does not bubble reaches its target alone, once in
// each phase. Elements of another view end the climb. The walk holds the
// view, the target and the element it is at, so handlers may edit the tree.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {

// What each family of events is offered through.
template <class T> struct event_family;

template <> struct event_family<event_behavior> {
  static constexpr uint32_t group = EVENT_GROUP_BEHAVIOR;
  static bool to_handler(event_handler& h, view& v, element* e, event_behavior& evt) {
    return h.on_behavior_event(v, e, evt);
  }
  static bool to_element(element* e, view* v, event_behavior& evt) { return e->on_behavior_event(v, evt); }
};

template <> struct event_family<event_command> {
  static constexpr uint32_t group = EVENT_GROUP_COMMAND;
  static bool to_handler(event_handler& h, view& v, element* e, event_command& evt) { return h.on_command(v, e, evt); }
  static bool to_element(element* e, view* v, event_command& evt) { return e->on_command(v, evt); }
};

template <> struct event_family<event_key> {
  static constexpr uint32_t group = EVENT_GROUP_KEY;
  static bool to_handler(event_handler& h, view& v, element* e, event_key& evt) { return h.on_key(v, e, evt); }
  static bool to_element(element* e, view* v, event_key& evt) { return e->on_key(v, evt); }
};

template <> struct event_family<event_mouse> {
  static constexpr uint32_t group = EVENT_GROUP_MOUSE;
  static bool to_handler(event_handler& h, view& v, element* e, event_mouse& evt) { return h.on_mouse(v, e, evt); }
  static bool to_element(element* e, view* v, event_mouse& evt) { return e->on_mouse(v, evt); }
};

template <> struct event_family<event_focus> {
  static constexpr uint32_t group = EVENT_GROUP_FOCUS;
  static bool to_handler(event_handler& h, view& v, element* e, event_focus& evt) { return h.on_focus(v, e, evt); }
  static bool to_element(element* e, view* v, event_focus& evt) { return e->on_focus(v, evt); }
};

template <> struct event_family<event_scroll> {
  static constexpr uint32_t group = EVENT_GROUP_SCROLL;
  static bool to_handler(event_handler& h, view& v, element* e, event_scroll& evt) { return h.on_scroll(v, e, evt); }
  static bool to_element(element* e, view* v, event_scroll& evt) { return e->on_scroll(v, evt); }
};

template <> struct event_family<event_exchange> {
  static constexpr uint32_t group = EVENT_GROUP_EXCHANGE;
  static bool to_handler(event_handler& h, view& v, element* e, event_exchange& evt) {
    return h.on_exchange(v, e, evt);
  }
  static bool to_element(element* e, view* v, event_exchange& evt) { return e->on_exchange(v, evt); }
};

template <> struct event_family<event_gesture> {
  static constexpr uint32_t group = EVENT_GROUP_GESTURE;
  static bool to_handler(event_handler& h, view& v, element* e, event_gesture& evt) { return h.on_gesture(v, e, evt); }
  static bool to_element(element* e, view* v, event_gesture& evt) { return e->on_gesture(v, evt); }
};

// Offers the event to each window behavior subscribed to the family, with
// `e` as the element; the walk holds the entry it is at, so a handler may
// detach behaviors.
template <class T> void offer_to_window_behaviors(view* v, element* e, T& evt) {
  for (tool::handle<ctl> b = v->window_behaviors; b; b = b->next)
    if (b->is_subscribed(event_family<T>::group) && event_family<T>::to_handler(*b, *v, e, evt)) evt.set_handled();
}

// Whether `e` is `owner` or lies inside it, by the parents of connected
// elements.
bool is_inside_owner(const element* e, const element* owner);

// A scroll command (a key's, a script's) for the target: an event owner
// the target lies outside of first, then from the root down to the target
// and back up through each element's on_scroll, the first element that
// scrolls taking it. True when one did.
bool dispatch_scroll(view* v, element* target, event_scroll& evt);

template <class T> class event_dispatcher {
 public:
  explicit event_dispatcher(html::view* v) : view(v) {}

  // The entry of the three families: an event owner that the target lies
  // outside of is offered a bubbling event first.
  bool run(element* target, T& evt, bool check) {
    tool::handle<html::view> hold(view);
    element* owner = view->event_owner.ptr();
    if (owner && climbs(evt) && (!target || !is_inside_owner(target, owner))) {
      tool::handle<element> hold_owner(owner);
      if (dispatch(owner, evt, check)) return true;
    }
    return dispatch(target, evt, check);
  }

  bool dispatch(element* target, T& evt, bool check) {
    tool::handle<element> t = target;
    if (t && check) {
      t = find_enabled_target(view, t);
      if (!t) return false;
    }
    evt.code_word |= SINKING;
    if (event_family<T>::to_handler(*view, *view, t, evt)) evt.set_handled();
    offer_to_window_behaviors(view, t.ptr(), evt);
    if (t) sink(t, nullptr, evt);
    evt.code_word &= ~uint32_t(SINKING);
    if (t) bubble(t, nullptr, evt);
    offer_to_window_behaviors(view, t.ptr(), evt);
    if (event_family<T>::to_handler(*view, *view, t, evt)) evt.set_handled();
    return evt.is_handled();
  }

  // Root first, down to `e`, stopping below `stop` and above an element of
  // another view.
  bool sink(element* e, element* stop, T& evt) {
    if (!e || e == stop || e->get_view() != view) return false;
    if (!climbs(evt)) {
      offer(e, evt);
      return evt.is_handled();
    }
    tool::array<tool::handle<element>> chain;
    for (element* cur = e; cur && cur != stop && cur->get_view() == view; cur = cur->event_parent()) chain.push(cur);
    for (int i = chain.size() - 1; i >= 0; --i)
      if (chain[i]->get_view() == view) offer(chain[i], evt);
    return evt.is_handled();
  }

  // From `e` up, stopping below `stop` and at an element of another view.
  bool bubble(element* e, element* stop, T& evt) {
    if (!climbs(evt)) {
      if (e) offer(e, evt);
      return evt.is_handled();
    }
    for (tool::handle<element> cur = e; cur && cur.ptr() != stop; cur = cur->event_parent()) {
      if (cur->get_view() != view) break;
      offer(cur, evt);
    }
    return evt.is_handled();
  }

  html::view* view;
  element* first_handler = nullptr;
  // The event travels the whole chain, sinking and bubbling, whether or
  // not it bubbles for its other receivers (scroll commands).
  bool whole_chain = false;

 private:
  bool climbs(const T& evt) const { return whole_chain || evt.bubbles(); }
  void offer(element* e, T& evt) {
    tool::handle<element> hold(e);
    if (!event_family<T>::to_element(e, view, evt)) return;
    evt.set_handled();
    if (!first_handler) first_handler = e;
  }
};

}  // namespace html
