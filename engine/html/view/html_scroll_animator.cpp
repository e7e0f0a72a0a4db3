/*
 * Moves an element's scroll position a little on each 16 ms step until it settles. The free
 * functions find the element's animator or make one, set the mode of an axis with its target or
 * velocity, and only then hand a new one to the view, which drives it through start, step and
 * stop. Inertia steps go through scroll_by, which applies the range, the edge hooks and
 * overscroll; position steps write the scroll position directly. Both axes share one animator,
 * with a single decay and direct setting. When the animation stops, scroll_back_into_range may
 * begin another to undo overscroll.
 */
#include <cmath>

#include "engine/gool/gool_resolution.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_scroll_animator.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

constexpr uint32_t step_ms = 16;
constexpr float wheel_divisor = 24.0f;
constexpr float pi_f = 3.14159265f;
constexpr float overscroll_damping = 0.7f;
// The divisor of position mode, turned into device pixels before use: at two pixels per DIP it is
// 6, so a distance of 100 pixels gives a step of 16, where one pixel per DIP gives 33.
constexpr float position_unit_dips = 3.0f;

void send_scroll(view* v, element* e, uint32_t code, bool vertical, int pos) {
  if (!v) return;
  event_scroll evt(e, code, vertical, pos, SCROLL_SOURCE_ANIMATOR, 0);
  e->on_scroll(v, evt);
}

// The element's animator, made and handed to the view when there is none.
scroll_animator* animator_for(view* v, element* e, bool& fresh) {
  fresh = false;
  if (scroll_animator* a = find_scroll_animator(e)) return a;
  // A fresh animator is not attached to anything yet; the caller sets its mode and target or
  // velocity first and then calls run, so the view never receives an idle one.
  fresh = true;
  return new scroll_animator;
}

// An animator already running picks up its changed fields at its next step and needs nothing here.
// A fresh one is owned by the local handle during the call, so without a view to take it, it is
// released on return; callers must not use the pointer afterwards.
void run(view* v, element* e, scroll_animator* a, bool fresh) {
  if (!fresh) return;
  const tool::handle<scroll_animator> hold(a);
  if (v) v->on_element_animation(e, a);
}

}  // namespace

scroll_animator* find_scroll_animator(element* e) {
  return static_cast<scroll_animator*>(find_animation(e, scroll_animator::class_id()));
}

void scroll_by_animation(view* v, element* e, gool::geom::point_t<float> delta, int source, bool offer) {
  // A running animator keeps its own decay and direct setting: source and offer count only when a
  // new animation starts.
  if (scroll_animator* a = find_scroll_animator(e))
    a->add_velocity(v, e, delta);
  else
    e->start_scroll_animation(v, delta, source, offer);
}

gool::geom::rect_t<int> scroll_range(view* v, element* e) {
  scroll_geometry g;
  e->get_scroll_geometry(v, g);
  // Content smaller than the client box gives an empty range, not a negative one: an extent of
  // 1200 in a client height of 400 gives 0 to 800, an extent of 300 gives 0 to 0.
  return gool::geom::rect_t<int>(0, 0, tool::max(0, g.extent.p2.x - g.client.x),
                                 tool::max(0, g.extent.p2.y - g.client.y));
}

bool can_scroll_x(view* v, element* e) {
  if (!used_style_of(v, e).may_scroll_x()) return false;
  return scroll_range(v, e).p2.x > 0;
}

bool can_scroll_y(view* v, element* e) {
  if (!used_style_of(v, e).may_scroll_y()) return false;
  return scroll_range(v, e).p2.y > 0;
}

namespace {

// contain lets the content pass the end, none never does; auto (or no
// value) only for scrolling done directly on an element whose overflow is
// the scroll indicator, which shows where the content ends.
bool allows_overscroll(const tool::int_v& behavior, const tool::int_v& overflow, bool direct) {
  switch (keyword_code<kw::overscroll_behavior>(behavior)) {
    case kw::overscroll_behavior::contain: return true;
    case kw::overscroll_behavior::none: return false;
    default: return direct && keyword_code<kw::overflow>(overflow) == kw::overflow::scroll_indicator;
  }
}

}  // namespace

