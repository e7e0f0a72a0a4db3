// The animations of a view: attaching them to their elements' chains,
// stepping and stopping them, and announcing their start and end.
//
// The driver of the steps is one ANIMATION_TIMER record of the element per
// animation, holding the animation as the timer's callback and re-armed
// with each step's delay; the record ids come from a per-thread counter,
// so two animations of one element never share a record.
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// A step due within this many milliseconds of the tick runs now.
constexpr uint64_t step_slack_ms = 8;

uint64_t next_animation_timer_id() {
  static thread_local uint64_t last = 0;
  return ++last;
}

bool linked(const element* e, const animation* a) {
  for (const animation* p = e->animations(); p; p = p->next.ptr())
    if (p == a) return true;
  return false;
}

void announce(view* v, element* e, animation* a, int reason) {
  event_behavior evt(e, e, a->event_code(), reason);
  evt.data = tool::value(tool::ustring(tool::string(a->name())));
  v->post_event(evt, false);
}

} // namespace

bool view::start_animation(element* e, animation* a, const style* current, const style* previous) {
  if (!e || !a) return false;
  const tool::handle<animation> hold(a);
  const tool::handle<element> keep(e);
  // Linked twice, the chain would run in a circle.
  if (!TOOL_ASSERT(!linked(e, a) && "pba->next != pba")) return false;
  a->start_time = get_ticks();
  a->next = e->animations();
  e->set_animations(a);
  e->state = ui_state(uint64_t(e->state) | STATE_ANIMATING);
  bool listed = false;
  for (const tool::weak_handle<element>& w : animating_elements) listed = listed || w.ptr() == e;
  if (!listed) animating_elements.push(tool::weak_handle<element>(e));

  const uint32_t first = a->start(this, e, current, previous);
  if (!first || !has_room_for_timer()) {
    stop_animation(e, a);
    return false;
  }
  a->next_time = a->start_time + first;
  announce(this, e, a, 1);
  const uint64_t id = next_animation_timer_id();
  timer_def* td = set_element_timer(e, first, uint32_t(id), uint32_t(id >> 32), ANIMATION_TIMER);
  td->callback = a;
  return true;
}

bool view::add_animation(element* e, animation* a) {
  if (!e) return false;
  return start_animation(e, a, e->get_style(this), e->prev_style.ptr());
}

bool view::step_animation(element* e, timer_def& td) {
  const tool::handle<tool::resource> held = td.callback;
  animation* a = dynamic_cast<animation*>(held.ptr());
  if (!a || !e || e->get_view() != this || !linked(e, a)) return false;
  const uint64_t now = get_ticks();
  if (a->next_time > now + step_slack_ms) {
    td.period = uint32_t(a->next_time - now);
    return true;
  }
  const uint32_t next = a->step(this, e, now);
  if (next && linked(e, a)) {
    a->next_time = now + next;
    td.period = next;
    return true;
  }
  stop_animation(e, a);
  return false;
}

void view::stop_animation(element* e, animation* a) {
  stop_animations_if(e, [a](animation* x) { return !a || x == a; });
}

void view::stop_animations_if(element* e, const std::function<bool(animation*)>& pred) {
  if (!e) return;
  const tool::handle<element> keep(e);
  tool::array<tool::handle<animation>> kept, stopped;
  for (animation* p = e->animations(); p; p = p->next.ptr()) (pred(p) ? stopped : kept).push(p);
  if (stopped.size() == 0) return;
  // The chain again from the others, in their order.
  for (int i = kept.size() - 1; i >= 0; --i) kept[i]->next = i + 1 < kept.size() ? kept[i + 1] : nullptr;
  e->set_animations(kept.size() ? kept[0].ptr() : nullptr);
  for (const tool::handle<animation>& s : stopped) {
    s->next = nullptr;
    // The step record of a stopped animation goes with it.
    for (int i = element_timers.size() - 1; i >= 0; --i) {
      const timer_def& td = element_timers[i];
      if (td.kind == ANIMATION_TIMER && td.element.ptr() == e && td.callback.ptr() == s.ptr()) {
        kill_element_timer(e, uint32_t(td.id), uint32_t(td.id >> 32), ANIMATION_TIMER);
        break;
      }
    }
  }
  if (!e->animations()) {
    e->state = ui_state(uint64_t(e->state) & ~uint64_t(STATE_ANIMATING));
    for (int i = animating_elements.size() - 1; i >= 0; --i)
      if (!animating_elements[i].ptr() || animating_elements[i].ptr() == e) animating_elements.remove(i);
  }
  for (int i = stopped.size() - 1; i >= 0; --i) {
    stopped[i]->stop(this, e);
    announce(this, e, stopped[i], 0);
  }
}

void view::suspend_animations(bool suspend) {
  animation_suspension = suspend ? 1 : 0;
  if (!suspend) return;
  const tool::array<tool::weak_handle<element>> list = animating_elements;
  for (const tool::weak_handle<element>& w : list)
    if (element* e = w.ptr()) stop_animations_if(e, [this, e](animation* a) { return a->stop_on_suspend(this, e); });
}

} // namespace html
