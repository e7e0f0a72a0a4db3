/*
 * Turns mouse drags into scrolling, swipe events and inertia. A press takes the capture and
 * empties the ring; each move with the main button alone records a step, tests the ring for a
 * swipe while the press is open, and scrolls by the newest step. The release records a last step,
 * closes the gesture, then flings. The flags link these stages: a swipe closes the press and bars
 * inertia, and a fling needs a last move that did scroll.
 */
#include "engine/html/behaviors/html_ctl_swipe.h"

#include <cmath>
#include <cstdlib>

#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

namespace {

tool::handle<ctl_factory> the_swipe_factory;
tool::handle<ctl_factory> the_swipe_touch_factory;

enum : int { SWIPE_DOWN = 2, SWIPE_LEFT = 4, SWIPE_RIGHT = 6, SWIPE_UP = 8 };

constexpr int min_samples = 4;
constexpr uint32_t horizontal_step_ms = 800;
constexpr uint32_t vertical_step_ms = 200;
constexpr int dominance = 3;
constexpr float velocity_clamp = 3.0f;
constexpr int inertia_samples = 3;
// Flings hand the scroll animator a velocity with its slow decay.
constexpr int fling_source = 2;

bool has_h_bar(element* e) { return e->h_scrollbar() != nullptr; }
bool has_v_bar(element* e) { return e->v_scrollbar() != nullptr; }

}  // namespace

// The head is the slot written next, so the newest sample sits just behind it. Once 16 are held,
// the 17th push overwrites the oldest. clear() resets only the count, so writing may resume at any
// slot.
void sample_ring::push(const swipe_sample& s) {
  items[head] = s;
  head = (head + 1) % capacity;
  if (count < capacity) ++count;
}

tool::string swipe_touch_ctl::get_behavior_name() const { return factory_name(the_swipe_touch_factory, "swipe-touch"); }
tool::string swipe_ctl::get_behavior_name() const { return factory_name(the_swipe_factory, "swipe"); }

// Steps are previous minus current: a drag from x 100 to x 110 records dx -10, which
// scroll_by_last can add to the scroll position as it is.
void swipe_touch_ctl::record_sample(view& v, gool::geom::point_t<int> pos) {
  const int32_t now = int32_t(v.get_ticks());
  samples.push(swipe_sample{last_pos.x - pos.x, last_pos.y - pos.y, uint32_t(now - last_time)});
  last_pos = pos;
  last_time = now;
}

// Needs the target of the press, so it must run before end_gesture drops it; without one the event
// goes to the element itself. Setting swiped keeps fling from adding inertia.
void swipe_touch_ctl::post_swipe(view& v, element* e, int reason) {
  v.post_event(event_behavior(e, target ? target.ptr() : e, EVENT_SWIPE, reason), true);
  swiped = true;
}

namespace {

// Whether every sample is within the step time and moves more than three
// times as far along the axis as across it; the net motion along it.
bool straight_stroke(const sample_ring& samples, uint32_t step_ms, bool vertical, int& net) {
  net = 0;
  for (int i = 0; i < samples.size(); ++i) {
    const swipe_sample& s = samples[i];
    const int along = vertical ? s.dy : s.dx, across = vertical ? s.dx : s.dy;
    // A step of 30 along and 10 across fails, as 30 is not more than 30; 31 passes. A step without
    // motion fails too, so a pause recorded as a step breaks the stroke while it stays in the
    // ring.
    if (s.dt > step_ms || std::abs(along) <= dominance * std::abs(across)) return false;
    // Samples run against the motion, so subtracting them makes a positive net mean right or down.
    net -= along;
  }
  return true;
}

}  // namespace

bool swipe_touch_ctl::detect_swipe(view& v, element* e, bool h, bool vertical) {
  if (samples.size() < min_samples) return false;
  int net = 0;
  // An axis with a scroll bar is left out here because drags along it scroll.
  if (!h && straight_stroke(samples, horizontal_step_ms, false, net)) {
    post_swipe(v, e, net > 0 ? SWIPE_RIGHT : SWIPE_LEFT);
    return true;
  }
  if (!vertical && straight_stroke(samples, vertical_step_ms, true, net)) {
    post_swipe(v, e, net > 0 ? SWIPE_DOWN : SWIPE_UP);
    return true;
  }
  return false;
}