bool allows_overscroll_x(view* v, element* e, bool direct) {
  const style& s = used_style_of(v, e);
  return allows_overscroll(s.overscroll_behavior_x, s.overflow_x, direct);
}

bool allows_overscroll_y(view* v, element* e, bool direct) {
  const style& s = used_style_of(v, e);
  return allows_overscroll(s.overscroll_behavior_y, s.overflow_y, direct);
}

bool is_drawable_chain(view* v, element* e, element* stop) {
  // The stop element itself is not asked, while a popup is asked before the walk ends at it.
  for (element* p = e; p && p != stop; p = p->parent_element()) {
    if (!p->is_drawable(v)) return false;
    if (p->state.is_popup()) break;
  }
  return true;
}

bool scroll_back_into_range(view* v, element* e) {
  // Checked once, before either axis: the horizontal call below may start an animator, and the
  // vertical one must still be able to join it.
  if (!v || !e || find_scroll_animator(e)) return false;
  const gool::geom::point_t<int> requested = e->stored_scroll_pos();
  const gool::geom::rect_t<int> range = scroll_range(v, e);
  bool started = false;
  if (requested.x < range.p1.x || requested.x > range.p2.x) {
    scroll_to_x(v, e, tool::limit(requested.x, range.p1.x, range.p2.x));
    started = true;
  }
  if (requested.y < range.p1.y || requested.y > range.p2.y) {
    scroll_to_y(v, e, tool::limit(requested.y, range.p1.y, range.p2.y));
    started = true;
  }
  return started;
}

void scroll_to_x(view* v, element* e, int position) {
  bool fresh = false;
  scroll_animator* a = animator_for(v, e, fresh);
  a->target.x = position;
  a->mode_x = scroll_animator::POSITION;
  run(v, e, a, fresh);
}

void scroll_to_y(view* v, element* e, int position) {
  bool fresh = false;
  scroll_animator* a = animator_for(v, e, fresh);
  a->target.y = position;
  a->mode_y = scroll_animator::POSITION;
  run(v, e, a, fresh);
}

void scroll_inertia_x(view* v, element* e, float amount, int source) {
  bool fresh = false;
  scroll_animator* a = animator_for(v, e, fresh);
  a->set_inertia(false, amount, source);
  run(v, e, a, fresh);
}

void scroll_inertia_y(view* v, element* e, float amount, int source) {
  bool fresh = false;
  scroll_animator* a = animator_for(v, e, fresh);
  a->set_inertia(true, amount, source);
  run(v, e, a, fresh);
}

// --- the animator ----------------------------------------------------------------------------------
uint32_t scroll_animator::start(view* v, element* e, const style*, const style*) {
  // scroll_by asserts that it is called for this same element, so this has to be set before the
  // first step.
  element_ = e;
  const gool::geom::point_t<int> pos = e->scroll_pos();
  e->flags.bits |= EF_DELAY_MEASUREMENT_ALLOWED;
  if (v) {
    v->check_hover(false);
    v->close_owned_popups(e);
  }
  e->ensure_measured(v);
  if (v) v->update(false);
  send_scroll(v, e, SCROLL_CODE_ANIMATION_START, true, pos.y);
  return step_ms;
}

uint32_t scroll_animator::step(view* v, element* e, uint64_t now) {
  if (!is_drawable_chain(v, e)) return 0;
  e->ensure_measured(v);
  if (v) v->update(false);
  // Both axes are stepped even when one has arrived. An axis that is done answers 0 but keeps its
  // mode, so a new target or velocity sets it moving again while the other keeps the animation
  // alive.
  const uint32_t x = mode_x == INERTIA    ? inertia_step(v, e, now, false)
                     : mode_x == POSITION ? position_step(v, e, now, false)
                                          : 0;
  const uint32_t y = mode_y == INERTIA    ? inertia_step(v, e, now, true)
                     : mode_y == POSITION ? position_step(v, e, now, true)
                                          : 0;
  return tool::max(x, y);
}

