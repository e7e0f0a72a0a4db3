// html::scroll_animator: smooth scrolling of an element, one step every
// 16 ms, in one of two modes per axis.
//
// - Inertia: a velocity (pixels per millisecond) moves the content by -16
//   times itself each step and decays by `decay` after it. A wheel's delta
//   is softened so that one step never moves more than twice the element's
//   size; a fling (given directly) is not.
// - Position: the scroll position approaches a target by a third of the
//   remaining distance in CSS pixels each step (at least one pixel, at
//   most the element's size), the last pixels one at a time.
//
// Every scroll request reuses the element's running scroll animator and
// makes one only when there is none. The animation ends when neither axis
// moves any more, or when the element is no longer drawable. Without
// overscroll a step is held at the end of the range; with it the content
// may pass the end, its velocity damped to 0.7 on every step outside, and
// the element returns into its range by a position animation once the
// animation ends. The edge hooks let a derived class (a virtual list) add
// content when the end is reached and have the step computed again.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/html/view/html_animation.h"

namespace html {

class scroll_animator : public animation {
  TOOL_CLASS_ID("scroll_animator", animation)

 public:
  enum : int32_t { IDLE = 0, INERTIA = 1, POSITION = 2 };

  const char* name() const override { return "scrollAnimation"; }
  // Keeps the element, marks it scroll-animated, makes sure it is laid
  // out and announces the start ("scrollanimationstart"); 16.
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  // One step of each axis; 16 while either moves, 0 when neither does.
  uint32_t step(view* v, element* e, uint64_t now) override;
  // Announces the end ("scrollanimationend"), clears the mark and brings
  // the element back into its range (or has the hover checked again).
  void stop(view* v, element* e) override;

  // Puts one axis into inertia mode with a velocity: sources 2, 3 and 5
  // (swipes and flings) give it directly with a slow decay (0.97), others
  // a wheel delta, a twenty-fourth of which is the velocity (decay 0.86).
  void set_inertia(bool vertical, float amount, int source);
  // Adds a delta (a wheel's) to the velocity: delta / 24 on each axis; an
  // idle axis with a delta goes into inertia mode.
  void add_velocity(view* v, element* e, gool::geom::point_t<float> delta);
  // Scrolls by whole pixels; true when the position changed.
  virtual bool scroll_by(view* v, element* e, int dx, int dy);
  // The content reached an edge: true when content was added and the step
  // is to be computed again. The base adds nothing.
  virtual bool on_overscroll_left(view* v, element* e) { return false; }
  virtual bool on_overscroll_right(view* v, element* e) { return false; }
  virtual bool on_overscroll_top(view* v, element* e) { return false; }
  virtual bool on_overscroll_bottom(view* v, element* e) { return false; }
  // Sends "scroll" for each axis that changed, with the position.
  virtual void notify_scrolled(view* v, element* e, int changed_x, int changed_y);

  gool::geom::point_t<int> target;
  gool::geom::point_t<float> velocity;
  uint64_t last_step_time = 0;
  bool direct = false;
  float decay = 0.86f;
  tool::weak_handle<element> element_;
  int32_t mode_x = IDLE;
  int32_t mode_y = IDLE;

 private:
  uint32_t inertia_step(view* v, element* e, uint64_t now, bool vertical);
  uint32_t position_step(view* v, element* e, uint64_t now, bool vertical);
};

// Position mode on one axis: scrolls smoothly to the position.
void scroll_to_x(view* v, element* e, int position);
void scroll_to_y(view* v, element* e, int position);
// Inertia mode on one axis (scroll_animator::set_inertia).
void scroll_inertia_x(view* v, element* e, float amount, int source);
void scroll_inertia_y(view* v, element* e, float amount, int source);

// The element's scroll animator, null when none runs.
scroll_animator* find_scroll_animator(element* e);
// Feeds a delta (DIPs) to the element's scroll animation: added to the
// velocity of the running animator, else a new one is started for it
// (element::start_scroll_animation, `source` its input kind, which offers
// the start to the element's behaviors unless `offer` is false: a caller
// that offered the same deltas already). Every scroll request of a wheel
// or gesture goes through here, so one element has one animator.
void scroll_by_animation(view* v, element* e, gool::geom::point_t<float> delta, int source, bool offer = true);
// The range of the element's scroll position: 0 to the content's reach
// beyond the client box, per axis.
gool::geom::rect_t<int> scroll_range(view* v, element* e);
// Whether the element scrolls on an axis: its style lets it and the
// content reaches beyond the client box.
bool can_scroll_x(view* v, element* e);
bool can_scroll_y(view* v, element* e);
// Whether the element's content may pass the end of its range on an axis:
// overscroll-behavior "contain" always, "none" never, "auto" or unset only
// when `direct` (scrolling done on the element itself: a fling, a swipe)
// and that axis' overflow is "scroll-indicator".
bool allows_overscroll_x(view* v, element* e, bool direct);
bool allows_overscroll_y(view* v, element* e, bool direct);
// When no scroll animator runs on the element, starts position animations
// back into the range on each axis whose requested position lies outside
// it; true when it started one.
bool scroll_back_into_range(view* v, element* e);
// The element and each ancestor up to `stop` (null: the root) or the
// nearest popup are drawable.
bool is_drawable_chain(view* v, element* e, element* stop = nullptr);

}  // namespace html
