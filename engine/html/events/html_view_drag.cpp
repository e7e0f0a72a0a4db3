// Drops onto a view: the platform window's drag reports become exchange
// events for the element that accepts the data.
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html {

element* view::find_drop_target(clipboard::data* d, uint32_t mode, element* e, pointi at, element* source) {
  if (!e) return nullptr;
  event_exchange q(e, SINKING | EXCHANGE_DRAG_ACCEPT, mode, d, at, source);
  element* first = nullptr;
  sink_exchange_event(e, nullptr, q, &first);
  q.code_word = (q.code_word & ~uint32_t(SINKING | EVENT_CODE_MASK)) | EXCHANGE_DRAG_ACCEPT;
  bubble_exchange_event(e, nullptr, q, &first);
  if (q.is_default_prevented()) return nullptr;
  return first;
}

bool view::handle_exchange(uint32_t code, clipboard::data* d, uint32_t& mode, element* e, pointi at, element* source) {
  tool::handle<view> hold(this);
  // Both phases of one event over the chain of `to` below `stop`.
  auto both_phases = [this](element* to, element* stop, event_exchange& x, uint32_t c) {
    x.target = to;
    x.code_word = (x.code_word & ~uint32_t(SINKING | EVENT_CODE_MASK | HANDLED)) | SINKING | c;
    sink_exchange_event(to, stop, x);
    x.code_word = (x.code_word & ~uint32_t(SINKING | EVENT_CODE_MASK)) | c;
    bubble_exchange_event(to, stop, x);
  };
  if (code == EXCHANGE_DRAG_ENTER) {
    tool::handle<element> t = find_drop_target(d, mode, e, at, source);
    if (t) {
      event_exchange x(t, EXCHANGE_DRAG_ENTER, mode, d, at, source);
      both_phases(t, nullptr, x, EXCHANGE_DRAG_ENTER);
      mode = x.drag_mode;
    }
    drop_target = t.ptr();
    return false;
  }
  if (code == EXCHANGE_DRAG_LEAVE) {
    tool::handle<element> old = drop_target.ptr();
    if (old) {
      event_exchange x(old, EXCHANGE_DRAG_LEAVE, mode, d, at, source);
      both_phases(old, nullptr, x, EXCHANGE_DRAG_LEAVE);
    }
    drop_target = nullptr;
    return false;
  }
  tool::handle<element> t = find_drop_target(d, mode, e, at, source);
  tool::handle<element> old = drop_target.ptr();
  if (t.ptr() != old.ptr()) {
    element* boundary = common_layout_parent(e, hover_element.ptr());
    event_exchange x(t, EXCHANGE_DRAG, mode, d, at, source);
    if (old) both_phases(old, boundary, x, EXCHANGE_DRAG_LEAVE);
    if (t) both_phases(t, boundary, x, EXCHANGE_DRAG_ENTER);
    drop_target = t.ptr();
  }
  if (!t) return false;
  event_exchange x(t, code, mode, d, at, source);
  const bool handled = dispatch_exchange_event(t, x);
  mode = x.drag_mode;
  return handled;
}

bool view::on_drag_enter(clipboard::data* d, uint32_t& mode, pointi at, element* source) {
  tool::handle<element> e = find_element_at(at, true);
  return handle_exchange(EXCHANGE_DRAG_ENTER, d, mode, e, at, source);
}

bool view::on_drag_over(clipboard::data* d, uint32_t& mode, pointi at, element* source) {
  tool::handle<element> e = find_element_at(at, true);
  return handle_exchange(EXCHANGE_DRAG, d, mode, e, at, source);
}

bool view::on_drop(clipboard::data* d, uint32_t& mode, pointi at, element* source) {
  tool::handle<element> e = find_element_at(at, true);
  if (!e) return false;
  return handle_exchange(EXCHANGE_DROP, d, mode, e, at, source);
}

bool view::on_drag_leave(element* source) {
  uint32_t mode = 0;
  return handle_exchange(EXCHANGE_DRAG_LEAVE, nullptr, mode, nullptr, pointi(0, 0), source);
}

bool view::on_drag_cancel(element* source) {
  uint32_t mode = 0;
  return handle_exchange(EXCHANGE_DRAG_CANCEL, nullptr, mode, nullptr, pointi(0, 0), source);
}

}  // namespace html