void scroll_animator::stop(view* v, element* e) {
  send_scroll(v, e, SCROLL_CODE_ANIMATION_END, true, e->scroll_pos().y);
  e->flags.bits &= ~uint32_t(EF_DELAY_MEASUREMENT_ALLOWED);
  // Nothing is started while find_scroll_animator still answers an animator for the element, so
  // the way back depends on this one being detached by the time stop runs. The hover check is left
  // out when a new animation begins, as that one ends with its own.
  if (!scroll_back_into_range(v, e) && v) v->check_hover(true);
}

uint32_t scroll_animator::inertia_step(view* v, element* e, uint64_t now, bool vertical) {
  last_step_time = now;
  if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  float& velocity_axis = vertical ? velocity.y : velocity.x;
  // The sign is reversed: a positive velocity lowers the scroll position. The distance is for a
  // fixed 16 ms and does not grow when a step comes late. It uses the velocity from before the
  // decay.
  float step = velocity_axis * -16.0f;
  velocity_axis *= decay;
  if (!direct) {
    // Softened into the open interval (-limit, limit): about step / pi for
    // small steps, never reaching the limit.
    const gool::geom::size_t<int> box = e->dim();
    const float limit = 2.0f * float(vertical ? box.y : box.x);
    const float lo = -limit, hi = limit, mid = (lo + hi) / 2.0f, range = hi - lo;
    // A wheel delta of 120 gives a velocity of 5 and a raw step of -80; in a box 400 high the
    // limit is 800 and the range 1600, so the step becomes about -25. A box of no size would
    // divide by zero, hence the test.
    step = range > 0 ? mid + range * std::atan((step - mid) / range) / pi_f : 0.0f;
  }
  // Truncation is what ends the motion: once the decayed step is under one pixel it becomes 0,
  // scroll_by reports no change and the axis asks for no further step.
  const int whole = int(step);
  return scroll_by(v, e, vertical ? 0 : whole, vertical ? whole : 0) ? step_ms : 0;
}

uint32_t scroll_animator::position_step(view* v, element* e, uint64_t now, bool vertical) {
  // Works from the stored position, which may lie outside the range. With a range end of 500 and a
  // stored 530, three pixels to the unit, the step is -10 and leads to 520.
  const gool::geom::point_t<int> requested = e->stored_scroll_pos();
  const int pos = vertical ? requested.y : requested.x;
  const int goal = vertical ? target.y : target.x;
  if (pos == goal) return 0;
  const int distance = goal - pos;
  const int sign = distance < 0 ? -1 : 1;
  gool::resolution_provider* rp = v;
  const gool::geom::size_t<float> unit_px =
      rp ? rp->to_pixels(position_unit_dips, position_unit_dips) : gool::geom::size_t<float>(3, 3);
  const float unit = vertical ? unit_px.y : unit_px.x;
  const gool::geom::size_t<int> box = e->dim();
  const int most = tool::max(1, vertical ? box.y : box.x);
  // The lower bound of 1 keeps the last pixels moving where the division gives 0; most is itself
  // at least 1, so the bounds stay in order for an empty box.
  const int size = tool::limit(int(float(distance < 0 ? -distance : distance) / unit), 1, most);
  const int move = size * sign;
  if (vertical)
    e->set_scroll_y(v, pos + move, true);
  else
    e->set_scroll_x(v, pos + move, true);
  if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  notify_scrolled(v, e, vertical ? 0 : move, vertical ? move : 0);
  last_step_time = now;
  return step_ms;
}

