// Self-stepping animators of a view: each runs on an ANIMATION_TIMER record
// of its element that holds the animator as the timer's callback. Record
// ids come from a per-view counter, so two animators of one element never
// share a record.
#include "engine/html/html_animation.h"
#include "engine/html/html_element.h"
#include "engine/html/html_view.h"

namespace html {

namespace {

uint64_t next_animation_timer_id() {
  static thread_local uint64_t last = 0;
  return ++last;
}

} // namespace

bool view::start_animation(element* e, animation* a) {
  if (!e || !a) return false;
  const tool::handle<animation> hold(a);
  const uint32_t first = a->start(this, e);
  if (!first) {
    a->stop(this, e);
    return false;
  }
  if (!has_room_for_timer()) {
    a->stop(this, e);
    return false;
  }
  const uint64_t id = next_animation_timer_id();
  timer_def* td = set_element_timer(e, first, uint32_t(id), uint32_t(id >> 32), ANIMATION_TIMER);
  td->callback = a;
  return true;
}

bool view::step_animation(element* e, timer_def& td) {
  const tool::handle<tool::resource> held = td.callback;
  animation* a = dynamic_cast<animation*>(held.ptr());
  if (!a) return false;
  const uint32_t next = a->step(this, e, get_ticks());
  if (next) {
    td.period = next;
    return true;
  }
  a->stop(this, e);
  return false;
}

} // namespace html
