// Touch gestures on a view: the little state one gesture keeps (its start
// time, the pan so far, the press timer), the synthesised press and swipe,
// the choice of target and the gesture traversal.
#include <cmath>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_timers.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The view's internal timer that makes the press of a still finger.
constexpr uint32_t GESTURE_PRESS_TIMER_ID = 15;
constexpr uint32_t GESTURE_PRESS_MS = 100;
// A finger that moved farther than this (units, all pans together) does
// not press.
constexpr float PRESS_SLOP = 10.0f;

float length_of(gool::geom::point_t<float> p) { return std::sqrt(p.x * p.x + p.y * p.y); }

bool is_layout_ancestor_or_self(const element* ancestor, const element* e) {
  for (const element* c = e; c; c = c->layout_parent())
    if (c == ancestor) return true;
  return false;
}

// Offers the event to the element in its own coordinates.
void offer(view* v, element* e, event_gesture& evt, element** first) {
  const tool::handle<element> hold(e);
  evt.pos = e->view_to_local(v, evt.pos_view);
  if (!e->on_gesture(v, evt)) return;
  evt.set_handled();
  if (first && !*first) *first = e;
}

}  // namespace

bool view::handle_gesture(const gesture_params& given, int device) {
  document* d = doc();
  if (!d || d->get_view() != this) return false;
  const tool::handle<view> hold(this);
  gesture_params p = given;
  switch (p.cmd) {
    case GESTURE_CODE_START:
      touch_gesture_active = 1;
      gesture_start_ticks = get_ticks();
      gesture_pan = gool::geom::point_t<float>(0, 0);
      kill_element_timer(nullptr, GESTURE_PRESS_TIMER_ID, 0, INTERNAL_TIMER);
      set_element_timer(nullptr, GESTURE_PRESS_MS, GESTURE_PRESS_TIMER_ID, 0, INTERNAL_TIMER);
      break;
    case GESTURE_CODE_END: touch_gesture_active = 0; break;
    case GESTURE_CODE_PAN:
      gesture_pan.x += p.delta.x;
      gesture_pan.y += p.delta.y;
      if (length_of(gesture_pan) > PRESS_SLOP) kill_element_timer(nullptr, GESTURE_PRESS_TIMER_ID, 0, INTERNAL_TIMER);
      break;
    case GESTURE_CODE_SWIPE: {
      kill_element_timer(nullptr, GESTURE_PRESS_TIMER_ID, 0, INTERNAL_TIMER);
      // A swipe in the very millisecond of its start counts one: the speed
      // stays finite.
      const uint64_t now = get_ticks();
      const uint64_t elapsed = now > gesture_start_ticks ? now - gesture_start_ticks : 0;
      const float ms = float(tool::max<uint64_t>(elapsed, 1));
      p.speed = gool::geom::point_t<float>(gesture_pan.x / ms * 1000.0f, gesture_pan.y / ms * 1000.0f);
      if (length_of(p.speed) < MIN_SWIPE_SPEED) return false;
      break;
    }
    default: break;
  }
  event_gesture evt(nullptr, last_mouse_pos, p, device);
  tool::handle<element> t;
  element* k = capture_element ? capture_element.ptr() : event_owner.ptr();
  if (k) {
    if (strict_capture || kw::display(used_style_of(this, k).layout().display) == kw::display::inline_)
      t = k;
    else {
      t = find_element_at(last_mouse_pos, true);
      if (!t || !is_layout_ancestor_or_self(k, t)) t = k;
    }
  } else
    t = hover_element.ptr();
  t = animated_scroller_of(t);
  evt.target = t.ptr();
  const bool handled = send_gesture_event(t, evt);
  if (p.cmd != GESTURE_CODE_START) return handled;
  accepted_gestures = 0;
  for (element* e = t; e && e->get_view() == this; e = e->event_parent()) accepted_gestures |= e->pan_directions;
  gesture_claimed = evt.claimed;
  return gesture_claimed;
}

void view::send_gesture_press() {
  gesture_params p;
  p.cmd = GESTURE_CODE_PRESS;
  handle_gesture(p, 0);
}

bool view::send_gesture_event(element* target, event_gesture& evt) {
  if (!target || target->get_view() != this) return false;
  tool::handle<element> t = target;
  if (element* owner = event_owner.ptr())
    if (!is_layout_ancestor_or_self(owner, t)) t = owner;
  return dispatch_gesture_event(t, evt);
}

bool view::dispatch_gesture_event(element* target, event_gesture& evt) {
  tool::handle<element> t = find_enabled_target(this, target);
  if (!t) return false;
  const tool::handle<view> hold(this);
  evt.code_word |= SINKING;
  if (on_gesture(*this, t, evt)) evt.set_handled();
  offer_to_window_behaviors(this, doc(), evt);
  sink_gesture_event(t, nullptr, evt);
  evt.code_word &= ~uint32_t(SINKING);
  bubble_gesture_event(t, nullptr, evt);
  offer_to_window_behaviors(this, doc(), evt);
  if (on_gesture(*this, t, evt)) evt.set_handled();
  return evt.is_handled();
}

bool view::sink_gesture_event(element* e, element* stop, event_gesture& evt, element** first) {
  if (!e || e == stop || e->get_view() != this) return evt.is_handled();
  tool::array<tool::handle<element>> chain;
  for (element* c = e; c && c != stop && c->get_view() == this; c = c->event_parent()) chain.push(c);
  for (int i = chain.size() - 1; i >= 0; --i)
    if (chain[i]->get_view() == this) offer(this, chain[i], evt, first);
  return evt.is_handled();
}

bool view::bubble_gesture_event(element* e, element* stop, event_gesture& evt, element** first) {
  for (tool::handle<element> c = e; c && c.ptr() != stop && c->get_view() == this; c = c->event_parent())
    offer(this, c, evt, first);
  return evt.is_handled();
}

}  // namespace html