bool scroll_animator::scroll_by(view* v, element* e, int dx, int dy) {
  TOOL_ASSERT(element_.ptr() == e && "b == self");
  const bool allow_x = allows_overscroll_x(v, e, direct);
  const bool allow_y = allows_overscroll_y(v, e, direct);
  const gool::geom::point_t<int> old = e->scroll_pos();
  gool::geom::point_t<int> next;
  // A hook that adds content may change both the range and the stored position, so the second pass
  // reads them again. Hooks run on the first pass only, which bounds the work to one repeat.
  for (int pass = 0; pass < 2; ++pass) {
    const gool::geom::point_t<int> requested = e->stored_scroll_pos();
    const gool::geom::rect_t<int> range = scroll_range(v, e);
    next = requested + gool::geom::point_t<int>(dx, dy);
    bool again = false;
    // One axis: the hooks on the first pass, then held at the ends (or,
    // with overscroll, the velocity damped outside the range).
    auto axis = [&](int& n, int lo, int hi, bool can, bool allow, float& vel, auto low_hook, auto high_hook, int req) {
      // An axis that cannot scroll stays at its stored position and calls no hook.
      if (!can) {
        n = req;
        return;
      }
      if (n < lo) {
        if (pass == 0 && (this->*low_hook)(v, e)) again = true;
        if (!allow) n = lo;
      } else if (n > hi) {
        if (pass == 0 && (this->*high_hook)(v, e)) again = true;
        if (!allow) n = hi;
      }
      if (allow && (n < lo || n > hi)) vel *= overscroll_damping;
    };
    axis(next.x, range.p1.x, range.p2.x, can_scroll_x(v, e), allow_x, velocity.x, &scroll_animator::on_overscroll_left,
         &scroll_animator::on_overscroll_right, requested.x);
    axis(next.y, range.p1.y, range.p2.y, can_scroll_y(v, e), allow_y, velocity.y, &scroll_animator::on_overscroll_top,
         &scroll_animator::on_overscroll_bottom, requested.y);
    if (!again) break;
  }
  if (dx != 0) e->set_scroll_x(v, next.x, allow_x);
  if (dy != 0) e->set_scroll_y(v, next.y, allow_y);
  const gool::geom::point_t<int> moved = e->scroll_pos() - old;
  notify_scrolled(v, e, moved.x, moved.y);
  // Judged by the real movement, not by the request: at 490 of 500 a step of 25 is held at 500 and
  // counts as 10 moved; the next one moves nothing, and false ends the inertia of that axis.
  if (moved.x == 0 && moved.y == 0) return false;
  if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  return true;
}

void scroll_animator::notify_scrolled(view* v, element* e, int changed_x, int changed_y) {
  const gool::geom::point_t<int> pos = e->scroll_pos();
  if (changed_x != 0) send_scroll(v, e, SCROLL_CODE_NOTIFICATION, false, pos.x);
  if (changed_y != 0) send_scroll(v, e, SCROLL_CODE_NOTIFICATION, true, pos.y);
}

// Replaces the velocity of the axis, where add_velocity adds to it. The decay and direct settings
// belong to the whole animator, so they change for the other axis as well.
void scroll_animator::set_inertia(bool vertical, float amount, int source) {
  (vertical ? mode_y : mode_x) = INERTIA;
  float& axis = vertical ? velocity.y : velocity.x;
  if (source == 2 || source == 3 || source == 5) {
    direct = true;
    axis = amount;
    decay = 0.97f;
  } else {
    direct = false;
    axis = amount * (1.0f / wheel_divisor);
    decay = 0.86f;
  }
}

void scroll_animator::add_velocity(view* v, element* e, gool::geom::point_t<float> delta) {
  velocity.x += delta.x / wheel_divisor;
  velocity.y += delta.y / wheel_divisor;
  // An axis the animator did not move yet starts moving with it: else the
  // second axis of a gesture would gather velocity that no step spends.
  if (delta.x != 0 && mode_x == IDLE) mode_x = INERTIA;
  if (delta.y != 0 && mode_y == IDLE) mode_y = INERTIA;
}

void view::scroll_element_to(element* e, gool::geom::point_t<int> pos, uint32_t, bool clamp, bool smooth) {
  if (!e) return;
  if (clamp) {
    const gool::geom::rect_t<int> range = scroll_range(this, e);
    pos.x = tool::limit(pos.x, range.left(), tool::max(range.left(), range.right()));
    pos.y = tool::limit(pos.y, range.top(), tool::max(range.top(), range.bottom()));
  }
  // The target was clamped above if asked for, as position steps themselves do not hold to the
  // range. The second call joins the animator that the first one started, so both axes move
  // together.
  if (smooth) {
    scroll_to_x(this, e, pos.x);
    scroll_to_y(this, e, pos.y);
    return;
  }
  e->set_scroll_pos(this, pos, true, true);
}

}  // namespace html