bool swipe_touch_ctl::scroll_by_last(view& v, element* e, bool h, bool vertical) {
  if (!samples.size()) return false;
  gool::geom::point_t<int> pos = e->scroll_pos();
  const gool::geom::point_t<int> was = pos;
  scrolled = false;
  // Only the newest step counts, and only its dominant axis: (10, 4) scrolls nothing, since 3 * 4
  // is more than 10.
  const swipe_sample& s = samples[0];
  if (h && s.dx && dominance * std::abs(s.dy) < std::abs(s.dx)) pos.x += s.dx;
  if (vertical && s.dy && dominance * std::abs(s.dx) < std::abs(s.dy)) pos.y += s.dy;
  if (pos.x == was.x && pos.y == was.y) return false;
  e->set_scroll_pos(&v, pos, true, true);
  v.flush_updates();
  scrolled = true;
  return true;
}

gool::geom::point_t<float> swipe_touch_ctl::average_velocity(int n) const {
  const int count = tool::min(n, samples.size());
  gool::geom::point_t<float> sum(0, 0);
  if (count <= 0) return sum;
  for (int i = 0; i < count; ++i) {
    const swipe_sample& s = samples[i];
    // Two events in the same tick give dt 0; counting it as 1 avoids a division by zero. A step of
    // 40 pixels in 10 ms is 4 and is clamped to 3.
    const float dt = float(tool::max(1u, s.dt));
    sum.x += tool::limit(float(s.dx) / dt, -velocity_clamp, velocity_clamp);
    sum.y += tool::limit(float(s.dy) / dt, -velocity_clamp, velocity_clamp);
  }
  return gool::geom::point_t<float>(sum.x / float(count), sum.y / float(count));
}

void swipe_touch_ctl::fling(view& v, element* e) {
  if (scrolled && !swiped) {
    scrolled = false;
    gool::geom::point_t<float> vel = average_velocity(inertia_samples);
    if (!has_h_bar(e)) vel.x = 0;
    if (!has_v_bar(e)) vel.y = 0;
    if (std::fabs(vel.x) > 0) scroll_inertia_x(&v, e, vel.x, fling_source);
    if (std::fabs(vel.y) > 0) scroll_inertia_y(&v, e, vel.y, fling_source);
  }
  scrolled = false;
  target = nullptr;
}

void swipe_touch_ctl::end_gesture(view&, element*) {
  pressed = false;
  target = nullptr;
}

bool swipe_ctl::on_mouse(view& v, element* e, event_mouse& evt) {
  const uint32_t code = evt.code_word;
  if (code > MOUSE_DOUBLE_CLICK) return false;
  const bool main = evt.is_first_button_only();
  switch (code) {
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK:
      if (!main) return false;
      pressed = true;
      swiped = false;
      v.set_focus_element(e, 1, false);
      v.set_capture(e);
      target = evt.target.ptr();
      samples.clear();
      last_time = int32_t(v.get_ticks());
      last_pos = evt.pos;
      return false;
    case MOUSE_MOVE: {
      if (!main) return false;
      record_sample(v, evt.pos);
      const bool h = has_h_bar(e), vertical = has_v_bar(e);
      // After a swipe the press counts as closed, so no second one is looked for, yet later moves
      // still scroll.
      if (pressed && detect_swipe(v, e, h, vertical)) end_gesture(v, e);
      scroll_by_last(v, e, h, vertical);
      return false;
    }
    case MOUSE_UP:
      // The capture is given back before the button test, so a release with other buttons involved
      // does not keep it.
      if (v.get_capture() == e) v.release_capture(e);
      if (!main) return false;
      record_sample(v, evt.pos);
      // The fling may follow the end of the gesture, since it reads the samples and flags, which
      // end_gesture leaves alone.
      end_gesture(v, e);
      fling(v, e);
      return false;
    default: return false;
  }
}

void init_swipe_behaviors() {
  the_swipe_factory = new list_factory<swipe_ctl>("swipe");
  ctl_factory::add(the_swipe_factory);
  the_swipe_touch_factory = new list_factory<swipe_touch_ctl>("swipe-touch");
  ctl_factory::add(the_swipe_touch_factory);
}

}  // namespace html::behavior
