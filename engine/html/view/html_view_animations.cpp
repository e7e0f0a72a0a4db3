// The view's animation loop: starting animations on their elements'
// chains, the tick that steps the due ones once per 8 ms slot of the
// clock, the removal operations and the start and end events.
//
// The clock is the view's 64-bit milliseconds, so no comparison here wraps
// however long the process runs.
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// A step due within this many milliseconds of the tick runs now.
constexpr uint64_t step_slack_ms = 8;

bool linked(const element* e, const animation* a) {
  for (const animation* p = e->animations(); p; p = p->next.ptr())
    if (p == a) return true;
  return false;
}

void set_animating(element* e, bool on) {
  const uint64_t bits = uint64_t(e->state);
  e->state = ui_state(on ? bits | STATE_ANIMATING : bits & ~uint64_t(STATE_ANIMATING));
}

// The start (reason 1) or end (reason 0) event, queued, never sent.
void post_animation_event(view* v, element* e, animation* a, int reason, bool replace) {
  event_behavior evt(e, e, a->event_code(), reason);
  evt.data = tool::value(tool::ustring(tool::string(a->name())));
  v->post_event(evt, replace);
}

// Takes one of the element's entries off the list (the first found).
void unlist_once(tool::array<tool::handle<element>>& list, const element* e) {
  for (int i = 0; i < list.size(); ++i)
    if (list[i].ptr() == e) {
      list.remove(i);
      return;
    }
}

}  // namespace

bool view::start_animation(element* e, animation* a, const style* current, const style* previous) {
  if (!e || !a) return false;
  const tool::handle<animation> hold(a);
  const tool::handle<element> keep(e);
  const tool::handle<style> now_style(const_cast<style*>(current));
  const tool::handle<style> before_style(const_cast<style*>(previous));
  // Linked twice, the chain would lead back to itself and no walk would end.
  if (!TOOL_ASSERT(!linked(e, a) && "pba->next != pba")) return false;
  e->ensure_layout(this);
  a->start_time = get_time();
  animated_elements.push(keep);
  a->next = e->animations();
  e->set_animations(a);
  set_animating(e, true);

  const uint32_t first = a->start(this, e, current, previous);
  a->next_time = a->start_time + first;
  if (!first) {
    stop_animation(e, a);
    return false;
  }
  post_animation_event(this, e, a, 1, false);
  request_animation_frame();
  return true;
}

bool view::on_element_animation(element* e, animation* a) {
  if (!e) return false;
  style* used = e->get_style(this);
  return start_animation(e, a, used, used);
}

uint32_t view::animation_step(uint64_t now) {
  const tool::handle<view> self(this);
  if (animated_elements.size() == 0) return 0;
  for (int i = animated_elements.size() - 1; i >= 0; --i) {
    if (i >= animated_elements.size()) continue;
    const tool::handle<element> e = animated_elements[i];
    tool::array<tool::handle<animation>> finished;
    if (!e->animations()) finished.push(tool::handle<animation>());
    tool::handle<animation> a(e->animations());
    while (a) {
      const tool::handle<animation> after(a->next);
      if (e->get_view() && a->next_time <= now + step_slack_ms) {
        e->ensure_layout(this);
        uint32_t p = 0;
        if (linked(e, a)) p = a->step(this, e, now);
        if (p && linked(e, a))
          a->next_time = now + p;
        else
          finished.push(a);
      }
      a = after;
    }
    for (int k = finished.size() - 1; k >= 0; --k) stop_animation(e, finished[k]);
  }
  release_kept_style_records();
  if (!get_hwnd()) return 0;
  commit_updates(false);
  return 16;
}

void view::on_animation_timer() {
  const tool::handle<view> self(this);
  if (held_by_script_wait()) {
    // the step waits for the wait: the frame is asked for again
    request_animation_frame();
    return;
  }
  if (!update_visibility(tool::int_v())) return;
  // The timer also carries the view's asynchronous work while animations
  // run; work left over wakes the window for another pass.
  if (run_pending_async_work()) post_wakeup();
  const uint64_t now = get_time();
  if ((now >> 3) == last_tick_slot) {
    request_animation_frame();
    return;
  }
  last_tick_slot = now >> 3;
  if (has_animations()) {
    const uint32_t r = animation_step(now);
    if (has_animations() && r) {
      request_animation_frame();
      return;
    }
  }
  stop_animations();
}

void view::stop_animation(element* e, animation* a) {
  if (!e) return;
  const tool::handle<element> keep(e);
  const tool::handle<animation> given(a);
  tool::array<tool::handle<animation>> kept, dropped;
  for (animation* p = e->animations(); p; p = p->next.ptr()) (!a || p == a ? dropped : kept).push(p);
  for (int i = kept.size() - 1; i >= 0; --i) kept[i]->next = i + 1 < kept.size() ? kept[i + 1] : nullptr;
  e->set_animations(kept.size() ? kept[0].ptr() : nullptr);
  for (int i = dropped.size() - 1; i >= 0; --i) {
    dropped[i]->next = nullptr;
    dropped[i]->stop(this, e);
    post_animation_event(this, e, dropped[i], 0, true);
  }
  if (!e->animations()) {
    set_animating(e, false);
    unlist_once(animated_elements, e);
    check_hover(false);
  }
  e->refresh(nullptr);
}

void view::stop_animations_if(element* e, const std::function<bool(animation*)>& pred) {
  if (!e) return;
  const tool::handle<element> keep(e);
  tool::array<tool::handle<animation>> kept, dropped;
  for (animation* p = e->animations(); p; p = p->next.ptr()) (pred(p) ? dropped : kept).push(p);
  if (dropped.size() == 0) return;
  for (int i = kept.size() - 1; i >= 0; --i) kept[i]->next = i + 1 < kept.size() ? kept[i + 1] : nullptr;
  e->set_animations(kept.size() ? kept[0].ptr() : nullptr);
  for (int i = dropped.size() - 1; i >= 0; --i) {
    dropped[i]->next = nullptr;
    dropped[i]->stop(this, e);
    refresh_area(e, gool::geom::rect_t<int>());
    post_animation_event(this, e, dropped[i], 0, true);
  }
  if (!e->animations()) {
    set_animating(e, false);
    unlist_once(animated_elements, e);
    e->c_style = e->cascaded_style;
    note_restyle(e);
  }
  e->refresh(nullptr);
}

void view::stop_animations() {
  const tool::handle<view> self(this);
  while (animated_elements.size()) {
    const tool::handle<element> e = animated_elements.last();
    animated_elements.pop();
    while (tool::handle<animation> a = e->animations()) {
      e->set_animations(a->next);
      a->next = nullptr;
      a->stop(this, e);
      post_animation_event(this, e, a, 0, true);
    }
    set_animating(e, false);
    refresh_area(e, gool::geom::rect_t<int>());
  }
  release_kept_style_records();
}

void view::stop_finite_animations() {
  for (int i = animated_elements.size() - 1; i >= 0; --i) {
    if (i >= animated_elements.size()) continue;
    const tool::handle<element> e = animated_elements[i];
    stop_animations_if(e, [this, &e](animation* a) { return a->stop_on_suspend(this, e); });
  }
}

}  // namespace html
